// Resets everything up to the editor's modules, with a clear scratch buffer of
// the test's own.
#include <cstring>

#include "editor/block.h"
#include "editor/document.h"
#include "editor/grid.h"
#include "editor/history.h"
#include "editor/info.h"
#include "editor/zoom.h"
#include "support/state.h"

namespace {
uint8_t test_scratch[SCRATCH_BYTES];
}  // namespace

void reset_editor_state() {
  reset_font_state();
  grid_reset_state();
  block_reset_state();
  history_reset_state();
  info_reset_state();
  zoom_reset_state();
  document_reset_state();
  std::memset(test_scratch, 0, sizeof test_scratch);
  block.scratch = test_scratch;
}
