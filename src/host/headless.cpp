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

static ScriptRun run;            // the reader's buffer and the line being applied
static ScriptLine checked_line;  // work space of the first reading of a regular file
static std::string script_text;  // in-process: the script, kept for the run
static int script_fd = -1;
static const char* script_name = "script";  // in messages
static std::FILE* trace = nullptr;
static char trace_name[PATH_MAX] = "";
static uint64_t clock_ms = 0;
static uint16_t tone_hz = 0;
static uint64_t tone_start_ms = 0;

// A trace that cannot be written (a full disk, /dev/full) is said once and
// dropped; the run goes on, since what the script still does to the user's
// files matters more than its record.
[[gnu::format(printf, 1, 2)]] static void trace_line(const char* format, ...) {
  if (trace == nullptr) return;
  va_list args;
  va_start(args, format);
  const bool written = std::vfprintf(trace, format, args) >= 0 && std::fputc('\n', trace) != EOF &&
                       std::fflush(trace) == 0;
  va_end(args);
  if (written) return;
  std::fprintf(stderr, "pixor: cannot write trace %s: %s\n", trace_name, std::strerror(errno));
  std::fclose(trace);
  trace = nullptr;
}

[[noreturn]] static void end_run(int status, const char* message) {
  std::fputs(message, stderr);
  if (trace != nullptr) std::fclose(trace);
  trace = nullptr;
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
    std::snprintf(message, sizeof message, "pixor: %s: %s\n", script_name, reason);
  } else {
    std::snprintf(message, sizeof message, "pixor: cannot read script %s: %s\n", script_name,
                  std::strerror(errno));
  }
  return message;
}

static void on_poll() {
  switch (script_step(run, take_shot)) {
    case ScriptStep::input: return;
    case ScriptStep::ended: end_run(EXIT_SCRIPT_ENDED, "pixor: script ended\n");
    case ScriptStep::failed:
      if (host_end_requested() != 0) return;  // the read was cut short for the end: host_poll ends
      end_run(EXIT_BAD_SETUP, failure_message(run.failure, run.error));
  }
}

static void on_stall() {
  end_run(EXIT_STALLED,
          "pixor: script stalled: the program read its input 1000000 times in a row without "
          "a poll that moves the script on\n");
}

static void on_delay(uint32_t ms) {
  clock_ms += ms;
  trace_line("delay %u", static_cast<unsigned>(ms));
}

static void stop_tone() {
  if (tone_hz == 0) return;
  trace_line("beep %u %llu", static_cast<unsigned>(tone_hz),
             static_cast<unsigned long long>(clock_ms - tone_start_ms));
  tone_hz = 0;
}

static void on_speaker(uint16_t hz) {
  if (hz == tone_hz) return;
  stop_tone();
  tone_hz = hz;
  tone_start_ms = clock_ms;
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

static void install() {
  clock_ms = 0;
  tone_hz = 0;
  bios_kbd_set_shift(0);
  mouse_driver_install(!run.reader.no_mouse);
  host_install(&headless_ops);
  host_watch_reads(STALL_READS, on_stall);
  host_catch_end_signals();
}

// A script that can be read twice is checked whole before the run, then read
// again from its start as the run goes. The mouse is decided either way.
static ScriptRead check_whole(char* error, size_t error_size) {
  uint64_t inputs = 0;
  const ScriptRead got = script_check(run.reader, checked_line, inputs, error, error_size);
  if (got != ScriptRead::end) return got;
  if (!script_rewind(run.reader)) return ScriptRead::failed;
  run.inputs_total = inputs;
  run.total_known = true;
  return ScriptRead::end;
}

// A pipe is checked as it is read: here only up to its first command, which
// settles whether there is a mouse.
static ScriptRead check_first(char* error, size_t error_size) {
  const ScriptRead got = script_next(run.reader, run.line, error, error_size);
  if (got == ScriptRead::line) run.have_line = true;
  run.reader.mouse_decided = true;
  return got == ScriptRead::bad || got == ScriptRead::failed ? got : ScriptRead::end;
}

static bool parse_heap_limit(const char* text, int64_t& bytes) {
  const std::string_view s(text);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), bytes);
  return ec == std::errc() && end == s.data() + s.size() && bytes >= 0;
}

bool headless_start(const char* text, char* error, size_t error_size) {
  script_run_reset(run);
  script_text.assign(text);
  script_name = "script";
  script_read_text(run.reader, script_text.data(), script_text.size());
  if (check_whole(error, error_size) != ScriptRead::end) return false;
  install();
  return true;
}

bool headless_script_done() { return script_inputs_done(run); }

void headless_stop() {
  host_install(nullptr);
  host_release_end_signals();
  if (trace != nullptr) std::fclose(trace);
  trace = nullptr;
  if (script_fd >= 0) close(script_fd);
  script_fd = -1;
}

bool headless_open_trace(const char* path) {
  if (trace != nullptr) std::fclose(trace);
  std::snprintf(trace_name, sizeof trace_name, "%s", path);
  trace = std::fopen(path, "a");
  return trace != nullptr;
}

int headless_host_run(int argc, char** argv) {
  const char* script_path = std::getenv("PIXOR_SCRIPT");
  if (script_path == nullptr) {
    std::fputs("pixor: PIXOR_SCRIPT names no script\n", stderr);
    return EXIT_BAD_SETUP;
  }
  script_name = script_path;
  script_fd = open(script_path, O_RDONLY | O_CLOEXEC);
  struct stat file_status {};
  if (script_fd < 0 || fstat(script_fd, &file_status) != 0) {
    std::fputs(failure_message(ScriptRead::failed, ""), stderr);
    headless_stop();
    return EXIT_BAD_SETUP;
  }
  script_run_reset(run);
  script_read_file(run.reader, script_fd);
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
