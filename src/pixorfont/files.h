// Reading input files (gzip-compressed ones transparently) and writing outputs
// through the crash-safe writer that the editor's saves use.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
// The outcome of reading or writing a file: empty when it went well, else the
// reason, phrased to follow "FILE: ".
using Problem = std::string;

Problem file_read_all(const std::string& path, Bytes& out);
// Refuses an existing output unless replace is set, and anything but a regular
// file even then; a replaced file keeps its owner, mode, ACL and attributes.
// A name ending in ".gz" is written gzip-compressed.
Problem file_write_new(const std::string& path, const Bytes& bytes, bool replace);
