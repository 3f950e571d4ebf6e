// Reading input files (gzip-compressed ones transparently) and writing outputs
// the way the editor saves: a new file beside the target, renamed into place.
#pragma once
#include "pixorfont/glyphs.h"

Problem file_read_all(const std::string& path, std::vector<uint8_t>& out);
// Refuses an existing output unless replace is set, and anything but a regular
// file even then; a replaced file keeps its owner, mode, ACL and attributes.
Problem file_write_new(const std::string& path, const std::vector<uint8_t>& bytes, bool replace);
