// Runs the pixor binary in a child process under the headless host, in a fresh
// temporary directory, optionally on a tiny tmpfs of its own mounted in a
// private mount namespace; and reads shots back as text, dots and pictures.
#include "support/session.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "editor/grid.h"
#include "font/font.h"
#include "formats/gzip.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "platform/vga.h"
#include "support/state.h"

namespace session {

namespace {

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 480;
// Rows 0 to 19 hold the two bar rows of 10 pixels that bar_row reads, so the editor area starts at
// row 20.
constexpr int EDITOR_TOP = 20;
constexpr int DOT_COLOUR = 14;
constexpr int CELL_PX = 8;
constexpr int GLYPH_COUNT = 128;
constexpr unsigned HANG_SECONDS = 60;  // a run that hangs is killed, not waited for
constexpr int EXIT_NO_DISK = 125;
constexpr int EXIT_NO_EXEC = 127;
// With pages of 4 KiB this is room for four pages.
constexpr const char* SMALL_DISK_OPTIONS = "size=16k";
constexpr const char* FILLER = ".filler";
constexpr int DIFFERENCES_SHOWN = 4;

// The paths lie beside the working directory, not in it, so what a run records never turns up
// among the program's own files. They must be absolute, because exec_pixor changes directory
// before it opens them.
struct RunPaths {
  fs::path script, trace, out, err, skip, disk;
};

// A missing file reads as an empty string, the same as an empty one.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const char* data, size_t size) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(data, static_cast<std::streamsize>(size));
}

// A signal becomes 128 plus its number, as in a shell, so a run killed by SIGALRM (14) gives 142.
// The small-disk child exits with this value and run decodes it again, which leaves 142 as 142, so
// both ways of running report alike.
int decode_status(int wstatus) {
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return -1;
}

// In the child: wires up the standard streams and the environment and becomes
// pixor in cwd.
[[noreturn]] void exec_pixor(const std::string& binary, const fs::path& cwd, const RunPaths& p,
                             const RunOptions& o) {
  if (chdir(cwd.c_str()) != 0) _exit(EXIT_NO_EXEC);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(p.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) _exit(EXIT_NO_EXEC);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  // A heap limit inherited from the test's environment must not reach the program. A test that
  // wants one passes it in o.env, which is applied last and so overrides the settings made here.
  unsetenv("PIXOR_HEAP_LIMIT");
  setenv("PIXOR_SCRIPT", p.script.c_str(), 1);
  setenv("PIXOR_TRACE", p.trace.c_str(), 1);
  // No PIXOR.CFG of the user's own: a folder that does not exist.
  setenv("XDG_CONFIG_HOME", (cwd / ".no-user-config").c_str(), 1);
  for (const auto& [name, value] : o.env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<std::string> words = {"pixor"};
  words.insert(words.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not grow or change after this loop.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // A pending alarm survives execv but is not inherited through fork, so it is set here, in the
  // process that becomes pixor.
  alarm(HANG_SECONDS);
  execv(binary.c_str(), argv.data());
  _exit(EXIT_NO_EXEC);
}

// Marks the run as skipped rather than failed: Session::run looks for the skip file, not for the
// exit status. The reason is composed first, while errno still belongs to the call that failed.
[[noreturn]] void no_disk(const RunPaths& p, const std::string& why) {
  const std::string text = why + ": " + std::strerror(errno);
  write_file(p.skip, text.data(), text.size());
  _exit(EXIT_NO_DISK);
}

// The text goes out in a single write because the kernel accepts an ID map only as one whole
// write; a short write counts as failure.
bool write_proc(const char* file, const std::string& text) {
  const int fd = open(file, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// A mount namespace of the child's own: directly when the process may mount,
// else inside a user namespace where it is root.
bool private_mounts() {
  if (unshare(CLONE_NEWNS) != 0) {
    // The ids are read before unshare, since inside the new user namespace they show as the
    // overflow id until the maps are written.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // An unprivileged process may write gid_map only after setgroups is denied. The result is not
    // checked, as the gid_map write below fails if this was needed and did not work.
    write_proc("/proc/self/setgroups", "deny");
    // One id is mapped: for uid 1000 the line is "0 1000 1", which makes user 1000 outside root
    // inside.
    if (!write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return false;
    }
  }
  // Without this the tmpfs mount could propagate to the host's mount table. As a private mount it
  // disappears with the last process of the namespace.
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Copies the top level only; subdirectories and FIFOs stay behind. A copy that fails is passed
// over in silence.
void copy_regular_files(const fs::path& from, const fs::path& to, bool skip_filler) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(from, ec)) {
    if (!e.is_regular_file(ec) || (skip_filler && e.path().filename() == FILLER)) continue;
    fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing, ec);
  }
}

// Fills the file system of dir to the last byte.
void fill_up(const fs::path& dir) {
  const int fd = open((dir / FILLER).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  // A write that fails halves the block, from 4096 down to 1, and a partial write is followed by
  // another of the same size. The loop therefore ends only once a single byte no longer fits.
  const std::vector<char> block(4096, 'f');
  for (size_t size = block.size(); size > 0;) {
    if (write(fd, block.data(), size) < 0) size /= 2;
  }
  close(fd);
}

// In the child: mounts the small disk, moves the placed files onto it, fills
// it up or makes it read-only, runs pixor there and brings the files back;
// exits as pixor did.
[[noreturn]] void run_on_small_disk(const std::string& binary, const fs::path& work,
                                    const RunPaths& p, const RunOptions& o) {
  if (!private_mounts()) no_disk(p, "no private mount namespace");
  if (mount("tmpfs", p.disk.c_str(), "tmpfs", 0, SMALL_DISK_OPTIONS) != 0) {
    no_disk(p, "no tmpfs mount");
  }
  // The files must be on the disk before it is filled or made read-only, as they could not be
  // copied afterwards.
  copy_regular_files(work, p.disk, false);
  if (o.disk == Disk::full) fill_up(p.disk);
  if (o.disk == Disk::read_only &&
      mount(nullptr, p.disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    no_disk(p, "no read-only remount");
  }
  // pixor runs in a further child because this process has to outlive it: the tmpfs can be read
  // only from inside this namespace.
  const pid_t pixor = fork();
  if (pixor == 0) exec_pixor(binary, p.disk, p, o);
  int wstatus = 0;
  waitpid(pixor, &wstatus, 0);
  std::error_code ec;
  // The working directory is emptied first, so that a file pixor deleted or renamed on the small
  // disk does not survive here under its old name.
  for (const auto& e : fs::directory_iterator(work, ec)) fs::remove_all(e.path(), ec);
  copy_regular_files(p.disk, work, true);
  _exit(decode_status(wstatus));
}

// A negative ink accepts every colour but 0; otherwise the colour must match exactly.
bool ink_at(const Shot& s, int x, int y, int ink) {
  const int c = s.at(x, y);
  return ink < 0 ? c != 0 : c == ink;
}

// The glyph codes in the order a cell is matched: printable first, so that a
// blank cell reads as a space.
std::vector<int> match_order() {
  std::vector<int> order;
  for (int c = 0x20; c < GLYPH_COUNT; ++c) order.push_back(c);
  for (int c = 0; c < 0x20; ++c) order.push_back(c);
  return order;
}

}  // namespace

// Compares whole lines. A negative from starts at the beginning and one past the end finds
// nothing; passing the last result plus 1 finds the next occurrence.
int Outcome::find(const std::string& line, int from) const {
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < trace.size(); ++i)
    if (trace[i] == line) return static_cast<int>(i);
  return -1;
}

int Outcome::count(const std::string& line) const {
  return static_cast<int>(std::count(trace.begin(), trace.end(), line));
}

Session::Session(std::string binary) : binary_(std::move(binary)) {
  char pattern[] = "/tmp/pixor-scenario-XXXXXX";
  const char* made = mkdtemp(pattern);
  EXPECT_NE(made, nullptr) << "mkdtemp: " << std::strerror(errno);
  root_ = made != nullptr ? made : "/tmp";
  // The program runs in work, while the script, trace, output and shots stay in root_, so names()
  // lists only what the test or the program put there. disk is the mount point for the small
  // tmpfs.
  work_ = root_ / "work";
  fs::create_directory(work_);
  fs::create_directory(root_ / "disk");
}

Session::~Session() {
  // Tests take write bits away; give them back so that everything goes.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The bits are restored when a directory is visited, before the iterator steps into it. Links
    // are left out because is_directory follows them, and the change would then hit a target
    // outside the tree.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(work_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

void Session::put(const std::string& name, const Bytes& bytes) const {
  write_file(work_ / name, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void Session::put_text(const std::string& name, const std::string& text) const {
  write_file(work_ / name, text.data(), text.size());
}

// Looks at the link itself, so a dangling symbolic link counts as existing.
bool Session::exists(const std::string& name) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(work_ / name, ec));
}

Bytes Session::read(const std::string& name) const {
  const std::string s = slurp(work_ / name);
  return Bytes(s.begin(), s.end());
}

std::vector<std::string> Session::names() const {
  std::vector<std::string> all;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(work_, ec)) all.push_back(e.path().filename());
  // Directory order is unspecified; sorting lets tests compare against a fixed list.
  std::sort(all.begin(), all.end());
  return all;
}

// Gives a script line with its line end, to be joined into a script; picture reads the same path
// after the run. The shot goes to root_ and not to the small disk, so a full or read-only disk
// does not stop it.
std::string Session::shot(const std::string& name) const {
  return "shot " + (root_ / (name + ".png")).string() + "\n";
}

Shot Session::picture(const std::string& name) const {
  Shot s;
  const fs::path p = root_ / (name + ".png");
  EXPECT_TRUE(png_read(p.c_str(), s)) << "no shot " << name;
  // A missing or odd-sized shot fails the test but yields a blank full-size picture, so later
  // reads of screen pixels stay within the vector.
  if (s.width != SCREEN_W || s.height != SCREEN_H) {
    ADD_FAILURE() << "shot " << name << " is " << s.width << " x " << s.height;
    s.width = SCREEN_W;
    s.height = SCREEN_H;
    s.pixels.assign(static_cast<size_t>(SCREEN_W) * SCREEN_H, 0);
  }
  return s;
}

Outcome Session::run(const std::string& script, const RunOptions& options) const {
  RunPaths p{root_ / "script.txt", root_ / "trace.txt",   root_ / "stdout.txt",
             root_ / "stderr.txt", root_ / "skipped.txt", root_ / "disk"};
  write_file(p.script, script.data(), script.size());
  std::error_code ec;
  // Leftovers of an earlier run would mislead: an old skip file would mark this run as skipped,
  // and an old trace would be read if pixor never started. The working directory is kept, so a
  // second run sees the files of the first.
  fs::remove(p.trace, ec);
  fs::remove(p.skip, ec);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // Neither call returns, so exec_pixor in this directory is reached only for Disk::host and the
    // child never gets to the parent's code below.
    if (options.disk != Disk::host) run_on_small_disk(binary_, work_, p, options);
    exec_pixor(binary_, work_, p, options);
  }
  Outcome r;
  int wstatus = 0;
  // The test for a failed fork comes first, because waitpid with -1 would wait for some other
  // child.
  if (child < 0 || waitpid(child, &wstatus, 0) != child) {
    ADD_FAILURE() << "could not run " << binary_;
    return r;
  }
  r.status = decode_status(wstatus);
  r.out = slurp(p.out);
  r.err = slurp(p.err);
  if (fs::exists(p.skip, ec)) r.skipped = slurp(p.skip);
  std::istringstream lines(slurp(p.trace));
  for (std::string line; std::getline(lines, line);) r.trace.push_back(line);
  return r;
}

RunOptions with_args(std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  return o;
}

RunOptions with_env(std::vector<std::pair<std::string, std::string>> env) {
  RunOptions o;
  o.env = std::move(env);
  return o;
}

std::string repeat(const std::string& line, int n) {
  std::string lines;
  for (int i = 0; i < n; ++i) lines += line + "\n";
  return lines;
}

std::string save_as(const std::string& name) {
  // Backspace is pressed 16 times before the name is typed, which clears up to 16 characters
  // already in the prompt.
  return "key F\nkey S\n" + repeat("key Backspace", 16) + "type " + name + "\nkey Enter\nkey Esc\n";
}

// Recognises text by comparing each cell of 8 by 8 pixels with the built-in font. A cell without a
// match reads as '?', just like a real question mark, and trailing spaces are dropped.
std::string text_at(const Shot& shot, int x, int y, int cells, int ink) {
  static const std::vector<int> order = match_order();
  std::string text;
  for (int i = 0; i < cells; ++i) {
    const int cx = x + CELL_PX * i;
    // Reading stops at the picture's edge. The glyph takes rows y + 1 to y + 8, hence the 9.
    if (cx < 0 || cx + CELL_PX > shot.width || y < 0 || y + 9 > shot.height) break;
    uint8_t rows[8];
    for (int r = 0; r < 8; ++r) {
      rows[r] = 0;
      // The leftmost pixel is the highest bit, as in the font: ink in columns 0 and 7 gives 0x81.
      for (int c = 0; c < 8; ++c)
        if (ink_at(shot, cx + c, y + 1 + r, ink)) rows[r] |= static_cast<uint8_t>(0x80 >> c);
    }
    char found = '?';
    for (const int code : order) {
      if (std::memcmp(rows, builtin_font + 8 * code, 8) == 0) {
        found = static_cast<char>(code);
        break;
      }
    }
    text += found;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string bar_row(const Shot& shot, int row) {
  return text_at(shot, 0, 10 * row, SCREEN_W / CELL_PX);
}

// The 94 glyphs from 0x21 to 0x7E at 8 bytes each make 752 bytes. They start at byte 264 and end
// before byte 1016, where glyph 0x7F begins.
Bytes default_font() { return Bytes(builtin_font + 0x21 * 8, builtin_font + 0x21 * 8 + 752); }

Bytes pattern_font(uint8_t seed) {
  Bytes b(752);
  // Bytes wrap at 256: seed 5 gives 5, 42, 79 and so on, and byte 7 is 264 - 256 = 8. As 37 is
  // odd, 256 bytes in a row are all different, so shifted or misplaced data shows.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37 + seed);
  return b;
}

Bytes gzip(const Bytes& data) {
  static std::vector<uint8_t> work(GZIP_WORK_BYTES);
  // Leaves room for data that does not compress: 752 bytes get a buffer of 1776.
  Bytes out(data.size() + data.size() / 1000 + 1024);
  size_t size = 0;
  FormatError error;
  EXPECT_TRUE(gzip_deflate(data.data(), data.size(), out.data(), out.size(), size, work.data(),
                           work.size(), error))
      << error.text;
  out.resize(size);
  return out;
}

Bytes gunzip(const Bytes& file) {
  // Data that is not gzip comes back unchanged, so a caller need not know whether a file was
  // compressed.
  if (!gzip_is(file.data(), file.size())) return file;
  static std::vector<uint8_t> work(GZIP_WORK_BYTES);
  // Unpacked data is limited to 4 MiB.
  Bytes out(size_t{4} << 20);
  size_t size = 0;
  FormatError error;
  EXPECT_TRUE(gzip_inflate(file.data(), file.size(), out.data(), out.size(), size, work.data(),
                           work.size(), error))
      << error.text;
  out.resize(size);
  return out;
}

// Lays the glyphs out in 6 rows of 16 cells. Glyph k goes to cell k + 1, so cell 0 and cell 95
// receive none: k = 0 lands in column 1 of row 0, k = 15 in column 0 of row 1, k = 93 in column 14
// of row 5. The font must hold at least 752 bytes.
Canvas Canvas::of_font(const Bytes& font) {
  Canvas c;
  for (int k = 0; k < 94; ++k)
    for (int r = 0; r < 8; ++r)
      for (int i = 0; i < 8; ++i)
        c.dot[8 * ((k + 1) / 16) + r][8 * ((k + 1) % 16) + i] = (font[8 * k + r] >> (7 - i)) & 1;
  return c;
}

// The inverse of of_font. Dots in the first and last cells belong to no glyph and are lost.
Bytes Canvas::font() const {
  Bytes f(752, 0);
  for (int k = 0; k < 94; ++k)
    for (int r = 0; r < 8; ++r)
      for (int i = 0; i < 8; ++i)
        if (dot[8 * ((k + 1) / 16) + r][8 * ((k + 1) % 16) + i])
          f[8 * k + r] = static_cast<uint8_t>(f[8 * k + r] | 0x80 >> i);
  return f;
}

Canvas grid_of(const Shot& shot) {
  Canvas c;
  // Grid dots are 4 pixels apart and one pixel stands for each: dot (0, 0) is read at (21, 151)
  // and dot (127, 47) at (529, 339).
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 128; ++x) c.dot[y][x] = shot.at(21 + 4 * x, 151 + 4 * y) == DOT_COLOUR;
  return c;
}

Canvas preview_of(const Shot& shot) {
  Canvas c;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 128; ++x) c.dot[y][x] = shot.at(20 + x, 30 + y + 4 * (y / 8)) == DOT_COLOUR;
  return c;
}

::testing::AssertionResult shows(const Shot& shot, const Canvas& canvas) {
  const Canvas grid = grid_of(shot);
  const Canvas preview = preview_of(shot);
  int wrong = 0;
  ::testing::Message first;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 128; ++x) {
      const int want = canvas.dot[y][x];
      // Both views must agree with the canvas; a dot wrong in both counts once.
      if (grid.dot[y][x] == want && preview.dot[y][x] == want) continue;
      // The increment sits in the condition so that every difference is counted while only the
      // first four are described.
      if (wrong++ < DIFFERENCES_SHOWN)
        first << " dot (" << x << "," << y << ") should be " << (want ? "set" : "clear") << ";";
    }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " dots differ:" << first;
}

::testing::AssertionResult editor_is(const Shot& shot, const Canvas& want, int cx, int cy) {
  // The expected picture is drawn in the test's own process, through the program's global canvas,
  // grid and display. Whatever state the caller had set up there is lost.
  reset_program_state();
  gr_init();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 128; ++x) canvas[y * 128 + x] = want.dot[y][x];
  grid.cursor_x = static_cast<int16_t>(cx);
  grid.cursor_y = static_cast<int16_t>(cy);
  redraw_editor();
  int wrong = 0;
  ::testing::Message first;
  // The bars above the editor are not compared, so a menu or message showing there makes no
  // difference.
  for (int y = EDITOR_TOP; y < SCREEN_H; ++y)
    for (int x = 0; x < SCREEN_W; ++x)
      if (shot.at(x, y) != vga_pixel(x, y) && wrong++ < DIFFERENCES_SHOWN)
        first << " (" << x << "," << y << ") is " << shot.at(x, y) << " not " << vga_pixel(x, y)
              << ";";
  // Comes after the comparison, which still reads the redrawn screen, and leaves no drawing state
  // to the next test.
  reset_program_state();
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << wrong << " pixels of the editor area differ from a redraw:" << first;
}

::testing::AssertionResult same_pixels(const Shot& a, const Shot& b, int x0, int y0, int x1,
                                       int y1) {
  // Both corners are included, so equal corners compare one pixel and a reversed range compares
  // none and succeeds. The rectangle must lie inside both shots, since at() does not check.
  int wrong = 0;
  ::testing::Message first;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (a.at(x, y) != b.at(x, y) && wrong++ < DIFFERENCES_SHOWN)
        first << " (" << x << "," << y << ") " << a.at(x, y) << " vs " << b.at(x, y) << ";";
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ:" << first;
}

}  // namespace session
