// The document: owns the font's name, the packed font it counts as unchanged
// against with the count of glyph dots that differ from it, and what was last
// told to the host; the steps themselves live in editor/history. Every dot
// change passes change_dot, which tells the grid, the sample, the history and,
// when the changed state turns, the info line and the host.
#include "editor/document.h"

#include <cstring>

#include "editor/grid.h"
#include "editor/history.h"
#include "editor/info.h"
#include "input/mouse.h"
#include "platform/host.h"
#include "platform/settings.h"
#include "ui/bar.h"

namespace {

struct Document {
  char name[FONT_NAME_BYTES] = {};
  uint8_t clean[FONT_BYTES] = {};  // the font as last loaded, saved or initialised
  int16_t changed_dots = 0;        // glyph dots of the canvas that differ from clean
  DocumentFile file = {};
  uint8_t rescue[FONT_BYTES] = {};  // the packed canvas a rescue writes
  bool told = false;                // the host has been told at least once
  char told_name[FONT_NAME_BYTES] = {};
  int16_t told_changed = 0;
};

Document document;

// At most 63 characters of from, and zeros to the end of to.
void copy_name(char* to, const char* from) {
  const size_t length = strnlen(from, FONT_NAME_BYTES - 1);
  std::memmove(to, from, length);
  std::memset(to + length, 0, FONT_NAME_BYTES - length);
}

// Stores value in dot (x, y), drawing it first when asked; a flip goes to
// the history, the sample and the changed count.
void change_dot(int16_t x, int16_t y, uint8_t value, bool draw) {
  if (draw) {
    if (value != 0) {
      draw_dot_on(x, y);
    } else {
      draw_dot_off(x, y);
    }
  }
  uint8_t& dot = canvas[y * CANVAS_STRIDE + x];
  const bool flipped = (dot != 0) != (value != 0);
  dot = value;
  if (!flipped) return;
  history_flip(y * CANVAS_WIDTH + x);
  if (draw && settings.extras) sample_show_dot(x, y);
  if (!canvas_dot_is_glyph(x, y)) return;
  const int16_t before = document.changed_dots;
  const bool now = value != 0;
  const bool clean = font_dot(document.clean, x, y) != 0;
  document.changed_dots = static_cast<int16_t>(before + (now == clean ? -1 : 1));
  if (draw && (before == 0) != (document.changed_dots == 0)) document_refresh();
}

void flip_drawn(int offset) {
  const auto x = static_cast<int16_t>(offset % CANVAS_WIDTH);
  const auto y = static_cast<int16_t>(offset / CANVAS_WIDTH);
  change_dot(x, y, canvas[y * CANVAS_STRIDE + x] == 0 ? 1 : 0, true);
}

// The unchanged font becomes clean; the changed count follows from the canvas.
void set_clean(const uint8_t clean[FONT_BYTES]) {
  std::memcpy(document.clean, clean, FONT_BYTES);
  uint8_t now[FONT_BYTES];
  canvas_pack(now);
  int16_t differ = 0;
  for (int i = 0; i < FONT_BYTES; ++i) {
    for (uint8_t bits = static_cast<uint8_t>(now[i] ^ clean[i]); bits != 0; bits &= bits - 1) {
      ++differ;
    }
  }
  document.changed_dots = differ;
}

// Applies an undone or redone step: its dots flip back, and a whole-font
// step brings its name and unchanged font.
void apply(const HistoryStep& step, bool undo) {
  pointer_hide();
  history_each_dot(step, flip_drawn);
  pointer_show();
  if (step.whole) {
    const WholeFontChange& w = step.whole_font;
    copy_name(document.name, undo ? w.name_before : w.name_after);
    set_clean(undo ? w.clean_before : w.clean_after);
  }
  document_refresh();
}

}  // namespace

const char* document_name() { return document.name; }

void document_set_name(const char* name) { copy_name(document.name, name); }

void document_set_dot(int16_t x, int16_t y, uint8_t value) { change_dot(x, y, value, true); }

void document_replace_font(const uint8_t font[FONT_BYTES], const char* name) {
  WholeFontChange change;
  copy_name(change.name_before, document.name);
  std::memcpy(change.clean_before, document.clean, FONT_BYTES);
  for (int16_t y = 0; y < CANVAS_HEIGHT; ++y) {
    for (int16_t x = 0; x < CANVAS_WIDTH; ++x) change_dot(x, y, font_dot(font, x, y), false);
  }
  // The buffer's bytes past the dots belong to no glyph; Load clears them too.
  std::memset(canvas + CANVAS_DOTS, 0, CANVAS_BYTES - CANVAS_DOTS);
  if (font != font_data) std::memcpy(font_data, font, FONT_BYTES);
  copy_name(document.name, name);
  std::memcpy(document.clean, font, FONT_BYTES);
  document.changed_dots = 0;
  copy_name(change.name_after, document.name);
  std::memcpy(change.clean_after, document.clean, FONT_BYTES);
  history_whole_font(change);
}

void document_mark_clean() {
  canvas_pack(document.clean);
  document.changed_dots = 0;
  document_refresh();
}

int16_t document_changed() { return document.changed_dots != 0 ? 1 : 0; }

void document_note_file(const char* name) {
  copy_name(document.file.name, name);
  document.file.identity = name[0] != '\0' ? dos_file_identity(name) : DosFileIdentity{};
}

int16_t document_file_changed_on_disk(const char* name) {
  if (document.file.name[0] == '\0' ||
      std::strncmp(document.file.name, name, FONT_NAME_BYTES) != 0) {
    return 0;
  }
  const DosFileIdentity now = dos_file_identity(name);
  return now.exists && !(now == document.file.identity) ? 1 : 0;
}

// Runs from a poll, at any moment: it packs into a buffer of its own and
// changes nothing the program is using.
RescueWork document_rescue_work() {
  if (document_changed() == 0) return {};
  canvas_pack(document.rescue);
  return {document.rescue, FONT_BYTES, document.name};
}

void document_refresh() {
  const int16_t changed = document_changed();
  if (document.told && document.told_changed == changed &&
      std::strncmp(document.told_name, document.name, FONT_NAME_BYTES) == 0) {
    return;
  }
  document.told = true;
  document.told_changed = changed;
  copy_name(document.told_name, document.name);
  if (host().document != nullptr) host().document(document.name, changed);
  if (settings.extras) info_show_document(document.name, changed);
}

void document_begin_step() { history_begin(); }

void document_end_step() { history_end(); }

void document_drop_step() { history_drop(); }

// Ends an open step first, so that undo takes back what was just done.
static int16_t walk(const HistoryStep* (*take)(), bool undo) {
  history_end();
  const HistoryStep* step = take();
  if (step == nullptr) {
    beep();
    return 0;
  }
  apply(*step, undo);
  return 1;
}

int16_t document_undo() { return walk(history_take_undo, true); }

int16_t document_redo() { return walk(history_take_redo, false); }

void document_reset_state() { document = Document{}; }
