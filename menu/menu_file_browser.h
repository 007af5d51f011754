#ifndef MENU_MENU_FILE_BROWSER_H
#define MENU_MENU_FILE_BROWSER_H

#include <stdbool.h>

// The file browser: a list of the entries of a folder or of the members of
// an archive, typed so that their rows get the right actions.

struct displaylist_request;

// How the next file-browser list is built; the ok actions choose it.
enum menu_file_browser_mode_kind
{
   MENU_FILE_BROWSER_PLAIN = 0,
   MENU_FILE_BROWSER_CHOOSE_DIRECTORY = 1,
   MENU_FILE_BROWSER_SCAN_DIRECTORY = 2,
   MENU_FILE_BROWSER_SUBSYSTEM = 5,
   MENU_FILE_BROWSER_IMAGES = 6,   // pictures open as pictures, never in the viewer
   MENU_FILE_BROWSER_FONTS = 7,    // every file is a font
   MENU_FILE_BROWSER_PLAYLISTS = 8 // every file is a playlist collection
};

unsigned menu_file_browser_mode(void);
void menu_file_browser_mode_set(unsigned mode);
// Back to the plain mode; returns x, so a caller can reset on its way out.
int menu_file_browser_mode_reset(int x);

// Appends to info->list the rows of info->path (a folder, or an archive by
// its extension) as the current mode and list type build them: the
// entries, sorted folders first, or one row saying why there are none;
// a folder's list starts with the row to its parent. Nothing without a
// request or a list.
void menu_file_browser_fill(struct displaylist_request *info, unsigned type);

#endif
