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

// Where a stream stands in the caller's two buffers.
struct Buffers {
  const uint8_t* in;
  size_t in_size, in_at;
  uint8_t* out;
  size_t capacity, out_size;
};

// One call of inflate or deflate over what is left of the buffers; deflate
// is told to finish once the rest of the input fits one call.
int step(z_stream& z, Buffers& b, int (*code)(z_streamp, int), bool finish_at_end) {
  z.next_in = const_cast<Bytef*>(b.in + b.in_at);
  z.avail_in = chunk(b.in_size - b.in_at);
  z.next_out = b.out + b.out_size;
  z.avail_out = chunk(b.capacity - b.out_size);
  const uInt in_before = z.avail_in, out_before = z.avail_out;
  const bool last = finish_at_end && z.avail_in == b.in_size - b.in_at;
  const int status = code(&z, last ? Z_FINISH : Z_NO_FLUSH);
  b.in_at += in_before - z.avail_in;
  b.out_size += out_before - z.avail_out;
  // No progress at all is the end of what the buffers allow.
  return status == Z_OK && in_before == z.avail_in && out_before == z.avail_out ? Z_BUF_ERROR
                                                                                : status;
}

}  // namespace

bool gzip_is(const uint8_t* data, size_t size) {
  return size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
}

bool gzip_inflate(const uint8_t* data, size_t size, uint8_t* out, size_t capacity, size_t& out_size,
                  uint8_t* work, size_t work_bytes, FormatError& error) {
  Buffers b{data, size, 0, out, capacity, 0};
  out_size = 0;
  // A file may hold several members one after another, read as one; bytes
  // after the last that start no member are ignored, as gzip does.
  while (b.in_at == 0 || gzip_is(data + b.in_at, size - b.in_at)) {
    Arena arena{work, work_bytes};
    z_stream z;
    stream_on(z, arena);
    if (inflateInit2(&z, GZIP_WINDOW_BITS) != Z_OK) return format_fail(error, "out of memory");
    int status = Z_OK;
    while (status == Z_OK) status = step(z, b, inflate, false);
    inflateEnd(&z);
    out_size = b.out_size;
    if (status == Z_BUF_ERROR && b.out_size == capacity) return format_fail(error, "too large");
    if (status != Z_STREAM_END) return format_fail(error, "damaged gzip data");
  }
  return true;
}

bool gzip_deflate(const uint8_t* data, size_t size, uint8_t* out, size_t capacity, size_t& out_size,
                  uint8_t* work, size_t work_bytes, FormatError& error) {
  Buffers b{data, size, 0, out, capacity, 0};
  Arena arena{work, work_bytes};
  z_stream z;
  stream_on(z, arena);
  out_size = 0;
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, GZIP_WINDOW_BITS, MEMORY_LEVEL,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return format_fail(error, "out of memory");
  }
  int status = Z_OK;
  while (status == Z_OK) status = step(z, b, deflate, true);
  deflateEnd(&z);
  out_size = b.out_size;
  if (status != Z_STREAM_END) return format_fail(error, "too large");
  return true;
}
