// The extras' lines below the grid: the info line (the character and dot under
// the cursor, the font's name and whether it has changed) and the sample text,
// drawn in the font being edited at actual size and twice that size.
#pragma once
#include <cstdint>

inline constexpr int SAMPLE_BYTES = 64;  // 63 characters and the zero

// Both lines whole, over a cleared editor area, with the document as last told.
void info_draw(int16_t cursor_x, int16_t cursor_y);
// The character and dot fields, after the cursor moved.
void info_show_cursor(int16_t cursor_x, int16_t cursor_y);
// The name (with the format of its file, "" for Pixor's own) and changed
// fields, when the document's name, format or changed state changed.
void info_show_document(const char* name, const char* format, int16_t changed);
void sample_show_dot(int16_t x, int16_t y);  // the canvas dot (x, y) in every sample glyph
// Asks for the sample text in the bar (Esc keeps the old one) and redraws the
// sample; the caller redraws its bar.
void sample_edit();

void info_reset_state();  // the module's start values
