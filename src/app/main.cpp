// The program's spine: start-up in its fixed order, the main menu loop and the
// shut-down through gr_close. The three work buffers belong to the modules that
// use them; start-up asks each owner for its buffer in turn.
#include "app/main.h"

#include <string_view>

#include "app/config.h"
#include "app/file_menu.h"
#include "app/help.h"
#include "app/option.h"
#include "editor/block.h"
#include "editor/document.h"
#include "editor/dot_mode.h"
#include "editor/grid.h"
#include "editor/history.h"
#include "editor/info.h"
#include "font/font.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "input/events.h"
#include "input/mouse.h"
#include "platform/console.h"
#include "platform/rescue.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "ui/bar.h"
#include "ui/menu.h"
#include "ui/popup.h"

void (*main_menu_observer)() = nullptr;

// Five solid blocks (glyph 0x7F of the built-in font) on either side.
const char main_title[] = "\x7F\x7F\x7F\x7F\x7F  Pixor  Version 0.50  \x7F\x7F\x7F\x7F\x7F";

static constexpr uint16_t MAIN_TITLE_COLOR = 14;

// Set by File's Quit, answered yes; read by the main loop.
static uint16_t quit_confirmed = 0;

// The main menu's commands; with the extras the popup also offers the extra
// keys, which the bar names by a tail of its own.
static constexpr MenuCommand MAIN_COMMANDS[] = {
    {'F', "File", [] { quit_confirmed = static_cast<uint16_t>(file_menu()); }},
    {'D', "Dot", [] { dot_mode(); }},
    {'E', "Edit", [] { edit_menu(); }},
    {'O', "Option", [] { option_menu(); }},
    {'U', "Undo", [] { document_undo(); }, true, false},
    {'Y', "Redo", [] { document_redo(); }, true, false},
    {'G', "Go to", [] { cursor_go_to_character(); }, true, false},
    {'T', "Text", sample_edit, true, false},
    {'?', "Keys", help_show, true, false},
};
static constexpr MenuTexts classic_main_texts = menu_texts(MAIN_COMMANDS, false);
static constexpr MenuTexts extras_main_texts =
    menu_texts(MAIN_COMMANDS, true, "  U/Y:undo/redo  G:go to  T:text  ?:keys");

static constexpr char SPLASH_LINE[] = "Pixor Version 0.50  (c) the Pixor developers";
static constexpr int16_t SPLASH_X = 100;
static constexpr int16_t SPLASH_Y = 150;
static constexpr uint16_t SPLASH_COLOR = 14;
static constexpr uint16_t SPLASH_MS = 1000;

static constexpr int EXIT_FATAL = 255;  // -1 as DOS sees it
static constexpr int EXIT_QUIT = 0;
static constexpr uint16_t CRITICAL_NOT_DISK = 0x8000;  // AH bit 7

void reset_program_modules() {
  display_reset_state();
  events_reset_state();
  mouse_reset_state();
  bar_reset_state();
  popup_reset_state();
  font_reset_state();
  settings_reset_state();
  grid_reset_state();
  block_reset_state();
  document_reset_state();
  history_reset_state();
  info_reset_state();
}

// The canvas, scratch and save_under, in that order, stopping at the first
// the DOS heap refuses.
static int16_t alloc_buffers() {
  if (canvas_alloc() == 0) return 0;
  if (scratch_alloc() == 0) return 0;
  if (save_under_alloc() == 0) return 0;
  if (settings.extras && history_alloc() == 0) return 0;
  if (settings.extras && document_alloc() == 0) return 0;
  canvas_clear();
  return 1;
}

CriticalAction on_critical_error(uint16_t ax) {
  if ((ax & CRITICAL_NOT_DISK) == 0) return CriticalAction::fail_request;
  return CriticalAction::abort_program;
}

// Runs the command named by code; false when the code names none. Esc is no
// command of the table, but redraws the bar as one does.
static bool run_command(InputCode code) {
  if (code == KEY_ESC) return true;
  const MenuCommand* command = menu_find(MAIN_COMMANDS, code, settings.extras != 0);
  if (command == nullptr) return false;
  command->action();
  return true;
}

static constexpr char USAGE[] =
    "Usage: pixor [--extras] [--] [FONTFILE]\n"
    "       pixor --help | --version\n"
    "Edits the 8 x 8 font in FONTFILE (752 bytes, one bit a pixel).\n"
    "  --extras   the extra keys and lines, as EXTRAS in PIXOR.CFG does\n"
    "  --help     shows this and ends\n"
    "  --version  shows the version and ends\n"
    "  --         ends the options: what follows is a file name\n";
static constexpr char VERSION_LINE[] = "Pixor 0.50\n";

// What the command line asks for: only these exact words are options, and
// only before "--"; every other argument is an operand, and exactly one
// operand names the font to load, as without options.
struct CommandLine {
  bool extras = false;
  bool help = false;
  bool version = false;
  int operands = 0;
  const char* font = nullptr;
};

static CommandLine read_command_line(int argc, char** argv) {
  CommandLine line;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (options && word == "--") {
      options = false;
    } else if (options && word == "--extras") {
      line.extras = true;
    } else if (options && word == "--help") {
      line.help = true;
    } else if (options && word == "--version") {
      line.version = true;
    } else {
      ++line.operands;
      line.font = argv[i];
    }
  }
  return line;
}

int pixor_main(int argc, char** argv) {
  reset_program_modules();
  const CommandLine line = read_command_line(argc, argv);
  if (line.help) {
    dos_print(USAGE);
    return EXIT_QUIT;
  }
  if (line.version) {
    dos_print(VERSION_LINE);
    return EXIT_QUIT;
  }
  if (load_config() == 0) return EXIT_FATAL;
  if (line.extras) settings.extras = 1;
  if (alloc_buffers() == 0) {
    dos_print("Memory allocation error\n");
    return EXIT_FATAL;
  }
  macro_clear_all();
  gr_init();
  dos_install_critical_error_handler(on_critical_error);
  gr_set_color(SPLASH_COLOR);
  gr_puts(SPLASH_X, SPLASH_Y, SPLASH_LINE, GR_REPLACE);
  timer_delay_ms(SPLASH_MS);
  mouse_init();
  cursor_home();
  font_load_default();
  document_replace_font(font_data, "");
  // From here an end from outside saves a changed font beside its file.
  rescue_set_source(document_rescue_work);
  if (line.operands == 1) {
    rescue_note_newer(line.font);
    file_load_named(line.font);
  }
  show_editor();
  document_refresh();

  const MenuTexts& texts = settings.extras ? extras_main_texts : classic_main_texts;
  uint16_t redraw = 1;
  quit_confirmed = 0;
  while (quit_confirmed == 0) {
    if (redraw != 0) {
      bar_show(main_title, texts.row, MAIN_TITLE_COLOR);
      redraw = 0;
    }
    if (main_menu_observer != nullptr) main_menu_observer();
    const InputCode code = menu_read_command(texts.count, texts.items, texts.hotkeys);
    if (is_motion(code)) {
      cursor_move_by_motion(code);
      continue;
    }
    if (!run_command(code)) continue;
    macro_enable(1);
    redraw = 1;
  }
  gr_close();
  return EXIT_QUIT;
}
