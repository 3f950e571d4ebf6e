// Turns pixorfont's options into a font of the formats/ writers, sized to
// their bounds, and reads SOURCE_DATE_EPOCH so that builds repeat byte for byte.
#include "pixorfont/sfnt_export.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "formats/otb.h"
#include "formats/truetype.h"
#include "formats/woff2.h"

namespace {

constexpr const char* UNNAMED = "Untitled";

// The file's stem as a family name: its printable ASCII characters.
std::string name_from_stem(const std::string& stem) {
  std::string name;
  for (char c : stem) {
    if (c >= ' ' && c <= '~' && name.size() < size_t(SFNT_NAME_MAX)) name += c;
  }
  return name.empty() ? UNNAMED : name;
}

// Whole seconds since 1970 as the reproducible-builds convention gives them.
bool date_from_environment(int64_t& out) {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr) return true;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || value < 0) return false;
  out = value;
  return true;
}

// Loads the WOFF2 encoder on first use, so that the commands that write no
// WOFF2 do not pay for loading it; nullptr when the library is missing.
const Woff2Encoder* woff2_encoder() {
  static Woff2Encoder encoder;
  if (encoder.convert != nullptr) return &encoder;
  void* library = dlopen(PIXOR_WOFF2ENC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  encoder.max_size =
      reinterpret_cast<decltype(encoder.max_size)>(dlsym(library, WOFF2_MAX_SIZE_SYMBOL));
  encoder.convert =
      reinterpret_cast<decltype(encoder.convert)>(dlsym(library, WOFF2_CONVERT_SYMBOL));
  if (encoder.max_size == nullptr || encoder.convert == nullptr) encoder = Woff2Encoder{};
  return encoder.convert != nullptr ? &encoder : nullptr;
}

// The encoder's own report of each font's sizes is kept off stderr, which is
// pixorfont's for its messages.
size_t woff2_quietly(const Woff2Encoder& encoder, const std::vector<uint8_t>& ttf,
                     std::vector<uint8_t>& out) {
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  const size_t size = woff2_write(encoder, ttf.data(), ttf.size(), out.data(), out.size());
  if (saved >= 0 && null >= 0) dup2(saved, STDERR_FILENO);
  if (null >= 0) close(null);
  if (saved >= 0) close(saved);
  return size;
}

// The writers' options from pixorfont's, their family held in name. An error
// text for the usage, or "".
std::string make_options(const SfntExportOptions& o, const std::string& stem, SfntOptions& options,
                         std::string& name) {
  name = o.name.empty() ? name_from_stem(stem) : o.name;
  options.name = name;
  options.baseline_rows = o.baseline_rows < 0 ? SFNT_DEFAULT_BASELINE_ROWS : o.baseline_rows;
  if (!date_from_environment(options.date_unix))
    return "SOURCE_DATE_EPOCH is not a whole number of seconds";
  const char* why = sfnt_check_options(options);
  return why != nullptr ? why : "";
}

}  // namespace

bool sfnt_export_format(const std::string& format) {
  return format == "ttf" || format == "woff2" || format == "otb";
}

std::string sfnt_export_usage(const SfntExportOptions& o) {
  SfntOptions options;
  std::string name;
  return make_options(o, "", options, name);
}

Problem sfnt_export(const std::string& format, const GlyphSet& glyphs, const SfntExportOptions& o,
                    const std::string& stem, std::vector<uint8_t>& out) {
  out.clear();
  SfntOptions options;
  std::string name;
  if (!make_options(o, stem, options, name).empty()) return {};  // refused as usage before
  if (format == "otb") {
    out.resize(OTB_MAX_BYTES);
    out.resize(otb_write(glyphs, options, out.data(), out.size()));
    return {};
  }
  std::vector<uint8_t> ttf(TTF_MAX_BYTES);
  ttf.resize(ttf_write(glyphs, options, ttf.data(), ttf.size()));
  if (format == "ttf" || ttf.empty()) {
    out = std::move(ttf);
    return {};
  }
  const Woff2Encoder* encoder = woff2_encoder();
  if (encoder == nullptr)
    return std::string("WOFF2 needs the library ") + PIXOR_WOFF2ENC_LIBRARY +
           " (Debian's " PIXOR_WOFF2ENC_PACKAGE ")";
  out.resize(woff2_max_bytes(*encoder, ttf.data(), ttf.size()));
  out.resize(woff2_quietly(*encoder, ttf, out));
  return {};
}
