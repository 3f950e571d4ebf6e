// The headless host: owns the script's reader and where the run stands, the
// virtual clock, the sounding tone and the trace file. Reads the script as the
// run goes, applying it at every keyboard poll (script.h), writes shots
// (png_shot.h) and ends the process when the script is used up, turns out bad
// or the program stalls.
#include "host/headless.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/main.h"
#include "host/png_shot.h"
#include "host/script.h"
#include "platform/dos_file.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

static constexpr int EXIT_BAD_SETUP = 2;
static constexpr int EXIT_SCRIPT_ENDED = 3;
static constexpr int EXIT_STALLED = 4;
static constexpr uint32_t STALL_READS = 1000000;
static constexpr size_t MESSAGE_BYTES = SCRIPT_ERROR_BYTES + 2 * PATH_MAX;

namespace {
// Everything the host remembers, in one place, so that a run starts from a
// fresh one with one assignment.
struct HeadlessHost {
  ScriptRun run;            // the reader's buffer and the line being applied
  ScriptLine checked_line;  // work space of the first reading of a regular file
  std::string script_text;  // in-process: the script, kept for the run
  int script_fd = -1;
  const char* script_name = "script";  // in messages
  std::FILE* trace = nullptr;
  char trace_name[PATH_MAX] = "";
  uint64_t clock_ms = 0;
  uint16_t tone_hz = 0;
  uint64_t tone_start_ms = 0;
};
}  // namespace

static HeadlessHost hl;

// A trace that cannot be written (a full disk, /dev/full) is said once and
// dropped; the run goes on, since what the script still does to the user's
// files matters more than its record.
[[gnu::format(printf, 1, 2)]] static void trace_line(const char* format, ...) {
  if (hl.trace == nullptr) return;
  va_list args;
  va_start(args, format);
  const bool written = std::vfprintf(hl.trace, format, args) >= 0 &&
                       std::fputc('\n', hl.trace) != EOF && std::fflush(hl.trace) == 0;
  va_end(args);
  if (written) return;
  std::fprintf(stderr, "pixor: cannot write trace %s: %s\n", hl.trace_name, std::strerror(errno));
  std::fclose(hl.trace);
  hl.trace = nullptr;
}

[[noreturn]] static void end_run(int status, const char* message) {
  std::fputs(message, stderr);
  if (hl.trace != nullptr) std::fclose(hl.trace);
  hl.trace = nullptr;
  std::exit(status);
}

static void take_shot(const char* file) {
  if (!png_shot_write(file)) std::fprintf(stderr, "pixor: cannot write shot %s\n", file);
  trace_line("shot %s", file);
}

// The message of a script that turned out bad, or could not be read, at start or later.
static const char* failure_message(ScriptRead failure, const char* reason) {
  static char message[MESSAGE_BYTES];
  if (failure == ScriptRead::bad) {
    std::snprintf(message, sizeof message, "pixor: %s: %s\n", hl.script_name, reason);
  } else {
    std::snprintf(message, sizeof message, "pixor: cannot read script %s: %s\n", hl.script_name,
                  std::strerror(errno));
  }
  return message;
}

static void on_poll() {
  switch (script_step(hl.run, take_shot)) {
    case ScriptStep::input: return;
    case ScriptStep::ended: end_run(EXIT_SCRIPT_ENDED, "pixor: script ended\n");
    case ScriptStep::failed:
      if (host_end_requested() != 0) return;  // the read was cut short for the end: host_poll ends
      end_run(EXIT_BAD_SETUP, failure_message(hl.run.failure, hl.run.error));
  }
}

static void on_stall() {
  end_run(EXIT_STALLED,
          "pixor: script stalled: the program read its input 1000000 times in a row without "
          "a poll that moves the script on\n");
}

static void on_delay(uint32_t ms) {
  hl.clock_ms += ms;
  trace_line("delay %u", static_cast<unsigned>(ms));
}

static void stop_tone() {
  if (hl.tone_hz == 0) return;
  trace_line("beep %u %llu", static_cast<unsigned>(hl.tone_hz),
             static_cast<unsigned long long>(hl.clock_ms - hl.tone_start_ms));
  hl.tone_hz = 0;
}

static void on_speaker(uint16_t hz) {
  if (hz == hl.tone_hz) return;
  stop_tone();
  hl.tone_hz = hz;
  hl.tone_start_ms = hl.clock_ms;
}

static void on_video_mode(uint8_t mode) { trace_line("mode %x", static_cast<unsigned>(mode)); }

// There is no terminal to hand over, so the shell only leaves its trace line.
static int on_run_shell() {
  trace_line("exec command.com");
  return 0;
}

// The program's document has no window title to go to, and leaves the trace as it was.
static constexpr HostOps headless_ops = {on_poll,       on_delay,     on_speaker,
                                         on_video_mode, on_run_shell, nullptr};

static void close_files() {
  if (hl.trace != nullptr) std::fclose(hl.trace);
  hl.trace = nullptr;
  if (hl.script_fd >= 0) close(hl.script_fd);
  hl.script_fd = -1;
}

// A run starts from the host's start values, with nothing of an earlier run open.
static void start_fresh() {
  close_files();
  hl = HeadlessHost{};
}

static void install() {
  bios_kbd_set_shift(0);
  mouse_driver_install(!hl.run.reader.no_mouse);
  host_install(&headless_ops);
  host_watch_reads(STALL_READS, on_stall);
  host_catch_end_signals();
}

// A script that can be read twice is checked whole before the run, then read
// again from its start as the run goes. The mouse is decided either way.
static ScriptRead check_whole(char* error, size_t error_size) {
  uint64_t inputs = 0;
  const ScriptRead got = script_check(hl.run.reader, hl.checked_line, inputs, error, error_size);
  if (got != ScriptRead::end) return got;
  if (!script_rewind(hl.run.reader)) return ScriptRead::failed;
  hl.run.inputs_total = inputs;
  hl.run.total_known = true;
  return ScriptRead::end;
}

// A pipe is checked as it is read: here only up to its first command, which
// settles whether there is a mouse.
static ScriptRead check_first(char* error, size_t error_size) {
  const ScriptRead got = script_next(hl.run.reader, hl.run.line, error, error_size);
  if (got == ScriptRead::line) hl.run.have_line = true;
  hl.run.reader.mouse_decided = true;
  return got == ScriptRead::bad || got == ScriptRead::failed ? got : ScriptRead::end;
}

static bool parse_heap_limit(const char* text, int64_t& bytes) {
  const std::string_view s(text);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), bytes);
  return ec == std::errc() && end == s.data() + s.size() && bytes >= 0;
}

bool headless_start(const char* text, char* error, size_t error_size) {
  start_fresh();
  hl.script_text.assign(text);
  script_read_text(hl.run.reader, hl.script_text.data(), hl.script_text.size());
  if (check_whole(error, error_size) != ScriptRead::end) return false;
  install();
  return true;
}

bool headless_script_done() { return script_inputs_done(hl.run); }

void headless_stop() {
  host_install(nullptr);
  host_release_end_signals();
  close_files();
}

bool headless_open_trace(const char* path) {
  if (hl.trace != nullptr) std::fclose(hl.trace);
  hl.trace = nullptr;
  std::snprintf(hl.trace_name, sizeof hl.trace_name, "%s", path);
  // Opening a FIFO that no one reads would wait for a reader before the run
  // starts; without blocking it fails at once instead. Writes then block as
  // usual, so that a slow reader loses no line.
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) hl.trace = fdopen(fd, "a");
  if (hl.trace == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return hl.trace != nullptr;
}

int headless_host_run(int argc, char** argv) {
  const char* script_path = std::getenv("PIXOR_SCRIPT");
  if (script_path == nullptr) {
    std::fputs("pixor: PIXOR_SCRIPT names no script\n", stderr);
    return EXIT_BAD_SETUP;
  }
  start_fresh();
  hl.script_name = script_path;
  hl.script_fd = open(script_path, O_RDONLY | O_CLOEXEC);
  struct stat file_status {};
  if (hl.script_fd < 0 || fstat(hl.script_fd, &file_status) != 0) {
    std::fputs(failure_message(ScriptRead::failed, ""), stderr);
    headless_stop();
    return EXIT_BAD_SETUP;
  }
  script_read_file(hl.run.reader, hl.script_fd);
  char error[SCRIPT_ERROR_BYTES];
  const ScriptRead checked = S_ISREG(file_status.st_mode) ? check_whole(error, sizeof error)
                                                          : check_first(error, sizeof error);
  if (checked != ScriptRead::end) {
    std::fputs(failure_message(checked, error), stderr);
    headless_stop();
    return EXIT_BAD_SETUP;
  }
  install();
  const char* heap_limit = std::getenv("PIXOR_HEAP_LIMIT");
  if (heap_limit != nullptr && heap_limit[0] != '\0') {
    int64_t bytes = 0;
    if (!parse_heap_limit(heap_limit, bytes)) {
      std::fprintf(stderr, "pixor: PIXOR_HEAP_LIMIT is not a number of bytes: %s\n", heap_limit);
      headless_stop();
      return EXIT_BAD_SETUP;
    }
    dos_set_heap_limit(bytes);
  }
  const char* trace_path = std::getenv("PIXOR_TRACE");
  if (trace_path != nullptr && trace_path[0] != '\0' && !headless_open_trace(trace_path)) {
    std::fprintf(stderr, "pixor: cannot open trace %s: %s\n", trace_path, std::strerror(errno));
    headless_stop();
    return EXIT_BAD_SETUP;
  }
  const int status = pixor_main(argc, argv);
  headless_stop();
  return status;
}
