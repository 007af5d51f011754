#ifndef VANTORO_CONTENT_HISTORY_H
#define VANTORO_CONTENT_HISTORY_H

#include <stdbool.h>

struct playlist;

// The five history playlists, opened by EVENT_CMD_HISTORY_INIT and
// written and freed by EVENT_CMD_HISTORY_DEINIT.
enum content_history_kind
{
   CONTENT_HISTORY = 0,
   CONTENT_HISTORY_FAVORITES,
   CONTENT_HISTORY_MUSIC,
   CONTENT_HISTORY_RUNTIME,
   CONTENT_HISTORY_IMAGES,
   CONTENT_HISTORY_COUNT
};

// Opens the five (after closing any open ones); false when
// "history_list_enable" is off.
bool content_history_init(void);
void content_history_deinit(void);
// NULL while that playlist is not open.
struct playlist *content_history_get(enum content_history_kind kind);

#endif
