// The configuration file PIXOR.CFG: read once at start, in text mode, a line
// (or 127-character piece) at a time, from the current directory or else from
// the user's configuration folder. Fills the start-up settings
// (platform/settings.h) and gives the mouse its speed through set_mouse_speed;
// keeps nothing itself.
#include "app/config.h"

#include <cstdio>
#include <cstring>

#include "input/events.h"
#include "input/mouse.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/environment.h"
#include "platform/settings.h"

static constexpr int CFG_LINE_BYTES = 128;

static const char* const cfg_keywords[4] = {"MOUSE", "NOBEEP", "RB_DOT_OFF", "EXTRAS"};

static constexpr char CFG_FILE_NAME[] = "PIXOR.CFG";
static constexpr int16_t CFG_KEYWORD_COUNT = 4;
static constexpr int16_t KEYWORD_MOUSE = 0;
static constexpr int16_t KEYWORD_NOBEEP = 1;
static constexpr int16_t KEYWORD_RB_DOT_OFF = 2;
static constexpr int16_t KEYWORD_EXTRAS = 3;
// The user's own file, read when the current directory has none.
static constexpr char USER_CFG_DIR[] = "pixor";
static constexpr char HOME_CONFIG_DIR[] = ".config";
static constexpr int USER_CFG_PATH_BYTES = 1024;
static constexpr char UNKNOWN_KEYWORD_FORMAT[] = "Unknown keyword : %s\n";
static constexpr uint32_t NUMBER_WRAP = 0x10000;    // numbers are 16-bit, as on DOS
static constexpr char UTF8_BOM[] = "\xEF\xBB\xBF";  // editors may put it before the first keyword
static constexpr size_t UTF8_BOM_BYTES = sizeof UTF8_BOM - 1;
static constexpr size_t SHOWN_WORD_BYTES = CONSOLE_SHOWN_BYTES_PER_BYTE * CFG_LINE_BYTES + 1;

static bool is_blank(char c) { return c == ' '; }

static void cfg_normalize_line(char* line) {
  for (char* p = line; *p != '\0'; ++p) {
    *p = static_cast<char>(upper_case(static_cast<uint8_t>(*p)));
    if (*p == '\t') *p = ' ';
    if (*p == '\n' || *p == ';') {
      *p = '\0';
      return;
    }
  }
}

// The next word into word; the position after it, or null (word empty) when none.
static char* cfg_next_token(char* from, char* word) {
  char* p = from;
  while (is_blank(*p)) ++p;
  if (*p == '\0') {
    word[0] = '\0';
    return nullptr;
  }
  char* w = word;
  while (*p != '\0' && !is_blank(*p)) *w++ = *p++;
  *w = '\0';
  return p;
}

static int16_t find_keyword(const char* word, const char* const* table, int16_t n) {
  for (int16_t i = 0; i < n; ++i) {
    if (std::strcmp(word, table[i]) == 0) return i;
  }
  return -1;
}

// Decimal, with an optional sign, wrapped to 16 bits.
static int16_t cfg_to_number(const char* word) {
  const char* p = word;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    value = (value * 10 + static_cast<uint32_t>(*p - '0')) % NUMBER_WRAP;
  if (negative) value = (NUMBER_WRAP - value) % NUMBER_WRAP;
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// $XDG_CONFIG_HOME/pixor/PIXOR.CFG, or ~/.config/pixor/PIXOR.CFG when that
// variable is unset or not an absolute path; false when neither can be named.
static bool user_config_path(char* path, int bytes) {
  int length = 0;
  const char* xdg = dos_getenv("XDG_CONFIG_HOME");
  const char* home = dos_getenv("HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    length = std::snprintf(path, static_cast<size_t>(bytes), "%s/%s/%s", xdg, USER_CFG_DIR,
                           CFG_FILE_NAME);
  } else if (home != nullptr && home[0] != '\0') {
    length = std::snprintf(path, static_cast<size_t>(bytes), "%s/%s/%s/%s", home, HOME_CONFIG_DIR,
                           USER_CFG_DIR, CFG_FILE_NAME);
  } else {
    return false;
  }
  return length > 0 && length < bytes;
}

static DosHandle open_config() {
  const DosHandle file = dos_open(CFG_FILE_NAME, DosOpenMode::read_text);
  if (file != DOS_NO_HANDLE) return file;
  char path[USER_CFG_PATH_BYTES];
  if (!user_config_path(path, sizeof path)) return DOS_NO_HANDLE;
  return dos_open(path, DosOpenMode::read_text);
}

int16_t load_config() {
  const DosHandle file = open_config();
  if (file == DOS_NO_HANDLE) return 1;
  char line[CFG_LINE_BYTES];
  char word[CFG_LINE_BYTES];
  bool first_piece = true;
  while (dos_gets(line, CFG_LINE_BYTES, file) != nullptr) {
    char* start = line;
    if (first_piece && std::strncmp(line, UTF8_BOM, UTF8_BOM_BYTES) == 0) start += UTF8_BOM_BYTES;
    first_piece = false;
    cfg_normalize_line(start);
    char* after = cfg_next_token(start, word);
    if (after == nullptr) continue;
    switch (find_keyword(word, cfg_keywords, CFG_KEYWORD_COUNT)) {
      case KEYWORD_MOUSE: {
        char number[CFG_LINE_BYTES];
        if (cfg_next_token(after, number) != nullptr) set_mouse_speed(cfg_to_number(number));
        break;
      }
      case KEYWORD_NOBEEP: settings.no_beep = 1; break;
      case KEYWORD_RB_DOT_OFF: settings.rb_dot_off = 1; break;
      case KEYWORD_EXTRAS: settings.extras = 1; break;
      default: {
        // Control characters in caret notation, so that a stray escape
        // sequence in the file is shown rather than obeyed.
        char shown[SHOWN_WORD_BYTES];
        console_shown_text(word, std::strlen(word), shown, sizeof shown);
        char message[sizeof UNKNOWN_KEYWORD_FORMAT + SHOWN_WORD_BYTES];
        std::snprintf(message, sizeof message, UNKNOWN_KEYWORD_FORMAT, shown);
        dos_print(message);
        dos_close(file);
        return 0;
      }
    }
  }
  dos_close(file);
  return 1;
}
