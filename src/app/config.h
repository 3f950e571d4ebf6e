// The configuration file PIXOR.CFG, read once at start in text mode.
#pragma once
#include <cstdint>

// 1 to go on, 0 after an unknown keyword (reported on standard output).
int16_t load_config();
