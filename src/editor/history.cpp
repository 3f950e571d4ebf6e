// The undo history: owns the ring of steps (memory from the DOS heap at start)
// and the open step, whose flipped dots are gathered in a mask, so that a dot
// flipped twice is no change. Knows nothing of drawing; the document applies
// what a step holds.
#include "editor/history.h"

#include <cstring>

#include "platform/dos_file.h"

namespace {

struct History {
  // Steps, oldest first from `oldest` round the ring: `undoable` steps that
  // undo takes back, then `redoable` ones that redo makes again.
  HistoryStep* steps = nullptr;
  int16_t oldest = 0;
  int16_t undoable = 0;
  int16_t redoable = 0;
  bool open = false;
  uint8_t pending[CANVAS_MASK_BYTES] = {};  // the open step's flips, one bit a dot
  bool whole = false;
  WholeFontChange whole_font = {};
};

History history;

constexpr uint8_t LEFTMOST = 0x80;

HistoryStep& step_at(int16_t k) { return history.steps[(history.oldest + k) % HISTORY_STEPS]; }

// The pending mask into step: offsets while few dots flipped, else the mask.
void keep_dots(HistoryStep& step) {
  int flipped = 0;
  for (int i = 0; i < CANVAS_MASK_BYTES; i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, history.pending + i, sizeof word);
    if (word == 0) continue;
    for (int b = i; b < i + 8; ++b) {
      for (int k = 0; k < 8; ++k) {
        if ((history.pending[b] & (LEFTMOST >> k)) == 0) continue;
        if (flipped < HISTORY_LISTED_DOTS)
          step.dots.offsets[flipped] = static_cast<uint16_t>(b * 8 + k);
        ++flipped;
      }
    }
  }
  step.flipped = static_cast<uint16_t>(flipped);
  if (flipped > HISTORY_LISTED_DOTS)
    std::memcpy(step.dots.mask, history.pending, sizeof history.pending);
}

bool pending_is_empty() {
  for (int i = 0; i < CANVAS_MASK_BYTES; i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, history.pending + i, sizeof word);
    if (word != 0) return false;
  }
  return true;
}

}  // namespace

int16_t history_alloc() {
  history.steps = static_cast<HistoryStep*>(dos_alloc(sizeof(HistoryStep) * HISTORY_STEPS));
  return history.steps != nullptr ? 1 : 0;
}

void history_begin() {
  if (history.steps == nullptr || history.open) return;
  history.open = true;
  history.whole = false;
}

bool history_open() { return history.open; }

void history_flip(int offset) {
  if (!history.open) return;
  history.pending[offset / 8] =
      static_cast<uint8_t>(history.pending[offset / 8] ^ (LEFTMOST >> (offset % 8)));
}

void history_whole_font(const WholeFontChange& change) {
  if (!history.open) return;
  history.whole = true;
  history.whole_font = change;
}

void history_end() {
  if (!history.open) return;
  history.open = false;
  const WholeFont& before = history.whole_font.before;
  const WholeFont& after = history.whole_font.after;
  const bool same = std::strncmp(before.name, after.name, FONT_NAME_BYTES) == 0 &&
                    std::memcmp(before.clean, after.clean, CELLS_BYTES) == 0 &&
                    std::memcmp(before.saved, after.saved, sizeof before.saved) == 0 &&
                    before.origin.serial == after.origin.serial;
  const bool whole = history.whole && !same;
  if (pending_is_empty() && !whole) return;
  if (history.undoable == HISTORY_STEPS) {
    history.oldest = static_cast<int16_t>((history.oldest + 1) % HISTORY_STEPS);
    --history.undoable;
  }
  history.redoable = 0;
  HistoryStep& step = step_at(history.undoable);
  keep_dots(step);
  std::memset(history.pending, 0, sizeof history.pending);
  step.whole = whole;
  if (whole) step.whole_font = history.whole_font;
  ++history.undoable;
}

void history_drop() {
  history.open = false;
  std::memset(history.pending, 0, sizeof history.pending);
}

const HistoryStep* history_take_undo() {
  if (history.undoable == 0) return nullptr;
  --history.undoable;
  ++history.redoable;
  return &step_at(history.undoable);
}

const HistoryStep* history_take_redo() {
  if (history.redoable == 0) return nullptr;
  ++history.undoable;
  --history.redoable;
  return &step_at(static_cast<int16_t>(history.undoable - 1));
}

void history_each_dot(const HistoryStep& step, void (*each)(int offset)) {
  if (step.flipped <= HISTORY_LISTED_DOTS) {
    for (int i = 0; i < step.flipped; ++i) each(step.dots.offsets[i]);
    return;
  }
  for (int b = 0; b < CANVAS_MASK_BYTES; ++b) {
    if (step.dots.mask[b] == 0) continue;
    for (int k = 0; k < 8; ++k) {
      if ((step.dots.mask[b] & (LEFTMOST >> k)) != 0) each(b * 8 + k);
    }
  }
}

void history_reset_state() { history = History{}; }
