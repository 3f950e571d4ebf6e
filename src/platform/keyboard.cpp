// The BIOS keyboard: owns the type-ahead buffer of key words, the shift-state
// byte and the typematic repeat of the held key. Hosts push what the user
// types; the program reads through functions 00h, 01h and 02h. Relies on the
// installed host to deliver input when polled.
#include "platform/keyboard.h"

#include "platform/host.h"

// A ring one slot larger than it holds, as the BIOS keeps it: it is full when
// the slot after the tail is the head.
static constexpr int RING_SLOTS = BIOS_KBD_CAPACITY + 1;

static uint16_t ring[RING_SLOTS] = {};
static int head = 0;
static int tail = 0;
static uint8_t shift_bits = 0;

static constexpr uint64_t TYPEMATIC_DELAY_MS = 500;
static constexpr uint64_t TYPEMATIC_PERIOD_MS = 92;

// The key that repeats: word 0 while none does.
struct HeldKey {
  int32_t id = -1;
  uint16_t word = 0;
  uint64_t next_repeat_ms = 0;
};
static HeldKey held;

static int next_slot(int slot) { return (slot + 1) % RING_SLOTS; }

uint16_t bios_kbd_read() {
  while (head == tail) host_poll();
  const uint16_t word = ring[head];
  head = next_slot(head);
  return word;
}

bool bios_kbd_available() {
  host_input_read();
  return head != tail;
}

bool bios_kbd_buffered() { return head != tail; }

uint8_t bios_kbd_shift_state() {
  host_poll();
  return shift_bits;
}

bool bios_kbd_push(uint16_t key_word) {
  if (next_slot(tail) == head) return false;
  ring[tail] = key_word;
  tail = next_slot(tail);
  return true;
}

void bios_kbd_set_shift(uint8_t bits) { shift_bits = bits; }

void bios_kbd_reset() {
  head = 0;
  tail = 0;
  shift_bits = 0;
  held = HeldKey{};
}

void bios_kbd_press(int32_t key_id, uint16_t key_word, uint64_t now_ms) {
  bios_kbd_push(key_word);
  held = HeldKey{key_id, key_word, now_ms + TYPEMATIC_DELAY_MS};
}

void bios_kbd_release(int32_t key_id) {
  if (key_id == held.id) bios_kbd_stop_repeat();
}

void bios_kbd_stop_repeat() { held = HeldKey{}; }

// A full buffer drops the repeat, as the BIOS does, and the next one comes a
// period later rather than in a burst once the program catches up.
void bios_kbd_repeat(uint64_t now_ms) {
  if (held.word == 0) return;
  while (now_ms >= held.next_repeat_ms) {
    held.next_repeat_ms += TYPEMATIC_PERIOD_MS;
    if (!bios_kbd_push(held.word)) {
      held.next_repeat_ms = now_ms + TYPEMATIC_PERIOD_MS;
      return;
    }
  }
}

int64_t bios_kbd_next_repeat_ms() {
  return held.word == 0 ? -1 : static_cast<int64_t>(held.next_repeat_ms);
}
