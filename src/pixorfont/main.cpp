// pixorfont: brings 8 x 8 fonts into Pixor's 752-byte format and takes them out
// to console, X11, raw, PNG, C, text and 8-bit machine forms. Exit status 0 on
// success, 1 for a file it cannot use (with the file and the reason), 2 for bad usage.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "formats/atari.h"
#include "formats/bdf.h"
#include "formats/c64.h"
#include "formats/c_source.h"
#include "formats/glyphs.h"
#include "formats/psf.h"
#include "formats/raw.h"
#include "formats/text_forms.h"
#include "pixorfont/files.h"
#include "pixorfont/sfnt_export.h"
#include "pixorfont/sheet.h"

namespace {

// Turns a command line into one font conversion or drawing. parse fills an Options, run picks the
// command from its first word, and the command's function checks its options, reads the input into
// a GlyphSet and writes the result. FORMATS ties these together: inputs are matched by content and
// outputs by name against its rows, whose function pointers do the reading and writing, except
// that sfnt_export writes the OpenType fonts. Bad usage and unusable files are reported by
// usage_error and file_error, whose return value travels back as the exit status.
constexpr int EXIT_BAD_FILE = 1;
constexpr int EXIT_USAGE = 2;
// The help text and the --scale error spell this limit out as 64, so a change to it has to reach
// both.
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
    "  export IN OUT [--format F]         write the font as F, by default the one OUT's extension\n"
    "         [--scale N] [--lsb]         names: psf2 (.psf, .psfu, .psf.gz), bdf (.bdf), png\n"
    "         [--load-address HEX]        (.png, a sheet of 16 x 6 cells, code 0x20 top left),\n"
    "                                     c (.h, .c), text (.txt), pixor (.fnt), or by --format\n"
    "                                     only: raw1024, atari (an Atari 8-bit font) or c64 (a\n"
    "                                     Commodore 64 set); a name ending .gz is compressed;\n"
    "         [--baseline N]              ttf (.ttf, TrueType), woff2 (.woff2, TrueType for the\n"
    "         [--name NAME]               web) or otb (.otb, OpenType bitmap, 8 px)\n"
    "  render IN TEXT OUT.png             set TEXT in the font (\\n starts a new line)\n"
    "         [--scale N]\n"
    "  show IN CHAR                       draw one glyph in the terminal (CHAR or a code like "
    "0x41)\n"
    "\n"
    "IN is any font that import reads.\n"
    "\n"
    "Options:\n"
    "  --force      replace an existing output file\n"
    "  --scale N    pixels per font pixel in PNG output, 1 to 64 (default 1, render 4)\n"
    "  --lsb        bit 0 of a byte is the leftmost pixel (raw files and C sources)\n"
    "  --set N      the Commodore 64 set to import: 1 upper case and graphics, 2 lower and\n"
    "               upper case (the default)\n"
    "  --load-address HEX  put a load address (0x, $ or nothing, then 1 to 4 hex digits) in\n"
    "               front of a c64 export\n"
    "  --baseline N the rows above the baseline in ttf, woff2 and otb fonts, 0 to 8\n"
    "               (default 7)\n"
    "  --name NAME  the family name of a ttf, woff2 or otb font, printable ASCII (default\n"
    "               the font file's name up to its first dot)\n"
    "  --help       show this help\n"
    "  --version    show pixorfont's version\n"
    "  --           ends the options: every word after it is an argument\n"
    "\n"
    "Only the glyphs of the characters 0x21 to 0x7E go into a Pixor font; fonts whose glyphs are\n"
    "larger than 8 x 8 are refused. Outputs are written to a new file that replaces the target "
    "only\n"
    "when complete. Exit status: 0 success, 1 a file could not be used, 2 bad usage.\n";

struct Options {
  // Everything that is not an option, in order: the command itself comes first, so its arguments
  // start at words[1].
  std::vector<std::string> words;
  std::string format;
  // 0 stands for not given, which lets each command supply its own default: 1 for a PNG sheet, 4
  // for render.
  int scale = 0;
  // -1 stands for not given, since 0 is a valid first code.
  int first = -1;
  int set = 0;  // 0: not given
  long load_address = C64_NO_LOAD_ADDRESS;
  bool lsb = false;
  bool force = false;
  bool help = false;
  SfntExportOptions sfnt;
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

// Base 0 lets strtol take decimal, 0x hex and leading-zero octal, so 65, 0x41 and 0101 are the
// same code. The whole text must be a number; one too big for a long comes back as the largest
// long and fails the range check, as long as high is below that. out is untouched on failure.
bool parse_number(const char* text, long low, long high, int& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 0);
  if (end == text || *end != '\0' || value < low || value > high) return false;
  out = int(value);
  return true;
}

// Parses the options anywhere on the line up to "--"; returns an error text or "".
std::string parse(int argc, char** argv, Options& o) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next word as the option's value and steps i over it, so the loop does not read it
    // again. The word is taken even when it starts with a dash, as in --name -x; at the end of the
    // line the result is null and i stays.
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
      if (v == nullptr || !c64_parse_load_address(v, o.load_address))
        return "--load-address takes a hex address, 0 to FFFF";
    } else if (a == "--baseline") {
      const char* v = value();
      if (v == nullptr || !parse_number(v, 0, 8, o.sfnt.baseline_rows))
        return "--baseline takes the rows above the baseline, 0 to 8";
    } else if (a == "--name") {
      const char* v = value();
      // An empty name is refused here because later checks read an empty sfnt.name as not given.
      if (v == nullptr || !*v) return "--name needs a name";
      o.sfnt.name = v;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return "unknown option " + a;
    } else {
      o.words.push_back(a);
    }
  }
  return {};
}

// A writer of the format library run twice: once for the size, once to fill it.
template <typename Write>
Bytes written(Write write) {
  // A null buffer asks for the size alone. Both calls must see the same glyphs and options, or the
  // second could need a different size than the vector has. A writer that reports 0 yields an
  // empty vector, which run_export treats as a failed encoding.
  Bytes out(write(nullptr, 0));
  write(out.data(), out.size());
  return out;
}

// The font file's name without its folder and extensions, for names in outputs.
std::string stem(const std::string& path) {
  // Only the part after the last slash counts, so a dot in a folder name does no harm:
  // fonts.d/term.psf.gz gives term. A leading dot does not cut the name, so .term.bdf stays whole.
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const size_t dot = name.find('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

bool is_pixor(const uint8_t*, size_t size) { return size == PIXOR_FONT_BYTES; }
bool is_raw(const uint8_t*, size_t size) { return raw_size_ok(size); }

using Detect = bool (*)(const uint8_t* data, size_t size);
using Read = bool (*)(const Bytes& data, const Options& o, GlyphSet& out, FormatError& error);
// in is the input's file name, which some formats name the font after.
using Write = Bytes (*)(const GlyphSet& glyphs, const Options& o, const std::string& in);

// Every format pixorfont knows. Inputs are recognised by the first row whose
// detect takes their contents, in this order; outputs by their extension.
struct Format {
  const char* name;        // for --format
  const char* also;        // another name it answers to, or ""
  const char* extensions;  // of its output files, each with its dot; "": --format only
  Detect detect;           // nullptr: an input is read as it only by --format
  bool import_by_name;     // import --format takes it
  Read read;               // nullptr: pixorfont does not read it
  Write write;             // nullptr: not written, unless by sfnt_export
  bool sfnt;               // an OpenType font, written by sfnt_export
};

// Order matters: input_format stops at the first row that accepts the data, so a loose test placed
// early would hide the stricter ones after it. The lambdas capture nothing, which is what lets
// them convert to the plain function pointers of Format; whatever they need arrives as arguments.
const Format FORMATS[] = {
    {"psf2", "", ".psf .psfu", psf_is, false,
     [](const Bytes& d, const Options&, GlyphSet& g, FormatError& e) {
       return psf_read(d.data(), d.size(), g, e);
     },
     [](const GlyphSet& g, const Options&, const std::string&) {
       return written([&](uint8_t* out, size_t cap) { return psf2_write(g, out, cap); });
     },
     false},
    {"bdf", "", ".bdf", bdf_is, false,
     [](const Bytes& d, const Options&, GlyphSet& g, FormatError& e) {
       return bdf_read(d.data(), d.size(), g, e);
     },
     [](const GlyphSet& g, const Options&, const std::string& in) {
       const std::string name = stem(in);
       return written(
           [&](uint8_t* out, size_t cap) { return bdf_write(g, name.c_str(), out, cap); });
     },
     false},
    {"png", "", ".png", png_is, false,
     [](const Bytes& d, const Options&, GlyphSet& g, FormatError& e) {
       return sheet_read(d.data(), d.size(), g, e);
     },
     [](const GlyphSet& g, const Options& o, const std::string&) {
       return sheet_write(g, o.scale ? o.scale : 1);
     },
     false},
    {"text", "", ".txt", text_is, false,
     [](const Bytes& d, const Options&, GlyphSet& g, FormatError& e) {
       return text_read(d.data(), d.size(), g, e);
     },
     [](const GlyphSet& g, const Options&, const std::string&) {
       return written([&](uint8_t* out, size_t cap) { return text_write(g, out, cap); });
     },
     false},
    // Before c64: a C source may have the size of a character set.
    {"c", "", ".h .c", c_source_is, true,
     [](const Bytes& d, const Options& o, GlyphSet& g, FormatError& e) {
       return c_source_read(d.data(), d.size(), o.first, g, e);
     },
     [](const GlyphSet& g, const Options& o, const std::string& in) {
       const std::string name = stem(in);
       return written([&](uint8_t* out, size_t cap) {
         // run_export has already mirrored the rows when --lsb is set, so g holds them in the
         // output's bit order here.
         return c_header_write(g, name.c_str(), o.lsb, out, cap);
       });
     },
     false},
    {"c64", "", "", c64_is, true,
     [](const Bytes& d, const Options& o, GlyphSet& g, FormatError& e) {
       return c64_read(d.data(), d.size(), o.set ? o.set : C64_SET_LOWER_UPPER, g, e);
     },
     [](const GlyphSet& g, const Options& o, const std::string&) {
       return written(
           [&](uint8_t* out, size_t cap) { return c64_write(g, o.load_address, out, cap); });
     },
     false},
    {"pixor", "", ".fnt", is_pixor, false,
     [](const Bytes& d, const Options&, GlyphSet& g, FormatError& e) {
       return glyphs_from_pixor(d.data(), d.size(), g, e);
     },
     [](const GlyphSet& g, const Options&, const std::string&) {
       return written([&](uint8_t* out, size_t cap) { return glyphs_to_pixor(g, out, cap); });
     },
     false},
    {"raw", "raw1024", "", is_raw, true,
     [](const Bytes& d, const Options& o, GlyphSet& g, FormatError& e) {
       return raw_read(d.data(), d.size(), o.first, g, e);
     },
     [](const GlyphSet& g, const Options&, const std::string&) {
       return written([&](uint8_t* out, size_t cap) { return raw1024_write(g, out, cap); });
     },
     false},
    {"atari", "", "", nullptr, true,
     [](const Bytes& d, const Options&, GlyphSet& g, FormatError& e) {
       return atari_read(d.data(), d.size(), g, e);
     },
     [](const GlyphSet& g, const Options&, const std::string&) {
       return written([&](uint8_t* out, size_t cap) { return atari_write(g, out, cap); });
     },
     false},
    // Outline and bitmap OpenType fonts, whose export may need a library.
    {"ttf", "", ".ttf", nullptr, false, nullptr, nullptr, true},
    {"woff2", "", ".woff2", nullptr, false, nullptr, nullptr, true},
    {"otb", "", ".otb", nullptr, false, nullptr, nullptr, true},
};

const Format* format_named(const std::string& name) {
  for (const Format& f : FORMATS) {
    // An empty second name is skipped, so an empty search text finds no row. Names match exactly,
    // case included; raw1024 leads to the raw row.
    if (name == f.name || (f.also[0] != '\0' && name == f.also)) return &f;
  }
  return nullptr;
}

// The names --format takes for an export, and the extensions that choose one.
std::string export_choices() {
  std::string names, extensions;
  for (const Format& f : FORMATS) {
    if (f.write == nullptr && !f.sfnt) continue;
    names += std::string(names.empty() ? "" : ", ") + (f.also[0] != '\0' ? f.also : f.name);
    std::string e = f.extensions;
    // Walks the space-separated list: for .psf .psfu the first piece ends at 4 and the next starts
    // at 5. On the last piece find gives npos, and substr cuts the huge count to what is left. A
    // row with no extensions skips the loop.
    for (size_t at = 0; !e.empty();) {
      const size_t space = e.find(' ', at);
      extensions += (extensions.empty() ? "" : ", ") + e.substr(at, space - at);
      if (std::string(f.name) == "psf2" && e.substr(at, space - at) == ".psf")
        extensions += ", .psf.gz";
      if (space == std::string::npos) break;
      at = space + 1;
    }
  }
  return names + " (or an output named " + extensions + ")";
}

bool ends_with_nocase(const std::string& s, const std::string& tail) {
  // The size test comes first, since the pointer arithmetic would otherwise start before the
  // string.
  return s.size() >= tail.size() &&
         strcasecmp(s.c_str() + s.size() - tail.size(), tail.c_str()) == 0;
}

// The format an output's name asks for; a ".gz" at the end, which compresses
// the file, is passed over.
const Format* format_of_output(std::string name) {
  // font.psf.gz is looked up as font.psf, so compression never decides the format; a name of .gz
  // alone becomes empty and matches nothing.
  if (ends_with_nocase(name, ".gz")) name.resize(name.size() - 3);
  for (const Format& f : FORMATS) {
    std::string e = f.extensions;
    for (size_t at = 0; at < e.size();) {
      size_t space = e.find(' ', at);
      if (space == std::string::npos) space = e.size();
      if (ends_with_nocase(name, e.substr(at, space - at))) return &f;
      at = space + 1;
    }
  }
  return nullptr;
}

// The format an input's contents show; raw files in a machine's order look
// like any other and need --format.
const Format* input_format(const Bytes& data) {
  for (const Format& f : FORMATS) {
    // Rows without a detect or read are passed over, so atari data is found only through --format.
    if (f.detect != nullptr && f.read != nullptr && f.detect(data.data(), data.size())) return &f;
  }
  return nullptr;
}

Problem read_as(const Format* format, const Bytes& data, const Options& o, GlyphSet& glyphs) {
  // A null format means that nothing recognised the input, so callers can pass the result of
  // input_format unchecked.
  if (format == nullptr) {
    return "not a font pixorfont can read (PSF, BDF, PNG sheet, text form, C source, raw 8 x 8 "
           "glyphs)";
  }
  FormatError error;
  if (!format->read(data, o, glyphs, error)) return error.text;
  return {};
}

// A Pixor font is bare glyph rows, so its first bytes may happen to look like
// another format's signature: 752 bytes that no other reader takes are one.
Problem read_any(const Format* format, const Bytes& data, const Options& o, bool by_name,
                 GlyphSet& glyphs) {
  const Problem p = read_as(format, data, o, glyphs);
  // The second attempt is for a 752-byte file claimed by another format that then failed to read
  // it. A format forced by --format gets no second attempt, so its own error reaches the user.
  if (!p.empty() && !by_name && data.size() == PIXOR_FONT_BYTES)
    return read_as(format_named("pixor"), data, o, glyphs);
  return p;
}

// Reads a font of any format import knows by its contents; pixor says
// whether it was Pixor's own.
Problem read_font(const std::string& path, GlyphSet& glyphs, bool& pixor) {
  Bytes data;
  Problem p = file_read_all(path, data);
  if (!p.empty()) return p;
  const Format* format = input_format(data);
  // With default options, export, render and show read an input the way a plain import would; the
  // --lsb of an export affects only what it writes.
  p = read_any(format, data, Options{}, false, glyphs);
  pixor = p.empty() && (format == format_named("pixor") || data.size() == PIXOR_FONT_BYTES);
  return p;
}

int run_import(const Options& o) {
  if (o.words.size() != 3) return usage_error("import takes IN and OUT.fnt");
  const std::string& in = o.words[1];
  const std::string& out = o.words[2];
  const Format* forced = o.format.empty() ? nullptr : format_named(o.format);
  if (!o.format.empty() && (forced == nullptr || !forced->import_by_name)) {
    return usage_error(
        "import --format takes atari, c64, c or raw; other formats are known by their contents");
  }
  Bytes data;
  Problem p = file_read_all(in, data);
  if (!p.empty()) return file_error(in, p);
  // Without --format the format is known only once the data is read, which is why the checks on
  // --lsb, --first and --set come after the file access. An unrecognised input skips them and ends
  // as a file error through read_any.
  const Format* format = forced != nullptr ? forced : input_format(data);
  const std::string name = format != nullptr ? format->name : "";
  if ((o.lsb || o.first >= 0) && format != nullptr && name != "raw" && name != "c") {
    return usage_error(std::string(o.lsb ? "--lsb" : "--first") +
                       " goes with raw files and C sources");
  }
  if (o.set && format != nullptr && name != "c64")
    return usage_error("--set goes with Commodore 64 character sets");
  GlyphSet glyphs;
  p = read_any(format, data, o, forced != nullptr, glyphs);
  if (!p.empty()) return file_error(in, p);
  // Mirroring happens after reading and before writing, since glyph rows are kept with bit 7
  // leftmost.
  if (o.lsb) glyphs_mirror(glyphs);
  int missing = 0;
  // Adds 1 for each absent glyph. The range has 94 codes, so a count of 94 means that nothing
  // would reach the output, and the import stops before touching it.
  for (int code = PIXOR_FIRST; code <= PIXOR_LAST; ++code) missing += !glyphs.present[code];
  if (missing == PIXOR_LAST - PIXOR_FIRST + 1)
    return file_error(in, "has no glyph for any of the characters 0x21 to 0x7E");
  p = file_write_new(out, format_named("pixor")->write(glyphs, o, in), o.force);
  if (!p.empty()) return file_error(out, p);
  // A partly filled font is still a success: the note follows the finished write and the status
  // stays 0.
  if (missing > 0) {
    std::fprintf(
        stderr,
        "pixorfont: %s: %d of the characters 0x21 to 0x7E have no glyph and were left blank\n",
        in.c_str(), missing);
  }
  return 0;
}

int run_export(const Options& o) {
  if (o.words.size() != 3) return usage_error("export takes IN and OUT");
  const std::string& in = o.words[1];
  const std::string& out = o.words[2];
  // An explicit --format wins over the extension of OUT. The next test turns away an unknown name
  // and a row with no means of writing.
  const Format* format = o.format.empty() ? format_of_output(out) : format_named(o.format);
  if (format == nullptr || (format->write == nullptr && !format->sfnt)) {
    if (o.format.empty()) {
      return usage_error("export needs --format to write '" + out +
                         "' (the extension names none): " + export_choices());
    }
    return usage_error("unknown format '" + o.format + "': " + export_choices());
  }
  const std::string f = format->name;
  if ((o.sfnt.baseline_rows >= 0 || !o.sfnt.name.empty()) && !format->sfnt)
    return usage_error("--baseline and --name go with --format ttf, woff2 and otb");
  if (format->sfnt && !sfnt_export_usage(o.sfnt).empty())
    return usage_error(sfnt_export_usage(o.sfnt));
  if (o.scale != 0 && f != "png") return usage_error("--scale goes with --format png");
  // Asked before the input is read, so that a PNG export that cannot be made ends early, with the
  // reason png_load gives.
  if (f == "png" && !png_load().empty()) return file_error(out, png_load());
  if (o.lsb && f != "raw" && f != "c") return usage_error("--lsb goes with --format raw1024 and c");
  if (o.load_address != C64_NO_LOAD_ADDRESS && f != "c64")
    return usage_error("--load-address goes with --format c64");
  if (o.set) return usage_error("--set chooses the set to import; c64 exports are set 2");
  GlyphSet glyphs;
  bool pixor = false;
  Problem p = read_font(in, glyphs, pixor);
  if (!p.empty()) return file_error(in, p);
  if (o.lsb) glyphs_mirror(glyphs);
  Bytes bytes;
  if (format->sfnt) {
    // OpenType output can fail with a reason of its own, while the table's writers return only
    // bytes; for them an empty result is the sign of failure tested below.
    p = sfnt_export(f, glyphs, o.sfnt, stem(in), bytes);
    if (!p.empty()) return file_error(out, p);
  } else {
    bytes = format->write(glyphs, o, in);
  }
  if (bytes.empty()) return file_error(out, "could not be encoded");
  p = file_write_new(out, bytes, o.force);
  if (!p.empty()) return file_error(out, p);
  return 0;
}

// Text as code points; false when it is not UTF-8 as utf8_next reads it.
bool utf8_decode(const std::string& text, std::u32string& out) {
  out.clear();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t pos = 0; pos < text.size();) {
    const uint32_t cp = utf8_next(bytes, text.size(), pos);
    // Stops at the first bad sequence and leaves the text decoded so far in out, so callers must
    // look at the result first.
    if (cp == UTF8_BAD) return false;
    out += char32_t(cp);
  }
  return true;
}

std::string utf8_encode(char32_t c) {
  uint8_t bytes[4];
  const size_t n = utf8_put(c, bytes);
  return std::string(bytes, bytes + n);
}

std::string unescape_newlines(const std::string& text) {
  std::string s;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the pair of backslash and n is turned; a backslash before another character, or at the
    // end, stays. There is no escape for the backslash itself: two of them and an n give one
    // backslash and a line break.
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
  // The longest result is U+ with eight hex digits and the terminator, 11 bytes, so 16 are enough.
  // Four is the least number of digits, not the most: 0x1F600 prints as U+1F600.
  std::snprintf(name, sizeof name, c < 0x80 ? "0x%02X" : "U+%04X", unsigned(c));
  // Space, DEL and the C0 and C1 controls would show nothing useful between quotes or could upset
  // the terminal.
  if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return name;
  return std::string(name) + " '" + utf8_encode(c) + "'";
}

// Render and show draw a character without a glyph blank, and say which
// (the space is blank by nature and passes in silence).
void warn_without_glyph(const GlyphSet& glyphs, const std::u32string& text, bool pixor,
                        const std::string& in) {
  std::u32string missing;
  for (char32_t c : text) {
    // The test c < 256 guards the index into present, as text can hold code points far beyond the
    // table.
    const bool drawn = c == U'\n' || c == U' ' || (c < 256 && glyphs.present[c]);
    // Each missing character is listed once, in the order of first appearance: for the text abca
    // in a font without a, b or c the message names a, b, c.
    if (!drawn && missing.find(c) == std::u32string::npos) missing += c;
  }
  if (missing.empty()) return;
  std::string names;
  for (char32_t c : missing) names += (names.empty() ? "" : ", ") + character_name(c);
  const std::string font = pixor ? "a Pixor font (it has 0x21 to 0x7E)" : in;
  std::fprintf(stderr, "pixorfont: no glyph for %s in %s; drawn blank\n", names.c_str(),
               font.c_str());
}

int run_render(const Options& o) {
  if (o.words.size() != 4) return usage_error("render takes IN, TEXT and OUT.png");
  const std::string& in = o.words[1];
  const std::string& out = o.words[3];
  std::u32string text;
  // Line breaks are put in before decoding. Backslash and n are ASCII, and no byte of a longer
  // UTF-8 sequence is below 0x80, so no character can be split.
  if (!utf8_decode(unescape_newlines(o.words[2]), text))
    return usage_error("TEXT is not valid UTF-8");
  GlyphSet glyphs;
  bool pixor = false;
  Problem p = read_font(in, glyphs, pixor);
  if (!p.empty()) return file_error(in, p);
  std::vector<uint8_t> png;
  p = render_write(glyphs, text, o.scale ? o.scale : 4, png);
  if (!p.empty()) return file_error(out, p);
  // Comes once the picture is made but before it is saved, so a failed drawing gives only its
  // error.
  warn_without_glyph(glyphs, text, pixor, in);
  p = file_write_new(out, png, o.force);
  if (!p.empty()) return file_error(out, p);
  return 0;
}

int run_show(const Options& o) {
  if (o.words.size() != 3) return usage_error("show takes IN and CHAR");
  const std::string& in = o.words[1];
  const std::string& which = o.words[2];
  std::u32string character;
  int code = -1;
  // One character wins over a number: 7 means the digit with code 0x37, while 65 has two
  // characters and is read as the code of A.
  if (utf8_decode(which, character) && character.size() == 1) {
    code = int(character[0]);
  } else if (parse_number(which.c_str(), 0, 0xFF, code)) {
    character = char32_t(code);
  } else {
    return usage_error("CHAR is one character or a code such as 0x41");
  }
  GlyphSet glyphs;
  bool pixor = false;
  Problem p = read_font(in, glyphs, pixor);
  if (!p.empty()) return file_error(in, p);
  static const uint8_t blank[8] = {};
  // A code above 255 comes from a typed character and has no place in the table; it is drawn from
  // the blank rows, as is an absent glyph.
  const bool has_glyph = code < 256 && glyphs.present[code];
  uint8_t picture[256];
  const size_t size = glyph_picture(has_glyph ? glyphs.rows[code] : blank, picture, sizeof picture);
  // The precision stops printf at the size returned, so the picture needs no terminating zero.
  std::printf("%s\n%.*s", character_name(char32_t(code)).c_str(), int(size), picture);
  warn_without_glyph(glyphs, character, pixor, in);
  return 0;
}

int run(int argc, char** argv) {
  Options o;
  const std::string error = parse(argc, argv, o);
  // Help and version come before the parse error, but parse stops at its first error: --help --bad
  // shows the help, while --bad --help is refused.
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
  // The command stays in words, so each command's function counts it too: three words for a
  // command with two arguments, four for render.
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
    // The handler prints fixed text and builds no string, which could run out of memory again.
    std::fputs("pixorfont: out of memory\n", stderr);
    return EXIT_BAD_FILE;
  }
}
