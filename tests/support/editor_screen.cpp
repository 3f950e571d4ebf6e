// Compares the editor area on the screen with a fresh redraw of the canvas.
// Writes video memory directly in write mode 0, plane by plane, so the check
// depends on nothing of the program but redraw_editor itself.
#include "support/editor_screen.h"

#include <cstring>

#include "editor/block.h"
#include "editor/grid.h"
#include "font/font.h"
#include "gfx/display.h"
#include "input/mouse.h"
#include "platform/vga.h"

namespace {

constexpr int EDITOR_TOP_PX = 20;
constexpr int SCREEN_WIDTH_PX = 640;
constexpr int SCREEN_HEIGHT_PX = 480;
// One bit per pixel in each plane: 640 / 8 = 80 bytes a row, times 480 rows, is 38400 bytes, so
// each offset fits the uint16_t that vga_write takes.
constexpr int SCREEN_BYTES = SCREEN_WIDTH_PX / 8 * SCREEN_HEIGHT_PX;
constexpr int GC_REGISTERS = GC_BIT_MASK + 1;
constexpr uint8_t ALL_PLANES = 0x0F;
constexpr int DIFFERENCES_SHOWN = 5;

// Each array takes 4 * 38400 = 153600 bytes of static storage, and the next check overwrites both.
uint8_t saved_planes[VGA_PLANES][SCREEN_BYTES];
uint8_t redrawn_planes[VGA_PLANES][SCREEN_BYTES];

// One word write carries the register index in its low byte and the value in its high byte: index
// 8 with value 0xFF goes out as 0xFF08.
void set_gc(uint8_t index, uint8_t value) {
  vga_outw(VGA_GC_PORT, static_cast<uint16_t>(value << 8 | index));
}

void set_map_mask(uint8_t planes) {
  vga_outw(VGA_SEQ_PORT, static_cast<uint16_t>(planes << 8 | SEQ_MAP_MASK));
}

// Write mode 0 with Set/Reset off, no rotation and every bit from the data, so
// a written byte lands unchanged in the planes the Map Mask enables.
void set_plain_writes() {
  set_gc(GC_GRAPHICS_MODE, 0);
  set_gc(GC_ENABLE_SET_RESET, 0);
  set_gc(GC_DATA_ROTATE, 0);
  set_gc(GC_BIT_MASK, 0xFF);
}

void clear_screen_memory() {
  set_plain_writes();
  set_map_mask(ALL_PLANES);
  for (int offset = 0; offset < SCREEN_BYTES; ++offset) {
    vga_write(static_cast<uint16_t>(offset), 0);
  }
}

// Enables one plane at a time so that each saved byte reaches its own plane alone. It leaves the
// write registers and the Map Mask changed, so the caller has to put those back afterwards.
void restore_screen_memory() {
  set_plain_writes();
  for (int p = 0; p < VGA_PLANES; ++p) {
    set_map_mask(static_cast<uint8_t>(1 << p));
    for (int offset = 0; offset < SCREEN_BYTES; ++offset) {
      vga_write(static_cast<uint16_t>(offset), saved_planes[p][offset]);
    }
  }
}

// Gathers one bit from each plane, plane 0 giving the lowest bit of the colour. For (10, 20) the
// offset is 20 * 80 + 1 = 1601 and the bit 0x20; set in planes 1, 2 and 3 only, it gives colour
// 14.
int colour_at(const uint8_t planes[VGA_PLANES][SCREEN_BYTES], int x, int y) {
  const int offset = y * (SCREEN_WIDTH_PX / 8) + x / 8;
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  int colour = 0;
  for (int p = 0; p < VGA_PLANES; ++p) {
    if (planes[p][offset] & bit) colour |= 1 << p;
  }
  return colour;
}

}  // namespace

::testing::AssertionResult editor_area_matches_redraw() {
  // The copies and offsets below assume this picture size, so another mode ends the check before
  // anything is touched.
  if (vga_width() != SCREEN_WIDTH_PX || vga_height() != SCREEN_HEIGHT_PX) {
    return ::testing::AssertionFailure() << "the screen is not in the 640 x 480 mode";
  }
  for (int p = 0; p < VGA_PLANES; ++p) std::memcpy(saved_planes[p], vga_plane(p), SCREEN_BYTES);
  // Read before clear_screen_memory, which overwrites several of these registers and the Map Mask.
  uint8_t registers[GC_REGISTERS];
  for (int i = 0; i < GC_REGISTERS; ++i) registers[i] = vga_gc_register(static_cast<uint8_t>(i));
  const uint8_t map_mask = vga_map_mask();
  const int16_t saved_pointer_x = mouse.pointer_x;
  const int16_t saved_pointer_y = mouse.pointer_y;
  const uint16_t saved_pointer_shown = mouse.pointer_shown;
  const uint16_t saved_fg_color = display.fg_color;

  // On cleared memory, a pixel that the redraw does not draw stays 0, so leftovers in the snapshot
  // show up as differences.
  clear_screen_memory();
  // The cleared screen holds no pointer, and the flag has to agree before the redraw.
  mouse.pointer_shown = 0;
  redraw_editor();
  for (int p = 0; p < VGA_PLANES; ++p) std::memcpy(redrawn_planes[p], vga_plane(p), SCREEN_BYTES);

  // Memory goes first, because restoring it reprograms the registers that the next lines put back.
  restore_screen_memory();
  for (int i = 0; i < GC_REGISTERS; ++i) set_gc(static_cast<uint8_t>(i), registers[i]);
  set_map_mask(map_mask);
  mouse.pointer_x = saved_pointer_x;
  mouse.pointer_y = saved_pointer_y;
  mouse.pointer_shown = saved_pointer_shown;
  display.fg_color = saved_fg_color;

  int differences = 0;
  ::testing::Message shown;
  for (int y = EDITOR_TOP_PX; y < SCREEN_HEIGHT_PX; ++y) {
    for (int x = 0; x < SCREEN_WIDTH_PX; ++x) {
      const int actual = colour_at(saved_planes, x, y);
      const int expected = colour_at(redrawn_planes, x, y);
      if (actual == expected) continue;
      if (differences < DIFFERENCES_SHOWN) {
        shown << " (" << x << ", " << y << ") is " << actual << ", redraw gives " << expected
              << ";";
      }
      // Counts on past the five pixels listed, so the message gives the full total.
      ++differences;
    }
  }
  if (differences == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differences << " pixels of the editor area differ from a fresh redraw:" << shown;
}

// The upper bounds are expected to be the canvas size itself, not the index of the last dot.
void expect_clean_end(int16_t x, int16_t y) {
  EXPECT_EQ(grid.cursor_x, x);
  EXPECT_EQ(grid.cursor_y, y);
  EXPECT_EQ(block.block_selected, 0);
  EXPECT_EQ(grid.cursor_bounds.x0, 0);
  EXPECT_EQ(grid.cursor_bounds.y0, 0);
  EXPECT_EQ(grid.cursor_bounds.x1, CANVAS_WIDTH);
  EXPECT_EQ(grid.cursor_bounds.y1, CANVAS_HEIGHT);
  EXPECT_TRUE(editor_area_matches_redraw());
}

// The font is loaded before font_to_canvas, and show_editor comes last, once the mode, cursor and
// canvas are ready.
void start_editor_on_default_font() {
  gr_init();
  mouse_init();
  cursor_home();
  font_load_default();
  font_to_canvas();
  show_editor();
}
