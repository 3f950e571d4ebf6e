// Finds the font in a C source: a lexer that skips comments, strings and
// preprocessor lines, and a single pass over the braces that picks the first
// brace group holding nothing but integer literals, commas and such groups.
#include "pixorfont/c_source.h"

#include <cctype>
#include <cstring>

#include "pixorfont/raw.h"

namespace {

// Literals grow no further once past any byte value.
constexpr uint32_t TOO_BIG = 0x10000;
// Font arrays nest two or three deep; groups deeper than this are taken for
// something else, so that no input can make the stack of open groups huge.
constexpr size_t MAX_NESTING = 16;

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
  const std::string& s;
  size_t at = 0;
  int line = 1;
  bool line_start = true;
  size_t token_at = 0;
  int token_line = 1;
  uint32_t value = 0;

  bool is(size_t i, char c) const { return i < s.size() && s[i] == c; }

  void skip_block_comment() {
    at += 2;
    while (at < s.size() && !(s[at] == '*' && is(at + 1, '/'))) line += s[at++] == '\n';
    at = at < s.size() ? at + 2 : at;
  }

  // A directive runs to the end of its line, longer where a line ends in a backslash.
  void skip_directive() {
    while (at < s.size() && s[at] != '\n') {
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
    while (at < s.size() && s[at] != quote && s[at] != '\n')
      at += s[at] == '\\' && at + 1 < s.size() ? 2 : 1;
    if (is(at, quote)) ++at;
  }

  static bool alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  Token number() {
    const size_t start = at;
    while (at < s.size() && (alnum(s[at]) || s[at] == '.' ||
                             (s[at] == '\'' && at + 1 < s.size() && alnum(s[at + 1])))) {
      ++at;
    }
    std::string text;
    for (size_t i = start; i < at; ++i) {
      if (s[i] != '\'') text += s[i];
    }
    if (text.find('.') != std::string::npos) return Token::other;  // a floating-point number
    size_t end = text.size();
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
    while (at < s.size()) {
      const char c = s[at];
      if (c == '\n') {
        ++line;
        ++at;
        line_start = true;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++at;
      } else if (c == '/' && is(at + 1, '/')) {
        while (at < s.size() && s[at] != '\n') ++at;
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
          while (at < s.size() && alnum(s[at])) ++at;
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

// The first array of integer literals; false when the source has none.
bool find_array(const std::string& source, std::vector<uint8_t>& values, Range& found) {
  Lexer lex{source};
  std::vector<Group> open;
  size_t too_deep = 0;  // groups open beyond MAX_NESTING
  bool done = false;
  // The groups still open are not arrays; an array closed inside the
  // outermost of them is the first one in the source.
  auto not_arrays = [&]() {
    for (size_t k = open.size(); k-- > 0 && open[k].pure;) {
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
    if (t == Token::open && open.size() == MAX_NESTING) {
      not_arrays();
      ++too_deep;
    } else if (t == Token::close && too_deep > 0) {
      --too_deep;
    } else if (t == Token::open) {
      // Values outside every group that may still be an array are no longer needed.
      if (open.empty() || !open.back().pure) values.clear();
      Group g;
      g.begin = values.size();
      open.push_back(g);
    } else if (t == Token::close && !open.empty()) {
      const Group g = open.back();
      open.pop_back();
      if (!g.pure || g.begin == values.size()) continue;
      const Range r{g.begin, values.size(), g.fault};
      if (open.empty() || !open.back().pure) {
        found = r;
        done = true;
      } else {
        if (!open.back().has_child) {
          open.back().has_child = true;
          open.back().child = r;
        }
        note(open.back().fault, g.fault);
      }
    } else if ((t == Token::number || t == Token::bad_number) && !open.empty() &&
               open.back().pure) {
      const bool too_big = t == Token::number && lex.value > 0xFF;
      if (t == Token::bad_number || too_big)
        note(open.back().fault, Spot{lex.token_at, lex.at - lex.token_at, lex.token_line, too_big});
      values.push_back(uint8_t(lex.value));
    } else if (t == Token::other) {
      not_arrays();
    }
  }
  return true;
}

}  // namespace

bool c_source_is(const std::vector<uint8_t>& data) {
  bool brace = false;
  for (uint8_t b : data) {
    if ((b < 0x20 && std::strchr("\t\n\r\f\v", b) == nullptr) || b == 0x7F) return false;
    brace = brace || b == '{';
  }
  return brace;
}

Problem c_source_read(const std::vector<uint8_t>& data, int first, GlyphSet& out) {
  const std::string source(data.begin(), data.end());
  std::vector<uint8_t> values;
  Range array;
  if (!find_array(source, values, array)) return "has no array of integer literals";
  const Spot& f = array.fault;
  if (f.line != 0) {
    return "line " + std::to_string(f.line) + ": " + source.substr(f.offset, f.length) +
           (f.too_big ? " does not fit in a byte" : " is not an integer literal");
  }
  const size_t count = array.end - array.begin;
  if (count != PIXOR_FONT_BYTES && !raw_size_ok(count)) {
    return "its array has " + std::to_string(count) +
           " values; a font is 752 (a Pixor font), 768, 1024, 2048 or 4096 bytes";
  }
  if (first < 0) first = count == PIXOR_FONT_BYTES ? PIXOR_FIRST : count == 768 ? 0x20 : 0;
  out = GlyphSet{};
  for (size_t i = 0; i < count / 8 && first + int(i) <= 0xFF; ++i) {
    std::memcpy(out.rows[first + int(i)], &values[array.begin + i * 8], 8);
    out.present[first + int(i)] = true;
  }
  return {};
}
