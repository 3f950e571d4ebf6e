// The document's state and the undo history. Owns the packed copy of the
// unchanged canvas with the count of dots that differ from it, the name last
// told to the host, and the ring of steps (memory from the DOS heap at start).
// Changes the canvas only through dot_set and dot_clear, so the grid, the
// preview and the sample follow.
#include "editor/history.h"

#include <cstring>

#include "editor/dot_mode.h"
#include "editor/grid.h"
#include "editor/info.h"
#include "font/font.h"
#include "input/mouse.h"
#include "platform/dos_file.h"
#include "platform/host.h"
#include "ui/bar.h"

static constexpr int CANVAS_DOTS = CANVAS_WIDTH * CANVAS_HEIGHT;
static constexpr int PACKED_BYTES = CANVAS_DOTS / 8;  // 768: one bit a dot

// The whole canvas, one bit a dot row after row, and the name with it.
struct Snapshot {
  uint8_t dots[PACKED_BYTES];
  char name[DOCUMENT_NAME_BYTES];
};

static char* attached_name = nullptr;
static uint8_t clean_dots[PACKED_BYTES] = {};
static int16_t changed_dots = 0;
static bool told = false;  // the host has been told at least once
static char told_name[DOCUMENT_NAME_BYTES] = {};
static int16_t told_changed = 0;

// Steps, oldest first from `oldest` round the ring: `undoable` snapshots from
// before a step, then `redoable` ones from after an undone step.
static Snapshot* steps = nullptr;
static int16_t oldest = 0;
static int16_t undoable = 0;
static int16_t redoable = 0;
static Snapshot pending = {};
static bool pending_begun = false;

static bool dot_in(const uint8_t* packed, int offset) {
  return (packed[offset / 8] & (0x80 >> (offset % 8))) != 0;
}

static void pack_canvas(uint8_t* packed) {
  for (int16_t y = 0; y < CANVAS_HEIGHT; ++y) {
    const uint8_t* row = canvas + y * CANVAS_STRIDE;
    for (int16_t x = 0; x < CANVAS_WIDTH; x += 8) {
      uint8_t byte = 0;
      for (int16_t i = 0; i < 8; ++i) {
        if (row[x + i] != 0) byte = static_cast<uint8_t>(byte | (0x80 >> i));
      }
      packed[(y * CANVAS_WIDTH + x) / 8] = byte;
    }
  }
}

static void take(Snapshot& s) {
  pack_canvas(s.dots);
  std::memset(s.name, 0, sizeof s.name);
  if (attached_name != nullptr) std::strncpy(s.name, attached_name, sizeof s.name - 1);
}

// Draws and stores every dot that differs, then takes the name.
static void give_back(const Snapshot& s) {
  pointer_hide();
  for (int16_t y = 0; y < CANVAS_HEIGHT; ++y) {
    for (int16_t x = 0; x < CANVAS_WIDTH; ++x) {
      const bool want = dot_in(s.dots, y * CANVAS_WIDTH + x);
      if (want == (canvas[y * CANVAS_STRIDE + x] != 0)) continue;
      if (want) {
        dot_set(x, y);
      } else {
        dot_clear(x, y);
      }
    }
  }
  pointer_show();
  if (attached_name != nullptr) std::memcpy(attached_name, s.name, sizeof s.name);
  document_refresh();
}

void document_attach_name(char* name) { attached_name = name; }

const char* document_name() { return attached_name != nullptr ? attached_name : ""; }

void document_mark_clean() {
  pack_canvas(clean_dots);
  changed_dots = 0;
  document_refresh();
}

void document_dot_flipped(int16_t x, int16_t y) {
  const int offset = y * CANVAS_WIDTH + x;
  const bool now = canvas[y * CANVAS_STRIDE + x] != 0;
  const int16_t before = changed_dots;
  changed_dots = static_cast<int16_t>(changed_dots + (now == dot_in(clean_dots, offset) ? -1 : 1));
  if ((before == 0) != (changed_dots == 0)) document_refresh();
}

int16_t document_changed() { return changed_dots != 0 ? 1 : 0; }

void document_refresh() {
  const char* name = document_name();
  const int16_t changed = document_changed();
  if (told && told_changed == changed && std::strncmp(told_name, name, sizeof told_name) == 0) {
    return;
  }
  told = true;
  told_changed = changed;
  std::strncpy(told_name, name, sizeof told_name - 1);
  if (host().document != nullptr) host().document(name, changed);
  if (extras) info_show_document();
}

int16_t history_alloc() {
  steps = static_cast<Snapshot*>(dos_alloc(sizeof(Snapshot) * HISTORY_STEPS));
  return steps != nullptr ? 1 : 0;
}

static Snapshot& step_at(int16_t k) { return steps[(oldest + k) % HISTORY_STEPS]; }

void history_begin() {
  if (steps == nullptr || pending_begun) return;
  take(pending);
  pending_begun = true;
}

void history_end() {
  if (!pending_begun) return;
  pending_begun = false;
  Snapshot now;
  take(now);
  if (std::memcmp(&now, &pending, sizeof now) == 0) return;
  if (undoable == HISTORY_STEPS) {
    oldest = static_cast<int16_t>((oldest + 1) % HISTORY_STEPS);
    --undoable;
  }
  redoable = 0;
  step_at(undoable) = pending;
  ++undoable;
}

void history_drop() { pending_begun = false; }

// Puts the snapshot at k on the canvas and keeps the canvas it replaced there,
// so that the same slot serves the way back.
static void swap_with(int16_t k) {
  Snapshot now;
  take(now);
  give_back(step_at(k));
  step_at(k) = now;
}

int16_t history_undo() {
  history_end();
  if (undoable == 0) {
    beep();
    return 0;
  }
  swap_with(static_cast<int16_t>(undoable - 1));
  --undoable;
  ++redoable;
  return 1;
}

int16_t history_redo() {
  history_end();
  if (redoable == 0) {
    beep();
    return 0;
  }
  swap_with(undoable);
  ++undoable;
  --redoable;
  return 1;
}

void history_reset_state() {
  attached_name = nullptr;
  std::memset(clean_dots, 0, sizeof clean_dots);
  changed_dots = 0;
  told = false;
  std::memset(told_name, 0, sizeof told_name);
  told_changed = 0;
  steps = nullptr;
  oldest = 0;
  undoable = 0;
  redoable = 0;
  pending_begun = false;
}
