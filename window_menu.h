#ifndef VANTORO_WINDOW_MENU_H
#define VANTORO_WINDOW_MENU_H

#include <stdbool.h>

// The main window's menu commands and the files dropped on it: the
// window procedure hands them over (gfx/common/win32_common.h), and they
// load content and send the program's commands.

// The open-file dialog over window; filename (4096 bytes) receives the
// chosen path in UTF-8. filter is label and pattern, NUL-separated.
bool win32_browser(void *window, char *filename, const char *filter, const char *title);

// The window menu's commands (the low 16 bits of the command message); 0.
int win32_menu_command(void *window, unsigned command);

// A file dropped on window or chosen from its menu: picks a core that can
// open it (asking over window when several can) and loads it.
bool win32_load_content_with_core_pick(void *window, const char *path);

// Hands the window procedure the two handlers above.
void window_menu_install(void);

#endif
