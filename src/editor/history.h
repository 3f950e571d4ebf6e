// The undo history: a ring of the last steps, each keeping only what it
// changed. A step is a set of canvas dots that flipped, and for the commands
// that replace the whole font (Load, Initialize) also the document's name and
// the font counted as unchanged, before and after. Stores steps only; the
// document applies them.
#pragma once
#include <cstdint>

#include "font/font.h"
#include "font/font_file.h"

inline constexpr int HISTORY_STEPS = 1000;
inline constexpr int CANVAS_DOTS = CANVAS_WIDTH * CANVAS_HEIGHT;  // 6144
inline constexpr int CANVAS_MASK_BYTES = CANVAS_DOTS / 8;         // one bit a dot
// Up to this many flipped dots a step lists their offsets; past it, a mask of
// the whole canvas is no larger.
inline constexpr int HISTORY_LISTED_DOTS = CANVAS_MASK_BYTES / 2;

// What a Load or an Initialize replaced besides the dots: the name, the
// font counted as unchanged (all 96 cells), the cells it saves and the file
// it came from.
struct WholeFont {
  char name[FONT_NAME_BYTES];
  uint8_t clean[CELLS_BYTES];
  bool saved[CANVAS_CELLS];
  FontOrigin origin;
};
struct WholeFontChange {
  WholeFont before;
  WholeFont after;
};

struct HistoryStep {
  uint16_t flipped;  // dots flipped; at most HISTORY_LISTED_DOTS are listed
  union {
    uint16_t offsets[HISTORY_LISTED_DOTS];  // y * CANVAS_WIDTH + x
    uint8_t mask[CANVAS_MASK_BYTES];        // bit 7 of byte 0 is dot (0, 0)
  } dots;
  bool whole;  // whole_font holds what the step replaced
  WholeFontChange whole_font;
};

// The steps' memory from the DOS heap; 1 when it was given. Without it
// nothing is kept.
int16_t history_alloc();
// A step opens (an open one stays open); every dot flip and a whole-font
// change until history_end belong to it. history_end keeps it when it changed
// something and forgets what was undone; history_drop forgets it.
void history_begin();
bool history_open();  // a step is open and will be kept if it changes something
void history_flip(int offset);
void history_whole_font(const WholeFontChange& change);
void history_end();
void history_drop();
// The step that undo takes back or redo makes again, moving it to the other
// side; null when there is none.
const HistoryStep* history_take_undo();
const HistoryStep* history_take_redo();
// Calls each with the offset of every dot the step flipped.
void history_each_dot(const HistoryStep& step, void (*each)(int offset));

void history_reset_state();  // no steps, the memory forgotten
