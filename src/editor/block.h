// The Edit menu's block commands: selecting a block of dots, then copying,
// moving, mirroring, filling or clearing it.
#pragma once
#include <cstdint>

#include "gfx/display.h"

enum class TransferMode : int16_t { copy = 0, move = 1, h_mirror = 2, v_mirror = 3 };

extern int16_t block_anchor_x;
extern int16_t block_anchor_y;
extern Rect block_rect;  // both corners inclusive, normalised
extern uint16_t block_selected;
extern int16_t place_offset_x;
extern int16_t place_offset_y;

int16_t edit_menu();
int16_t select_block();  // 1 when ended with Enter or E, 0 on Esc
void block_begin();
void block_update();
void block_frame_hide();
int16_t block_is_set();
void block_limit_cursor();
void draw_place_frame(int16_t dx, int16_t dy);
int16_t block_fill(int16_t fill);
int16_t block_transfer(TransferMode mode);

void block_reset_state();  // the module's start values
