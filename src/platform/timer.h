// A millisecond delay and the PC speaker.
#pragma once
#include <cstdint>

void timer_delay_ms(uint16_t ms);
void speaker_on(uint16_t hz);
void speaker_off();
