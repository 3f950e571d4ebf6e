// The info and sample lines of the extras, in the editor area below the grid
// (y 343 down), where the pointer never reaches. Owns the sample text and what
// the info line's fields show; reads the canvas, is told the cursor and the
// document, and redraws only the fields and glyph dots a change touches.
#include "editor/info.h"

#include <cstdio>
#include <cstring>

#include "font/font.h"
#include "gfx/bitmap.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "ui/bar.h"
#include "ui/input_line.h"

static constexpr int16_t LEFT_PX = 24;  // a byte boundary, so boxes clear exactly
static constexpr int16_t INFO_Y_PX = 352;
static constexpr int16_t SAMPLE_Y_PX = 370;
static constexpr int16_t BIG_Y_PX = 386;
static constexpr int16_t BIG_SCALE = 2;
static constexpr int16_t BIG_CELL_PX = GLYPH_WIDTH * BIG_SCALE;
static constexpr int16_t BIG_ROW_PITCH_PX = GLYPH_HEIGHT * BIG_SCALE + 4;
static constexpr int16_t BIG_ROWS = 2;
static constexpr int BIG_PER_ROW = 38;  // cells of 16 pixels from x 24 to the edge
static constexpr int16_t SAMPLE_BOTTOM_PX = BIG_Y_PX + BIG_ROWS * BIG_ROW_PITCH_PX;

static constexpr int CHAR_COLUMN = 0;  // "Char 41 A"
static constexpr int CHAR_CELLS = 9;
static constexpr int DOT_COLUMN = 11;  // "Dot 3,5"
static constexpr int DOT_CELLS = 7;
static constexpr int NAME_COLUMN = 20;
static constexpr int NAME_CELLS = 34;
static constexpr int CHANGED_COLUMN = 56;
static constexpr char CHANGED_TEXT[] = "changed";
static constexpr int CHANGED_CELLS = sizeof CHANGED_TEXT - 1;
static constexpr int UNDO_COLUMN = 65;  // "undo 1000"
static constexpr int UNDO_CELLS = 9;
static constexpr char NO_NAME[] = "no name";
static constexpr int FORMAT_BYTES = 16;
static constexpr char FORMAT_GAP[] = "  ";
static constexpr char CUT_MARK[] = "...";
static constexpr uint16_t INFO_COLOR = 11;
static constexpr uint16_t CHANGED_COLOR = 12;
static constexpr uint16_t BACKGROUND_COLOR = 0;
static constexpr uint16_t SAMPLE_COLOR = 14;  // the colour of the grid's dots

static constexpr char SAMPLE_TITLE[] = "Sample";
static constexpr char SAMPLE_PROMPT[] = "text? ";

struct Info {
  char sample_text[SAMPLE_BYTES] = "The quick brown fox jumps over the lazy dog";
  char name[FONT_NAME_BYTES] = {};  // the document as last told
  char format[FORMAT_BYTES] = {};
  int16_t changed = 0;
  int shown_cell = -1;               // the cell whose character the info line shows
  char shown_char[CHAR_CELLS] = {};  // what the character and dot fields show, cell by cell
  char shown_dot[DOT_CELLS] = {};
  char shown_name[NAME_CELLS + 1] = {};  // what the name field shows
  bool name_shown = false;
  int shown_changed = -1;
  int16_t undo_steps = 0;  // as last told
  char shown_undo[UNDO_CELLS] = {};
  // Where the big sample's second row starts in the text, and the blank left
  // out at the break (-1: none).
  int big_break = 0;
  int big_blank = -1;
};
static Info info;

// Cells from column on, each erased and given the next character of text
// (blanks after its end). With shown, what the cells show now, only the cells
// whose character changes are drawn, and shown follows.
static void draw_field(int column, int cells, const char* text, uint16_t colour,
                       char* shown = nullptr) {
  gr_set_color(colour);
  int16_t x = static_cast<int16_t>(LEFT_PX + TEXT_CELL_PX * column);
  bool ended = false;
  for (int i = 0; i < cells; ++i, x = static_cast<int16_t>(x + TEXT_CELL_PX)) {
    if (!ended && text[i] == '\0') ended = true;
    const char c = ended ? ' ' : text[i];
    if (shown != nullptr) {
      if (shown[i] == c) continue;
      shown[i] = c;
    }
    gr_erase_cell(x, INFO_Y_PX);
    if (c != ' ') gr_putc(x, INFO_Y_PX, static_cast<uint8_t>(c), GR_REPLACE);
  }
}

void info_show_cursor(int16_t cursor_x, int16_t cursor_y) {
  const int cell = (cursor_y / GLYPH_HEIGHT) * CANVAS_CELLS_X + cursor_x / GLYPH_WIDTH;
  if (cell != info.shown_cell) {
    char text[CHAR_CELLS + 8];
    const int code = CANVAS_FIRST_CODE + cell;
    std::snprintf(text, sizeof text, "Char %02X %c", code, static_cast<char>(code));
    draw_field(CHAR_COLUMN, CHAR_CELLS, text, INFO_COLOR, info.shown_char);
    info.shown_cell = cell;
  }
  char dot[DOT_CELLS + 8];
  std::snprintf(dot, sizeof dot, "Dot %d,%d", cursor_x % GLYPH_WIDTH, cursor_y % GLYPH_HEIGHT);
  draw_field(DOT_COLUMN, DOT_CELLS, dot, INFO_COLOR, info.shown_dot);
}

// The name is followed by its file's format; a text longer than the field
// shows its end, which says the most.
void info_show_document(const char* name, const char* format, int16_t changed) {
  if (name != info.name) std::snprintf(info.name, sizeof info.name, "%s", name);
  if (format != info.format) std::snprintf(info.format, sizeof info.format, "%s", format);
  info.changed = changed;
  char text[FONT_NAME_BYTES + FORMAT_BYTES + sizeof FORMAT_GAP];
  std::snprintf(text, sizeof text, "%s%s%s", name[0] != '\0' ? name : NO_NAME,
                format[0] != '\0' ? FORMAT_GAP : "", format);
  const size_t length = std::strlen(text);
  char shown[NAME_CELLS + 1];
  if (length > NAME_CELLS) {
    std::snprintf(shown, sizeof shown, "%s%s", CUT_MARK,
                  text + length - (NAME_CELLS - (sizeof CUT_MARK - 1)));
  } else {
    std::snprintf(shown, sizeof shown, "%.*s", NAME_CELLS, text);
  }
  if (!info.name_shown || std::strcmp(shown, info.shown_name) != 0) {
    draw_field(NAME_COLUMN, NAME_CELLS, shown, INFO_COLOR);
    std::memcpy(info.shown_name, shown, sizeof info.shown_name);
    info.name_shown = true;
  }
  if (changed == info.shown_changed) return;
  draw_field(CHANGED_COLUMN, CHANGED_CELLS, changed ? CHANGED_TEXT : "", CHANGED_COLOR);
  info.shown_changed = changed;
}

void info_show_undo(int16_t steps) {
  info.undo_steps = steps;
  char text[UNDO_CELLS + 8];
  std::snprintf(text, sizeof text, "undo %d", steps);
  draw_field(UNDO_COLUMN, UNDO_CELLS, text, INFO_COLOR, info.shown_undo);
}

// The big sample breaks at the last blank that lets its first row fit.
static void lay_out_big_sample() {
  const int length = static_cast<int>(std::strlen(info.sample_text));
  info.big_break = length;
  info.big_blank = -1;
  if (length <= BIG_PER_ROW) return;
  info.big_break = BIG_PER_ROW;
  for (int i = BIG_PER_ROW; i > 0; --i) {
    if (info.sample_text[i] == ' ') {
      info.big_blank = i;
      info.big_break = i + 1;
      return;
    }
  }
}

// The top-left pixel of the big glyph at position p of the text; false when it is not shown.
static bool big_place(int p, int16_t& x, int16_t& y) {
  if (p == info.big_blank) return false;
  const int row = p < info.big_break ? 0 : 1;
  const int column = row == 0 ? p : p - info.big_break;
  if (column >= BIG_PER_ROW) return false;
  x = static_cast<int16_t>(LEFT_PX + BIG_CELL_PX * column);
  y = static_cast<int16_t>(BIG_Y_PX + BIG_ROW_PITCH_PX * row);
  return true;
}

static const uint8_t* cell_of_code(uint8_t code) {
  const int cell = code - CANVAS_FIRST_CODE;
  return canvas + (cell / CANVAS_CELLS_X) * GLYPH_HEIGHT * CANVAS_STRIDE +
         (cell % CANVAS_CELLS_X) * GLYPH_WIDTH;
}

// One glyph from the canvas as bitmaps at both sizes, drawn where its set dots are.
static void draw_sample_glyph(int p) {
  const uint8_t code = static_cast<uint8_t>(info.sample_text[p]);
  if (code < CANVAS_FIRST_CODE || code > CANVAS_LAST_CODE) return;
  const uint8_t* cell = cell_of_code(code);
  uint8_t small[BITMAP_HEADER + GLYPH_HEIGHT] = {GLYPH_WIDTH, 0, GLYPH_HEIGHT, 0};
  uint8_t big[BITMAP_HEADER + 2 * BIG_CELL_PX] = {BIG_CELL_PX, 0, BIG_CELL_PX, 0};
  for (int r = 0; r < GLYPH_HEIGHT; ++r) {
    uint8_t row = 0;
    uint16_t wide = 0;
    for (int i = 0; i < GLYPH_WIDTH; ++i) {
      if (cell[r * CANVAS_STRIDE + i] == 0) continue;
      row = static_cast<uint8_t>(row | (0x80 >> i));
      wide = static_cast<uint16_t>(wide | (0xC000 >> (BIG_SCALE * i)));
    }
    small[BITMAP_HEADER + r] = row;
    for (int k = 0; k < BIG_SCALE; ++k) {
      big[BITMAP_HEADER + 2 * (BIG_SCALE * r + k)] = static_cast<uint8_t>(wide >> 8);
      big[BITMAP_HEADER + 2 * (BIG_SCALE * r + k) + 1] = static_cast<uint8_t>(wide);
    }
  }
  gr_put_bitmap(static_cast<int16_t>(LEFT_PX + GLYPH_WIDTH * p), SAMPLE_Y_PX, small, SAMPLE_COLOR,
                GR_REPLACE);
  int16_t x = 0;
  int16_t y = 0;
  if (big_place(p, x, y)) gr_put_bitmap(x, y, big, SAMPLE_COLOR, GR_REPLACE);
}

static void draw_sample() {
  lay_out_big_sample();
  for (int p = 0; info.sample_text[p] != '\0'; ++p) draw_sample_glyph(p);
}

void info_draw(int16_t cursor_x, int16_t cursor_y) {
  info.shown_cell = -1;
  std::memset(info.shown_char, 0, sizeof info.shown_char);
  std::memset(info.shown_dot, 0, sizeof info.shown_dot);
  info.name_shown = false;
  info.shown_changed = -1;
  std::memset(info.shown_undo, 0, sizeof info.shown_undo);
  info_show_cursor(cursor_x, cursor_y);
  info_show_document(info.name, info.format, info.changed);
  info_show_undo(info.undo_steps);
  draw_sample();
}

void sample_show_dot(int16_t x, int16_t y) {
  if (info.big_break == 0) lay_out_big_sample();
  const int code = CANVAS_FIRST_CODE + (y / GLYPH_HEIGHT) * CANVAS_CELLS_X + x / GLYPH_WIDTH;
  const uint16_t colour = canvas[y * CANVAS_STRIDE + x] != 0 ? SAMPLE_COLOR : BACKGROUND_COLOR;
  const int16_t i = static_cast<int16_t>(x % GLYPH_WIDTH);
  const int16_t r = static_cast<int16_t>(y % GLYPH_HEIGHT);
  for (int p = 0; info.sample_text[p] != '\0'; ++p) {
    if (static_cast<uint8_t>(info.sample_text[p]) != code) continue;
    gr_pixel(static_cast<int16_t>(LEFT_PX + GLYPH_WIDTH * p + i),
             static_cast<int16_t>(SAMPLE_Y_PX + r), colour, GR_REPLACE);
    int16_t bx = 0;
    int16_t by = 0;
    if (!big_place(p, bx, by)) continue;
    const int16_t left = static_cast<int16_t>(bx + BIG_SCALE * i);
    for (int16_t k = 0; k < BIG_SCALE; ++k) {
      gr_hline(left, static_cast<int16_t>(left + BIG_SCALE - 1),
               static_cast<int16_t>(by + BIG_SCALE * r + k), colour, GR_REPLACE);
    }
  }
}

// The field offers the text; a full one is offered without its last
// character, since the text input takes no key once it is full, and an offer
// ended with Enter unchanged keeps the whole text.
void sample_edit() {
  char edited[SAMPLE_BYTES];
  std::memcpy(edited, info.sample_text, sizeof edited);
  const size_t limit = SAMPLE_BYTES - 1;
  if (std::strlen(edited) >= limit) edited[limit - 1] = '\0';
  char offered[SAMPLE_BYTES];
  std::memcpy(offered, edited, sizeof offered);
  bar_show(SAMPLE_TITLE, SAMPLE_PROMPT);
  gr_clip_full();
  gr_set_color(BAR_TEXT_COLOR);
  const int16_t result = input_line(static_cast<int16_t>(TEXT_CELL_PX * (sizeof SAMPLE_PROMPT - 1)),
                                    BAR_ROW2_Y, static_cast<int16_t>(limit), edited);
  gr_clip_restore();
  if (result != 0) return;
  if (std::strcmp(edited, offered) != 0)
    std::memcpy(info.sample_text, edited, sizeof info.sample_text);
  gr_fill_box(LEFT_PX, SAMPLE_Y_PX, display.screen_max_x, SAMPLE_BOTTOM_PX, BACKGROUND_COLOR, 0);
  draw_sample();
}

void info_reset_state() { info = Info{}; }
