// Fixture of the ui tests: the program's start state in the 640 x 480 mode, a
// host that hands the BIOS keyboard one scripted key per poll (with the shift
// byte it is pressed with) and records speaker and delay calls, and pixel checks
// of text against the built-in font.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "gfx/display.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/vga.h"
#include "support/state.h"

namespace ui_test {

// Key words as the BIOS delivers them: scan code high, character low.
inline constexpr uint16_t K_ENTER = 0x1C0D;
inline constexpr uint16_t K_ESC = 0x011B;
inline constexpr uint16_t K_BACKSPACE = 0x0E08;
inline constexpr uint16_t K_UP = 0x4800;
inline constexpr uint16_t K_DOWN = 0x5000;
inline constexpr uint16_t K_LEFT = 0x4B00;
inline constexpr uint16_t K_RIGHT = 0x4D00;
inline constexpr uint16_t K_IDLE = 0;  // a poll with no key

struct Key {
  uint16_t word;
  uint8_t shift = 0;
};
inline constexpr uint8_t SHIFT = KBD_LEFT_SHIFT;
inline Key ch(char c) { return Key{static_cast<uint8_t>(c), 0}; }
inline Key shifted(uint16_t word) { return Key{word, SHIFT}; }

enum class HostCall : uint8_t { speaker, delay };
struct HostEvent {
  HostCall call;
  uint32_t value;
  bool operator==(const HostEvent&) const = default;
};

// After the script runs out, every poll gets an Esc so that a loop that fails
// to end on its own still ends; such polls are counted as starved.
inline constexpr int STARVED_LIMIT = 10000;

inline std::vector<Key> script;
inline size_t next_key = 0;
inline int starved_polls = 0;
inline std::vector<HostEvent> host_events;
// Called at the poll that is about to deliver script[i], so it sees the screen
// as the program left it after handling the keys before i.
inline std::function<void(size_t)> observer;

inline void poll_host() {
  if (bios_kbd_available()) return;
  if (next_key < script.size()) {
    size_t i = next_key++;
    if (observer) observer(i);
    bios_kbd_set_shift(script[i].shift);
    if (script[i].word != K_IDLE) bios_kbd_push(script[i].word);
    return;
  }
  bios_kbd_set_shift(0);
  if (++starved_polls > STARVED_LIMIT) {
    ADD_FAILURE() << "the loop under test never returned";
    std::abort();
  }
  bios_kbd_push(K_ESC);
}

inline void record_delay(uint32_t ms) { host_events.push_back({HostCall::delay, ms}); }
inline void record_speaker(uint16_t hz) { host_events.push_back({HostCall::speaker, hz}); }

inline const HostOps test_host = [] {
  HostOps ops = host_silent;
  ops.poll = poll_host;
  ops.delay_ms = record_delay;
  ops.speaker = record_speaker;
  return ops;
}();

using Planes = std::array<std::vector<uint8_t>, VGA_PLANES>;

inline Planes snapshot() {
  Planes planes;
  for (int p = 0; p < VGA_PLANES; ++p)
    planes[p].assign(vga_plane(p), vga_plane(p) + VGA_PLANE_BYTES);
  return planes;
}

// True when (x, y) is a set dot of text that gr_puts drew at (x0, y0): glyph
// rows 0 to 7 lie on cell rows 1 to 8.
inline bool text_dot(int x0, int y0, const char* text, int x, int y) {
  int row = y - y0 - 1;
  if (row < 0 || row > 7 || x < x0) return false;
  size_t cell = static_cast<size_t>((x - x0) / 8);
  if (cell >= std::strlen(text)) return false;
  uint8_t glyph = static_cast<uint8_t>(text[cell]) & 0x7F;
  return (builtin_font[glyph * 8 + row] & (0x80 >> ((x - x0) % 8))) != 0;
}

// Pixels of the box x0..x1, y0..y1 whose colour differs from expected(x, y);
// the message names the first few.
inline ::testing::AssertionResult box_matches(int x0, int y0, int x1, int y1,
                                              const std::function<int(int, int)>& expected) {
  int wrong = 0;
  ::testing::Message first;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      int want = expected(x, y);
      int got = vga_pixel(x, y);
      if (got != want && wrong++ < 4)
        first << " (" << x << "," << y << ") is " << got << " not " << want << ";";
    }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ:" << first;
}

inline void feed(std::vector<Key> keys) {
  script = std::move(keys);
  next_key = 0;
}

// Every scripted key was used and none had to be made up.
inline bool script_used_up() {
  return next_key == script.size() && !bios_kbd_available() && starved_polls == 0;
}

// A background of colour 5 everywhere, so that clearing shows.
inline void paint_background() { gr_fill_box(0, 0, 639, 479, 5, 0); }

// One test case's run: start values in the 640 x 480 mode, an empty script and
// the test host installed; on leaving, the host and the observer are removed.
struct UiSession {
  UiSession() {
    reset_ui_state();
    gr_init();
    script.clear();
    next_key = 0;
    starved_polls = 0;
    host_events.clear();
    observer = nullptr;
    host_install(&test_host);
  }
  ~UiSession() {
    host_install(nullptr);
    observer = nullptr;
  }
  UiSession(const UiSession&) = delete;
  UiSession& operator=(const UiSession&) = delete;
};

}  // namespace ui_test
