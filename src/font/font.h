// The packed font image (one bit per pixel, the font file's bytes) and the dot
// canvas (one byte per dot, 16 x 6 glyph cells of 8 x 8), and the conversions.
#pragma once
#include <cstdint>

inline constexpr int FONT_GLYPHS = 94;
inline constexpr int FONT_FIRST_CODE = 0x21;
inline constexpr int FONT_BYTES = FONT_GLYPHS * 8;  // 752
inline constexpr int CANVAS_BYTES = 20000;
inline constexpr int CANVAS_STRIDE = 128;  // bytes per canvas row
inline constexpr int CANVAS_WIDTH = 128;   // dots
inline constexpr int CANVAS_HEIGHT = 48;

extern uint8_t font_data[FONT_BYTES];

void canvas_clear();
void font_load_default();
void font_to_canvas();
void canvas_to_font();

void font_reset_state();  // the module's start values
