// The program's side of the page's file list and live preview (web_fonts.cpp);
// the page reaches it through the web_file_* and web_preview_* calls.
#pragma once

// Tells the page when the font on the canvas differs from the one its
// preview last showed; called at each frame presented.
void web_preview_check();
