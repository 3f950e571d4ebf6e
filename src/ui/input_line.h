// The one-line text input used for file names.
#pragma once
#include <cstdint>

inline constexpr int16_t INPUT_LINE_MAX = 63;

// 0 on Enter (or at once when the text is already full), -1 on Esc with the
// buffer put back as it was.
int16_t input_line(int16_t x, int16_t y, int16_t max_len, char* buffer);
