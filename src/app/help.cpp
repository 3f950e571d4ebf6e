// The panel of extra keys that ? opens in the main menu. It draws over the
// editor area and, since everything there follows from the canvas, the cursor
// and the document, gives it back by redrawing the editor. Owns no state.
#include "app/help.h"

#include "editor/grid.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "input/events.h"
#include "input/mouse.h"

static const char* const HELP_LINES[] = {
    "Extra keys (EXTRAS in PIXOR.CFG)",
    "",
    "U  undo, Y  redo   main menu, Edit menu, Dot mode",
    "Shift+arrows       move by one glyph cell",
    "G  go to a character        main menu, Dot mode",
    "G  whole glyphs             selecting a block",
    "I  invert, R  rotate        Edit menu",
    "T  edit the sample text     main menu",
    "?  these keys               main menu",
    "",
    "Any key closes this.",
};
static constexpr int HELP_LINE_COUNT = sizeof HELP_LINES / sizeof HELP_LINES[0];

static constexpr int16_t PANEL_LEFT_PX = 96;
static constexpr int16_t PANEL_TOP_PX = 150;
static constexpr int16_t PANEL_CELLS = 52;
static constexpr int16_t LINE_PITCH_PX = 12;
static constexpr int16_t MARGIN_PX = 16;
static constexpr int16_t PANEL_RIGHT_PX =
    PANEL_LEFT_PX + 2 * MARGIN_PX + TEXT_CELL_PX * PANEL_CELLS - 1;
static constexpr int16_t PANEL_BOTTOM_PX =
    PANEL_TOP_PX + 2 * MARGIN_PX + LINE_PITCH_PX * HELP_LINE_COUNT - 1;
static constexpr uint16_t PANEL_BACKGROUND = 0;
static constexpr uint16_t PANEL_FRAME_COLOR = 9;
static constexpr uint16_t PANEL_TEXT_COLOR = 15;
static constexpr int16_t FRAME_INSET_PX = 4;

void help_show() {
  pointer_hide();
  gr_fill_box(PANEL_LEFT_PX, PANEL_TOP_PX, PANEL_RIGHT_PX, PANEL_BOTTOM_PX, PANEL_BACKGROUND, 0);
  gr_rectangle(PANEL_LEFT_PX + FRAME_INSET_PX, PANEL_TOP_PX + FRAME_INSET_PX,
               PANEL_RIGHT_PX - FRAME_INSET_PX, PANEL_BOTTOM_PX - FRAME_INSET_PX, PANEL_FRAME_COLOR,
               GR_REPLACE);
  gr_set_color(PANEL_TEXT_COLOR);
  for (int i = 0; i < HELP_LINE_COUNT; ++i) {
    gr_puts(PANEL_LEFT_PX + MARGIN_PX,
            static_cast<int16_t>(PANEL_TOP_PX + MARGIN_PX + LINE_PITCH_PX * i), HELP_LINES[i],
            GR_REPLACE);
  }
  // Mouse motion does not close the panel; keys, arrows included, and buttons do.
  for (;;) {
    const InputCode code = get_input();
    if (code == 0 || (is_motion(code) && !events.arrow_key)) continue;
    break;
  }
  redraw_editor();
  pointer_show();
}
