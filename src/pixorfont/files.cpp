// File access for pixorfont: inputs are read whole and decompressed when they
// are gzip files; outputs go through platform/safe_replace, so that a failure
// or a kill at any moment leaves the old output whole.
#include "pixorfont/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "formats/gzip.h"
#include "platform/safe_replace.h"

namespace {

// Moves whole files between disk and byte vectors, with gzip handled on the way. A read gathers
// the raw bytes in chunks, then inflates them if gzip_is takes them; a write first compresses when
// the path ends in .gz, then opens, writes and commits through one SafeReplace shared by all
// calls. Errors come back as text, and an empty text means success. The 64 MiB limit here applies
// both to the bytes read and to their inflated size.
constexpr size_t MAX_INPUT_BYTES = 64u << 20;
constexpr size_t READ_CHUNK = 65536;

std::string failure(const char* what, int error) {
  return std::string(what) + " (" + std::strerror(error) + ")";
}

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

Problem read_raw(const std::string& path, Bytes& out) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; fstat then judges the
  // very file that was opened, which may differ from the one the path named a moment before.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "not a regular file";
  }
  out.clear();
  uint8_t chunk[READ_CHUNK];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      return failure("cannot be read", error);
    }
    if (n == 0) break;
    // Checked before the append, so out never grows past the limit.
    if (out.size() + size_t(n) > MAX_INPUT_BYTES) {
      close(fd);
      return "too large for a font";
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  close(fd);
  return {};
}

}  // namespace

Problem file_read_all(const std::string& path, Bytes& out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  Bytes raw;
  Problem p = read_raw(path, raw);
  if (!p.empty() || !gzip_is(raw.data(), raw.size())) {
    // Plain data moves by swap, uncopied; after a failed read, out receives whatever had been read
    // so far.
    out.swap(raw);
    return p;
  }
  // Left uninitialised: only what the data fills is ever touched.
  const std::unique_ptr<uint8_t[]> plain(new uint8_t[MAX_INPUT_BYTES]);
  const std::unique_ptr<uint8_t[]> work(new uint8_t[GZIP_WORK_BYTES]);
  size_t size = 0;
  FormatError error;
  if (!gzip_inflate(raw.data(), raw.size(), plain.get(), MAX_INPUT_BYTES, size, work.get(),
                    GZIP_WORK_BYTES, error)) {
    if (std::strcmp(error.text, "too large") == 0) return "too large for a font";
    return std::string("cannot be read (") + error.text + ")";
  }
  out.assign(plain.get(), plain.get() + size);
  return {};
}

Problem file_write_new(const std::string& path, const Bytes& bytes, bool replace) {
  Bytes packed;
  const Bytes* data = &bytes;
  if (ends_with(path, ".gz")) {
    // Room for data that does not shrink: 752 bytes get 752 + 0 + 64 = 816. packed must outlive
    // the write, as data points to it.
    packed.resize(bytes.size() + bytes.size() / 1000 + 64);
    const std::unique_ptr<uint8_t[]> work(new uint8_t[GZIP_WORK_BYTES]);
    size_t size = 0;
    FormatError error;
    if (!gzip_deflate(bytes.data(), bytes.size(), packed.data(), packed.size(), size, work.get(),
                      GZIP_WORK_BYTES, error)) {
      return std::string("could not be compressed (") + error.text + ")";
    }
    packed.resize(size);
    data = &packed;
  }
  static SafeReplace r;
  const ReplaceOpen opened =
      replace_open(path.c_str(), r, replace ? ReplaceTarget::any : ReplaceTarget::only_new);
  if (opened != ReplaceOpen::opened) {
    if (errno == EEXIST) return "exists (use --force to replace it)";
    if (errno == EISDIR) return "is a directory";
    if (opened == ReplaceOpen::refused && errno == EINVAL) return "not a regular file";
    return failure("cannot be written", errno);
  }
  if (!replace_write(r, data->data(), data->size())) {
    // Saved first, because replace_discard may change errno before the message is made.
    const int error = errno;
    replace_discard(r);
    return failure("cannot be written", error);
  }
  if (replace_commit(r) != ReplaceClose::done) {
    if (errno == EEXIST) return "exists (use --force to replace it)";
    return failure("cannot be written", errno);
  }
  return {};
}
