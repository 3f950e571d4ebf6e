// The start-up settings, one struct for the whole program: written by the
// configuration reader and the command line at start, read everywhere else.
#include "platform/settings.h"

Settings settings;

void settings_reset_state() { settings = Settings{}; }
