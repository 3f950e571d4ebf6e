// Pictures of the screen: the current mode's picture as an 8-bit palette PNG
// whose palette entry i is VGA colour i (text mode gives a black 640 x 480).
#pragma once

// Writes the picture to path; false when the file could not be written.
bool png_shot_write(const char* path);
