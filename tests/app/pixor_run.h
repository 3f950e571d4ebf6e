// Runs the built pixor binary under the headless host in a temporary working
// directory and gathers what a user gets: the exit status, standard output, the
// trace lines, files left in the directory and the screen shots the script took.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gfx/display.h"
#include "gfx/text.h"
#include "platform/vga.h"
#include "support/png_read.h"
#include "support/state.h"

namespace app_test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The 752 bytes of the built-in font that a fresh Pixor edits.
inline Bytes default_font() {
  return Bytes(builtin_font + 0x21 * 8, builtin_font + 0x21 * 8 + 752);
}

// 752 bytes that differ from the default font in every glyph.
inline Bytes pattern_font(uint8_t seed) {
  Bytes b(752);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37 + seed);
  return b;
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<std::string> trace;
  // Index of the first trace line equal to line at or after from, -1 if none.
  int find(const std::string& line, int from = 0) const {
    for (size_t i = static_cast<size_t>(from); i < trace.size(); ++i)
      if (trace[i] == line) return static_cast<int>(i);
    return -1;
  }
};

// A shot: palette index = VGA colour.
using Shot = PngImage;

class Workspace {
 public:
  Workspace() {
    char pattern[] = "/tmp/pixor-app-XXXXXX";
    root_ = mkdtemp(pattern);
    work_ = root_ / "work";
    fs::create_directory(work_);
  }
  ~Workspace() {
    std::error_code ignored;
    fs::permissions(work_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const fs::path& work() const { return work_; }

  void write(const std::string& name, const Bytes& bytes) const {
    std::ofstream f(work_ / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }
  void write_text(const std::string& name, const std::string& text) const {
    std::ofstream f(work_ / name, std::ios::binary);
    f << text;
  }
  bool exists(const std::string& name) const { return fs::exists(work_ / name); }
  Bytes read(const std::string& name) const {
    std::ifstream f(work_ / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // Names in the working directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(work_)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }

  // A script line that takes a shot called name, kept outside the working directory.
  std::string shot(const std::string& name) const {
    return "shot " + (root_ / (name + ".png")).string() + "\n";
  }
  Shot picture(const std::string& name) const {
    Shot s;
    const fs::path path = root_ / (name + ".png");
    EXPECT_TRUE(png_read(path.string().c_str(), s)) << "no shot " << name;
    return s;
  }
  bool has_picture(const std::string& name) const { return fs::exists(root_ / (name + ".png")); }

  // Runs pixor with args, the script and extra environment variables.
  RunResult run(const std::string& script, const std::vector<std::string>& args = {},
                const std::vector<std::pair<std::string, std::string>>& env = {}) const {
    const fs::path script_path = root_ / "script.txt";
    const fs::path trace_path = root_ / "trace.txt";
    const fs::path out_path = root_ / "stdout.txt";
    const fs::path err_path = root_ / "stderr.txt";
    {
      std::ofstream f(script_path);
      f << script;
    }
    fs::remove(trace_path);
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(work_.c_str()) != 0) _exit(120);
      const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      unsetenv("PIXOR_HEAP_LIMIT");
      setenv("PIXOR_SCRIPT", script_path.c_str(), 1);
      setenv("PIXOR_TRACE", trace_path.c_str(), 1);
      // No PIXOR.CFG of the user's own: a folder that does not exist.
      setenv("XDG_CONFIG_HOME", (work_ / ".no-user-config").c_str(), 1);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv;
      std::string program = "pixor";
      argv.push_back(program.data());
      std::vector<std::string> copies = args;
      for (std::string& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(PIXOR_BINARY, argv.data());
      _exit(121);
    }
    RunResult r;
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = slurp(out_path);
    r.err = slurp(err_path);
    std::istringstream lines(slurp(trace_path));
    for (std::string line; std::getline(lines, line);) r.trace.push_back(line);
    return r;
  }

 private:
  static std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  fs::path root_;
  fs::path work_;
};

// Script lines for File, Quit, Yes: the normal way out.
inline const std::string QUIT = "key F\nkey Q\nkey Y\n";

// Pixels of the box x0..x1, y0..y1 of the shot that differ from the same box
// drawn in-process by draw() on a fresh 640 x 480 screen.
inline ::testing::AssertionResult box_as_drawn(const Shot& shot, int x0, int y0, int x1, int y1,
                                               const std::function<void()>& draw) {
  reset_program_state();
  gr_init();
  draw();
  if (shot.width != vga_width() || shot.height != vga_height())
    return ::testing::AssertionFailure() << "shot is " << shot.width << " x " << shot.height;
  int wrong = 0;
  ::testing::Message first;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (shot.at(x, y) != vga_pixel(x, y) && wrong++ < 4)
        first << " (" << x << "," << y << ") is " << shot.at(x, y) << " not " << vga_pixel(x, y)
              << ";";
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ:" << first;
}

// Text in colour at (x, y), the way the bar and the start-up line draw it.
inline std::function<void()> text(int x, int y, const char* s, uint16_t colour) {
  return [=] {
    gr_set_color(colour);
    gr_puts(static_cast<int16_t>(x), static_cast<int16_t>(y), s, GR_REPLACE);
  };
}

// The bar's two rows: x 0 to 511, y 0 to 19.
inline ::testing::AssertionResult bar_shows(const Shot& shot, const char* title, const char* row2,
                                            uint16_t title_colour = 15) {
  return box_as_drawn(shot, 0, 0, 511, 19, [=] {
    text(0, 0, title, title_colour)();
    text(0, 10, row2, 15)();
  });
}

// Centre pixel of dot (x, y) in the grid, and its pixel in the preview.
inline int grid_dot(const Shot& s, int x, int y) { return s.at(22 + 4 * x, 152 + 4 * y); }
inline int preview_dot(const Shot& s, int x, int y) { return s.at(20 + x, 30 + y + 4 * (y / 8)); }

// Every dot of the 94 glyph cells in the grid and the preview shows font f.
inline ::testing::AssertionResult shows_font(const Shot& s, const Bytes& f) {
  int wrong = 0;
  ::testing::Message first;
  for (int k = 0; k < 94; ++k) {
    const int j = k + 1;
    for (int r = 0; r < 8; ++r)
      for (int i = 0; i < 8; ++i) {
        const int x = 8 * (j % 16) + i;
        const int y = 8 * (j / 16) + r;
        const int want = (f[8 * k + r] & (0x80 >> i)) ? 14 : 0;
        if ((grid_dot(s, x, y) != want || preview_dot(s, x, y) != want) && wrong++ < 4)
          first << " dot (" << x << "," << y << ");";
      }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " dots differ:" << first;
}

}  // namespace app_test
