// The millisecond delay and the PC speaker, passed to the installed host: the
// SDL host waits and sounds a square wave, the headless host only keeps time.
#include "platform/timer.h"

#include "platform/host.h"

void timer_delay_ms(uint16_t ms) { host().delay_ms(ms); }

void speaker_on(uint16_t hz) { host().speaker(hz); }

void speaker_off() { host().speaker(0); }
