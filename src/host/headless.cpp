// The headless host: owns the parsed script and where it stands, the virtual
// clock, the sounding tone and the trace file. Applies the script at every
// keyboard poll (script.h), writes shots (png_shot.h) and ends the process when
// the script is used up or the program stalls.
#include "host/headless.h"

#include <cerrno>
#include <cstdarg>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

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
static constexpr size_t ERROR_BYTES = 256;

static Script script;
static ScriptRun run;
static std::FILE* trace = nullptr;
static uint64_t clock_ms = 0;
static uint16_t tone_hz = 0;
static uint64_t tone_start_ms = 0;

[[gnu::format(printf, 1, 2)]] static void trace_line(const char* format, ...) {
  if (trace == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(trace, format, args);
  va_end(args);
  std::fputc('\n', trace);
  std::fflush(trace);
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

static void on_poll() {
  if (script_step(run, take_shot) == ScriptStep::ended) {
    end_run(EXIT_SCRIPT_ENDED, "pixor: script ended\n");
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

static constexpr HostOps headless_ops = {on_poll, on_delay, on_speaker, on_video_mode,
                                         on_run_shell};

static bool start(const char* text, size_t length, char* error, size_t error_size) {
  Script parsed;
  if (!script_parse(text, length, parsed, error, error_size)) return false;
  script = std::move(parsed);
  run = ScriptRun{};
  run.script = &script;
  clock_ms = 0;
  tone_hz = 0;
  bios_kbd_set_shift(0);
  mouse_driver_install(!script.no_mouse);
  host_install(&headless_ops);
  host_watch_reads(STALL_READS, on_stall);
  return true;
}

static bool read_file(const char* path, std::string& text) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int saved_errno = errno;
  std::fclose(file);
  errno = saved_errno;
  return !failed;
}

static bool parse_heap_limit(const char* text, int64_t& bytes) {
  const std::string_view s(text);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), bytes);
  return ec == std::errc() && end == s.data() + s.size() && bytes >= 0;
}

bool headless_start(const char* script_text, char* error, size_t error_size) {
  return start(script_text, std::strlen(script_text), error, error_size);
}

bool headless_script_done() { return script_inputs_done(run); }

void headless_stop() {
  host_install(nullptr);
  if (trace != nullptr) std::fclose(trace);
  trace = nullptr;
}

bool headless_open_trace(const char* path) {
  if (trace != nullptr) std::fclose(trace);
  trace = std::fopen(path, "a");
  return trace != nullptr;
}

int headless_host_run(int argc, char** argv) {
  const char* script_path = std::getenv("PIXOR_SCRIPT");
  if (script_path == nullptr) {
    std::fputs("pixor: PIXOR_SCRIPT names no script\n", stderr);
    return EXIT_BAD_SETUP;
  }
  std::string text;
  if (!read_file(script_path, text)) {
    std::fprintf(stderr, "pixor: cannot read script %s: %s\n", script_path, std::strerror(errno));
    return EXIT_BAD_SETUP;
  }
  char error[ERROR_BYTES];
  if (!start(text.data(), text.size(), error, sizeof error)) {
    std::fprintf(stderr, "pixor: %s: %s\n", script_path, error);
    return EXIT_BAD_SETUP;
  }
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
