// The script language of the headless host: owns nothing between calls. Parses
// the lines into a Script, and applies one poll's worth of it to the BIOS
// keyboard and the mouse driver, following the timing rule of the README.
#include "host/script.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "platform/key_words.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

static constexpr uint8_t EITHER_SHIFT = KBD_LEFT_SHIFT | KBD_RIGHT_SHIFT;
static constexpr char FIRST_PRINTABLE = 0x20;
static constexpr char LAST_PRINTABLE = 0x7E;
static constexpr size_t KEY_WORD_MAX_DIGITS = 4;

namespace {
struct Modifier {
  std::string_view name;
  uint8_t bits;
};
}  // namespace

static constexpr Modifier hold_names[] = {
    {"shift", KBD_LEFT_SHIFT}, {"rshift", KBD_RIGHT_SHIFT}, {"ctrl", KBD_CTRL}, {"alt", KBD_ALT}};

static constexpr Modifier key_prefixes[] = {{"shift+", KBD_LEFT_SHIFT},
                                            {"rshift+", KBD_RIGHT_SHIFT},
                                            {"ctrl+", KBD_CTRL},
                                            {"alt+", KBD_ALT}};

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

static char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

static bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

static bool is_printable(char c) { return c >= FIRST_PRINTABLE && c <= LAST_PRINTABLE; }

// Splits off the next word of rest; empty when only blanks are left.
static std::string_view next_word(std::string_view& rest) {
  size_t start = 0;
  while (start < rest.size() && is_blank(rest[start])) ++start;
  size_t end = start;
  while (end < rest.size() && !is_blank(rest[end])) ++end;
  const std::string_view word = rest.substr(start, end - start);
  rest.remove_prefix(end);
  return word;
}

static bool parse_int32(std::string_view s, int32_t& value) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

static bool parse_count(std::string_view s, uint64_t& value) {
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

static bool parse_key_word(std::string_view s, uint16_t& value) {
  if (s.empty() || s.size() > KEY_WORD_MAX_DIGITS) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
  return ec == std::errc() && end == s.data() + s.size();
}

static bool parse_modifier(std::string_view s, uint8_t& bits) {
  for (const Modifier& m : hold_names) {
    if (same_letters(s, m.name)) {
      bits = m.bits;
      return true;
    }
  }
  return false;
}

static bool parse_button(std::string_view s, int& button) {
  if (same_letters(s, "left")) button = 0;
  else if (same_letters(s, "right")) button = 1;
  else return false;
  return true;
}

// NAME of a key line: prefixes, then one printable character or a key name.
static bool parse_key_name(std::string_view name, ScriptLine& line) {
  line.bits = 0;
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (const Modifier& p : key_prefixes) {
      if (name.size() > p.name.size() && same_letters(name.substr(0, p.name.size()), p.name)) {
        line.bits |= p.bits;
        name.remove_prefix(p.name.size());
        stripped = true;
      }
    }
  }
  if (name.size() == 1) return key_scan_for_char(name[0], line.scan, line.shifted);
  const std::string key_name(name);
  line.scan = key_scan_by_name(key_name.c_str());
  line.shifted = false;
  return line.scan != 0;
}

static std::string quoted(std::string_view s) {
  std::string q;
  q.reserve(s.size() + 2);
  q += '"';
  q += s;
  q += '"';
  return q;
}

static bool is_input(ScriptOp op) {
  return op != ScriptOp::hold && op != ScriptOp::release && op != ScriptOp::shot;
}

// Parses one line that is not blank or a comment; returns the reason when it
// is bad, empty when it is good. nomouse sets no_mouse and adds no line.
static std::string parse_line(std::string_view command, std::string_view rest,
                              ScriptLine& line, bool& no_mouse, bool inputs_seen) {
  std::string_view args = rest;
  std::string_view first;
  std::string_view second;
  auto expect_words = [&](int count, const char* what) -> std::string {
    first = next_word(args);
    if (count == 2) second = next_word(args);
    if (first.empty() || (count == 2 && second.empty())) return quoted(command) + " needs " + what;
    const std::string_view extra = next_word(args);
    if (!extra.empty()) return "unexpected " + quoted(extra) + " after " + quoted(command);
    return "";
  };
  std::string reason;
  if (command == "key") {
    line.op = ScriptOp::key;
    reason = expect_words(1, "a key name");
    if (reason.empty() && !parse_key_name(first, line)) reason = "unknown key " + quoted(first);
  } else if (command == "type") {
    line.op = ScriptOp::type;
    // Everything after the one blank that ends the command, blanks included.
    if (!rest.empty()) line.text = std::string(rest.substr(1));
    if (line.text.empty()) return quoted(command) + " needs text after a blank";
    for (const char c : line.text) {
      if (!is_printable(c)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
        return "character " + std::string(hex) + " is not printable ASCII";
      }
    }
  } else if (command == "keyword") {
    line.op = ScriptOp::keyword;
    reason = expect_words(1, "a key word in hex");
    if (reason.empty() && !parse_key_word(first, line.word)) {
      reason = quoted(first) + " is not a key word of 1 to 4 hex digits";
    }
  } else if (command == "hold" || command == "release") {
    line.op = command == "hold" ? ScriptOp::hold : ScriptOp::release;
    reason = expect_words(1, "a modifier");
    if (reason.empty() && !parse_modifier(first, line.bits)) {
      reason = "unknown modifier " + quoted(first) + " (shift, rshift, ctrl or alt)";
    }
  } else if (command == "move") {
    line.op = ScriptOp::move;
    reason = expect_words(2, "two numbers of mickeys");
    if (reason.empty() && (!parse_int32(first, line.dx) || !parse_int32(second, line.dy))) {
      reason = quoted(command) + " needs two whole numbers";
    }
  } else if (command == "down" || command == "up" || command == "click") {
    line.op = command == "down" ? ScriptOp::down : command == "up" ? ScriptOp::up : ScriptOp::click;
    reason = expect_words(1, "a button");
    if (reason.empty() && !parse_button(first, line.button)) {
      reason = "unknown button " + quoted(first) + " (left or right)";
    }
  } else if (command == "idle") {
    line.op = ScriptOp::idle;
    reason = expect_words(1, "a count");
    if (reason.empty() && (!parse_count(first, line.count) || line.count < 1)) {
      reason = quoted(command) + " needs a count of at least 1";
    }
  } else if (command == "shot") {
    line.op = ScriptOp::shot;
    std::string_view file = rest;
    while (!file.empty() && is_blank(file.front())) file.remove_prefix(1);
    while (!file.empty() && is_blank(file.back())) file.remove_suffix(1);
    if (file.empty()) return quoted(command) + " needs a file name";
    line.text = std::string(file);
  } else if (command == "nomouse") {
    if (!next_word(args).empty()) return quoted(command) + " takes no argument";
    if (inputs_seen) return quoted(command) + " must come before every input line";
    no_mouse = true;
  } else {
    reason = "unknown command " + quoted(command);
  }
  return reason;
}

bool script_parse(const char* text, size_t length, Script& script, char* error,
                  size_t error_size) {
  script = Script{};
  std::string_view all(text, length);
  int line_number = 0;
  bool inputs_seen = false;
  while (!all.empty()) {
    ++line_number;
    const size_t eol = all.find('\n');
    std::string_view line_text = all.substr(0, eol);
    all.remove_prefix(eol == std::string_view::npos ? all.size() : eol + 1);
    if (!line_text.empty() && line_text.back() == '\r') line_text.remove_suffix(1);

    std::string_view rest = line_text;
    const std::string_view command = next_word(rest);
    if (command.empty() || command[0] == '#') continue;

    ScriptLine line{};
    line.line_number = line_number;
    bool no_mouse = false;
    const std::string reason = parse_line(command, rest, line, no_mouse, inputs_seen);
    if (!reason.empty()) {
      std::snprintf(error, error_size, "line %d: %s", line_number, reason.c_str());
      return false;
    }
    if (no_mouse) {
      script.no_mouse = true;
      continue;
    }
    script.lines.push_back(line);
    if (is_input(line.op)) {
      inputs_seen = true;
      script.inputs_end = script.lines.size();
    }
  }
  return true;
}

// Presses the key of scan with these shift bits for this poll; a character
// that needs Shift gets the left one unless a Shift is down already.
static void press(uint8_t scan, uint8_t bits, bool shifted) {
  if (shifted && (bits & EITHER_SHIFT) == 0) bits |= KBD_LEFT_SHIFT;
  bios_kbd_set_shift(bits);
  const uint16_t word = key_word(scan, bits);
  if (word != KEY_WORD_NONE) bios_kbd_push(word);
}

ScriptStep script_step(ScriptRun& run, void (*on_shot)(const char* file)) {
  bios_kbd_set_shift(run.held);
  const std::vector<ScriptLine>& lines = run.script->lines;
  while (run.next < lines.size()) {
    const ScriptLine& line = lines[run.next];
    switch (line.op) {
      case ScriptOp::hold:
        run.held |= line.bits;
        bios_kbd_set_shift(run.held);
        ++run.next;
        continue;
      case ScriptOp::release:
        run.held &= static_cast<uint8_t>(~line.bits);
        bios_kbd_set_shift(run.held);
        ++run.next;
        continue;
      case ScriptOp::shot:
        on_shot(line.text.c_str());
        ++run.next;
        continue;
      case ScriptOp::key:
        press(line.scan, static_cast<uint8_t>(run.held | line.bits), line.shifted);
        ++run.next;
        return ScriptStep::input;
      case ScriptOp::type: {
        uint8_t scan = 0;
        bool shifted = false;
        key_scan_for_char(line.text[run.typed], scan, shifted);
        press(scan, run.held, shifted);
        if (++run.typed == line.text.size()) {
          run.typed = 0;
          ++run.next;
        }
        return ScriptStep::input;
      }
      case ScriptOp::keyword:
        bios_kbd_push(line.word);
        ++run.next;
        return ScriptStep::input;
      case ScriptOp::move:
        mouse_driver_motion(line.dx, line.dy);
        ++run.next;
        return ScriptStep::input;
      case ScriptOp::down:
      case ScriptOp::up:
        mouse_driver_button(line.button, line.op == ScriptOp::down);
        ++run.next;
        return ScriptStep::input;
      case ScriptOp::click:
        mouse_driver_button(line.button, !run.half_clicked);
        if (run.half_clicked) ++run.next;
        run.half_clicked = !run.half_clicked;
        return ScriptStep::input;
      case ScriptOp::idle:
        if (++run.idled == line.count) {
          run.idled = 0;
          ++run.next;
        }
        return ScriptStep::input;
    }
  }
  return ScriptStep::ended;
}

bool script_inputs_done(const ScriptRun& run) { return run.next >= run.script->inputs_end; }
