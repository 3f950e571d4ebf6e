// pixorfont: brings 8 x 8 fonts into Pixor's 752-byte format and takes them out
// to console, X11, raw, PNG, C, text and 8-bit machine forms. Exit status 0 on
// success, 1 for a file it cannot use (with the file and the reason), 2 for bad usage.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pixorfont/atari.h"
#include "pixorfont/bdf.h"
#include "pixorfont/c64.h"
#include "pixorfont/c_source.h"
#include "pixorfont/files.h"
#include "pixorfont/glyphs.h"
#include "pixorfont/psf.h"
#include "pixorfont/raw.h"
#include "pixorfont/sheet.h"
#include "pixorfont/text_forms.h"

namespace {

constexpr int EXIT_BAD_FILE = 1;
constexpr int EXIT_USAGE = 2;
constexpr int MAX_SCALE = SHEET_MAX_SCALE;

const char* const USAGE =
    "Usage: pixorfont COMMAND ARGUMENTS [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  import IN OUT.fnt [--first CODE]   make a Pixor font from a PSF 1 or PSF 2 console font\n"
    "         [--format F] [--lsb]        (gzip-compressed too), a BDF font, a PNG font sheet,\n"
    "         [--set 1|2]                 the text form, a C source (its first array of numbers)\n"
    "                                     or a raw file of 8 x 8 glyphs (768, 1024, 2048 or 4096\n"
    "                                     bytes; --first gives the code of its first glyph, 0x20\n"
    "                                     for 768 bytes and 0 otherwise by default); --format\n"
    "                                     atari or c64 reads those machines' fonts, c or raw\n"
    "                                     reads the file as that\n"
    "  export IN.fnt OUT --format F       write the font as F: psf2, bdf, raw1024, png (a sheet "
    "of\n"
    "         [--scale N] [--lsb]         16 x 6 cells, code 0x20 top left), c (a C header), "
    "text,\n"
    "         [--load-address HEX]        atari (an Atari 8-bit font) or c64 (a Commodore 64 set)\n"
    "  render IN.fnt TEXT OUT.png         set TEXT in the font (\\n starts a new line)\n"
    "         [--scale N]\n"
    "  show IN.fnt CHAR                   draw one glyph in the terminal (CHAR or a code like "
    "0x41)\n"
    "\n"
    "Options:\n"
    "  --force      replace an existing output file\n"
    "  --scale N    pixels per font pixel in PNG output, 1 to 64 (default 1, render 4)\n"
    "  --lsb        bit 0 of a byte is the leftmost pixel (raw files and C sources)\n"
    "  --set N      the Commodore 64 set to import: 1 upper case and graphics, 2 lower and\n"
    "               upper case (the default)\n"
    "  --load-address HEX  put a load address in front of a c64 export\n"
    "  --help       show this help\n"
    "  --version    show pixorfont's version\n"
    "  --           ends the options: every word after it is an argument\n"
    "\n"
    "Only the glyphs of the characters 0x21 to 0x7E go into a Pixor font; fonts whose glyphs are\n"
    "not 8 x 8 are refused. Outputs are written to a new file that replaces the target only when\n"
    "complete. Exit status: 0 success, 1 a file could not be used, 2 bad usage.\n";

struct Options {
  std::vector<std::string> words;
  std::string format;
  int scale = 0;
  int first = -1;
  int set = 0;  // 0: not given
  long load_address = C64_NO_LOAD_ADDRESS;
  bool lsb = false;
  bool force = false;
  bool help = false;
  bool version = false;
};

int usage_error(const std::string& why) {
  std::fprintf(stderr, "pixorfont: %s\nTry 'pixorfont --help'.\n", why.c_str());
  return EXIT_USAGE;
}

int file_error(const std::string& file, const Problem& why) {
  std::fprintf(stderr, "pixorfont: %s: %s\n", file.c_str(), why.c_str());
  return EXIT_BAD_FILE;
}

bool parse_number(const char* text, long low, long high, int& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 0);
  if (end == text || *end != '\0' || value < low || value > high) return false;
  out = int(value);
  return true;
}

// A 16-bit address in hex, with or without a 0x or $ in front.
bool parse_address(const char* text, long& out) {
  if (text[0] == '$')
    ++text;
  else if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text += 2;
  if (!std::isxdigit(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 16);
  if (*end != '\0' || value > 0xFFFF) return false;
  out = value;
  return true;
}

// Parses the options anywhere on the line up to "--"; returns an error text or "".
std::string parse(int argc, char** argv, Options& o) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (options_ended) {
      o.words.push_back(a);
    } else if (a == "--") {
      options_ended = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--force" || a == "-f") {
      o.force = true;
    } else if (a == "--format") {
      const char* v = value();
      if (v == nullptr) return "--format needs a value";
      o.format = v;
    } else if (a == "--scale") {
      const char* v = value();
      if (v == nullptr || !parse_number(v, 1, MAX_SCALE, o.scale))
        return "--scale takes a number from 1 to 64";
    } else if (a == "--first") {
      const char* v = value();
      if (v == nullptr || !parse_number(v, 0, 0xFF, o.first))
        return "--first takes a code from 0 to 255 (0x00 to 0xFF)";
    } else if (a == "--lsb") {
      o.lsb = true;
    } else if (a == "--set") {
      const char* v = value();
      if (v == nullptr || !parse_number(v, 1, 2, o.set)) return "--set takes 1 or 2";
    } else if (a == "--load-address") {
      const char* v = value();
      if (v == nullptr || !parse_address(v, o.load_address))
        return "--load-address takes a hex address, 0 to FFFF";
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return "unknown option " + a;
    } else {
      o.words.push_back(a);
    }
  }
  return {};
}

Problem read_font(const std::string& path, GlyphSet& glyphs) {
  std::vector<uint8_t> bytes;
  Problem p = file_read_all(path, bytes);
  if (!p.empty()) return p;
  return glyphs_from_pixor(bytes, glyphs);
}

// The format an input's contents show; raw files in a machine's order look
// like any other and need --format.
std::string input_format(const std::vector<uint8_t>& data) {
  if (psf_is(data)) return "psf";
  if (bdf_is(data)) return "bdf";
  if (png_is(data)) return "png";
  if (text_is(data)) return "text";
  if (c64_is(data)) return "c64";
  if (c_source_is(data)) return "c";
  if (data.size() == PIXOR_FONT_BYTES) return "pixor";
  if (raw_size_ok(data.size())) return "raw";
  return "";
}

Problem import_as(const std::string& format, const std::vector<uint8_t>& data, const Options& o,
                  GlyphSet& glyphs) {
  if (format == "psf") return psf_read(data, glyphs);
  if (format == "bdf") return bdf_read(data, glyphs);
  if (format == "png") return sheet_read(data, glyphs);
  if (format == "text") return text_read(data, glyphs);
  if (format == "atari") return atari_read(data, glyphs);
  if (format == "c64") return c64_read(data, o.set ? o.set : C64_SET_LOWER_UPPER, glyphs);
  if (format == "c") return c_source_read(data, o.first, glyphs);
  if (format == "pixor") return glyphs_from_pixor(data, glyphs);
  if (format == "raw") return raw_read(data, o.first, glyphs);
  return "not a font pixorfont can read (PSF, BDF, PNG sheet, text form, C source, raw 8 x 8 "
         "glyphs)";
}

// A Pixor font is bare glyph rows, so its first bytes may happen to look like
// another format's signature: 752 bytes that no other reader takes are one.
Problem import_any(const std::string& format, const std::vector<uint8_t>& data, const Options& o,
                   GlyphSet& glyphs) {
  const Problem p = import_as(format, data, o, glyphs);
  if (!p.empty() && o.format.empty() && data.size() == PIXOR_FONT_BYTES)
    return glyphs_from_pixor(data, glyphs);
  return p;
}

int run_import(const Options& o) {
  if (o.words.size() != 3) return usage_error("import takes IN and OUT.fnt");
  const std::string& in = o.words[1];
  const std::string& out = o.words[2];
  const std::string& f = o.format;
  if (!f.empty() && f != "atari" && f != "c64" && f != "c" && f != "raw") {
    return usage_error(
        "import --format takes atari, c64, c or raw; other formats are known by their contents");
  }
  std::vector<uint8_t> data;
  Problem p = file_read_all(in, data);
  if (!p.empty()) return file_error(in, p);
  const std::string format = f.empty() ? input_format(data) : f;
  if ((o.lsb || o.first >= 0) && !format.empty() && format != "raw" && format != "c") {
    return usage_error(std::string(o.lsb ? "--lsb" : "--first") +
                       " goes with raw files and C sources");
  }
  if (o.set && !format.empty() && format != "c64")
    return usage_error("--set goes with Commodore 64 character sets");
  GlyphSet glyphs;
  p = import_any(format, data, o, glyphs);
  if (!p.empty()) return file_error(in, p);
  if (o.lsb) glyphs_mirror(glyphs);
  int missing = 0;
  for (int code = PIXOR_FIRST; code <= PIXOR_LAST; ++code) missing += !glyphs.present[code];
  if (missing == PIXOR_LAST - PIXOR_FIRST + 1)
    return file_error(in, "has no glyph for any of the characters 0x21 to 0x7E");
  p = file_write_new(out, glyphs_to_pixor(glyphs), o.force);
  if (!p.empty()) return file_error(out, p);
  if (missing > 0) {
    std::fprintf(
        stderr,
        "pixorfont: %s: %d of the characters 0x21 to 0x7E have no glyph and were left blank\n",
        in.c_str(), missing);
  }
  return 0;
}

std::string base_name(const std::string& path) {
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const size_t dot = name.find('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// A C identifier made from the font file's name.
std::string identifier(const std::string& path) {
  std::string id;
  for (char c : base_name(path)) id += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  if (id.empty() || std::isdigit(static_cast<unsigned char>(id[0]))) id = "font_" + id;
  return id;
}

int run_export(const Options& o) {
  if (o.words.size() != 3) return usage_error("export takes IN.fnt and OUT");
  if (o.format.empty())
    return usage_error("export needs --format psf2, bdf, raw1024, png, c, text, atari or c64");
  const std::string& in = o.words[1];
  const std::string& out = o.words[2];
  std::vector<uint8_t> bytes;
  GlyphSet glyphs;
  const std::string& f = o.format;
  if (f != "psf2" && f != "bdf" && f != "raw1024" && f != "png" && f != "c" && f != "text" &&
      f != "atari" && f != "c64") {
    return usage_error("unknown format '" + f + "' (psf2, bdf, raw1024, png, c, text, atari, c64)");
  }
  if (o.scale != 0 && f != "png") return usage_error("--scale goes with --format png");
  if (o.lsb && f != "raw1024" && f != "c")
    return usage_error("--lsb goes with --format raw1024 and c");
  if (o.load_address != C64_NO_LOAD_ADDRESS && f != "c64")
    return usage_error("--load-address goes with --format c64");
  if (o.set) return usage_error("--set chooses the set to import; c64 exports are set 2");
  Problem p = read_font(in, glyphs);
  if (!p.empty()) return file_error(in, p);
  if (o.lsb) glyphs_mirror(glyphs);
  if (f == "psf2")
    bytes = psf2_write(glyphs);
  else if (f == "bdf")
    bytes = bdf_write(glyphs, base_name(in));
  else if (f == "raw1024")
    bytes = raw1024_write(glyphs);
  else if (f == "png")
    bytes = sheet_write(glyphs, o.scale ? o.scale : 1);
  else if (f == "c")
    bytes = c_header_write(glyphs, identifier(in), o.lsb);
  else if (f == "atari")
    bytes = atari_write(glyphs);
  else if (f == "c64")
    bytes = c64_write(glyphs, o.load_address);
  else
    bytes = text_write(glyphs);
  if (bytes.empty()) return file_error(out, "could not be encoded");
  p = file_write_new(out, bytes, o.force);
  if (!p.empty()) return file_error(out, p);
  return 0;
}

std::string unescape_newlines(const std::string& text) {
  std::string s;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      s += '\n';
      ++i;
    } else {
      s += text[i];
    }
  }
  return s;
}

// "0x41 'A'" for a code below 0x80, "U+00E9 'é'" above; control characters unquoted.
std::string character_name(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, c < 0x80 ? "0x%02X" : "U+%04X", unsigned(c));
  if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return name;
  return std::string(name) + " '" + utf8_encode(c) + "'";
}

// Render and show draw a character without a glyph blank, and say which
// (the space is blank by nature and passes in silence).
void warn_without_glyph(const GlyphSet& glyphs, const std::u32string& text) {
  std::u32string missing;
  for (char32_t c : text) {
    const bool drawn = c == U'\n' || c == U' ' || (c < 256 && glyphs.present[c]);
    if (!drawn && missing.find(c) == std::u32string::npos) missing += c;
  }
  if (missing.empty()) return;
  std::string names;
  for (char32_t c : missing) names += (names.empty() ? "" : ", ") + character_name(c);
  std::fprintf(stderr,
               "pixorfont: no glyph for %s in a Pixor font (it has 0x21 to 0x7E); drawn blank\n",
               names.c_str());
}

int run_render(const Options& o) {
  if (o.words.size() != 4) return usage_error("render takes IN.fnt, TEXT and OUT.png");
  const std::string& in = o.words[1];
  const std::string& out = o.words[3];
  std::u32string text;
  if (!utf8_decode(unescape_newlines(o.words[2]), text))
    return usage_error("TEXT is not valid UTF-8");
  GlyphSet glyphs;
  Problem p = read_font(in, glyphs);
  if (!p.empty()) return file_error(in, p);
  std::vector<uint8_t> png;
  p = render_write(glyphs, text, o.scale ? o.scale : 4, png);
  if (!p.empty()) return file_error(out, p);
  warn_without_glyph(glyphs, text);
  p = file_write_new(out, png, o.force);
  if (!p.empty()) return file_error(out, p);
  return 0;
}

int run_show(const Options& o) {
  if (o.words.size() != 3) return usage_error("show takes IN.fnt and CHAR");
  const std::string& in = o.words[1];
  const std::string& which = o.words[2];
  std::u32string character;
  int code = -1;
  if (utf8_decode(which, character) && character.size() == 1) {
    code = int(character[0]);
  } else if (parse_number(which.c_str(), 0, 0xFF, code)) {
    character = char32_t(code);
  } else {
    return usage_error("CHAR is one character or a code such as 0x41");
  }
  GlyphSet glyphs;
  Problem p = read_font(in, glyphs);
  if (!p.empty()) return file_error(in, p);
  static const uint8_t blank[8] = {};
  const bool has_glyph = code < 256 && glyphs.present[code];
  std::printf("%s\n%s", character_name(char32_t(code)).c_str(),
              glyph_picture(has_glyph ? glyphs.rows[code] : blank).c_str());
  warn_without_glyph(glyphs, character);
  return 0;
}

int run(int argc, char** argv) {
  Options o;
  const std::string error = parse(argc, argv, o);
  if (o.help) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (o.version) {
    std::puts("pixorfont " PIXOR_VERSION);
    return 0;
  }
  if (!error.empty()) return usage_error(error);
  if (o.words.empty()) return usage_error("no command given");
  const std::string& command = o.words[0];
  if (command == "help") {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (command == "import") return run_import(o);
  if (command == "export") return run_export(o);
  if (command == "render") return run_render(o);
  if (command == "show") return run_show(o);
  return usage_error("unknown command '" + command + "'");
}

}  // namespace

// Sizes are checked before anything large is allocated; should memory still
// run out, pixorfont says so and fails like any file it cannot handle.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("pixorfont: out of memory\n", stderr);
    return EXIT_BAD_FILE;
  }
}
