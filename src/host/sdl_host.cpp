// The SDL2 host: shows the VGA planes in a desktop window, turns SDL key, text,
// mouse and window events into BIOS key words and mouse-driver input, and plays
// the speaker as a square wave. Relies on the platform layer's host-side calls.
#include "host/sdl_host.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/main.h"
#include "host/x11_display.h"
#include "platform/dos_exec.h"
#include "platform/host.h"
#include "platform/key_words.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/rescue.h"
#include "platform/vga.h"

namespace {

constexpr int MAX_WIDTH_PX = 800;
constexpr int MAX_HEIGHT_PX = 600;
constexpr int DEFAULT_REFRESH_HZ = 60;

// A poll that finds no event while the program has no key left to read sleeps
// until the next SDL event, frame or key repeat. A hidden window gets no input,
// so there a poll sleeps at most HIDDEN_WAIT_MS.
constexpr int HIDDEN_WAIT_MS = 20;
// A program that checks for keys or the mouse this often without reading the
// shift state still gets its input delivered.
constexpr uint32_t READS_BEFORE_POLL = 64;

constexpr int AUDIO_RATE_HZ = 48000;
constexpr uint16_t AUDIO_BUFFER_SAMPLES = 512;
constexpr int16_t TONE_AMPLITUDE = 3000;
// An open device keeps SDL's audio threads waking for every buffer, even a
// silent one, so it is closed this long after the last tone, time enough for
// the tone's end to be played out, and opened again at the next.
constexpr uint64_t AUDIO_CLOSE_AFTER_MS = 500;

constexpr int LEFT_BUTTON = 0;
constexpr int RIGHT_BUTTON = 1;

const char TITLE_FREE[] = "click to capture the mouse";
const char TITLE_CAPTURED[] = "Ctrl+F10 releases the mouse";
// "Pixor - NAME - hint", with " *" after a changed font's name.
constexpr int TITLE_BYTES = 160;
constexpr int DOCUMENT_BYTES = 80;
const char QUIT_QUESTION[] = "Quit Pixor? Changes not saved are lost.";

// Everything the host remembers, in one place, so that sdl_host_close puts it
// all back to its start values with one assignment.
struct SdlHost {
  SDL_Window* window = nullptr;
  // Where a GPU draws, an SDL renderer scales the picture as a texture; else
  // (no renderer) the host scales it into the window's own surface.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Surface* picture = nullptr;  // frame_rgb as a surface, to scale from
  int picture_w_px = 0;
  int picture_h_px = 0;

  bool window_shown = false;
  bool frame_stale = true;  // the window needs drawing even if video memory is unchanged
  uint32_t shown_generation = 0;
  uint64_t last_present_ms = 0;
  uint64_t frame_interval_ms = 1000 / DEFAULT_REFRESH_HZ;

  bool captured = false;
  // The driver's absolute mode as last applied: the mouse is never captured,
  // the system pointer is hidden over the picture and its place goes to the driver.
  bool absolute = false;
  uint8_t swallowed_button = 0;  // SDL button whose release belongs to the capturing click
  bool button_down[2] = {false, false};
  int carry_x = 0;  // host motion not yet worth a whole VGA pixel
  int carry_y = 0;

  // A printable key without Ctrl or the left Alt leaves its character to the
  // text event that follows it, so that other layouts type what their keys show.
  bool text_follows = false;
  SDL_Scancode text_key = SDL_SCANCODE_UNKNOWN;  // the key whose text follows

  bool audio_failed = false;  // no device could be opened: later tones stay silent
  SDL_AudioDeviceID audio_device = 0;
  int audio_rate_hz = AUDIO_RATE_HZ;
  uint64_t audio_close_ms = 0;  // when the open device falls silent for good
  // Shared with the audio thread, always through std::atomic_ref.
  alignas(std::atomic_ref<uint32_t>::required_alignment) uint32_t tone_hz = 0;
  uint32_t tone_phase = 0;  // owned by the audio thread while the device is open

  // The program's document as it last told it; closing asks only while it has changes.
  char document[DOCUMENT_BYTES] = "no name";
  bool document_changed = false;

  // The thread that wakes the wait for events when a signal asks for the end,
  // and the pipe that stops it.
  SDL_Thread* end_watch = nullptr;
  int end_watch_stop[2] = {-1, -1};
};
SdlHost sdl;

// The picture in RGB, row after row, as the texture or the window takes it.
uint32_t frame_rgb[MAX_WIDTH_PX * MAX_HEIGHT_PX];

uint64_t now_ms() { return SDL_GetTicks64(); }

uint8_t shift_bits(uint16_t mods) {
  uint8_t bits = 0;
  if (mods & KMOD_RSHIFT) bits |= KBD_RIGHT_SHIFT;
  if (mods & KMOD_LSHIFT) bits |= KBD_LEFT_SHIFT;
  if (mods & KMOD_CTRL) bits |= KBD_CTRL;
  if (mods & KMOD_ALT) bits |= KBD_ALT;
  return bits;
}

// SDL's scan codes are the keys' USB usages, by which platform/key_words.h
// gives their scan codes.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_KP_PERIOD == 0x63 &&
              SDL_SCANCODE_NONUSBACKSLASH == 0x64);

uint8_t set1_scan_code(SDL_Scancode key) { return key_scan_by_usage(uint16_t(key)); }

// The character a keypad key types, 0 for other keys.
char keypad_char(SDL_Scancode key) {
  if (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_9)
    return char('1' + (key - SDL_SCANCODE_KP_1));
  switch (key) {
    case SDL_SCANCODE_KP_0: return '0';
    case SDL_SCANCODE_KP_PERIOD: return '.';
    case SDL_SCANCODE_KP_DIVIDE: return '/';
    case SDL_SCANCODE_KP_MULTIPLY: return '*';
    case SDL_SCANCODE_KP_MINUS: return '-';
    case SDL_SCANCODE_KP_PLUS: return '+';
    default: return 0;
  }
}

// The keypad as the BIOS reads it: the operators always type their character;
// the digits and the point type theirs when Num Lock and Shift disagree, and
// are the cursor keys otherwise.
uint16_t keypad_word(SDL_Scancode key, uint16_t mods) {
  const char c = keypad_char(key);
  const uint8_t scan = set1_scan_code(key);
  const bool operator_key = c == '/' || c == '*' || c == '-' || c == '+';
  const uint16_t typed = uint16_t(scan << 8 | uint8_t(c));
  if (mods & (KMOD_CTRL | KMOD_ALT))
    return operator_key ? KEY_WORD_NONE : key_word(scan, shift_bits(mods));
  if (operator_key) return typed;
  const bool digits = ((mods & KMOD_NUM) != 0) != ((mods & KMOD_SHIFT) != 0);
  return digits ? typed : key_word(scan, shift_bits(mods));
}

bool is_printable(SDL_Keycode sym) {
  return (sym >= ' ' && sym < 0x7F) || (sym > 0x7F && (sym & SDLK_SCANCODE_MASK) == 0);
}

// The largest whole scale at which a picture of w x h fits into an area.
int fit_scale(int area_w, int area_h, int w, int h) {
  const int scale = std::min(area_w / w, area_h / h);
  return scale < 1 ? 1 : scale;
}

int window_scale() {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(sdl.window, &w, &h);
  return fit_scale(w, h, sdl.picture_w_px, sdl.picture_h_px);
}

// Where the picture goes in an output of out_w x out_h: centred, at the
// largest whole scale that fits.
SDL_Rect place_picture(int out_w, int out_h) {
  const int scale = fit_scale(out_w, out_h, sdl.picture_w_px, sdl.picture_h_px);
  const int w = sdl.picture_w_px * scale;
  const int h = sdl.picture_h_px * scale;
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

void set_title() {
  if (sdl.window == nullptr) return;
  char title[TITLE_BYTES];
  if (sdl.absolute) {
    std::snprintf(title, sizeof title, "Pixor - %s", sdl.document);
  } else {
    std::snprintf(title, sizeof title, "Pixor - %s - %s", sdl.document,
                  sdl.captured ? TITLE_CAPTURED : TITLE_FREE);
  }
  SDL_SetWindowTitle(sdl.window, title);
}

void release_buttons() {
  for (int b = LEFT_BUTTON; b <= RIGHT_BUTTON; ++b) {
    if (sdl.button_down[b]) mouse_driver_button(b, false);
    sdl.button_down[b] = false;
  }
}

void capture_mouse(bool on) {
  if (sdl.captured == on) return;
  SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
  sdl.captured = on;
  sdl.carry_x = 0;
  sdl.carry_y = 0;
  if (!on) release_buttons();
  set_title();
}

void toggle_full_screen() {
  const bool full = (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(sdl.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  sdl.frame_stale = true;
}

void on_key_down(const SDL_KeyboardEvent& key) {
  sdl.text_follows = false;
  if (key.repeat) return;  // the typematic repeats held keys at the BIOS rate
  const SDL_Keycode sym = key.keysym.sym;
  const uint16_t mods = key.keysym.mod;
  if ((mods & KMOD_ALT) && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) {
    toggle_full_screen();
    return;
  }
  if (sdl.captured && (mods & KMOD_CTRL) && sym == SDLK_F10) {
    capture_mouse(false);
    return;
  }
  // The right Alt is AltGr on most layouts (AltGr+Q types @ on a German
  // keyboard), so with it the text event decides what a printable key types.
  if (is_printable(sym) && !(mods & (KMOD_CTRL | KMOD_LALT))) {
    sdl.text_follows = true;
    bios_kbd_stop_repeat();
    sdl.text_key = key.keysym.scancode;
    return;
  }
  const uint8_t bits = shift_bits(mods);
  const SDL_Scancode code = key.keysym.scancode;
  uint16_t word = KEY_WORD_NONE;
  uint8_t scan = 0;
  bool shifted = false;
  if (keypad_char(code) != 0) {
    word = keypad_word(code, mods);
  } else if (sym >= 'a' && sym <= 'z' && key_scan_for_char(char(sym), scan, shifted)) {
    word = key_word(scan, bits);  // Ctrl and Alt letters follow the layout's letters
  } else {
    word = key_word(set1_scan_code(code), bits);
  }
  if (word == KEY_WORD_NONE) return;
  bios_kbd_press(code, word, now_ms());
}

void on_key_up(const SDL_KeyboardEvent& key) { bios_kbd_release(key.keysym.scancode); }

void on_text(const char* text) {
  if (!sdl.text_follows) return;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < ' ' || *c > '~') continue;  // the program's character set is ASCII
    uint8_t scan = 0;
    bool shifted = false;
    if (!key_scan_for_char(*c, scan, shifted)) continue;
    bios_kbd_press(sdl.text_key, key_word(scan, shifted ? KBD_LEFT_SHIFT : 0), now_ms());
  }
}

// The pixel of the picture under window point (x, y), the nearest edge's
// outside it, as the picture is placed at the window's scale, letterboxed.
// True when the point is over the picture.
bool picture_pixel(int x, int y, int16_t& px, int16_t& py) {
  int win_w = 0;
  int win_h = 0;
  SDL_GetWindowSize(sdl.window, &win_w, &win_h);
  int out_w = win_w;
  int out_h = win_h;
  if (sdl.renderer != nullptr) SDL_GetRendererOutputSize(sdl.renderer, &out_w, &out_h);
  if (win_w <= 0 || win_h <= 0 || sdl.picture_w_px <= 0 || sdl.picture_h_px <= 0) return false;
  // Window points to output pixels, which differ on a screen of high density.
  const int64_t ox = int64_t(x) * out_w / win_w;
  const int64_t oy = int64_t(y) * out_h / win_h;
  const SDL_Rect shown = place_picture(out_w, out_h);
  const int64_t fx = (ox - shown.x) * sdl.picture_w_px / shown.w;
  const int64_t fy = (oy - shown.y) * sdl.picture_h_px / shown.h;
  const bool inside =
      ox >= shown.x && oy >= shown.y && fx < sdl.picture_w_px && fy < sdl.picture_h_px;
  px = int16_t(std::clamp<int64_t>(fx, 0, sdl.picture_w_px - 1));
  py = int16_t(std::clamp<int64_t>(fy, 0, sdl.picture_h_px - 1));
  return inside;
}

void point_at(int x, int y) {
  int16_t px = 0;
  int16_t py = 0;
  const bool inside = picture_pixel(x, y, px, py);
  SDL_ShowCursor(inside ? SDL_DISABLE : SDL_ENABLE);
  mouse_driver_point(px, py);
}

// Applies the driver's mode when the program has changed it.
void follow_pointer_mode() {
  const bool absolute = mouse_driver_absolute();
  if (absolute == sdl.absolute) return;
  capture_mouse(false);
  release_buttons();
  sdl.swallowed_button = 0;
  sdl.absolute = absolute;
  if (absolute) {
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    if (SDL_GetMouseFocus() == sdl.window) point_at(x, y);
  } else {
    SDL_ShowCursor(SDL_ENABLE);
  }
  set_title();
}

void on_motion(const SDL_MouseMotionEvent& motion) {
  if (sdl.absolute) {
    point_at(motion.x, motion.y);
    return;
  }
  if (!sdl.captured) return;
  const int xrel_px = motion.xrel;
  const int yrel_px = motion.yrel;
  const int scale = window_scale();
  sdl.carry_x += xrel_px;
  sdl.carry_y += yrel_px;
  const int mickeys_x = sdl.carry_x / scale;
  const int mickeys_y = sdl.carry_y / scale;
  sdl.carry_x -= mickeys_x * scale;
  sdl.carry_y -= mickeys_y * scale;
  if (mickeys_x != 0 || mickeys_y != 0) mouse_driver_motion(mickeys_x, mickeys_y);
}

int driver_button(uint8_t sdl_button) {
  if (sdl_button == SDL_BUTTON_LEFT) return LEFT_BUTTON;
  if (sdl_button == SDL_BUTTON_RIGHT) return RIGHT_BUTTON;
  return -1;
}

void on_button(uint8_t sdl_button, bool down) {
  if (!sdl.captured && !sdl.absolute) {
    if (down) {
      capture_mouse(true);
      sdl.swallowed_button = sdl_button;
    }
    return;
  }
  if (!down && sdl_button == sdl.swallowed_button) {
    sdl.swallowed_button = 0;
    return;
  }
  const int b = driver_button(sdl_button);
  if (b < 0 || sdl.button_down[b] == down) return;
  sdl.button_down[b] = down;
  mouse_driver_button(b, down);
}

[[noreturn]] void quit_now() {
  SDL_Quit();
  std::fflush(nullptr);
  std::_Exit(0);
}

// Closing the window ends the process at once, as closing a DOS program's
// screen would: straight away while the font has no changes, else after the
// question; Cancel, or a box that cannot be shown, goes back to the program.
void ask_quit() {
  capture_mouse(false);
  if (!sdl.document_changed) quit_now();
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Quit"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
  };
  const SDL_MessageBoxData box = {SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                                  sdl.window,
                                  "Pixor",
                                  QUIT_QUESTION,
                                  2,
                                  buttons,
                                  nullptr};
  int chosen = 0;
  if (SDL_ShowMessageBox(&box, &chosen) != 0) {
    std::fprintf(stderr, "pixor: cannot ask before quitting: %s\n", SDL_GetError());
    return;
  }
  if (chosen != 1) return;
  quit_now();
}

void on_window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      capture_mouse(false);
      release_buttons();
      bios_kbd_stop_repeat();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: sdl.frame_stale = true; break;
    default: break;
  }
}

void handle_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN: on_key_down(event.key); break;
    case SDL_KEYUP: on_key_up(event.key); break;
    case SDL_TEXTINPUT: on_text(event.text.text); break;
    case SDL_MOUSEMOTION: on_motion(event.motion); break;
    case SDL_MOUSEBUTTONDOWN: on_button(event.button.button, true); break;
    case SDL_MOUSEBUTTONUP: on_button(event.button.button, false); break;
    case SDL_WINDOWEVENT: on_window_event(event.window); break;
    case SDL_QUIT: ask_quit(); break;
    default: break;
  }
}

// Handles every pending event; true when there was one.
bool pump_events() {
  follow_pointer_mode();
  bool any = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    handle_event(event);
    any = true;
  }
  return any;
}

// The black borders around the placed picture; how many are not empty.
int border_rects(const SDL_Rect& shown, int out_w, int out_h, SDL_Rect (&borders)[4]) {
  const int right = shown.x + shown.w;
  const int bottom = shown.y + shown.h;
  const SDL_Rect all[] = {
      {0, 0, out_w, shown.y},
      {0, bottom, out_w, out_h - bottom},
      {0, shown.y, shown.x, shown.h},
      {right, shown.y, out_w - right, shown.h},
  };
  int count = 0;
  for (const SDL_Rect& border : all) {
    if (border.w > 0 && border.h > 0) borders[count++] = border;
  }
  return count;
}

// Runs of changed rows, each as a rectangle of the picture; runs are at least
// a row apart, so a frame has at most every other row's worth of them.
constexpr int MAX_ROW_RUNS = (VGA_MAX_ROWS + 1) / 2;
struct RowRuns {
  SDL_Rect rect[MAX_ROW_RUNS];
  int count = 0;
};

// Converts the rows that changed since the last frame into frame_rgb, which
// so always holds the whole picture (a mode set changes every row).
RowRuns convert_changed_rows() {
  RowRuns runs;
  const VgaRows changed = vga_take_changed_rows();
  int first = 0;
  int count = 0;
  while (runs.count < MAX_ROW_RUNS && vga_next_row_run(changed, first, count)) {
    vga_to_rgb_rows(frame_rgb, first, count);
    runs.rect[runs.count++] = {0, first, sdl.picture_w_px, count};
    first += count;
  }
  return runs;
}

// The changed rows into the texture, then the whole picture through the
// renderer, which keeps nothing between frames.
void present_by_renderer(const RowRuns& runs) {
  for (int i = 0; i < runs.count; ++i) {
    const SDL_Rect& run = runs.rect[i];
    SDL_UpdateTexture(sdl.texture, &run, frame_rgb + run.y * sdl.picture_w_px,
                      sdl.picture_w_px * int(sizeof frame_rgb[0]));
  }
  int out_w = 0;
  int out_h = 0;
  SDL_GetRendererOutputSize(sdl.renderer, &out_w, &out_h);
  const SDL_Rect shown = place_picture(out_w, out_h);
  SDL_Rect borders[4];
  const int count = border_rects(shown, out_w, out_h, borders);
  SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  SDL_RenderFillRects(sdl.renderer, borders, count);
  SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &shown);
  SDL_RenderPresent(sdl.renderer);
}

// The picture scaled into the window's surface, which keeps what was drawn:
// only the changed rows are scaled and sent to the screen, unless the whole
// window needs drawing.
void present_on_surface(const RowRuns& runs, bool whole) {
  SDL_Surface* out = SDL_GetWindowSurface(sdl.window);
  if (out == nullptr) return;
  const SDL_Rect shown = place_picture(out->w, out->h);
  const int scale = shown.w / sdl.picture_w_px;
  if (whole) {
    SDL_Rect borders[4];
    const int count = border_rects(shown, out->w, out->h, borders);
    SDL_FillRects(out, borders, count, SDL_MapRGB(out->format, 0, 0, 0));
    SDL_Rect to = shown;
    SDL_BlitScaled(sdl.picture, nullptr, out, &to);
    SDL_UpdateWindowSurface(sdl.window);
    return;
  }
  SDL_Rect sent[MAX_ROW_RUNS];
  for (int i = 0; i < runs.count; ++i) {
    const SDL_Rect& run = runs.rect[i];
    sent[i] = {shown.x, shown.y + run.y * scale, shown.w, run.h * scale};
    SDL_BlitScaled(sdl.picture, &run, out, &sent[i]);
  }
  if (runs.count > 0) SDL_UpdateWindowSurfaceRects(sdl.window, sent, runs.count);
}

void present() {
  const RowRuns runs = convert_changed_rows();
  if (sdl.renderer != nullptr) {
    present_by_renderer(runs);
  } else {
    present_on_surface(runs, sdl.frame_stale);
  }
  sdl.shown_generation = vga_generation();
  sdl.frame_stale = false;
  sdl.last_present_ms = now_ms();
}

bool frame_pending() {
  return sdl.window_shown && (sdl.frame_stale || vga_generation() != sdl.shown_generation);
}

// Presents a changed picture unless one was presented within this refresh.
bool present_if_due() {
  if (!frame_pending() || now_ms() - sdl.last_present_ms < sdl.frame_interval_ms) return false;
  present();
  return true;
}

// True while an open device waits to be closed after its last tone.
bool audio_closes() {
  return sdl.audio_device != 0 && std::atomic_ref(sdl.tone_hz).load(std::memory_order_relaxed) == 0;
}

// Milliseconds until a frame, a key repeat or the audio device's closing falls
// due, -1 when none is.
int next_deadline_ms() {
  const uint64_t now = now_ms();
  int64_t wait = -1;
  const auto until = [&](uint64_t due) {
    const int64_t left = due > now ? int64_t(due - now) : 0;
    wait = wait < 0 ? left : std::min(wait, left);
  };
  if (frame_pending()) until(sdl.last_present_ms + sdl.frame_interval_ms);
  if (bios_kbd_next_repeat_ms() >= 0) until(uint64_t(bios_kbd_next_repeat_ms()));
  if (audio_closes()) until(sdl.audio_close_ms);
  return int(wait);
}

// Sleeps until an SDL event comes or timeout_ms pass (for ever when it is -1)
// and handles what came; true when there was an event.
bool wait_for_events(int timeout_ms) {
  SDL_Event event;
  const int got = timeout_ms < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout_ms);
  if (got == 0) return false;
  handle_event(event);
  pump_events();
  return true;
}

void update_shift() { bios_kbd_set_shift(shift_bits(uint16_t(SDL_GetModState()))); }

// Fits the picture's texture or surface and the window to the mode's size.
void fit_picture() {
  const int w = vga_width();
  const int h = vga_height();
  if (w == sdl.picture_w_px && h == sdl.picture_h_px) return;
  sdl.picture_w_px = w;
  sdl.picture_h_px = h;
  if (sdl.renderer != nullptr) {
    if (sdl.texture != nullptr) SDL_DestroyTexture(sdl.texture);
    sdl.texture =
        SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
  } else {
    if (sdl.picture != nullptr) SDL_FreeSurface(sdl.picture);
    sdl.picture = SDL_CreateRGBSurfaceWithFormatFrom(
        frame_rgb, w, h, 32, w * int(sizeof frame_rgb[0]), SDL_PIXELFORMAT_RGB888);
  }
  sdl.frame_stale = true;
  SDL_SetWindowMinimumSize(sdl.window, w, h);
  if ((SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    SDL_Rect desktop;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(sdl.window), &desktop) != 0) {
      desktop = {0, 0, w, h};
    }
    const int scale = fit_scale(desktop.w, desktop.h, w, h);
    SDL_SetWindowSize(sdl.window, w * scale, h * scale);
    SDL_SetWindowPosition(sdl.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
}

// True when ALSA has a playback device here that this user may open.
bool alsa_playback_present() {
  DIR* dir = opendir("/dev/snd");
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    const size_t length = std::strlen(name);
    if (std::strncmp(name, "pcmC", 4) != 0 || name[length - 1] != 'p') continue;
    char path[sizeof "/dev/snd/" + sizeof entry->d_name];
    std::snprintf(path, sizeof path, "/dev/snd/%s", name);
    if (access(path, W_OK) == 0) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

void open_audio() {
  // Without a playback device ALSA (and sndio, which goes through it) fails
  // with lines of errors on stderr; the sound servers fail quietly and reach
  // every device there is, so unless SDL_AUDIODRIVER says otherwise only they
  // are tried.
  const char* asked = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  if ((asked == nullptr || asked[0] == '\0') && !alsa_playback_present()) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "pulseaudio,pipewire");
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    sdl.audio_failed = true;
    return;
  }
  SDL_AudioSpec want{};
  want.freq = AUDIO_RATE_HZ;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = AUDIO_BUFFER_SAMPLES;
  want.callback = [](void*, Uint8* stream, int len) {
    int16_t* out = reinterpret_cast<int16_t*>(stream);
    const uint32_t hz = std::atomic_ref(sdl.tone_hz).load(std::memory_order_relaxed);
    const uint32_t rate = uint32_t(sdl.audio_rate_hz);
    for (int i = 0; i < len / int(sizeof *out); ++i) {
      sdl.tone_phase = (sdl.tone_phase + hz) % rate;
      out[i] = hz == 0 ? 0 : (sdl.tone_phase < rate / 2 ? TONE_AMPLITUDE : -TONE_AMPLITUDE);
    }
  };
  SDL_AudioSpec have{};
  sdl.audio_device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (sdl.audio_device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl.audio_failed = true;
    return;
  }
  sdl.audio_rate_hz = have.freq;
}

void close_audio() {
  if (sdl.audio_device == 0) return;
  SDL_CloseAudioDevice(sdl.audio_device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  sdl.audio_device = 0;
  sdl.tone_phase = 0;
}

void run_audio_close() {
  if (audio_closes() && now_ms() >= sdl.audio_close_ms) close_audio();
}

// SDL falls back to video drivers that show nothing (offscreen, dummy) when
// there is no display; those only when SDL_VIDEODRIVER names them. Otherwise
// each other driver is tried in SDL's order, and a failure keeps the reason
// the first one gave.
bool shows_nothing(const char* driver) {
  return SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0 ||
         SDL_strcasecmp(driver, "evdev") == 0;
}

// Wayland's library prints an error of its own when it has no runtime folder
// to look for a compositor in; without one, and no socket named by its full
// path, it could not connect anyway.
bool wayland_unreachable(const char* driver) {
  if (SDL_strcasecmp(driver, "wayland") != 0) return false;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  return (runtime == nullptr || runtime[0] == '\0') && (socket == nullptr || socket[0] != '/');
}

bool init_video() {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (asked != nullptr && asked[0] != '\0') return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  char reason[256] = "";
  bool opened = false;
  for (int i = 0; i < SDL_GetNumVideoDrivers() && !opened; ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (shows_nothing(driver) || wayland_unreachable(driver)) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    opened = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!opened && reason[0] == '\0') SDL_strlcpy(reason, SDL_GetError(), sizeof reason);
  }
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!opened) SDL_SetError("%s", reason[0] != '\0' ? reason : "no video driver");
  return opened;
}

bool create_window() {
  sdl.window =
      SDL_CreateWindow("Pixor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, vga_width(),
                       vga_height(), SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  set_title();
  return sdl.window != nullptr;
}

// A GPU shows itself as a DRM render node or NVIDIA's control device; without
// one, OpenGL could only be drawn by the CPU.
bool gpu_present() {
  if (access("/dev/nvidiactl", F_OK) == 0) return true;
  DIR* dir = opendir("/dev/dri");
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// True when the renderer's drawing is done by the CPU: SDL's software renderer,
// or OpenGL through one of Mesa's software rasterizers.
bool drawn_by_cpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0)
    return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  constexpr unsigned GL_RENDERER_NAME = 0x1F01;
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get_string != nullptr ? get_string(GL_RENDERER_NAME) : nullptr;
  if (name == nullptr) return true;
  const char* text = reinterpret_cast<const char*>(name);
  for (const char* rasterizer : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (std::strstr(text, rasterizer) != nullptr) return true;
  }
  return false;
}

// OpenGL drawn by the CPU costs many times what scaling into the window's
// surface does (dozens of threads, a hundred megabytes, a slower start), and
// the surface lets a frame send only its changed rows; so an SDL renderer is
// used only where a GPU draws, or when SDL_RENDER_DRIVER names one. False
// when the window cannot show anything.
bool choose_renderer() {
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (asked != nullptr && asked[0] != '\0') {
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
    return sdl.renderer != nullptr;
  }
  if (gpu_present()) {
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_ACCELERATED);
    if (sdl.renderer != nullptr && !drawn_by_cpu(sdl.renderer)) return true;
    if (sdl.renderer != nullptr) {
      // A new window without OpenGL. Mesa keeps what the probe loaded (its
      // threads and memory) to the end of the run, which only happens where
      // a GPU is there but this display cannot use it (Xvfb, remote X).
      SDL_DestroyRenderer(sdl.renderer);
      SDL_DestroyWindow(sdl.window);
      sdl.renderer = nullptr;
      if (!create_window()) return false;
    }
  }
  // SDL would otherwise show the surface through an OpenGL texture of its own.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_GetWindowSurface(sdl.window) != nullptr;
}

void open_window() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (!init_video() || !create_window() || !choose_renderer()) {
    std::fprintf(stderr, "pixor: cannot open a window: %s\n", SDL_GetError());
    SDL_Quit();
    std::_Exit(1);
  }
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(sdl.window), &mode) == 0 &&
      mode.refresh_rate > 0) {
    sdl.frame_interval_ms = uint64_t(1000 / mode.refresh_rate);
  }
}

void show_window(bool show) {
  if (sdl.window == nullptr || sdl.window_shown == show) return;
  sdl.window_shown = show;
  if (show) {
    SDL_ShowWindow(sdl.window);
    SDL_RaiseWindow(sdl.window);
    sdl.frame_stale = true;
  } else {
    capture_mouse(false);
    bios_kbd_stop_repeat();
    SDL_HideWindow(sdl.window);
  }
}

void sdl_poll() {
  if (sdl.window == nullptr) return;
  bool busy = pump_events();
  bios_kbd_repeat(now_ms());
  run_audio_close();
  busy = present_if_due() || busy;
  update_shift();
  // Keys of an earlier poll may still wait in the buffer: the program reads them
  // first, one a poll.
  if (busy || bios_kbd_buffered()) return;
  int wait = next_deadline_ms();
  if (!sdl.window_shown) wait = wait < 0 ? HIDDEN_WAIT_MS : std::min(wait, HIDDEN_WAIT_MS);
  if (wait_for_events(wait)) update_shift();
}

void sdl_delay_ms(uint32_t ms) {
  if (sdl.window == nullptr) {
    SDL_Delay(ms);
    return;
  }
  if (frame_pending()) present();
  const uint64_t end_ms = now_ms() + ms;
  for (uint64_t now = now_ms(); now < end_ms; now = now_ms()) {
    const int left = int(end_ms - now);
    const int due = next_deadline_ms();
    wait_for_events(due < 0 ? left : std::min(left, due));
    bios_kbd_repeat(now_ms());
    run_audio_close();
    present_if_due();
  }
  update_shift();
}

void sdl_speaker(uint16_t hz) {
  std::atomic_ref(sdl.tone_hz).store(hz, std::memory_order_relaxed);
  if (hz != 0 && sdl.audio_device == 0 && !sdl.audio_failed) open_audio();
  if (sdl.audio_device == 0) return;
  SDL_PauseAudioDevice(sdl.audio_device, hz == 0 ? 1 : 0);
  sdl.audio_close_ms = now_ms() + AUDIO_CLOSE_AFTER_MS;
}

void sdl_video_mode(uint8_t mode) {
  if (mode == VGA_MODE_TEXT) {
    show_window(false);
    return;
  }
  if (sdl.window == nullptr) open_window();
  fit_picture();
  show_window(true);
  present();
}

int sdl_run_shell() {
  const bool was_shown = sdl.window_shown;
  show_window(false);
  const int status = dos_run_desktop_shell();
  show_window(was_shown);
  return status;
}

void sdl_document(const char* name, int16_t changed) {
  std::snprintf(sdl.document, sizeof sdl.document, "%s%s", name[0] != '\0' ? name : "no name",
                changed != 0 ? " *" : "");
  sdl.document_changed = changed != 0;
  set_title();
}

const HostOps sdl_ops = {sdl_poll,       sdl_delay_ms,  sdl_speaker,
                         sdl_video_mode, sdl_run_shell, sdl_document};

// SDL's wait for events goes on through a signal, so this thread waits for
// the end request's wake-up and passes it on as an event; the poll that the
// event wakes then acts on the request.
int watch_end_requests(void*) {
  pollfd watched[2] = {{host_end_wake_fd(), POLLIN, 0}, {sdl.end_watch_stop[0], POLLIN, 0}};
  for (;;) {
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (watched[1].revents != 0) return 0;
    char drained[16];
    while (read(watched[0].fd, drained, sizeof drained) > 0) {
    }
    SDL_Event wake = {};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  }
}

[[noreturn]] void display_lost() { rescue_and_end(0); }

void start_end_watch() {
  host_catch_end_signals();
  x11_on_display_lost(display_lost);
  if (host_end_wake_fd() < 0 || pipe2(sdl.end_watch_stop, O_CLOEXEC) != 0) return;
  sdl.end_watch = SDL_CreateThread(watch_end_requests, "pixor-end", nullptr);
}

void stop_end_watch() {
  host_release_end_signals();
  x11_on_display_lost(nullptr);
  if (sdl.end_watch != nullptr) {
    const char stop = 0;
    if (write(sdl.end_watch_stop[1], &stop, 1) == 1) SDL_WaitThread(sdl.end_watch, nullptr);
  }
  for (const int fd : sdl.end_watch_stop) {
    if (fd >= 0) close(fd);
  }
}

}  // namespace

void sdl_host_open() {
  x11_let_go_events_to_gone_windows(true);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER);
  host_install(&sdl_ops);
  host_watch_reads(READS_BEFORE_POLL, sdl_poll);
  start_end_watch();
}

void sdl_host_close() {
  host_install(nullptr);
  stop_end_watch();
  close_audio();
  if (sdl.picture != nullptr) SDL_FreeSurface(sdl.picture);
  if (sdl.texture != nullptr) SDL_DestroyTexture(sdl.texture);
  if (sdl.renderer != nullptr) SDL_DestroyRenderer(sdl.renderer);
  if (sdl.window != nullptr) SDL_DestroyWindow(sdl.window);
  SDL_Quit();
  x11_let_go_events_to_gone_windows(false);
  sdl = SdlHost{};
  bios_kbd_stop_repeat();  // no key of this window is held any more
}

int sdl_host_run(int argc, char** argv) {
  sdl_host_open();
  const int status = pixor_main(argc, argv);
  sdl_host_close();
  return status;
}
