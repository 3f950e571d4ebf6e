// The user's work, with one owner: the font being edited (the dots of the
// canvas), its name, the font it counts as unchanged against (as last
// loaded, saved or initialised) and the undo history. Every change of a canvas
// dot passes document_set_dot or document_replace_font; from there the
// document tells what must follow: the grid's dot and preview pixel, the
// sample line, the history, the info line and the host's title.
#pragma once
#include <cstdint>

#include "font/font.h"
#include "font/font_file.h"
#include "platform/dos_file.h"
#include "platform/rescue.h"

// Where the font came from on disk: the file last loaded or saved, by its
// name, with what the disk held there then, so that a Save onto it notices a
// change by someone else; and with the extras the file itself, its format and
// every byte of it Pixor does not show, so that a Save onto it keeps them.
struct DocumentFile {
  char name[FONT_NAME_BYTES] = {};
  DosFileIdentity identity = {};
  FontFile font;
};

// "" until a Load, a Save or the command line gives one; at most 63 characters.
const char* document_name();
// A new name that is no step of the history (Save, the File menu's prompts).
void document_set_name(const char* name);

// The one way a single dot changes: drawn in the grid and the preview (even
// when it keeps its value) and stored in the canvas; call with the pointer
// hidden. Value 0 clears it, any other sets it.
void document_set_dot(int16_t x, int16_t y, uint8_t value);
// Initialize, the start and a Load of Pixor's own file: the canvas becomes
// font (the two cells that hold no glyph are cleared), font_data holds its
// bytes, name becomes the name and the font counts as unchanged. Nothing is drawn; the caller
// redraws the editor. Inside a step the step also keeps the name and the unchanged font from
// before, which undo gives back.
void document_replace_font(const uint8_t font[FONT_BYTES], const char* name);
// With the extras, the buffers that hold a font file; 1 when they were given.
// Without them Load and Save know only Pixor's own 752 bytes.
int16_t document_alloc();
// Load: reads name (by its contents when the buffers are there, else its
// first 752 bytes) and on ok replaces the font as document_replace_font does,
// with the cells the font has glyphs for; anything else keeps the font being
// edited whole. report says what the open found.
FontFileResult document_load(const char* name, FontFileReport& report);
// Save: writes the font under name (font_file_save with the buffers) and on
// ok counts it as unchanged, the file written being the one it came from.
FontFileResult document_save(const char* name);
// The format of the file the font came from, for the info line: "" for
// Pixor's own, else "PSF 1", "PSF 2", "BDF", with " gz" when compressed.
const char* document_format();
// After a Save: the font as it is now counts as unchanged.
void document_mark_clean();
// 1 while the font as it would be saved differs from the unchanged one; dots
// of the two cells that are never saved make no change.
int16_t document_changed();
// Tells the host, and with the extras the info line, the name and the
// changed state when they differ from what was told last.
void document_refresh();

// Steps of the history, for the commands: every dot changed between begin
// and end is one step (a begun step is not begun again); a step that changed
// nothing is none. Drop forgets an open step.
void document_begin_step();
void document_end_step();
void document_drop_step();
// Undo takes back the last step, redo makes the undone step again; both draw
// the dots that change and tell what follows. With nothing to undo or redo
// they beep and return 0.
int16_t document_undo();
int16_t document_redo();

// After a Load or a Save of name: what the disk holds there now ("" after an
// Initialize: no file).
void document_note_file(const char* name);
// 1 when name is the file last loaded or saved and the disk now holds another
// file there (its size, time or inode differ).
int16_t document_file_changed_on_disk(const char* name);
// What a rescue file holds when the program is ended from outside: the font
// as a Save writes it, and its name; no bytes while nothing changed.
RescueWork document_rescue_work();

void document_reset_state();  // no name, no history, nothing told
