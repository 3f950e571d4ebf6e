// The Edit menu's block commands: selecting a block of dots, then copying,
// moving, mirroring, filling or clearing it.
#pragma once
#include <cstdint>

#include "gfx/display.h"

inline constexpr uint32_t SCRATCH_BYTES = 20000;

struct BlockState {
  // The dots of a block in transfer: obtained once at start by scratch_alloc;
  // tests and benchmarks may point it at their own buffer.
  uint8_t* scratch = nullptr;
  // Set while a selection frame stands on the screen; every command ends with
  // none, which the tests check.
  uint16_t block_selected = 0;
  int16_t block_anchor_x = 0;
  int16_t block_anchor_y = 0;
  Rect block_rect = {0, 0, 0, 0};  // both corners inclusive, normalised
  int16_t place_offset_x = 0;
  int16_t place_offset_y = 0;
};
extern BlockState block;

int16_t scratch_alloc();  // 1 when the DOS heap gave block.scratch

int16_t edit_menu();  // 0 when left with Esc

void block_reset_state();  // block = BlockState{}: the buffer forgotten
