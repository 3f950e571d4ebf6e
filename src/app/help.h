// The extras' key help, shown over the editor area from the main menu.
#pragma once

// Shows the extra keys until any key or button, then gives the editor area back.
void help_show();
