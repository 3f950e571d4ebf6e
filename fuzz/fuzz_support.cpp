// The working directory of a harness: one per process, left behind in /tmp
// for a look at the last input's file should a run stop.
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

void fuzz_enter_work_dir() {
  char pattern[] = "/tmp/pixor-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

void fuzz_write_file(const char* name, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(name, "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
}
