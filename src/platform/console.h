// Standard output, for the program's start-up messages.
#pragma once

void dos_print(const char* text);
