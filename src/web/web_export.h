// The page's font exports and its live preview (web_export.cpp); the page
// reaches the exports through the web_export_* and web_file_kind calls.
#pragma once

// Tells the page when the font on the canvas differs from the one its
// preview last showed; called at each frame presented.
void web_preview_check();
