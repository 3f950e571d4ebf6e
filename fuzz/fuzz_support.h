// Shared by the harnesses: a private working directory for the files a
// harness writes, and writing one input into a file there.
#pragma once

#include <cstddef>
#include <cstdint>

// Creates a fresh temporary directory, makes it the working directory and
// sends standard output (the program's messages) to /dev/null.
void fuzz_enter_work_dir();
// Writes the bytes to name in the working directory; aborts when it cannot.
void fuzz_write_file(const char* name, const uint8_t* data, size_t size);
