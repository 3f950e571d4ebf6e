// A user's session with the real pixor binary in its SDL window, in an Xvfb
// server of the test's own: xdotool types and clicks, the test reads the
// window's pixels from the server's screen file to keep pace with the program,
// and at the end checks the saved font and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/vga.h"
#include "support/session.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using session::Canvas;
using session::Shot;

// Long enough for one step on a loaded machine under the sanitizers; a step
// normally shows within a few tens of milliseconds.
constexpr auto STEP_LIMIT = std::chrono::seconds(15);
constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 480;
constexpr int MICKEYS_PER_DOT = 8;  // at the default mouse speed
constexpr int UNKNOWN_COLOUR = 255;

const char MAIN_ROW[] = "File  Dot  Edit  Option";
const char DOT_ROW[] = "on:[Enter] or [Z]   off:[Shift]+[Enter] or [X]";
const char EDIT_ROW[] = "Copy  Move  H_mirror  V_mirror  Fill  Delete";
const char FILE_ROW[] = "Load  Save  Ms-dos  Quit  Initialize";

// Xvfb with -fbdir keeps its screen in a file in the XWD format: a header of
// big-endian 32-bit fields, a colour map of 12-byte entries, then the pixels.
enum XwdField {
  XWD_HEADER_SIZE = 0,
  XWD_WIDTH = 4,
  XWD_HEIGHT = 5,
  XWD_BYTE_ORDER = 7,
  XWD_BITS_PER_PIXEL = 11,
  XWD_BYTES_PER_LINE = 12,
  XWD_RED_MASK = 14,
  XWD_COLOURS = 19,
  XWD_FIELDS = 25,
};
constexpr size_t XWD_COLOUR_BYTES = 12;

class XServer {
 public:
  ~XServer() { stop(); }

  // Starts Xvfb on a display number it picks itself; the server dies with the
  // test process, even when that crashes.
  bool start(const fs::path& fb_dir) {
    pid_ = xvfb_start({"-fbdir", fb_dir.string()}, display_);
    if (pid_ < 0) return false;
    return map_screen(fb_dir / "Xvfb_screen0");
  }

  void stop() {
    if (map_ != nullptr) munmap(map_, map_bytes_);
    map_ = nullptr;
    xvfb_stop(pid_);
    pid_ = -1;
  }

  const std::string& display() const { return display_; }
  int width() const { return width_; }
  int height() const { return height_; }

  uint32_t rgb(int x, int y) const {
    const uint8_t* p = pixels_ + size_t(y) * bytes_per_line_ + size_t(x) * 4;
    const uint32_t v = lsb_first_ ? uint32_t(p[0] | p[1] << 8 | p[2] << 16)
                                  : uint32_t(p[3] | p[2] << 8 | p[1] << 16);
    return v & 0xFFFFFF;
  }

 private:
  bool map_screen(const fs::path& file) {
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat st = {};
    fstat(fd, &st);
    map_bytes_ = size_t(st.st_size);
    void* map = mmap(nullptr, map_bytes_, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED || map_bytes_ < XWD_FIELDS * 4) return false;
    map_ = static_cast<uint8_t*>(map);
    uint32_t field[XWD_FIELDS];
    for (int i = 0; i < XWD_FIELDS; ++i) {
      const uint8_t* b = map_ + 4 * i;
      field[i] = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    width_ = int(field[XWD_WIDTH]);
    height_ = int(field[XWD_HEIGHT]);
    bytes_per_line_ = field[XWD_BYTES_PER_LINE];
    lsb_first_ = field[XWD_BYTE_ORDER] == 0;
    pixels_ = map_ + field[XWD_HEADER_SIZE] + field[XWD_COLOURS] * XWD_COLOUR_BYTES;
    return field[XWD_BITS_PER_PIXEL] == 32 && field[XWD_RED_MASK] == 0xFF0000 &&
           bytes_per_line_ >= size_t(width_) * 4 &&
           pixels_ + size_t(height_) * bytes_per_line_ <= map_ + map_bytes_;
  }

  pid_t pid_ = -1;
  std::string display_;
  uint8_t* map_ = nullptr;
  size_t map_bytes_ = 0;
  const uint8_t* pixels_ = nullptr;
  size_t bytes_per_line_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool lsb_first_ = true;
};

std::string repeat(const std::string& key, int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += " " + key;
  return keys;
}

int colour_index(uint32_t rgb) {
  for (int i = 0; i < 16; ++i)
    if (vga_palette_rgb[i] == rgb) return i;
  return UNKNOWN_COLOUR;
}

// The command bar shows title and row; with whole_row false, row need only
// begin the second row.
testing::AssertionResult bar_is(const Shot& shot, const std::string& title, const std::string& row,
                                bool whole_row = true) {
  const std::string shown_title = session::bar_row(shot, 0);
  const std::string shown_row = session::bar_row(shot, 1);
  const bool row_ok = whole_row ? shown_row == row : shown_row.rfind(row, 0) == 0;
  if (shown_title == title && row_ok) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "the bar shows \"" << shown_title << "\" / \"" << shown_row << "\"";
}

testing::AssertionResult main_menu(const Shot& shot) {
  const std::string title = session::bar_row(shot, 0);
  if (title.find("  Pixor  Version 0.50  ") == std::string::npos) {
    return testing::AssertionFailure() << "the bar's title is \"" << title << "\"";
  }
  return bar_is(shot, title, MAIN_ROW);
}

// Success when both are; else the first failure.
testing::AssertionResult both(const testing::AssertionResult& a,
                              const testing::AssertionResult& b) {
  return a ? b : a;
}

class DesktopSession : public testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/pixor_desktop_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    root_ = dir;
    work_ = root_ / "work";
    fs::create_directory(work_);
    fs::create_directory(root_ / "fb");
    ASSERT_TRUE(x_.start(root_ / "fb")) << "Xvfb did not start";
  }

  void TearDown() override {
    if (pixor_ > 0) {
      kill(pixor_, SIGKILL);
      waitpid(pixor_, nullptr, 0);
    }
    x_.stop();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Starts pixor with the SDL host in the empty working directory (with
  // option, when given) and waits for its window.
  void start_pixor(const char* option = nullptr) {
    const fs::path log = root_ / "pixor.log";
    pixor_ = fork();
    if (pixor_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (chdir(work_.c_str()) != 0) _exit(126);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(out, 2);
      setenv("DISPLAY", x_.display().c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      // Under the sanitizers, SDL's system libraries (D-Bus, the X input
      // method) leave blocks at exit and unload before the leak check, which
      // would turn the exit status into the checker's; they are not Pixor's.
      const char* lsan = std::getenv("LSAN_OPTIONS");
      const std::string options = std::string(lsan != nullptr ? lsan : "") + ":detect_leaks=0";
      setenv("LSAN_OPTIONS", options.c_str(), 1);
      unsetenv("PIXOR_SCRIPT");
      unsetenv("PIXOR_TRACE");
      // No PIXOR.CFG of the user's own.
      setenv("XDG_CONFIG_HOME", (work_ / "no-config").c_str(), 1);
      execl(PIXOR_BINARY, "pixor", option, static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(pixor_, 0);
    const auto end = std::chrono::steady_clock::now() + STEP_LIMIT;
    while (window_.empty() && std::chrono::steady_clock::now() < end && running()) {
      window_ = xdo("search --onlyvisible --name '^Pixor - '");
      if (window_.empty()) usleep(50000);
    }
    ASSERT_FALSE(window_.empty()) << "no window\n" << log_text();
  }

  // Finds where the window shows the picture: centred, at a whole scale.
  testing::AssertionResult locate_picture() {
    const std::string geometry = xdo("getwindowgeometry --shell " + window_);
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(geometry.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &w, &h) !=
        4) {
      return testing::AssertionFailure() << "no geometry: " << geometry;
    }
    scale_ = std::min(w / SCREEN_W, h / SCREEN_H);
    left_ = x + (w - SCREEN_W * scale_) / 2;
    top_ = y + (h - SCREEN_H * scale_) / 2;
    if (scale_ < 1 || left_ < 0 || top_ < 0 || left_ + SCREEN_W * scale_ > x_.width() ||
        top_ + SCREEN_H * scale_ > x_.height()) {
      scale_ = 0;
      return testing::AssertionFailure() << "the picture is not wholly on the screen: " << geometry;
    }
    return testing::AssertionSuccess();
  }

  bool running() {
    if (pixor_ <= 0) return false;
    int status = 0;
    if (waitpid(pixor_, &status, WNOHANG) != pixor_) return true;
    pixor_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }

  std::string log_text() const {
    std::ifstream in(root_ / "pixor.log");
    return "pixor's output:\n" + std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string xdo(const std::string& args) const { return xdotool(x_.display(), args); }

  // Keys to the focused window, paced so that a program that lags behind
  // finds them all in the BIOS buffer: no burst here is longer than it.
  void keys(const std::string& names) const { xdo("key --delay 40 " + names); }

  // The system pointer on the centre of grid dot (x, y), and on pixel (x, y)
  // of the picture.
  void point_dot(int x, int y) const { point(22 + 4 * x, 152 + 4 * y); }
  void point(int x, int y) const {
    xdo("mousemove " + std::to_string(left_ + scale_ * x + scale_ / 2) + " " +
        std::to_string(top_ + scale_ * y + scale_ / 2));
  }

  void move_dots(int dx, int dy) const {
    const int px = MICKEYS_PER_DOT * scale_;
    xdo("mousemove_relative -- " + std::to_string(dx * px) + " " + std::to_string(dy * px));
  }

  // The program's screen as the window shows it, in VGA colour indices; all
  // black while the picture has not been found.
  Shot grab() const {
    Shot shot;
    shot.width = SCREEN_W;
    shot.height = SCREEN_H;
    shot.pixels.resize(size_t(SCREEN_W) * SCREEN_H);
    if (scale_ == 0) return shot;
    for (int y = 0; y < SCREEN_H; ++y)
      for (int x = 0; x < SCREEN_W; ++x)
        shot.pixels[size_t(y) * SCREEN_W + x] =
            uint8_t(colour_index(x_.rgb(left_ + scale_ * x, top_ + scale_ * y)));
    return shot;
  }

  // Waits until the window shows what check wants, which is how the test
  // knows that the program has taken the input before it sends more.
  testing::AssertionResult step(const std::string& what,
                                const std::function<testing::AssertionResult(const Shot&)>& check) {
    const auto end = std::chrono::steady_clock::now() + STEP_LIMIT;
    testing::AssertionResult last = testing::AssertionFailure();
    while (std::chrono::steady_clock::now() < end) {
      last = check(grab());
      if (last) return last;
      if (!running()) {
        return testing::AssertionFailure()
               << what << ": pixor ended with status " << status_ << "\n"
               << log_text();
      }
      usleep(20000);
    }
    return testing::AssertionFailure() << what << " did not show: " << last.message() << "\n"
                                       << log_text();
  }

  // Waits for the window's title to read title; false when it never does.
  bool wait_for_title(const std::string& title) const {
    const auto end = std::chrono::steady_clock::now() + STEP_LIMIT;
    while (xdo("getwindowname " + window_) != title) {
      if (std::chrono::steady_clock::now() >= end) return false;
      usleep(20000);
    }
    return true;
  }

  // Waits for the program to end; its exit status, or -1 when it did not end.
  int wait_for_exit() {
    const auto end = std::chrono::steady_clock::now() + STEP_LIMIT;
    while (running() && std::chrono::steady_clock::now() < end) usleep(20000);
    return pixor_ > 0 ? -1 : status_;
  }

  XServer x_;
  fs::path root_;
  fs::path work_;
  pid_t pixor_ = -1;
  int status_ = -1;
  std::string window_;
  int scale_ = 0;  // 0 until the picture is found
  int left_ = 0;
  int top_ = 0;
};

TEST_F(DesktopSession, dots_by_keys_and_drag_and_a_copy_are_saved_then_quit_ends_with_0) {
  Canvas want = Canvas::of_font(session::default_font());
  // The session draws where the built-in '!' is blank (its two left columns
  // and its row 6), so that every step changes what the window shows.
  for (int y = 0; y < 8; ++y) ASSERT_FALSE(want.dot[y][8] || want.dot[y][9]) << y;
  ASSERT_FALSE(want.dot[6][10]);

  ASSERT_NO_FATAL_FAILURE(start_pixor());
  // The window's size and place settle before the editor appears.
  ASSERT_TRUE(step("the editor with the built-in font", [&](const Shot&) {
    const testing::AssertionResult located = locate_picture();
    if (!located) return located;
    const Shot now = grab();
    return both(main_menu(now), session::shows(now, want));
  }));
  xdo("windowfocus --sync " + window_);
  xdo("mousemove --window " + window_ + " 640 480");
  xdo("click 1");
  ASSERT_TRUE(wait_for_title("Pixor - no name - Ctrl+F10 releases the mouse"))
      << "the click did not capture the mouse";

  keys("d");
  ASSERT_TRUE(step("Dot mode", [&](const Shot& s) { return bar_is(s, "Dot", DOT_ROW); }));
  keys(repeat("Right", 8) + " Down z");
  want.dot[1][8] = 1;
  ASSERT_TRUE(
      step("the dot set by key at (8,1)", [&](const Shot& s) { return session::shows(s, want); }));
  EXPECT_TRUE(wait_for_title("Pixor - no name * - Ctrl+F10 releases the mouse"))
      << "the title marks the changed font";
  keys("Down Down Z");
  want.dot[3][8] = 1;
  ASSERT_TRUE(
      step("the dot set by key at (8,3)", [&](const Shot& s) { return session::shows(s, want); }));

  // The left button goes down on (8,3), already set; one dot a move, down to
  // (8,6) and then right to (10,6).
  xdo("mousedown 1");
  struct Move {
    int dx, dy;
  };
  const Move trail[] = {{0, 1}, {0, 1}, {0, 1}, {1, 0}, {1, 0}};
  int x = 8;
  int y = 3;
  for (const Move& m : trail) {
    move_dots(m.dx, m.dy);
    x += m.dx;
    y += m.dy;
    want.dot[y][x] = 1;
    ASSERT_TRUE(step("the trail at (" + std::to_string(x) + "," + std::to_string(y) + ")",
                     [&](const Shot& s) { return session::shows(s, want); }));
  }
  xdo("mouseup 1");
  keys("Escape");
  ASSERT_TRUE(step("the main menu after Dot mode", main_menu));

  // Copy of the block from (10,6) to (8,0), placed eight dots to the right:
  // over the left half of '"', whose dots there are overwritten.
  keys("e c");
  ASSERT_TRUE(
      step("the selection", [&](const Shot& s) { return bar_is(s, "Copy", "End (or Enter)"); }));
  keys("Left Left" + repeat("Up", 6) + " Return");
  ASSERT_TRUE(
      step("placing", [&](const Shot& s) { return bar_is(s, "Copy", "Place (or Enter)"); }));
  keys(repeat("Right", 8) + " Return");
  const Canvas before = want;
  for (int j = 0; j <= 6; ++j)
    for (int i = 0; i <= 2; ++i) want.dot[j][16 + i] = before.dot[j][8 + i];
  ASSERT_NE(want, before);
  ASSERT_TRUE(step("the copy", [&](const Shot& s) {
    return both(bar_is(s, "Edit", EDIT_ROW), session::shows(s, want));
  }));
  keys("Escape");
  // Nothing left of the frames; the pointer on the destination's top left.
  ASSERT_TRUE(step("the main menu after the copy", [&](const Shot& s) {
    return both(main_menu(s), session::editor_is(s, want, 16, 0));
  }));

  keys("f s");
  ASSERT_TRUE(step("the Save prompt",
                   [&](const Shot& s) { return bar_is(s, "Save", "filename? ", false); }));
  xdo("type --delay 40 session.fnt");
  keys("Return");
  const fs::path saved = work_ / "SESSION.FNT";
  ASSERT_TRUE(step("the File menu after saving", [&](const Shot& s) {
    std::error_code error;
    if (fs::file_size(saved, error) != 752) return testing::AssertionFailure() << "no SESSION.FNT";
    return bar_is(s, "File", FILE_ROW);
  }));
  EXPECT_TRUE(wait_for_title("Pixor - SESSION.FNT - Ctrl+F10 releases the mouse"))
      << "the title names the saved font, unchanged";
  keys("q");
  ASSERT_TRUE(
      step("the quit question", [&](const Shot& s) { return bar_is(s, "Quit OK?", "No  Yes"); }));
  keys("y");
  EXPECT_EQ(wait_for_exit(), 0) << log_text();

  std::ifstream in(saved, std::ios::binary);
  const session::Bytes bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, want.font());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(work_)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"SESSION.FNT"});
}

// With --extras the window captures nothing: the first click on a dot
// draws it, a fast drag draws the whole line, the right button erases,
// Ctrl+Z takes back the drag, and a click on "Edit" opens the Edit menu.
TEST_F(DesktopSession, with_the_extras_the_mouse_is_a_pen_without_a_capture_click) {
  Canvas want = Canvas::of_font(session::default_font());
  ASSERT_NO_FATAL_FAILURE(start_pixor("--extras"));
  ASSERT_TRUE(step("the editor", [&](const Shot&) {
    const testing::AssertionResult located = locate_picture();
    if (!located) return located;
    return session::shows(grab(), want);
  }));
  xdo("windowfocus --sync " + window_);
  ASSERT_FALSE(xdo("getwindowname " + window_).ends_with("capture the mouse"));

  point_dot(40, 9);
  xdo("click 1");
  want.dot[9][40] = !want.dot[9][40];
  ASSERT_TRUE(step("the clicked dot", [&](const Shot& s) { return session::shows(s, want); }));

  // A row of the built-in font blank from dot 0 to 40, below the clicked dot.
  const Canvas one_dot = want;
  int row = 10;
  while (row < 48 && std::any_of(want.dot[row].begin(), want.dot[row].begin() + 41,
                                 [](uint8_t d) { return d != 0; }))
    ++row;
  ASSERT_LT(row, 48);
  point_dot(0, row);
  xdo("mousedown 1");
  point_dot(40, row);
  xdo("mouseup 1");
  for (int x = 0; x <= 40; ++x) want.dot[row][x] = 1;
  ASSERT_TRUE(step("the dragged line", [&](const Shot& s) { return session::shows(s, want); }));

  point_dot(20, row);
  xdo("click 3");
  want.dot[row][20] = 0;
  ASSERT_TRUE(step("the erased dot", [&](const Shot& s) { return session::shows(s, want); }));
  keys("ctrl+z ctrl+z");
  ASSERT_TRUE(step("the drag undone", [&](const Shot& s) { return session::shows(s, one_dot); }));

  point(92, 14);  // "Edit" in "File  Dot  Edit  Option"
  xdo("click 1");
  ASSERT_TRUE(step("the Edit menu", [&](const Shot& s) {
    return bar_is(s, "Edit", "Copy  Move  H_mirror  V_mirror  Fill  Delete", false);
  }));
  keys("Escape f q");
  ASSERT_TRUE(step("the quit question",
                   [&](const Shot& s) { return bar_is(s, "Font changed. Quit OK?", "No  Yes"); }));
  keys("y");
  EXPECT_EQ(wait_for_exit(), 0) << log_text();
}

}  // namespace
