// The BIOS keyboard: owns the type-ahead buffer of key words and the shift-state
// byte. Hosts push what the user types; the program reads through functions
// 00h, 01h and 02h. Relies on the installed host to deliver input when polled.
#include "platform/keyboard.h"

#include "platform/host.h"

// A ring one slot larger than it holds, as the BIOS keeps it: it is full when
// the slot after the tail is the head.
static constexpr int RING_SLOTS = BIOS_KBD_CAPACITY + 1;

static uint16_t ring[RING_SLOTS] = {};
static int head = 0;
static int tail = 0;
static uint8_t shift_bits = 0;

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
}
