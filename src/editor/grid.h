// The editing view below the command bar (magnified grid with labels, actual-
// size preview) and the editing cursor with its bounds.
#pragma once
#include <cstdint>

#include "font/font.h"
#include "gfx/display.h"
#include "input/events.h"

inline constexpr uint16_t grid_minor_color = 9;
inline constexpr uint16_t grid_major_color = 10;
inline constexpr uint16_t dot_color = 14;
inline constexpr uint16_t grid_label_color = 11;
inline constexpr uint16_t block_frame_color = 12;

// The editing cursor: a dot of the canvas, inside its bounds.
struct GridState {
  int16_t cursor_x = 0;
  int16_t cursor_y = 0;
  Rect cursor_bounds = {0, 0, CANVAS_WIDTH, CANVAS_HEIGHT};  // the second corner is exclusive
};
extern GridState grid;

void draw_dot_on(int16_t x, int16_t y);
void draw_dot_off(int16_t x, int16_t y);
int16_t draw_grid();
int16_t redraw_editor();  // call with the pointer hidden
void show_editor();       // redraw_editor with the pointer hidden around it

void cursor_move_to(int16_t x, int16_t y);  // ignored outside the bounds
void cursor_move_by(int16_t dx, int16_t dy);
// By the step a motion code carries; with the extras, Shift and an arrow key
// step eight dots, and MOTION_POINTER follows the pointer.
void cursor_move_by_motion(InputCode motion);
// Absolute pointing: the dot of the grid under screen pixel (px, py), false
// off the grid; and the cursor to the dot under the pointer (the nearest
// inside the bounds, the big view's dot over the big view).
bool grid_dot_at(int16_t px, int16_t py, int16_t& x, int16_t& y);
void cursor_follow_pointer();
// Asks "Go to character:" in the bar's second row and puts the cursor on the
// top-left dot of that character's cell; 0 when cancelled. The caller redraws its bar.
int16_t cursor_go_to_character();
void cursor_set_bounds(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
void cursor_reset_bounds();
int16_t cursor_home();
void draw_block_frame(const Rect& r);  // XOR, through the centres of the corner dots

void grid_reset_state();  // grid = GridState{}
