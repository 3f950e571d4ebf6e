// Sessions with EXTRAS in PIXOR.CFG: undo and redo against a model of the
// history, moving by glyph cells, Go to character, whole-glyph blocks, Invert
// and Rotate, the info and sample lines, the key help, the changed-font
// questions and the user's own configuration file; and the classic run, which
// the extra keys leave untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/session.h"

namespace {

using session::Bytes;
using session::Canvas;
using session::Outcome;
using session::Session;
using session::Shot;

const char EXTRAS_CFG[] = "EXTRAS\n";
const char BEEP[] = "beep 1200 50";
const char EXTRAS_MAIN_ROW[] = "File  Dot  Edit  Option  U/Y:undo/redo  G:go to  T:text  ?:keys";
const char EXTRAS_EDIT_ROW[] =
    "Copy  Move  H_mirror  V_mirror  Fill  Delete  Invert  Rotate  U/Y:undo/redo";
const char DEFAULT_SAMPLE[] = "The quick brown fox jumps over the lazy dog";

// The info line up to the undo count: cells from x 24 at y 352.
std::string info_line(const Shot& shot) { return session::text_at(shot, 24, 352, 64); }
// The undo count: "undo N" from column 65.
std::string undo_field(const Shot& shot) { return session::text_at(shot, 24 + 8 * 65, 352, 9); }

// What the info line says: the character field, the dot field from column 11,
// the name from column 20 and "changed" at column 56.
std::string info(const std::string& character, const std::string& dot, const std::string& name,
                 bool changed) {
  std::string line = character;
  line.resize(11, ' ');
  line += dot;
  line.resize(20, ' ');
  line += name;
  if (changed) {
    line.resize(56, ' ');
    line += "changed";
  }
  return line;
}

using session::point_dot;

// A session whose PIXOR.CFG turns the extras on.
struct ExtrasSession : Session {
  ExtrasSession() : Session(PIXOR_BINARY) { put_text("PIXOR.CFG", EXTRAS_CFG); }
};

// Every pixel of the sample area (y 370 to 425) is what the sample text drawn
// from canvas gives: one pixel a dot from x 24, y 370, and 2 x 2 pixels a dot
// from y 386, broken into two rows of at most 38 cells at a blank.
::testing::AssertionResult sample_is(const Shot& shot, const Canvas& c, const std::string& text) {
  std::vector<uint8_t> want(static_cast<size_t>(640 * 480), 0);
  auto plot = [&](int x, int y) {
    if (x < 640) want[static_cast<size_t>(y * 640 + x)] = 14;
  };
  size_t split = text.size();
  int blank = -1;
  if (text.size() > 38) {
    split = 38;
    for (int i = 38; i > 0; --i) {
      if (text[static_cast<size_t>(i)] == ' ') {
        blank = i;
        split = static_cast<size_t>(i) + 1;
        break;
      }
    }
  }
  for (size_t p = 0; p < text.size(); ++p) {
    const int cell = static_cast<uint8_t>(text[p]) - 0x20;
    const int row = p < split ? 0 : 1;
    const int column = row == 0 ? static_cast<int>(p) : static_cast<int>(p - split);
    for (int r = 0; r < 8; ++r) {
      for (int i = 0; i < 8; ++i) {
        if (!c.dot[(cell / 16) * 8 + r][(cell % 16) * 8 + i]) continue;
        plot(24 + 8 * static_cast<int>(p) + i, 370 + r);
        if (static_cast<int>(p) == blank || column >= 38) continue;
        for (int k = 0; k < 4; ++k)
          plot(24 + 16 * column + 2 * i + k % 2, 386 + 20 * row + 2 * r + k / 2);
      }
    }
  }
  int wrong = 0;
  std::string first;
  for (int y = 370; y < 426; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (shot.at(x, y) == want[static_cast<size_t>(y * 640 + x)]) continue;
      if (wrong++ < 5) first += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " sample pixels differ:" << first;
}

// The classic run: U, Y, G, T, ?, I, R and G in a selection are ignored
// everywhere, and Shift+Right moves one dot, not a glyph cell.
TEST(extras, without_extras_the_extra_keys_change_no_pixel_no_trace_line_and_no_byte) {
  const std::string extra_main = "key U\nkey Y\nkey G\nkey A\nkey T\nkey ?\n";
  auto script = [&](const Session& s, bool extra) {
    const std::string x = extra ? extra_main : "";
    return x + "key D\n" + (extra ? "key U\nkey Y\nkey G\nkey B\n" : "") +
           "key Shift+Right\nkey Z\n" + s.shot("dot") + "key Esc\n" + x + s.shot("main") +
           "key E\n" + (extra ? "key I\nkey R\nkey U\nkey Y\n" : "") + s.shot("edit") + "key F\n" +
           (extra ? "key G\n" : "") + "move 16 16\n" + s.shot("selecting") +
           "key Enter\nkey Esc\n" + x + session::save_as("out.fnt") + session::QUIT;
  };
  Session plain(PIXOR_BINARY);
  Session extra(PIXOR_BINARY);
  const Outcome a = plain.run(script(plain, false));
  const Outcome b = extra.run(script(extra, true));
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  for (const char* name : {"dot", "main", "edit", "selecting"}) {
    EXPECT_TRUE(session::same_pixels(plain.picture(name), extra.picture(name), 0, 0, 639, 479))
        << name;
  }
  std::vector<std::string> trace_a = a.trace;
  std::vector<std::string> trace_b = b.trace;
  for (auto* t : {&trace_a, &trace_b}) {
    t->erase(std::remove_if(t->begin(), t->end(),
                            [](const std::string& l) { return l.rfind("shot ", 0) == 0; }),
             t->end());
  }
  EXPECT_EQ(trace_a, trace_b) << "no beep, nothing else";
  EXPECT_EQ(plain.read("OUT.FNT"), extra.read("OUT.FNT"));
  // Shift+Right from (0, 0) set dot (1, 0); the Fill covered (1, 0) to (3, 2).
  Canvas want = Canvas::of_font(session::default_font());
  for (int y = 0; y <= 2; ++y)
    for (int x = 1; x <= 3; ++x) want.dot[y][x] = 1;
  EXPECT_EQ(extra.read("OUT.FNT"), want.font());
  EXPECT_TRUE(session::shows(extra.picture("main"), [] {
    Canvas c = Canvas::of_font(session::default_font());
    c.dot[0][1] = 1;
    return c;
  }()));
}

// A model of the history: the canvas before each kept step, and after each
// undone one; a step that changed no dot is none.
struct Model {
  Canvas canvas;
  std::vector<Canvas> undo;
  std::vector<Canvas> redo;
  int beeps = 0;
  int x = 0;
  int y = 0;

  void step(const Canvas& before) {
    if (before == canvas) return;
    undo.push_back(before);
    redo.clear();
  }
  void back() {
    if (undo.empty()) {
      ++beeps;
      return;
    }
    redo.push_back(canvas);
    canvas = undo.back();
    undo.pop_back();
  }
  void forward() {
    if (redo.empty()) {
      ++beeps;
      return;
    }
    undo.push_back(canvas);
    canvas = redo.back();
    redo.pop_back();
  }
};

// The shot after action i. Built by appending: "a" + std::to_string(i) trips a
// false -Wrestrict in g++ 12 at -O3, the release build's level.
std::string action_shot(size_t i) {
  std::string name = "a";
  name += std::to_string(i);
  return name;
}

// Random-ish sessions of key dots, drags, Fill, Delete, Invert and Copy,
// with undo and redo between them from the main menu, the Edit menu and Dot
// mode: the grid, the saved bytes and the warning tones follow the model.
TEST(extras, undo_and_redo_follow_a_model_of_the_history) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    ExtrasSession s;
    s.put("start.fnt", session::pattern_font(static_cast<uint8_t>(seed)));
    Model m;
    std::vector<Canvas> after;  // the model's canvas after each action
    m.canvas = Canvas::of_font(session::pattern_font(static_cast<uint8_t>(seed)));
    std::string script;
    auto go = [&](int tx, int ty) {
      script += point_dot(tx, ty);
      m.x = tx;
      m.y = ty;
    };
    for (int action = 0; action < 40; ++action) {
      const Canvas before = m.canvas;
      switch (pick(0, 7)) {
        case 0: {  // a dot by key in Dot mode, and maybe undo it there
          script += "key D\n";
          go(pick(0, 127), pick(0, 47));
          const bool on = pick(0, 1) == 1;
          script += on ? "key Z\n" : "key X\n";
          m.canvas.dot[m.y][m.x] = on;
          m.step(before);
          if (pick(0, 1) == 1) {
            script += "key u\n";
            m.back();
          }
          script += "key Esc\n";
          break;
        }
        case 1: {  // a pen drag: what the press's dot turns to, at every dot moved to
          script += "key D\n";
          go(pick(4, 123), pick(4, 43));
          script += "down left\nidle 2\n";
          const uint8_t value = !m.canvas.dot[m.y][m.x];
          m.canvas.dot[m.y][m.x] = value;
          for (int k = 0; k < 4; ++k) {
            const int dx = pick(-1, 1);
            const int dy = dx == 0 ? 1 : 0;
            m.x += dx;
            m.y += dy;
            script += point_dot(m.x, m.y) + "idle 1\n";
            m.canvas.dot[m.y][m.x] = value;
          }
          script += "up left\nidle 1\nkey Esc\n";
          m.step(before);
          break;
        }
        case 2:
        case 3: {  // Fill, Delete or Invert of a block, from the Edit menu
          const int kind = pick(0, 2);
          script += std::string("key E\nkey ") + "FDI"[kind] + "\n";
          const int w = pick(0, std::min(6, 127 - m.x));
          const int h = pick(0, std::min(6, 47 - m.y));
          for (int y = m.y; y <= m.y + h; ++y)
            for (int x = m.x; x <= m.x + w; ++x)
              m.canvas.dot[y][x] = kind == 0 ? 1 : kind == 1 ? 0 : !m.canvas.dot[y][x];
          go(m.x + w, m.y + h);
          script += "key Enter\n";
          m.step(before);
          if (pick(0, 2) == 0) {
            script += "key U\n";
            m.back();
          }
          script += "key Esc\n";
          break;
        }
        case 4: {  // Copy of a block to a place where it fits
          const int w = pick(0, std::min(5, 127 - m.x));
          const int h = pick(0, std::min(5, 47 - m.y));
          const int x0 = m.x;
          const int y0 = m.y;
          script += "key E\nkey C\n";
          go(m.x + w, m.y + h);
          script += "key Enter\n";
          const int nx = pick(0, 127 - w);
          const int ny = pick(0, 47 - h);
          go(nx + w, ny + h);
          script += "key Enter\nkey Esc\n";
          const Canvas source = m.canvas;
          for (int j = 0; j <= h; ++j)
            for (int i = 0; i <= w; ++i) m.canvas.dot[ny + j][nx + i] = source.dot[y0 + j][x0 + i];
          m.step(before);
          break;
        }
        case 5:
        case 6:
          script += "key U\n";
          m.back();
          break;
        default:
          script += "key Y\n";
          m.forward();
          break;
      }
      script += s.shot(action_shot(action));
      after.push_back(m.canvas);
    }
    script += session::save_as("out.fnt") + session::QUIT;
    const Outcome r = s.run(script, session::with_args({"start.fnt"}));
    ASSERT_EQ(r.status, 0) << r.err;
    for (size_t i = 0; i < after.size(); ++i) {
      const testing::AssertionResult shown = session::shows(s.picture(action_shot(i)), after[i]);
      if (!shown) {
        ADD_FAILURE() << "seed " << seed << ", after action " << i << ": " << shown.message();
        break;
      }
    }
    EXPECT_EQ(s.read("OUT.FNT"), m.canvas.font()) << "seed " << seed;
    EXPECT_EQ(r.count(BEEP), m.beeps)
        << "seed " << seed << ": one tone for each empty undo or redo";
  }
}

// Undo gives back what a Load and an Initialize replaced, with the file name
// and the font counted as unchanged, so undoing the Load of an untouched font
// leaves it unchanged; with changes, Load, Initialize and Quit say so in their
// questions.
TEST(extras, undo_brings_back_what_load_and_initialize_replaced_and_the_name) {
  ExtrasSession s;
  const Bytes other = session::pattern_font(5);
  s.put("other.fnt", other);
  Canvas loaded = Canvas::of_font(other);
  const bool was_set = loaded.dot[0][8] != 0;  // the top-left dot of '!'
  const std::string script =
      "key F\nkey L\ntype other.fnt\nkey Enter\nkey Esc\n" + s.shot("loaded") + "key U\n" +
      s.shot("undone") + "key Y\n" + s.shot("redone") + "key D\nkey Shift+Right\nkey " +
      (was_set ? "X" : "Z") + "\nkey Esc\nkey F\nkey L\n" + s.shot("load_question") +
      "key N\nkey I\n" + s.shot("initialize_question") + "key Y\nkey Esc\n" +
      s.shot("initialized") + "key U\n" + s.shot("back") +
      "key F\nkey S\nkey Enter\nkey Y\nkey Q\n" + s.shot("quit_question") + "key Y\n";
  const Outcome r = s.run(script);
  ASSERT_EQ(r.status, 0) << r.err;
  const Canvas builtin = Canvas::of_font(session::default_font());
  const Shot loaded_shot = s.picture("loaded");
  EXPECT_TRUE(session::shows(loaded_shot, loaded));
  EXPECT_EQ(info_line(loaded_shot), info("Char 20", "Dot 0,0", "OTHER.FNT", false));
  EXPECT_EQ(undo_field(loaded_shot), "undo 1");
  const Shot undone = s.picture("undone");
  EXPECT_TRUE(session::shows(undone, builtin));
  EXPECT_EQ(info_line(undone), info("Char 20", "Dot 0,0", "no name", false));
  EXPECT_EQ(undo_field(undone), "undo 0");
  EXPECT_TRUE(session::shows(s.picture("redone"), loaded));
  EXPECT_EQ(session::bar_row(s.picture("load_question"), 0), "Font changed. Load OK?");
  EXPECT_EQ(session::bar_row(s.picture("initialize_question"), 0),
            "Font changed. Data initialize OK?");
  EXPECT_TRUE(session::shows(s.picture("initialized"), builtin));
  loaded.dot[0][8] = was_set ? 0 : 1;
  const Shot back = s.picture("back");
  EXPECT_TRUE(session::shows(back, loaded));
  EXPECT_EQ(info_line(back), info("Char 21 !", "Dot 0,0", "OTHER.FNT", true));
  EXPECT_EQ(undo_field(back), "undo 2") << "the load, the dot; the initialize undone";
  // Save offered the name the undo gave back; the saved font has no changes.
  EXPECT_EQ(session::bar_row(s.picture("quit_question"), 0), "Quit OK?");
  EXPECT_EQ(s.read("other.fnt"), loaded.font()) << "saved over the file it came from";
  EXPECT_EQ(r.count(BEEP), 0);
}

// Save is no step of the history, and undoing an edit never changes the name:
// after a save under a new name, undo and Save again write the undone font
// into the new file and leave the original alone.
TEST(extras, a_save_under_a_new_name_survives_undo) {
  ExtrasSession s;
  const Bytes blank(752, 0);
  s.put("ORIG.FNT", blank);
  // G A puts the cursor on the top-left dot of 'A', (8, 16); two dots, the
  // save as COPY.FNT, one undo, and Save again over COPY.FNT.
  const std::string script = "key G\nkey A\nkey Enter\nkey D\nkey Z\nkey Right\nkey Z\nkey Esc\n" +
                             session::save_as("copy.fnt") + "key U\n" + s.shot("undone") +
                             "key F\nkey S\n" + s.shot("offer") + "key Enter\nkey Y\nkey Esc\n" +
                             session::QUIT;
  const Outcome r = s.run(script, session::with_args({"ORIG.FNT"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(info_line(s.picture("undone")), info("Char 41 A", "Dot 1,0", "COPY.FNT", true));
  EXPECT_EQ(session::bar_row(s.picture("offer"), 1), "filename? COPY.FNT\x7F");
  Canvas want = Canvas::of_font(blank);
  want.dot[16][8] = 1;
  EXPECT_EQ(s.read("COPY.FNT"), want.font());
  EXPECT_EQ(s.read("ORIG.FNT"), blank) << "the original is untouched";
}

// What keeps the name with the extras and what the classic editor does: Esc at
// the Load prompt and a Load that fails keep the name of the font being
// edited, as the next Save's offer shows.
TEST(extras, esc_at_the_load_prompt_and_a_failed_load_keep_the_name) {
  struct Case {
    const char* what;
    bool with_extras;
    const char* keys;
    const char* offer;
  };
  const std::string failed = "key F\nkey L\ntype missing.fnt\nkey Enter\nkey Enter\nkey Esc\n";
  const std::string short_file = "key F\nkey L\ntype short.fnt\nkey Enter\nkey Enter\nkey Esc\n";
  const std::string esc = "key F\nkey L\nkey Esc\nkey Esc\n";
  const Case cases[] = {
      {"Esc, extras", true, esc.c_str(), "filename? F.FNT\x7F"},
      {"Esc, classic", false, esc.c_str(), "filename? \x7F"},
      {"no such file, extras", true, failed.c_str(), "filename? F.FNT\x7F"},
      {"no such file, classic", false, failed.c_str(), "filename? MISSING.FNT\x7F"},
      {"short file, extras", true, short_file.c_str(), "filename? F.FNT\x7F"},
      {"short file, classic", false, short_file.c_str(), "filename? SHORT.FNT\x7F"},
  };
  for (const Case& c : cases) {
    Session s(PIXOR_BINARY);
    if (c.with_extras) s.put_text("PIXOR.CFG", EXTRAS_CFG);
    s.put("f.fnt", session::pattern_font(3));
    s.put("short.fnt", Bytes(100, 0xFF));
    const Outcome r = s.run(std::string(c.keys) + "key F\nkey S\n" + s.shot("offer") +
                                "key Esc\nkey Esc\n" + session::QUIT,
                            session::with_args({"f.fnt"}));
    ASSERT_EQ(r.status, 0) << c.what << r.err;
    EXPECT_EQ(session::bar_row(s.picture("offer"), 1), c.offer) << c.what;
  }
}

// A sample of 63 characters, the most, is offered without its last one (the
// text input takes no key once it is full); Enter on the offer keeps all 63.
TEST(extras, enter_on_a_full_sample_keeps_all_its_characters) {
  ExtrasSession s;
  const std::string text = "The quick brown fox jumps over the lazy dog, and then again: XYZ";
  ASSERT_EQ(text.size(), 64u);
  const std::string full = text.substr(0, 63);
  const std::string script = "key T\n" + session::repeat("key Backspace", 43) + "type " + full +
                             "\nkey Enter\nkey T\nkey Enter\n" + s.shot("kept") + session::QUIT;
  const Outcome r = s.run(script);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(sample_is(s.picture("kept"), Canvas::of_font(session::default_font()), full));
}

// U and Y act while the Edit menu's popup is open, as in its bar; the screen
// the popup gives back shows the font as it is then, the preview under it too.
TEST(extras, undo_and_redo_with_the_edit_popup_open) {
  ExtrasSession s;
  const Bytes font = session::pattern_font(2);
  s.put("f.fnt", font);
  const Canvas loaded = Canvas::of_font(font);
  Canvas edited = loaded;
  edited.dot[0][8] = !loaded.dot[0][8];  // the top-left dot of '!', under the popup's preview
  const std::string script = std::string("key D\nkey Shift+Right\nkey ") +
                             (loaded.dot[0][8] ? "X" : "Z") + "\nkey Esc\nkey E\nkey Enter\n" +
                             "key U\n" + s.shot("open") + "key Esc\n" + s.shot("undone") +
                             "key Enter\nkey y\nkey Esc\n" + s.shot("redone") + "key Esc\n" +
                             session::QUIT;
  const Outcome r = s.run(script, session::with_args({"f.fnt"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(session::text_at(s.picture("open"), 12, 35, 4), "Move") << "the popup stays open";
  EXPECT_TRUE(session::shows(s.picture("undone"), loaded));
  EXPECT_TRUE(session::shows(s.picture("redone"), edited));
  EXPECT_EQ(r.count(BEEP), 0);
}

TEST(extras, info_and_sample_lines_follow_the_cursor_every_dot_and_the_text) {
  ExtrasSession s;
  s.put("blank.fnt", Bytes(752, 0));
  // (35, 29): column 3, row 5 of 'T' (0x54, cell 4 of row 3).
  const std::string script = s.shot("start") + "key D\n" + point_dot(35, 29) + "key Z\n" +
                             "key Right\nkey Z\n" + s.shot("dots") +
                             "key Left\nkey Right\nkey X\n" + s.shot("one_dot") +
                             "key Left\nkey X\n" + s.shot("cleared") + "key Z\nkey Esc\nkey T\n" +
                             s.shot("prompt") + session::repeat("key Backspace", 43) +
                             "type TTT quick brown fox jumps over the lazy dog again\nkey Enter\n" +
                             s.shot("new_text") + session::QUIT;
  const Outcome r = s.run(script, session::with_args({"blank.fnt"}));
  ASSERT_EQ(r.status, 0) << r.err;
  Canvas c;
  const Shot start = s.picture("start");
  EXPECT_EQ(info_line(start), info("Char 20", "Dot 0,0", "BLANK.FNT", false));
  EXPECT_EQ(session::bar_row(start, 1), EXTRAS_MAIN_ROW);
  EXPECT_TRUE(sample_is(start, c, DEFAULT_SAMPLE)) << "nothing drawn from a blank font";
  c.dot[29][35] = c.dot[29][36] = 1;
  const Shot dots = s.picture("dots");
  EXPECT_EQ(info_line(dots), info("Char 54 T", "Dot 4,5", "BLANK.FNT", true));
  EXPECT_TRUE(sample_is(dots, c, DEFAULT_SAMPLE));
  c.dot[29][36] = 0;
  EXPECT_TRUE(sample_is(s.picture("one_dot"), c, DEFAULT_SAMPLE));
  // Clearing the last dot gives back the loaded font: no longer changed.
  c.dot[29][35] = 0;
  const Shot cleared = s.picture("cleared");
  EXPECT_EQ(info_line(cleared), info("Char 54 T", "Dot 3,5", "BLANK.FNT", false));
  EXPECT_TRUE(sample_is(cleared, c, DEFAULT_SAMPLE));
  const Shot prompt = s.picture("prompt");
  EXPECT_EQ(session::bar_row(prompt, 0), "Sample");
  EXPECT_EQ(session::bar_row(prompt, 1), std::string("text? ") + DEFAULT_SAMPLE + "\x7F");
  c.dot[29][35] = 1;
  // 63 characters, the field's most; the big row breaks before "lazy".
  EXPECT_TRUE(
      sample_is(s.picture("new_text"), c, "TTT quick brown fox jumps over the lazy dog again"));
}

TEST(extras, shift_arrows_go_to_character_and_whole_glyph_blocks) {
  ExtrasSession s;
  const Bytes font = session::pattern_font(7);
  s.put("f.fnt", font);
  // Copying "A" onto "B": G A Enter, E, C, G, Shift+Right, Enter. Then a
  // Shift+Right at the right-hand column is refused whole; Shift+Down in Dot
  // mode steps a cell; G and Esc leave the cursor.
  const std::string script =
      "key G\n" + s.shot("go_prompt") + "key A\nkey Enter\nkey E\nkey C\nkey G\n" +
      s.shot("whole") + "key Shift+Right\nkey Enter\nkey Esc\n" + s.shot("copied") +
      "key G\nkey ~\nkey Enter\nkey Shift+Right\nkey Shift+Right\nkey Right\n" + s.shot("edge") +
      "key D\nkey Shift+Up\nkey G\nkey Esc\n" + s.shot("cancelled") +
      "key G\nkey Space\nkey Enter\n" + s.shot("space") + "key Esc\n" +
      session::save_as("out.fnt") + session::QUIT;
  const Outcome r = s.run(script, session::with_args({"f.fnt"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(session::bar_row(s.picture("go_prompt"), 1), "Go to character: \x7F");
  EXPECT_EQ(session::bar_row(s.picture("whole"), 1), "Place (or Enter)");
  EXPECT_EQ(info_line(s.picture("copied")).substr(0, 18), "Char 42 B  Dot 0,0");
  EXPECT_EQ(info_line(s.picture("edge")).substr(0, 18), "Char 7F \x7F  Dot 1,0");
  EXPECT_EQ(info_line(s.picture("cancelled")).substr(0, 18), "Char 6F o  Dot 1,0");
  EXPECT_EQ(session::bar_row(s.picture("cancelled"), 0), "Dot");
  EXPECT_EQ(info_line(s.picture("space")).substr(0, 18), "Char 20    Dot 0,0");
  Bytes want = font;
  std::copy(font.begin() + 8 * (0x41 - 0x21), font.begin() + 8 * (0x42 - 0x21),
            want.begin() + 8 * (0x42 - 0x21));
  EXPECT_EQ(s.read("OUT.FNT"), want);
}

TEST(extras, invert_and_rotate_a_block_and_rotate_refuses_one_not_square) {
  ExtrasSession s;
  const Bytes font = session::pattern_font(4);
  s.put("f.fnt", font);
  // From (8, 8): Rotate of (8, 8)-(11, 11); Rotate of the 4 x 2 block
  // (11, 10)-(14, 11), refused; Invert of (14, 10)-(15, 12), ended with E;
  // Rotate cancelled with Esc.
  const std::string script = point_dot(8, 8) + "key E\n" + s.shot("edit") + "key R\n" +
                             point_dot(11, 11) + "key Enter\nkey r\n" + point_dot(14, 10) +
                             "key Enter\n" + s.shot("refused") + "key Enter\nkey I\n" +
                             point_dot(15, 12) + "key E\nkey R\nkey Esc\nkey Esc\n" +
                             session::save_as("out.fnt") + session::QUIT;
  const Outcome r = s.run(script, session::with_args({"f.fnt"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(session::bar_row(s.picture("edit"), 1), EXTRAS_EDIT_ROW);
  EXPECT_EQ(session::text_at(s.picture("refused"), 0, 10, 28), "Rotate needs a square block.");
  EXPECT_EQ(r.count(BEEP), 1);
  const Canvas start = Canvas::of_font(font);
  Canvas want = start;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) want.dot[8 + i][8 + 3 - j] = start.dot[8 + j][8 + i];
  const Canvas rotated = want;
  for (int y = 10; y <= 12; ++y)
    for (int x = 14; x <= 15; ++x) want.dot[y][x] = !rotated.dot[y][x];
  EXPECT_EQ(s.read("OUT.FNT"), want.font());
}

TEST(extras, the_key_help_closes_on_any_key_and_gives_the_screen_back_exactly) {
  ExtrasSession s;
  const std::string script = s.shot("before") + "key ?\n" + s.shot("help") + "point 300 300\n" +
                             s.shot("moved") + "key x\n" + s.shot("after") + session::QUIT;
  const Outcome r = s.run(script);
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot help = s.picture("help");
  EXPECT_EQ(session::text_at(help, 112, 76, 40), "Main menu");
  EXPECT_EQ(session::text_at(help, 112, 100, 48), "F  File     D  Dot     E  Edit     O  Option");
  EXPECT_TRUE(session::same_pixels(help, s.picture("moved"), 0, 0, 639, 479))
      << "mouse motion leaves the help open";
  EXPECT_TRUE(session::same_pixels(s.picture("before"), s.picture("after"), 0, 0, 639, 479));
}

// ? lists the keys of the place it is typed in, the design's and the extras'.
TEST(extras, the_key_help_of_each_menu_and_of_dot_mode_names_its_own_keys) {
  struct Case {
    const char* keys;  // from the main menu to the place
    const char* title;
    const char* first_keys;
  };
  const Case cases[] = {
      {"key F\n", "File menu", "L  Load     S  Save     M  Ms-dos"},
      {"key E\n", "Edit menu", "C  Copy     M  Move     H  H mirror  V  V mirror"},
      {"key O\n", "Option menu", "M  Mouse speed: Up faster, Down slower,"},
      {"key D\n", "Dot mode", "Z, Enter  set the dot    X, Shift+Enter  clear it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ExtrasSession s;
    const Outcome r = s.run(std::string(c.keys) + "key ?\n" + s.shot("help") +
                            "key Esc\nkey Esc\n" + session::QUIT);
    ASSERT_EQ(r.status, 0) << r.err;
    const Shot help = s.picture("help");
    EXPECT_EQ(session::text_at(help, 112, 76, 40), c.title);
    EXPECT_EQ(session::text_at(help, 112, 100, 52), c.first_keys);
  }
}

// With no PIXOR.CFG in the current directory the user's own file is read:
// $XDG_CONFIG_HOME/pixor/PIXOR.CFG, else ~/.config/pixor/PIXOR.CFG; one in the
// current directory wins.
TEST(extras, the_users_own_configuration_file_when_the_directory_has_none) {
  struct Case {
    const char* what;
    bool in_directory;  // a PIXOR.CFG without EXTRAS in the current directory
    bool xdg;           // XDG_CONFIG_HOME names the folder, else HOME does
    const char* row;
  };
  const Case cases[] = {
      {"XDG_CONFIG_HOME", false, true, EXTRAS_MAIN_ROW},
      {"HOME", false, false, EXTRAS_MAIN_ROW},
      {"the current directory's file wins", true, true, "File  Dot  Edit  Option"},
  };
  for (const Case& c : cases) {
    Session s(PIXOR_BINARY);
    const std::string folder = c.xdg ? "xdg/pixor" : "home/.config/pixor";
    std::filesystem::create_directories(s.path(folder));
    s.put_text(folder + "/pixor.cfg", EXTRAS_CFG);
    if (c.in_directory) s.put_text("PIXOR.CFG", "NOBEEP\n");
    const std::string xdg = c.xdg ? s.path("xdg").string() : "";
    const Outcome r =
        s.run(s.shot("main") + session::QUIT,
              session::with_env({{"XDG_CONFIG_HOME", xdg}, {"HOME", s.path("home").string()}}));
    ASSERT_EQ(r.status, 0) << c.what << r.err;
    EXPECT_EQ(session::bar_row(s.picture("main"), 1), c.row) << c.what;
  }
}

}  // namespace
