// The state of the user's work and its undo history. The document: the font's
// name (the File menu's file_name, attached at start) and whether the canvas
// differs from what was last loaded, saved or initialised; the host shows both
// in its window title. The history keeps the steps that undo and redo walk,
// only when the extras asked for its memory at start.
#pragma once
#include <cstdint>

inline constexpr int HISTORY_STEPS = 1000;
inline constexpr int DOCUMENT_NAME_BYTES = 64;

// The name buffer the document shows and the history keeps (at most
// DOCUMENT_NAME_BYTES with its zero); no name until one is attached.
void document_attach_name(char* name);
const char* document_name();
// The canvas as it is now counts as unchanged: at the start and after a Load,
// a Save or an Initialize.
void document_mark_clean();
// A canvas dot has just flipped; keeps the changed state without a comparison.
void document_dot_flipped(int16_t x, int16_t y);
int16_t document_changed();  // 1 while the canvas differs from the unchanged one
// Tells the host, and with the extras the info line, the name and the changed
// state when they differ from what was told last.
void document_refresh();

// The steps' memory from the DOS heap; 1 when it was given.
int16_t history_alloc();
// A step begins: the canvas and the name as they are now are kept aside (a
// begun step is not begun again). history_end keeps it when it changed a dot
// or the name; history_drop forgets it. Without the memory nothing is kept.
void history_begin();
void history_end();
void history_drop();
// Undo gives back the canvas and name from before the last step, redo makes
// the undone step again; both draw the dots that change. With nothing to undo
// or redo they beep and return 0.
int16_t history_undo();
int16_t history_redo();

void history_reset_state();  // the module's start values (the memory forgotten)
