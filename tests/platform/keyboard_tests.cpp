// The BIOS keyboard: the 15-key buffer, and input delivered by the host at the
// shift-state read and while a read waits for a key.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "platform/host.h"

namespace {

int polls = 0;
int key_at_poll = 0;  // the poll in which the test host types 'a', 0 for never

void counting_poll() {
  ++polls;
  if (polls == key_at_poll) bios_kbd_push(0x1E61);
  bios_kbd_set_shift(static_cast<uint8_t>(polls & KBD_CTRL));
}
const HostOps counting_host = [] {
  HostOps ops = host_silent;
  ops.poll = counting_poll;
  return ops;
}();

// An empty keyboard fed by the counting host, put back to the silent host after.
struct CountingHost {
  CountingHost() {
    bios_kbd_reset();
    host_install(&counting_host);
    polls = 0;
    key_at_poll = 0;
  }
  ~CountingHost() {
    host_install(nullptr);
    bios_kbd_reset();
  }
};

TEST(bios_kbd_push, holds_fifteen_keys_and_drops_the_sixteenth) {
  const CountingHost fixture;
  for (int i = 0; i < BIOS_KBD_CAPACITY; ++i) {
    EXPECT_TRUE(bios_kbd_push(static_cast<uint16_t>(0x1000 + i)));
  }
  EXPECT_FALSE(bios_kbd_push(0x2000));
  for (int i = 0; i < BIOS_KBD_CAPACITY; ++i) EXPECT_EQ(bios_kbd_read(), 0x1000 + i);
  EXPECT_FALSE(bios_kbd_available());
}

TEST(bios_kbd_push, keeps_the_order_as_the_buffer_wraps_around) {
  const CountingHost fixture;
  uint16_t next_in = 1;
  uint16_t next_out = 1;
  for (int round = 0; round < 40; ++round) {
    while (bios_kbd_push(next_in)) ++next_in;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(bios_kbd_read(), next_out++);
  }
  EXPECT_EQ(polls, 0) << "a read with a key waiting must not poll";
}

TEST(bios_kbd_shift_state, lets_the_host_deliver_first) {
  const CountingHost fixture;
  key_at_poll = 1;
  EXPECT_FALSE(bios_kbd_available());
  EXPECT_EQ(bios_kbd_shift_state(), 0);  // poll 1 types 'a'
  EXPECT_TRUE(bios_kbd_available());
  EXPECT_EQ(bios_kbd_read(), 0x1E61);
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(bios_kbd_shift_state(), i & KBD_CTRL) << "poll " << i;
  EXPECT_EQ(polls, 4);
}

TEST(bios_kbd_read, polls_the_host_until_a_key_comes) {
  const CountingHost fixture;
  key_at_poll = 5;
  EXPECT_EQ(bios_kbd_read(), 0x1E61);
  EXPECT_EQ(polls, 5);
}

TEST(bios_kbd_reset, empties_the_buffer_and_the_shift_state) {
  const CountingHost fixture;
  bios_kbd_push(0x011B);
  bios_kbd_set_shift(KBD_ALT | KBD_LEFT_SHIFT);
  bios_kbd_reset();
  host_install(nullptr);
  EXPECT_FALSE(bios_kbd_available());
  EXPECT_EQ(bios_kbd_shift_state(), 0);
}

// A host that watches reads hears of a program that checks for keys without
// ever reading the shift state; a poll starts the count again.
int limit_hits = 0;
void count_limit() { ++limit_hits; }

TEST(bios_kbd_available, counts_towards_the_hosts_read_watch) {
  const CountingHost fixture;
  limit_hits = 0;
  host_watch_reads(10, count_limit);
  for (int i = 0; i < 9; ++i) bios_kbd_available();
  bios_kbd_shift_state();
  for (int i = 0; i < 9; ++i) bios_kbd_available();
  EXPECT_EQ(limit_hits, 0);
  bios_kbd_available();
  EXPECT_EQ(limit_hits, 1);
  host_install(&counting_host);  // installing a host removes the watch
  for (int i = 0; i < 30; ++i) bios_kbd_available();
  EXPECT_EQ(limit_hits, 1);
}

// The held key: stored at once, again 500 ms later and every 92 ms after; a
// repeat the full buffer drops comes a period later, not in a burst; only the
// held key's release stops it.
TEST(bios_kbd_press, repeats_the_held_key_at_the_power_on_rate) {
  const CountingHost fixture;
  const auto stored = [] {
    int n = 0;
    while (bios_kbd_available()) {
      EXPECT_EQ(bios_kbd_read(), 0x4B00);
      ++n;
    }
    return n;
  };
  bios_kbd_press(7, 0x4B00, 1000);
  EXPECT_EQ(stored(), 1);
  EXPECT_EQ(bios_kbd_next_repeat_ms(), 1500);
  bios_kbd_repeat(1499);
  EXPECT_EQ(stored(), 0);
  bios_kbd_repeat(1500);
  EXPECT_EQ(stored(), 1);
  bios_kbd_repeat(1500 + 3 * 92);
  EXPECT_EQ(stored(), 3);
  bios_kbd_release(8);  // another key
  EXPECT_EQ(bios_kbd_next_repeat_ms(), 1500 + 4 * 92);

  bios_kbd_repeat(100000);  // the program stopped reading: the buffer fills
  EXPECT_EQ(bios_kbd_next_repeat_ms(), 100000 + 92);
  EXPECT_EQ(stored(), BIOS_KBD_CAPACITY);

  bios_kbd_release(7);
  EXPECT_EQ(bios_kbd_next_repeat_ms(), -1);
  bios_kbd_repeat(200000);
  EXPECT_EQ(stored(), 0);

  bios_kbd_press(7, 0x4B00, 0);
  bios_kbd_stop_repeat();
  EXPECT_EQ(bios_kbd_next_repeat_ms(), -1);
  EXPECT_EQ(stored(), 1);
}

}  // namespace
