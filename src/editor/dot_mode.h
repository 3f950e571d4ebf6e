// Dot mode: switching single dots on and off with keys and mouse drags.
#pragma once
#include <cstdint>

// Draw the dot and store it in the canvas; call with the pointer hidden.
void dot_set(int16_t x, int16_t y);
void dot_clear(int16_t x, int16_t y);
int16_t dot_mode();
