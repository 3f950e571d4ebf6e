// The TrueType, WOFF2 and OpenType bitmap exports: their options from the
// command line and the environment, and the fonts' bytes.
#pragma once
#include <string>
#include <vector>

#include "formats/glyphs.h"
#include "pixorfont/files.h"

bool sfnt_export_format(const std::string& format);

struct SfntExportOptions {
  std::string name;        // the family; the font file's stem when empty
  int baseline_rows = -1;  // rows above the baseline; 7 when negative
};

// The fault of an option (or of SOURCE_DATE_EPOCH) as a usage error, or "".
std::string sfnt_export_usage(const SfntExportOptions& options);
// The font as `format` in out (empty when it could not be encoded), named
// after `stem` unless the options name it, dated by SOURCE_DATE_EPOCH when it
// is set; a problem when a library it needs is missing.
Problem sfnt_export(const std::string& format, const GlyphSet& glyphs,
                    const SfntExportOptions& options, const std::string& stem,
                    std::vector<uint8_t>& out);
