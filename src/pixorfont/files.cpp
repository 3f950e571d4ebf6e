// File access for pixorfont: zlib's gzread reads plain and gzip files alike.
// Outputs go to a temporary file that is synced and renamed over the target,
// so a failed write never leaves a half-written output behind. A replaced file
// keeps its owner, mode, ACL and extended attributes; where the new file cannot
// take them, or other names link to the old one, the file is rewritten in place
// with a copy of the old contents kept beside it until the new ones are synced.
#include "pixorfont/files.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr size_t MAX_INPUT_BYTES = 64u << 20;

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string failure(const char* what, int error) {
  return std::string(what) + " (" + std::strerror(error) + ")";
}

void sync_directory_of(const std::string& path) {
  const int dir = open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

bool write_all_at(int fd, const uint8_t* data, size_t size, off_t at) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, at + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Makes `to` hold exactly what `from` holds, and syncs it.
bool copy_contents(int from, int to) {
  uint8_t chunk[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(from, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!write_all_at(to, chunk, size_t(n), at)) return false;
    at += n;
  }
  return ftruncate(to, at) == 0 && fsync(to) == 0;
}

// Gives the new file what the old one had beyond its contents; false when
// any of it cannot be carried over (another user's file, an attribute the
// caller may not set).
bool carry_over(const std::string& old_path, int old_fd, const struct stat& old_st,
                const std::string& new_path, int new_fd) {
  struct stat st;
  if (fstat(new_fd, &st) != 0) return false;
  if ((st.st_uid != old_st.st_uid || st.st_gid != old_st.st_gid) &&
      fchown(new_fd, old_st.st_uid, old_st.st_gid) != 0) {
    return false;
  }
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  return perm_copy_fd(old_path.c_str(), old_fd, new_path.c_str(), new_fd, nullptr) == 0 &&
         attr_copy_fd(old_path.c_str(), old_fd, new_path.c_str(), new_fd, nullptr, nullptr) == 0;
}

// Writes a new file beside target and renames it into place; with old_fd it
// first takes the old file's owner, permissions and attributes, and reports
// through carried_over whether it could (if not, nothing was written).
Problem write_beside(const std::string& target, const std::vector<uint8_t>& bytes, bool replace,
                     int old_fd, const struct stat* old_st, bool& carried_over) {
  std::string temp = target + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return failure("cannot be created", errno);
  carried_over = true;
  bool ok = true;
  if (old_fd >= 0) {
    carried_over = carry_over(target, old_fd, *old_st, temp, fd);
    if (!carried_over) {
      close(fd);
      unlink(temp.c_str());
      return {};
    }
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    ok = fchmod(fd, 0666 & ~mask) == 0;
  }
  if (ok) ok = write_all_at(fd, bytes.data(), bytes.size(), 0);
  if (ok) ok = fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    return failure("cannot be written", error);
  }
  // Without --force the rename must not replace a file that appeared meanwhile.
  const int renamed =
      replace ? rename(temp.c_str(), target.c_str())
              : renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (renamed != 0) {
    error = errno;
    unlink(temp.c_str());
    if (error == EEXIST) return "exists (use --force to replace it)";
    return failure("cannot be written", error);
  }
  sync_directory_of(target);
  return {};
}

// Rewrites the file open as fd in place. Its old contents go first to a copy
// beside it, synced before the file is touched; if the new contents cannot be
// written, the old ones are put back, and the copy stays only when even that fails.
Problem write_in_place(const std::string& target, int fd, const std::vector<uint8_t>& bytes) {
  std::string copy = target + ".pixorfont-old-XXXXXX";
  const int copy_fd = mkstemp(copy.data());
  if (copy_fd < 0)
    return failure("cannot be written safely: no room for a copy of the old file", errno);
  if (!copy_contents(fd, copy_fd)) {
    const int error = errno;
    close(copy_fd);
    unlink(copy.c_str());
    return failure("cannot be written safely: the old file cannot be copied", error);
  }
  sync_directory_of(copy);
  const bool ok = write_all_at(fd, bytes.data(), bytes.size(), 0) &&
                  ftruncate(fd, off_t(bytes.size())) == 0 && fsync(fd) == 0;
  const int error = errno;
  const bool whole = ok || copy_contents(copy_fd, fd);
  close(copy_fd);
  if (!whole) return failure("cannot be written", error) + "; the old file is kept as " + copy;
  unlink(copy.c_str());
  sync_directory_of(copy);
  return ok ? Problem{} : failure("cannot be written", error);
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
  bool carried_over = true;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return write_beside(path, bytes, replace, -1, nullptr, carried_over);
  if (!replace) return "exists (use --force to replace it)";
  // Replacing a symbolic link replaces the file it points to and keeps the link.
  std::string target = path;
  if (S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return failure("cannot be resolved", errno);
    target = resolved;
    if (stat(target.c_str(), &st) != 0) return failure("cannot be resolved", errno);
  }
  // A device, a FIFO or a socket is neither replaced by a file nor opened.
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  const int fd = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failure("cannot be read to keep its permissions", errno);
  const struct stat checked = st;
  if (fstat(fd, &st) != 0 || st.st_dev != checked.st_dev || st.st_ino != checked.st_ino) {
    close(fd);
    return "changed while it was being replaced";
  }
  // Other names linked to the file would keep the old contents after a rename.
  Problem p;
  if (st.st_nlink == 1) p = write_beside(target, bytes, true, fd, &st, carried_over);
  close(fd);
  if (st.st_nlink == 1 && carried_over) return p;
  const int rw = open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (rw < 0) return failure("cannot be written", errno);
  if (fstat(rw, &st) != 0 || st.st_dev != checked.st_dev || st.st_ino != checked.st_ino) {
    close(rw);
    return "changed while it was being replaced";
  }
  p = write_in_place(target, rw, bytes);
  close(rw);
  return p;
}
