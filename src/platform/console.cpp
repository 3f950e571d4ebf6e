// Standard output for the program's start-up messages: the process's real
// stdout, flushed at once so the text is out before the program ends.
#include "platform/console.h"

#include <cstdio>

void dos_print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}
