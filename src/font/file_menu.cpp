// The File menu: loading and saving 752-byte font files, the DOS shell, Quit and
// Initialize. Owns file_name; works on font_data and the canvas through the DOS
// file services, so that neither a failed save nor a failed load loses a font.
#include "font/file_menu.h"

#include <cstdio>
#include <cstring>

#include "app/main.h"
#include "editor/grid.h"
#include "font/font.h"
#include "gfx/display.h"
#include "input/events.h"
#include "input/mouse.h"
#include "platform/dos_exec.h"
#include "platform/dos_file.h"
#include "ui/bar.h"
#include "ui/input_line.h"

char file_name[FILE_NAME_BYTES] = {};

static constexpr char FILE_TITLE[] = "File";
static constexpr char FILE_CHOICES[] = "Load  Save  Ms-dos  Quit  Initialize";
static constexpr const char* FILE_ITEMS[] = {"Load", "Save", "Ms-dos", "Quit", "Initialize"};
static constexpr int16_t FILE_ITEM_COUNT = 5;
static constexpr char FILE_HOTKEYS[] = "LSMQI";

static constexpr char NAME_PROMPT[] = "filename? ";
static constexpr int16_t NAME_INPUT_X = 80;
static constexpr int16_t NAME_INPUT_Y = BAR_ROW2_Y;

static constexpr char OVERWRITE_FORMAT[] = "File \"%s\" exists : Overwrite OK?";
static constexpr char OPEN_ERROR_FORMAT[] = "File \"%s\" open error.";
static constexpr char WRITE_ERROR_FORMAT[] = "File \"%s\":write error.";
static constexpr char NOT_OPENED_FORMAT[] = "Can not open File \"%s\".";
static constexpr char READ_ERROR_FORMAT[] = "File \"%s\":read error.";
static constexpr char QUIT_QUESTION[] = "Quit OK?";
static constexpr char INITIALIZE_QUESTION[] = "Data initialize OK?";
static constexpr char SHELL_PROGRAM[] = "command.com";

// The longest message, the overwrite question, with the longest name (94 bytes).
static constexpr int MESSAGE_BYTES = sizeof OVERWRITE_FORMAT - sizeof "%s" + FILE_NAME_BYTES;

static void upcase_file_name() {
  for (char* p = file_name; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
}

// Formats a message about file_name and shows it with "Hit [Enter].".
static void show_file_error(const char* format) {
  char message[MESSAGE_BYTES];
  std::snprintf(message, sizeof message, format, file_name);
  show_error(message);
}

// The Load and Save prompt: 0 when the user ended it with Enter, -1 on Esc.
static int16_t ask_file_name(const char* title) {
  bar_show(title, NAME_PROMPT);
  gr_clip_full();
  gr_set_color(BAR_TEXT_COLOR);
  const int16_t result = input_line(NAME_INPUT_X, NAME_INPUT_Y, INPUT_LINE_MAX, file_name);
  gr_clip_restore();
  return result;
}

int16_t file_load() {
  if (file_name[0] == '\0' && ask_file_name("Load") == -1) return 0;
  upcase_file_name();
  const DosHandle file = dos_open(file_name, DosOpenMode::read_binary);
  if (file == DOS_NO_HANDLE) {
    show_file_error(NOT_OPENED_FORMAT);
    return 0;
  }
  // The bytes are read aside first, so a short file leaves the font being
  // edited as it was.
  uint8_t incoming[FONT_BYTES];
  int32_t total = 0;
  while (total < FONT_BYTES) {
    const int32_t got = dos_read(file, incoming + total, static_cast<uint16_t>(FONT_BYTES - total));
    if (got <= 0) break;
    total += got;
  }
  dos_close(file);
  if (total != FONT_BYTES) {
    show_file_error(READ_ERROR_FORMAT);
    return 0;
  }
  canvas_clear();
  std::memcpy(font_data, incoming, FONT_BYTES);
  font_to_canvas();
  return 1;
}

int16_t file_save() {
  if (ask_file_name("Save") == -1) return 0;
  upcase_file_name();
  const DosHandle existing = dos_open(file_name, DosOpenMode::read_binary);
  if (existing != DOS_NO_HANDLE) {
    dos_close(existing);
    char question[MESSAGE_BYTES];
    std::snprintf(question, sizeof question, OVERWRITE_FORMAT, file_name);
    if (ask_yes_no(question) == 0) return 0;
  }
  const DosHandle file = dos_create(file_name);
  if (file == DOS_NO_HANDLE) {
    show_file_error(OPEN_ERROR_FORMAT);
    return 0;
  }
  canvas_to_font();
  // The new file replaces the old one only when it was written and closed
  // whole; otherwise it is removed and the old file stays as it was.
  if (dos_write(file, font_data, FONT_BYTES) != FONT_BYTES) {
    dos_discard(file);
    show_file_error(WRITE_ERROR_FORMAT);
    return 0;
  }
  if (dos_close(file) != 0) {
    show_file_error(WRITE_ERROR_FORMAT);
    return 0;
  }
  return 1;
}

int16_t shell_to_dos() {
  pointer_hide();
  gr_close();
  dos_exec(SHELL_PROGRAM, SHELL_PROGRAM);
  gr_init();
  redraw_editor();
  pointer_show();
  return 1;
}

// Runs the command named by code; false when the code names none.
static bool run_command(InputCode code, uint16_t& leave, int16_t& result) {
  switch (code) {
    case 'L':
      file_name[0] = '\0';
      file_load();
      show_editor();
      return true;
    case 'S':
      file_save();
      return true;
    case 'M':
      shell_to_dos();
      return true;
    case 'Q':
      if (ask_yes_no(QUIT_QUESTION) != 0) result = 1;
      leave = 1;
      return true;
    case 'I':
      if (ask_yes_no(INITIALIZE_QUESTION) != 0) {
        canvas_clear();
        font_load_default();
        font_to_canvas();
        show_editor();
        file_name[0] = '\0';
      }
      return true;
    case KEY_ESC:
      leave = 1;
      return true;
    default:
      return false;
  }
}

int16_t file_menu() {
  uint16_t redraw = 1;
  uint16_t leave = 0;
  int16_t result = 0;
  while (leave == 0) {
    if (redraw != 0) {
      bar_show(FILE_TITLE, FILE_CHOICES);
      redraw = 0;
    }
    const InputCode code = menu_read_command(FILE_ITEM_COUNT, FILE_ITEMS, FILE_HOTKEYS);
    if (run_command(code, leave, result)) redraw = 1;
  }
  return result;
}

void file_menu_reset_state() { std::memset(file_name, 0, sizeof file_name); }
