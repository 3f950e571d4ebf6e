// The adapter model against plane contents computed by hand: each write mode with
// rotation, Set/Reset, the functions, the Bit Mask and the Map Mask; read mode 0;
// the BIOS mode sets; inspection, accounting and the RGB conversion.
#include "platform/vga.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/host.h"

namespace {

using Planes = std::array<uint8_t, VGA_PLANES>;

// Index and value go out in one word, so each call is a single port write for the counters and the
// record.
void set_gc(uint8_t index, uint8_t value) {
  vga_outw(VGA_GC_PORT, vga_register_word(index, value));
}
void set_map_mask(uint8_t mask) { vga_outw(VGA_SEQ_PORT, vga_register_word(SEQ_MAP_MASK, mask)); }

// Puts each plane's byte at offset with plain write-mode-0 writes.
void put_planes(uint16_t offset, const Planes& bytes) {
  // These four registers make the adapter store the byte unchanged: no Set/Reset, no rotation or
  // function, and no bits from the latches. They stay that way afterwards, so a test has to set
  // its own registers after this call, not before.
  set_gc(GC_GRAPHICS_MODE, VGA_WRITE_MODE_0);
  set_gc(GC_ENABLE_SET_RESET, 0);
  set_gc(GC_DATA_ROTATE, 0);
  set_gc(GC_BIT_MASK, 0xFF);
  for (int p = 0; p < VGA_PLANES; ++p) {
    // One plane is enabled at a time, as a write would otherwise store the same byte in all four.
    set_map_mask(static_cast<uint8_t>(1 << p));
    vga_write(offset, bytes[p]);
  }
  set_map_mask(VGA_ALL_PLANES);
}

// Looks into plane memory directly instead of through vga_read, so checking a result changes
// neither the latches nor the access counts.
Planes planes_at(uint16_t offset) {
  Planes bytes{};
  for (int p = 0; p < VGA_PLANES; ++p) bytes[p] = vga_plane(p)[offset];
  return bytes;
}

constexpr uint16_t LATCHED = 100;
constexpr uint16_t TARGET = 200;
// The latched bytes differ from the target's old bytes in every plane, so a result shows which of
// the two the masked-out bits came from.
constexpr Planes LATCH_BYTES = {0x0F, 0xF0, 0x3C, 0xAA};
constexpr Planes TARGET_BYTES = {0x11, 0x22, 0x44, 0x88};
// Values for the Data Rotate register: the function sits in bits 3 and 4, the rotate count in the
// low three bits. XOR | 0x04 therefore rotates by 4 and then combines by XOR.
constexpr uint8_t REPLACE = 0x00, AND = 0x08, OR = 0x10, XOR = 0x18;

// The registers as they stand at the write, the byte written, and the target's byte in planes 0 to
// 3 afterwards.
struct WriteCase {
  const char* what;
  uint8_t write_mode, enable_set_reset, set_reset, rotate_function, bit_mask, map_mask;
  uint8_t value;
  Planes expected;
};

class vga_write_modes : public ::testing::TestWithParam<WriteCase> {};

// Fills two offsets, latches one and writes to the other. In mode 0 with Bit Mask 0x0F and value
// 0x00, plane 2 takes its upper half from the latch 0x3C and gives 0x30; the old target 0x44 would
// have given 0x40. With Enable Set/Reset 3 and Set/Reset 1, plane 0 gets 0xFF, plane 1 gets 0x00,
// and planes 2 and 3 get the written byte.
TEST_P(vga_write_modes, combine_data_latches_and_masks_as_a_vga_does) {
  const WriteCase& c = GetParam();
  vga_reset();
  bios_video_set_mode(VGA_MODE_640X480);
  put_planes(LATCHED, LATCH_BYTES);
  put_planes(TARGET, TARGET_BYTES);
  // Done for the latches alone; the value returned does not matter. It has to follow put_planes,
  // since the latches take what memory holds at the time of the read.
  vga_read(LATCHED);
  set_gc(GC_GRAPHICS_MODE, c.write_mode);
  set_gc(GC_ENABLE_SET_RESET, c.enable_set_reset);
  set_gc(GC_SET_RESET, c.set_reset);
  set_gc(GC_DATA_ROTATE, c.rotate_function);
  set_gc(GC_BIT_MASK, c.bit_mask);
  set_map_mask(c.map_mask);
  // In mode 3 the rotated value becomes a mask and Set/Reset gives the data. For "mode 3 rotate 4,
  // xor" 0x0F turns into the mask 0xF0; in plane 2, 0xFF XOR latch 0x3C is 0xC3, whose upper half
  // joins the latch's lower half to make 0xCC.
  vga_write(TARGET, c.value);
  EXPECT_EQ(planes_at(TARGET), c.expected) << c.what;
  EXPECT_EQ(planes_at(LATCHED), LATCH_BYTES) << "the latched byte itself is untouched";
}

// Latches 0F F0 3C AA, the target held 11 22 44 88 before each write.
INSTANTIATE_TEST_SUITE_P(
    hand_computed, vga_write_modes,
    ::testing::Values(
        WriteCase{"mode 0 plain", 0, 0x0, 0x0, REPLACE, 0xFF, 0xF, 0xA5, {0xA5, 0xA5, 0xA5, 0xA5}},
        WriteCase{"mode 0 map mask 0101",
                  0,
                  0x0,
                  0x0,
                  REPLACE,
                  0xFF,
                  0x5,
                  0xA5,
                  {0xA5, 0x22, 0xA5, 0x88}},
        WriteCase{"mode 0 set/reset on planes 0, 1",
                  0,
                  0x3,
                  0x1,
                  REPLACE,
                  0xFF,
                  0xF,
                  0xA5,
                  {0xFF, 0x00, 0xA5, 0xA5}},
        WriteCase{
            "mode 0 rotate by 3", 0, 0x0, 0x0, 0x03, 0xFF, 0xF, 0x01, {0x20, 0x20, 0x20, 0x20}},
        WriteCase{"mode 0 and", 0, 0x0, 0x0, AND, 0xFF, 0xF, 0x33, {0x03, 0x30, 0x30, 0x22}},
        WriteCase{"mode 0 or", 0, 0x0, 0x0, OR, 0xFF, 0xF, 0x33, {0x3F, 0xF3, 0x3F, 0xBB}},
        WriteCase{"mode 0 xor", 0, 0x0, 0x0, XOR, 0xFF, 0xF, 0x33, {0x3C, 0xC3, 0x0F, 0x99}},
        WriteCase{"mode 0 bit mask keeps latch, not old target",
                  0,
                  0x0,
                  0x0,
                  REPLACE,
                  0x0F,
                  0xF,
                  0x00,
                  {0x00, 0xF0, 0x30, 0xA0}},
        WriteCase{
            "mode 0 set/reset xor", 0, 0xF, 0x5, XOR, 0xFF, 0xF, 0x00, {0xF0, 0xF0, 0xC3, 0xAA}},
        WriteCase{"mode 1 stores latches", 1, 0x0, 0x0, XOR, 0x00, 0xF, 0x5A, LATCH_BYTES},
        WriteCase{"mode 1 map mask 1010",
                  1,
                  0x0,
                  0x0,
                  REPLACE,
                  0xFF,
                  0xA,
                  0x00,
                  {0x11, 0xF0, 0x44, 0xAA}},
        WriteCase{"mode 2 value bits fill planes",
                  2,
                  0x0,
                  0x0,
                  REPLACE,
                  0x0F,
                  0xF,
                  0x05,
                  {0x0F, 0xF0, 0x3F, 0xA0}},
        WriteCase{
            "mode 3 replace", 3, 0x0, 0x5, REPLACE, 0xFF, 0xF, 0x3C, {0x3F, 0xC0, 0x3C, 0x82}},
        WriteCase{"mode 3 value and bit mask",
                  3,
                  0x0,
                  0x5,
                  REPLACE,
                  0x0F,
                  0xF,
                  0xFF,
                  {0x0F, 0xF0, 0x3F, 0xA0}},
        WriteCase{"mode 3 rotate 4, xor",
                  3,
                  0x0,
                  0xF,
                  XOR | 0x04,
                  0xFF,
                  0xF,
                  0x0F,
                  {0xFF, 0x00, 0xCC, 0x5A}},
        WriteCase{"mode 3 ignores enable set/reset",
                  3,
                  0x0,
                  0xF,
                  REPLACE,
                  0xFF,
                  0xF,
                  0xFF,
                  {0xFF, 0xFF, 0xFF, 0xFF}},
        WriteCase{"mode 3 map mask 0001",
                  3,
                  0x0,
                  0xF,
                  REPLACE,
                  0xFF,
                  0x1,
                  0xFF,
                  {0xFF, 0x22, 0x44, 0x88}}));

TEST(vga_read, returns_the_selected_plane_and_latches_all_four) {
  vga_reset();
  bios_video_set_mode(VGA_MODE_640X480);
  put_planes(300, {0x01, 0x02, 0x03, 0x04});
  // Plane p holds p + 1, so the value returned tells which plane was read.
  for (uint8_t p = 0; p < VGA_PLANES; ++p) {
    set_gc(GC_READ_MAP_SELECT, p);
    EXPECT_EQ(vga_read(300), p + 1);
  }
  // Write mode 1 stores the latches and ignores the written 0. All four bytes arrive at 301
  // although the read returned just one of them.
  set_gc(GC_GRAPHICS_MODE, VGA_WRITE_MODE_1);
  vga_read(300);
  vga_write(301, 0);
  EXPECT_EQ(planes_at(301), (Planes{0x01, 0x02, 0x03, 0x04}));
}

// Filled by note_mode. The count is set to 0 right before the calls that a test wants to observe.
uint8_t reported_mode = 0;
int mode_reports = 0;
void note_mode(uint8_t mode) {
  reported_mode = mode;
  ++mode_reports;
}
// A silent host in all but the video_mode hook, so mode sets can be counted without any other
// effect.
const HostOps MODE_WATCHING_HOST = [] {
  HostOps ops = host_silent;
  ops.video_mode = note_mode;
  return ops;
}();

// Leaves every register and all of memory dirty.
void dirty_adapter() {
  // Memory comes first: put_planes sets registers back to plain values and would undo the writes
  // below. Offset 59999 is the last byte of an 800 x 600 screen, 100 * 600 - 1.
  put_planes(0, {1, 2, 3, 4});
  put_planes(59999, {5, 6, 7, 8});
  for (uint8_t index : {GC_SET_RESET, GC_ENABLE_SET_RESET, GC_DATA_ROTATE, GC_READ_MAP_SELECT,
                        GC_GRAPHICS_MODE, GC_BIT_MASK}) {
    // 3 differs from what a mode set leaves in each of these registers, 0xFF in the Bit Mask and 0
    // in the others, so a register that is skipped shows up.
    set_gc(index, 0x03);
  }
  set_map_mask(0x06);
}

TEST(bios_video_set_mode, clears_memory_leaves_bios_registers_and_tells_the_host) {
  struct Case {
    uint8_t mode;
    int width, height;
  };
  for (const Case c : {Case{VGA_MODE_640X480, 640, 480}, Case{VGA_MODE_800X600, 800, 600},
                       Case{VGA_MODE_TEXT, 640, 480}}) {
    vga_reset();
    host_install(&MODE_WATCHING_HOST);
    mode_reports = 0;
    // The adapter is made dirty after vga_reset, so the clean state checked below can only come
    // from the mode set.
    dirty_adapter();
    bios_video_set_mode(c.mode);
    EXPECT_EQ(bios_video_get_mode(), c.mode);
    EXPECT_EQ(vga_width(), c.width);
    EXPECT_EQ(vga_height(), c.height);
    EXPECT_EQ(planes_at(0), (Planes{0, 0, 0, 0}));
    EXPECT_EQ(planes_at(59999), (Planes{0, 0, 0, 0}));
    EXPECT_EQ(vga_map_mask(), 0x0F);
    EXPECT_EQ(vga_gc_register(GC_BIT_MASK), 0xFF);
    for (uint8_t index : {GC_SET_RESET, GC_ENABLE_SET_RESET, GC_DATA_ROTATE, GC_READ_MAP_SELECT,
                          GC_GRAPHICS_MODE}) {
      EXPECT_EQ(vga_gc_register(index), 0) << "register " << int{index};
    }
    EXPECT_EQ(mode_reports, 1);
    EXPECT_EQ(reported_mode, c.mode);
    // The hosts and counters outlive the test, so the watching host is taken out before the next
    // round.
    host_install(nullptr);
  }
}

TEST(bios_video_set_mode, refused_or_unknown_modes_change_nothing) {
  struct Case {
    uint8_t mode;
    bool refuse;
  };
  for (const Case c : {Case{VGA_MODE_800X600, true}, Case{0x13, false}}) {
    vga_reset();
    bios_video_set_mode(VGA_MODE_640X480);
    host_install(&MODE_WATCHING_HOST);
    mode_reports = 0;
    // Marks memory after the mode set to 640 x 480; a refused mode that cleared the planes would
    // wipe these bytes.
    put_planes(0, {1, 2, 3, 4});
    vga_refuse_800x600(c.refuse);
    bios_video_set_mode(c.mode);
    EXPECT_EQ(bios_video_get_mode(), VGA_MODE_640X480);
    EXPECT_EQ(vga_width(), 640);
    EXPECT_EQ(planes_at(0), (Planes{1, 2, 3, 4}));
    EXPECT_EQ(mode_reports, 0);
    host_install(nullptr);
  }
  vga_reset();
  bios_video_set_mode(VGA_MODE_800X600);
  EXPECT_EQ(bios_video_get_mode(), VGA_MODE_800X600) << "vga_reset accepts 6Ah again";
}

TEST(vga_reset, is_text_mode_with_the_bios_registers) {
  bios_video_set_mode(VGA_MODE_800X600);
  dirty_adapter();
  vga_reset();
  EXPECT_EQ(bios_video_get_mode(), VGA_MODE_TEXT);
  EXPECT_EQ(planes_at(59999), (Planes{0, 0, 0, 0}));
  EXPECT_EQ(vga_map_mask(), 0x0F);
  EXPECT_EQ(vga_gc_register(GC_BIT_MASK), 0xFF);
  EXPECT_EQ(vga_gc_register(GC_GRAPHICS_MODE), 0);
  // The counts are unsigned, so a sum of zero means that all three are zero. The checks above read
  // plane memory directly and do not disturb them.
  EXPECT_EQ(vga_read_count() + vga_write_count() + vga_port_write_count(), 0u);
}

TEST(vga_pixel, reads_the_four_planes_with_the_leftmost_pixel_in_bit_7) {
  vga_reset();
  bios_video_set_mode(VGA_MODE_640X480);
  // Offset 161 covers x 8 to 15 of row 2. Bit 7 is set in planes 0 and 3, so x 8 has colour 1 + 8
  // = 9; bit 0 is set in plane 3 alone, so x 15 has colour 8.
  put_planes(80 * 2 + 1, {0x80, 0x00, 0x00, 0x81});  // x 8 and 15 of row 2
  EXPECT_EQ(vga_pixel(8, 2), 9);
  EXPECT_EQ(vga_pixel(15, 2), 8);
  EXPECT_EQ(vga_pixel(9, 2), 0);
  // Coordinates outside the screen give 0 and do not reach into a neighbouring row.
  EXPECT_EQ(vga_pixel(-1, 0), 0);
  EXPECT_EQ(vga_pixel(640, 0), 0);
  bios_video_set_mode(VGA_MODE_800X600);
  put_planes(100 * 3 + 99, {0x01, 0x01, 0x01, 0x01});
  EXPECT_EQ(vga_pixel(799, 3), 15) << "800 x 600 has 100 bytes a line";
  EXPECT_EQ(vga_pixel(799, 600), 0);
  bios_video_set_mode(VGA_MODE_TEXT);
  put_planes(0, {0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(vga_pixel(0, 0), 0) << "text mode shows no pixels";
}

TEST(vga_to_rgb, gives_the_default_palette_row_after_row) {
  constexpr uint32_t expected_palette[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(vga_palette_rgb[i], expected_palette[i]);

  struct Case {
    uint8_t mode;
    int width, height;
  };
  for (const Case c : {Case{VGA_MODE_640X480, 640, 480}, Case{VGA_MODE_800X600, 800, 600}}) {
    vga_reset();
    bios_video_set_mode(c.mode);
    // Colours 0 to 15 across the first two bytes of row 1: plane p holds bit p of x.
    const uint16_t row1 = static_cast<uint16_t>(c.width / 8);
    // Bit 7 is the leftmost pixel, so x 5 is bit 2: set in 0x55 and 0x0F but not in 0x33, which
    // makes colour 1 + 4 = 5. The next byte has the same pattern with plane 3 full, which adds 8
    // and makes x 13 colour 13.
    put_planes(row1, {0x55, 0x33, 0x0F, 0x00});
    put_planes(row1 + 1, {0x55, 0x33, 0x0F, 0xFF});
    const uint16_t last = static_cast<uint16_t>(c.width / 8 * c.height - 1);
    // Only the very last pixel is lit, in planes 0 and 1, so it must be colour 3 and its left
    // neighbour 0. An offset wrong by one pixel or one byte would fail here.
    put_planes(last, {0x01, 0x01, 0x00, 0x00});
    // One element more than the frame needs; it must keep its filler, or the conversion wrote past
    // the end.
    std::vector<uint32_t> frame(static_cast<size_t>(c.width * c.height) + 1, 0xDEADBEEF);
    vga_to_rgb(frame.data());
    for (int x = 0; x < 16; ++x) EXPECT_EQ(frame[c.width + x], expected_palette[x]) << x;
    EXPECT_EQ(frame[0], 0u);
    EXPECT_EQ(frame[c.width * c.height - 1], expected_palette[3]);
    EXPECT_EQ(frame[c.width * c.height - 2], 0u);
    EXPECT_EQ(frame.back(), 0xDEADBEEF) << "writes exactly one frame";
  }
  vga_reset();
  // The planes are filled while in text mode, so the black frame comes from the mode and not from
  // empty memory.
  put_planes(0, {0xFF, 0xFF, 0xFF, 0xFF});
  std::vector<uint32_t> frame(640 * 480, 0x123456);
  vga_to_rgb(frame.data());
  EXPECT_EQ(frame[0], 0u);
  EXPECT_EQ(frame.back(), 0u) << "text mode is black";
}

TEST(vga_record_start, records_every_access_in_order_until_full) {
  vga_reset();
  bios_video_set_mode(VGA_MODE_640X480);
  // Drops what the reset and the mode set may have counted, so the totals below belong to this
  // test's four accesses.
  vga_counters_reset();
  // Room for three of the four accesses. The write to offset 8 must be left out of the record but
  // still be counted.
  VgaAccess log[3];
  vga_record_start(log, 3);
  vga_outw(VGA_GC_PORT, 0x0305);
  vga_read(7);
  vga_write(7, 0x42);
  vga_write(8, 0x43);
  EXPECT_EQ(vga_record_stop(), 3u);
  EXPECT_EQ(log[0].kind, VgaAccessKind::port_write);
  EXPECT_EQ(log[0].address, VGA_GC_PORT);
  EXPECT_EQ(log[0].value, 0x0305);
  EXPECT_EQ(log[1].kind, VgaAccessKind::read);
  EXPECT_EQ(log[1].address, 7);
  EXPECT_EQ(log[2].kind, VgaAccessKind::write);
  EXPECT_EQ(log[2].value, 0x42);
  EXPECT_EQ(vga_port_write_count(), 1u);
  EXPECT_EQ(vga_read_count(), 1u);
  EXPECT_EQ(vga_write_count(), 2u) << "counting goes on when the record is full";
  vga_counters_reset();
  EXPECT_EQ(vga_write_count(), 0u);
}

TEST(vga_generation, changes_with_memory_writes_and_mode_sets_only) {
  vga_reset();
  bios_video_set_mode(VGA_MODE_640X480);
  uint32_t seen = vga_generation();
  vga_read(0);
  vga_outw(VGA_GC_PORT, 0x0005);
  EXPECT_EQ(vga_generation(), seen);
  vga_write(0, 1);
  EXPECT_NE(vga_generation(), seen);
  seen = vga_generation();
  // Setting the mode that is already active counts as a change too, as it clears memory.
  bios_video_set_mode(VGA_MODE_640X480);
  EXPECT_NE(vga_generation(), seen);
}

// Registers written in any order, or again with the values they hold, leave the
// adapter writing exactly what registers set once in the usual order give.
TEST(vga_outw, registers_decode_the_same_whatever_the_order_of_their_writes) {
  struct Step {
    uint8_t index, value;
  };
  // Each register once. For the write of 0xA7 below they mean: rotated right by 2 it is 0xE9, used
  // in planes 2 and 3, while Set/Reset gives 0x00 to plane 0 and 0xFF to plane 1. XOR with the
  // latches under Bit Mask 0x3C then leaves 0F CC 14 82.
  const Step final_values[] = {{GC_GRAPHICS_MODE, VGA_WRITE_MODE_0},
                               {GC_ENABLE_SET_RESET, 0x3},
                               {GC_SET_RESET, 0x6},
                               {GC_DATA_ROTATE, XOR | 2},
                               {GC_BIT_MASK, 0x3C},
                               {GC_READ_MAP_SELECT, 2}};
  // Passes through AND and write mode 3 on the way and repeats two registers with equal values,
  // yet ends with the same six values. Anything derived from a register and not renewed at a later
  // write would change the result.
  const Step scrambled[] = {{GC_BIT_MASK, 0x3C},       {GC_SET_RESET, 0x6},
                            {GC_DATA_ROTATE, AND},     {GC_GRAPHICS_MODE, 3},
                            {GC_READ_MAP_SELECT, 2},   {GC_ENABLE_SET_RESET, 0x3},
                            {GC_DATA_ROTATE, XOR | 2}, {GC_GRAPHICS_MODE, VGA_WRITE_MODE_0},
                            {GC_SET_RESET, 0x6},       {GC_BIT_MASK, 0x3C}};
  // Generic because the two arrays differ in length. The steps come after put_planes, which sets
  // most of these registers itself, and before the read, which both loads the latches and tests
  // Read Map Select.
  const auto write_after = [](const auto& steps) {
    vga_reset();
    bios_video_set_mode(VGA_MODE_640X480);
    put_planes(LATCHED, LATCH_BYTES);
    put_planes(TARGET, TARGET_BYTES);
    for (const Step& s : steps) set_gc(s.index, s.value);
    const uint8_t read = vga_read(LATCHED);
    vga_write(TARGET, 0xA7);
    return std::pair{read, planes_at(TARGET)};
  };
  EXPECT_EQ(write_after(scrambled), write_after(final_values));
  // Read Map Select is 2, so the read must return plane 2. This pins one result down by value,
  // where the comparison above would also hold for two equal errors.
  EXPECT_EQ(write_after(final_values).first, LATCH_BYTES[2]);
}

// Taking the rows empties the set, so each call reports what changed since the one before. It
// looks at all VGA_MAX_ROWS lines, so a mark below the current screen would show as well.
std::vector<int> taken_rows() {
  const VgaRows rows = vga_take_changed_rows();
  std::vector<int> lines;
  for (int y = 0; y < VGA_MAX_ROWS; ++y) {
    if (vga_row_changed(rows, y)) lines.push_back(y);
  }
  return lines;
}

std::vector<int> every_row(int height) {
  std::vector<int> lines(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) lines[static_cast<size_t>(y)] = y;
  return lines;
}

TEST(vga_take_changed_rows, gives_the_lines_whose_bytes_changed_since_the_last_take) {
  vga_reset();
  EXPECT_EQ(taken_rows(), every_row(480)) << "power-on";
  bios_video_set_mode(VGA_MODE_640X480);
  EXPECT_EQ(taken_rows(), every_row(480)) << "a mode set";
  EXPECT_EQ(taken_rows(), std::vector<int>{}) << "the take starts a new set";

  struct Case {
    const char* what;
    void (*act)();
    std::vector<int> lines;
  };
  // The cases run in this order on one adapter with no reset between them, and some need what an
  // earlier one stored. Each must leave write mode, function and Map Mask plain for the next.
  const Case cases[] = {
      {"register writes",
       [] {
         set_gc(GC_SET_RESET, 7);
         set_gc(GC_SET_RESET, 0);
         set_map_mask(3);
         set_map_mask(VGA_ALL_PLANES);
       },
       {}},
      {"the last byte of line 5",
       [] {
         put_planes(80 * 5 + 79, {1, 0, 0, 0});
       },
       {5}},
      {"the same bytes again",
       [] {
         // Depends on the case before it: the bytes are already there, so the writes change
         // nothing and no line is marked.
         put_planes(80 * 5 + 79, {1, 0, 0, 0});
       },
       {}},
      {"a latched copy",
       [] {
         vga_read(80 * 5 + 79);
         set_gc(GC_GRAPHICS_MODE, VGA_WRITE_MODE_1);
         vga_write(80 * 7, 0);
         vga_write(80 * 5 + 79, 0);
         set_gc(GC_GRAPHICS_MODE, VGA_WRITE_MODE_0);
       },
       {7}},
      {"no plane enabled",
       [] {
         // With no plane enabled the write reaches no memory, even though 0xFF differs from what
         // is stored.
         set_map_mask(0);
         vga_write(80 * 9, 0xFF);
         set_map_mask(VGA_ALL_PLANES);
       },
       {}},
      {"one plane",
       [] {
         set_map_mask(0x4);
         vga_write(80 * 9, 0xFF);
         set_map_mask(VGA_ALL_PLANES);
       },
       {9}},
      {"XOR twice",
       [] {
         // The byte goes from 0 to 0xFF and back to 0. The line stays marked although it ends as
         // it began, since marks follow the single writes. The second read is needed to latch
         // 0xFF; with the old latches the XOR would store 0xFF again.
         set_gc(GC_DATA_ROTATE, XOR);
         vga_read(80 * 11);
         vga_write(80 * 11, 0xFF);
         vga_read(80 * 11);
         vga_write(80 * 11, 0xFF);
         set_gc(GC_DATA_ROTATE, REPLACE);
       },
       {11}},
      {"below the screen",
       [] {
         // Offset 38400 is the first byte after the 480 visible lines: memory changes, but no line
         // of the screen does.
         put_planes(80 * 480, {1, 1, 1, 1});
       },
       {}},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(taken_rows(), c.lines) << c.what;
  }

  bios_video_set_mode(VGA_MODE_800X600);
  EXPECT_EQ(taken_rows(), every_row(600));
  put_planes(100 * 599 + 99, {0, 0, 0, 8});
  put_planes(100, {0, 0, 0, 8});
  EXPECT_EQ(taken_rows(), (std::vector<int>{1, 599})) << "100 bytes a line";

  bios_video_set_mode(VGA_MODE_TEXT);
  EXPECT_EQ(taken_rows(), every_row(480));
  put_planes(0, {1, 1, 1, 1});
  EXPECT_EQ(taken_rows(), std::vector<int>{}) << "text mode shows no pixels";
}

TEST(vga_next_row_run, walks_the_runs_of_changed_lines_in_order) {
  VgaRows rows{};
  for (int y : {0, 1, 2, 63, 64, 599}) rows.bits[y / 64] |= uint64_t{1} << (y % 64);
  std::vector<std::pair<int, int>> runs;
  int first = 0;
  int count = 0;
  // The call moves first to the start of the next run and sets count; adding count steps past that
  // run. It returns false once no changed line is left.
  for (; vga_next_row_run(rows, first, count); first += count) runs.emplace_back(first, count);
  EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{0, 3}, {63, 2}, {599, 1}}));
  first = 3;
  EXPECT_TRUE(vga_next_row_run(rows, first, count));
  EXPECT_EQ(first, 63) << "starts where it is told";
  EXPECT_FALSE(vga_next_row_run(VgaRows{}, first = 0, count));
}

TEST(vga_to_rgb_rows, converts_only_the_named_lines_into_their_places) {
  vga_reset();
  bios_video_set_mode(VGA_MODE_640X480);
  // A step of 37 bytes puts at least two patterns into every 80-byte line, so a line that was
  // wrongly left out or converted from the wrong place can be told apart.
  for (uint16_t o = 0; o < 80 * 480; o += 37)
    put_planes(o, {0x5A, 0x0F, 0xC3, static_cast<uint8_t>(o)});
  std::vector<uint32_t> whole(640 * 480);
  vga_to_rgb(whole.data());
  struct Case {
    int first, count;
    int converted_first, converted_end;
  };
  for (const Case c : {Case{2, 3, 2, 5}, Case{-1, 2, 0, 1}, Case{479, 5, 479, 480},
                       Case{7, 0, 0, 0}, Case{0, 480, 0, 480}}) {
    std::vector<uint32_t> frame(640 * 480, 0xDEADBEEF);
    vga_to_rgb_rows(frame.data(), c.first, c.count);
    for (int y = 0; y < 480; ++y) {
      const bool converted = y >= c.converted_first && y < c.converted_end;
      // 7 shares no factor with 8, so the samples fall on every bit position of a byte while most
      // pixels are skipped.
      for (int x = 0; x < 640; x += 7) {
        const size_t i = static_cast<size_t>(y * 640 + x);
        ASSERT_EQ(frame[i], converted ? whole[i] : 0xDEADBEEF)
            << c.first << " " << c.count << " y " << y;
      }
    }
  }
  bios_video_set_mode(VGA_MODE_TEXT);
  std::vector<uint32_t> frame(640 * 480, 0xDEADBEEF);
  vga_to_rgb_rows(frame.data(), 10, 1);
  EXPECT_EQ(frame[10 * 640], 0u) << "text mode is black";
  EXPECT_EQ(frame[11 * 640], 0xDEADBEEF);
}

// Each conversion the machine runs, on planes of pseudo-random bytes, gives every
// pixel the palette colour of its index: the whole frame, and single lines and runs
// of lines whose bytes are no whole number of the wide paths' steps.
TEST(vga_to_rgb, every_conversion_gives_each_pixel_its_palette_colour) {
  struct Mode {
    uint8_t mode;
    int width, height;
  };
  struct Rows {
    int first, count;
  };
  int paths_run = 0;
  for (const VgaConversion path : {VgaConversion::automatic, VgaConversion::avx512,
                                   VgaConversion::avx2, VgaConversion::table}) {
    for (const Mode m : {Mode{VGA_MODE_640X480, 640, 480}, Mode{VGA_MODE_800X600, 800, 600}}) {
      vga_reset();
      // Returns false for a conversion that this machine cannot run; such a path is passed over
      // and not counted.
      if (!vga_use_conversion(path)) continue;
      bios_video_set_mode(m.mode);
      // The same seed for each path and mode, so a failure can be repeated. The bytes come from
      // bits 16 to 23, because the low bits of such a generator repeat after a few steps.
      uint32_t seed = 12345;
      for (int o = 0; o < m.width / 8 * m.height; ++o) {
        Planes bytes;
        for (uint8_t& b : bytes) {
          seed = seed * 1103515245 + 12345;
          b = static_cast<uint8_t>(seed >> 16);
        }
        put_planes(static_cast<uint16_t>(o), bytes);
      }
      // The whole frame, one line, seven lines, and the last three, where a wide step that runs
      // too far would leave the frame.
      for (const Rows r : {Rows{0, m.height}, Rows{3, 1}, Rows{10, 7}, Rows{m.height - 3, 3}}) {
        std::vector<uint32_t> frame(static_cast<size_t>(m.width * m.height), 0xDEADBEEF);
        vga_to_rgb_rows(frame.data(), r.first, r.count);
        for (int y = r.first; y < r.first + r.count; ++y) {
          for (int x = 0; x < m.width; ++x) {
            // The expected colour is looked up pixel by pixel through vga_pixel, so it does not
            // rest on any of the conversions being compared.
            ASSERT_EQ(frame[static_cast<size_t>(y * m.width + x)], vga_palette_rgb[vga_pixel(x, y)])
                << "path " << static_cast<int>(path) << " width " << m.width << " rows " << r.first
                << "+" << r.count << " at " << x << "," << y;
          }
        }
        // The pixel just before the first converted line must keep its filler.
        if (r.first > 0) {
          EXPECT_EQ(frame[static_cast<size_t>(r.first * m.width - 1)], 0xDEADBEEF);
        }
      }
      ++paths_run;
    }
  }
  // Counts pairs of path and mode: two paths in two modes make at least 4. Without this check a
  // machine that refused every path would pass.
  EXPECT_GE(paths_run, 4) << "the automatic choice and the table form run everywhere";
  // The choice of conversion outlasts the loop, so the automatic one is put back for later tests.
  EXPECT_TRUE(vga_use_conversion(VgaConversion::automatic));
}

}  // namespace

namespace {

// What a test can see of the adapter after some accesses.
struct AdapterState {
  std::vector<uint8_t> planes;
  uint32_t latches;
  uint64_t reads, writes, port_writes;
  std::vector<int> changed_rows;
  // Compares every member, so a field added to this struct takes part in the span tests without
  // further code.
  bool operator==(const AdapterState&) const = default;
};

// Call it once per run: it takes the changed rows, and a second call would find none. Planes are
// copied whole, with the part below the screen, where a stray write would otherwise go unseen.
AdapterState adapter_state() {
  AdapterState s{{}, vga_latches(), vga_read_count(), vga_write_count(), vga_port_write_count(),
                 {}};
  for (int p = 0; p < VGA_PLANES; ++p) {
    s.planes.insert(s.planes.end(), vga_plane(p), vga_plane(p) + VGA_PLANE_BYTES);
  }
  const VgaRows rows = vga_take_changed_rows();
  for (int y = 0; y < VGA_MAX_ROWS; ++y) {
    if (vga_row_changed(rows, y)) s.changed_rows.push_back(y);
  }
  return s;
}

// A screen of varied bytes with the registers of one case set, changed rows taken.
void start_span_case(uint8_t write_mode, uint8_t rotate_function, uint8_t bit_mask,
                     uint8_t map_mask) {
  vga_reset();
  bios_video_set_mode(VGA_MODE_640X480);
  set_gc(GC_BIT_MASK, 0xFF);
  for (int p = 0; p < VGA_PLANES; ++p) {
    set_map_mask(static_cast<uint8_t>(1 << p));
    for (uint32_t o = 0; o < VGA_PLANE_BYTES; ++o) {
      // The factor 2 * p + 3 and the term with o >> 8 make the bytes vary along a line, between
      // lines and between planes, so a wrong offset or plane is unlikely to go unnoticed.
      vga_write(static_cast<uint16_t>(o), static_cast<uint8_t>(o * (2 * p + 3) + (o >> 8) * p));
    }
  }
  set_gc(GC_GRAPHICS_MODE, write_mode);
  // Set/Reset is enabled for planes 0, 1 and 3 and holds 1 for planes 1 and 2. In write mode 0,
  // planes 0 and 3 thus get 0x00, plane 1 gets 0xFF and plane 2 the written byte; mode 3 uses the
  // Set/Reset bits for all four.
  set_gc(GC_ENABLE_SET_RESET, 0x0B);
  set_gc(GC_SET_RESET, 0x06);
  set_gc(GC_DATA_ROTATE, rotate_function);
  set_gc(GC_BIT_MASK, bit_mask);
  set_map_mask(map_mask);
  vga_read(3);  // latches that the first span must replace
  // Last in the set-up, as filling the screen counts many writes and marks its lines; what is seen
  // later belongs to the spans alone.
  vga_counters_reset();
  vga_take_changed_rows();
}

struct SpanCase {
  const char* what;
  uint8_t write_mode, rotate_function, bit_mask, map_mask;
};

class vga_spans : public ::testing::TestWithParam<SpanCase> {};

// Spans of rows (one value each, and one value for all) against the same reads and
// writes one by one, on a screen and with registers where every input matters:
// planes, latches, counts and changed rows end the same, also for a run that wraps
// past the last offset and for rows that cross a scan line.
TEST_P(vga_spans, leave_the_adapter_as_their_reads_and_writes_one_by_one) {
  const SpanCase& c = GetParam();
  // rows rows of n bytes, each starting stride bytes after the one before.
  struct Run {
    uint16_t offset;
    int n, rows, stride;
  };
  // Offset 79 with two bytes ends in the next scan line, and 65534 with four goes on at 0 and 1.
  // The runs with n 0 or rows 0 must do nothing at all, not even touch the latches. All runs
  // follow one another on the same screen.
  const Run runs[] = {{1000, 3, 4, 80}, {79, 2, 3, 80},  {65534, 4, 2, 80}, {5000, 1, 20, 80},
                      {200, 0, 3, 80},  {300, 5, 0, 80}, {12, 6, 1, 0},     {4000, 1, 1, 80}};
  std::vector<uint8_t> values(64);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i * 37 + 0x5A);
  for (const bool fill : {false, true}) {
    start_span_case(c.write_mode, c.rotate_function, c.bit_mask, c.map_mask);
    for (const Run& r : runs) {
      // i is not reset for a new row: the values lie packed, n for each row, whatever the stride.
      for (int row = 0, i = 0; row < r.rows; ++row) {
        for (int b = 0; b < r.n; ++b, ++i) {
          const uint16_t at = static_cast<uint16_t>(r.offset + row * r.stride + b);
          // Each write is preceded by a read of the same offset, so it combines with the byte it
          // replaces. The cast wraps the offset at 16 bits.
          vga_read(at);
          vga_write(at, fill ? values[0] : values[static_cast<size_t>(i)]);
        }
      }
    }
    const AdapterState one_by_one = adapter_state();
    // Builds the same starting screen again, so both ways begin from equal planes, latches, counts
    // and rows.
    start_span_case(c.write_mode, c.rotate_function, c.bit_mask, c.map_mask);
    for (const Run& r : runs) {
      if (fill) {
        vga_read_write_fill(r.offset, values[0], r.n, r.rows, r.stride);
      } else {
        vga_read_write_rows(r.offset, values.data(), r.n, r.rows, r.stride);
      }
    }
    EXPECT_TRUE(adapter_state() == one_by_one) << (fill ? "fill" : "rows");
  }
}

INSTANTIATE_TEST_SUITE_P(
    write_kinds, vga_spans,
    ::testing::Values(SpanCase{"mode 3 replace, all bits", 3, REPLACE, 0xFF, 0xF},
                      SpanCase{"mode 3 replace, rotated", 3, REPLACE | 2, 0xFF, 0xF},
                      SpanCase{"mode 3 replace, some bits", 3, REPLACE, 0x7E, 0xF},
                      SpanCase{"mode 3 replace, two planes", 3, REPLACE, 0xFF, 0x9},
                      SpanCase{"mode 3 xor, some bits, three planes", 3, XOR, 0x3C, 0x7},
                      SpanCase{"mode 3 and, rotated", 3, AND | 3, 0xFF, 0xF},
                      SpanCase{"mode 3 or", 3, OR, 0xF0, 0xF},
                      SpanCase{"mode 0 replace, one plane", 0, REPLACE, 0xFF, 0x4},
                      SpanCase{"mode 0 xor, rotated, bit mask", 0, XOR | 5, 0x81, 0xF},
                      SpanCase{"mode 1 latches", 1, REPLACE, 0xFF, 0xF},
                      SpanCase{"mode 2 or", 2, OR, 0x0F, 0xE}));

TEST(vga_read_write_rows, records_every_access_in_order) {
  start_span_case(VGA_WRITE_MODE_3, REPLACE, 0xFF, 0xF);
  VgaAccess log[16];
  const uint8_t values[] = {1, 2, 3, 4};
  const uint16_t words[] = {0x0305, 0x0A00};
  vga_record_start(log, 16);
  // A sequence of port words is recorded as one entry for each word.
  vga_outw_sequence(VGA_GC_PORT, words, 2);
  // Two rows of two bytes at 160 and 240, with every read placed directly before its write; the
  // values 1 to 4 run on across the rows.
  vga_read_write_rows(160, values, 2, 2, 80);
  vga_read_write_fill(400, 0xFF, 1, 1, 0);
  // Two port writes, four pairs for the rows and one pair for the fill make 2 + 8 + 2 = 12. A
  // wrong count ends the test here, before the loop looks at entries that were not filled.
  ASSERT_EQ(vga_record_stop(), 12u);
  const VgaAccess expected[] = {
      {VgaAccessKind::port_write, VGA_GC_PORT, 0x0305},
      {VgaAccessKind::port_write, VGA_GC_PORT, 0x0A00},
      {VgaAccessKind::read, 160, 0},
      {VgaAccessKind::write, 160, 1},
      {VgaAccessKind::read, 161, 0},
      {VgaAccessKind::write, 161, 2},
      {VgaAccessKind::read, 240, 0},
      {VgaAccessKind::write, 240, 3},
      {VgaAccessKind::read, 241, 0},
      {VgaAccessKind::write, 241, 4},
      {VgaAccessKind::read, 400, 0},
      {VgaAccessKind::write, 400, 0xFF},
  };
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(log[i].kind, expected[i].kind) << i;
    EXPECT_EQ(log[i].address, expected[i].address) << i;
    // The 0 in the table's read entries is a filler, so a read's value is not compared.
    if (log[i].kind != VgaAccessKind::read) {
      EXPECT_EQ(log[i].value, expected[i].value) << i;
    }
  }
}

}  // namespace
