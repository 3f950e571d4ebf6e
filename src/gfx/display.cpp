// The display mode, screen geometry, clip window and text colours of the graphics
// library, and the whole-screen clear. Reaches the adapter and the BIOS video
// services only through the platform's VGA model.
#include "gfx/display.h"

namespace {

// Keeps one shared record of the display: gr_init chooses the mode and its geometry, the setters
// change the window and colours, and gr_close blanks the screen before going back to the mode
// found at the start. use_800x600 must be set before gr_init but after display_reset_state, which
// clears it.
constexpr int16_t MAX_X_800 = 799;
constexpr int16_t MAX_Y_800 = 599;
constexpr int16_t BYTES_PER_LINE_800 = 100;
constexpr uint16_t COLOUR_MASK = 0xFF;
constexpr uint8_t BIOS_MODE_MASK = 0xFF;

}  // namespace

DisplayState display;

void display_reset_state() { display = DisplayState{}; }

void bios_set_mode(uint16_t mode) {
  bios_video_set_mode(static_cast<uint8_t>(mode & BIOS_MODE_MASK));
}

uint8_t bios_get_mode() { return bios_video_get_mode(); }

// The larger mode is set, then read back to learn whether it took. If not, use_800x600 is cleared
// and control falls through to 640 x 480, a path that writes no geometry and relies on
// DisplayState's starting values.
void gr_init() {
  display.saved_video_mode = bios_get_mode();
  if (display.use_800x600) {
    bios_set_mode(VGA_MODE_800X600);
    if (bios_get_mode() != VGA_MODE_800X600) {
      display.use_800x600 = 0;
      bios_set_mode(display.saved_video_mode);
    }
  }
  if (display.use_800x600) {
    display.screen_max_x = MAX_X_800;
    display.bytes_per_line = BYTES_PER_LINE_800;
    display.screen_max_y = MAX_Y_800;
    display.clip.x1 = MAX_X_800;
    display.clip.y1 = MAX_Y_800;
    display.saved_clip.x1 = MAX_X_800;
    display.saved_clip.y1 = MAX_Y_800;
    return;
  }
  bios_set_mode(VGA_MODE_640X480);
}

void gr_close() {
  gr_clear_screen();
  bios_set_mode(display.saved_video_mode);
}

void gr_clear_screen() {
  vga_outw(VGA_GC_PORT, vga_register_word(GC_GRAPHICS_MODE, VGA_WRITE_MODE_3));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_ENABLE_SET_RESET, VGA_ALL_PLANES));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_SET_RESET, 0));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_DATA_ROTATE, 0));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_BIT_MASK, 0xFF));
  vga_read(0);
  // With set/reset at 0 on all planes and a full bit mask, this zeroes byte 0 of each plane.
  vga_write(0, 0xFF);
  // Write mode 1 stores the latched zeros into all four planes with one write a byte.
  vga_outw(VGA_GC_PORT, vga_register_word(GC_GRAPHICS_MODE, VGA_WRITE_MODE_1));
  vga_read(0);
  // The end is 480 * 80 = 38400 or 600 * 100 = 60000, both within 16 bits. The adapter stays in
  // write mode 1 afterwards, so later drawing must select its own mode.
  const uint16_t end = static_cast<uint16_t>((display.screen_max_y + 1) * display.bytes_per_line);
  for (uint16_t offset = 1; offset < end; ++offset) vga_write(offset, 0);
}

// Each edge is checked against the opposite one, so order matters: to move a window from 0..100 to
// 200..300, set the right edge first, or a left edge of 200 becomes 0.
void gr_set_clip_left(int16_t v) {
  if (v > display.clip.x1 || v < 0) v = 0;
  display.clip.x0 = v;
}

void gr_set_clip_top(int16_t v) {
  if (v > display.clip.y1 || v < 0) v = 0;
  display.clip.y0 = v;
}

void gr_set_clip_right(int16_t v) {
  if (v < display.clip.x0 || v > display.screen_max_x) v = display.screen_max_x;
  display.clip.x1 = v;
}

void gr_set_clip_bottom(int16_t v) {
  if (v < display.clip.y0 || v > display.screen_max_y) v = display.screen_max_y;
  display.clip.y1 = v;
}

int16_t gr_get_clip_left() { return display.clip.x0; }
int16_t gr_get_clip_top() { return display.clip.y0; }
int16_t gr_get_clip_right() { return display.clip.x1; }
int16_t gr_get_clip_bottom() { return display.clip.y1; }

// A second call before gr_clip_restore overwrites the saved window with the full screen.
void gr_clip_full() {
  display.saved_clip = display.clip;
  display.clip = {0, 0, display.screen_max_x, display.screen_max_y};
}

void gr_clip_restore() { display.clip = display.saved_clip; }

int16_t gr_max_x() { return display.screen_max_x; }
int16_t gr_max_y() { return display.screen_max_y; }

void gr_set_color(uint16_t colour) { display.fg_color = colour & COLOUR_MASK; }

// Returns the new colour after masking, not the previous one: 0x10F gives 0x0F.
uint16_t gr_set_bkcolor(uint16_t colour) {
  display.bk_color = colour & COLOUR_MASK;
  return display.bk_color;
}

uint16_t gr_get_color() { return display.fg_color; }
uint16_t gr_get_bkcolor() { return display.bk_color; }
