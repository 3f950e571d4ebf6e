// The web host: the program on a web page, built with emscripten. The page's
// script (page.js) hands key, mouse and focus events to the exported web_*
// functions, which feed the BIOS keyboard and the mouse driver at once, as
// interrupts would; polls and delays present the VGA planes on the canvas and
// sleep through ASYNCIFY, so the program's blocking loops run as they are.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app/main.h"
#include "platform/host.h"
#include "platform/key_words.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/vga.h"
#include "ui/bar.h"
#include "web/web_fonts.h"
#include "web/web_keys.h"

namespace {

constexpr int MAX_WIDTH_PX = 800;
constexpr int MAX_HEIGHT_PX = 600;
constexpr uint64_t FRAME_INTERVAL_MS = 1000 / 60;

// Idle polls: after this many polls in a row that found nothing, each further
// one sleeps until the next input or at most IDLE_WAIT_MS.
constexpr int EMPTY_POLLS_BEFORE_WAIT = 4;
constexpr uint64_t IDLE_WAIT_MS = 500;
// A program that checks for keys or the mouse this often without reading the
// shift state still gets its frames and key repeats.
constexpr uint32_t READS_BEFORE_POLL = 64;

constexpr uint32_t OPAQUE = 0xFF000000;

// The host's state; one page runs the program once.
struct WebHost {
  bool frame_stale = true;    // the canvas needs drawing even if video memory is unchanged
  bool mode_unshown = false;  // a mode was set since the last frame
  // Video memory was clear at the last mode set, and vga's changed rows are
  // those written since: every other row is as blank as after the mode set.
  bool clear_since_mode = false;
  uint32_t shown_generation = 0;
  uint64_t last_present_ms = 0;
  int empty_polls = 0;
  bool input_came = false;  // an event arrived since the last poll
  char menu[65] = "";       // the bar's title the page was last told of
  bool absolute = false;    // the mouse driver's absolute mode the page was last told of
  uint8_t shift_bits = 0;   // the shift state last handed to the BIOS
};
WebHost web;
uint32_t frame_rgba[MAX_WIDTH_PX * MAX_HEIGHT_PX];

uint64_t now_ms() { return static_cast<uint64_t>(emscripten_get_now()); }

// Blocks (through ASYNCIFY) until ms have passed or an event came in.
EM_ASYNC_JS(void, page_wait, (int ms), { await Module["pixorWait"](ms); });
// Shows rows first to first + count - 1 of the w x h frame.
EM_JS(void, page_show_rows, (const uint32_t* rgba, int w, int h, int first, int count),
      { Module["pixorShowRows"](HEAPU8.subarray(rgba, rgba + w * h * 4), w, h, first, count); });
// Fills the w x h canvas with one RGBA colour (bytes R, G, B, A from the lowest).
EM_JS(void, page_fill, (int w, int h, uint32_t rgba), { Module["pixorFill"](w, h, rgba); });
EM_JS(void, page_tone, (int hz), { Module["pixorTone"](hz); });
EM_JS(void, page_ended, (int status), { Module["pixorEnded"](status); });
// The bar's title as bytes of the program's character set.
EM_JS(void, page_menu, (const char* title),
      { Module["pixorMenu"](HEAPU8.subarray(title, HEAPU8.indexOf(0, title))); });
EM_JS(void, page_pointing, (int absolute), { Module["pixorPointing"](absolute); });
EM_JS(void, page_document, (const char* name, int changed),
      { Module["pixorDocument"](UTF8ToString(name), changed); });

// Converts the rows into the canvas's bytes R, G, B, A.
void convert_rows(int first, int count) {
  const int w = vga_width();
  vga_to_rgb_rows(frame_rgba, first, count);
  for (int i = first * w; i < (first + count) * w; ++i) {
    const uint32_t p = frame_rgba[i];  // 0x00RRGGBB
    frame_rgba[i] = OPAQUE | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
  }
}

// Converts the rows and shows them.
void show_rows(int first, int count) {
  convert_rows(first, count);
  page_show_rows(frame_rgba, vga_width(), vga_height(), first, count);
}

void show_changed_rows(const VgaRows& rows) {
  int first = 0;
  int count = 0;
  for (; vga_next_row_run(rows, first, count); first += count) show_rows(first, count);
}

// The first frame after a mode set: the canvas filled with the colour of a
// blank row, converted once, and the rows written since converted and shown
// over it (a whole frame's conversion in the page's first, not yet optimised
// code is most of its start-up). A blank row of more than one colour, which
// no mode gives, is shown whole.
void show_written_rows(const VgaRows& rows) {
  const int w = vga_width();
  const int h = vga_height();
  int blank = 0;
  while (blank < h && vga_row_changed(rows, blank)) ++blank;
  if (blank == h) {
    show_rows(0, h);
    return;
  }
  convert_rows(blank, 1);
  const uint32_t* row = frame_rgba + blank * w;
  if (std::any_of(row, row + w, [row](uint32_t p) { return p != row[0]; })) {
    show_rows(0, h);
    return;
  }
  page_fill(w, h, row[0]);
  show_changed_rows(rows);
}

// Shows the rows that changed since the last frame, or all of them.
void present() {
  const VgaRows rows = vga_take_changed_rows();
  if (web.frame_stale && web.clear_since_mode) {
    show_written_rows(rows);
  } else if (web.frame_stale) {
    show_rows(0, vga_height());
  } else {
    show_changed_rows(rows);
  }
  web.shown_generation = vga_generation();
  web.frame_stale = false;
  web.mode_unshown = false;
  web.clear_since_mode = false;
  web.last_present_ms = now_ms();
  // The page lists the keys of the menu on the screen.
  if (std::strcmp(web.menu, bar_title()) != 0) {
    std::strncpy(web.menu, bar_title(), sizeof web.menu - 1);
    page_menu(web.menu);
  }
  // The page points without locking the mouse while the driver is absolute.
  if (mouse_driver_absolute() != web.absolute) {
    web.absolute = mouse_driver_absolute();
    page_pointing(web.absolute ? 1 : 0);
  }
  web_preview_check();
}

bool frame_pending() { return web.frame_stale || vga_generation() != web.shown_generation; }

// Presents a changed picture unless one was presented within this refresh.
bool present_if_due() {
  if (!frame_pending() || now_ms() - web.last_present_ms < FRAME_INTERVAL_MS) return false;
  present();
  return true;
}

// How long an idle wait may last before a frame or a key repeat falls due.
uint32_t idle_wait_ms() {
  uint64_t wait = IDLE_WAIT_MS;
  const uint64_t now = now_ms();
  if (frame_pending()) {
    const uint64_t due = web.last_present_ms + FRAME_INTERVAL_MS;
    wait = due > now ? std::min(wait, due - now) : 0;
  }
  const int64_t repeat_ms = bios_kbd_next_repeat_ms();
  if (repeat_ms >= 0) {
    const uint64_t due = static_cast<uint64_t>(repeat_ms);
    wait = due > now ? std::min(wait, due - now) : 0;
  }
  return static_cast<uint32_t>(wait);
}

void web_poll() {
  // A repeat stored now is read before the next wait, so that held keys step
  // evenly and not in pairs around a sleep.
  const int64_t repeat_due_ms = bios_kbd_next_repeat_ms();
  bios_kbd_repeat(now_ms());
  const bool repeated = repeat_due_ms != bios_kbd_next_repeat_ms();
  const bool busy = present_if_due() || web.input_came || repeated;
  web.input_came = false;
  if (busy) {
    web.empty_polls = 0;
    return;
  }
  if (++web.empty_polls < EMPTY_POLLS_BEFORE_WAIT) return;
  page_wait(static_cast<int>(idle_wait_ms()));
  if (web.input_came) web.empty_polls = 0;
  web.input_came = false;
}

void web_delay_ms(uint32_t ms) {
  if (frame_pending()) present();
  const uint64_t end_ms = now_ms() + ms;
  for (uint64_t now = now_ms(); now < end_ms; now = now_ms()) {
    uint64_t wait = end_ms - now;
    if (bios_kbd_next_repeat_ms() >= 0) wait = std::min<uint64_t>(wait, idle_wait_ms());
    page_wait(static_cast<int>(wait));
    bios_kbd_repeat(now_ms());
    present_if_due();
  }
}

// Hands the shift state to the BIOS; true when it changed.
bool set_shift(uint8_t bits) {
  bios_kbd_set_shift(bits);
  const bool changed = bits != web.shift_bits;
  web.shift_bits = bits;
  return changed;
}

void web_speaker(uint16_t hz) { page_tone(hz); }

// The new mode shows at the next poll or delay, which follow every mode set but
// the last, after which main presents it: the page cannot show a frame before
// the program waits anyway, and the start-up line comes right after the mode.
void web_video_mode(uint8_t) {
  web.frame_stale = true;
  web.mode_unshown = true;
  // A mode set clears video memory and marks every row; from here the rows
  // marked are those written since.
  vga_take_changed_rows();
  web.clear_since_mode = true;
}

// The page's title names the document, and leaving the page asks first only
// while the font has changes, as closing the window does.
void web_document(const char* name, int16_t changed) { page_document(name, changed); }

// No shell: Ms-dos says so in the bar (dos_has_shell).
const HostOps web_ops = {web_poll,       web_delay_ms, web_speaker,
                         web_video_mode, nullptr,      web_document};

}  // namespace

// The page's events. id names the physical key, so that its release stops
// its repeat; the result is the word stored, 0 when the BIOS stores none and
// the browser may keep the key.
extern "C" EMSCRIPTEN_KEEPALIVE int web_key_down(const char* code, const char* key, int shift_bits,
                                                 int flags, int id) {
  const uint8_t bits = static_cast<uint8_t>(shift_bits);
  set_shift(bits);
  const uint16_t word = web_key_word(code, key, bits, static_cast<uint8_t>(flags));
  web.input_came = true;
  if (word == KEY_WORD_NONE) return 0;
  bios_kbd_press(id, word, now_ms());
  return word;
}

// A release only stops its key's repeat, which a waiting program need not
// wake for (its wait ends when the repeat would have fallen due); the result
// is 1 when the shift state changed, which it may show, and the page wakes it.
extern "C" EMSCRIPTEN_KEEPALIVE int web_key_up(int id, int shift_bits) {
  bios_kbd_release(id);
  if (!set_shift(static_cast<uint8_t>(shift_bits))) return 0;
  web.input_came = true;
  return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_motion(int mickeys_x, int mickeys_y) {
  mouse_driver_motion(mickeys_x, mickeys_y);
  web.input_came = true;
}

// With the extras the program points absolutely: the page gives the pixel
// under the mouse or the finger, as the window does.
extern "C" EMSCRIPTEN_KEEPALIVE void web_point(int x, int y) {
  mouse_driver_point(static_cast<int16_t>(std::clamp(x, 0, MAX_WIDTH_PX)),
                     static_cast<int16_t>(std::clamp(y, 0, MAX_HEIGHT_PX)));
  web.input_came = true;
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_button(int button, int down) {
  mouse_driver_button(button, down != 0);
  web.input_came = true;
}

// The canvas lost the focus: no key is held any more.
extern "C" EMSCRIPTEN_KEEPALIVE void web_blur() {
  set_shift(0);
  bios_kbd_stop_repeat();
  web.input_came = true;
}

int main(int argc, char** argv) {
  host_install(&web_ops);
  host_watch_reads(READS_BEFORE_POLL, web_poll);
  const int status = pixor_main(argc, argv);
  if (web.mode_unshown) present();
  host_install(nullptr);
  page_ended(status);
  return status;
}
