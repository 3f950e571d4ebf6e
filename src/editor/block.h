// The Edit menu's block commands: selecting a block of dots, then copying,
// moving, mirroring, filling or clearing it.
#pragma once
#include <cstdint>

inline constexpr uint32_t SCRATCH_BYTES = 20000;

// The dots of a block in transfer: obtained once at start by scratch_alloc;
// tests and benchmarks may point it at their own buffer.
extern uint8_t* scratch;
int16_t scratch_alloc();  // 1 when the DOS heap gave the buffer

// Set while a selection frame stands on the screen; every command ends with
// none, which the tests check.
extern uint16_t block_selected;

int16_t edit_menu();  // 0 when left with Esc

void block_reset_state();  // the module's start values (the buffer forgotten)
