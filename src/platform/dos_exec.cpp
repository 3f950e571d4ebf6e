// Program execution: maps "command.com" to the installed host's shell, and
// gives hosts the real thing, the user's shell started with posix_spawn and
// waited for, in Pixor's terminal or in a terminal window. Owns no state.
#include "platform/dos_exec.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"

extern char** environ;

static constexpr char COMMAND_INTERPRETER[] = "command.com";
static constexpr char FALLBACK_SHELL[] = "/bin/sh";
static constexpr int SIGNAL_STATUS_BASE = 128;  // as shells report a child ended by a signal
static constexpr char DEFAULT_TERMINAL[] = "x-terminal-emulator";
// Run in the terminal window: $1 is the FIFO Pixor reads, $2 the shell. The
// FIFO says that the window runs it, then the shell's status; its closing says
// that the shell has ended. Paths come only as arguments, never in the script.
static constexpr char WRAPPER_SCRIPT[] =
    "exec 3>\"$1\" && echo started >&3 && \"$2\" 3>&-; echo \"$?\" >&3";
static constexpr char STARTED_LINE[] = "started\n";
static constexpr int WAIT_STEP_MS = 100;
// A terminal that returned at once (its window belongs to a server) gets this
// long to start the shell; one that ends with an error has none.
static constexpr int TERMINAL_START_LIMIT_MS = 10000;
static constexpr int TERMINAL_REAP_LIMIT_MS = 2000;

static bool same_name(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char la = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    if (la != *b) return false;
  }
  return *a == *b;
}

int16_t dos_exec(const char* program, const char*) {
  if (program == nullptr || !same_name(program, COMMAND_INTERPRETER)) return -1;
  if (!dos_has_shell()) return -1;
  return static_cast<int16_t>(host().run_shell());
}

bool dos_has_shell() { return host().run_shell != nullptr; }

static const char* user_shell() {
  const char* shell = std::getenv("SHELL");
  return shell != nullptr && shell[0] == '/' ? shell : FALLBACK_SHELL;
}

// Like system(3): while the shell runs, Ctrl+C and Ctrl+\ at the terminal are
// the shell's business, so Pixor ignores them and the child gets the defaults.
int dos_run_host_shell() {
  const char* shell = user_shell();

  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_int = {};
  struct sigaction old_quit = {};
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  char* const argv[] = {const_cast<char*>(shell), nullptr};
  pid_t child = 0;
  int status = -1;
  if (posix_spawn(&child, shell, nullptr, &attr, argv, environ) == 0) {
    int wstatus = 0;
    pid_t waited = 0;
    do {
      waited = waitpid(child, &wstatus, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited == child && WIFEXITED(wstatus)) status = WEXITSTATUS(wstatus);
    if (waited == child && WIFSIGNALED(wstatus)) status = SIGNAL_STATUS_BASE + WTERMSIG(wstatus);
  }
  posix_spawnattr_destroy(&attr);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return status;
}

bool dos_terminal_in_foreground() { return isatty(0) == 1 && tcgetpgrp(0) == getpgrp(); }

// The shell's status from what the wrapper wrote: "started", then the status.
static int status_from(const char* said) {
  const size_t started = sizeof STARTED_LINE - 1;
  if (std::strncmp(said, STARTED_LINE, started) != 0) return -1;
  char* end = nullptr;
  const long status = std::strtol(said + started, &end, 10);
  return end != said + started && *end == '\n' ? static_cast<int>(status) : -1;
}

static void reap_soon(pid_t child) {
  for (int waited_ms = 0; waited_ms < TERMINAL_REAP_LIMIT_MS; waited_ms += WAIT_STEP_MS) {
    if (waitpid(child, nullptr, WNOHANG) != 0) return;
    poll(nullptr, 0, WAIT_STEP_MS);
  }
}

// Runs the shell in a window of terminal, fifo_fd being the FIFO's end that
// Pixor reads, and waits until the shell has ended.
static int run_in_terminal(const char* terminal, const char* shell, const char* fifo, int fifo_fd) {
  const char* const argv[] = {terminal,      "-e", "/bin/sh", "-c",   WRAPPER_SCRIPT,
                              "pixor-shell", fifo, shell,     nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, terminal, nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
      0)
    return DOS_EXEC_NO_TERMINAL;
  char said[64] = "";
  size_t said_len = 0;
  bool terminal_ended = false;
  int terminal_status = 0;
  int waited_ms = 0;
  for (;;) {
    pollfd watched = {fifo_fd, POLLIN, 0};
    if (poll(&watched, 1, WAIT_STEP_MS) > 0) {
      const ssize_t got = read(fifo_fd, said + said_len, sizeof said - 1 - said_len);
      if (got > 0) said_len += static_cast<size_t>(got);
      said[said_len] = '\0';
      if (got == 0 && (watched.revents & POLLHUP) != 0) break;  // the wrapper has ended
    }
    if (!terminal_ended && waitpid(child, &terminal_status, WNOHANG) == child)
      terminal_ended = true;
    if (said_len > 0 || !terminal_ended) continue;
    const bool failed = !WIFEXITED(terminal_status) || WEXITSTATUS(terminal_status) != 0;
    waited_ms += WAIT_STEP_MS;
    if (failed || waited_ms >= TERMINAL_START_LIMIT_MS) return DOS_EXEC_NO_TERMINAL;
  }
  if (!terminal_ended) reap_soon(child);
  return said_len > 0 ? status_from(said) : DOS_EXEC_NO_TERMINAL;
}

// A FIFO in a private folder: only Pixor's user can write to it.
static int run_in_a_terminal_window(const char* shell) {
  const char* tmp = std::getenv("TMPDIR");
  char dir[PATH_MAX];
  const int len = std::snprintf(dir, sizeof dir, "%s/pixor-shell-XXXXXX",
                                tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp");
  if (len <= 0 || static_cast<size_t>(len) >= sizeof dir || mkdtemp(dir) == nullptr) return -1;
  char fifo[PATH_MAX + sizeof "/done"];
  std::snprintf(fifo, sizeof fifo, "%s/done", dir);
  int status = -1;
  const int fd = mkfifo(fifo, 0600) == 0 ? open(fifo, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd >= 0) {
    const char* asked = std::getenv("TERMINAL");
    status = DOS_EXEC_NO_TERMINAL;
    if (asked != nullptr && asked[0] != '\0') status = run_in_terminal(asked, shell, fifo, fd);
    if (status == DOS_EXEC_NO_TERMINAL) status = run_in_terminal(DEFAULT_TERMINAL, shell, fifo, fd);
    close(fd);
  }
  unlink(fifo);
  rmdir(dir);
  return status;
}

int dos_run_desktop_shell() {
  if (dos_terminal_in_foreground()) return dos_run_host_shell();
  return run_in_a_terminal_window(user_shell());
}
