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

// The file-browser levels: the request's extension filter is made from the
// running core, the known cores and the built-in players first.
int deferred_push_detect_core_list(struct displaylist_request *info);
int deferred_archive_open_detect_core(struct displaylist_request *info);
int deferred_archive_open(struct displaylist_request *info);
int deferred_push_default(struct displaylist_request *info);
int deferred_push_favorites_list(struct displaylist_request *info);
// These empty the target list before their file-browser push.
int deferred_playlist_list(struct displaylist_request *info);
int deferred_music_history_list(struct displaylist_request *info);
int deferred_image_history_list(struct displaylist_request *info);
int deferred_video_history_list(struct displaylist_request *info);
int deferred_push_dropdown_box_list(struct displaylist_request *info);
int deferred_push_dropdown_box_list_special(struct displaylist_request *info);
int deferred_push_dropdown_box_list_resolution(struct displaylist_request *info);

#endif
