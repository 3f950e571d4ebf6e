// Program execution: "command.com" is the host's shell and nothing else runs;
// the host shell is the user's $SHELL only when it is an absolute path.
#include "platform/dos_exec.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host.h"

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

// $SHELL for the length of a test, and a scratch directory as the current one.
class ShellSetting {
 public:
  explicit ShellSetting(const std::string& shell) : home_(fs::current_path()) {
    const char* old = std::getenv("SHELL");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("SHELL", shell.c_str(), 1);
    char pattern[] = "/tmp/pixor-exec-XXXXXX";
    dir_ = mkdtemp(pattern);
    fs::current_path(dir_);
  }
  ~ShellSetting() {
    if (had_)
      setenv("SHELL", old_.c_str(), 1);
    else
      unsetenv("SHELL");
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
  fs::path home_;
  fs::path dir_;
  std::string old_;
  bool had_ = false;
};

// Runs the host shell with standard input at end of file, so that a shell
// that reads commands ends at once.
int run_shell_without_input() {
  const int saved = dup(0);
  const int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  close(null);
  const int status = dos_run_host_shell();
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

}  // namespace
