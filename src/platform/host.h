// What a host (the SDL2 window or the headless script runner) provides to the
// platform layer. One table of plain functions, installed once at start.
#pragma once
#include <cstdint>

struct HostOps {
  void (*poll)();                   // at every BIOS shift-state read: deliver pending input
  void (*delay_ms)(uint32_t ms);    // a wait; the headless host only advances its clock
  void (*speaker)(uint16_t hz);     // PC speaker tone at hz, 0 switches it off
  void (*video_mode)(uint8_t mode); // after every BIOS mode set
  int (*run_shell)();               // the command interpreter, waited for
};

// Installs ops (null restores the silent default that does nothing).
void host_install(const HostOps* ops);
const HostOps& host();
