// Random sessions: the script generator, the child process that runs a script
// through the headless host with checks at every poll and at every return to
// the main menu, and the bisection of a failing script's prefix.
#include "support/random_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "app/main.h"
#include "editor/grid.h"
#include "font/font.h"
#include "host/headless.h"
#include "platform/host.h"
#include "platform/key_words.h"
#include "platform/keyboard.h"
#include "support/editor_screen.h"
#include "support/state.h"

namespace random_session {

namespace {

// ---------------------------------------------------------------- generator

constexpr const char* KEY_NAMES[] = {"Esc",  "Backspace", "Tab",  "Enter", "Space", "Up",   "Down",
                                     "Left", "Right",     "Home", "End",   "PgUp",  "PgDn", "Ins",
                                     "Del",  "F1",        "F2",   "F3",    "F4",    "F5",   "F6",
                                     "F7",   "F8",        "F9",   "F10"};

// The letters that name commands somewhere: main menu, File, Dot, Edit,
// Option, the answers of the Yes/No question, and the extras' keys.
constexpr char COMMAND_LETTERS[] = "FDEOLSMQIYNZXCHVUGTR?";

// Names typed at the Load and Save prompts. None begins with a separator and
// none has a ".." component, so with the random keys (which never type a
// separator) every name stays inside the working directory.
const std::vector<std::string> FILE_NAMES = {"FONT.FNT",
                                             "font.fnt",
                                             "SHORT.FNT",
                                             "EMPTY.FNT",
                                             "LONG.FNT",
                                             "DIR.FNT",
                                             "PIPE.FNT",
                                             "SUB\\IN.FNT",
                                             "sub/in.fnt",
                                             "SUB\\NEW.FNT",
                                             "NOWHERE\\X.FNT",
                                             "NEW.FNT",
                                             "n2",
                                             std::string(59, 'W') + ".FNT",
                                             std::string(70, 'z')};

constexpr const char* ARROWS[] = {"Up", "Down", "Left", "Right"};

// Random keys never type these: a name that begins with one is absolute and
// a Save could then write outside the working directory.
constexpr uint8_t SEPARATORS[] = {'/', '\\'};

struct Modifier {
  uint8_t bits;
  const char* prefix;  // of a key line
  const char* hold;    // of hold and release lines
};

constexpr Modifier MODIFIERS[] = {{KBD_LEFT_SHIFT, "Shift+", "shift"},
                                  {KBD_RIGHT_SHIFT, "RShift+", "rshift"},
                                  {KBD_CTRL, "Ctrl+", "ctrl"},
                                  {KBD_ALT, "Alt+", "alt"}};

class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {
    for (const char* name : KEY_NAMES) names_[key_scan_by_name(name)] = name;
  }

  Script make(uint64_t inputs) {
    while (total_ < inputs) step();
    if (held_ != 0) add(std::string("release ") + held_name_, 0);
    return std::move(script_);
  }

 private:
  void add(std::string text, uint64_t inputs) {
    script_.lines.push_back({std::move(text), inputs});
    total_ += inputs;
    if (inputs > 0 && held_ != 0 && --held_left_ == 0) {
      script_.lines.push_back({std::string("release ") + held_name_, 0});
      held_ = 0;
    }
  }

  int below(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(int percent) { return below(100) < percent; }

  void step() {
    const int roll = below(100);
    if (roll < 32)
      random_key();
    else if (roll < 54)
      command_letter();
    else if (roll < 62)
      add("key Enter", 1);
    else if (roll < 66)
      add(chance(25) ? "key Shift+Esc" : "key Esc", 1);
    else if (roll < 74)
      add(std::string("key ") + ARROWS[below(4)], 1);
    else if (roll < 84)
      move();
    else if (roll < 92)
      button();
    else if (roll < 94)
      idle();
    else if (roll < 96)
      shift_stretch();
    else
      file_name();
  }

  // A key of the whole BIOS table with a random modifier, written as a key
  // line where the key has a name and as a raw key word otherwise.
  void random_key() {
    for (;;) {
      const auto scan = static_cast<uint8_t>(between(1, KEY_SCAN_DEL));
      const int m = below(100);
      const uint8_t bits = m < 55   ? 0
                           : m < 75 ? KBD_LEFT_SHIFT
                           : m < 80 ? KBD_RIGHT_SHIFT
                           : m < 92 ? KBD_CTRL
                                    : KBD_ALT;
      const uint16_t word = key_word(scan, static_cast<uint8_t>(bits | held_));
      const auto character = static_cast<uint8_t>(word & 0xFF);
      if (std::memchr(SEPARATORS, character, sizeof SEPARATORS) != nullptr) continue;
      std::string name = names_[scan];
      if (name.empty()) {
        const uint8_t plain = static_cast<uint8_t>(key_word(scan, 0) & 0xFF);
        uint8_t found = 0;
        bool shifted = false;
        if (plain > 0x20 && plain < 0x7F &&
            key_scan_for_char(static_cast<char>(plain), found, shifted) && found == scan &&
            !shifted) {
          name = std::string(1, static_cast<char>(plain));
        }
      }
      if (!name.empty()) {
        std::string prefixes;
        for (const Modifier& mod : MODIFIERS) {
          if (bits & mod.bits) prefixes += mod.prefix;
        }
        add("key " + prefixes + name, 1);
        return;
      }
      if (word == KEY_WORD_NONE) continue;
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(word));
      const Modifier* extra = nullptr;
      for (const Modifier& mod : MODIFIERS) {
        if ((bits & mod.bits) && !(held_ & mod.bits)) extra = &mod;
      }
      if (extra != nullptr) script_.lines.push_back({std::string("hold ") + extra->hold, 0});
      add(std::string("keyword ") + hex, 1);
      if (extra != nullptr) script_.lines.push_back({std::string("release ") + extra->hold, 0});
      return;
    }
  }

  // A letter that means something in some menu, in either case. Y right
  // after Q is rare, since File, Quit, Yes ends the program (the run then
  // starts it again).
  void command_letter() {
    char c = COMMAND_LETTERS[below(static_cast<int>(sizeof COMMAND_LETTERS - 1))];
    if (c == 'Y' && last_letter_ == 'Q' && !chance(3)) c = 'N';
    last_letter_ = c;
    if (c >= 'A' && c <= 'Z' && chance(30)) c = static_cast<char>(c - 'A' + 'a');
    add(std::string("key ") + c, 1);
  }

  void idle() {
    const int polls = between(1, 4);
    add("idle " + std::to_string(polls), static_cast<uint64_t>(polls));
  }

  // Relative motion, or the pointer to a pixel of the screen: with the
  // extras a point line points (and a drag draws with the pen), without
  // them it is the captured mouse's motion to there.
  void move() {
    if (chance(50)) {
      add("point " + std::to_string(below(640)) + " " + std::to_string(below(480)), 1);
      return;
    }
    const int reach = chance(75) ? 24 : 600;
    add("move " + std::to_string(between(-reach, reach)) + " " +
            std::to_string(between(-reach, reach)),
        1);
  }

  void button() {
    const char* side = chance(65) ? "left" : "right";
    const int kind = below(3);
    if (kind == 0)
      add(std::string("click ") + side, 2);
    else if (kind == 1)
      add(std::string("down ") + side, 1);
    else
      add(std::string("up ") + side, 1);
  }

  void shift_stretch() {
    if (held_ != 0) return;
    held_ = chance(75) ? KBD_LEFT_SHIFT : KBD_RIGHT_SHIFT;
    held_name_ = held_ == KBD_LEFT_SHIFT ? "shift" : "rshift";
    held_left_ = between(2, 12);
    script_.lines.push_back({std::string("hold ") + held_name_, 0});
  }

  void file_name() {
    const std::string& name =
        FILE_NAMES[static_cast<size_t>(below(static_cast<int>(FILE_NAMES.size())))];
    add("type " + name, name.size());
    if (chance(70)) add("key Enter", 1);
  }

  std::mt19937_64 rng_;
  Script script_;
  uint64_t total_ = 0;
  std::array<std::string, 256> names_{};
  uint8_t held_ = 0;
  const char* held_name_ = "";
  int held_left_ = 0;
  char last_letter_ = 0;
};

// ---------------------------------------------------------------- the child

constexpr uint32_t STALL_READS = 1000000;
// Far longer than any input takes, even under the sanitizers: a program that
// spins is stopped after this much processor time, and one that blocks (on a
// FIFO, say) after the longer wall-clock time, which a busy machine stretches.
constexpr int SPIN_SECONDS = 5;
constexpr unsigned BLOCKED_SECONDS = 30;
constexpr int EXIT_REPORTED = 10;
constexpr size_t DETAIL_BYTES = 4096;

struct Shared {
  Verdict verdict;
  bool reported;
  uint64_t inputs;
  uint64_t menu_checks;
  char detail[DETAIL_BYTES];
};

Shared* shared = nullptr;
HostOps checked_ops{};
void (*headless_poll)() = nullptr;

// Ends the child through exit, so that the leak checker and coverage counters
// see the run as they would see a run of the binary.
[[noreturn]] void report(Verdict verdict, const std::string& detail) {
  shared->verdict = verdict;
  std::snprintf(shared->detail, sizeof shared->detail, "%s", detail.c_str());
  shared->reported = true;
  std::exit(verdict == Verdict::passed ? 0 : EXIT_REPORTED);
}

// The first canvas byte that is neither 0 nor 1, or -1.
int first_bad_canvas_byte() {
  if (canvas == nullptr) return -1;
  constexpr uint64_t HIGH_BITS = 0xFEFEFEFEFEFEFEFEull;
  for (uint32_t offset = 0; offset < CANVAS_BYTES; offset += 8) {
    uint64_t word = 0;
    std::memcpy(&word, canvas + offset, sizeof word);
    if ((word & HIGH_BITS) == 0) continue;
    for (uint32_t i = offset; i < offset + 8; ++i) {
      if (canvas[i] > 1) return static_cast<int>(i);
    }
  }
  return -1;
}

void check_canvas() {
  const int bad = first_bad_canvas_byte();
  if (bad < 0) return;
  std::ostringstream s;
  s << "canvas byte " << bad << " (dot " << bad % CANVAS_STRIDE << ", " << bad / CANVAS_STRIDE
    << ") holds " << static_cast<int>(canvas[bad]);
  report(Verdict::bad_canvas, s.str());
}

// At every shift-state read, before the script moves on: the previous input
// has been handled completely.
void on_poll() {
  const itimerval spin = {{0, 0}, {SPIN_SECONDS, 0}};
  setitimer(ITIMER_PROF, &spin, nullptr);
  alarm(BLOCKED_SECONDS);
  check_canvas();
  if (headless_script_done()) report(Verdict::passed, "");
  ++shared->inputs;
  headless_poll();
}

void on_stall() {
  report(Verdict::stalled, "the program read its input 1000000 times without a shift-state read");
}

// At every pass of the main menu loop. A pass that follows a single poll of
// the main menu itself (a motion, an ignored key, Esc) needs no look; after
// more polls a command or the popup has run and control is back.
uint64_t inputs_at_last_pass = 0;
bool first_pass = true;

void on_main_menu() {
  const bool back = first_pass || shared->inputs > inputs_at_last_pass + 1;
  first_pass = false;
  inputs_at_last_pass = shared->inputs;
  if (!back) return;
  ++shared->menu_checks;
  const Rect& b = grid.cursor_bounds;
  if (b.x0 != 0 || b.y0 != 0 || b.x1 != CANVAS_WIDTH || b.y1 != CANVAS_HEIGHT ||
      grid.cursor_x < 0 || grid.cursor_x >= CANVAS_WIDTH || grid.cursor_y < 0 ||
      grid.cursor_y >= CANVAS_HEIGHT) {
    std::ostringstream s;
    s << "cursor (" << grid.cursor_x << ", " << grid.cursor_y << ") with bounds " << b.x0 << ", "
      << b.y0 << ", " << b.x1 << ", " << b.y1;
    report(Verdict::bad_cursor, s.str());
  }
  const ::testing::AssertionResult screen = editor_area_matches_redraw();
  if (!screen) report(Verdict::bad_screen, screen.message());
}

[[noreturn]] void run_child(const std::string& text, const fs::path& dir, int log_fd) {
  dup2(log_fd, STDOUT_FILENO);
  dup2(log_fd, STDERR_FILENO);
  if (chdir(dir.c_str()) != 0) report(Verdict::ended, "cannot enter the working directory");
  // No PIXOR.CFG of the user's own: a folder that does not exist.
  setenv("XDG_CONFIG_HOME", (dir / ".no-user-config").c_str(), 1);
  reset_program_state();
  char error[256] = "";
  if (!headless_start(text.c_str(), error, sizeof error)) {
    report(Verdict::ended, std::string("the script does not parse: ") + error);
  }
  headless_poll = host().poll;
  checked_ops = host();
  checked_ops.poll = on_poll;
  host_install(&checked_ops);
  host_watch_reads(STALL_READS, on_stall);
  main_menu_observer = on_main_menu;
  char program[] = "pixor";
  char* argv[] = {program, nullptr};
  for (;;) {
    first_pass = true;
    const int status = pixor_main(1, argv);
    if (status != 0) report(Verdict::ended, "pixor_main returned " + std::to_string(status));
    // Quit was confirmed: start again, as a user would, with the rest of the script.
  }
}

std::string slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 37 + seed);
  return b;
}

}  // namespace

// ---------------------------------------------------------------- interface

uint64_t Script::inputs(size_t line_count) const {
  uint64_t n = 0;
  for (size_t i = 0; i < line_count && i < lines.size(); ++i) n += lines[i].inputs;
  return n;
}

std::string Script::text(size_t line_count) const {
  std::string t = no_mouse ? "nomouse\n" : "";
  for (size_t i = 0; i < line_count && i < lines.size(); ++i) t += lines[i].text + "\n";
  return t;
}

Script generate(uint64_t seed, uint64_t inputs) { return Generator(seed).make(inputs); }

const char* verdict_name(Verdict v) {
  switch (v) {
    case Verdict::passed: return "passed";
    case Verdict::bad_canvas: return "a canvas byte is neither 0 nor 1";
    case Verdict::bad_screen: return "the editor area differs from a fresh redraw";
    case Verdict::bad_cursor: return "the cursor or its bounds are wrong in the main menu";
    case Verdict::stalled: return "stalled";
    case Verdict::hung: return "hung";
    case Verdict::crashed: return "crashed";
    case Verdict::ended: return "ended unexpectedly";
  }
  return "?";
}

void place_fixture(const fs::path& dir, const Script& script) {
  write_file(dir / "FONT.FNT", pattern(FONT_BYTES, 5));
  write_file(dir / "SHORT.FNT", pattern(FONT_BYTES - 1, 9));
  write_file(dir / "EMPTY.FNT", {});
  write_file(dir / "LONG.FNT", pattern(4096, 11));
  fs::create_directory(dir / "DIR.FNT");
  mkfifo((dir / "PIPE.FNT").c_str(), 0644);
  fs::create_directory(dir / "SUB");
  write_file(dir / "SUB" / "IN.FNT", pattern(FONT_BYTES, 13));
  if (!script.config.empty()) {
    std::ofstream f(dir / "PIXOR.CFG", std::ios::binary);
    f << script.config;
  }
}

std::string fixture_description(const Script& script) {
  std::string d =
      "working directory: FONT.FNT and SUB/IN.FNT (752 bytes), SHORT.FNT (751), EMPTY.FNT (0), "
      "LONG.FNT (4096), DIR.FNT (a directory), PIPE.FNT (a FIFO)";
  if (!script.config.empty()) d += "; PIXOR.CFG:\n" + script.config;
  return d;
}

Outcome run(const Script& script, size_t line_count) {
  if (shared == nullptr) {
    void* memory =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return {Verdict::ended, 0, 0, "mmap failed", ""};
    shared = static_cast<Shared*>(memory);
  }
  *shared = Shared{};
  char pattern_text[] = "/tmp/pixor-random-XXXXXX";
  const fs::path root = mkdtemp(pattern_text);
  const fs::path work = root / "work";
  fs::create_directory(work);
  place_fixture(work, script);
  const fs::path log_path = root / "log.txt";
  const int log_fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string text = script.text(line_count);

  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) run_child(text, work, log_fd);
  close(log_fd);
  int status = 0;
  waitpid(child, &status, 0);

  Outcome o;
  o.inputs = shared->inputs;
  o.menu_checks = shared->menu_checks;
  o.log = slurp(log_path);
  if (shared->reported && !(shared->verdict == Verdict::passed && status != 0)) {
    o.verdict = shared->verdict;
    o.detail = shared->detail;
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGPROF) {
    o.verdict = Verdict::hung;
    o.detail = "no poll in " + std::to_string(SPIN_SECONDS) + " s of processor time";
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    o.verdict = Verdict::hung;
    o.detail = "no poll in " + std::to_string(BLOCKED_SECONDS) + " s";
  } else {
    o.verdict = Verdict::crashed;
    o.detail = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                   : "exit status " + std::to_string(WEXITSTATUS(status));
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return o;
}

size_t shortest_failing_prefix(const Script& script, const Outcome& failure) {
  // Up to the line of the input that was being handled when the run stopped.
  size_t hi = 0;
  for (uint64_t n = 0; hi < script.lines.size() && n < failure.inputs;)
    n += script.lines[hi++].inputs;
  size_t lo = 0;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (run(script, mid).failed())
      hi = mid;
    else
      lo = mid + 1;
  }
  return hi;
}

Script reduce(const Script& script, Verdict verdict, int runs) {
  Script best = script;
  for (size_t chunk = best.lines.size() / 2; chunk >= 1 && runs > 0; chunk /= 2) {
    for (size_t start = 0; start < best.lines.size() && runs > 0;) {
      Script trial = best;
      const auto first = trial.lines.begin() + static_cast<std::ptrdiff_t>(start);
      const size_t n = std::min(chunk, trial.lines.size() - start);
      trial.lines.erase(first, first + static_cast<std::ptrdiff_t>(n));
      --runs;
      if (run(trial, trial.lines.size()).verdict == verdict) {
        best = std::move(trial);
      } else {
        start += n;
      }
    }
  }
  return best;
}

}  // namespace random_session
