// The user's work kept when the world moves under it: a Pixor ended from
// outside leaves its changed font beside the file, and with the extras a Save
// onto a file that someone else changed since asks first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/main.h"
#include "app/pixor_run.h"
#include "formats/gzip.h"
#include "formats/psf.h"
#include "host/headless.h"
#include "support/session.h"
#include "support/state.h"

namespace {

namespace fs = std::filesystem;
using app_test::Bytes;
using app_test::QUIT;
using app_test::RunResult;
using app_test::Workspace;

// pixor on FONT.FNT with a script it reads from a pipe, so that it waits for
// more; the test sends lines, then a signal.
class PipedRun {
 public:
  explicit PipedRun(const Workspace& ws) : ws_(ws) {
    const fs::path fifo = ws_.work() / "script.fifo";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    child_ = fork();
    if (child_ == 0) {
      if (chdir(ws_.work().c_str()) != 0) _exit(120);
      const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
      setenv("PIXOR_SCRIPT", fifo.c_str(), 1);
      setenv("PIXOR_TRACE", "trace.txt", 1);
      setenv("XDG_CONFIG_HOME", "/nonexistent/pixor-tests", 1);
      execl(PIXOR_BINARY, "pixor", "FONT.FNT", static_cast<char*>(nullptr));
      _exit(121);
    }
    fd_ = open(fifo.c_str(), O_WRONLY);
    EXPECT_GE(fd_, 0);
  }
  ~PipedRun() {
    if (fd_ >= 0) close(fd_);
  }

  // Sends lines, then waits until the shot they end with is taken: the
  // program then waits for the next line.
  void send(const std::string& lines) {
    const std::string shot = "shot " + (ws_.work() / "sync.png").string() + "\n";
    fs::remove(ws_.work() / "sync.png");
    const std::string all = lines + shot;
    ASSERT_EQ(write(fd_, all.data(), all.size()), static_cast<ssize_t>(all.size()));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(ws_.work() / "sync.png") && std::chrono::steady_clock::now() < limit)
      usleep(10000);
    ASSERT_TRUE(fs::exists(ws_.work() / "sync.png"));
    usleep(100000);  // into the wait for the next line
  }

  // Sends sig and gives back the status of the end.
  int end_with(int sig) {
    kill(child_, sig);
    int status = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(child_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > limit) {
        kill(child_, SIGKILL);
        waitpid(child_, &status, 0);
        break;
      }
      usleep(10000);
    }
    return status;
  }

 private:
  const Workspace& ws_;
  pid_t child_ = -1;
  int fd_ = -1;
};

// SIGTERM, SIGHUP and SIGINT with changes write FONT.FNT.save (the font as a
// Save would write it), leave FONT.FNT as it was and end as the signal would;
// without changes nothing is written. The next start says a rescue is there.
TEST(ended_from_outside, writes_the_changed_font_beside_its_file_and_ends_as_the_signal) {
  const struct {
    int sig;
    bool change;
  } cases[] = {{SIGTERM, true}, {SIGHUP, true}, {SIGINT, true}, {SIGTERM, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.change ? " with a change" : " unchanged"));
    Workspace ws;
    const Bytes original = app_test::pattern_font(5);
    ws.write("FONT.FNT", original);
    int status = 0;
    {
      PipedRun run(ws);
      // The top-left dot of '!', the second cell of the grid.
      std::string lines = "key D\n";
      for (int i = 0; i < 8; ++i) lines += "key Right\n";
      run.send(lines + (c.change ? "key Z\n" : "") + "key Esc\n");
      status = run.end_with(c.sig);
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.sig);
    EXPECT_EQ(ws.read("FONT.FNT"), original);
    if (!c.change) {
      EXPECT_FALSE(ws.exists("FONT.FNT.save"));
      continue;
    }
    Bytes want = original;
    want[0] ^= 0x80;
    EXPECT_EQ(ws.read("FONT.FNT.save"), want);
    const RunResult next = ws.run(QUIT, {"FONT.FNT"});
    EXPECT_EQ(next.status, 0);
    EXPECT_NE(next.err.find("FONT.FNT.save"), std::string::npos) << next.err;
  }
}

// With the extras the rescue is the font in its file's own format: a
// gzip-compressed PSF stays one, with only the changed dot's bit new.
TEST(ended_from_outside, writes_a_console_font_in_its_own_format) {
  GlyphSet glyphs;
  for (int code = 0x20; code < 0x80; ++code) {
    glyphs.present[code] = true;
    for (int r = 0; r < 8; ++r) glyphs.rows[code][r] = static_cast<uint8_t>(code * 7 + r);
  }
  Bytes psf(psf2_write(glyphs, nullptr, 0));
  psf2_write(glyphs, psf.data(), psf.size());
  Workspace ws;
  ws.write("FONT.FNT", session::gzip(psf));
  ws.write_text("PIXOR.CFG", "EXTRAS\n");
  int status = 0;
  {
    PipedRun run(ws);
    std::string lines = "key D\n";
    for (int i = 0; i < 8; ++i) lines += "key Right\n";
    run.send(lines + (glyphs.rows['!'][0] & 0x80 ? "key X\n" : "key Z\n") + "key Esc\n");
    status = run.end_with(SIGTERM);
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  const Bytes rescued = ws.read("FONT.FNT.save");
  ASSERT_FALSE(rescued.empty());
  EXPECT_TRUE(gzip_is(rescued.data(), rescued.size()));
  PsfInfo info;
  FormatError error;
  ASSERT_TRUE(psf_parse(psf.data(), psf.size(), info, error));
  Bytes want = psf;
  want[info.glyphs_at + 0x21 * 8] ^= 0x80;
  EXPECT_EQ(session::gunzip(rescued), want);
}

// The file as the test left it on disk between two commands.
const Bytes changed_on_disk = app_test::pattern_font(9);
int main_menu_passes = 0;
void change_font_on_disk() {
  if (++main_menu_passes != 1) return;
  Bytes bytes = changed_on_disk;
  bytes.push_back(0);  // another size, whatever the clock says
  std::FILE* f = std::fopen("FONT.FNT", "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// With the extras, Save onto the file loaded asks "File changed on disk.
// Overwrite OK?" once someone else wrote it; No keeps their file, Yes writes
// the font. Classic asks the design's question.
TEST(save_onto_a_file_changed_on_disk, asks_before_overwriting_it_with_the_extras) {
  for (const bool extras : {true, false}) {
    SCOPED_TRACE(extras ? "extras" : "classic");
    Workspace ws;
    const fs::path home = fs::current_path();
    fs::current_path(ws.work());
    const Bytes original = app_test::pattern_font(4);
    ws.write("FONT.FNT", original);
    if (extras) ws.write_text("PIXOR.CFG", "EXTRAS\n");
    reset_program_state();
    main_menu_passes = 0;
    main_menu_observer = change_font_on_disk;
    char error[200] = "";
    char program[] = "pixor";
    char font[] = "FONT.FNT";
    char* argv[] = {program, font, nullptr};
    const std::string script = "key F\nkey S\nkey Enter\n" + ws.shot("asked") +
                               "key N\nkey S\nkey Enter\nkey Y\nkey Esc\n" + QUIT;
    ASSERT_TRUE(headless_start(script.c_str(), error, sizeof error)) << error;
    EXPECT_EQ(pixor_main(2, argv), 0);
    headless_stop();
    main_menu_observer = nullptr;
    fs::current_path(home);
    EXPECT_EQ(session::bar_row(ws.picture("asked"), 0),
              extras ? "File changed on disk. Overwrite OK?"
                     : "File \"FONT.FNT\" exists : Overwrite OK?");
    EXPECT_EQ(ws.read("FONT.FNT"), original) << "the second Save, answered yes, wrote the font";
  }
}

}  // namespace
