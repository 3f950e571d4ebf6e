// The C library calls of the platform layer that emscripten's C library
// declares but leaves out. The drive (emscripten's in-memory files, kept in
// IndexedDB) holds no extended attributes, which the platform takes as a file
// system without them; random bytes come from the browser's crypto through
// getentropy.
#include <errno.h>
#include <sys/random.h>
#include <sys/types.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstddef>

static constexpr size_t ENTROPY_BYTES_MAX = 256;  // the most one getentropy call gives

static ssize_t no_attributes() {
  errno = ENOTSUP;
  return -1;
}

ssize_t getxattr(const char*, const char*, void*, size_t) { return no_attributes(); }
ssize_t fgetxattr(int, const char*, void*, size_t) { return no_attributes(); }
ssize_t listxattr(const char*, char*, size_t) { return no_attributes(); }
ssize_t flistxattr(int, char*, size_t) { return no_attributes(); }
int fsetxattr(int, const char*, const void*, size_t, int) {
  return static_cast<int>(no_attributes());
}
int fremovexattr(int, const char*) { return static_cast<int>(no_attributes()); }

ssize_t getrandom(void* buffer, size_t length, unsigned) {
  for (size_t done = 0; done < length; done += ENTROPY_BYTES_MAX) {
    const size_t part = std::min(ENTROPY_BYTES_MAX, length - done);
    if (getentropy(static_cast<char*>(buffer) + done, part) != 0) return -1;
  }
  return static_cast<ssize_t>(length);
}
