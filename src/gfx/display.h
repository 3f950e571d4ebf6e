// Display mode, screen geometry, clip window and text colours of the graphics
// library, and the register indexes every drawing module programs.
#pragma once
#include <cstdint>

#include "platform/vga.h"  // the register indexes (GC_BIT_MASK, SEQ_MAP_MASK, ...)

// A rectangle of pixels (or dots), both corners inclusive unless a user says otherwise.
struct Rect {
  int16_t x0, y0, x1, y1;
};

extern int16_t screen_max_x;
extern int16_t bytes_per_line;
extern int16_t screen_max_y;
extern uint16_t use_800x600;
extern uint16_t saved_video_mode;
extern Rect clip;
extern Rect saved_clip;
extern uint16_t fg_color;
extern uint16_t bk_color;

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

void display_reset_state();  // the module's start values
