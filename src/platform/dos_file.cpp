// DOS file services on the host's file system: owns the fixed table of file
// handles, the critical-error handler and the heap accounting. Names are matched
// per component without regard to case; a created file replaces its target
// only when it was closed successfully (safe_replace.h).
#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/safe_replace.h"

static constexpr int MAX_OPEN_FILES = 8;
static constexpr DosHandle FIRST_HANDLE = 5;  // 0 to 4 are DOS's standard devices
static constexpr size_t PATH_BYTES = PATH_MAX;
static constexpr size_t READ_BUFFER_BYTES = 512;

static constexpr char TEXT_END = 0x1A;  // Ctrl+Z ends a text file, as DOS editors wrote it
static constexpr int BYTE_END = -1;
static constexpr int BYTE_ERROR = -2;

// AX for interrupt 24h: AH bit 7 clear for a disk, bit 0 set for a write,
// bits 1-2 the area (2 directory, 3 data); AL the drive, here C:.
static constexpr uint16_t CRITICAL_WRITE = 0x0100;
static constexpr uint16_t CRITICAL_AREA_DIRECTORY = 0x0400;
static constexpr uint16_t CRITICAL_AREA_DATA = 0x0600;
static constexpr uint16_t CRITICAL_DRIVE_C = 0x0002;
static constexpr int ABORT_EXIT_STATUS = 1;

namespace {
struct FileSlot {
  bool used;
  bool text;
  bool created;
  bool write_failed;  // a created file that must not replace its target
  int fd;
  SafeReplace replace;  // created: the new file and the target it replaces
  unsigned char buffer[READ_BUFFER_BYTES];
  size_t buffer_pos;
  size_t buffer_len;
  bool at_end;
};
}  // namespace

static FileSlot slots[MAX_OPEN_FILES] = {};
static CriticalErrorHandler critical_handler = nullptr;
static int64_t heap_limit = -1;
static int64_t heap_used = 0;

// Blocks are never freed, as on DOS; each one is chained to the last, so that
// all of them stay reachable for the leak checker.
namespace {
struct alignas(std::max_align_t) HeapBlock {
  HeapBlock* previous;
};
}  // namespace
static HeapBlock* last_block = nullptr;

static bool is_separator(char c) { return c == '/' || c == '\\'; }

static char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

static bool same_letters(const char* a, const char* b, size_t b_len) {
  size_t i = 0;
  for (; i < b_len && a[i] != '\0'; ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return i == b_len && a[i] == '\0';
}

static bool is_device_error(int error) {
  switch (error) {
    case EIO:
    case EROFS:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EMEDIUMTYPE:
    case ESTALE: return true;
    default: return false;
  }
}

// A device error goes to the installed handler, as DOS raises interrupt 24h;
// the call fails unless the handler aborts the program.
static void report_error(int error, uint16_t ax) {
  if (!is_device_error(error) || critical_handler == nullptr) return;
  if (critical_handler(ax | CRITICAL_DRIVE_C) == CriticalAction::abort_program) {
    std::exit(ABORT_EXIT_STATUS);
  }
}

static bool append(char* path, size_t& len, const char* part, size_t part_len) {
  if (len + part_len + 1 > PATH_BYTES) return false;
  std::memcpy(path + len, part, part_len);
  len += part_len;
  path[len] = '\0';
  return true;
}

// Finds the entry of directory dir (empty for the current one) that matches
// the component without regard to case: the first in byte order.
static bool find_entry(const char* dir, const char* component, size_t component_len, char* found) {
  DIR* d = opendir(dir[0] != '\0' ? dir : ".");
  if (d == nullptr) return false;
  bool any = false;
  while (const dirent* e = readdir(d)) {
    if (!same_letters(e->d_name, component, component_len)) continue;
    if (!any || std::strcmp(e->d_name, found) < 0) std::strcpy(found, e->d_name);
    any = true;
  }
  closedir(d);
  return any;
}

// Turns a DOS-style name into a host path. Every component is looked up: an
// exact match wins, then the first match without regard to case. For a new
// file the last component may be missing and is kept as given.
static bool resolve(const char* name, bool new_file_allowed, char* path) {
  size_t len = 0;
  path[0] = '\0';
  errno = ENAMETOOLONG;
  if (is_separator(name[0]) && !append(path, len, "/", 1)) return false;
  const char* p = name;
  while (is_separator(*p)) ++p;
  if (*p == '\0') {
    errno = ENOENT;
    return false;
  }
  while (*p != '\0') {
    const char* start = p;
    while (*p != '\0' && !is_separator(*p)) ++p;
    const size_t component_len = static_cast<size_t>(p - start);
    while (is_separator(*p)) ++p;
    const bool last = *p == '\0';

    const size_t dir_end = len;
    if (component_len > NAME_MAX) return false;
    if (len > 0 && path[len - 1] != '/' && !append(path, len, "/", 1)) return false;
    const size_t entry_at = len;
    if (!append(path, len, start, component_len)) return false;
    struct stat st;
    if (lstat(path, &st) == 0) continue;

    char found[NAME_MAX + 1];
    const char kept = path[dir_end];
    path[dir_end] = '\0';
    const bool matched = find_entry(path, start, component_len, found);
    path[dir_end] = kept;
    len = entry_at;
    path[len] = '\0';
    if (matched) {
      if (!append(path, len, found, std::strlen(found))) return false;
    } else if (last && new_file_allowed) {
      append(path, len, start, component_len);
    } else {
      errno = ENOENT;
      return false;
    }
  }
  return true;
}

static FileSlot* slot_of(DosHandle h) {
  const int index = h - FIRST_HANDLE;
  if (index < 0 || index >= MAX_OPEN_FILES || !slots[index].used) return nullptr;
  return &slots[index];
}

static DosHandle take_slot(int fd, bool text, bool created) {
  for (int i = 0; i < MAX_OPEN_FILES; ++i) {
    FileSlot& s = slots[i];
    if (s.used) continue;
    s.used = true;
    s.text = text;
    s.created = created;
    s.write_failed = false;
    s.fd = fd;
    s.buffer_pos = 0;
    s.buffer_len = 0;
    s.at_end = false;
    return static_cast<DosHandle>(FIRST_HANDLE + i);
  }
  return DOS_NO_HANDLE;
}

static int free_slot_count() {
  int n = 0;
  for (const FileSlot& s : slots) n += s.used ? 0 : 1;
  return n;
}

static int next_byte(FileSlot& s) {
  if (s.buffer_pos == s.buffer_len) {
    if (s.at_end) return BYTE_END;
    ssize_t got = 0;
    do {
      got = read(s.fd, s.buffer, sizeof s.buffer);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      report_error(errno, CRITICAL_AREA_DATA);
      return BYTE_ERROR;
    }
    if (got == 0) {
      s.at_end = true;
      return BYTE_END;
    }
    s.buffer_pos = 0;
    s.buffer_len = static_cast<size_t>(got);
  }
  return s.buffer[s.buffer_pos++];
}

static int peek_byte(FileSlot& s) {
  const int c = next_byte(s);
  if (c >= 0) --s.buffer_pos;
  return c;
}

// One byte as the C library reads it: in text mode a CR before an LF is
// dropped and Ctrl+Z ends the file.
static int next_char(FileSlot& s) {
  int c = next_byte(s);
  if (!s.text) return c;
  if (c == '\r' && peek_byte(s) == '\n') c = next_byte(s);
  if (c == TEXT_END) {
    s.at_end = true;
    s.buffer_pos = s.buffer_len;
    return BYTE_END;
  }
  return c;
}

DosHandle dos_open(const char* name, DosOpenMode mode) {
  if (free_slot_count() == 0) return DOS_NO_HANDLE;
  char path[PATH_BYTES];
  if (!resolve(name, false, path)) {
    report_error(errno, CRITICAL_AREA_DIRECTORY);
    return DOS_NO_HANDLE;
  }
  // Only a regular file opens. The look before the open keeps devices and
  // FIFOs from being opened at all; O_NONBLOCK makes sure that the open never
  // waits should the name change in between, and fstat checks what opened.
  struct stat st;
  if (stat(path, &st) != 0) {
    report_error(errno, CRITICAL_AREA_DIRECTORY);
    return DOS_NO_HANDLE;
  }
  if (!S_ISREG(st.st_mode)) return DOS_NO_HANDLE;
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    report_error(errno, CRITICAL_AREA_DIRECTORY);
    return DOS_NO_HANDLE;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return DOS_NO_HANDLE;
  }
  return take_slot(fd, mode == DosOpenMode::read_text, false);
}

DosHandle dos_create(const char* name) {
  if (free_slot_count() == 0) return DOS_NO_HANDLE;
  char path[PATH_BYTES];
  if (!resolve(name, true, path)) {
    report_error(errno, CRITICAL_AREA_DIRECTORY);
    return DOS_NO_HANDLE;
  }
  const DosHandle h = take_slot(-1, false, true);
  FileSlot& s = *slot_of(h);
  const ReplaceOpen opened = replace_open(path, s.replace);
  if (opened == ReplaceOpen::opened) {
    s.fd = s.replace.fd;
    return h;
  }
  s.used = false;
  if (opened == ReplaceOpen::failed) report_error(errno, CRITICAL_AREA_DIRECTORY);
  return DOS_NO_HANDLE;
}

int32_t dos_read(DosHandle h, void* buffer, uint16_t count) {
  FileSlot* s = slot_of(h);
  if (s == nullptr || s->created) return -1;
  auto* out = static_cast<unsigned char*>(buffer);
  int32_t n = 0;
  while (n < count) {
    const int c = next_char(*s);
    if (c == BYTE_ERROR) return -1;
    if (c == BYTE_END) break;
    out[n++] = static_cast<unsigned char>(c);
  }
  return n;
}

int32_t dos_write(DosHandle h, const void* buffer, uint16_t count) {
  FileSlot* s = slot_of(h);
  if (s == nullptr || !s->created) return -1;
  const auto* in = static_cast<const unsigned char*>(buffer);
  int32_t done = 0;
  while (done < count) {
    const ssize_t put = write(s->fd, in + done, static_cast<size_t>(count - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      s->write_failed = true;
      // A full disk is a short write on DOS, not a device error.
      if (put < 0 && errno != ENOSPC && errno != EDQUOT) {
        report_error(errno, CRITICAL_WRITE | CRITICAL_AREA_DATA);
        return -1;
      }
      return done;
    }
    done += static_cast<int32_t>(put);
  }
  return done;
}

char* dos_gets(char* buffer, int size, DosHandle h) {
  FileSlot* s = slot_of(h);
  if (s == nullptr || s->created || size < 1) return nullptr;
  int n = 0;
  while (n < size - 1) {
    const int c = next_char(*s);
    if (c == BYTE_ERROR) return nullptr;
    if (c == BYTE_END) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return n > 0 || size == 1 ? buffer : nullptr;
}

int16_t dos_close(DosHandle h) {
  FileSlot* s = slot_of(h);
  if (s == nullptr) return -1;
  s->used = false;
  if (!s->created) return close(s->fd) == 0 ? 0 : -1;

  // A created file replaces its target only when every write went through;
  // otherwise the old file stays as it was.
  if (s->write_failed) {
    replace_discard(s->replace);
    return -1;
  }
  switch (replace_commit(s->replace)) {
    case ReplaceClose::done: return 0;
    case ReplaceClose::data_failed: report_error(errno, CRITICAL_WRITE | CRITICAL_AREA_DATA); break;
    case ReplaceClose::directory_failed:
      report_error(errno, CRITICAL_WRITE | CRITICAL_AREA_DIRECTORY);
      break;
  }
  return -1;
}

void dos_discard(DosHandle h) {
  FileSlot* s = slot_of(h);
  if (s == nullptr) return;
  s->used = false;
  if (s->created) {
    replace_discard(s->replace);
  } else {
    close(s->fd);
  }
}

int16_t dos_chdir(const char* name) {
  char path[PATH_BYTES];
  if (!resolve(name, false, path)) {
    report_error(errno, CRITICAL_AREA_DIRECTORY);
    return -1;
  }
  if (chdir(path) != 0) {
    report_error(errno, CRITICAL_AREA_DIRECTORY);
    return -1;
  }
  return 0;
}

DosFileIdentity dos_file_identity(const char* name) {
  char path[PATH_BYTES];
  struct stat st;
  if (!resolve(name, false, path) || stat(path, &st) != 0) return {};
  DosFileIdentity id;
  id.exists = true;
  id.size = st.st_size;
  id.modified_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  return id;
}

bool dos_host_path(const char* name, char* path) { return resolve(name, true, path); }

void dos_install_critical_error_handler(CriticalErrorHandler handler) {
  critical_handler = handler;
}

void* dos_alloc(uint32_t bytes) {
  if (heap_limit >= 0 && heap_used + int64_t{bytes} > heap_limit) return nullptr;
  void* memory = std::calloc(1, sizeof(HeapBlock) + bytes);
  if (memory == nullptr) return nullptr;
  auto* block = static_cast<HeapBlock*>(memory);
  block->previous = last_block;
  last_block = block;
  heap_used += bytes;
  return block + 1;
}

void dos_set_heap_limit(int64_t bytes) { heap_limit = bytes < 0 ? -1 : bytes; }

void dos_files_reset() {
  for (int i = 0; i < MAX_OPEN_FILES; ++i) {
    if (slots[i].used) dos_discard(static_cast<DosHandle>(FIRST_HANDLE + i));
  }
  critical_handler = nullptr;
  heap_limit = -1;
  heap_used = 0;
}
