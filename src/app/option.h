// The Option menu and its mouse speed dialog.
#pragma once
#include <cstdint>

int16_t option_menu();         // 1 when left with Esc
int16_t mouse_speed_dialog();  // 1
