// The document: owns the font's name, the packed font it counts as unchanged
// against with the count of glyph dots that differ from it, the cells a Save
// writes, the file the font came from (with the extras held whole), and what
// was last told to the host; the steps themselves live in editor/history.
// Every dot change passes change_dot, which tells the grid, the sample, the
// history and, when the changed state turns, the info line and the host.
#include "editor/document.h"

#include <cstdio>
#include <cstring>

#include "editor/grid.h"
#include "editor/history.h"
#include "editor/info.h"
#include "input/mouse.h"
#include "platform/host.h"
#include "platform/settings.h"
#include "ui/bar.h"

namespace {

// The cells Pixor's own file holds: all but those of 0x20 and 0x7F.
constexpr int FIRST_FONT_CELL = FONT_FIRST_CODE - CANVAS_FIRST_CODE;
constexpr int FORMAT_NAME_BYTES = 16;  // "PSF 2 gz"

struct Document {
  char name[FONT_NAME_BYTES] = {};
  uint8_t clean[CELLS_BYTES] = {};  // the cells as last loaded, saved or initialised
  bool saved[CANVAS_CELLS] = {};    // the cells a Save writes: those the font has
  int16_t changed_dots = 0;         // dots of the saved cells that differ from clean
  FontOrigin origin;                // the file the font came from
  uint32_t serials = 0;             // the last FontOrigin serial given
  DocumentFile file = {};
  uint8_t rescue[FONT_BYTES] = {};  // the packed canvas a rescue writes
  bool told = false;                // the host has been told at least once
  char told_name[FONT_NAME_BYTES] = {};
  char told_format[FORMAT_NAME_BYTES] = {};
  int16_t told_changed = 0;
  char format[FORMAT_NAME_BYTES] = {};  // what document_format gives
};

Document document;

// At most 63 characters of from, and zeros to the end of to.
void copy_name(char* to, const char* from) {
  const size_t length = strnlen(from, FONT_NAME_BYTES - 1);
  std::memmove(to, from, length);
  std::memset(to + length, 0, FONT_NAME_BYTES - length);
}

// The file held is the one the font came from (an undo may have gone back
// to a font whose file is no longer held).
bool file_is_origin() {
  const FontFile& f = document.file.font;
  return f.held && f.origin.serial == document.origin.serial;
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
  if (!document.saved[canvas_cell_of(x, y)]) return;
  const int16_t before = document.changed_dots;
  const bool now = value != 0;
  const bool clean = cells_dot(document.clean, x, y) != 0;
  document.changed_dots = static_cast<int16_t>(before + (now == clean ? -1 : 1));
  if (draw && (before == 0) != (document.changed_dots == 0)) document_refresh();
}

// A dot the user changes changes in every cell its glyph draws, as the
// font's table maps several characters to that glyph.
void change_dot_of_glyph(int16_t x, int16_t y, uint8_t value) {
  change_dot(x, y, value, true);
  if (!file_is_origin()) return;
  const FontFile& f = document.file.font;
  const int cell = canvas_cell_of(x, y);
  for (int twin = f.twin[cell]; twin != cell; twin = f.twin[twin]) {
    const auto dx = static_cast<int16_t>(x % GLYPH_WIDTH + GLYPH_WIDTH * (twin % CANVAS_CELLS_X));
    const auto dy = static_cast<int16_t>(y % GLYPH_HEIGHT + GLYPH_HEIGHT * (twin / CANVAS_CELLS_X));
    change_dot(dx, dy, value, true);
  }
}

void flip_drawn(int offset) {
  const auto x = static_cast<int16_t>(offset % CANVAS_WIDTH);
  const auto y = static_cast<int16_t>(offset / CANVAS_WIDTH);
  change_dot(x, y, canvas[y * CANVAS_STRIDE + x] == 0 ? 1 : 0, true);
}

// The unchanged cells become clean; the changed count follows from the canvas.
void set_clean(const uint8_t clean[CELLS_BYTES]) {
  std::memcpy(document.clean, clean, CELLS_BYTES);
  uint8_t now[CELLS_BYTES];
  canvas_pack_cells(now);
  int16_t differ = 0;
  for (int i = 0; i < CELLS_BYTES; ++i) {
    if (!document.saved[i / GLYPH_HEIGHT]) continue;
    for (uint8_t bits = static_cast<uint8_t>(now[i] ^ clean[i]); bits != 0; bits &= bits - 1) {
      ++differ;
    }
  }
  document.changed_dots = differ;
}

void take_whole(WholeFont& into) {
  copy_name(into.name, document.name);
  std::memcpy(into.clean, document.clean, CELLS_BYTES);
  std::memcpy(into.saved, document.saved, sizeof into.saved);
  into.origin = document.origin;
}

void give_whole(const WholeFont& from) {
  copy_name(document.name, from.name);
  std::memcpy(document.saved, from.saved, sizeof document.saved);
  document.origin = from.origin;
  set_clean(from.clean);
}

// The canvas becomes cells, with only the saved ones' dots set, as the font
// came from origin; a whole-font change of the history.
void replace_cells(const uint8_t cells[CELLS_BYTES], const bool saved[CANVAS_CELLS],
                   const FontOrigin& origin, const char* name) {
  WholeFontChange change;
  take_whole(change.before);
  std::memcpy(document.saved, saved, sizeof document.saved);
  for (int16_t y = 0; y < CANVAS_HEIGHT; ++y) {
    for (int16_t x = 0; x < CANVAS_WIDTH; ++x) {
      const bool set = saved[canvas_cell_of(x, y)] && cells_dot(cells, x, y) != 0;
      change_dot(x, y, set ? 1 : 0, false);
    }
  }
  // The buffer's bytes past the dots belong to no glyph; Load clears them too.
  std::memset(canvas + CANVAS_DOTS, 0, CANVAS_BYTES - CANVAS_DOTS);
  canvas_pack(font_data);
  copy_name(document.name, name);
  canvas_pack_cells(document.clean);
  document.changed_dots = 0;
  document.origin = origin;
  take_whole(change.after);
  history_whole_font(change);
}

// The cells of Pixor's own file, and the file's 752 bytes as cells.
void pixor_cells(const uint8_t font[FONT_BYTES], uint8_t cells[CELLS_BYTES],
                 bool saved[CANVAS_CELLS]) {
  std::memset(cells, 0, CELLS_BYTES);
  std::memcpy(cells + CELLS_FONT_OFFSET, font, FONT_BYTES);
  for (int c = 0; c < CANVAS_CELLS; ++c)
    saved[c] = c >= FIRST_FONT_CELL && c < FIRST_FONT_CELL + FONT_GLYPHS;
}

// Applies an undone or redone step: its dots flip back, and a whole-font
// step brings its name and unchanged font.
void apply(const HistoryStep& step, bool undo) {
  pointer_hide();
  history_each_dot(step, flip_drawn);
  pointer_show();
  if (step.whole) give_whole(undo ? step.whole_font.before : step.whole_font.after);
  document_refresh();
}

}  // namespace

const char* document_name() { return document.name; }

void document_set_name(const char* name) { copy_name(document.name, name); }

void document_set_dot(int16_t x, int16_t y, uint8_t value) { change_dot_of_glyph(x, y, value); }

void document_replace_font(const uint8_t font[FONT_BYTES], const char* name) {
  uint8_t cells[CELLS_BYTES];
  bool saved[CANVAS_CELLS];
  pixor_cells(font, cells, saved);
  replace_cells(cells, saved, FontOrigin{}, name);
}

int16_t document_alloc() { return font_file_alloc(document.file.font); }

FontFileResult document_load(const char* name, FontFileReport& report) {
  FontFile& f = document.file.font;
  if (f.bytes == nullptr) {
    uint8_t font[FONT_BYTES];
    const FontFileResult result = font_file_read(name, font);
    if (result == FontFileResult::ok) document_replace_font(font, name);
    return result;
  }
  uint8_t cells[CELLS_BYTES];
  const FontFileResult result = font_file_open(name, f, cells, report);
  if (result != FontFileResult::ok) return result;
  f.origin.serial = ++document.serials;
  replace_cells(cells, f.has, f.origin, name);
  return result;
}

// An undo went back to a font whose file is no longer held: a Save onto
// that file reads it again first, so that it keeps what the file holds
// besides the glyphs. Saved anywhere else, or when the file no longer opens
// as the font it was, the font is written as a new file.
static void reopen_origin(const char* name) {
  FontFile& f = document.file.font;
  f.held = false;
  if (document.origin.serial == 0 || std::strncmp(document.origin.name, name, FONT_NAME_BYTES) != 0)
    return;
  uint8_t cells[CELLS_BYTES];
  FontFileReport report;
  if (font_file_open(name, f, cells, report) != FontFileResult::ok ||
      f.origin.kind != document.origin.kind || f.origin.compressed != document.origin.compressed) {
    f.held = false;
    return;
  }
  f.origin.serial = document.origin.serial;
}

FontFileResult document_save(const char* name) {
  FontFile& f = document.file.font;
  if (f.bytes == nullptr) {
    const FontFileResult result = font_file_write(name);
    if (result == FontFileResult::ok) document_mark_clean();
    return result;
  }
  if (!file_is_origin()) reopen_origin(name);
  const bool onto_own = f.held && std::strncmp(f.origin.name, name, FONT_NAME_BYTES) == 0;
  uint8_t cells[CELLS_BYTES];
  canvas_pack_cells(cells);
  const FontFileResult result = font_file_save(name, f, cells, document.saved);
  if (result != FontFileResult::ok) return result;
  canvas_to_font();
  if (!onto_own) f.origin.serial = ++document.serials;
  document.origin = f.origin;
  // The new file's cells are saved from now on where it has a glyph; the two
  // cells Pixor's own file lacks only when they were saved before.
  for (int c = 0; c < CANVAS_CELLS; ++c) {
    const bool glyph_cell = c >= FIRST_FONT_CELL && c < FIRST_FONT_CELL + FONT_GLYPHS;
    document.saved[c] = f.held ? f.has[c] && (glyph_cell || document.saved[c]) : glyph_cell;
  }
  document_mark_clean();
  return result;
}

const char* document_format() {
  if (document.origin.kind == FontKind::pixor && !document.origin.compressed) return "";
  std::snprintf(document.format, sizeof document.format, "%s%s",
                font_kind_name(document.origin.kind), document.origin.compressed ? " gz" : "");
  return document.format;
}

void document_mark_clean() {
  uint8_t cells[CELLS_BYTES];
  canvas_pack_cells(cells);
  set_clean(cells);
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
// With the extras the bytes are those a Save onto the font's own file
// writes, in the file's buffers that only a Load or a Save uses.
RescueWork document_rescue_work() {
  if (document_changed() == 0) return {};
  FontFile& f = document.file.font;
  if (f.bytes != nullptr) {
    FontFile own = f;
    own.held = file_is_origin();
    uint8_t cells[CELLS_BYTES];
    canvas_pack_cells(cells);
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    if (font_file_encode(document.name, own, cells, document.saved, bytes, size))
      return {bytes, size, document.name};
  }
  canvas_pack(document.rescue);
  return {document.rescue, FONT_BYTES, document.name};
}

void document_refresh() {
  const int16_t changed = document_changed();
  const char* format = document_format();
  if (document.told && document.told_changed == changed &&
      std::strncmp(document.told_name, document.name, FONT_NAME_BYTES) == 0 &&
      std::strcmp(document.told_format, format) == 0) {
    return;
  }
  document.told = true;
  document.told_changed = changed;
  copy_name(document.told_name, document.name);
  std::snprintf(document.told_format, sizeof document.told_format, "%s", format);
  if (host().document != nullptr) host().document(document.name, changed);
  if (settings.extras) info_show_document(document.name, format, changed);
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
