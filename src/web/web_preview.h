// The page's live preview (web_preview.cpp): the program tells the page when
// the font on the canvas changes and hands it that font, which the page's
// export module sets as a TrueType font.
#pragma once

// Tells the page when the font on the canvas differs from the one its
// preview last showed; called at each frame presented.
void web_preview_check();
