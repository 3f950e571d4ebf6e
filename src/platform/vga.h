// The VGA adapter model: four 64 KiB planes, the latches, the graphics-controller
// and sequencer registers the library programs, and the BIOS video mode services.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr uint16_t VGA_GC_PORT = 0x3CE;   // graphics controller, index in the low byte
inline constexpr uint16_t VGA_SEQ_PORT = 0x3C4;  // sequencer, index in the low byte
// Graphics-controller and sequencer register indexes.
inline constexpr uint8_t GC_SET_RESET = 0;
inline constexpr uint8_t GC_ENABLE_SET_RESET = 1;
inline constexpr uint8_t GC_DATA_ROTATE = 3;  // rotate count in bits 0-2, function in 3-4
inline constexpr uint8_t GC_READ_MAP_SELECT = 4;
inline constexpr uint8_t GC_GRAPHICS_MODE = 5;  // write mode in bits 0-1
inline constexpr uint8_t GC_BIT_MASK = 8;
inline constexpr uint8_t SEQ_MAP_MASK = 2;

// Values of the Graphics Mode register (read mode 0) and the Map Mask for all planes.
inline constexpr uint8_t VGA_WRITE_MODE_0 = 0;
inline constexpr uint8_t VGA_WRITE_MODE_1 = 1;
inline constexpr uint8_t VGA_WRITE_MODE_3 = 3;
inline constexpr uint8_t VGA_ALL_PLANES = 0x0F;

// The word vga_outw takes: the register's value in the high byte, its index in the low.
constexpr uint16_t vga_register_word(uint8_t index, uint8_t value) {
  return static_cast<uint16_t>(value << 8 | index);
}

inline constexpr uint32_t VGA_PLANE_BYTES = 65536;
inline constexpr int VGA_PLANES = 4;

inline constexpr uint8_t VGA_MODE_TEXT = 0x03;
inline constexpr uint8_t VGA_MODE_640X480 = 0x12;
inline constexpr uint8_t VGA_MODE_800X600 = 0x6A;

// The adapter as the library sees it.
void vga_outw(uint16_t port, uint16_t value);
uint8_t vga_read(uint16_t offset);
void vga_write(uint16_t offset, uint8_t value);

// Runs of the same accesses, for drawing whole spans and rows in one call. Each is
// counted and recorded access by access, and leaves the planes and latches exactly
// as those accesses one by one would.
void vga_outw_sequence(uint16_t port, const uint16_t* words, int count);
// For each of rows rows, stride bytes apart, and each of their n bytes from left to
// right: a read of the byte, then a write of the next of the values to it.
void vga_read_write_rows(uint16_t offset, const uint8_t* values, int n, int rows, int stride);
// The same with one value for every byte.
void vga_read_write_fill(uint16_t offset, uint8_t value, int n, int rows, int stride);

// Inspection, for hosts and tests.
const uint8_t* vga_plane(int p);  // a copy of the plane, current until memory changes
int vga_pixel(int x, int y);      // colour index in the current mode, 0 outside the screen
int vga_width();                  // pixels across in the current mode (640 in text mode)
int vga_height();
uint8_t vga_gc_register(uint8_t index);
uint8_t vga_map_mask();
uint32_t vga_latches();     // byte p is plane p's latch
uint32_t vga_generation();  // changes whenever a byte of video memory or the mode changes

// Power-on state: text mode as the BIOS leaves it (planes clear, Map Mask 0x0F, Bit
// Mask 0xFF, the other registers 0), counters clear, no record, 6Ah accepted, the
// fastest conversion.
void vga_reset();

// BIOS video services, interrupt 10h functions 00h and 0Fh.
void bios_video_set_mode(uint8_t mode);
uint8_t bios_video_get_mode();
void vga_refuse_800x600(bool refuse);  // a test switch: 6Ah requests leave the mode unchanged
// The frame conversion's code, fastest first; the machine's fastest is taken unless a
// test asks for another. Every one gives the same pixels.
enum class VgaConversion : uint8_t { automatic, avx512, avx2, table };
// A test switch: false, changing nothing, when the machine cannot run path.
bool vga_use_conversion(VgaConversion path);

// Access accounting: counts, and an optional record of every access in order.
enum class VgaAccessKind : uint8_t { port_write, read, write };
struct VgaAccess {
  VgaAccessKind kind;
  uint16_t address;  // port or offset
  uint16_t value;    // word written to a port, byte read or written
};
uint64_t vga_read_count();
uint64_t vga_write_count();
uint64_t vga_port_write_count();
void vga_counters_reset();
void vga_record_start(VgaAccess* buffer, size_t capacity);  // records until full
size_t vga_record_stop();                                   // entries recorded

// The 16 colours of the default palette as 0xRRGGBB.
extern const uint32_t vga_palette_rgb[16];
// Converts the current mode's picture into 32-bit 0x00RRGGBB pixels, row after row.
void vga_to_rgb(uint32_t* out);
// Converts scan lines first to first + count - 1 (clipped to the screen) into their
// places in a whole frame, so a host can refresh only what changed.
void vga_to_rgb_rows(uint32_t* frame, int first, int count);

// Scan lines whose pixels changed, one bit each: bit y % 64 of bits[y / 64].
inline constexpr int VGA_MAX_ROWS = 600;  // the tallest mode
struct VgaRows {
  uint64_t bits[(VGA_MAX_ROWS + 63) / 64];
};
inline bool vga_row_changed(const VgaRows& rows, int y) {
  return rows.bits[y / 64] >> (y % 64) & 1;
}
// The lines of the current mode written with new bytes since the last take, every
// line after a mode set (none in text mode otherwise); the take starts a new set.
VgaRows vga_take_changed_rows();
// The next run of changed lines from first on, into first and count; false when none.
bool vga_next_row_run(const VgaRows& rows, int& first, int& count);
