// The SDL host in a private Xvfb server, driven with xdotool: typed keys, the
// modifiers, clicks and motion must reach the BIOS keyboard and the mouse
// driver, and the window must show the planes and ask before it closes.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "host/sdl_host.h"
#include "platform/dos_exec.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/rescue.h"
#include "platform/timer.h"
#include "platform/vga.h"
#include "support/state.h"
#include "support/xvfb.h"

// Last: Xlib's header defines names (None, Status, True) that clash with those above.
#include <SDL_syswm.h>

namespace {

// SDL's system libraries (D-Bus, the X input method) keep memory to the end of
// the process and unload before the leak check; their blocks are not Pixor's.
void ignore_library_leaks(bool ignore) {
#ifdef __SANITIZE_ADDRESS__
  if (ignore) {
    __lsan_disable();
  } else {
    __lsan_enable();
  }
#else
  (void)ignore;
#endif
}

constexpr auto WAIT_LIMIT = std::chrono::seconds(5);
constexpr uint16_t SEQ_MAP_MASK = 2;

pid_t xvfb_pid = -1;

void stop_xvfb() {
  xvfb_stop(xvfb_pid);
  xvfb_pid = -1;
}

// Starts the tests' X server once and points DISPLAY at it.
bool start_xvfb() {
  if (xvfb_pid > 0) return true;
  std::string display;
  xvfb_pid = xvfb_start({}, display);
  if (xvfb_pid < 0) return false;
  std::atexit(stop_xvfb);
  setenv("DISPLAY", display.c_str(), 1);
  return true;
}

std::string xdo(const std::string& args) { return xdotool("", args); }

// The quit question: SDL shows it as a top-level window without a class, which
// xdotool's name search misses. "" when none appears in time.
std::string question_box() {
  const std::string root = xdo("search --maxdepth 0 --name ''");
  const auto end = std::chrono::steady_clock::now() + WAIT_LIMIT;
  while (std::chrono::steady_clock::now() < end) {
    const std::string ids = xdo("search --onlyvisible --maxdepth 1 --classname '^$'") + "\n";
    for (size_t at = 0, nl = 0; (nl = ids.find('\n', at)) != std::string::npos; at = nl + 1) {
      const std::string id = ids.substr(at, nl - at);
      if (!id.empty() && id != root) return id;
    }
    usleep(50000);
  }
  return "";
}

// Wakes a host that sleeps until the next SDL event.
void wake_host() {
  SDL_Event wake = {};
  wake.type = SDL_USEREVENT;
  SDL_PushEvent(&wake);
}

// Polls the host, as the program does, until done() holds or time runs out.
// What done() looks at (a window's title, another process) need not come with
// an SDL event, so each poll is woken.
bool poll_until(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + WAIT_LIMIT;
  while (std::chrono::steady_clock::now() < end) {
    wake_host();
    bios_kbd_shift_state();
    if (done()) return true;
  }
  return false;
}

std::vector<uint16_t> read_keys(size_t count) {
  std::vector<uint16_t> words;
  poll_until([&] {
    while (bios_kbd_available()) words.push_back(bios_kbd_read());
    return words.size() >= count;
  });
  return words;
}

uint16_t mouse_buttons() {
  MouseRegs regs = {3, 0, 0, 0};
  mouse_driver_int33(regs);
  return regs.bx;
}

// Sets the pixel at (x, y) to colour in the freshly cleared planes.
void plot(int x, int y, uint8_t colour) {
  vga_outw(VGA_SEQ_PORT, uint16_t(colour << 8 | SEQ_MAP_MASK));
  vga_write(uint16_t(y * 80 + x / 8), uint8_t(0x80 >> (x % 8)));
}

// Writes bits into the planes of the mask at a byte of video memory.
void poke(int y, int x_byte, uint8_t planes, uint8_t bits) {
  vga_outw(VGA_SEQ_PORT, uint16_t(planes << 8 | SEQ_MAP_MASK));
  vga_write(uint16_t(y * 80 + x_byte), bits);
}

// Waits up to limit for child to end, and kills it after; false when it had
// to be killed. status gets its wait status either way.
bool wait_for_child(pid_t child, std::chrono::seconds limit, int& status) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return false;
    }
    usleep(10000);
  }
  return true;
}

// What fn writes to the standard error stream.
std::string stderr_of(const std::function<void()>& fn) {
  std::fflush(stderr);
  std::FILE* capture = std::tmpfile();
  if (capture == nullptr) return "(no temporary file)";
  const int saved = dup(2);
  dup2(fileno(capture), 2);
  fn();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  std::rewind(capture);
  for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) text += char(c);
  std::fclose(capture);
  return text;
}

// What the window shows at (x, y) as 0xRRGGBB, from its renderer or, without
// one, from its surface; 1 when it cannot be read.
uint32_t shown_pixel(SDL_Window* window, int x, int y) {
  const SDL_Rect one = {x, y, 1, 1};
  uint32_t rgb = 0;
  if (SDL_Renderer* renderer = SDL_GetRenderer(window)) {
    if (SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGB888, &rgb, 4) != 0) return 1;
    return rgb & 0xFFFFFF;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || x >= surface->w || y >= surface->h) return 1;
  const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
  if (SDL_ConvertPixels(1, 1, surface->format->format, row + x * surface->format->BytesPerPixel,
                        surface->pitch, SDL_PIXELFORMAT_RGB888, &rgb, 4) != 0) {
    return 1;
  }
  return rgb & 0xFFFFFF;
}

// Whether the window shows exactly the planes' picture, centred at the largest
// whole scale; checks two corners of each VGA pixel's square.
testing::AssertionResult shows_the_planes(SDL_Window* window) {
  int w = 0;
  int h = 0;
  std::vector<uint32_t> shown;
  if (SDL_Renderer* renderer = SDL_GetRenderer(window)) {
    SDL_GetRendererOutputSize(renderer, &w, &h);
    shown.resize(size_t(w) * h);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, shown.data(), w * 4) != 0) {
      return testing::AssertionFailure() << "unreadable: " << SDL_GetError();
    }
  } else {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return testing::AssertionFailure() << "no surface";
    w = surface->w;
    h = surface->h;
    shown.resize(size_t(w) * h);
    SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch,
                      SDL_PIXELFORMAT_RGB888, shown.data(), w * 4);
  }
  const int scale = std::min(w / vga_width(), h / vga_height());
  if (scale < 1) return testing::AssertionFailure() << "a window of " << w << " x " << h;
  const int left = (w - vga_width() * scale) / 2;
  const int top = (h - vga_height() * scale) / 2;
  for (int y = 0; y < vga_height(); ++y) {
    for (int x = 0; x < vga_width(); ++x) {
      const uint32_t want = vga_palette_rgb[vga_pixel(x, y)];
      for (int corner = 0; corner < scale; corner += std::max(1, scale - 1)) {
        const size_t at = size_t(top + y * scale + corner) * w + size_t(left + x * scale + corner);
        if ((shown[at] & 0xFFFFFF) != want) {
          return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") shows "
                                             << std::hex << shown[at] << ", not " << want;
        }
      }
    }
  }
  return testing::AssertionSuccess();
}

class SdlHostTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_xvfb()) << "Xvfb did not start";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_RENDER_DRIVER");
    reset_program_state();
    ignore_library_leaks(true);
  }
  void TearDown() override {
    if (opened_) sdl_host_close();
    ignore_library_leaks(false);
    reset_program_state();
  }

  // Opens the host and its window with a graphics mode set, gives the window
  // the keyboard and puts the pointer over it.
  void open_window() {
    sdl_host_open();
    opened_ = true;
    bios_video_set_mode(VGA_MODE_640X480);
    window_ = xdo("search --sync --onlyvisible --name '^Pixor - '");
    ASSERT_FALSE(window_.empty()) << "no window";
    xdo("windowfocus --sync " + window_);
    xdo("mousemove --window " + window_ + " 200 200");
    ASSERT_TRUE(poll_until([] { return SDL_GetKeyboardFocus() != nullptr; }));
    timer_delay_ms(20);  // SDL drops a click that comes within 10 ms of the focus
  }

  void capture() {
    xdo("mousemove --window " + window_ + " 200 200");
    xdo("mousedown 1");
    xdo("mouseup 1");
    ASSERT_TRUE(poll_until([] { return SDL_GetRelativeMouseMode() == SDL_TRUE; }));
  }

  void close_window() {
    sdl_host_close();
    opened_ = false;
    reset_program_state();
  }

  bool opened_ = false;
  std::string window_;
};

TEST_F(SdlHostTest, window_opens_at_the_first_graphics_mode_and_hides_in_text_mode) {
  sdl_host_open();
  opened_ = true;
  bios_kbd_shift_state();
  EXPECT_EQ(xdo("search --name Pixor"), "") << "a window in text mode before any graphics";

  bios_video_set_mode(VGA_MODE_640X480);
  window_ = xdo("search --sync --onlyvisible --name '^Pixor - '");
  ASSERT_FALSE(window_.empty());
  EXPECT_EQ(xdo("getwindowname " + window_), "Pixor - no name - click to capture the mouse");
  // The title follows the program's document: its name and a mark while changed.
  host().document("FONTS/MY.FNT", 1);
  EXPECT_EQ(xdo("getwindowname " + window_), "Pixor - FONTS/MY.FNT * - click to capture the mouse");
  host().document("", 0);
  EXPECT_EQ(xdo("getwindowname " + window_), "Pixor - no name - click to capture the mouse");
  EXPECT_NE(xdo("getwindowgeometry " + window_).find("Geometry: 1280x960"), std::string::npos)
      << "2x is the largest scale that fits 1280 x 1024";

  bios_video_set_mode(VGA_MODE_TEXT);
  EXPECT_TRUE(poll_until([&] { return xdo("search --onlyvisible --name '^Pixor - '").empty(); }));
  bios_video_set_mode(VGA_MODE_640X480);
  EXPECT_TRUE(
      poll_until([&] { return xdo("search --onlyvisible --name '^Pixor - '") == window_; }));
}

TEST_F(SdlHostTest, typed_keys_arrive_as_bios_key_words) {
  open_window();
  struct Case {
    const char* keys;
    uint16_t word;
  };
  const Case cases[] = {
      {"a", 0x1E61},          {"A", 0x1E41},         {"ctrl+a", 0x1E01},
      {"alt+a", 0x1E00},      {"Return", 0x1C0D},    {"ctrl+Return", 0x1C0A},
      {"Escape", 0x011B},     {"BackSpace", 0x0E08}, {"ctrl+BackSpace", 0x0E7F},
      {"Tab", 0x0F09},        {"shift+Tab", 0x0F00}, {"ctrl+h", 0x2308},
      {"F1", 0x3B00},         {"F10", 0x4400},       {"shift+F1", 0x5400},
      {"ctrl+F1", 0x5E00},    {"Up", 0x4800},        {"Left", 0x4B00},
      {"Right", 0x4D00},      {"Down", 0x5000},      {"Home", 0x4700},
      {"End", 0x4F00},        {"Prior", 0x4900},     {"Next", 0x5100},
      {"Insert", 0x5200},     {"Delete", 0x5300},    {"space", 0x3920},
      {"1", 0x0231},          {"exclam", 0x0221},    {"at", 0x0340},
      {"asciitilde", 0x297E}, {"KP_Enter", 0x1C0D},
  };
  // In batches that fit the 15 keys of the BIOS buffer.
  constexpr size_t BATCH = 8;
  for (size_t first = 0; first < std::size(cases); first += BATCH) {
    std::string keys;
    std::vector<uint16_t> expected;
    for (size_t i = first; i < std::min(first + BATCH, std::size(cases)); ++i) {
      keys += std::string(" ") + cases[i].keys;
      expected.push_back(cases[i].word);
    }
    xdo("key --delay 5" + keys);
    EXPECT_EQ(read_keys(expected.size()), expected) << keys;
  }
}

TEST_F(SdlHostTest, shift_state_follows_the_modifier_keys) {
  open_window();
  // X key codes, since xdotool adds the left key to a right modifier's name.
  struct Case {
    const char* keys;
    uint8_t bits;
  };
  const Case cases[] = {
      {"62", KBD_RIGHT_SHIFT},  // Shift_R
      {"50", KBD_LEFT_SHIFT},   // Shift_L
      {"37", KBD_CTRL},         // Control_L
      {"105", KBD_CTRL},        // Control_R
      {"64", KBD_ALT},          // Alt_L
      {"50 62 37 64", KBD_LEFT_SHIFT | KBD_RIGHT_SHIFT | KBD_CTRL | KBD_ALT},
  };
  // Reading the shift state polls, and a poll with nothing to read sleeps: each
  // read is woken like the polls of poll_until.
  const auto shift_state = [] {
    wake_host();
    return bios_kbd_shift_state();
  };
  for (const Case& c : cases) {
    xdo(std::string("keydown ") + c.keys);
    EXPECT_TRUE(poll_until([&] { return shift_state() == c.bits; })) << c.keys;
    xdo(std::string("keyup ") + c.keys);
    EXPECT_TRUE(poll_until([&] { return shift_state() == 0; })) << c.keys;
  }
  EXPECT_FALSE(bios_kbd_available()) << "modifiers alone type nothing";
}

TEST_F(SdlHostTest, held_key_repeats_until_released) {
  open_window();
  xdo("keydown Left");
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
  while (std::chrono::steady_clock::now() < end) bios_kbd_shift_state();
  xdo("keyup Left");
  xdo("key z");
  std::vector<uint16_t> words = read_keys(3);
  poll_until([&] {
    while (bios_kbd_available()) words.push_back(bios_kbd_read());
    return !words.empty() && words.back() == 0x2C7A;
  });
  ASSERT_GE(words.size(), 3u) << "the press and at least one repeat, then z";
  EXPECT_EQ(words.back(), 0x2C7A);
  words.pop_back();
  for (uint16_t w : words) EXPECT_EQ(w, 0x4B00);
}

TEST_F(SdlHostTest, keys_typed_during_a_delay_are_kept) {
  open_window();
  xdo("key x");
  timer_delay_ms(300);
  ASSERT_TRUE(bios_kbd_available());
  EXPECT_EQ(bios_kbd_read(), 0x2D78);
}

TEST_F(SdlHostTest, click_captures_the_mouse_without_reaching_the_driver) {
  open_window();
  xdo("mousedown 1");
  ASSERT_TRUE(poll_until([] { return SDL_GetRelativeMouseMode() == SDL_TRUE; }));
  timer_delay_ms(100);
  EXPECT_EQ(mouse_buttons(), 0) << "the capturing click was passed on";
  EXPECT_EQ(xdo("getwindowname " + window_), "Pixor - no name - Ctrl+F10 releases the mouse");
  xdo("mouseup 1");

  struct Case {
    const char* action;
    uint16_t buttons;
  };
  const Case cases[] = {{"mousedown 1", 1}, {"mouseup 1", 0}, {"mousedown 3", 2},
                        {"mousedown 1", 3}, {"mouseup 3", 1}, {"mouseup 1", 0}};
  for (const Case& c : cases) {
    xdo(c.action);
    EXPECT_TRUE(poll_until([&] { return mouse_buttons() == c.buttons; })) << c.action;
  }
}

TEST_F(SdlHostTest, motion_is_divided_by_the_scale_and_keeps_the_remainder) {
  open_window();
  capture();
  MouseRegs one_unit_a_mickey = {0x0F, 0, 8, 8};
  mouse_driver_int33(one_unit_a_mickey);
  MouseRegs at = {4, 0, 300, 100};
  mouse_driver_int33(at);
  struct Case {
    const char* move;
    int16_t x, y;  // the driver's position after it, at 2 host pixels a mickey
  };
  const Case cases[] = {
      {"10 5", 305, 102},      // 2 of the 5 host pixels down wait for the next move
      {"1 1", 305, 103},       // x has 1 left over, y reaches 2
      {"1 0", 306, 103},       // x's remainder makes a whole pixel
      {"-- -7 -6", 303, 100},  // back, with -1 left over
      {"-- -1 0", 302, 100},
  };
  for (const Case& c : cases) {
    xdo(std::string("mousemove_relative ") + c.move);
    int16_t x = 0;
    int16_t y = 0;
    EXPECT_TRUE(poll_until([&] {
      mouse_driver_position(x, y);
      return x == c.x && y == c.y;
    })) << c.move
        << ": at " << x << ", " << y;
  }
}

// In the driver's absolute mode the window captures nothing: the first click
// reaches the driver, the system pointer is hidden over the picture only, and
// function 0003h gives the pixel under the pointer at any scale, the nearest
// edge's outside the picture.
TEST_F(SdlHostTest, absolute_mode_gives_the_driver_the_pixel_under_the_pointer) {
  open_window();
  mouse_driver_set_absolute(true);
  const auto status = [] {
    MouseRegs r = {3, 0, 0, 0};
    mouse_driver_int33(r);
    return r;
  };
  xdo("mousemove --window " + window_ + " 201 101");
  ASSERT_TRUE(poll_until([&] { return status().cx == 100 && status().dx == 50; }));
  EXPECT_FALSE(xdo("getwindowname " + window_).ends_with("capture the mouse"));
  xdo("mousedown 1");
  EXPECT_TRUE(poll_until([&] { return status().bx == 1; })) << "the first click is the program's";
  EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
  xdo("mouseup 1");
  EXPECT_TRUE(poll_until([&] { return status().bx == 0; }));

  struct Case {
    int window_w, window_h;  // 2x at 1280 x 960; 1000 x 700 holds the picture once, at (180, 110)
    int x, y;                // the pointer in the window
    uint16_t want_x, want_y;
    bool hidden;  // the system pointer
  };
  const Case cases[] = {
      {1280, 960, 0, 0, 0, 0, true},          {1280, 960, 1279, 959, 639, 479, true},
      {1280, 960, 641, 479, 320, 239, true},  {1000, 700, 180, 110, 0, 0, true},
      {1000, 700, 819, 589, 639, 479, true},  {1000, 700, 500, 400, 320, 290, true},
      {1000, 700, 5, 300, 0, 190, false},      // left of the picture
      {1000, 700, 990, 690, 639, 479, false},  // below and right of it
      {1000, 700, 400, 20, 220, 0, false},     // above it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.window_w << " x " << c.window_h << " at " << c.x << ", " << c.y);
    xdo("windowsize --sync " + window_ + " " + std::to_string(c.window_w) + " " +
        std::to_string(c.window_h));
    xdo("mousemove --window " + window_ + " " + std::to_string(c.x) + " " + std::to_string(c.y));
    EXPECT_TRUE(poll_until([&] { return status().cx == c.want_x && status().dx == c.want_y; }))
        << "at " << status().cx << ", " << status().dx;
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE, c.hidden);
  }

  // Full screen on the 1280 x 1024 display: 2x, with borders of 32 above and below.
  xdo("key alt+Return");
  ASSERT_TRUE(poll_until([] {
    return (SDL_GetWindowFlags(SDL_GetKeyboardFocus()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }));
  for (const Case& c : {Case{0, 0, 640, 232, 320, 100, true}, Case{0, 0, 7, 10, 3, 0, false}}) {
    xdo("mousemove --window " + window_ + " " + std::to_string(c.x) + " " + std::to_string(c.y));
    EXPECT_TRUE(poll_until([&] { return status().cx == c.want_x && status().dx == c.want_y; }))
        << "at " << status().cx << ", " << status().dx;
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE, c.hidden);
  }

  // Back in relative mode the window captures and shows the pointer again.
  mouse_driver_set_absolute(false);
  EXPECT_TRUE(poll_until([] { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }));
  EXPECT_TRUE(
      poll_until([&] { return xdo("getwindowname " + window_).ends_with("capture the mouse"); }));
  capture();
}

TEST_F(SdlHostTest, ctrl_f10_and_focus_loss_release_the_mouse) {
  open_window();
  capture();
  xdo("mousedown 1");
  ASSERT_TRUE(poll_until([] { return mouse_buttons() == 1; }));
  xdo("key ctrl+F10");
  ASSERT_TRUE(poll_until([] { return SDL_GetRelativeMouseMode() == SDL_FALSE; }));
  EXPECT_EQ(mouse_buttons(), 0) << "a button held at release stays down";
  EXPECT_EQ(xdo("getwindowname " + window_), "Pixor - no name - click to capture the mouse");
  xdo("mouseup 1");

  int16_t x0 = 0;
  int16_t y0 = 0;
  mouse_driver_position(x0, y0);
  xdo("mousemove_relative 40 40");
  xdo("key z");
  EXPECT_EQ(read_keys(1), std::vector<uint16_t>{0x2C7A}) << "Ctrl+F10 was passed on";
  int16_t x = 0;
  int16_t y = 0;
  mouse_driver_position(x, y);
  EXPECT_EQ(x, x0) << "motion reached the driver after release";
  EXPECT_EQ(y, y0);

  capture();
  xdo("windowfocus " + xdo("search --maxdepth 0 --name ''"));
  EXPECT_TRUE(poll_until([] { return SDL_GetRelativeMouseMode() == SDL_FALSE; }));
}

// Without a GPU (Xvfb has none) the host scales into the window's surface and
// loads no OpenGL; a renderer named in SDL_RENDER_DRIVER is used as asked. The
// picture is the same either way, at every size of the window.
TEST_F(SdlHostTest, frame_shows_the_planes_in_the_vga_palette_letterboxed) {
  struct Case {
    const char* render_driver;
    bool renderer;  // an SDL renderer draws, not the host into the surface
  };
  const Case cases[] = {{"", false}, {"software", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("SDL_RENDER_DRIVER=") + c.render_driver);
    setenv("SDL_RENDER_DRIVER", c.render_driver, 1);
    open_window();
    SDL_Window* window = SDL_GetKeyboardFocus();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SDL_GetRenderer(window) != nullptr, c.renderer);
    if (!c.renderer) {
      EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL, 0u);
    }

    plot(0, 0, 12);
    plot(639, 479, 9);
    ASSERT_EQ(vga_pixel(0, 0), 12);
    EXPECT_TRUE(poll_until([&] { return shown_pixel(window, 1, 1) == 0xFF5555; }));
    EXPECT_EQ(shown_pixel(window, 2, 0), 0x000000u);
    EXPECT_EQ(shown_pixel(window, 1279, 959), 0x5555FFu);

    // 1000 x 700 holds the picture once, centred with black borders.
    xdo("windowsize " + window_ + " 1000 700");
    EXPECT_TRUE(poll_until([&] { return shown_pixel(window, 180, 110) == 0xFF5555; }));
    EXPECT_EQ(shown_pixel(window, 181, 110), 0x000000u);
    EXPECT_EQ(shown_pixel(window, 179, 110), 0x000000u);
    EXPECT_EQ(shown_pixel(window, 819, 589), 0x5555FFu);
    EXPECT_EQ(shown_pixel(window, 820, 590), 0x000000u);
    close_window();
  }
}

// A frame converts and sends only the rows that changed since the one before;
// after each change the window still shows exactly the planes, by either way
// of drawing.
TEST_F(SdlHostTest, frames_of_changed_rows_show_the_whole_picture) {
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"the first and the last row",
       [] {
         poke(0, 0, 0x0C, 0x81);
         poke(479, 79, 0x09, 0xFF);
       }},
      {"a run across 64-row words",
       [] {
         for (int y = 60; y <= 130; ++y) poke(y, 10, 0x0F, uint8_t(y));
       }},
      {"rows far apart, of several colours",
       [] {
         poke(5, 3, 0x02, 0xF0);
         poke(200, 40, 0x0E, 0x3C);
         poke(478, 70, 0x05, 0x0F);
       }},
      {"a byte changed and put back, beside a change",
       [] {
         poke(300, 20, 0x0F, 0xAA);
         poke(300, 20, 0x0F, 0x00);
         poke(301, 20, 0x04, 0x18);
       }},
      {"every row",
       [] {
         for (int y = 0; y < 480; ++y) poke(y, y % 80, 0x0F, 0x55);
       }},
      {"a resized window", [this] { xdo("windowsize " + window_ + " 1000 700"); }},
      {"a pixel after the resize", [] { poke(240, 40, 0x0B, 0x01); }},
  };
  for (const char* driver : {"", "software"}) {
    SCOPED_TRACE(std::string("SDL_RENDER_DRIVER=") + driver);
    setenv("SDL_RENDER_DRIVER", driver, 1);
    open_window();
    SDL_Window* window = SDL_GetKeyboardFocus();
    ASSERT_NE(window, nullptr);
    for (const Step& step : steps) {
      step.change();
      EXPECT_TRUE(poll_until([&] { return bool(shows_the_planes(window)); })) << step.what;
      EXPECT_TRUE(shows_the_planes(window)) << step.what;
    }
    close_window();
  }
}

// The shell stands in for the user's: it notes which Pixor windows it can see
// and leaves with status 5.
TEST_F(SdlHostTest, shell_runs_with_the_window_hidden) {
  open_window();
  char dir[] = "/tmp/pixor_sdl_shell_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string shell = std::string(dir) + "/shell";
  const std::string seen = std::string(dir) + "/seen";
  std::FILE* script = std::fopen(shell.c_str(), "w");
  ASSERT_NE(script, nullptr);
  std::fprintf(script, "#!/bin/sh\nxdotool search --onlyvisible --name '^Pixor - ' >'%s'\nexit 5\n",
               seen.c_str());
  std::fclose(script);
  chmod(shell.c_str(), 0700);
  setenv("SHELL", shell.c_str(), 1);

  struct Case {
    uint8_t mode;  // set before the shell
    bool shown_after;
  };
  const Case cases[] = {{VGA_MODE_640X480, true}, {VGA_MODE_TEXT, false}};
  for (const Case& c : cases) {
    bios_video_set_mode(c.mode);
    EXPECT_EQ(dos_exec("command.com", ""), 5);
    std::FILE* in = std::fopen(seen.c_str(), "r");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(std::fgetc(in), EOF) << "the window was shown while the shell ran";
    std::fclose(in);
    const auto visible = [] { return !xdo("search --onlyvisible --name '^Pixor - '").empty(); };
    if (c.shown_after) {
      EXPECT_TRUE(poll_until(visible)) << "not back after the shell";
    } else {
      bios_kbd_shift_state();
      EXPECT_FALSE(visible()) << "shown after the shell in text mode";
    }
  }
  unsetenv("SHELL");
  std::remove(seen.c_str());
  std::remove(shell.c_str());
  rmdir(dir);
}

// Without a sound device the tone is silent and nothing is printed: with no
// driver at all, and with SDL's own choice on a machine without ALSA devices
// (the sound servers pointed nowhere).
TEST_F(SdlHostTest, speaker_without_an_audio_device_is_silent_and_quiet) {
  const char* const drivers[] = {"no-such-driver", nullptr};  // null: SDL_AUDIODRIVER unset
  for (const char* driver : drivers) {
    SCOPED_TRACE(driver != nullptr ? driver : "SDL_AUDIODRIVER unset");
    if (driver != nullptr) {
      setenv("SDL_AUDIODRIVER", driver, 1);
    } else if (access("/dev/snd", F_OK) == 0) {
      continue;  // this machine has sound devices
    } else {
      unsetenv("SDL_AUDIODRIVER");
      setenv("PULSE_SERVER", "unix:/nonexistent", 1);
      setenv("PIPEWIRE_REMOTE", "/nonexistent", 1);
    }
    open_window();
    const std::string said = stderr_of([] {
      speaker_on(440);
      timer_delay_ms(20);
      speaker_off();
    });
    EXPECT_EQ(said, "");
    xdo("key x");
    EXPECT_EQ(read_keys(1), std::vector<uint16_t>{0x2D78}) << "the program went on";
    close_window();
    unsetenv("PULSE_SERVER");
    unsetenv("PIPEWIRE_REMOTE");
  }
}

// An open audio device keeps SDL's threads waking, so it is open only from a
// tone until the host next goes idle.
TEST_F(SdlHostTest, audio_device_is_open_only_around_tones) {
  open_window();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "open before any tone";
  for (int tone = 0; tone < 2; ++tone) {
    speaker_on(440);
    timer_delay_ms(20);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "closed during tone " << tone;
    speaker_off();
    EXPECT_TRUE(poll_until([] { return SDL_WasInit(SDL_INIT_AUDIO) == 0; }))
        << "open after tone " << tone;
  }
}

// With nothing to do, the program's polls sleep until something happens, not
// on a clock: its loop stops going round until a key wakes it.
TEST_F(SdlHostTest, idle_polls_sleep_until_an_event) {
  open_window();
  std::atomic<int> polls{0};
  std::atomic<bool> done{false};
  bool slept = false;
  bool key_woke = true;
  std::thread watcher([&] {
    using std::chrono::steady_clock;
    constexpr auto STILL = std::chrono::milliseconds(300);
    const auto end = steady_clock::now() + WAIT_LIMIT;
    int seen = polls;
    auto since = steady_clock::now();
    while (!slept && steady_clock::now() < end) {
      usleep(10000);
      if (polls != seen) {
        seen = polls;
        since = steady_clock::now();
      }
      slept = steady_clock::now() - since >= STILL;
    }
    xdo("key x");
    const auto woken = steady_clock::now() + WAIT_LIMIT;
    while (!done && steady_clock::now() < woken) usleep(10000);
    if (!done) {
      key_woke = false;
      wake_host();
    }
  });
  while (!bios_kbd_available()) {
    bios_kbd_shift_state();
    ++polls;
  }
  done = true;
  watcher.join();
  EXPECT_TRUE(slept) << "the polls went on without an event";
  EXPECT_TRUE(key_woke);
  EXPECT_EQ(bios_kbd_read(), 0x2D78);
}

// Closing the window asks in a box of its own while the font has changes, and
// quits at once while it has none; the child process plays the program, which
// says with exit status 7 that it went on after the box.
TEST_F(SdlHostTest, closing_asks_only_while_changed_and_only_quit_ends_the_process) {
  if (access("/usr/share/fonts/X11/misc", F_OK) != 0) {
    GTEST_SKIP() << "SDL's message box needs the X fonts of xfonts-base";
  }
  struct Case {
    int16_t changed;
    const char* answer;  // to the box, when one is asked
    int status;
  };
  const Case cases[] = {{1, "Escape", 7}, {1, "Return", 0}, {0, nullptr, 0}};
  for (const Case& c : cases) {
    const pid_t child = fork();
    if (child == 0) {
      sdl_host_open();
      bios_video_set_mode(VGA_MODE_640X480);
      host().document("FONT.FNT", c.changed);
      SDL_Event quit = {};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      while (std::chrono::steady_clock::now() < end) {
        bios_kbd_shift_state();
        if (bios_kbd_available() && bios_kbd_read() == 0x2D78) _exit(7);
      }
      _exit(1);
    }
    ASSERT_GT(child, 0);
    if (c.answer != nullptr) {
      const std::string box = question_box();
      EXPECT_FALSE(box.empty()) << "no question box";
      EXPECT_EQ(xdo("getwindowname " + box), "Pixor");
      xdo("windowfocus " + box);
      xdo("key " + std::string(c.answer));
      if (c.status == 7) {
        const std::string window = xdo("search --sync --onlyvisible --name '^Pixor - '");
        xdo("mousemove --window " + window + " 100 100");
        xdo("key x");
      }
    }
    int status = -1;
    wait_for_child(child, std::chrono::seconds(20), status);
    const std::string what = c.answer != nullptr ? c.answer : "unchanged";
    ASSERT_TRUE(WIFEXITED(status)) << what;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << what;
  }
}

// An error of the X server ends the process as Xlib's own handler has it, but
// for an event sent to a window that is gone, which is what SDL's wake-up of
// its wait for events becomes when the server takes it after the window's
// end. The child makes such a request over SDL's own connection just before
// the host closes, so that SDL reads the error as it closes, as it would the
// wake-up's.
TEST_F(SdlHostTest, x_errors_end_the_process_but_for_an_event_to_a_window_that_is_gone) {
  struct Case {
    const char* what;
    void (*request)(Display*, Window);
    int status;
  };
  const Case cases[] = {
      {"an event sent",
       [](Display* display, Window gone) {
         XEvent event = {};
         event.xclient.type = ClientMessage;
         event.xclient.window = gone;
         event.xclient.format = 8;
         XSendEvent(display, gone, False, NoEventMask, &event);
       },
       0},
      {"the window mapped", [](Display* display, Window gone) { XMapWindow(display, gone); }, 1},
  };
  char dir[] = "/tmp/pixor_sdl_x_errors_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string log = std::string(dir) + "/stderr.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = fork();
    if (child == 0) {
      // Xlib's handler ends the child with exit(), which must not stop the server.
      xvfb_pid = -1;
      if (std::freopen(log.c_str(), "w", stderr) == nullptr) _exit(120);
      sdl_host_open();
      bios_video_set_mode(VGA_MODE_640X480);
      xdo("windowfocus --sync " + xdo("search --sync --onlyvisible --name '^Pixor - '"));
      if (!poll_until([] { return SDL_GetKeyboardFocus() != nullptr; })) _exit(121);
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      if (!SDL_GetWindowWMInfo(SDL_GetKeyboardFocus(), &info) || info.subsystem != SDL_SYSWM_X11)
        _exit(122);
      Display* display = info.info.x11.display;
      const Window gone =
          XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
      XDestroyWindow(display, gone);
      c.request(display, gone);
      sdl_host_close();
      _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    wait_for_child(child, std::chrono::seconds(20), status);
    std::ifstream in(log);
    const std::string said((std::istreambuf_iterator<char>(in)), {});
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << said;
    EXPECT_EQ(said.find("BadWindow") != std::string::npos, c.status != 0) << said;
  }
  std::remove(log.c_str());
  rmdir(dir);
}

const uint8_t RESCUED[] = {9, 8, 7};
RescueWork changed_work() { return {RESCUED, sizeof RESCUED, "FONT.FNT"}; }

// A window ended from outside while its font has changes: SIGTERM while the
// host sleeps until the next event (which a signal does not end), and the X
// server going away. Each time the work goes to FONT.FNT.save and the process
// ends as the signal would, or with 1 for the display. The child plays the
// program, polling as it does.
TEST(SdlHostEnded, from_outside_rescues_the_changed_work_and_ends) {
  ASSERT_TRUE(start_xvfb()) << "Xvfb did not start";
  struct Case {
    const char* what;
    bool display_lost;
  };
  const Case cases[] = {{"SIGTERM while idle", false}, {"the X server ends", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char dir[] = "/tmp/pixor_sdl_ended_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string display = std::getenv("DISPLAY");
    pid_t own_server = -1;
    if (c.display_lost) {
      own_server = xvfb_start({}, display);
      ASSERT_GT(own_server, 0);
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      if (chdir(dir) != 0 || std::freopen("stderr.txt", "w", stderr) == nullptr) _exit(120);
      setenv("DISPLAY", display.c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      rescue_set_source(changed_work);
      sdl_host_open();
      bios_video_set_mode(VGA_MODE_640X480);
      if (write(ready[1], "R", 1) != 1) _exit(121);
      for (;;) bios_kbd_shift_state();
    }
    ASSERT_GT(child, 0);
    close(ready[1]);
    char got = 0;
    EXPECT_EQ(read(ready[0], &got, 1), 1);
    close(ready[0]);
    usleep(300000);  // idle polls now sleep until an event
    if (c.display_lost) {
      xvfb_stop(own_server);
    } else {
      kill(child, SIGTERM);
    }
    int status = 0;
    EXPECT_TRUE(wait_for_child(child, std::chrono::seconds(10), status)) << "still running";
    if (c.display_lost) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    }
    const std::string base = dir;
    std::ifstream rescue(base + "/FONT.FNT.save", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(rescue),
                            std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, std::string("\11\10\7", 3));
    std::ifstream log(base + "/stderr.txt");
    const std::string said{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    EXPECT_NE(said.find("the changed font is saved in " + base + "/FONT.FNT.save\n"),
              std::string::npos)
        << said;
    std::remove((base + "/FONT.FNT.save").c_str());
    std::remove((base + "/stderr.txt").c_str());
    rmdir(dir);
  }
}

// Without a display pixor says that it cannot open a window and ends with 1,
// rather than running unseen in a driver that shows nothing; such a driver
// is used only when SDL_VIDEODRIVER names it.
TEST(SdlHostWithoutDisplay, says_it_cannot_open_a_window_and_ends_with_1) {
  struct Case {
    const char* video_driver;  // null: SDL_VIDEODRIVER unset
    bool ends;
  };
  const Case cases[] = {{nullptr, true}, {"offscreen", false}};
  char dir[] = "/tmp/pixor_no_display_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string log = std::string(dir) + "/log";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.video_driver != nullptr ? c.video_driver : "SDL_VIDEODRIVER unset");
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(dir) != 0 || std::freopen(log.c_str(), "w", stderr) == nullptr) _exit(126);
      dup2(2, 1);
      for (const char* name :
           {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "PIXOR_SCRIPT", "PIXOR_TRACE"})
        unsetenv(name);
      if (c.video_driver != nullptr) {
        setenv("SDL_VIDEODRIVER", c.video_driver, 1);
      } else {
        unsetenv("SDL_VIDEODRIVER");
      }
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      const char* lsan = std::getenv("LSAN_OPTIONS");
      setenv("LSAN_OPTIONS", (std::string(lsan != nullptr ? lsan : "") + ":detect_leaks=0").c_str(),
             1);
      execl(PIXOR_BINARY, "pixor", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(child, 0);
    // A run that goes on is stopped after a second; one that ends does so at once.
    const auto end =
        std::chrono::steady_clock::now() + (c.ends ? WAIT_LIMIT : std::chrono::seconds(1));
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < end) {
      usleep(10000);
    }
    if (ended == 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    std::ifstream in(log);
    const std::string said((std::istreambuf_iterator<char>(in)), {});
    if (!c.ends) {
      EXPECT_EQ(ended, 0) << "ended with the driver asked for\n" << said;
      continue;
    }
    ASSERT_EQ(ended, child) << "still running";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Pixor's own message, with nothing a library printed before it.
    const size_t at = said.find("pixor: cannot open a window: ");
    ASSERT_EQ(at, 0u) << said;
    EXPECT_GT(said.find('\n', at), at + 29) << "no reason given: " << said;
  }
  std::remove(log.c_str());
  rmdir(dir);
}

}  // namespace
