// Reads PSF 1 and PSF 2 console fonts and writes PSF 2. Glyph rows are one byte
// wide for 8-pixel fonts, so a glyph of 8 x 8 is 8 bytes in both versions.
#include "pixorfont/psf.h"

#include <cstring>

namespace {

constexpr uint8_t PSF1_MAGIC[2] = {0x36, 0x04};
constexpr uint8_t PSF1_MODE512 = 0x01;
constexpr uint8_t PSF1_MODEHASTAB = 0x02;
constexpr uint8_t PSF1_MODESEQ = 0x04;
constexpr uint16_t PSF1_SEPARATOR = 0xFFFF;
constexpr uint16_t PSF1_STARTSEQ = 0xFFFE;

constexpr uint8_t PSF2_MAGIC[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t PSF2_HEADER_BYTES = 32;
constexpr uint32_t PSF2_HAS_UNICODE_TABLE = 0x01;
constexpr uint8_t PSF2_SEPARATOR = 0xFF;
constexpr uint8_t PSF2_STARTSEQ = 0xFE;

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Places glyph `index` under every code below 256 that the table gives it (only
// single code points count; sequences such as a letter with a combining accent
// do not name a code of their own). Earlier glyphs keep a code they took first.
void take_glyph(const uint8_t* glyph, uint32_t code, GlyphSet& out) {
  if (code > 0xFF || out.present[code]) return;
  std::memcpy(out.rows[code], glyph, 8);
  out.present[code] = true;
}

Problem read_psf1(const std::vector<uint8_t>& data, GlyphSet& out) {
  if (data.size() < 4) return "truncated PSF 1 header";
  const uint8_t mode = data[2];
  const uint32_t height = data[3];
  const uint32_t count = (mode & PSF1_MODE512) ? 512 : 256;
  if (height != 8) return "glyphs are 8 x " + std::to_string(height) + ", not 8 x 8";
  const size_t glyph_end = 4 + size_t(count) * height;
  if (data.size() < glyph_end) return "truncated PSF 1 glyph data";
  const uint8_t* glyphs = data.data() + 4;
  if (!(mode & (PSF1_MODEHASTAB | PSF1_MODESEQ))) {
    for (uint32_t i = 0; i < count && i < 256; ++i) take_glyph(glyphs + i * 8, i, out);
    return {};
  }
  size_t pos = glyph_end;
  for (uint32_t i = 0; i < count; ++i) {
    bool in_sequence = false;
    for (;;) {
      if (pos + 2 > data.size()) return "truncated PSF 1 Unicode table";
      const uint16_t value = uint16_t(data[pos] | data[pos + 1] << 8);
      pos += 2;
      if (value == PSF1_SEPARATOR) break;
      if (value == PSF1_STARTSEQ)
        in_sequence = true;
      else if (!in_sequence)
        take_glyph(glyphs + i * 8, value, out);
    }
  }
  return {};
}

Problem read_psf2(const std::vector<uint8_t>& data, GlyphSet& out) {
  if (data.size() < PSF2_HEADER_BYTES) return "truncated PSF 2 header";
  const uint32_t header = le32(&data[8]);
  const uint32_t flags = le32(&data[12]);
  const uint32_t count = le32(&data[16]);
  const uint32_t charsize = le32(&data[20]);
  const uint32_t height = le32(&data[24]);
  const uint32_t width = le32(&data[28]);
  if (width != 8 || height != 8) {
    return "glyphs are " + std::to_string(width) + " x " + std::to_string(height) + ", not 8 x 8";
  }
  if (charsize != 8) return "glyph size " + std::to_string(charsize) + " does not match 8 x 8";
  if (header < PSF2_HEADER_BYTES || count > (1u << 20)) return "bad PSF 2 header";
  const size_t glyph_end = size_t(header) + size_t(count) * charsize;
  if (data.size() < glyph_end) return "truncated PSF 2 glyph data";
  const uint8_t* glyphs = data.data() + header;
  if (!(flags & PSF2_HAS_UNICODE_TABLE)) {
    for (uint32_t i = 0; i < count && i < 256; ++i) take_glyph(glyphs + i * 8, i, out);
    return {};
  }
  size_t pos = glyph_end;
  for (uint32_t i = 0; i < count; ++i) {
    bool in_sequence = false;
    for (;;) {
      if (pos >= data.size()) return "truncated PSF 2 Unicode table";
      const uint8_t byte = data[pos];
      if (byte == PSF2_SEPARATOR) {
        ++pos;
        break;
      }
      if (byte == PSF2_STARTSEQ) {
        ++pos;
        in_sequence = true;
        continue;
      }
      const size_t at = pos;
      const uint32_t cp = utf8_next(data.data(), data.size(), pos);
      if (cp == UTF8_BAD) {
        return "bad UTF-8 in the PSF 2 Unicode table at byte " + std::to_string(at) + " (glyph " +
               std::to_string(i) + ")";
      }
      if (!in_sequence) take_glyph(glyphs + i * 8, cp, out);
    }
  }
  return {};
}

}  // namespace

bool psf_is(const std::vector<uint8_t>& data) {
  return (data.size() >= 2 && data[0] == PSF1_MAGIC[0] && data[1] == PSF1_MAGIC[1]) ||
         (data.size() >= 4 && std::memcmp(data.data(), PSF2_MAGIC, 4) == 0);
}

Problem psf_read(const std::vector<uint8_t>& data, GlyphSet& out) {
  out = GlyphSet{};
  if (data.size() >= 4 && std::memcmp(data.data(), PSF2_MAGIC, 4) == 0) return read_psf2(data, out);
  return read_psf1(data, out);
}

std::vector<uint8_t> psf2_write(const GlyphSet& glyphs) {
  constexpr uint32_t count = 256;
  std::vector<uint8_t> out(PSF2_MAGIC, PSF2_MAGIC + 4);
  put32(out, 0);  // version
  put32(out, PSF2_HEADER_BYTES);
  put32(out, PSF2_HAS_UNICODE_TABLE);
  put32(out, count);
  put32(out, 8);  // bytes per glyph
  put32(out, 8);  // height
  put32(out, 8);  // width
  for (uint32_t i = 0; i < count; ++i) out.insert(out.end(), glyphs.rows[i], glyphs.rows[i] + 8);
  // Each code that holds a glyph is named by the code point of the same number
  // (ASCII, then Latin-1), so the console maps characters to the right glyphs.
  for (uint32_t i = 0; i < count; ++i) {
    if (glyphs.present[i]) {
      if (i < 0x80) {
        out.push_back(uint8_t(i));
      } else {
        out.push_back(uint8_t(0xC0 | i >> 6));
        out.push_back(uint8_t(0x80 | (i & 0x3F)));
      }
    }
    out.push_back(PSF2_SEPARATOR);
  }
  return out;
}
