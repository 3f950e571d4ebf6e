// The VGA adapter model: owns the four planes, the latches, the graphics-controller
// and sequencer registers, the BIOS video mode, the access counters and record, and
// the conversion of the planes into RGB frames. Tells the host after every mode set.
#include "platform/vga.h"

#include <array>
#include <cstring>

#include "platform/host.h"

namespace {

constexpr int GC_INDEXES = 16;  // the index register decodes four bits
constexpr uint8_t GC_INDEX_MASK = 0x0F;
constexpr uint8_t PLANE_BITS = 0x0F;
constexpr uint8_t ROTATE_COUNT_MASK = 0x07;
constexpr int FUNCTION_SHIFT = 3;
constexpr uint8_t FUNCTION_MASK = 0x03;
constexpr uint8_t WRITE_MODE_MASK = 0x03;
constexpr uint8_t WRITE_MODE_2 = 2;  // modelled for completeness; the library never uses it
constexpr uint8_t READ_PLANE_MASK = 0x03;
constexpr uint32_t EVERY_PLANE_BYTE = 0x01010101;  // a byte times this repeats it per plane
constexpr uint32_t ALL_BYTES = 0xFFFFFFFF;

enum : uint8_t { FUNCTION_REPLACE, FUNCTION_AND, FUNCTION_OR, FUNCTION_XOR };

struct ModeGeometry {
  uint8_t mode;
  int width_px;
  int height_px;
  bool graphics;
};
// Text mode keeps the 640 x 480 frame so that a host's window does not change size; it
// shows black, since character cells are not modelled.
constexpr ModeGeometry MODES[] = {
    {VGA_MODE_TEXT, 640, 480, false},
    {VGA_MODE_640X480, 640, 480, true},
    {VGA_MODE_800X600, 800, 600, true},
};
constexpr int POWER_ON_MODE = 0;

constexpr uint32_t PALETTE[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

uint8_t planes[VGA_PLANES][VGA_PLANE_BYTES] = {};
uint32_t latches = 0;  // byte p holds the latch of plane p
uint8_t gc[GC_INDEXES] = {};
uint8_t map_mask = VGA_ALL_PLANES;
const ModeGeometry* current = &MODES[POWER_ON_MODE];
bool refuse_800x600 = false;
uint32_t generation = 0;

// Register values decoded once per port write into per-plane masks (byte p for plane
// p), so that a write combines them without branching on the mode or the function.
uint32_t set_reset_bytes = 0;
uint32_t data_from_value = ALL_BYTES;     // write mode 0, planes without Set/Reset
uint32_t data_from_set_reset = 0;         // mode 0 planes with Set/Reset; all of mode 3
uint32_t data_from_value_bits = 0;        // write mode 2: bit p of the value fills plane p
uint32_t mask_from_value = 0;             // write mode 3: the value selects the pixels
uint32_t write_bit_mask = ALL_BYTES;      // the Bit Mask; 0 in write mode 1 (latches only)
uint32_t and_latches = 0;
uint32_t or_latches = 0;
uint32_t xor_latches = 0;
uint8_t rotate_count = 0;
uint8_t read_plane = 0;

uint64_t reads = 0;
uint64_t writes = 0;
uint64_t port_writes = 0;
VgaAccess* record = nullptr;
size_t record_capacity = 0;
size_t record_used = 0;

// Bit p of a nibble becomes byte p of a word, 0xFF or 0.
constexpr std::array<uint32_t, 16> make_plane_bytes() {
  std::array<uint32_t, 16> table{};
  for (uint32_t n = 0; n < 16; ++n) {
    for (int p = 0; p < VGA_PLANES; ++p) {
      if (n & (1u << p)) table[n] |= 0xFFu << (8 * p);
    }
  }
  return table;
}
constexpr std::array<uint32_t, 16> PLANE_BYTES = make_plane_bytes();

void note(VgaAccessKind kind, uint16_t address, uint16_t value) {
  if (record_used < record_capacity) record[record_used++] = {kind, address, value};
}

uint32_t all_or_none(bool on) { return on ? ALL_BYTES : 0; }

void decode_registers() {
  const uint8_t write_mode = gc[GC_GRAPHICS_MODE] & WRITE_MODE_MASK;
  const uint8_t function = (gc[GC_DATA_ROTATE] >> FUNCTION_SHIFT) & FUNCTION_MASK;
  const uint32_t enable_bytes = PLANE_BYTES[gc[GC_ENABLE_SET_RESET] & PLANE_BITS];
  set_reset_bytes = PLANE_BYTES[gc[GC_SET_RESET] & PLANE_BITS];
  data_from_value = write_mode == VGA_WRITE_MODE_0 ? ~enable_bytes : 0;
  data_from_set_reset = write_mode == VGA_WRITE_MODE_0   ? enable_bytes
                        : write_mode == VGA_WRITE_MODE_3 ? ALL_BYTES
                                                         : 0;
  data_from_value_bits = all_or_none(write_mode == WRITE_MODE_2);
  mask_from_value = all_or_none(write_mode == VGA_WRITE_MODE_3);
  write_bit_mask = write_mode == VGA_WRITE_MODE_1 ? 0 : gc[GC_BIT_MASK] * EVERY_PLANE_BYTE;
  and_latches = all_or_none(function == FUNCTION_AND);
  or_latches = all_or_none(function == FUNCTION_OR);
  xor_latches = all_or_none(function == FUNCTION_XOR);
  rotate_count = gc[GC_DATA_ROTATE] & ROTATE_COUNT_MASK;
  read_plane = gc[GC_READ_MAP_SELECT] & READ_PLANE_MASK;
}

// The register state a BIOS mode set leaves: all planes enabled, write mode 0, every
// bit from the data, everything else 0.
void bios_registers() {
  std::memset(gc, 0, sizeof gc);
  gc[GC_BIT_MASK] = 0xFF;
  map_mask = VGA_ALL_PLANES;
  latches = 0;
  decode_registers();
}

void enter_mode(const ModeGeometry* mode) {
  std::memset(planes, 0, sizeof planes);
  bios_registers();
  current = mode;
  ++generation;
}

uint8_t rotate_right(uint8_t value, uint8_t count) {
  return static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

// The frame conversion works on 16 pixels at a time in 16-byte vectors: one byte
// per pixel holds its colour index, and byte shuffles look up the palette.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Words8 = uint16_t __attribute__((vector_size(16)));
using Halves = uint64_t __attribute__((vector_size(16)));

// Pixel i of a plane byte (bit 7 - i) becomes bit p of byte i: the OR over the four
// planes is eight pixels' colour indexes, one per byte.
constexpr std::array<std::array<uint64_t, 256>, VGA_PLANES> make_index_spread() {
  std::array<std::array<uint64_t, 256>, VGA_PLANES> table{};
  for (int p = 0; p < VGA_PLANES; ++p) {
    for (int b = 0; b < 256; ++b) {
      for (int i = 0; i < 8; ++i) {
        if (b & (0x80 >> i)) table[p][b] |= 1ull << (8 * i + p);
      }
    }
  }
  return table;
}
constexpr auto INDEX_SPREAD = make_index_spread();

// Inlined into each clone of the conversion, which a plain call would not be.
[[gnu::always_inline]] inline uint64_t eight_indexes(int offset) {
  return INDEX_SPREAD[0][planes[0][offset]] | INDEX_SPREAD[1][planes[1][offset]] |
         INDEX_SPREAD[2][planes[2][offset]] | INDEX_SPREAD[3][planes[3][offset]];
}

#if defined(__clang__)
// clang has no shuffle by a variable index; its builds (the fuzzers) convert
// pixel by pixel.
void planes_to_rgb(unsigned char* dst, int bytes) {
  for (int o = 0; o < bytes; ++o) {
    const uint64_t indexes = eight_indexes(o);
    for (int i = 0; i < 8; ++i, dst += 4) {
      const uint32_t rgb = PALETTE[(indexes >> (8 * i)) & 0x0F];
      std::memcpy(dst, &rgb, sizeof rgb);
    }
  }
}
#else
// One colour channel of the palette, byte i for colour i.
constexpr Bytes16 palette_channel(int shift) {
  Bytes16 channel{};
  for (int i = 0; i < 16; ++i) channel[i] = static_cast<uint8_t>(PALETTE[i] >> shift);
  return channel;
}

[[gnu::always_inline]] inline void store16(unsigned char* dst, Words8 pixels) {
  std::memcpy(dst, &pixels, sizeof pixels);
}

// A shuffle by a variable index is one instruction from SSSE3 on; x86-64 machines
// without it run the clone for the base instruction set, which is correct but slower.
#if defined(__x86_64__)
#define PIXOR_SHUFFLE_CLONES __attribute__((target_clones("ssse3", "default")))
#else
#define PIXOR_SHUFFLE_CLONES
#endif

PIXOR_SHUFFLE_CLONES void planes_to_rgb(unsigned char* dst, int bytes) {
  const Bytes16 blue = palette_channel(0);
  const Bytes16 green = palette_channel(8);
  const Bytes16 red = palette_channel(16);
  const Bytes16 zero{};
  const Bytes16 low_halves = {0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23};
  const Bytes16 high_halves = {8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31};
  const Words8 low_words = {0, 8, 1, 9, 2, 10, 3, 11};
  const Words8 high_words = {4, 12, 5, 13, 6, 14, 7, 15};
  for (int o = 0; o < bytes; o += 2, dst += 64) {
    const Bytes16 index = reinterpret_cast<Bytes16>(Halves{eight_indexes(o), eight_indexes(o + 1)});
    const Bytes16 b = __builtin_shuffle(blue, index);
    const Bytes16 g = __builtin_shuffle(green, index);
    const Bytes16 r = __builtin_shuffle(red, index);
    // Interleave to B, G, R, 0 per pixel: 0x00RRGGBB in little-endian order.
    const Words8 bg_low = reinterpret_cast<Words8>(__builtin_shuffle(b, g, low_halves));
    const Words8 bg_high = reinterpret_cast<Words8>(__builtin_shuffle(b, g, high_halves));
    const Words8 r_low = reinterpret_cast<Words8>(__builtin_shuffle(r, zero, low_halves));
    const Words8 r_high = reinterpret_cast<Words8>(__builtin_shuffle(r, zero, high_halves));
    store16(dst, __builtin_shuffle(bg_low, r_low, low_words));
    store16(dst + 16, __builtin_shuffle(bg_low, r_low, high_words));
    store16(dst + 32, __builtin_shuffle(bg_high, r_high, low_words));
    store16(dst + 48, __builtin_shuffle(bg_high, r_high, high_words));
  }
}

#endif

}  // namespace

const uint32_t vga_palette_rgb[16] = {
    PALETTE[0], PALETTE[1], PALETTE[2],  PALETTE[3],  PALETTE[4],  PALETTE[5],
    PALETTE[6], PALETTE[7], PALETTE[8],  PALETTE[9],  PALETTE[10], PALETTE[11],
    PALETTE[12], PALETTE[13], PALETTE[14], PALETTE[15],
};

void vga_outw(uint16_t port, uint16_t value) {
  ++port_writes;
  if (record) note(VgaAccessKind::port_write, port, value);
  const uint8_t index = static_cast<uint8_t>(value & 0xFF);
  const uint8_t data = static_cast<uint8_t>(value >> 8);
  if (port == VGA_GC_PORT) {
    gc[index & GC_INDEX_MASK] = data;
    decode_registers();
  } else if (port == VGA_SEQ_PORT && index == SEQ_MAP_MASK) {
    map_mask = data & PLANE_BITS;
  }
}

uint8_t vga_read(uint16_t offset) {
  ++reads;
  latches = planes[0][offset] | planes[1][offset] << 8 | planes[2][offset] << 16 |
            static_cast<uint32_t>(planes[3][offset]) << 24;
  const uint8_t value = planes[read_plane][offset];
  if (record) note(VgaAccessKind::read, offset, value);
  return value;
}

void vga_write(uint16_t offset, uint8_t value) {
  ++writes;
  ++generation;
  if (record) note(VgaAccessKind::write, offset, value);
  const uint32_t rotated = rotate_right(value, rotate_count) * EVERY_PLANE_BYTE;
  uint32_t data = (rotated & data_from_value) | (set_reset_bytes & data_from_set_reset) |
                  (PLANE_BYTES[value & PLANE_BITS] & data_from_value_bits);
  data &= latches | ~and_latches;
  data |= latches & or_latches;
  data ^= latches & xor_latches;
  const uint32_t mask = write_bit_mask & (rotated | ~mask_from_value);
  const uint32_t result = (data & mask) | (latches & ~mask);
  if (map_mask == VGA_ALL_PLANES) {
    planes[0][offset] = static_cast<uint8_t>(result);
    planes[1][offset] = static_cast<uint8_t>(result >> 8);
    planes[2][offset] = static_cast<uint8_t>(result >> 16);
    planes[3][offset] = static_cast<uint8_t>(result >> 24);
    return;
  }
  for (int p = 0; p < VGA_PLANES; ++p) {
    if (map_mask & (1 << p)) planes[p][offset] = static_cast<uint8_t>(result >> (8 * p));
  }
}

const uint8_t* vga_plane(int p) { return planes[p & READ_PLANE_MASK]; }

int vga_pixel(int x, int y) {
  if (!current->graphics || x < 0 || y < 0 || x >= current->width_px ||
      y >= current->height_px) {
    return 0;
  }
  const int offset = y * (current->width_px / 8) + x / 8;
  const int bit = 7 - x % 8;
  int colour = 0;
  for (int p = 0; p < VGA_PLANES; ++p) colour |= (planes[p][offset] >> bit & 1) << p;
  return colour;
}

int vga_width() { return current->width_px; }
int vga_height() { return current->height_px; }
uint8_t vga_gc_register(uint8_t index) { return gc[index & GC_INDEX_MASK]; }
uint8_t vga_map_mask() { return map_mask; }
uint32_t vga_generation() { return generation; }

void vga_reset() {
  enter_mode(&MODES[POWER_ON_MODE]);
  refuse_800x600 = false;
  vga_counters_reset();
  vga_record_stop();
}

void bios_video_set_mode(uint8_t mode) {
  if (mode == VGA_MODE_800X600 && refuse_800x600) return;
  for (const ModeGeometry& known : MODES) {
    if (known.mode != mode) continue;
    enter_mode(&known);
    host().video_mode(mode);
    return;
  }
}

uint8_t bios_video_get_mode() { return current->mode; }

void vga_refuse_800x600(bool refuse) { refuse_800x600 = refuse; }

uint64_t vga_read_count() { return reads; }
uint64_t vga_write_count() { return writes; }
uint64_t vga_port_write_count() { return port_writes; }

void vga_counters_reset() {
  reads = 0;
  writes = 0;
  port_writes = 0;
}

void vga_record_start(VgaAccess* buffer, size_t capacity) {
  record = buffer;
  record_capacity = buffer ? capacity : 0;
  record_used = 0;
}

size_t vga_record_stop() {
  const size_t used = record_used;
  record = nullptr;
  record_capacity = 0;
  record_used = 0;
  return used;
}

void vga_to_rgb(uint32_t* out) {
  const int pixels = current->width_px * current->height_px;
  if (!current->graphics) {
    std::memset(out, 0, static_cast<size_t>(pixels) * sizeof *out);
    return;
  }
  // Lines follow each other without gaps, so the frame is one run of plane bytes,
  // an even number of them in both graphics modes.
  planes_to_rgb(reinterpret_cast<unsigned char*>(out), pixels / 8);
}
