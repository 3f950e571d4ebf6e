// Starts and stops Xvfb for the tests that open real windows, and runs xdotool
// against it. Xvfb picks a free display itself (-displayfd), so tests that run
// at the same time never collide, and it never resets (-noreset): a server
// resets when its last client leaves, and a window opened during the reset
// finds no display.
#include "support/xvfb.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

pid_t xvfb_start(const std::vector<std::string>& extra_args, std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string fd = std::to_string(fds[1]);
  std::vector<const char*> argv = {"Xvfb",      "-displayfd", fd.c_str(),
                                   "-nolisten", "tcp",        "-noreset"};
  for (const std::string& a : extra_args) argv.push_back(a.c_str());
  for (const char* a : {"-screen", "0", "1280x1024x24"}) argv.push_back(a);
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(fds[0]);
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
    execvp("Xvfb", const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  std::string number;
  pollfd ready = {fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    xvfb_stop(pid);
    return -1;
  }
  display = ":" + number;
  return pid;
}

void xvfb_stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

std::string xdotool(const std::string& display, const std::string& args) {
  const std::string command = (display.empty() ? "" : "DISPLAY=" + display + " ") +
                              "timeout 5 xdotool " + args + " 2>/dev/null";
  std::FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return "";
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
  if (pclose(out) != 0) return "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}
