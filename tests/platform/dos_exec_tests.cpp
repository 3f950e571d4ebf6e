// Program execution: "command.com" is the host's shell and nothing else runs;
// the host shell is the user's $SHELL only when it is an absolute path.
#include "platform/dos_exec.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

int shell_runs = 0;
int counted_shell() {
  ++shell_runs;
  return 42;
}
const HostOps shell_host = [] {
  HostOps ops = host_silent;
  ops.run_shell = counted_shell;
  return ops;
}();

TEST(dos_exec, runs_the_hosts_shell_for_command_com_alone) {
  host_install(&shell_host);
  shell_runs = 0;
  EXPECT_EQ(dos_exec("command.com", "command.com"), 42);
  EXPECT_EQ(dos_exec("COMMAND.COM", "COMMAND.COM"), 42);
  EXPECT_EQ(shell_runs, 2);
  for (const char* other :
       {"command", "command.comx", "./command.com", "C:\\COMMAND.COM", "/bin/sh", "sh", ""}) {
    EXPECT_EQ(dos_exec(other, other), -1) << other;
  }
  EXPECT_EQ(shell_runs, 2);
  EXPECT_TRUE(dos_has_shell());
  host_install(nullptr);
  EXPECT_EQ(dos_exec("command.com", "command.com"), -1) << "the silent host's shell does not run";
  EXPECT_TRUE(dos_has_shell());
  HostOps shellless = host_silent;
  shellless.run_shell = nullptr;
  host_install(&shellless);
  EXPECT_FALSE(dos_has_shell());
  EXPECT_EQ(dos_exec("command.com", "command.com"), -1);
  host_install(nullptr);
}

// An environment variable for the length of a test (null: unset).
class EnvSetting {
 public:
  EnvSetting(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvSetting() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvSetting(const EnvSetting&) = delete;
  EnvSetting& operator=(const EnvSetting&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// $SHELL for the length of a test, and a scratch directory as the current one.
class ShellSetting {
 public:
  explicit ShellSetting(const std::string& shell)
      : shell_("SHELL", shell.c_str()), home_(fs::current_path()) {
    char pattern[] = "/tmp/pixor-exec-XXXXXX";
    dir_ = mkdtemp(pattern);
    fs::current_path(dir_);
  }
  ~ShellSetting() {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  ShellSetting(const ShellSetting&) = delete;
  ShellSetting& operator=(const ShellSetting&) = delete;

  const fs::path& dir() const { return dir_; }
  void script(const std::string& name, const std::string& body) const {
    std::ofstream(dir_ / name) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(dir_ / name, fs::perms(0755));
  }

 private:
  EnvSetting shell_;
  fs::path home_;
  fs::path dir_;
};

// Runs a shell with standard input at end of file, so that a shell that
// reads commands ends at once, and no terminal is in the foreground.
int run_shell_without_input(int (*run)() = dos_run_host_shell) {
  const int saved = dup(0);
  const int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  close(null);
  EXPECT_FALSE(dos_terminal_in_foreground());
  const int status = run();
  dup2(saved, 0);
  close(saved);
  return status;
}

TEST(dos_run_host_shell, runs_the_users_shell_and_returns_its_status) {
  const ShellSetting setting("/placeholder");
  setting.script("myshell", "exit 7");
  setenv("SHELL", (setting.dir() / "myshell").c_str(), 1);
  EXPECT_EQ(run_shell_without_input(), 7);
  setting.script("killed", "kill -TERM $$");
  setenv("SHELL", (setting.dir() / "killed").c_str(), 1);
  EXPECT_EQ(run_shell_without_input(), 128 + SIGTERM);
}

TEST(dos_run_host_shell, never_runs_a_shell_from_the_current_directory) {
  const ShellSetting setting("myshell");
  setting.script("myshell", "exit 9");
  EXPECT_EQ(run_shell_without_input(), 0) << "/bin/sh ran and read an empty input";
  setenv("SHELL", "/nonexistent/shell", 1);
  EXPECT_EQ(run_shell_without_input(), -1);
}

std::string read_text(const fs::path& p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Without a terminal in the foreground the shell runs in a terminal window,
// xterm in the tests' X server, and the call returns when the shell has
// ended, also from a terminal that hands its window on and returns at once.
// Names reach the terminal and the shell only as arguments: a folder named
// with quotes and $(...) runs as it is, and $TERMINAL is a command's name.
TEST(DesktopShellWindow, runs_the_shell_in_a_terminal_window_and_waits_for_the_shell) {
  std::string display;
  const pid_t server = xvfb_start({}, display);
  ASSERT_GT(server, 0) << "Xvfb did not start";
  const EnvSetting display_setting("DISPLAY", display.c_str());
  const ShellSetting setting("/placeholder");
  const fs::path odd = setting.dir() / "it's $(touch injected) `touch too`";
  fs::create_directory(odd);
  const fs::path seen = setting.dir() / "seen";
  std::ofstream(odd / "shell") << "#!/bin/sh\nsleep 0.5\n[ -t 0 ] && echo tty >>'" << seen.string()
                               << "'\nexit 7\n";
  fs::permissions(odd / "shell", fs::perms(0755));
  setting.script("returns-at-once",
                 "[ \"$1\" = -e ] && shift\n\"$@\" </dev/null >/dev/null 2>&1 &\nexit 0");
  setting.script("fails", "exit 1");
  const std::string dir = setting.dir().string();
  struct Case {
    std::string terminal;  // $TERMINAL
    const char* path;      // $PATH, null: as it is
    int status;
    const char* seen;  // what the shell said
  };
  const Case cases[] = {
      {"xterm", nullptr, 7, "tty\n"},
      {"", nullptr, 7, "tty\n"},  // x-terminal-emulator
      {dir + "/returns-at-once", nullptr, 7, ""},
      {dir + "/fails", "/nonexistent", DOS_EXEC_NO_TERMINAL, ""},
      {"xterm; touch injected", "/nonexistent", DOS_EXEC_NO_TERMINAL, ""},
      {"", "/nonexistent", DOS_EXEC_NO_TERMINAL, ""},
  };
  setenv("SHELL", (odd / "shell").c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    fs::remove(seen);
    const EnvSetting terminal("TERMINAL", c.terminal.c_str());
    const EnvSetting path("PATH", c.path != nullptr ? c.path : std::getenv("PATH"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_shell_without_input(dos_run_desktop_shell), c.status);
    if (c.status == 7) {
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500))
          << "returned before the shell ended";
      if (c.seen[0] != '\0') {
        EXPECT_EQ(read_text(seen), c.seen);
      }
    } else {
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    EXPECT_FALSE(fs::exists(setting.dir() / "injected"));
    EXPECT_FALSE(fs::exists(setting.dir() / "too"));
  }
  xvfb_stop(server);
}

// The terminal is Pixor's to hand over only when standard input is one and
// Pixor's process group is its foreground: a child of a new session with a
// pseudo-terminal as its own, and a grandchild put in a group of its own.
TEST(dos_terminal_in_foreground, holds_only_for_the_foreground_group_of_the_terminal) {
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(10);
    const int terminal = open(ptsname(master), O_RDWR);  // the new session's terminal
    if (terminal < 0) _exit(11);
    dup2(terminal, 0);
    if (!dos_terminal_in_foreground()) _exit(12);
    const pid_t background = fork();
    if (background == 0) {
      setpgid(0, 0);
      _exit(dos_terminal_in_foreground() ? 13 : 0);
    }
    int status = 0;
    waitpid(background, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 14);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "10-11: no terminal, 12: foreground missed, 13: background taken";
}

}  // namespace
