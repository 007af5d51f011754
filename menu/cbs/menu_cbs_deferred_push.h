#ifndef MENU_CBS_MENU_CBS_DEFERRED_PUSH_H
#define MENU_CBS_MENU_CBS_DEFERRED_PUSH_H

#include "menu/menu_displaylist.h"

// The deferred-push callbacks: each builds the list of the level being
// entered or refreshed into the request it receives. 0 when the list was
// built, -1 otherwise.

// Replaces a text of the request by an owned copy of text (NULL clears it).
void deferred_push_set_text(char **field, const char *text);
// Fills the request with list type and finishes it.
int deferred_push_displaylist(struct displaylist_request *info, enum displaylist_type type);

// How a file-browser level makes its extension filter.
enum deferred_browser_kind
{
   DEFERRED_BROWSER_ARCHIVE_DETECT_CORE = 0, // an archive's members, for any known core
   DEFERRED_BROWSER_ARCHIVE = 1,             // an archive's members, for the running core
   DEFERRED_BROWSER_DEFAULT = 2,
   DEFERRED_BROWSER_DETECT_CORE = 3 // files for any known core
};

// A file-browser level: the request's extension filter is made from the
// running core, the known cores and the built-in players, then the list
// type is filled and finished. With clear, the target list is emptied
// first.
int deferred_push_filebrowser(struct displaylist_request *info, enum deferred_browser_kind kind,
                              enum displaylist_type type, bool clear);

#endif
