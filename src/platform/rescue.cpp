// The rescue of unsaved work: owns the program's source of it and the folder
// Pixor started in. Relies on the DOS file service for names and on
// safe_replace for writing, so that a rescue cut short leaves nothing half made.
#include "platform/rescue.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/safe_replace.h"

static constexpr char RESCUE_SUFFIX[] = ".save";
static constexpr char UNNAMED_BASE[] = "pixor";  // pixor.save
static constexpr int MAX_RESCUE_NUMBER = 999;    // NAME.save.1 to NAME.save.999 after NAME.save
static constexpr int DISPLAY_LOST_STATUS = 1;
static constexpr int SIGNAL_STATUS_BASE = 128;

static RescueSource source = nullptr;
static char start_folder[PATH_MAX] = "";
static SafeReplace replace;  // static: the rescue may run where the stack is small

void rescue_set_source(RescueSource s) { source = s; }

void rescue_remember_start_folder() {
  if (getcwd(start_folder, sizeof start_folder) == nullptr) start_folder[0] = '\0';
}

// The rescue name of number n (0: no number) for base; false when it is too long.
static bool candidate(const char* base, int n, char* path) {
  const int len = n == 0 ? std::snprintf(path, PATH_MAX, "%s%s", base, RESCUE_SUFFIX)
                         : std::snprintf(path, PATH_MAX, "%s%s.%d", base, RESCUE_SUFFIX, n);
  return len > 0 && len < PATH_MAX;
}

static bool write_whole(const char* path, const uint8_t* bytes, size_t size) {
  if (replace_open(path, replace) != ReplaceOpen::opened) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t put = write(replace.fd, bytes + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const int error = put < 0 ? errno : ENOSPC;
      replace_discard(replace);
      errno = error;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return replace_commit(replace) == ReplaceClose::done;
}

// The first free rescue name of base, written; a name that exists in any form
// (a dangling link included) is never written over.
static bool write_beside(const char* base, const uint8_t* bytes, size_t size, char* written) {
  // Absolute, so that the message names the place whatever folder it is read in.
  char absolute[PATH_MAX];
  char folder[PATH_MAX];
  if (base[0] != '/') {
    if (getcwd(folder, sizeof folder) == nullptr) return false;
    const int len = std::snprintf(absolute, sizeof absolute, "%s/%s", folder, base);
    if (len <= 0 || static_cast<size_t>(len) >= sizeof absolute) {
      errno = ENAMETOOLONG;
      return false;
    }
    base = absolute;
  }
  for (int n = 0; n <= MAX_RESCUE_NUMBER; ++n) {
    struct stat st;
    if (!candidate(base, n, written)) return false;
    if (lstat(written, &st) == 0) continue;
    if (errno != ENOENT) return false;
    return write_whole(written, bytes, size);
  }
  errno = EEXIST;
  return false;
}

bool rescue_write(const uint8_t* bytes, size_t size, const char* name, char* written) {
  char path[PATH_MAX];
  if (name[0] != '\0' && dos_host_path(name, path) && write_beside(path, bytes, size, written))
    return true;
  char unnamed[PATH_MAX];
  const int len = start_folder[0] != '\0'
                      ? std::snprintf(unnamed, sizeof unnamed, "%s/%s", start_folder, UNNAMED_BASE)
                      : std::snprintf(unnamed, sizeof unnamed, "%s", UNNAMED_BASE);
  if (len <= 0 || static_cast<size_t>(len) >= sizeof unnamed) {
    errno = ENAMETOOLONG;
    return false;
  }
  return write_beside(unnamed, bytes, size, written);
}

static const char* signal_name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    default: return "a signal";
  }
}

void rescue_and_end(int signal) {
  // A second signal must not cut the rescue short; it is let through at the end.
  sigset_t ends;
  sigemptyset(&ends);
  sigaddset(&ends, SIGTERM);
  sigaddset(&ends, SIGHUP);
  sigaddset(&ends, SIGINT);
  sigprocmask(SIG_BLOCK, &ends, nullptr);

  const RescueWork work = source != nullptr ? source() : RescueWork{};
  char cause[64];
  if (signal > 0) {
    std::snprintf(cause, sizeof cause, "ended by %s", signal_name(signal));
  } else {
    std::snprintf(cause, sizeof cause, "the display went away");
  }
  if (work.size > 0) {
    char written[PATH_MAX];
    if (rescue_write(work.bytes, work.size, work.name, written)) {
      std::fprintf(stderr, "pixor: %s; the changed font is saved in %s\n", cause, written);
    } else {
      std::fprintf(stderr, "pixor: %s; the changed font could not be saved: %s\n", cause,
                   std::strerror(errno));
    }
  } else if (signal == 0) {
    std::fprintf(stderr, "pixor: %s\n", cause);
  }
  std::fflush(nullptr);
  if (signal > 0) {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    sigprocmask(SIG_UNBLOCK, &ends, nullptr);
    _exit(SIGNAL_STATUS_BASE + signal);
  }
  _exit(DISPLAY_LOST_STATUS);
}

static bool later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

void rescue_note_newer(const char* name) {
  char path[PATH_MAX];
  if (name[0] == '\0' || !dos_host_path(name, path)) return;
  // The newest rescue, and only when it is newer than the file: a font saved
  // after its rescue has the changes already. Rescue names are matched as
  // DOS names are, since a rescue of a file not yet saved has the name as the
  // program held it.
  struct stat file;
  bool found = stat(path, &file) == 0;
  timespec newest_time = found ? file.st_mtim : timespec{};
  char newest[PATH_MAX] = "";
  for (int n = 0; n <= MAX_RESCUE_NUMBER; ++n) {
    char rescue_name[PATH_MAX];
    char rescue[PATH_MAX];
    struct stat st;
    if (!candidate(name, n, rescue_name)) return;
    if (!dos_host_path(rescue_name, rescue) || stat(rescue, &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (found && !later(st.st_mtim, newest_time)) continue;
    found = true;
    newest_time = st.st_mtim;
    std::strcpy(newest, rescue);
  }
  if (newest[0] != '\0') {
    std::fprintf(stderr, "pixor: %s holds changes newer than %s, rescued when Pixor was ended\n",
                 newest, path);
  }
}
