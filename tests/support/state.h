// Fixtures shared by the test binaries: putting every module of the program and
// the platform back to its start values, and the three work buffers.
#pragma once

// Start values everywhere, no host installed, work buffers allocated and clear.
void reset_program_state();
