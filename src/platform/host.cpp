// The installed host's operations and the watch on input reads between polls.
// Until a host installs itself every operation does nothing, so the platform
// services work on their own in tests. Also owns the note of a signal that
// asks the program to end, which polls act on.
#include "platform/host.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rescue.h"

static void no_poll() {}
static void no_delay(uint32_t) {}
static void no_speaker(uint16_t) {}
static void no_video_mode(uint8_t) {}
static int no_shell() { return -1; }

constexpr HostOps host_silent = {no_poll, no_delay, no_speaker, no_video_mode, no_shell, nullptr};

static const HostOps* installed = &host_silent;
static uint32_t reads_since_poll = 0;
static uint32_t read_limit = 0;
static void (*on_read_limit)() = nullptr;

static constexpr int END_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};
static volatile sig_atomic_t end_signal = 0;
static int wake_pipe[2] = {-1,
                           -1};  // kept to the end of the process: a handler may write at any time

void host_install(const HostOps* ops) {
  installed = ops != nullptr ? ops : &host_silent;
  reads_since_poll = 0;
  read_limit = 0;
  on_read_limit = nullptr;
}

const HostOps& host() { return *installed; }

void host_poll() {
  reads_since_poll = 0;
  if (end_signal != 0) rescue_and_end(end_signal);
  installed->poll();
  if (end_signal != 0) rescue_and_end(end_signal);
}

void host_input_read() {
  if (read_limit == 0) return;
  if (++reads_since_poll >= read_limit) {
    reads_since_poll = 0;
    on_read_limit();
  }
}

void host_watch_reads(uint32_t reads, void (*on_limit)()) {
  read_limit = on_limit != nullptr ? reads : 0;
  on_read_limit = on_limit;
  reads_since_poll = 0;
}

// Only notes the signal, and wakes a host that sleeps: the rescue runs at the
// next poll, outside the handler, where it may write files.
static void on_end_signal(int signal) {
  if (end_signal == 0) end_signal = signal;
  if (wake_pipe[1] < 0) return;
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = write(wake_pipe[1], &byte, 1);
  errno = saved;
}

void host_catch_end_signals() {
  rescue_remember_start_folder();
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = -1;
    wake_pipe[1] = -1;
  }
  // No SA_RESTART: a read that waits for input (a script from a pipe) returns
  // so that the end is not held up. A signal ignored from the start (nohup,
  // a background job's SIGINT) stays ignored.
  struct sigaction action = {};
  action.sa_handler = on_end_signal;
  sigemptyset(&action.sa_mask);
  for (const int signal : END_SIGNALS) {
    struct sigaction old = {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void host_release_end_signals() {
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (const int signal : END_SIGNALS) {
    struct sigaction old = {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == on_end_signal) {
      sigaction(signal, &fallback, nullptr);
    }
  }
}

int host_end_requested() { return end_signal; }

int host_end_wake_fd() { return wake_pipe[0]; }
