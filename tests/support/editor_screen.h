// Checks that the editor area on the screen (y >= 20) is exactly what a fresh
// redraw_editor of the current canvas draws, with the pointer at the cursor:
// no frame, stray pointer or wrong dot left behind by a command.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

// Snapshots the four planes, redraws the editor into cleared video memory,
// compares the two pictures from y = 20 down, and then puts the snapshot, the
// adapter's registers, the pointer's state and the text colour back, so a test
// can go on after the check. Needs the 640 x 480 mode (gr_init) and the canvas.
// The failure message names the number of differing pixels and the first few.
// It adds to the adapter's access counts, so take counts before or after it.
::testing::AssertionResult editor_area_matches_redraw();

// What every block command leaves behind: the cursor on dot (x, y), no
// selection, the whole canvas as bounds, and an editor area that a fresh
// redraw with the pointer at the cursor gives.
void expect_clean_end(int16_t x, int16_t y);

// Starts the editor as the program's start-up does, after the buffers: the
// graphics mode, the mouse, the cursor on dot (0, 0), the built-in font in the
// canvas, and the editor drawn with the pointer.
void start_editor_on_default_font();
