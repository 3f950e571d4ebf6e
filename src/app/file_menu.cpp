// The File menu: loading and saving font files, the DOS shell, Quit and
// Initialize. Owns no state: the name and the font belong to the document;
// reads and writes the font through font/font_file.h, so that neither a failed
// save nor a failed load loses a font, and tells the user what went wrong.
#include "app/file_menu.h"

#include <cstdio>
#include <cstring>

#include "editor/document.h"
#include "editor/grid.h"
#include "font/font.h"
#include "font/font_file.h"
#include "gfx/display.h"
#include "input/events.h"
#include "input/mouse.h"
#include "platform/dos_exec.h"
#include "platform/dos_file.h"
#include "platform/settings.h"
#include "ui/bar.h"
#include "ui/input_line.h"
#include "ui/menu.h"

static constexpr char FILE_TITLE[] = "File";

static constexpr char NAME_PROMPT[] = "filename? ";
static constexpr int16_t NAME_INPUT_X = 80;
static constexpr int16_t NAME_INPUT_Y = BAR_ROW2_Y;

static constexpr char OVERWRITE_FORMAT[] = "File \"%s\" exists : Overwrite OK?";
// With the extras, a Save onto the file last loaded or saved that someone
// else has changed since asks this instead.
static constexpr char CHANGED_ON_DISK_QUESTION[] = "File changed on disk. Overwrite OK?";
static constexpr char OPEN_ERROR_FORMAT[] = "File \"%s\" open error.";
static constexpr char WRITE_ERROR_FORMAT[] = "File \"%s\":write error.";
static constexpr char NOT_OPENED_FORMAT[] = "Can not open File \"%s\".";
static constexpr char READ_ERROR_FORMAT[] = "File \"%s\":read error.";
// With the extras, Load opens fonts by their contents and says why one does not.
static constexpr char TOO_LARGE_FORMAT[] = "File \"%s\":too large.";
static constexpr char NOT_A_FONT_FORMAT[] = "File \"%s\":not a font.";
static constexpr char DAMAGED_FORMAT[] = "File \"%s\":damaged font.";
static constexpr char NOT_8X8_FORMAT[] = "Glyphs are %u x %u: Pixor edits 8 x 8.";
static constexpr char MISSING_FORMAT[] = "Font lacks %d of ! to ~: their cells are not saved.";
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
static constexpr int MESSAGE_BYTES = sizeof OVERWRITE_FORMAT - sizeof "%s" + FONT_NAME_BYTES;

static void upcase(char* text) {
  for (char* p = text; *p != '\0'; ++p)
    *p = static_cast<char>(upper_case(static_cast<uint8_t>(*p)));
}

// Formats a message about the file name and shows it with "Hit [Enter].".
static void show_file_error(const char* format, const char* name) {
  char message[MESSAGE_BYTES];
  std::snprintf(message, sizeof message, format, name);
  show_error(message);
}

static bool is_separator(char c) { return c == '/' || c == '\\'; }

// Longest directory part of a command-line name that file_load_named enters.
static constexpr size_t DIRECTORY_BYTES = 4096;
// A name shown in a message keeps its start and end around an ellipsis, so
// that the message and "Hit [Enter]." fit the screen.
static constexpr size_t SHOWN_END_CHARS = 20;

// "Can not open" for a name too long to keep, shortened for the bar.
static void show_unusable_name(const char* name, size_t len) {
  char shown[FONT_NAME_BYTES];
  std::snprintf(shown, sizeof shown, "%.*s...%s", static_cast<int>(SHOWN_END_CHARS), name,
                name + len - SHOWN_END_CHARS);
  upcase(shown);
  char message[MESSAGE_BYTES];
  std::snprintf(message, sizeof message, NOT_OPENED_FORMAT, shown);
  show_error(message);
}

// The Load and Save prompt, editing name: 0 when the user ended it with
// Enter, -1 on Esc.
static int16_t ask_file_name(const char* title, char* name) {
  bar_show(title, NAME_PROMPT);
  gr_clip_full();
  gr_set_color(BAR_TEXT_COLOR);
  const int16_t result = input_line(NAME_INPUT_X, NAME_INPUT_Y, INPUT_LINE_MAX, name);
  gr_clip_restore();
  return result;
}

// Loads the file called name (upper-cased first). A Load that opened its file
// whole is a step of the history that also sets the name; one that fails is
// none, and keeps the name of the font being edited with the extras, while
// the classic editor keeps the name that was tried.
static int16_t load_file(char* name) {
  upcase(name);
  FontFileReport report;
  const FontFileResult result = document_load(name, report);
  char message[MESSAGE_BYTES];
  if (result == FontFileResult::ok) {
    document_note_file(name);
    if (report.missing > 0) {
      std::snprintf(message, sizeof message, MISSING_FORMAT, report.missing);
      show_error(message);
    }
    return 1;
  }
  document_drop_step();
  if (!settings.extras) document_set_name(name);
  switch (result) {
    case FontFileResult::not_opened: show_file_error(NOT_OPENED_FORMAT, name); break;
    case FontFileResult::too_large: show_file_error(TOO_LARGE_FORMAT, name); break;
    case FontFileResult::not_a_font: show_file_error(NOT_A_FONT_FORMAT, name); break;
    case FontFileResult::damaged: show_file_error(DAMAGED_FORMAT, name); break;
    case FontFileResult::not_8x8:
      std::snprintf(message, sizeof message, NOT_8X8_FORMAT, report.width, report.height);
      show_error(message);
      break;
    default: show_file_error(READ_ERROR_FORMAT, name); break;
  }
  return 0;
}

// The Load prompt, with an empty field; Esc keeps the name with the extras
// and leaves none in the classic editor, which emptied it for the prompt.
static int16_t load_from_prompt() {
  char name[FONT_NAME_BYTES] = {};
  if (!settings.extras) document_set_name("");
  if (ask_file_name("Load", name) == -1) {
    document_drop_step();
    return 0;
  }
  return load_file(name);
}

int16_t file_load() {
  if (document_name()[0] == '\0') return load_from_prompt();
  char name[FONT_NAME_BYTES];
  std::snprintf(name, sizeof name, "%s", document_name());
  return load_file(name);
}

int16_t file_load_named(const char* name) {
  const size_t len = std::strlen(name);
  if (len < FONT_NAME_BYTES) {
    document_set_name(name);
    return file_load();
  }
  // A longer path (a desktop passes absolute ones) is opened from its own
  // directory, which becomes the current one: the name is then the file's
  // own name, and Save writes back to the same file. Never cut a name, which
  // would load or later overwrite a file the user never named.
  const char* base = name + len;
  while (base > name && !is_separator(base[-1])) --base;
  const size_t base_len = static_cast<size_t>(name + len - base);
  size_t dir_len = static_cast<size_t>(base - name);
  while (dir_len > 1 && is_separator(name[dir_len - 1])) --dir_len;
  char dir[DIRECTORY_BYTES];
  if (base_len == 0 || base_len >= FONT_NAME_BYTES || dir_len == 0 || dir_len >= sizeof dir) {
    show_unusable_name(name, len);
    return 0;
  }
  std::memcpy(dir, name, dir_len);
  dir[dir_len] = '\0';
  if (dos_chdir(dir) != 0) {
    show_unusable_name(name, len);
    return 0;
  }
  document_set_name(base);
  return file_load();
}

// The prompt offers the document's name, which takes what was typed, and is
// no step of the history; a font written whole counts as unchanged.
int16_t file_save() {
  char name[FONT_NAME_BYTES];
  std::snprintf(name, sizeof name, "%s", document_name());
  if (ask_file_name("Save", name) == -1) return 0;
  upcase(name);
  document_set_name(name);
  if (settings.extras && document_file_changed_on_disk(name) != 0) {
    if (ask_yes_no(CHANGED_ON_DISK_QUESTION) == 0) return 0;
  } else if (font_file_exists(name)) {
    char question[MESSAGE_BYTES];
    std::snprintf(question, sizeof question, OVERWRITE_FORMAT, name);
    if (ask_yes_no(question) == 0) return 0;
  }
  switch (document_save(name)) {
    case FontFileResult::ok: document_note_file(name); return 1;
    case FontFileResult::not_created: show_file_error(OPEN_ERROR_FORMAT, name); return 0;
    default: show_file_error(WRITE_ERROR_FORMAT, name); return 0;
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
  return ask_yes_no(settings.extras && document_changed() ? changed_question : question);
}

// How the running File menu ends: its commands set these.
struct FileMenuRun {
  bool leave = false;
  int16_t result = 0;  // 1 after a confirmed Quit
};
static FileMenuRun run;

// Load and Initialize are steps of the history.
static void load_command() {
  if (settings.extras && document_changed() && ask_yes_no(CHANGED_LOAD_QUESTION) == 0) return;
  document_begin_step();
  load_from_prompt();
  show_editor();
  document_end_step();
}

static void quit_command() {
  if (ask_about_font(QUIT_QUESTION, CHANGED_QUIT_QUESTION) != 0) run.result = 1;
  run.leave = true;
}

static void initialize_command() {
  if (ask_about_font(INITIALIZE_QUESTION, CHANGED_INITIALIZE_QUESTION) == 0) return;
  document_begin_step();
  font_load_default();
  document_replace_font(font_data, "");
  document_note_file("");
  show_editor();
  document_end_step();
}

static constexpr MenuCommand FILE_COMMANDS[] = {
    {'L', "Load", load_command},
    {'S', "Save", [] { file_save(); }},
    {'M', "Ms-dos", [] { shell_to_dos(); }},
    {'Q', "Quit", quit_command},
    {'I', "Initialize", initialize_command},
};
static constexpr MenuTexts FILE_TEXTS = menu_texts(FILE_COMMANDS, false);

int16_t file_menu() {
  run = FileMenuRun{};
  bool redraw = true;
  while (!run.leave) {
    if (redraw) {
      bar_show(FILE_TITLE, FILE_TEXTS.row);
      redraw = false;
    }
    const InputCode code =
        menu_read_command(FILE_TEXTS.count, FILE_TEXTS.items, FILE_TEXTS.hotkeys);
    if (is_motion(code)) {
      cursor_move_by_motion(code);
      continue;
    }
    if (code == KEY_ESC) {
      run.leave = true;
      continue;
    }
    const MenuCommand* command = menu_find(FILE_COMMANDS, code, false);
    if (command == nullptr) continue;
    command->action();
    redraw = true;
    document_refresh();
  }
  return run.result;
}
