// File access for pixorfont: zlib's gzread reads plain and gzip files alike;
// outputs go to a temporary file that is synced and renamed over the target,
// so a failed write never leaves a half-written output behind.
#include "pixorfont/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <climits>
#include <cerrno>
#include <cstring>

namespace {

constexpr size_t MAX_INPUT_BYTES = 64u << 20;

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

Problem file_read_all(const std::string& path, std::vector<uint8_t>& out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) return std::strerror(errno);
  out.clear();
  uint8_t chunk[65536];
  for (;;) {
    const int n = gzread(in, chunk, sizeof chunk);
    if (n < 0) {
      int code = 0;
      const std::string why = gzerror(in, &code);
      gzclose(in);
      return "cannot be read (" + why + ")";
    }
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
    if (out.size() > MAX_INPUT_BYTES) {
      gzclose(in);
      return "too large for a font";
    }
  }
  gzclose(in);
  return {};
}

Problem file_write_new(const std::string& path, const std::vector<uint8_t>& bytes, bool replace) {
  std::string target = path;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!replace) return "exists (use --force to replace it)";
    if (S_ISDIR(st.st_mode)) return "is a directory";
    // Replacing a symbolic link replaces the file it points to and keeps the link.
    if (S_ISLNK(st.st_mode)) {
      char resolved[PATH_MAX];
      if (realpath(path.c_str(), resolved) == nullptr) return std::string("cannot be resolved (") + std::strerror(errno) + ")";
      target = resolved;
    }
  }
  std::string temp = target + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return std::string("cannot be created (") + std::strerror(errno) + ")";
  const mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  if (ok) ok = fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    return std::string("cannot be written (") + std::strerror(error) + ")";
  }
  // Without --force the rename must not replace a file that appeared meanwhile.
  const int renamed = replace ? rename(temp.c_str(), target.c_str())
                              : renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (renamed != 0) {
    error = errno;
    unlink(temp.c_str());
    if (error == EEXIST) return "exists (use --force to replace it)";
    return std::string("cannot be written (") + std::strerror(error) + ")";
  }
  const int dir = open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}
