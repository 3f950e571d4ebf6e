// The display mode, screen geometry, clip window and text colours of the graphics
// library, and the whole-screen clear. Reaches the adapter and the BIOS video
// services only through the platform's VGA model.
#include "gfx/display.h"

namespace {

constexpr int16_t MAX_X_640 = 639;
constexpr int16_t MAX_Y_640 = 479;
constexpr int16_t BYTES_PER_LINE_640 = 80;
constexpr int16_t MAX_X_800 = 799;
constexpr int16_t MAX_Y_800 = 599;
constexpr int16_t BYTES_PER_LINE_800 = 100;
constexpr uint16_t FG_START = 15;
constexpr uint16_t BK_START = 0;
constexpr uint16_t COLOUR_MASK = 0xFF;
constexpr uint8_t BIOS_MODE_MASK = 0xFF;

}  // namespace

int16_t screen_max_x = MAX_X_640;
int16_t bytes_per_line = BYTES_PER_LINE_640;
int16_t screen_max_y = MAX_Y_640;
uint16_t use_800x600 = 0;
uint16_t saved_video_mode = 0;
Rect clip = {0, 0, MAX_X_640, MAX_Y_640};
Rect saved_clip = {0, 0, MAX_X_640, MAX_Y_640};
uint16_t fg_color = FG_START;
uint16_t bk_color = BK_START;

void display_reset_state() {
  screen_max_x = MAX_X_640;
  bytes_per_line = BYTES_PER_LINE_640;
  screen_max_y = MAX_Y_640;
  use_800x600 = 0;
  saved_video_mode = 0;
  clip = {0, 0, MAX_X_640, MAX_Y_640};
  saved_clip = {0, 0, MAX_X_640, MAX_Y_640};
  fg_color = FG_START;
  bk_color = BK_START;
}

void bios_set_mode(uint16_t mode) {
  bios_video_set_mode(static_cast<uint8_t>(mode & BIOS_MODE_MASK));
}

uint8_t bios_get_mode() { return bios_video_get_mode(); }

void gr_init() {
  saved_video_mode = bios_get_mode();
  if (use_800x600) {
    bios_set_mode(VGA_MODE_800X600);
    if (bios_get_mode() != VGA_MODE_800X600) {
      use_800x600 = 0;
      bios_set_mode(saved_video_mode);
    }
  }
  if (use_800x600) {
    screen_max_x = MAX_X_800;
    bytes_per_line = BYTES_PER_LINE_800;
    screen_max_y = MAX_Y_800;
    clip.x1 = MAX_X_800;
    clip.y1 = MAX_Y_800;
    saved_clip.x1 = MAX_X_800;
    saved_clip.y1 = MAX_Y_800;
    return;
  }
  bios_set_mode(VGA_MODE_640X480);
}

void gr_close() {
  gr_clear_screen();
  bios_set_mode(saved_video_mode);
}

void gr_clear_screen() {
  vga_outw(VGA_GC_PORT, vga_register_word(GC_GRAPHICS_MODE, VGA_WRITE_MODE_3));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_ENABLE_SET_RESET, VGA_ALL_PLANES));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_SET_RESET, 0));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_DATA_ROTATE, 0));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_BIT_MASK, 0xFF));
  vga_read(0);
  vga_write(0, 0xFF);
  // Write mode 1 stores the latched zeros into all four planes with one write a byte.
  vga_outw(VGA_GC_PORT, vga_register_word(GC_GRAPHICS_MODE, VGA_WRITE_MODE_1));
  vga_read(0);
  const uint16_t end = static_cast<uint16_t>((screen_max_y + 1) * bytes_per_line);
  for (uint16_t offset = 1; offset < end; ++offset) vga_write(offset, 0);
}

void gr_set_clip_left(int16_t v) {
  if (v > clip.x1 || v < 0) v = 0;
  clip.x0 = v;
}

void gr_set_clip_top(int16_t v) {
  if (v > clip.y1 || v < 0) v = 0;
  clip.y0 = v;
}

void gr_set_clip_right(int16_t v) {
  if (v < clip.x0 || v > screen_max_x) v = screen_max_x;
  clip.x1 = v;
}

void gr_set_clip_bottom(int16_t v) {
  if (v < clip.y0 || v > screen_max_y) v = screen_max_y;
  clip.y1 = v;
}

int16_t gr_get_clip_left() { return clip.x0; }
int16_t gr_get_clip_top() { return clip.y0; }
int16_t gr_get_clip_right() { return clip.x1; }
int16_t gr_get_clip_bottom() { return clip.y1; }

void gr_clip_full() {
  saved_clip = clip;
  clip = {0, 0, screen_max_x, screen_max_y};
}

void gr_clip_restore() { clip = saved_clip; }

int16_t gr_max_x() { return screen_max_x; }
int16_t gr_max_y() { return screen_max_y; }

void gr_set_color(uint16_t colour) { fg_color = colour & COLOUR_MASK; }

uint16_t gr_set_bkcolor(uint16_t colour) {
  bk_color = colour & COLOUR_MASK;
  return bk_color;
}

uint16_t gr_get_color() { return fg_color; }
uint16_t gr_get_bkcolor() { return bk_color; }
