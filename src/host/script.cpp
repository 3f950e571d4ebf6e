// The script language of the headless host: owns nothing between calls. Reads a
// script a line at a time through the caller's fixed buffer, parses each line,
// and applies one poll's worth to the BIOS keyboard and the mouse driver,
// following the timing rule of the README.
#include "host/script.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/console.h"
#include "platform/host.h"
#include "platform/key_words.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

static constexpr uint8_t EITHER_SHIFT = KBD_LEFT_SHIFT | KBD_RIGHT_SHIFT;
static constexpr char FIRST_PRINTABLE = 0x20;
static constexpr char LAST_PRINTABLE = 0x7E;
static constexpr size_t KEY_WORD_MAX_DIGITS = 4;
// An idle line at a million polls a second still ends within the hour.
static constexpr uint64_t IDLE_MAX_POLLS = 1000000000;
static constexpr size_t KEY_NAME_MAX_BYTES = 15;  // longer than every key name ("Backspace")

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
  if (same_letters(s, "left"))
    button = 0;
  else if (same_letters(s, "right"))
    button = 1;
  else
    return false;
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
  char key_name[KEY_NAME_MAX_BYTES + 1];
  if (name.size() > KEY_NAME_MAX_BYTES || name.find('\0') != std::string_view::npos) return false;
  name.copy(key_name, name.size());
  key_name[name.size()] = '\0';
  line.scan = key_scan_by_name(key_name);
  line.shifted = false;
  return line.scan != 0;
}

static bool is_input(ScriptOp op) {
  return op != ScriptOp::hold && op != ScriptOp::release && op != ScriptOp::shot;
}

bool script_is_input(ScriptOp op) { return is_input(op); }

// Writes the reason a line is bad; always false, for returning it.
[[gnu::format(printf, 3, 4)]] static bool fail(char* reason, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(reason, size, format, args);
  va_end(args);
  return false;
}

// A word of the script as it goes into a message: control bytes in caret
// notation, so that the message cannot act on the terminal it is shown on.
namespace {
struct Shown {
  char text[SCRIPT_ERROR_BYTES];
};
}  // namespace

static Shown shown(std::string_view word) {
  Shown s;
  console_shown_text(word.data(), word.size(), s.text, sizeof s.text);
  return s;
}

// Words of a command's arguments: exactly count of them (1 or 2), or the reason.
static bool take_words(std::string_view command, std::string_view args, int count, const char* what,
                       std::string_view& first, std::string_view& second, char* reason,
                       size_t size) {
  first = next_word(args);
  if (count == 2) second = next_word(args);
  if (first.empty() || (count == 2 && second.empty())) {
    return fail(reason, size, "\"%s\" needs %s", shown(command).text, what);
  }
  const std::string_view extra = next_word(args);
  if (!extra.empty()) {
    return fail(reason, size, "unexpected \"%s\" after \"%s\"", shown(extra).text,
                shown(command).text);
  }
  return true;
}

static void set_text(ScriptLine& line, std::string_view text) {
  text.copy(line.text, text.size());
  line.text[text.size()] = '\0';
  line.length = text.size();
}

// Parses one line that is not blank or a comment; false with the reason when it
// is bad. nomouse sets no_mouse and makes no line.
static bool parse_line(std::string_view command, std::string_view rest, ScriptLine& line,
                       bool& no_mouse, bool inputs_seen, char* reason, size_t size) {
  std::string_view first;
  std::string_view second;
  const auto words = [&](int count, const char* what) {
    return take_words(command, rest, count, what, first, second, reason, size);
  };
  if (command == "key") {
    line.op = ScriptOp::key;
    if (!words(1, "a key name")) return false;
    if (!parse_key_name(first, line)) {
      return fail(reason, size, "unknown key \"%s\"", shown(first).text);
    }
  } else if (command == "type") {
    line.op = ScriptOp::type;
    // Everything after the one blank that ends the command, blanks included.
    if (rest.size() < 2)
      return fail(reason, size, "\"%s\" needs text after a blank", shown(command).text);
    set_text(line, rest.substr(1));
    for (size_t i = 0; i < line.length; ++i) {
      if (!is_printable(line.text[i])) {
        return fail(reason, size, "character 0x%02X is not printable ASCII",
                    static_cast<unsigned>(static_cast<uint8_t>(line.text[i])));
      }
    }
  } else if (command == "keyword") {
    line.op = ScriptOp::keyword;
    if (!words(1, "a key word in hex")) return false;
    if (!parse_key_word(first, line.word)) {
      return fail(reason, size, "\"%s\" is not a key word of 1 to 4 hex digits", shown(first).text);
    }
  } else if (command == "hold" || command == "release") {
    line.op = command == "hold" ? ScriptOp::hold : ScriptOp::release;
    if (!words(1, "a modifier")) return false;
    if (!parse_modifier(first, line.bits)) {
      return fail(reason, size, "unknown modifier \"%s\" (shift, rshift, ctrl or alt)",
                  shown(first).text);
    }
  } else if (command == "move") {
    line.op = ScriptOp::move;
    if (!words(2, "two numbers of mickeys")) return false;
    if (!parse_int32(first, line.dx) || !parse_int32(second, line.dy)) {
      return fail(reason, size, "\"%s\" needs two whole numbers", shown(command).text);
    }
  } else if (command == "point") {
    line.op = ScriptOp::point;
    if (!words(2, "a pixel X Y")) return false;
    if (!parse_int32(first, line.dx) || !parse_int32(second, line.dy) || line.dx < 0 ||
        line.dx >= SCRIPT_SCREEN_WIDTH_PX || line.dy < 0 || line.dy >= SCRIPT_SCREEN_HEIGHT_PX) {
      return fail(reason, size, "\"%s\" needs X from 0 to %d and Y from 0 to %d",
                  shown(command).text, SCRIPT_SCREEN_WIDTH_PX - 1, SCRIPT_SCREEN_HEIGHT_PX - 1);
    }
  } else if (command == "down" || command == "up" || command == "click") {
    line.op = command == "down" ? ScriptOp::down : command == "up" ? ScriptOp::up : ScriptOp::click;
    if (!words(1, "a button")) return false;
    if (!parse_button(first, line.button)) {
      return fail(reason, size, "unknown button \"%s\" (left or right)", shown(first).text);
    }
  } else if (command == "idle") {
    line.op = ScriptOp::idle;
    if (!words(1, "a count")) return false;
    if (!parse_count(first, line.count) || line.count < 1) {
      return fail(reason, size, "\"%s\" needs a count of at least 1", shown(command).text);
    }
    if (line.count > IDLE_MAX_POLLS) {
      return fail(reason, size, "\"%s\" counts at most %llu polls", shown(command).text,
                  static_cast<unsigned long long>(IDLE_MAX_POLLS));
    }
  } else if (command == "shot") {
    line.op = ScriptOp::shot;
    std::string_view file = rest;
    while (!file.empty() && is_blank(file.front())) file.remove_prefix(1);
    while (!file.empty() && is_blank(file.back())) file.remove_suffix(1);
    if (file.empty()) return fail(reason, size, "\"%s\" needs a file name", shown(command).text);
    set_text(line, file);
  } else if (command == "nomouse") {
    if (!next_word(rest).empty())
      return fail(reason, size, "\"%s\" takes no argument", shown(command).text);
    if (inputs_seen) {
      return fail(reason, size, "\"%s\" must come before every input line", shown(command).text);
    }
    no_mouse = true;
  } else {
    return fail(reason, size, "unknown command \"%s\"", shown(command).text);
  }
  return true;
}

// Back to the first byte of the file or text, deciding nothing about the mouse.
static void restart(ScriptReader& r) {
  r.text = r.text_start;
  r.text_left = r.text_length;
  r.begin = r.end = 0;
  r.at_end = false;
  r.line_number = 0;
  r.inputs_seen = false;
}

void script_read_file(ScriptReader& reader, int fd) {
  reader.fd = fd;
  reader.text_start = nullptr;
  reader.text_length = 0;
  reader.no_mouse = false;
  reader.mouse_decided = false;
  restart(reader);
}

void script_read_text(ScriptReader& reader, const char* text, size_t length) {
  script_read_file(reader, -1);
  reader.text_start = text;
  reader.text_length = length;
  restart(reader);
}

bool script_rewind(ScriptReader& reader) {
  if (reader.fd >= 0 && lseek(reader.fd, 0, SEEK_SET) != 0) return false;
  restart(reader);
  reader.mouse_decided = true;
  return true;
}

// Moves the unread bytes to the front and reads more behind them; false with
// errno when the file cannot be read.
static bool fill(ScriptReader& r) {
  std::memmove(r.buffer, r.buffer + r.begin, r.end - r.begin);
  r.end -= r.begin;
  r.begin = 0;
  const size_t room = sizeof r.buffer - r.end;
  if (r.fd < 0) {
    const size_t n = r.text_left < room ? r.text_left : room;
    std::memcpy(r.buffer + r.end, r.text, n);
    r.text += n;
    r.text_left -= n;
    r.end += n;
    r.at_end = r.text_left == 0;
    return true;
  }
  for (;;) {
    const ssize_t got = read(r.fd, r.buffer + r.end, room);
    // A signal that asks for the end stops the wait for a pipe's next line.
    if (got < 0 && errno == EINTR && host_end_requested() == 0) continue;
    if (got < 0) return false;
    r.end += static_cast<size_t>(got);
    r.at_end = got == 0;
    return true;
  }
}

// The next line's text without its line end; end when none is left.
static ScriptRead next_text(ScriptReader& r, std::string_view& text, char* error, size_t size) {
  for (;;) {
    const char* const from = r.buffer + r.begin;
    const size_t have = r.end - r.begin;
    const auto* eol = static_cast<const char*>(std::memchr(from, '\n', have));
    size_t length = eol != nullptr ? static_cast<size_t>(eol - from) : have;
    // Past the longest line and its CR, more bytes cannot make the line good.
    const bool complete = eol != nullptr || r.at_end || length > SCRIPT_LINE_MAX_BYTES + 1;
    if (!complete) {
      if (!fill(r)) return ScriptRead::failed;
      continue;
    }
    if (length == 0 && eol == nullptr) return ScriptRead::end;
    ++r.line_number;
    r.begin += eol != nullptr ? length + 1 : length;
    if (length > 0 && from[length - 1] == '\r') --length;
    if (length > SCRIPT_LINE_MAX_BYTES) {
      std::snprintf(error, size, "line %d: longer than %zu bytes", r.line_number,
                    SCRIPT_LINE_MAX_BYTES);
      return ScriptRead::bad;
    }
    text = std::string_view(from, length);
    return ScriptRead::line;
  }
}

ScriptRead script_next(ScriptReader& reader, ScriptLine& line, char* error, size_t error_size) {
  for (;;) {
    std::string_view text;
    const ScriptRead got = next_text(reader, text, error, error_size);
    if (got != ScriptRead::line) return got;
    std::string_view rest = text;
    const std::string_view command = next_word(rest);
    if (command.empty() || command[0] == '#') continue;
    line.line_number = reader.line_number;
    bool no_mouse = false;
    char reason[SCRIPT_ERROR_BYTES];
    if (!parse_line(command, rest, line, no_mouse, reader.inputs_seen, reason, sizeof reason)) {
      std::snprintf(error, error_size, "line %d: %s", reader.line_number, reason);
      return ScriptRead::bad;
    }
    if (no_mouse) {
      // Once the mouse is set up, only a line an earlier reading of the file found may say so.
      if (reader.mouse_decided && !reader.no_mouse) {
        std::snprintf(error, error_size,
                      "line %d: \"nomouse\" must come first in a script that is not a regular file",
                      reader.line_number);
        return ScriptRead::bad;
      }
      reader.no_mouse = true;
      continue;
    }
    if (is_input(line.op)) reader.inputs_seen = true;
    return ScriptRead::line;
  }
}

ScriptRead script_check(ScriptReader& reader, ScriptLine& line, uint64_t& inputs, char* error,
                        size_t error_size) {
  inputs = 0;
  for (;;) {
    const ScriptRead got = script_next(reader, line, error, error_size);
    if (got != ScriptRead::line) return got;
    if (is_input(line.op)) ++inputs;
  }
}

// Presses the key of scan with these shift bits for this poll; a character
// that needs Shift gets the left one unless a Shift is down already.
static void press(uint8_t scan, uint8_t bits, bool shifted) {
  if (shifted && (bits & EITHER_SHIFT) == 0) bits |= KBD_LEFT_SHIFT;
  bios_kbd_set_shift(bits);
  const uint16_t word = key_word(scan, bits);
  if (word != KEY_WORD_NONE) bios_kbd_push(word);
}

void script_run_reset(ScriptRun& run) { run = ScriptRun{}; }

// Reads the next line into run.line unless one is pending.
static ScriptStep load_line(ScriptRun& run) {
  if (run.have_line) return ScriptStep::input;
  const ScriptRead got = script_next(run.reader, run.line, run.error, sizeof run.error);
  if (got == ScriptRead::end) return ScriptStep::ended;
  if (got != ScriptRead::line) {
    run.failure = got;
    return ScriptStep::failed;
  }
  run.have_line = true;
  return ScriptStep::input;
}

static void finish_line(ScriptRun& run) {
  if (is_input(run.line.op)) ++run.inputs_applied;
  run.have_line = false;
}

ScriptStep script_step(ScriptRun& run, void (*on_shot)(const char* file)) {
  bios_kbd_set_shift(run.held);
  for (;;) {
    const ScriptStep loaded = load_line(run);
    if (loaded != ScriptStep::input) return loaded;
    const ScriptLine& line = run.line;
    switch (line.op) {
      case ScriptOp::hold:
        run.held |= line.bits;
        bios_kbd_set_shift(run.held);
        finish_line(run);
        continue;
      case ScriptOp::release:
        run.held &= static_cast<uint8_t>(~line.bits);
        bios_kbd_set_shift(run.held);
        finish_line(run);
        continue;
      case ScriptOp::shot:
        on_shot(line.text);
        finish_line(run);
        continue;
      case ScriptOp::key:
        press(line.scan, static_cast<uint8_t>(run.held | line.bits), line.shifted);
        finish_line(run);
        return ScriptStep::input;
      case ScriptOp::type: {
        uint8_t scan = 0;
        bool shifted = false;
        key_scan_for_char(line.text[run.typed], scan, shifted);
        press(scan, run.held, shifted);
        if (++run.typed == line.length) {
          run.typed = 0;
          finish_line(run);
        }
        return ScriptStep::input;
      }
      case ScriptOp::keyword:
        bios_kbd_push(line.word);
        finish_line(run);
        return ScriptStep::input;
      case ScriptOp::move:
        mouse_driver_motion(line.dx, line.dy);
        finish_line(run);
        return ScriptStep::input;
      case ScriptOp::point:
        // Without absolute mode the pointer reaches the program as the captured
        // window mouse moves it at scale 1: a mickey a pixel.
        mouse_driver_point(static_cast<int16_t>(line.dx), static_cast<int16_t>(line.dy));
        if (!mouse_driver_absolute()) {
          mouse_driver_motion(line.dx - run.pointer_x, line.dy - run.pointer_y);
        }
        run.pointer_x = line.dx;
        run.pointer_y = line.dy;
        finish_line(run);
        return ScriptStep::input;
      case ScriptOp::down:
      case ScriptOp::up:
        mouse_driver_button(line.button, line.op == ScriptOp::down);
        finish_line(run);
        return ScriptStep::input;
      case ScriptOp::click:
        mouse_driver_button(line.button, !run.half_clicked);
        if (run.half_clicked) finish_line(run);
        run.half_clicked = !run.half_clicked;
        return ScriptStep::input;
      case ScriptOp::idle:
        if (++run.idled == line.count) {
          run.idled = 0;
          finish_line(run);
        }
        return ScriptStep::input;
    }
  }
}

bool script_inputs_done(const ScriptRun& run) {
  return run.total_known && run.inputs_applied >= run.inputs_total;
}
