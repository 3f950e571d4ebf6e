// The File menu: loading and saving font files, the DOS shell, Quit and
// Initialize. Owns file_name; reads and writes the font through font/font_file.h,
// so that neither a failed save nor a failed load loses a font, and tells the
// user what went wrong.
#include "app/file_menu.h"

#include <cstdio>
#include <cstring>

#include "editor/grid.h"
#include "editor/history.h"
#include "font/font.h"
#include "font/font_file.h"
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
// With the extras, a question about a font with changes says so first.
static constexpr char CHANGED_QUIT_QUESTION[] = "Font changed. Quit OK?";
static constexpr char CHANGED_LOAD_QUESTION[] = "Font changed. Load OK?";
static constexpr char CHANGED_INITIALIZE_QUESTION[] = "Font changed. Data initialize OK?";
static constexpr char SHELL_PROGRAM[] = "command.com";
static constexpr char NO_SHELL_MESSAGE[] = "No shell in the browser.";
static constexpr char NO_TERMINAL_MESSAGE[] = "No terminal for the shell.";

// The longest message, the overwrite question, with the longest name (94 bytes).
static constexpr int MESSAGE_BYTES = sizeof OVERWRITE_FORMAT - sizeof "%s" + FILE_NAME_BYTES;

static void upcase(char* text) {
  for (char* p = text; *p != '\0'; ++p)
    *p = static_cast<char>(upper_case(static_cast<uint8_t>(*p)));
}

// Formats a message about file_name and shows it with "Hit [Enter].".
static void show_file_error(const char* format) {
  char message[MESSAGE_BYTES];
  std::snprintf(message, sizeof message, format, file_name);
  show_error(message);
}

static bool is_separator(char c) { return c == '/' || c == '\\'; }

// Longest directory part of a command-line name that file_load_named enters.
static constexpr size_t DIRECTORY_BYTES = 4096;
// A name shown in a message keeps its start and end around an ellipsis, so
// that the message and "Hit [Enter]." fit the screen.
static constexpr size_t SHOWN_END_CHARS = 20;

// "Can not open" for a name that file_name cannot hold, shortened for the bar.
static void show_unusable_name(const char* name, size_t len) {
  char shown[FILE_NAME_BYTES];
  std::snprintf(shown, sizeof shown, "%.*s...%s", static_cast<int>(SHOWN_END_CHARS), name,
                name + len - SHOWN_END_CHARS);
  upcase(shown);
  char message[MESSAGE_BYTES];
  std::snprintf(message, sizeof message, NOT_OPENED_FORMAT, shown);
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

// A Load that opens no file is no step of the history, even though the
// prompt changed the name.
int16_t file_load() {
  if (file_name[0] == '\0' && ask_file_name("Load") == -1) {
    history_drop();
    return 0;
  }
  upcase(file_name);
  switch (font_file_read(file_name)) {
    case FontFileResult::ok: return 1;
    case FontFileResult::not_opened:
      history_drop();
      show_file_error(NOT_OPENED_FORMAT);
      return 0;
    default: show_file_error(READ_ERROR_FORMAT); return 0;
  }
}

int16_t file_load_named(const char* name) {
  const size_t len = std::strlen(name);
  if (len < FILE_NAME_BYTES) {
    std::memcpy(file_name, name, len + 1);
    return file_load();
  }
  // A longer path (a desktop passes absolute ones) is opened from its own
  // directory, which becomes the current one: file_name then holds the file's
  // own name, and Save writes back to the same file. Never cut a name, which
  // would load or later overwrite a file the user never named.
  const char* base = name + len;
  while (base > name && !is_separator(base[-1])) --base;
  const size_t base_len = static_cast<size_t>(name + len - base);
  size_t dir_len = static_cast<size_t>(base - name);
  while (dir_len > 1 && is_separator(name[dir_len - 1])) --dir_len;
  char dir[DIRECTORY_BYTES];
  if (base_len == 0 || base_len >= FILE_NAME_BYTES || dir_len == 0 || dir_len >= sizeof dir) {
    show_unusable_name(name, len);
    return 0;
  }
  std::memcpy(dir, name, dir_len);
  dir[dir_len] = '\0';
  if (dos_chdir(dir) != 0) {
    show_unusable_name(name, len);
    return 0;
  }
  std::memcpy(file_name, base, base_len + 1);
  return file_load();
}

int16_t file_save() {
  if (ask_file_name("Save") == -1) return 0;
  upcase(file_name);
  if (font_file_exists(file_name)) {
    char question[MESSAGE_BYTES];
    std::snprintf(question, sizeof question, OVERWRITE_FORMAT, file_name);
    if (ask_yes_no(question) == 0) return 0;
  }
  switch (font_file_write(file_name)) {
    case FontFileResult::ok: return 1;
    case FontFileResult::not_created: show_file_error(OPEN_ERROR_FORMAT); return 0;
    default: show_file_error(WRITE_ERROR_FORMAT); return 0;
  }
}

// The command interpreter, with the text mode around it and the editor redrawn
// after; on a host without one (the web page) the screen stays and the bar
// says why.
static int16_t shell_to_dos() {
  if (!dos_has_shell()) {
    show_error(NO_SHELL_MESSAGE);
    return 0;
  }
  pointer_hide();
  gr_close();
  const int16_t status = dos_exec(SHELL_PROGRAM, SHELL_PROGRAM);
  gr_init();
  redraw_editor();
  pointer_show();
  // A desktop Pixor started without a terminal found no terminal window either.
  if (status == DOS_EXEC_NO_TERMINAL) show_error(NO_TERMINAL_MESSAGE);
  return 1;
}

// The design's question, or with the extras and a changed font the one that says so.
static int16_t ask_about_font(const char* question, const char* changed_question) {
  return ask_yes_no(extras && document_changed() ? changed_question : question);
}

// Runs the command named by code; false when the code names none. Load and
// Initialize are steps of the history; they and Save mark the font unchanged.
static bool run_command(InputCode code, uint16_t& leave, int16_t& result) {
  switch (code) {
    case 'L':
      if (extras && document_changed() && ask_yes_no(CHANGED_LOAD_QUESTION) == 0) return true;
      history_begin();
      file_name[0] = '\0';
      if (file_load() != 0) document_mark_clean();
      show_editor();
      history_end();
      return true;
    case 'S':
      if (file_save() != 0) document_mark_clean();
      return true;
    case 'M': shell_to_dos(); return true;
    case 'Q':
      if (ask_about_font(QUIT_QUESTION, CHANGED_QUIT_QUESTION) != 0) result = 1;
      leave = 1;
      return true;
    case 'I':
      if (ask_about_font(INITIALIZE_QUESTION, CHANGED_INITIALIZE_QUESTION) != 0) {
        history_begin();
        canvas_clear();
        font_load_default();
        font_to_canvas();
        show_editor();
        file_name[0] = '\0';
        document_mark_clean();
        history_end();
      }
      return true;
    case KEY_ESC: leave = 1; return true;
    default: return false;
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
    if (is_motion(code)) {
      cursor_move_by_motion(code);
      continue;
    }
    if (run_command(code, leave, result)) {
      redraw = 1;
      document_refresh();
    }
  }
  return result;
}

void file_menu_reset_state() { std::memset(file_name, 0, sizeof file_name); }
