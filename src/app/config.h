// The configuration file PIXOR.CFG, read once at start in text mode.
#pragma once
#include <cstdint>

inline constexpr int CFG_LINE_BYTES = 128;

extern uint8_t rb_dot_off;
extern const char* const cfg_keywords[3];

int16_t load_config();  // 1 to go on, 0 after an unknown keyword
void cfg_normalize_line(char* line);
// The next word into word; the position after it, or null (word empty) when none.
char* cfg_next_token(char* from, char* word);
int16_t find_keyword(const char* word, const char* const* table, int16_t n);
int16_t cfg_to_number(const char* word);  // decimal, optional sign, wrapped to 16 bits

void config_reset_state();  // the module's start values
