// Shared by the graphics tests: a fresh 640 x 480 screen, a record of the adapter
// accesses an operation makes, and pictures of screen areas as text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gfx/display.h"
#include "platform/host.h"
#include "platform/vga.h"

// Power-on adapter, library start values, then gr_init: mode 12h, cleared screen.
inline void start_screen(bool in_800x600 = false) {
  host_install(nullptr);
  vga_reset();
  display_reset_state();
  display.use_800x600 = in_800x600 ? 1 : 0;
  gr_init();
}

// Room for the largest record a test takes: a full-screen box, 76,805 accesses.
inline VgaAccess access_buffer[1 << 18];

// Every adapter access that draw() makes, in order.
template <typename Draw>
std::vector<VgaAccess> accesses_of(Draw draw) {
  vga_record_start(access_buffer, sizeof access_buffer / sizeof access_buffer[0]);
  draw();
  const size_t used = vga_record_stop();
  EXPECT_LT(used, sizeof access_buffer / sizeof access_buffer[0]) << "the record filled up";
  return std::vector<VgaAccess>(access_buffer, access_buffer + used);
}

inline std::vector<uint16_t> port_words(const std::vector<VgaAccess>& log, uint16_t port) {
  std::vector<uint16_t> words;
  for (const VgaAccess& a : log) {
    if (a.kind == VgaAccessKind::port_write && a.address == port) words.push_back(a.value);
  }
  return words;
}

// The (offset, byte) of every memory write, in order.
inline std::vector<std::pair<uint16_t, uint8_t>> memory_writes(const std::vector<VgaAccess>& log) {
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  for (const VgaAccess& a : log) {
    if (a.kind == VgaAccessKind::write)
      writes.emplace_back(a.address, static_cast<uint8_t>(a.value));
  }
  return writes;
}

// Write mode 3 needs the latches of the byte it writes: every write must come right
// after a read of the same byte.
inline ::testing::AssertionResult each_write_follows_its_read(const std::vector<VgaAccess>& log) {
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].kind != VgaAccessKind::write) continue;
    if (i == 0 || log[i - 1].kind != VgaAccessKind::read || log[i - 1].address != log[i].address) {
      return ::testing::AssertionFailure()
             << "the write to offset " << log[i].address << " (access " << i
             << ") does not follow a read of the same byte";
    }
  }
  return ::testing::AssertionSuccess();
}

// The colours of a screen area, one text line per row: '.' for 0, else a hex digit.
inline std::string picture(int x0, int y0, int x1, int y1) {
  std::string text;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const int c = vga_pixel(x, y);
      text += c == 0 ? '.' : "0123456789ABCDEF"[c];
    }
    text += '\n';
  }
  return text;
}

// The whole visible picture, to compare a screen before and after.
inline std::vector<uint8_t> screen_snapshot() {
  std::vector<uint8_t> colours;
  for (int y = 0; y < vga_height(); ++y) {
    for (int x = 0; x < vga_width(); ++x) colours.push_back(static_cast<uint8_t>(vga_pixel(x, y)));
  }
  return colours;
}

// A repeatable picture of many colours over the whole screen, drawn with plain
// write-mode-0 writes plane by plane so it depends on none of the library.
inline void paint_noise(uint32_t seed = 12345) {
  vga_outw(VGA_GC_PORT, vga_register_word(GC_GRAPHICS_MODE, VGA_WRITE_MODE_0));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_ENABLE_SET_RESET, 0));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_DATA_ROTATE, 0));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_BIT_MASK, 0xFF));
  const int bytes = vga_width() / 8 * vga_height();
  for (int p = 0; p < VGA_PLANES; ++p) {
    vga_outw(VGA_SEQ_PORT, vga_register_word(SEQ_MAP_MASK, static_cast<uint8_t>(1 << p)));
    for (int o = 0; o < bytes; ++o) {
      seed = seed * 1103515245u + 12345u;
      vga_write(static_cast<uint16_t>(o), static_cast<uint8_t>(seed >> 16));
    }
  }
  vga_outw(VGA_SEQ_PORT, vga_register_word(SEQ_MAP_MASK, VGA_ALL_PLANES));
}
