// Program execution: maps "command.com" to the installed host's shell, and
// gives hosts the real thing, the user's shell started with posix_spawn and
// waited for. Owns no state.
#include "platform/dos_exec.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host.h"

extern char** environ;

static constexpr char COMMAND_INTERPRETER[] = "command.com";
static constexpr char FALLBACK_SHELL[] = "/bin/sh";
static constexpr int SIGNAL_STATUS_BASE = 128;  // as shells report a child ended by a signal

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

// Like system(3): while the shell runs, Ctrl+C and Ctrl+\ at the terminal are
// the shell's business, so Pixor ignores them and the child gets the defaults.
int dos_run_host_shell() {
  const char* shell = std::getenv("SHELL");
  if (shell == nullptr || shell[0] != '/') shell = FALLBACK_SHELL;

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
