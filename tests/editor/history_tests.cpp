// The undo history and the document's state, driven directly: the ring keeps
// the last 1,000 steps and forgets older ones, a step that changed nothing is
// none, a new step forgets what was undone, and the changed state and the
// name reach the host only when they change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/dot_mode.h"
#include "editor/grid.h"
#include "editor/history.h"
#include "font/font.h"
#include "gfx/display.h"
#include "platform/host.h"
#include "support/state.h"

namespace {

struct Told {
  std::string name;
  int16_t changed;
};
std::vector<Told> told;
int tones = 0;

const HostOps watching_host = [] {
  HostOps ops = host_silent;
  ops.document = [](const char* name, int16_t changed) { told.push_back({name, changed}); };
  ops.speaker = [](uint16_t hz) {
    if (hz != 0) ++tones;
  };
  return ops;
}();

char name[DOCUMENT_NAME_BYTES] = "";

class History : public testing::Test {
 protected:
  void SetUp() override {
    reset_editor_state();
    host_install(&watching_host);
    told.clear();
    tones = 0;
    std::snprintf(name, sizeof name, "%s", "");
    gr_init();
    document_attach_name(name);
    document_mark_clean();
  }
  // One step that sets dot k of the canvas (counted along its rows).
  static void set_step(int k) {
    history_begin();
    dot_set(static_cast<int16_t>(k % CANVAS_WIDTH), static_cast<int16_t>(k / CANVAS_WIDTH));
    history_end();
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
  for (int k = 0; k < HISTORY_STEPS; ++k) ASSERT_EQ(history_undo(), 1) << k;
  EXPECT_EQ(dots_set(), 5) << "the five oldest steps are forgotten, not undone";
  EXPECT_EQ(tones, 0);
  EXPECT_EQ(history_undo(), 0);
  EXPECT_EQ(tones, 1);
  for (int k = 0; k < HISTORY_STEPS; ++k) ASSERT_EQ(history_redo(), 1) << k;
  EXPECT_EQ(dots_set(), steps);
  EXPECT_EQ(history_redo(), 0);
  EXPECT_EQ(tones, 2);
}

TEST_F(History, a_step_that_changed_nothing_is_none_and_a_new_step_forgets_the_undone) {
  ASSERT_EQ(history_alloc(), 1);
  set_step(3);
  set_step(3);  // the dot was already set
  history_begin();
  dot_set(9, 0);
  dot_clear(9, 0);  // back as it was
  history_end();
  ASSERT_EQ(history_undo(), 1);
  EXPECT_EQ(dots_set(), 0);
  EXPECT_EQ(history_undo(), 0) << "only one step was kept";
  ASSERT_EQ(history_redo(), 1);
  ASSERT_EQ(history_undo(), 1);
  set_step(5);
  EXPECT_EQ(history_redo(), 0) << "the new step forgot the undone one";
  // The name is part of a step, and comes back with it.
  history_begin();
  std::snprintf(name, sizeof name, "%s", "A.FNT");
  history_end();
  ASSERT_EQ(history_undo(), 1);
  EXPECT_STREQ(name, "");
  ASSERT_EQ(history_redo(), 1);
  EXPECT_STREQ(name, "A.FNT");
}

TEST_F(History, without_its_memory_nothing_is_kept_and_undo_only_beeps) {
  set_step(1);
  EXPECT_EQ(history_undo(), 0);
  EXPECT_EQ(dots_set(), 1);
  EXPECT_EQ(tones, 1);
}

TEST_F(History, the_host_hears_of_the_changed_state_and_the_name_when_they_change) {
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].name, "");
  EXPECT_EQ(told[0].changed, 0);
  dot_set(1, 1);
  dot_set(2, 1);
  dot_clear(1, 1);
  EXPECT_EQ(document_changed(), 1);
  EXPECT_EQ(told.size(), 2u) << "one word as the font became changed, none for the other dots";
  dot_clear(2, 1);
  EXPECT_EQ(document_changed(), 0) << "the canvas is as it was";
  std::snprintf(name, sizeof name, "%s", "B.FNT");
  document_refresh();
  document_refresh();
  ASSERT_EQ(told.size(), 4u);
  EXPECT_EQ(told[2].changed, 0);
  EXPECT_EQ(told[3].name, "B.FNT");
}

}  // namespace
