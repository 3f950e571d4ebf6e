// The VGA adapter model: four 64 KiB planes, the latches, the graphics-controller
// and sequencer registers the library programs, and the BIOS video mode services.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr uint16_t VGA_GC_PORT = 0x3CE;   // graphics controller, index in the low byte
inline constexpr uint16_t VGA_SEQ_PORT = 0x3C4;  // sequencer, index in the low byte
inline constexpr uint32_t VGA_PLANE_BYTES = 65536;
inline constexpr int VGA_PLANES = 4;

inline constexpr uint8_t VGA_MODE_TEXT = 0x03;
inline constexpr uint8_t VGA_MODE_640X480 = 0x12;
inline constexpr uint8_t VGA_MODE_800X600 = 0x6A;

// The adapter as the library sees it.
void vga_outw(uint16_t port, uint16_t value);
uint8_t vga_read(uint16_t offset);
void vga_write(uint16_t offset, uint8_t value);

// Inspection, for hosts and tests.
const uint8_t* vga_plane(int p);
int vga_pixel(int x, int y);  // colour index in the current mode, 0 outside the screen
int vga_width();              // pixels across in the current mode (640 in text mode)
int vga_height();
uint8_t vga_gc_register(uint8_t index);
uint8_t vga_map_mask();
uint32_t vga_generation();    // changes whenever video memory or the mode changes

// Power-on state: text mode, planes and registers clear.
void vga_reset();

// BIOS video services, interrupt 10h functions 00h and 0Fh.
void bios_video_set_mode(uint8_t mode);
uint8_t bios_video_get_mode();
void vga_refuse_800x600(bool refuse);  // a test switch: 6Ah requests leave the mode unchanged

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
