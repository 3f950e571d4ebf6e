// gzip through zlib's streams with a bump allocator over the caller's work
// area: zlib asks for its few blocks at the start of a stream and frees them at
// its end, so each call starts the area afresh. Owns no state.
#include "formats/gzip.h"

#include <zlib.h>

#include <climits>

namespace {

constexpr int GZIP_WINDOW_BITS = 15 + 16;  // 16: a gzip header and trailer, not zlib's
constexpr int MEMORY_LEVEL = 8;
constexpr uInt MAX_CHUNK = UINT_MAX;

struct Arena {
  uint8_t* base;
  size_t size;
  size_t used = 0;
};

voidpf arena_alloc(voidpf opaque, uInt items, uInt item_size) {
  Arena& arena = *static_cast<Arena*>(opaque);
  const size_t want = (size_t(items) * item_size + 15) & ~size_t(15);
  if (want > arena.size - arena.used) return Z_NULL;
  void* block = arena.base + arena.used;
  arena.used += want;
  return block;
}

void arena_free(voidpf, voidpf) {}

void stream_on(z_stream& z, Arena& arena) {
  z = z_stream{};
  z.zalloc = arena_alloc;
  z.zfree = arena_free;
  z.opaque = &arena;
}

uInt chunk(size_t left) { return left < MAX_CHUNK ? uInt(left) : MAX_CHUNK; }

}  // namespace

bool gzip_is(const uint8_t* data, size_t size) {
  return size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
}

bool gzip_inflate(const uint8_t* data, size_t size, uint8_t* out, size_t capacity, size_t& out_size,
                  uint8_t* work, size_t work_bytes, FormatError& error) {
  out_size = 0;
  size_t in_at = 0;
  // A file may hold several members one after another, read as one; bytes
  // after the last that start no member are ignored, as gzip does.
  while (in_at == 0 || gzip_is(data + in_at, size - in_at)) {
    Arena arena{work, work_bytes};
    z_stream z;
    stream_on(z, arena);
    if (inflateInit2(&z, GZIP_WINDOW_BITS) != Z_OK) return format_fail(error, "out of memory");
    int status = Z_OK;
    while (status == Z_OK) {
      z.next_in = const_cast<Bytef*>(data + in_at);
      z.avail_in = chunk(size - in_at);
      z.next_out = out + out_size;
      z.avail_out = chunk(capacity - out_size);
      const uInt in_before = z.avail_in, out_before = z.avail_out;
      status = inflate(&z, Z_NO_FLUSH);
      in_at += in_before - z.avail_in;
      out_size += out_before - z.avail_out;
      if (status == Z_BUF_ERROR && out_size == capacity) {
        inflateEnd(&z);
        return format_fail(error, "too large");
      }
      if (status == Z_OK && in_before == z.avail_in && out_before == z.avail_out) break;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) return format_fail(error, "damaged gzip data");
  }
  return true;
}

bool gzip_deflate(const uint8_t* data, size_t size, uint8_t* out, size_t capacity, size_t& out_size,
                  uint8_t* work, size_t work_bytes, FormatError& error) {
  out_size = 0;
  Arena arena{work, work_bytes};
  z_stream z;
  stream_on(z, arena);
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, GZIP_WINDOW_BITS, MEMORY_LEVEL,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return format_fail(error, "out of memory");
  }
  size_t in_at = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_in = const_cast<Bytef*>(data + in_at);
    z.avail_in = chunk(size - in_at);
    z.next_out = out + out_size;
    z.avail_out = chunk(capacity - out_size);
    const uInt in_before = z.avail_in, out_before = z.avail_out;
    const bool last = z.avail_in == size - in_at;
    status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
    in_at += in_before - z.avail_in;
    out_size += out_before - z.avail_out;
    if (status == Z_BUF_ERROR || (status == Z_OK && out_size == capacity)) break;
  }
  deflateEnd(&z);
  if (status != Z_STREAM_END) return format_fail(error, "too large");
  return true;
}
