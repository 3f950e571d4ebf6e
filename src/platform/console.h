// Standard output, for the program's start-up messages.
#pragma once
#include <cstddef>

void dos_print(const char* text);

// Text that came from a file or the user, as it may go to a terminal: C0
// controls and DEL in caret notation (^[, ^?), C1 controls as M-^X, both the
// two-byte UTF-8 form and a byte 0x80 to 0x9F that is not part of valid UTF-8
// (a lone 0x9B would start a terminal command). Everything else is kept, so
// UTF-8 text shows as it is. Writes at most out_size bytes with the ending NUL,
// cutting only between shown characters; a byte takes at most
// CONSOLE_SHOWN_BYTES_PER_BYTE of them.
inline constexpr size_t CONSOLE_SHOWN_BYTES_PER_BYTE = 4;
void console_shown_text(const char* bytes, size_t length, char* out, size_t out_size);
