// The process entry point: picks the headless host when PIXOR_SCRIPT names a
// script, the SDL2 window otherwise, and lets it run the program.
#include <cstdlib>

#include "host/headless.h"
#include "host/sdl_host.h"

int main(int argc, char** argv) {
  const char* script = std::getenv("PIXOR_SCRIPT");
  if (script != nullptr && script[0] != '\0') return headless_host_run(argc, argv);
  return sdl_host_run(argc, argv);
}
