// Standard output for the program's start-up messages: the process's real
// stdout, flushed at once so the text is out before the program ends; and the
// caret notation that keeps control bytes of a message from acting on a
// terminal. Owns no state.
#include "platform/console.h"

#include <cstdint>
#include <cstdio>

static constexpr uint8_t DEL = 0x7F;
static constexpr uint8_t CARET_FLIP = 0x40;  // ^A is 0x01, ^? is DEL
static constexpr uint8_t C1_FIRST = 0x80;
static constexpr uint8_t C1_LAST = 0x9F;
static constexpr uint8_t UTF8_C1_LEAD = 0xC2;  // C2 80 to C2 9F are the C1 controls

void dos_print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

static bool continuation(uint8_t c, uint8_t lo = 0x80, uint8_t hi = 0xBF) {
  return c >= lo && c <= hi;
}

// The length of the valid UTF-8 sequence that starts at s[0] (of n bytes left),
// 0 when none does there.
static size_t utf8_length(const uint8_t* s, size_t n) {
  const uint8_t c = s[0];
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return n >= 2 && continuation(s[1]) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // E0 needs A0 and up (no overlong form), ED at most 9F (no surrogate).
    const uint8_t lo = c == 0xE0 ? 0xA0 : 0x80;
    const uint8_t hi = c == 0xED ? 0x9F : 0xBF;
    return n >= 3 && continuation(s[1], lo, hi) && continuation(s[2]) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const uint8_t lo = c == 0xF0 ? 0x90 : 0x80;
    const uint8_t hi = c == 0xF4 ? 0x8F : 0xBF;
    return n >= 4 && continuation(s[1], lo, hi) && continuation(s[2]) && continuation(s[3]) ? 4 : 0;
  }
  return 0;
}

void console_shown_text(const char* bytes, size_t length, char* out, size_t out_size) {
  if (out_size == 0) return;
  const auto* s = reinterpret_cast<const uint8_t*>(bytes);
  size_t used = 0;
  for (size_t i = 0; i < length;) {
    char shown[CONSOLE_SHOWN_BYTES_PER_BYTE];
    size_t n = 0;
    size_t taken = 1;
    uint8_t c = s[i];
    const size_t valid = utf8_length(s + i, length - i);
    bool c1 = false;
    if (c == UTF8_C1_LEAD && valid == 2 && s[i + 1] <= C1_LAST) {
      c1 = true;
      c = s[i + 1];
      taken = 2;
    } else if (c >= C1_FIRST && c <= C1_LAST) {
      c1 = true;  // never the start of a sequence, and here not inside one
    } else if (valid > 1) {
      taken = valid;
    }
    if (c1) {
      shown[n++] = 'M';
      shown[n++] = '-';
      c = static_cast<uint8_t>(c - C1_FIRST);
    }
    if (c < ' ' || c == DEL) {
      shown[n++] = '^';
      shown[n++] = static_cast<char>(c ^ CARET_FLIP);
    } else {
      for (size_t k = 0; k < taken; ++k) shown[n++] = static_cast<char>(s[i + k]);
    }
    if (used + n + 1 > out_size) break;
    for (size_t k = 0; k < n; ++k) out[used++] = shown[k];
    i += taken;
  }
  out[used] = '\0';
}
