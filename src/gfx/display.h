// Display mode, screen geometry, clip window and text colours of the graphics
// library, and the register indexes every drawing module programs.
#pragma once
#include <cstdint>

#include "platform/vga.h"  // the register indexes (GC_BIT_MASK, SEQ_MAP_MASK, ...)

// A rectangle of pixels (or dots), both corners inclusive unless a user says otherwise.
struct Rect {
  int16_t x0, y0, x1, y1;
};

// The 640 x 480 mode's geometry, which the display starts in, and the text
// colours it starts with.
inline constexpr int16_t MAX_X_640 = 639;
inline constexpr int16_t MAX_Y_640 = 479;
inline constexpr int16_t BYTES_PER_LINE_640 = 80;
inline constexpr uint16_t FG_START = 15;
inline constexpr uint16_t BK_START = 0;

// The display's state, read directly by the drawing modules: the screen's
// geometry in the current mode, the mode found at start, the clip window with
// the one gr_clip_full saved, and the text colours.
struct DisplayState {
  int16_t screen_max_x = MAX_X_640;
  int16_t bytes_per_line = BYTES_PER_LINE_640;
  int16_t screen_max_y = MAX_Y_640;
  uint16_t use_800x600 = 0;
  uint16_t saved_video_mode = 0;
  Rect clip = {0, 0, MAX_X_640, MAX_Y_640};
  Rect saved_clip = {0, 0, MAX_X_640, MAX_Y_640};
  uint16_t fg_color = FG_START;
  uint16_t bk_color = BK_START;
};
extern DisplayState display;

void gr_init();
void gr_close();
void gr_clear_screen();
void bios_set_mode(uint16_t mode);
uint8_t bios_get_mode();

// Clip window edges; a bad value is replaced by a fixed one, not clamped.
void gr_set_clip_left(int16_t v);
void gr_set_clip_top(int16_t v);
void gr_set_clip_right(int16_t v);
void gr_set_clip_bottom(int16_t v);
int16_t gr_get_clip_left();
int16_t gr_get_clip_top();
int16_t gr_get_clip_right();
int16_t gr_get_clip_bottom();
void gr_clip_full();     // saves the window (one slot) and opens it to the whole screen
void gr_clip_restore();  // puts the saved window back
int16_t gr_max_x();
int16_t gr_max_y();

void gr_set_color(uint16_t colour);
uint16_t gr_set_bkcolor(uint16_t colour);
uint16_t gr_get_color();
uint16_t gr_get_bkcolor();

void display_reset_state();  // display = DisplayState{}
