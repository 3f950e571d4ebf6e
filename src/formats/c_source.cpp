// Finds the font in a C source: a lexer that skips comments, strings and
// preprocessor lines, and a single pass over the braces that picks the first
// brace group holding nothing but integer literals, commas and such groups.
// Owns no state: the values it reads go to a fixed array on the stack.
#include "formats/c_source.h"

#include <cctype>
#include <cstring>

#include "formats/raw.h"

namespace {

// Literals grow no further once past any byte value.
constexpr uint32_t TOO_BIG = 0x10000;
// Font arrays nest two or three deep; groups deeper than this are taken for
// something else, so that no input can make the stack of open groups huge.
constexpr size_t MAX_NESTING = 16;
// The values kept: a font's 4096 and room for what may stand before it in
// its group. A larger array is no font anyway.
constexpr size_t MAX_VALUES = 8192;
// A literal longer than this is no font byte.
constexpr size_t MAX_LITERAL = 64;

enum class Token { open, close, comma, number, bad_number, other, end };

// Where a number that cannot be a font byte stands in the source.
struct Spot {
  size_t offset = 0, length = 0;
  int line = 0;  // 0: no such number
  bool too_big = false;
};

// A run of values read and the first number in it that is not a font byte.
struct Range {
  size_t begin = 0, end = 0;
  Spot fault;
};

// An open brace group. Once it holds anything but literals and groups it is
// not an array, and neither is any group around it.
struct Group {
  size_t begin = 0;
  bool pure = true;
  Spot fault;
  bool has_child = false;
  Range child;  // its first closed array, the answer if it turns out not to be one itself
};

struct Lexer {
  const char* s;
  size_t size;
  size_t at = 0;
  int line = 1;
  bool line_start = true;
  size_t token_at = 0;
  int token_line = 1;
  uint32_t value = 0;

  bool is(size_t i, char c) const { return i < size && s[i] == c; }

  void skip_block_comment() {
    at += 2;
    while (at < size && !(s[at] == '*' && is(at + 1, '/'))) line += s[at++] == '\n';
    at = at < size ? at + 2 : at;
  }

  // A directive runs to the end of its line, longer where a line ends in a backslash.
  void skip_directive() {
    while (at < size && s[at] != '\n') {
      if (s[at] == '/' && is(at + 1, '*')) {
        skip_block_comment();
      } else if (s[at] == '\\' && is(at + 1, '\n')) {
        at += 2;
        ++line;
      } else {
        ++at;
      }
    }
  }

  void skip_quoted() {
    const char quote = s[at++];
    while (at < size && s[at] != quote && s[at] != '\n')
      at += s[at] == '\\' && at + 1 < size ? 2 : 1;
    if (is(at, quote)) ++at;
  }

  static bool alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  Token number() {
    const size_t start = at;
    while (at < size &&
           (alnum(s[at]) || s[at] == '.' || (s[at] == '\'' && at + 1 < size && alnum(s[at + 1])))) {
      ++at;
    }
    char text[MAX_LITERAL];
    size_t end = 0;
    for (size_t i = start; i < at; ++i) {
      if (s[i] == '.') return Token::other;  // a floating-point number
      if (s[i] == '\'') continue;
      if (end == MAX_LITERAL) return Token::bad_number;
      text[end++] = s[i];
    }
    for (int n = 0; n < 3 && end > 0 && std::strchr("uUlL", text[end - 1]) != nullptr; ++n) --end;
    const char prefix =
        end > 1 && text[0] == '0' ? char(std::tolower(static_cast<unsigned char>(text[1]))) : '\0';
    const int base = prefix == 'x' ? 16 : prefix == 'b' ? 2 : prefix != '\0' ? 8 : 10;
    size_t i = base == 16 || base == 2 ? 2 : base == 8 ? 1 : 0;
    if (i == end) return Token::bad_number;
    value = 0;
    for (; i < end; ++i) {
      const char c = char(std::tolower(static_cast<unsigned char>(text[i])));
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
      if (digit >= base) return Token::bad_number;
      value = value >= TOO_BIG ? TOO_BIG : value * uint32_t(base) + uint32_t(digit);
    }
    return Token::number;
  }

  Token next() {
    while (at < size) {
      const char c = s[at];
      if (c == '\n') {
        ++line;
        ++at;
        line_start = true;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++at;
      } else if (c == '/' && is(at + 1, '/')) {
        while (at < size && s[at] != '\n') ++at;
      } else if (c == '/' && is(at + 1, '*')) {
        skip_block_comment();
      } else if (c == '#' && line_start) {
        skip_directive();
      } else {
        line_start = false;
        token_at = at;
        token_line = line;
        if (c == '"' || c == '\'') {
          skip_quoted();
          return Token::other;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) return number();
        if (alnum(c)) {
          while (at < size && alnum(s[at])) ++at;
          return Token::other;
        }
        ++at;
        if (c == '{') return Token::open;
        if (c == '}') return Token::close;
        if (c == ',') return Token::comma;
        return Token::other;
      }
    }
    return Token::end;
  }
};

// The values read so far: only those of groups that may still be the array.
struct Values {
  uint8_t bytes[MAX_VALUES];
  size_t count = 0;  // counted on past MAX_VALUES, stored only below it
};

// The first array of integer literals; false when the source has none.
bool find_array(const char* source, size_t size, Values& values, Range& found) {
  Lexer lex{source, size};
  Group open[MAX_NESTING];
  size_t depth = 0;
  size_t too_deep = 0;  // groups open beyond MAX_NESTING
  bool done = false;
  // The groups still open are not arrays; an array closed inside the
  // outermost of them is the first one in the source.
  auto not_arrays = [&]() {
    for (size_t k = depth; k-- > 0 && open[k].pure;) {
      open[k].pure = false;
      if (open[k].has_child) {
        found = open[k].child;
        done = true;
      }
    }
  };
  auto note = [](Spot& into, const Spot& spot) {
    if (into.line == 0) into = spot;
  };
  while (!done) {
    const Token t = lex.next();
    if (t == Token::end) {
      not_arrays();
      return done;
    }
    if (t == Token::open && depth == MAX_NESTING) {
      not_arrays();
      ++too_deep;
    } else if (t == Token::close && too_deep > 0) {
      --too_deep;
    } else if (t == Token::open) {
      // Values outside every group that may still be an array are no longer needed.
      if (depth == 0 || !open[depth - 1].pure) values.count = 0;
      open[depth] = Group{};
      open[depth++].begin = values.count;
    } else if (t == Token::close && depth > 0) {
      const Group g = open[--depth];
      if (!g.pure || g.begin == values.count) continue;
      const Range r{g.begin, values.count, g.fault};
      if (depth == 0 || !open[depth - 1].pure) {
        found = r;
        done = true;
      } else {
        Group& parent = open[depth - 1];
        if (!parent.has_child) {
          parent.has_child = true;
          parent.child = r;
        }
        note(parent.fault, g.fault);
      }
    } else if ((t == Token::number || t == Token::bad_number) && depth > 0 &&
               open[depth - 1].pure) {
      const bool too_big = t == Token::number && lex.value > 0xFF;
      if (t == Token::bad_number || too_big) {
        note(open[depth - 1].fault,
             Spot{lex.token_at, lex.at - lex.token_at, lex.token_line, too_big});
      }
      if (values.count < MAX_VALUES) values.bytes[values.count] = uint8_t(lex.value);
      ++values.count;
    } else if (t == Token::other) {
      not_arrays();
    }
  }
  return true;
}

}  // namespace

bool c_source_is(const uint8_t* data, size_t size) {
  bool brace = false;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    if ((b < 0x20 && (b == 0 || std::strchr("\t\n\r\f\v", b) == nullptr)) || b == 0x7F)
      return false;
    brace = brace || b == '{';
  }
  return brace;
}

bool c_source_read(const uint8_t* data, size_t size, int first, GlyphSet& out, FormatError& error) {
  const char* source = reinterpret_cast<const char*>(data);
  static_assert(sizeof(Values) <= 16384, "the values stay small enough for the stack");
  Values values;
  Range array;
  if (!find_array(source, size, values, array))
    return format_fail(error, "has no array of integer literals");
  const Spot& f = array.fault;
  if (f.line != 0) {
    return format_fail(error, "line %d: %.*s %s", f.line, int(f.length < 64 ? f.length : 64),
                       source + f.offset,
                       f.too_big ? "does not fit in a byte" : "is not an integer literal");
  }
  const size_t count = array.end - array.begin;
  if ((count != PIXOR_FONT_BYTES && !raw_size_ok(count)) || array.end > MAX_VALUES) {
    return format_fail(error,
                       "its array has %zu values; a font is 752 (a Pixor font), 768, 1024, 2048 "
                       "or 4096 bytes",
                       count);
  }
  if (first < 0) first = count == PIXOR_FONT_BYTES ? PIXOR_FIRST : count == 768 ? 0x20 : 0;
  out = GlyphSet{};
  for (size_t i = 0; i < count / 8 && first + int(i) <= 0xFF; ++i) {
    std::memcpy(out.rows[first + int(i)], &values.bytes[array.begin + i * 8], 8);
    out.present[first + int(i)] = true;
  }
  return true;
}
