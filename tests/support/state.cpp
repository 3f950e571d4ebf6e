// Resets every module of the program and of the platform layer, so that no
// state leaks from one test into the next.
#include "support/state.h"
#include "app/main.h"

void reset_program_state() {
  reset_program_modules();  // every module the program has, the app's included
  reset_editor_state();     // the levels below again, with the test's own buffers
}
