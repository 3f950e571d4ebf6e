// The extras' key help: ? in a menu or in Dot mode lists every key of that
// place over the editor area.
#pragma once

enum class KeysPlace : int { main_menu, file_menu, edit_menu, option_menu, dot_mode };

// Shows the place's keys until any key or button, then gives the editor area back.
void keys_help_show(KeysPlace place);
