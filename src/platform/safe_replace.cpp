// Safe replacement of a file by new contents, shared by saves and shots. Owns
// the buffers that copy contents and extended attributes, and the test switch
// that turns unnamed files off; relies on Linux's O_TMPFILE and /proc.
#include "platform/safe_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static constexpr size_t PATH_BYTES = PATH_MAX;
static constexpr size_t TEMP_BASE_MAX = 200;  // keeps the hidden names within NAME_MAX
static constexpr int NAME_TRIES = 100;
static constexpr size_t RANDOM_LETTERS = 6;
static constexpr char NAME_LETTERS[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
static constexpr const char* SAVE_KIND = "save";
static constexpr const char* BACKUP_KIND = "backup";
static constexpr mode_t NEW_FILE_MODE = 0666;  // the umask applies
static constexpr mode_t PRIVATE_MODE = 0600;   // until the target's own bits are copied
static constexpr mode_t WRITE_BITS = S_IWUSR | S_IWGRP | S_IWOTH;
static constexpr mode_t PERMISSION_BITS = 07777;
static constexpr size_t COPY_BUFFER_BYTES = 16384;
// Larger attributes than these are not copied: the target is rewritten in place.
static constexpr size_t ATTRIBUTE_BUFFER_BYTES = 16384;

static bool unnamed_allowed = true;
static char copy_buffer[COPY_BUFFER_BYTES];
static char old_names[ATTRIBUTE_BUFFER_BYTES];
static char new_names[ATTRIBUTE_BUFFER_BYTES];
static char old_value[ATTRIBUTE_BUFFER_BYTES];
static char new_value[ATTRIBUTE_BUFFER_BYTES];

static void directory_of(const char* path, char* dir) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::strcpy(dir, ".");
    return;
  }
  const size_t len = slash == path ? 1 : static_cast<size_t>(slash - path);
  std::memcpy(dir, path, len);
  dir[len] = '\0';
}

static const char* base_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// The file a replacement replaces: a symbolic link stands for its final target.
static bool find_target(const char* path, char* target, struct stat& st, bool& exists) {
  struct stat link_st;
  if (lstat(path, &link_st) != 0) {
    if (errno != ENOENT || std::strlen(path) >= PATH_BYTES) return false;
    exists = false;
    std::strcpy(target, path);
    return true;
  }
  exists = true;
  if (S_ISLNK(link_st.st_mode)) {
    if (realpath(path, target) == nullptr) return false;
  } else {
    if (std::strlen(path) >= PATH_BYTES) return false;
    std::strcpy(target, path);
  }
  return stat(target, &st) == 0;
}

// Permission bits are compared as well as asked about, so that a read-only
// file or directory refuses even root, as a write-protected one would.
static bool writable(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && (st.st_mode & WRITE_BITS) != 0 && access(path, W_OK) == 0;
}

// A hidden name beside the target that says what the file is, with random
// letters, so that names planted in a shared directory cannot be foreseen.
static bool hidden_name(const char* dir, const char* base, const char* kind, char* name) {
  unsigned char random[RANDOM_LETTERS];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return false;
  char letters[RANDOM_LETTERS + 1];
  for (size_t i = 0; i < RANDOM_LETTERS; ++i) {
    letters[i] = NAME_LETTERS[random[i] % (sizeof NAME_LETTERS - 1)];
  }
  letters[RANDOM_LETTERS] = '\0';
  const int n = std::snprintf(name, PATH_BYTES, "%s/.%.*s.pixor-%s-%s", dir,
                              static_cast<int>(TEMP_BASE_MAX), base, kind, letters);
  if (n < 0 || static_cast<size_t>(n) >= PATH_BYTES) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

static void proc_path_of(int fd, char* path, size_t size) {
  std::snprintf(path, size, "/proc/self/fd/%d", fd);
}

// A new file in dir: unnamed where the file system has them (and /proc can
// give it a name later), else under a hidden name made with O_EXCL.
static int create_file(const char* dir, const char* base, const char* kind, mode_t mode,
                       bool& named, char* name) {
  named = false;
  if (unnamed_allowed) {
    const int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) {
      char proc[64];
      proc_path_of(fd, proc, sizeof proc);
      struct stat st;
      if (stat(proc, &st) == 0) return fd;
      close(fd);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return -1;
    }
  }
  for (int attempt = 0; attempt < NAME_TRIES; ++attempt) {
    if (!hidden_name(dir, base, kind, name)) return -1;
    const int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) named = true;
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives an unnamed file a hidden name beside the target.
static bool link_file(int fd, const char* dir, const char* base, const char* kind, char* name) {
  char proc[64];
  proc_path_of(fd, proc, sizeof proc);
  for (int attempt = 0; attempt < NAME_TRIES; ++attempt) {
    if (!hidden_name(dir, base, kind, name)) return false;
    if (linkat(AT_FDCWD, proc, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// Makes a rename or a removal last: the directory entry reaches the disk too.
// A file system that cannot sync directories says EINVAL.
static bool sync_directory(const char* dir) {
  const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0 || errno == EINVAL;
  const int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

static bool listed(const char* names, ssize_t len, const char* name) {
  for (ssize_t at = 0; at < len; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    if (std::strcmp(names + at, name) == 0) return true;
  }
  return false;
}

// The length of a list of attribute names: none on a file system without them.
static ssize_t names_length(ssize_t got) {
  return got < 0 && (errno == ENOTSUP || errno == ENOSYS) ? 0 : got;
}

// Makes the extended attributes of fd those of target: copies each one that
// differs (a POSIX ACL is the attribute system.posix_acl_access) and removes
// any the target lacks, such as an ACL inherited from the directory.
static bool same_attributes(const char* target, int fd) {
  const ssize_t old_len = names_length(listxattr(target, old_names, sizeof old_names));
  const ssize_t new_len = names_length(flistxattr(fd, new_names, sizeof new_names));
  if (old_len < 0 || new_len < 0) return false;
  for (ssize_t at = 0; at < new_len; at += static_cast<ssize_t>(std::strlen(new_names + at)) + 1) {
    if (!listed(old_names, old_len, new_names + at) && fremovexattr(fd, new_names + at) != 0) {
      return false;
    }
  }
  for (ssize_t at = 0; at < old_len; at += static_cast<ssize_t>(std::strlen(old_names + at)) + 1) {
    const char* name = old_names + at;
    const ssize_t size = getxattr(target, name, old_value, sizeof old_value);
    if (size < 0) return false;
    const ssize_t have = fgetxattr(fd, name, new_value, sizeof new_value);
    if (have == size && std::memcmp(old_value, new_value, static_cast<size_t>(size)) == 0) continue;
    if (fsetxattr(fd, name, old_value, static_cast<size_t>(size), 0) != 0) return false;
  }
  return true;
}

// Gives the new file the target's owner, extended attributes and permission
// bits; false when it cannot have them all. The owner goes first, since a
// change of owner clears the set-user-ID bit and a file capability.
static bool carry_over(const char* target, const struct stat& st, int fd) {
  if (fchown(fd, st.st_uid, st.st_gid) != 0 || !same_attributes(target, fd) ||
      fchmod(fd, st.st_mode & PERMISSION_BITS) != 0) {
    return false;
  }
  struct stat now;
  return fstat(fd, &now) == 0 && now.st_uid == st.st_uid && now.st_gid == st.st_gid &&
         (now.st_mode & PERMISSION_BITS) == (st.st_mode & PERMISSION_BITS);
}

// Writes the whole of from over to, from its start, and cuts to where it ends.
static bool copy_contents(int from, int to) {
  off_t at = 0;
  for (;;) {
    const ssize_t got = pread(from, copy_buffer, sizeof copy_buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    ssize_t done = 0;
    while (done < got) {
      const ssize_t put =
          pwrite(to, copy_buffer + done, static_cast<size_t>(got - done), at + done);
      if (put < 0 && errno == EINTR) continue;
      if (put == 0) errno = ENOSPC;
      if (put <= 0) return false;
      done += put;
    }
    at += got;
  }
  return ftruncate(to, at) == 0;
}

static void close_quietly(int& fd) {
  if (fd < 0) return;
  const int saved = errno;
  close(fd);
  errno = saved;
  fd = -1;
}

void replace_discard(SafeReplace& r) {
  close_quietly(r.fd);
  close_quietly(r.target_fd);
  if (r.named) {
    const int saved = errno;
    unlink(r.temp);
    errno = saved;
    r.named = false;
  }
}

ReplaceOpen replace_open(const char* path, SafeReplace& r, ReplaceTarget target) {
  r.fd = -1;
  r.target_fd = -1;
  r.named = false;
  r.only_new = target == ReplaceTarget::only_new;
  struct stat st = {};
  bool exists = false;
  if (!find_target(path, r.target, st, exists)) return ReplaceOpen::refused;
  if (exists && r.only_new) {
    errno = EEXIST;
    return ReplaceOpen::refused;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return ReplaceOpen::refused;
  }
  if (exists && !writable(r.target)) {
    errno = EACCES;
    return ReplaceOpen::refused;
  }
  char dir[PATH_BYTES];
  directory_of(r.target, dir);
  struct stat dir_st;
  if (stat(dir, &dir_st) != 0 || !S_ISDIR(dir_st.st_mode)) {
    errno = ENOENT;
    return ReplaceOpen::refused;
  }
  if (!writable(dir)) {
    errno = EACCES;
    return ReplaceOpen::refused;
  }
  r.fd = create_file(dir, base_of(r.target), SAVE_KIND, exists ? PRIVATE_MODE : NEW_FILE_MODE,
                     r.named, r.temp);
  if (r.fd < 0) return ReplaceOpen::failed;
  if (!exists || (st.st_nlink == 1 && carry_over(r.target, st, r.fd))) return ReplaceOpen::opened;

  // The target itself takes the new contents at the commit; O_NONBLOCK keeps
  // the open from waiting should the name have become a FIFO meanwhile.
  r.target_fd = open(r.target, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat now;
  if (r.target_fd >= 0 && fstat(r.target_fd, &now) == 0 && now.st_dev == st.st_dev &&
      now.st_ino == st.st_ino) {
    return ReplaceOpen::opened;
  }
  if (r.target_fd >= 0) errno = EBUSY;  // another file took the name meanwhile
  replace_discard(r);
  return ReplaceOpen::failed;
}

// A copy of the target beside it, on the disk under its hidden name before
// the target is touched; -1 when it could not be made.
static int make_backup(const SafeReplace& r, const char* dir, char* name) {
  bool named = false;
  const int fd = create_file(dir, base_of(r.target), BACKUP_KIND, PRIVATE_MODE, named, name);
  if (fd < 0) return -1;
  if (copy_contents(r.target_fd, fd) && fsync(fd) == 0 &&
      (named || link_file(fd, dir, base_of(r.target), BACKUP_KIND, name))) {
    named = true;
    if (sync_directory(dir)) return fd;
  }
  const int saved = errno;
  close(fd);
  if (named) unlink(name);
  errno = saved;
  return -1;
}

// Rewrites the target in place. Should that fail, the copy is written back;
// should that fail too, the copy stays beside the target, the old file whole.
static ReplaceClose commit_in_place(SafeReplace& r, const char* dir) {
  char backup_name[PATH_BYTES];
  int backup = make_backup(r, dir, backup_name);
  if (backup < 0) {
    replace_discard(r);
    return ReplaceClose::data_failed;
  }
  if (!copy_contents(r.fd, r.target_fd) || fsync(r.target_fd) != 0) {
    const int saved = errno;
    if (copy_contents(backup, r.target_fd) && fsync(r.target_fd) == 0) unlink(backup_name);
    close(backup);
    replace_discard(r);
    errno = saved;
    return ReplaceClose::data_failed;
  }
  close_quietly(backup);
  unlink(backup_name);
  const int closed = close(r.target_fd);
  r.target_fd = -1;
  replace_discard(r);
  if (closed != 0) return ReplaceClose::data_failed;
  return sync_directory(dir) ? ReplaceClose::done : ReplaceClose::directory_failed;
}

bool replace_write(SafeReplace& r, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t put = write(r.fd, bytes + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put == 0) errno = ENOSPC;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

// Puts an unnamed file under the target's name without replacing anything.
static bool link_as_target(int fd, const char* target) {
  char proc[64];
  proc_path_of(fd, proc, sizeof proc);
  return linkat(AT_FDCWD, proc, AT_FDCWD, target, AT_SYMLINK_FOLLOW) == 0;
}

// Names the unnamed file and renames it over the target with every signal
// that can be blocked held back, so that no signal ends the program between
// the two and leaves the hidden name behind.
static bool link_and_rename(SafeReplace& r, const char* dir) {
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  bool ok = link_file(r.fd, dir, base_of(r.target), SAVE_KIND, r.temp);
  r.named = ok;
  if (ok) ok = rename(r.temp, r.target) == 0;
  if (ok) r.named = false;
  const int saved = errno;
  if (!ok) replace_discard(r);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = saved;
  return ok;
}

ReplaceClose replace_commit(SafeReplace& r) {
  if (fsync(r.fd) != 0) {
    replace_discard(r);
    return ReplaceClose::data_failed;
  }
  char dir[PATH_BYTES];
  directory_of(r.target, dir);
  if (r.target_fd >= 0) return commit_in_place(r, dir);

  // An unnamed file takes the target's name at once where there is no
  // target, else gets its hidden name only now, complete and on the disk, and
  // leaves it at once by the rename.
  if (!r.named) {
    if (link_as_target(r.fd, r.target)) {
      const int closed = close(r.fd);
      r.fd = -1;
      if (closed != 0) return ReplaceClose::data_failed;
      return sync_directory(dir) ? ReplaceClose::done : ReplaceClose::directory_failed;
    }
    if (errno != EEXIST || r.only_new) {
      replace_discard(r);
      return ReplaceClose::directory_failed;
    }
    if (!link_and_rename(r, dir)) return ReplaceClose::directory_failed;
    close_quietly(r.fd);
    return sync_directory(dir) ? ReplaceClose::done : ReplaceClose::directory_failed;
  }
  const int closed = close(r.fd);
  r.fd = -1;
  if (closed != 0) {
    replace_discard(r);
    return ReplaceClose::data_failed;
  }
  // A hard link never replaces a file, so a new one takes the name by it.
  const bool placed = r.only_new ? link(r.temp, r.target) == 0 && unlink(r.temp) == 0
                                 : rename(r.temp, r.target) == 0;
  if (!placed) {
    replace_discard(r);
    return ReplaceClose::directory_failed;
  }
  r.named = false;
  return sync_directory(dir) ? ReplaceClose::done : ReplaceClose::directory_failed;
}

void replace_allow_unnamed_files(bool allowed) { unnamed_allowed = allowed; }

void replace_reset() { unnamed_allowed = true; }
