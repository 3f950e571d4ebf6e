// The VGA adapter model: owns the four planes, the latches, the graphics-controller
// and sequencer registers, the BIOS video mode, the access counters and record, and
// the conversion of the planes into RGB frames. Tells the host after every mode set.
#include "platform/vga.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/host.h"

#if defined(__x86_64__) && !defined(__clang__)
#include <immintrin.h>
#endif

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

// Video memory as the latches see it: byte p of each word is plane p's byte at that
// offset, so a read loads, and a write stores, all four planes at once.
alignas(64) uint32_t memory[VGA_PLANE_BYTES] = {};

// The registers as memory accesses use them, decoded at each port write that changes
// one, with masks of one byte per plane (byte p for plane p). They share no cache
// line with the changed-line flags, whose stores would stall their loads.
struct Decoded {
  uint32_t latches = 0;
  uint32_t set_reset = 0;             // Set/Reset, limited to the enabled planes in write mode 0
  uint32_t value_planes = ALL_BYTES;  // write mode 0: the planes that take the value
  uint32_t bit_mask = ALL_BYTES;
  uint32_t map_mask = ALL_BYTES;
  uint64_t line_reciprocal = 0;  // offset * this >> 32 is offset / bytes per line
  uint8_t write_kind = 0;        // the write mode, then the function (see write_kind_of)
  uint8_t rotate_count = 0;
  uint8_t read_shift = 0;  // 8 times the plane Read Map Select names
  // Write mode 3, Replace, no rotation, every bit and plane: how the library
  // draws nearly everything (see read_write_plain).
  bool plain = false;
};
alignas(64) Decoded decoded;

uint8_t gc[GC_INDEXES] = {};
// Moves on whenever a graphics-controller register changes, by any path.
uint64_t register_changes = 0;
constexpr int SEQUENCE_WORDS = 8;
struct Sequence {
  uint16_t words[SEQUENCE_WORDS] = {};
  int count = 0;
  uint64_t registers = ~uint64_t{0};
};
Sequence last_sequence;
uint8_t map_mask = VGA_ALL_PLANES;
const ModeGeometry* current = &MODES[POWER_ON_MODE];
bool refuse_800x600 = false;
VgaConversion conversion = VgaConversion::automatic;
uint64_t generation = 0;  // 64 bits never wrap, so the plane copies are never stale

// Each plane on its own, copied from memory when inspected after a change.
uint8_t plane_copies[VGA_PLANES][VGA_PLANE_BYTES] = {};
uint64_t copied_generation = ~uint64_t{0};

// Changed scan lines: one flag per line that offsets reach in the narrowest mode.
constexpr int NARROWEST_LINE_BYTES = 80;
constexpr int OFFSET_LINES = (VGA_PLANE_BYTES + NARROWEST_LINE_BYTES - 1) / NARROWEST_LINE_BYTES;
constexpr int CACHE_LINE = 64;
constexpr int LINE_FLAG_BYTES = (OFFSET_LINES + CACHE_LINE - 1) / CACHE_LINE * CACHE_LINE;
alignas(CACHE_LINE) uint8_t line_changed[LINE_FLAG_BYTES] = {};
bool whole_frame_changed = true;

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

constexpr uint8_t write_kind_of(uint8_t write_mode, uint8_t function) {
  return static_cast<uint8_t>(write_mode << 2 | function);
}

// Set/Reset as the data of the planes: in write mode 0 only where it is enabled, the
// value in the others.
void decode_set_reset() {
  const uint32_t enable_bytes = PLANE_BYTES[gc[GC_ENABLE_SET_RESET] & PLANE_BITS];
  const uint32_t set_reset = PLANE_BYTES[gc[GC_SET_RESET] & PLANE_BITS];
  const bool write_mode_0 = (gc[GC_GRAPHICS_MODE] & WRITE_MODE_MASK) == VGA_WRITE_MODE_0;
  decoded.set_reset = write_mode_0 ? set_reset & enable_bytes : set_reset;
  decoded.value_planes = ~enable_bytes;
}

void decode_write_kind() {
  const uint8_t function = (gc[GC_DATA_ROTATE] >> FUNCTION_SHIFT) & FUNCTION_MASK;
  decoded.write_kind = write_kind_of(gc[GC_GRAPHICS_MODE] & WRITE_MODE_MASK, function);
}

void decode_plain() {
  decoded.plain = decoded.write_kind == write_kind_of(VGA_WRITE_MODE_3, FUNCTION_REPLACE) &&
                  decoded.rotate_count == 0 && decoded.bit_mask == ALL_BYTES &&
                  decoded.map_mask == ALL_BYTES;
}

// Decodes what one register feeds; the model keeps the others without acting on them.
void decode_register(uint8_t index) {
  switch (index) {
    case GC_SET_RESET:
    case GC_ENABLE_SET_RESET: decode_set_reset(); break;
    case GC_DATA_ROTATE:
      decoded.rotate_count = gc[GC_DATA_ROTATE] & ROTATE_COUNT_MASK;
      decode_write_kind();
      break;
    case GC_READ_MAP_SELECT:
      decoded.read_shift = static_cast<uint8_t>(8 * (gc[GC_READ_MAP_SELECT] & READ_PLANE_MASK));
      break;
    case GC_GRAPHICS_MODE:
      decode_set_reset();
      decode_write_kind();
      break;
    case GC_BIT_MASK: decoded.bit_mask = gc[GC_BIT_MASK] * EVERY_PLANE_BYTE; break;
    default: break;
  }
  decode_plain();
}

void set_map_mask(uint8_t mask) {
  map_mask = mask & PLANE_BITS;
  decoded.map_mask = PLANE_BYTES[map_mask];
  decode_plain();
}

// The register state a BIOS mode set leaves: all planes enabled, write mode 0, every
// bit from the data, everything else 0.
void bios_registers() {
  ++register_changes;
  std::memset(gc, 0, sizeof gc);
  gc[GC_BIT_MASK] = 0xFF;
  set_map_mask(VGA_ALL_PLANES);
  decoded.latches = 0;
  for (const uint8_t index : {GC_SET_RESET, GC_DATA_ROTATE, GC_READ_MAP_SELECT, GC_BIT_MASK}) {
    decode_register(index);
  }
}

void enter_mode(const ModeGeometry* mode) {
  std::memset(memory, 0, sizeof memory);
  bios_registers();
  current = mode;
  // Rounded up, the reciprocal gives exact quotients for every 16-bit offset.
  const uint64_t line_bytes = static_cast<uint64_t>(mode->width_px / 8);
  decoded.line_reciprocal = ((uint64_t{1} << 32) + line_bytes - 1) / line_bytes;
  whole_frame_changed = true;
  ++generation;
}

uint8_t rotate_right(uint8_t value, uint8_t count) {
  return static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

template <uint8_t FUNCTION>
uint32_t apply_function(uint32_t data, uint32_t latches) {
  if constexpr (FUNCTION == FUNCTION_AND) return data & latches;
  if constexpr (FUNCTION == FUNCTION_OR) return data | latches;
  if constexpr (FUNCTION == FUNCTION_XOR) return data ^ latches;
  return data;
}

// The four planes' bytes a write of value produces before the Map Mask, for one
// write mode and function: data from the rotated value, Set/Reset or the value's
// low bits, combined with the latches, then chosen per bit against the latches by
// the Bit Mask (ANDed with the rotated value in write mode 3).
template <uint8_t WRITE_MODE, uint8_t FUNCTION>
uint32_t write_result(const Decoded& d, uint8_t value, uint32_t latches) {
  if constexpr (WRITE_MODE == VGA_WRITE_MODE_1) return latches;
  const uint32_t rotated = rotate_right(value, d.rotate_count) * EVERY_PLANE_BYTE;
  uint32_t data = d.set_reset;
  uint32_t mask = d.bit_mask;
  if constexpr (WRITE_MODE == VGA_WRITE_MODE_0) data |= rotated & d.value_planes;
  if constexpr (WRITE_MODE == WRITE_MODE_2) data = PLANE_BYTES[value & PLANE_BITS];
  if constexpr (WRITE_MODE == VGA_WRITE_MODE_3) mask &= rotated;
  return latches ^ ((apply_function<FUNCTION>(data, latches) ^ latches) & mask);
}

size_t line_of(uint16_t offset) {
  return static_cast<size_t>(offset * decoded.line_reciprocal >> 32);
}

// Stores a write's result through the Map Mask. Only a write that changes a byte
// marks its line and moves the generation on, so a host skips rewritten pixels.
[[gnu::always_inline]] inline void store(uint16_t offset, uint32_t old, uint32_t result) {
  const uint32_t stored = old ^ ((result ^ old) & decoded.map_mask);
  if (stored == old) return;
  memory[offset] = stored;
  line_changed[line_of(offset)] = 1;
  ++generation;
}

// A read then a write of each byte of the rows: the read loads the latches with the
// byte as it is, so the write combines with the byte itself, and after the run the
// latches hold the last byte as it was before its write. The registers are copied
// first, since stores to the planes and line flags could otherwise alias them.
// Whether a byte changes depends on the picture, so it is counted rather than
// branched on: an unchanged byte is stored as it was and leaves its line's flag.
template <uint8_t WRITE_MODE, uint8_t FUNCTION>
[[gnu::always_inline]] inline void read_write_byte(const Decoded& d, uint16_t at, uint8_t value,
                                                   uint32_t& old, uint64_t& changed) {
  old = memory[at];
  const uint32_t result = write_result<WRITE_MODE, FUNCTION>(d, value, old);
  const uint32_t stored = old ^ ((result ^ old) & d.map_mask);
  const uint8_t differs = stored != old ? 1 : 0;
  memory[at] = stored;
  line_changed[static_cast<size_t>(at * d.line_reciprocal >> 32)] |= differs;
  changed += differs;
}

// A plain write: the value's 1 bits take Set/Reset in every plane and the
// others keep the latches, which hold the byte just read; every plane stores.
[[gnu::always_inline]] inline void read_write_plain(const Decoded& d, uint16_t at, uint8_t value,
                                                    uint32_t& old, uint64_t& changed) {
  old = memory[at];
  const uint32_t stored = old ^ ((d.set_reset ^ old) & (value * EVERY_PLANE_BYTE));
  const uint8_t differs = stored != old ? 1 : 0;
  memory[at] = stored;
  line_changed[static_cast<size_t>(at * d.line_reciprocal >> 32)] |= differs;
  changed += differs;
}

// The rows of a run, each byte by byte(d, offset, value, old, changed).
template <typename Byte, typename Value>
[[gnu::always_inline]] inline void each_byte(uint16_t offset, int n, int rows, int stride,
                                             Value value_at, Byte byte) {
  const Decoded d = decoded;
  uint32_t old = d.latches;
  uint64_t changed = 0;
  int i = 0;
  for (int r = 0; r < rows; ++r) {
    const uint16_t row = static_cast<uint16_t>(offset + r * stride);
    for (int b = 0; b < n; ++b, ++i)
      byte(d, static_cast<uint16_t>(row + b), value_at(i), old, changed);
  }
  generation += changed;
  decoded.latches = old;
}

template <uint8_t WRITE_MODE, uint8_t FUNCTION, typename Value>
void read_write_rows(uint16_t offset, int n, int rows, int stride, Value value_at) {
  each_byte(offset, n, rows, stride, value_at, read_write_byte<WRITE_MODE, FUNCTION>);
}

// Calls f with the write mode and function of the current write kind as template
// arguments, so each kind gets code of its own. One branch, which stays predicted
// while a drawing keeps its registers: the library draws nearly everything in write
// mode 3 with Replace, which is tested first because that costs less than the jump
// of the switch.
template <typename F>
void with_write_kind(F f) {
  if (decoded.write_kind == write_kind_of(VGA_WRITE_MODE_3, FUNCTION_REPLACE)) [[likely]] {
    return f.template operator()<VGA_WRITE_MODE_3, FUNCTION_REPLACE>();
  }
  switch (decoded.write_kind) {
    case write_kind_of(VGA_WRITE_MODE_0, FUNCTION_REPLACE):
      return f.template operator()<VGA_WRITE_MODE_0, FUNCTION_REPLACE>();
    case write_kind_of(VGA_WRITE_MODE_0, FUNCTION_AND):
      return f.template operator()<VGA_WRITE_MODE_0, FUNCTION_AND>();
    case write_kind_of(VGA_WRITE_MODE_0, FUNCTION_OR):
      return f.template operator()<VGA_WRITE_MODE_0, FUNCTION_OR>();
    case write_kind_of(VGA_WRITE_MODE_0, FUNCTION_XOR):
      return f.template operator()<VGA_WRITE_MODE_0, FUNCTION_XOR>();
    case write_kind_of(WRITE_MODE_2, FUNCTION_REPLACE):
      return f.template operator()<WRITE_MODE_2, FUNCTION_REPLACE>();
    case write_kind_of(WRITE_MODE_2, FUNCTION_AND):
      return f.template operator()<WRITE_MODE_2, FUNCTION_AND>();
    case write_kind_of(WRITE_MODE_2, FUNCTION_OR):
      return f.template operator()<WRITE_MODE_2, FUNCTION_OR>();
    case write_kind_of(WRITE_MODE_2, FUNCTION_XOR):
      return f.template operator()<WRITE_MODE_2, FUNCTION_XOR>();
    case write_kind_of(VGA_WRITE_MODE_3, FUNCTION_AND):
      return f.template operator()<VGA_WRITE_MODE_3, FUNCTION_AND>();
    case write_kind_of(VGA_WRITE_MODE_3, FUNCTION_OR):
      return f.template operator()<VGA_WRITE_MODE_3, FUNCTION_OR>();
    case write_kind_of(VGA_WRITE_MODE_3, FUNCTION_XOR):
      return f.template operator()<VGA_WRITE_MODE_3, FUNCTION_XOR>();
    default: return f.template operator()<VGA_WRITE_MODE_1, FUNCTION_REPLACE>();  // any function
  }
}

// What a single write of value stores before the Map Mask.
uint32_t write_result(uint8_t value) {
  const uint32_t latches = decoded.latches;
  uint32_t result = 0;
  with_write_kind([&]<uint8_t WRITE_MODE, uint8_t FUNCTION>() {
    result = write_result<WRITE_MODE, FUNCTION>(decoded, value, latches);
  });
  return result;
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
// On a little-endian machine plane p's byte is byte p of the word in memory, and four
// byte loads cost less than taking the word apart.
[[gnu::always_inline]] inline uint64_t eight_indexes(int offset) {
  if constexpr (std::endian::native == std::endian::little) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&memory[offset]);
    return INDEX_SPREAD[0][bytes[0]] | INDEX_SPREAD[1][bytes[1]] | INDEX_SPREAD[2][bytes[2]] |
           INDEX_SPREAD[3][bytes[3]];
  }
  const uint32_t bytes = memory[offset];
  return INDEX_SPREAD[0][bytes & 0xFF] | INDEX_SPREAD[1][bytes >> 8 & 0xFF] |
         INDEX_SPREAD[2][bytes >> 16 & 0xFF] | INDEX_SPREAD[3][bytes >> 24];
}

#if defined(__clang__)
// clang has no shuffle by a variable index; its builds (the fuzzers) convert
// pixel by pixel.
void planes_to_rgb(unsigned char* dst, int first, int bytes) {
  for (int o = first; o < first + bytes; ++o) {
    const uint64_t indexes = eight_indexes(o);
    for (int i = 0; i < 8; ++i, dst += 4) {
      const uint32_t rgb = PALETTE[(indexes >> (8 * i)) & 0x0F];
      std::memcpy(dst, &rgb, sizeof rgb);
    }
  }
}
bool machine_has(VgaConversion path) {
  return path == VgaConversion::automatic || path == VgaConversion::table;
}
void convert_planes(unsigned char* dst, int first, int bytes) { planes_to_rgb(dst, first, bytes); }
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
// Machines with AVX2 run planes_to_rgb_avx2 instead.
#if defined(__x86_64__)
#define PIXOR_SHUFFLE_CLONES __attribute__((target_clones("ssse3", "default")))
#else
#define PIXOR_SHUFFLE_CLONES
#endif

PIXOR_SHUFFLE_CLONES void planes_to_rgb(unsigned char* dst, int first, int bytes) {
  const Bytes16 blue = palette_channel(0);
  const Bytes16 green = palette_channel(8);
  const Bytes16 red = palette_channel(16);
  const Bytes16 zero{};
  const Bytes16 low_halves = {0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23};
  const Bytes16 high_halves = {8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31};
  const Words8 low_words = {0, 8, 1, 9, 2, 10, 3, 11};
  const Words8 high_words = {4, 12, 5, 13, 6, 14, 7, 15};
  for (int o = first; o < first + bytes; o += 2, dst += 64) {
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

#if defined(__x86_64__)
// The table conversion above costs 16 loads for 16 pixels (a byte of each plane and
// a table entry for each), so it is bound by the loads, however wide the machine's
// vectors. This one loads 4 offsets (32 pixels) at once and spreads the plane bits
// into colour indexes with byte shuffles and compares in 32-byte vectors: byte j of
// the index vector takes plane p's byte of its pixel's offset, keeps the pixel's bit
// and turns it into bit p. AVX2 shuffles and unpacks work in 16-byte halves, so the
// low half holds pixels 0-3, 8-11, 16-19 and 24-27 and the high half the four after
// each: the unpacks then leave every 32 bytes of output in pixel order.
constexpr int AVX2_PIXELS = 32;
constexpr int half_pixel(int j) { return (j % 16) / 4 * 8 + (j % 4) + (j / 16) * 4; }
struct Avx2Tables {
  alignas(32) uint8_t plane_byte[VGA_PLANES][AVX2_PIXELS];
  alignas(32) uint8_t pixel_bit[AVX2_PIXELS];
};
constexpr Avx2Tables make_avx2_tables() {
  Avx2Tables t{};
  for (int j = 0; j < AVX2_PIXELS; ++j) {
    // A shuffle in the high half indexes that half, which holds the same 4 offsets.
    const int pixel = half_pixel(j);
    for (int p = 0; p < VGA_PLANES; ++p) {
      t.plane_byte[p][j] = static_cast<uint8_t>(pixel / 8 * VGA_PLANES + p);
    }
    t.pixel_bit[j] = static_cast<uint8_t>(0x80 >> (pixel % 8));
  }
  return t;
}
constexpr Avx2Tables AVX2_TABLES = make_avx2_tables();

__attribute__((target("avx2"))) void planes_to_rgb_avx2(unsigned char* dst, int first, int bytes) {
  const __m256i blue = _mm256_broadcastsi128_si256(std::bit_cast<__m128i>(palette_channel(0)));
  const __m256i green = _mm256_broadcastsi128_si256(std::bit_cast<__m128i>(palette_channel(8)));
  const __m256i red = _mm256_broadcastsi128_si256(std::bit_cast<__m128i>(palette_channel(16)));
  const __m256i pixel_bit =
      _mm256_load_si256(reinterpret_cast<const __m256i*>(AVX2_TABLES.pixel_bit));
  const __m256i zero = _mm256_setzero_si256();
  __m256i plane_byte[VGA_PLANES];
  __m256i plane_bit[VGA_PLANES];
  for (int p = 0; p < VGA_PLANES; ++p) {
    plane_byte[p] = _mm256_load_si256(reinterpret_cast<const __m256i*>(AVX2_TABLES.plane_byte[p]));
    plane_bit[p] = _mm256_set1_epi8(static_cast<char>(1 << p));
  }
  const int quads = bytes / 4;
  for (int q = 0; q < quads; ++q, dst += AVX2_PIXELS * 4) {
    const __m256i words = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&memory[first + 4 * q])));
    __m256i index = zero;
    for (int p = 0; p < VGA_PLANES; ++p) {
      const __m256i bits = _mm256_and_si256(_mm256_shuffle_epi8(words, plane_byte[p]), pixel_bit);
      index = _mm256_or_si256(index,
                              _mm256_and_si256(_mm256_cmpeq_epi8(bits, pixel_bit), plane_bit[p]));
    }
    const __m256i b = _mm256_shuffle_epi8(blue, index);
    const __m256i g = _mm256_shuffle_epi8(green, index);
    const __m256i r = _mm256_shuffle_epi8(red, index);
    const __m256i bg_low = _mm256_unpacklo_epi8(b, g);
    const __m256i bg_high = _mm256_unpackhi_epi8(b, g);
    const __m256i r_low = _mm256_unpacklo_epi8(r, zero);
    const __m256i r_high = _mm256_unpackhi_epi8(r, zero);
    auto* out = reinterpret_cast<__m256i*>(dst);
    _mm256_storeu_si256(out, _mm256_unpacklo_epi16(bg_low, r_low));
    _mm256_storeu_si256(out + 1, _mm256_unpackhi_epi16(bg_low, r_low));
    _mm256_storeu_si256(out + 2, _mm256_unpacklo_epi16(bg_high, r_high));
    _mm256_storeu_si256(out + 3, _mm256_unpackhi_epi16(bg_high, r_high));
  }
  planes_to_rgb(dst, first + 4 * quads, bytes - 4 * quads);
}

// With AVX-512 (F and BW) and GFNI, 64 pixels a step with no table at all: eight offsets' words
// widened to a 64-bit lane each are eight 8 x 8 bit matrices (row p plane p's byte),
// and one affine transform of the constant pixel masks by them gives each pixel's
// colour index, plane p's bit in bit 7 - p; a second one, by a constant matrix, turns
// that into bit p. Each 16 indexes, widened to 32 bits, then pick their pixels from
// the 16-entry palette in one permute.
constexpr int AVX512_PIXELS = 64;
constexpr uint64_t PIXEL_MASKS = 0x0102040810204080;     // byte i: pixel i's bit, 0x80 >> i
constexpr uint64_t REVERSE_NIBBLE = 0x8040201000000000;  // bit p from bit 7 - p, p < 4

__attribute__((target("avx512f,avx512bw,gfni"))) void planes_to_rgb_avx512(unsigned char* dst,
                                                                           int first, int bytes) {
  const __m512i palette = _mm512_loadu_si512(PALETTE);
  const __m512i pixel_masks = _mm512_set1_epi64(static_cast<long long>(PIXEL_MASKS));
  const __m512i reverse = _mm512_set1_epi64(static_cast<long long>(REVERSE_NIBBLE));
  const int steps = bytes / 8;
  for (int q = 0; q < steps; ++q, dst += AVX512_PIXELS * 4) {
    const __m512i planes = _mm512_cvtepu32_epi64(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&memory[first + 8 * q])));
    const __m512i indexes = _mm512_gf2p8affine_epi64_epi8(
        _mm512_gf2p8affine_epi64_epi8(pixel_masks, planes, 0), reverse, 0);
    auto* out = reinterpret_cast<__m512i*>(dst);
    _mm512_storeu_si512(out, _mm512_permutexvar_epi32(
                                 _mm512_cvtepu8_epi32(_mm512_castsi512_si128(indexes)), palette));
    _mm512_storeu_si512(out + 1,
                        _mm512_permutexvar_epi32(
                            _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(indexes, 1)), palette));
    _mm512_storeu_si512(out + 2,
                        _mm512_permutexvar_epi32(
                            _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(indexes, 2)), palette));
    _mm512_storeu_si512(out + 3,
                        _mm512_permutexvar_epi32(
                            _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(indexes, 3)), palette));
  }
  planes_to_rgb_avx2(dst, first + 8 * steps, bytes - 8 * steps);
}

VgaConversion best_conversion() {
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("gfni")) {
    return VgaConversion::avx512;
  }
  return __builtin_cpu_supports("avx2") ? VgaConversion::avx2 : VgaConversion::table;
}

// The paths are listed fastest first, and a machine has every path after its best.
bool machine_has(VgaConversion path) {
  static const VgaConversion best = best_conversion();
  return path == VgaConversion::automatic || path >= best;
}

void convert_planes(unsigned char* dst, int first, int bytes) {
  static const VgaConversion best = best_conversion();
  switch (conversion == VgaConversion::automatic ? best : conversion) {
    case VgaConversion::avx512: planes_to_rgb_avx512(dst, first, bytes); break;
    case VgaConversion::avx2: planes_to_rgb_avx2(dst, first, bytes); break;
    default: planes_to_rgb(dst, first, bytes); break;
  }
}
#else
bool machine_has(VgaConversion path) {
  return path == VgaConversion::automatic || path == VgaConversion::table;
}
void convert_planes(unsigned char* dst, int first, int bytes) { planes_to_rgb(dst, first, bytes); }
#endif

#endif

// A word that stores the value a register already holds changes nothing to decode;
// graphics calls program the same values again and again.
void gc_write(uint8_t index, uint8_t data) {
  uint8_t& reg = gc[index & GC_INDEX_MASK];
  if (reg == data) return;
  reg = data;
  ++register_changes;
  decode_register(index & GC_INDEX_MASK);
}

}  // namespace

const uint32_t vga_palette_rgb[16] = {
    PALETTE[0],  PALETTE[1],  PALETTE[2],  PALETTE[3],  PALETTE[4],  PALETTE[5],
    PALETTE[6],  PALETTE[7],  PALETTE[8],  PALETTE[9],  PALETTE[10], PALETTE[11],
    PALETTE[12], PALETTE[13], PALETTE[14], PALETTE[15],
};

void vga_outw(uint16_t port, uint16_t value) {
  ++port_writes;
  if (record) note(VgaAccessKind::port_write, port, value);
  const uint8_t index = static_cast<uint8_t>(value & 0xFF);
  const uint8_t data = static_cast<uint8_t>(value >> 8);
  if (port == VGA_GC_PORT) {
    gc_write(index, data);
  } else if (port == VGA_SEQ_PORT && index == SEQ_MAP_MASK) {
    set_map_mask(data);
  }
}

uint8_t vga_read(uint16_t offset) {
  ++reads;
  decoded.latches = memory[offset];
  const uint8_t value = static_cast<uint8_t>(decoded.latches >> decoded.read_shift);
  if (record) note(VgaAccessKind::read, offset, value);
  return value;
}

void vga_write(uint16_t offset, uint8_t value) {
  ++writes;
  if (record) note(VgaAccessKind::write, offset, value);
  store(offset, memory[offset], write_result(value));
}

// Word by word: the caller has just stored the words one by one, and a wider load
// of them would wait for those stores to reach the cache instead of taking them
// from the store buffer.
bool same_words(const uint16_t* a, const uint16_t* b, int count) {
#pragma GCC unroll 8
  for (int i = 0; i < count; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Out of line, so that a sequence that repeats the last one costs only its check.
[[gnu::noinline]] void program_sequence(const uint16_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    gc_write(static_cast<uint8_t>(words[i] & 0xFF), static_cast<uint8_t>(words[i] >> 8));
    last_sequence.words[i] = words[i];
  }
  last_sequence.count = count;
  last_sequence.registers = register_changes;
}

// Drawing calls program the same few words again and again: a sequence equal to the
// last one, with no register changed since, changes nothing and is only counted.
void vga_outw_sequence(uint16_t port, const uint16_t* words, int count) {
  if (record || port != VGA_GC_PORT || count > SEQUENCE_WORDS) {
    for (int i = 0; i < count; ++i) vga_outw(port, words[i]);
    return;
  }
  if (count <= 0) return;
  port_writes += static_cast<uint64_t>(count);
  if (last_sequence.registers == register_changes && last_sequence.count == count &&
      same_words(last_sequence.words, words, count)) {
    return;
  }
  program_sequence(words, count);
}

// A record needs every access by itself, so a recorded run takes them one by one.
template <typename Value>
[[gnu::noinline]] void read_write_recorded(uint16_t offset, int n, int rows, int stride,
                                           Value value_at) {
  int i = 0;
  for (int r = 0; r < rows; ++r) {
    const uint16_t row = static_cast<uint16_t>(offset + r * stride);
    for (int b = 0; b < n; ++b, ++i) {
      const uint16_t at = static_cast<uint16_t>(row + b);
      vga_read(at);
      vga_write(at, value_at(i));
    }
  }
}

template <typename Value>
[[gnu::noinline]] void read_write_any_kind(uint16_t offset, int n, int rows, int stride,
                                           Value value_at) {
  with_write_kind([&]<uint8_t WRITE_MODE, uint8_t FUNCTION>() {
    read_write_rows<WRITE_MODE, FUNCTION>(offset, n, rows, stride, value_at);
  });
}

// Plain runs, out of line but for a column (see read_write_run).
template <typename Value>
[[gnu::always_inline]] inline void read_write_plain_column(uint16_t offset, int rows, int stride,
                                                           Value value_at) {
  each_byte(offset, 1, rows, stride, value_at, read_write_plain);
}

template <typename Value>
[[gnu::noinline]] void read_write_plain_rows(uint16_t offset, int n, int rows, int stride,
                                             Value value_at) {
  each_byte(offset, n, rows, stride, value_at, read_write_plain);
}

// The kind nearly every drawing uses is the only one compiled into the caller, and
// there only for a column, so the run costs little more than its accesses; wider
// runs, the record and the other kinds are called out of line.
template <typename Value>
void read_write_run(uint16_t offset, int n, int rows, int stride, Value value_at) {
  if (n <= 0 || rows <= 0) return;
  if (record) {
    read_write_recorded(offset, n, rows, stride, value_at);
    return;
  }
  const uint64_t accesses = static_cast<uint64_t>(n) * static_cast<uint64_t>(rows);
  reads += accesses;
  writes += accesses;
  if (decoded.plain) [[likely]] {
    if (n == 1 && rows == 1) {
      // A pixel: one byte needs no copy of the registers.
      uint32_t old = 0;
      uint64_t changed = 0;
      read_write_plain(decoded, offset, value_at(0), old, changed);
      generation += changed;
      decoded.latches = old;
    } else if (n == 1) {
      read_write_plain_column(offset, rows, stride, value_at);
    } else {
      read_write_plain_rows(offset, n, rows, stride, value_at);
    }
  } else {
    read_write_any_kind(offset, n, rows, stride, value_at);
  }
}

void vga_read_write_rows(uint16_t offset, const uint8_t* values, int n, int rows, int stride) {
  read_write_run(offset, n, rows, stride, [values](int i) { return values[i]; });
}

void vga_read_write_fill(uint16_t offset, uint8_t value, int n, int rows, int stride) {
  read_write_run(offset, n, rows, stride, [value](int) { return value; });
}

const uint8_t* vga_plane(int p) {
  if (copied_generation != generation) {
    for (uint32_t o = 0; o < VGA_PLANE_BYTES; ++o) {
      for (int q = 0; q < VGA_PLANES; ++q) {
        plane_copies[q][o] = static_cast<uint8_t>(memory[o] >> (8 * q));
      }
    }
    copied_generation = generation;
  }
  return plane_copies[p & READ_PLANE_MASK];
}

int vga_pixel(int x, int y) {
  if (!current->graphics || x < 0 || y < 0 || x >= current->width_px || y >= current->height_px) {
    return 0;
  }
  const int offset = y * (current->width_px / 8) + x / 8;
  const int bit = 7 - x % 8;
  int colour = 0;
  for (int p = 0; p < VGA_PLANES; ++p) colour |= (memory[offset] >> (8 * p + bit) & 1) << p;
  return colour;
}

int vga_width() { return current->width_px; }
int vga_height() { return current->height_px; }
uint8_t vga_gc_register(uint8_t index) { return gc[index & GC_INDEX_MASK]; }
uint8_t vga_map_mask() { return map_mask; }
uint32_t vga_latches() { return decoded.latches; }
uint32_t vga_generation() { return static_cast<uint32_t>(generation); }

void vga_reset() {
  enter_mode(&MODES[POWER_ON_MODE]);
  refuse_800x600 = false;
  conversion = VgaConversion::automatic;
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

bool vga_use_conversion(VgaConversion path) {
  if (!machine_has(path)) return false;
  conversion = path;
  return true;
}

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

void vga_to_rgb(uint32_t* out) { vga_to_rgb_rows(out, 0, current->height_px); }

void vga_to_rgb_rows(uint32_t* frame, int first, int count) {
  const int width = current->width_px;
  if (first < 0) {
    count += first;
    first = 0;
  }
  count = std::min(count, current->height_px - first);
  if (count <= 0) return;
  uint32_t* out = frame + static_cast<size_t>(first) * static_cast<size_t>(width);
  if (!current->graphics) {
    std::memset(out, 0, static_cast<size_t>(count * width) * sizeof *out);
    return;
  }
  // Lines follow each other without gaps, so the rows are one run of plane bytes,
  // an even number of them in both graphics modes.
  const int line_bytes = width / 8;
  convert_planes(reinterpret_cast<unsigned char*>(out), first * line_bytes, count * line_bytes);
}

VgaRows vga_take_changed_rows() {
  VgaRows rows{};
  const int height = current->height_px;
  if (whole_frame_changed) {
    for (int y = 0; y < height; ++y) rows.bits[y / 64] |= uint64_t{1} << (y % 64);
  } else if (current->graphics) {
    for (int y = 0; y < height; ++y) rows.bits[y / 64] |= uint64_t{line_changed[y]} << (y % 64);
  }
  whole_frame_changed = false;
  std::memset(line_changed, 0, sizeof line_changed);
  return rows;
}

bool vga_next_row_run(const VgaRows& rows, int& first, int& count) {
  int y = std::max(first, 0);
  while (y < VGA_MAX_ROWS && !vga_row_changed(rows, y)) ++y;
  if (y >= VGA_MAX_ROWS) return false;
  first = y;
  while (y < VGA_MAX_ROWS && vga_row_changed(rows, y)) ++y;
  count = y - first;
  return true;
}
