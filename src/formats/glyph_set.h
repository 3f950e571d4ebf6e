// The glyph set that the font writers of this folder take, from where it lives
// today; the writers include it only through this header.
#pragma once
#include "pixorfont/glyphs.h"
