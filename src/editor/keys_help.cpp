// The panel of keys that ? opens with the extras, in the menus and in Dot
// mode: every key of that place and what the mouse does there. It draws over
// the editor area and, since everything there follows from the canvas, the
// cursor and the document, gives it back by redrawing the editor. Owns no state.
#include "editor/keys_help.h"

#include "editor/grid.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "input/events.h"
#include "input/mouse.h"

namespace {

// The Edit page fills all 18 entries, so a line added there needs this raised; shorter pages leave
// their remaining entries null.
constexpr int MAX_LINES = 18;

// A page is its title, a blank line, the keys and the closing line. An empty string is a blank
// line on the panel, while a null entry ends the page.
struct KeysPage {
  const char* lines[MAX_LINES];
};

constexpr const char* CLOSE_LINE = "Any key or button closes this.";

// One page a place, in the order of KeysPlace.
constexpr KeysPage PAGES[] = {
    {{"Main menu", "", "F  File     D  Dot     E  Edit     O  Option",
      "Enter, left button  the commands as a list", "Arrows, the mouse   move the cursor",
      "Shift+arrows        move by one glyph cell", "U, Ctrl+Z  undo     Y, Ctrl+Y  redo",
      "G  go to a character    T  edit the sample text", "?  these keys", "",
      "Mouse: a click on a word of the bar runs it;",
      "on a dot the left button draws (on a set dot",
      "erases, with Shift always), the right erases.", "", CLOSE_LINE}},
    {{"File menu", "", "L  Load     S  Save     M  Ms-dos",
      "Q  Quit     I  Initialize: the built-in font", "Enter, left button  the commands as a list",
      "Esc, right button   back to the main menu", "?  these keys", "",
      "Mouse: a click on a word of the bar runs it.", "", CLOSE_LINE}},
    {{"Edit menu", "", "C  Copy     M  Move     H  H mirror  V  V mirror",
      "F  Fill     D  Delete   I  Invert    R  Rotate", "U, Ctrl+Z  undo     Y, Ctrl+Y  redo",
      "Enter, left button  the commands as a list", "Esc, right button   back to the main menu",
      "?  these keys", "Selecting: arrows or the mouse stretch the block,",
      "  Enter or E ends it, G whole glyphs, Esc cancels",
      "Placing: arrows or the mouse move the block,", "  P, Enter or a click puts it, Esc cancels",
      "", "Mouse: a click on a word of the bar runs it;", "press, drag and release selects a block",
      "(or a click on each corner).", "", CLOSE_LINE}},
    {{"Option menu", "", "M  Mouse speed: Up faster, Down slower,",
      "   Enter keeps it, Esc cancels (for the mouse", "   without the extras' pointing)",
      "Enter, left button  the commands as a list", "Esc, right button   back to the main menu",
      "?  these keys", "", CLOSE_LINE}},
    {{"Dot mode", "", "Z, Enter  set the dot    X, Shift+Enter  clear it",
      "Arrows, the mouse   move the cursor", "Shift+arrows        move by one glyph cell",
      "U, Ctrl+Z  undo     Y, Ctrl+Y  redo", "G  go to a character", "Esc  back to the main menu",
      "?  these keys", "", "Mouse: on a dot the left button draws (on a set",
      "dot erases, with Shift always) along the drag,",
      "the right button erases; off the grid the left", "is Enter and the right leaves Dot mode.",
      "", CLOSE_LINE}},
};

// Counts up to the first null entry. The bound is tested before the entry is read because a full
// page, such as the Edit menu's, has no null to stop at.
int line_count(const KeysPage& page) {
  int n = 0;
  while (n < MAX_LINES && page.lines[n] != nullptr) ++n;
  return n;
}

constexpr int16_t PANEL_LEFT_PX = 96;
constexpr int16_t PANEL_TOP_PX = 60;
// Text width in characters. Nothing here wraps or cuts a line, so a page line longer than this
// would run into the right margin.
constexpr int16_t PANEL_CELLS = 52;
constexpr int16_t LINE_PITCH_PX = 12;
constexpr int16_t MARGIN_PX = 16;
// The last column inside the panel, hence the - 1: a margin on each side of the text cells.
constexpr int16_t PANEL_RIGHT_PX = PANEL_LEFT_PX + 2 * MARGIN_PX + TEXT_CELL_PX * PANEL_CELLS - 1;
constexpr uint16_t PANEL_BACKGROUND = 0;
constexpr uint16_t PANEL_FRAME_COLOR = 9;
constexpr uint16_t PANEL_TEXT_COLOR = 15;
constexpr int16_t FRAME_INSET_PX = 4;

}  // namespace

// The place's number indexes PAGES directly, so KeysPlace and PAGES must be changed together.
void keys_help_show(KeysPlace place) {
  const KeysPage& page = PAGES[static_cast<int>(place)];
  const int lines = line_count(page);
  // The height follows the page: 18 lines end at 60 + 32 + 216 - 1 = 307, the Option menu's 10 at
  // 211.
  const auto bottom =
      static_cast<int16_t>(PANEL_TOP_PX + 2 * MARGIN_PX + LINE_PITCH_PX * lines - 1);
  // The pointer stays hidden until the editor is redrawn, so each way out of the wait must reach
  // pointer_show.
  pointer_hide();
  gr_fill_box(PANEL_LEFT_PX, PANEL_TOP_PX, PANEL_RIGHT_PX, bottom, PANEL_BACKGROUND, 0);
  gr_rectangle(PANEL_LEFT_PX + FRAME_INSET_PX, PANEL_TOP_PX + FRAME_INSET_PX,
               PANEL_RIGHT_PX - FRAME_INSET_PX, static_cast<int16_t>(bottom - FRAME_INSET_PX),
               PANEL_FRAME_COLOR, GR_REPLACE);
  // gr_puts takes no colour of its own, so the text colour is set beforehand.
  gr_set_color(PANEL_TEXT_COLOR);
  // Line i starts at y 76 + 12 * i, so the last of 18 lies at 280; blank lines keep their place in
  // the count.
  for (int i = 0; i < lines; ++i) {
    gr_puts(PANEL_LEFT_PX + MARGIN_PX,
            static_cast<int16_t>(PANEL_TOP_PX + MARGIN_PX + LINE_PITCH_PX * i), page.lines[i],
            GR_REPLACE);
  }
  // Mouse motion does not close the panel; keys, arrows included, and buttons do.
  for (;;) {
    const InputCode code = get_input();
    // Code 0 means no input yet. Arrow keys also arrive as motion codes, and only
    // events.arrow_key, read after get_input, tells them from the mouse. The code that ends the
    // wait is dropped, so the closing key does not also run a command.
    if (code == 0 || (is_motion(code) && !events.arrow_key)) continue;
    break;
  }
  redraw_editor();
  pointer_show();
}
