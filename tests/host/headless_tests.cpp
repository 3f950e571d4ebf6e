// The built pixor binary under the headless host: exit statuses and messages
// of bad scripts, used-up scripts and settings, the trace of a real run, and
// its shots.
#include "host/headless.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/vga.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;

// In seconds, as alarm() takes it; a run that this SIGALRM ends comes back from the sandbox with
// status 142, which is 128 + 14.
constexpr unsigned RUN_LIMIT_S = 120;

// What one finished run left behind, read back from the sandbox's files after the child has been
// reaped.
struct Result {
  // The exit status, or 128 plus the signal's number when a signal ended the run: SIGTERM, 15,
  // gives 143.
  int status = -1;
  long peak_kib = 0;  // the most memory the run held at once
  std::string out;
  std::string err;
  // One entry per event, in the order written, without the newline.
  std::vector<std::string> trace;
};

// A file that cannot be opened reads as an empty string. The tests rely on this: a run that never
// wrote its trace gives an empty trace, and a trace can be polled before it exists.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A scratch directory in which pixor runs with a script, a trace file and
// extra environment variables.
class Sandbox {
 public:
  // mkdtemp writes the name it chose into the array it is given, so the pattern has to be a
  // writable copy and not a literal.
  Sandbox() {
    char pattern[] = "/tmp/pixor-headless-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~Sandbox() {
    // With an error code remove_all reports a failure there and does not throw, which in a
    // destructor would end the test program.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // A copy would remove the same directory a second time, while the other object might still be
  // using it.
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // An empty name gives the directory itself with a trailing slash, which some tests use on
  // purpose.
  fs::path path(const std::string& name) const { return dir_ / name; }

  Result run(const std::string& script, const std::vector<std::string>& args = {},
             const std::vector<std::pair<std::string, std::string>>& env = {}) const {
    // The temporary stream is closed at the end of this statement, so the whole script is on disk
    // before the child is forked.
    std::ofstream(path("script.txt"), std::ios::binary) << script;
    return run_with_script_path(path("script.txt").string(), args, env);
  }

  // Forks, points the child's output and settings into the sandbox, replaces it with the real
  // binary and collects what it left. The script path is passed on as it stands, so it may name a
  // missing file, a device or a FIFO. Entries in args follow the program's name.
  Result run_with_script_path(const std::string& script_path, const std::vector<std::string>& args,
                              const std::vector<std::pair<std::string, std::string>>& env) const {
    // A run that stops before opening its trace would otherwise be judged by the trace of the run
    // before it. The two output files need no such step, as O_TRUNC empties them.
    fs::remove(path("trace.txt"));
    const pid_t child = fork();
    if (child == 0) {
      // The child leaves through _exit, here and below, so that it neither flushes stdio buffers
      // copied from the test process nor runs its exit handlers. From here on relative names fall
      // inside the sandbox.
      if (chdir(dir_.c_str()) != 0) _exit(120);
      const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      // A limit set in the tester's own environment must not reach the run; one given in env is
      // set further down.
      unsetenv("PIXOR_HEAP_LIMIT");
      setenv("PIXOR_SCRIPT", script_path.c_str(), 1);
      setenv("PIXOR_TRACE", "trace.txt", 1);
      // No PIXOR.CFG of the user's own: a folder that does not exist.
      setenv("XDG_CONFIG_HOME", "/nonexistent/pixor-tests", 1);
      // Comes after the defaults so that a test can replace them. With PIXOR_TRACE replaced,
      // trace.txt is not written and the result's trace stays empty.
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      alarm(RUN_LIMIT_S);  // kept through exec: a run that hangs ends and fails its test
      std::vector<std::string> words = {"pixor"};
      words.insert(words.end(), args.begin(), args.end());
      // The pointers are taken once words is complete, since a later insertion could move the
      // strings and leave them dangling. execv needs the closing null.
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(PIXOR_BINARY, argv.data());
      // Reached when execv fails, as it does not return otherwise.
      _exit(121);
    }
    int wstatus = 0;
    struct rusage usage {};
    // wait4 gives the usage of this one child; getrusage for all children would give the largest
    // peak of every run so far and spoil the comparison of two runs. Linux counts ru_maxrss in
    // KiB.
    wait4(child, &wstatus, 0, &usage);
    Result r;
    r.peak_kib = usage.ru_maxrss;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = slurp(path("stdout.txt"));
    r.err = slurp(path("stderr.txt"));
    std::istringstream lines(slurp(path("trace.txt")));
    for (std::string line; std::getline(lines, line);) r.trace.push_back(line);
    return r;
  }

 private:
  fs::path dir_;
};

// Opens the File menu, chooses Quit and confirms, so it has to start from the main menu.
const std::string QUIT = "key F\nkey Q\nkey Y\n";

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(headless_host_run, stops_a_bad_script_before_the_program_starts) {
  const Sandbox box;
  const Result r = box.run("idle 2\n\nclick middle\n" + QUIT);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "pixor: " + box.path("script.txt").string() +
                       ": line 3: unknown button \"middle\" (left or right)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.trace.empty()) << "no mode was set";
}

TEST(headless_host_run, stops_with_status_2_when_the_script_cannot_be_read) {
  const Sandbox box;
  // The second path is the sandbox directory itself, which exists but cannot be read as a file.
  for (const std::string& script : {box.path("missing.txt").string(), box.path("").string()}) {
    const Result r = box.run_with_script_path(script, {}, {});
    EXPECT_EQ(r.status, 2) << script;
    // Just the beginning is compared, because the reason after the colon differs between the two
    // paths.
    EXPECT_EQ(r.err.rfind("pixor: cannot read script " + script + ": ", 0), 0u) << r.err;
    EXPECT_TRUE(r.trace.empty());
  }
}

TEST(headless_host_run, refuses_an_endless_or_overlong_first_line_at_once) {
  const Sandbox box;
  const fs::path sparse = box.path("sparse.txt");
  std::ofstream(sparse).close();
  fs::resize_file(sparse, 2'000'000'000);  // a hole: no disk used
  // Neither source has a newline near its start: both deliver zero bytes, one without end and the
  // other for 2 GB. The host must give up at its 4096-byte limit and not look for the end of the
  // line.
  for (const std::string& script : {std::string("/dev/zero"), sparse.string()}) {
    const Result r = box.run_with_script_path(script, {}, {});
    EXPECT_EQ(r.status, 2) << script;
    EXPECT_EQ(r.err, "pixor: " + script + ": line 1: longer than 4096 bytes\n");
    EXPECT_TRUE(r.trace.empty()) << "the program never started";
  }
}

// Runs pixor on a FIFO that a child process fills with text.
Result run_with_pipe(const Sandbox& box, const std::string& text) {
  const fs::path fifo = box.path("script.fifo");
  // A test may call this several times with the same sandbox, and mkfifo fails on a name that
  // exists.
  fs::remove(fifo);
  if (mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
  // The writer needs a process of its own: opening a FIFO for writing blocks until pixor opens it
  // for reading, and pixor is started after this.
  const pid_t writer = fork();
  if (writer == 0) {
    // If pixor stops before it has read everything, the writer is simply ended by the signal.
    signal(SIGPIPE, SIG_DFL);
    const int fd = open(fifo.c_str(), O_WRONLY);
    const bool whole =
        fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    _exit(whole ? 0 : 1);
  }
  const Result r = box.run_with_script_path(fifo.string(), {}, {});
  // Reaps the writer. Its status is not looked at, since a script that pixor abandons midway is an
  // expected case.
  waitpid(writer, nullptr, 0);
  return r;
}

TEST(headless_host_run, reads_a_pipe_as_the_run_goes) {
  const Sandbox box;
  const std::string fifo = box.path("script.fifo").string();
  const Result good = run_with_pipe(
      box, "# from a pipe\nnomouse\nkey F\nkey S\ntype p.fnt\nkey Enter\nkey Q\nkey Y\n");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(fs::file_size(box.path("P.FNT")), 752u);
  // A bad line is found when the run reaches it: the program has started.
  const Result bad = run_with_pipe(box, "idle 1\nkey D\njump\n" + QUIT);
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "pixor: " + fifo + ": line 3: unknown command \"jump\"\n");
  // The program had set its mode and made its first delay, but there is no "mode 3", which a
  // normal quit leaves at the end of the trace.
  EXPECT_EQ(bad.trace, (std::vector<std::string>{"mode 12", "delay 1000"}));
  // The mouse is set up before the first command: nomouse cannot wait for a later line.
  const Result late = run_with_pipe(box, "hold shift\nnomouse\n" + QUIT);
  EXPECT_EQ(late.status, 2);
  EXPECT_EQ(late.err.rfind("pixor: " + fifo + ": line 2: \"nomouse\" must come", 0), 0u)
      << late.err;
  // The writer closes the pipe without a byte, and that counts as a script that has run out, not
  // as one that cannot be read.
  const Result empty = run_with_pipe(box, "");
  EXPECT_EQ(empty.status, 3);
  EXPECT_EQ(empty.err, "pixor: script ended\n");
}

// A run that waits for its script's next line from a pipe still ends on
// SIGTERM, as the signal would, after writing the changed font, which has no
// name yet, as pixor.save in the folder it started in. The child runs the
// host in-process.
TEST(headless_host_run,
     a_signal_while_waiting_for_the_script_rescues_the_work_and_ends_as_it_would) {
  const Sandbox box;
  const fs::path fifo = box.path("script.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t child = fork();
  if (child == 0) {
    // The host is called directly here, without the sandbox's run, so its folder, error output and
    // settings are arranged by hand.
    if (chdir(box.path("").c_str()) != 0 || std::freopen("stderr.txt", "w", stderr) == nullptr)
      _exit(120);
    setenv("PIXOR_SCRIPT", fifo.c_str(), 1);
    setenv("PIXOR_TRACE", "trace.txt", 1);
    setenv("XDG_CONFIG_HOME", "/nonexistent/pixor-tests", 1);
    char name[] = "pixor";
    char* argv[] = {name, nullptr};
    // _exit keeps the forked copy of the test program from going on with the tests if the host
    // returns.
    _exit(headless_host_run(1, argv));
  }
  ASSERT_GT(child, 0);
  // Blocks until the child opens its script. The descriptor stays open until the child has ended:
  // closing it sooner would show the child the end of the script, and it would stop with status 3
  // instead of waiting.
  const int fd = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  std::string lines = "key D\n";
  for (int i = 0; i < 8; ++i) lines += "key Right\n";  // the top-left dot of '!'
  lines += "key Z\n";
  ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  const auto started = [&] {
    return slurp(box.path("trace.txt")).find("mode 12") != std::string::npos;
  };
  // One deadline of ten seconds covers both the start and the end of the child.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!started() && std::chrono::steady_clock::now() < limit) usleep(10000);
  EXPECT_TRUE(started());
  usleep(100000);  // into the wait for the next line
  kill(child, SIGTERM);
  int status = 0;
  // When the deadline passes first, status is still 0, which WIFSIGNALED takes for a normal exit,
  // so the assertion below fails.
  while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < limit) {
    usleep(10000);
  }
  if (std::chrono::steady_clock::now() >= limit) kill(child, SIGKILL);
  close(fd);
  // The child must really die of the signal; an exit with status 143 would not do.
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << ": " << slurp(box.path("stderr.txt"));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(slurp(box.path("pixor.save")).size(), 752u);
  // The message holds the resolved folder, so the expected path is made canonical, which also
  // drops the trailing slash.
  EXPECT_EQ(slurp(box.path("stderr.txt")),
            "pixor: ended by SIGTERM; the changed font is saved in " +
                fs::canonical(box.path("")).string() + "/pixor.save\n");
}

TEST(headless_host_run, holds_no_more_memory_for_a_million_lines_than_for_one) {
  const Sandbox box;
  {
    // Written line by line: the test's own memory is the forked child's until it starts pixor.
    std::ofstream file(box.path("long.txt"), std::ios::binary);
    for (int i = 0; i < 1'000'000; ++i) file << "idle 1\n";
    file << QUIT;
  }
  // The baseline: what the program needs for itself cancels out in the difference.
  const Result short_run = box.run("idle 1\n" + QUIT);
  const Result long_run = box.run_with_script_path(box.path("long.txt").string(), {}, {});
  // Checked before the peaks, because a run that failed early would use little memory and could
  // pass the comparison.
  ASSERT_EQ(short_run.status, 0) << short_run.err;
  ASSERT_EQ(long_run.status, 0) << long_run.err;
  // The long script is 7 bytes times 1,000,000, about 6,836 KiB, so a host that kept it all in
  // memory would go well past 1,024.
  EXPECT_LT(long_run.peak_kib - short_run.peak_kib, 1024)
      << "a short run peaks at " << short_run.peak_kib << " KiB, a 7 MB script at "
      << long_run.peak_kib << " KiB";
}

TEST(headless_host_run, says_once_that_the_trace_cannot_be_written_and_goes_on) {
  const Sandbox box;
  const std::string save = "key F\nkey S\ntype t.fnt\nkey Enter\n" + QUIT;
  // /dev/full opens normally but fails every write. The run has several events to trace, and the
  // exact comparison allows one message for all of them.
  const Result full = box.run(save, {}, {{"PIXOR_TRACE", "/dev/full"}});
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(full.err, "pixor: cannot write trace /dev/full: No space left on device\n");
  EXPECT_EQ(fs::file_size(box.path("T.FNT")), 752u) << "the script's save was still made";
  // A trace that cannot even be opened stops the run before the program starts.
  const std::string missing = box.path("no-dir/trace.txt").string();
  const Result closed = box.run(save, {}, {{"PIXOR_TRACE", missing}});
  EXPECT_EQ(closed.status, 2);
  EXPECT_EQ(closed.err, "pixor: cannot open trace " + missing + ": No such file or directory\n");
}

TEST(headless_host_run, refuses_a_trace_fifo_without_a_reader_and_writes_to_devices) {
  const Sandbox box;
  const fs::path fifo = box.path("trace.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A blocking open would hang here until the alarm ended the run with status 142. The expected
  // error is ENXIO, which a non-blocking open for writing gives when a FIFO has no reader.
  const Result unread = box.run(QUIT, {}, {{"PIXOR_TRACE", fifo.string()}});
  EXPECT_EQ(unread.status, 2) << "waited for a reader";
  EXPECT_EQ(unread.err,
            "pixor: cannot open trace " + fifo.string() + ": No such device or address\n");
  struct Case {
    const char* device;
    const char* err;  // what reaches standard error
  };
  // /dev/stderr leads to the child's descriptor 2, which is stderr.txt, so the trace comes back in
  // r.err.
  for (const Case c :
       {Case{"/dev/null", ""}, Case{"/dev/stderr", "mode 12\ndelay 1000\nmode 3\n"}}) {
    const Result r = box.run(QUIT, {}, {{"PIXOR_TRACE", c.device}});
    EXPECT_EQ(r.status, 0) << c.device << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << c.device;
  }
}

TEST(headless_host_run, ends_with_status_3_when_the_script_runs_out) {
  const Sandbox box;
  const Result r = box.run("idle 5\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "pixor: script ended\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.trace, (std::vector<std::string>{"mode 12", "delay 1000"}));
}

TEST(headless_host_run, returns_the_programs_status_and_traces_its_platform_events) {
  const Sandbox box;
  // Ms-dos from the File menu, then a command-line font that does not exist
  // on a second run, which beeps with its error message.
  const Result shell = box.run("key F\nkey M\nidle 1\nkey Esc\n" + QUIT);
  EXPECT_EQ(shell.status, 0) << shell.err;
  EXPECT_EQ(shell.err, "");
  // The first "mode 3" belongs to the shell and is followed by "mode 12" on the way back; the last
  // one is the quit.
  EXPECT_EQ(shell.trace, (std::vector<std::string>{"mode 12", "delay 1000", "mode 3",
                                                   "exec command.com", "mode 12", "mode 3"}));
  const Result beep = box.run("idle 1\nkey Enter\n" + QUIT, {"missing.fnt"});
  EXPECT_EQ(beep.status, 0) << beep.err;
  EXPECT_EQ(beep.trace, (std::vector<std::string>{"mode 12", "delay 1000", "delay 50",
                                                  "beep 1200 50", "mode 3"}));
}

TEST(headless_host_run, writes_shots_of_the_screen_as_palette_pngs) {
  const Sandbox box;
  // Lines left over after the quit are no error: the status is the program's own 0.
  const Result r = box.run("idle 1\nshot start.png\n" + QUIT + "shot never.png\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.trace, "shot start.png"));
  EXPECT_FALSE(fs::exists(box.path("never.png"))) << "the program ended before that line";
  PngImage image;
  ASSERT_TRUE(png_read(box.path("start.png").c_str(), image));
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  // Must hold before the loop, which reads 16 entries.
  ASSERT_EQ(image.palette.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(image.palette[i], vga_palette_rgb[i]);
  // The title is drawn in colour 14 on the top row, the choices in 15 below it.
  auto count_in_rows = [&](int y0, int y1, int colour) {
    // Both row bounds are included, and columns from 512 on are left out of the count.
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
      for (int x = 0; x < 512; ++x) n += image.at(x, y) == colour;
    }
    return n;
  };
  EXPECT_GT(count_in_rows(0, 9, 14), 0);
  EXPECT_GT(count_in_rows(10, 19, 15), 0);
  // Title colour in the second row would mean that the two rows of text overlap.
  EXPECT_EQ(count_in_rows(10, 19, 14), 0);
}

TEST(headless_host_run, takes_a_heap_limit_from_the_environment) {
  const Sandbox box;
  const Result small = box.run(QUIT, {}, {{"PIXOR_HEAP_LIMIT", "39999"}});
  // This status and the message on standard output are the program's own; the host's refusals
  // below give 2 and write to standard error.
  EXPECT_EQ(small.status, 255);
  EXPECT_EQ(small.out, "Memory allocation error\n");
  EXPECT_TRUE(small.trace.empty()) << "the graphics mode was never set";
  const Result enough = box.run(QUIT, {}, {{"PIXOR_HEAP_LIMIT", "56000"}});
  EXPECT_EQ(enough.status, 0) << enough.err;
  // No digits, a negative number, and digits followed by a letter: "12k" is refused whole, not
  // read as 12.
  for (const char* bad : {"lots", "-1", "12k"}) {
    const Result r = box.run(QUIT, {}, {{"PIXOR_HEAP_LIMIT", bad}});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.err,
              std::string("pixor: PIXOR_HEAP_LIMIT is not a number of bytes: ") + bad + "\n");
  }
}

}  // namespace
