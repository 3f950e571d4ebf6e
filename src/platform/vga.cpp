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

// Register values decoded once per port write, so reads and writes stay short.
uint32_t set_reset_bytes = 0;
uint32_t enable_bytes = 0;
uint32_t bit_mask_bytes = EVERY_PLANE_BYTE * 0xFF;
uint8_t rotate_count = 0;
uint8_t alu_function = FUNCTION_REPLACE;
uint8_t write_mode = 0;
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

// Pixel i of a plane byte (bit 7 - i) becomes bit 0 of nibble i; shifted left by p it
// is plane p's bit of that pixel's colour index.
constexpr std::array<uint32_t, 256> make_nibble_spread() {
  std::array<uint32_t, 256> table{};
  for (uint32_t b = 0; b < 256; ++b) {
    for (int i = 0; i < 8; ++i) {
      if (b & (0x80u >> i)) table[b] |= 1u << (4 * i);
    }
  }
  return table;
}
constexpr std::array<uint32_t, 256> NIBBLE_SPREAD = make_nibble_spread();

void note(VgaAccessKind kind, uint16_t address, uint16_t value) {
  if (record_used < record_capacity) record[record_used++] = {kind, address, value};
}

void decode_registers() {
  set_reset_bytes = PLANE_BYTES[gc[GC_SET_RESET] & PLANE_BITS];
  enable_bytes = PLANE_BYTES[gc[GC_ENABLE_SET_RESET] & PLANE_BITS];
  bit_mask_bytes = gc[GC_BIT_MASK] * EVERY_PLANE_BYTE;
  rotate_count = gc[GC_DATA_ROTATE] & ROTATE_COUNT_MASK;
  alu_function = (gc[GC_DATA_ROTATE] >> FUNCTION_SHIFT) & FUNCTION_MASK;
  write_mode = gc[GC_GRAPHICS_MODE] & WRITE_MODE_MASK;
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

// Two pixels' colours as one 64-bit store: the low nibble is the left pixel, which
// lands at the lower address.
constexpr std::array<uint64_t, 256> make_pixel_pairs() {
  std::array<uint64_t, 256> table{};
  for (uint32_t b = 0; b < 256; ++b) {
    table[b] = PALETTE[b & 0x0F] | static_cast<uint64_t>(PALETTE[b >> 4]) << 32;
  }
  return table;
}
constexpr std::array<uint64_t, 256> PIXEL_PAIRS = make_pixel_pairs();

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
  uint32_t result = latches;
  if (write_mode != VGA_WRITE_MODE_1) {
    uint32_t data;
    uint32_t mask = bit_mask_bytes;
    const uint8_t rotated = rotate_right(value, rotate_count);
    if (write_mode == VGA_WRITE_MODE_0) {
      data = (rotated * EVERY_PLANE_BYTE & ~enable_bytes) | (set_reset_bytes & enable_bytes);
    } else if (write_mode == WRITE_MODE_2) {
      data = PLANE_BYTES[value & PLANE_BITS];
    } else {
      data = set_reset_bytes;
      mask = (rotated & gc[GC_BIT_MASK]) * EVERY_PLANE_BYTE;
    }
    switch (alu_function) {
      case FUNCTION_AND: data &= latches; break;
      case FUNCTION_OR: data |= latches; break;
      case FUNCTION_XOR: data ^= latches; break;
      default: break;
    }
    result = (data & mask) | (latches & ~mask);
  }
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
  // Lines follow each other without gaps, so the frame is one run of plane bytes.
  const int bytes = pixels / 8;
  unsigned char* dst = reinterpret_cast<unsigned char*>(out);
  for (int o = 0; o < bytes; ++o) {
    const uint32_t nibbles = NIBBLE_SPREAD[planes[0][o]] | NIBBLE_SPREAD[planes[1][o]] << 1 |
                             NIBBLE_SPREAD[planes[2][o]] << 2 | NIBBLE_SPREAD[planes[3][o]] << 3;
    for (int pair = 0; pair < 4; ++pair) {
      const uint64_t two = PIXEL_PAIRS[(nibbles >> (8 * pair)) & 0xFF];
      std::memcpy(dst + 8 * pair, &two, sizeof two);
    }
    dst += 32;
  }
}
