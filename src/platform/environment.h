// The environment the program was started with, as DOS hands it to a program.
#pragma once

// The value of the variable, or null when it is not set.
const char* dos_getenv(const char* name);
