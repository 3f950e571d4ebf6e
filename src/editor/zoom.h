// The extras' big view: the glyph cell under the cursor, 12 pixels a dot, in
// the screen area right of the grid, with its character named and the
// cursor's dot marked.
#pragma once
#include <cstdint>

inline constexpr int16_t ZOOM_DOT_PX = 12;  // screen pixels a dot, line included

// The whole view, over a cleared editor area, for the cell of the cursor.
void zoom_draw(int16_t cursor_x, int16_t cursor_y);
// After the cursor moved: the mark, or the whole cell when it entered another.
void zoom_show_cursor(int16_t cursor_x, int16_t cursor_y);
// After canvas dot (x, y) changed: its square, when the view shows its cell.
void zoom_show_dot(int16_t x, int16_t y);
// The canvas dot whose square holds pixel (px, py); false off the squares.
bool zoom_dot_at(int16_t px, int16_t py, int16_t& x, int16_t& y);

void zoom_reset_state();  // nothing shown
