// The undo history and the document's state, driven directly: the ring keeps
// the last 1,000 steps and forgets older ones, a step that changed nothing is
// none, a new step forgets what was undone, and the changed state and the
// name reach the host only when they change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/dot_mode.h"
#include "editor/grid.h"
#include "editor/history.h"
#include "font/font.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "platform/host.h"
#include "support/state.h"

namespace {

struct Told {
  std::string name;
  int16_t changed;
};
std::vector<Told> told;
int tones = 0;

const uint8_t EMPTY_FONT[FONT_BYTES] = {};

const HostOps watching_host = [] {
  HostOps ops = host_silent;
  ops.document = [](const char* name, int16_t changed) { told.push_back({name, changed}); };
  ops.speaker = [](uint16_t hz) {
    if (hz != 0) ++tones;
  };
  return ops;
}();

class History : public testing::Test {
 protected:
  void SetUp() override {
    reset_editor_state();
    host_install(&watching_host);
    told.clear();
    tones = 0;
    gr_init();
    document_replace_font(EMPTY_FONT, "");
    document_refresh();
  }
  // One step that sets dot k of the canvas (counted along its rows).
  static void set_step(int k) {
    document_begin_step();
    dot_set(static_cast<int16_t>(k % CANVAS_WIDTH), static_cast<int16_t>(k / CANVAS_WIDTH));
    document_end_step();
  }
  static int dots_set() {
    int n = 0;
    for (int y = 0; y < CANVAS_HEIGHT; ++y)
      for (int x = 0; x < CANVAS_WIDTH; ++x) n += canvas[y * CANVAS_STRIDE + x] != 0;
    return n;
  }
};

TEST_F(History, keeps_the_last_thousand_steps_and_beeps_past_them) {
  ASSERT_EQ(history_alloc(), 1);
  const int steps = HISTORY_STEPS + 5;
  for (int k = 0; k < steps; ++k) set_step(k);
  for (int k = 0; k < HISTORY_STEPS; ++k) ASSERT_EQ(document_undo(), 1) << k;
  EXPECT_EQ(dots_set(), 5) << "the five oldest steps are forgotten, not undone";
  EXPECT_EQ(tones, 0);
  EXPECT_EQ(document_undo(), 0);
  EXPECT_EQ(tones, 1);
  for (int k = 0; k < HISTORY_STEPS; ++k) ASSERT_EQ(document_redo(), 1) << k;
  EXPECT_EQ(dots_set(), steps);
  EXPECT_EQ(document_redo(), 0);
  EXPECT_EQ(tones, 2);
}

TEST_F(History, a_step_that_changed_nothing_is_none_and_a_new_step_forgets_the_undone) {
  ASSERT_EQ(history_alloc(), 1);
  set_step(3);
  set_step(3);  // the dot was already set
  document_begin_step();
  dot_set(9, 0);
  dot_clear(9, 0);  // back as it was
  document_end_step();
  ASSERT_EQ(document_undo(), 1);
  EXPECT_EQ(dots_set(), 0);
  EXPECT_EQ(document_undo(), 0) << "only one step was kept";
  ASSERT_EQ(document_redo(), 1);
  ASSERT_EQ(document_undo(), 1);
  set_step(5);
  EXPECT_EQ(document_redo(), 0) << "the new step forgot the undone one";
}

// A name belongs only to the steps that replace the whole font: Save is no
// step, and undoing an edit never changes the name.
TEST_F(History, only_a_whole_font_step_gives_back_a_name_and_the_unchanged_font) {
  ASSERT_EQ(history_alloc(), 1);
  const uint8_t* a_font = builtin_font + FONT_FIRST_CODE * GLYPH_HEIGHT;
  document_begin_step();
  document_replace_font(a_font, "A.FNT");  // a Load of A
  document_end_step();
  set_step(0);                 // dot (0, 0) of cell 0x20, which is never saved
  set_step(CANVAS_WIDTH + 8);  // an edit of '!': dot (8, 1)
  EXPECT_EQ(document_changed(), 1);
  document_set_name("B.FNT");  // Save as B
  document_mark_clean();
  ASSERT_EQ(document_undo(), 1);
  EXPECT_STREQ(document_name(), "B.FNT") << "undoing an edit keeps the name";
  EXPECT_EQ(document_changed(), 1) << "the font differs from the one saved";
  ASSERT_EQ(document_undo(), 1);
  EXPECT_EQ(document_changed(), 1) << "dot (0, 0) is never saved: no change either way";
  ASSERT_EQ(document_undo(), 1);
  EXPECT_STREQ(document_name(), "") << "undoing the Load gives back the name from before it";
  EXPECT_EQ(document_changed(), 0) << "and the font it counted as unchanged";
  EXPECT_EQ(dots_set(), 0);
  ASSERT_EQ(document_redo(), 1);
  EXPECT_STREQ(document_name(), "A.FNT");
  EXPECT_EQ(document_changed(), 0);
  // A dot of a cell that holds no glyph makes no change.
  dot_set(127, 47);
  EXPECT_EQ(document_changed(), 0);
}

// A step keeps what it changed: a block of many dots is undone whole, as is
// one dot flipped twice in a step, which is no change at all.
TEST_F(History, a_step_of_many_dots_comes_back_whole) {
  ASSERT_EQ(history_alloc(), 1);
  document_begin_step();
  for (int k = 0; k < CANVAS_WIDTH * CANVAS_HEIGHT; k += 3) {
    dot_set(static_cast<int16_t>(k % CANVAS_WIDTH), static_cast<int16_t>(k / CANVAS_WIDTH));
  }
  document_end_step();
  const int many = dots_set();
  EXPECT_EQ(many, (CANVAS_WIDTH * CANVAS_HEIGHT + 2) / 3);
  ASSERT_EQ(document_undo(), 1);
  EXPECT_EQ(dots_set(), 0);
  ASSERT_EQ(document_redo(), 1);
  EXPECT_EQ(dots_set(), many);
}

TEST_F(History, without_its_memory_nothing_is_kept_and_undo_only_beeps) {
  set_step(1);
  EXPECT_EQ(document_undo(), 0);
  EXPECT_EQ(dots_set(), 1);
  EXPECT_EQ(tones, 1);
}

TEST_F(History, the_host_hears_of_the_changed_state_and_the_name_when_they_change) {
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].name, "");
  EXPECT_EQ(told[0].changed, 0);
  dot_set(9, 1);
  dot_set(10, 1);
  dot_clear(9, 1);
  EXPECT_EQ(document_changed(), 1);
  EXPECT_EQ(told.size(), 2u) << "one word as the font became changed, none for the other dots";
  dot_clear(10, 1);
  EXPECT_EQ(document_changed(), 0) << "the canvas is as it was";
  document_set_name("B.FNT");
  document_refresh();
  document_refresh();
  ASSERT_EQ(told.size(), 4u);
  EXPECT_EQ(told[2].changed, 0);
  EXPECT_EQ(told[3].name, "B.FNT");
}

}  // namespace
