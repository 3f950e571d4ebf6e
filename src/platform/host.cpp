// The installed host's operations and the watch on input reads between polls.
// Until a host installs itself every operation does nothing, so the platform
// services work on their own in tests.
#include "platform/host.h"

static void no_poll() {}
static void no_delay(uint32_t) {}
static void no_speaker(uint16_t) {}
static void no_video_mode(uint8_t) {}
static int no_shell() { return -1; }

constexpr HostOps host_silent = {no_poll, no_delay, no_speaker, no_video_mode, no_shell, nullptr};

static const HostOps* installed = &host_silent;
static uint32_t reads_since_poll = 0;
static uint32_t read_limit = 0;
static void (*on_read_limit)() = nullptr;

void host_install(const HostOps* ops) {
  installed = ops != nullptr ? ops : &host_silent;
  reads_since_poll = 0;
  read_limit = 0;
  on_read_limit = nullptr;
}

const HostOps& host() { return *installed; }

void host_poll() {
  reads_since_poll = 0;
  installed->poll();
}

void host_input_read() {
  if (read_limit == 0) return;
  if (++reads_since_poll >= read_limit) {
    reads_since_poll = 0;
    on_read_limit();
  }
}

void host_watch_reads(uint32_t reads, void (*on_limit)()) {
  read_limit = on_limit != nullptr ? reads : 0;
  on_read_limit = on_limit;
  reads_since_poll = 0;
}
