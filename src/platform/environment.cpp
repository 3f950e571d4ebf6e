// The environment: the host process's own variables, read as they stand.
#include "platform/environment.h"

#include <cstdlib>

const char* dos_getenv(const char* name) { return std::getenv(name); }
