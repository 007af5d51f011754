/*
 * Keeps one open playlist per history kind in a static array indexed by kind. Opening takes paths
 * and size from the settings; closing writes each open list to its file before freeing it. Since
 * opening begins with closing, a repeated init saves the lists in memory and then opens them
 * again. Callers only borrow a list: a pointer from content_history_get is dead after the next
 * init or deinit.
 */
#include "content/content_history.h"

#include "config/configuration.h"
#include "content/playlist.h"
#include "kelora-common/log/log.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

static struct playlist *content_history_lists[CONTENT_HISTORY_COUNT];

static const char *content_history_path(const struct settings *settings, unsigned kind)
{
   switch (kind)
   {
      case CONTENT_HISTORY:
         return settings->paths.content_history_path;
      case CONTENT_HISTORY_FAVORITES:
         return settings->paths.content_favorites_path;
      case CONTENT_HISTORY_MUSIC:
         return settings->paths.content_music_history_path;
      case CONTENT_HISTORY_RUNTIME:
         return settings->paths.content_runtime_path;
      default:
         return settings->paths.content_image_history_path;
   }
}

bool content_history_init(void)
{
   const struct settings *settings = config_get_ptr();
   // Runs before the setting is checked, so an init with history turned off still saves and closes
   // open lists.
   content_history_deinit();
   if (!settings || !settings->bools.history_list_enable)
      return false;
   for (unsigned kind = 0; kind < CONTENT_HISTORY_COUNT; kind++)
   {
      const char *path = content_history_path(settings, kind);
      log_info("%s: [%s].\n", msg_text_get(MSG_LOADING_HISTORY_FILE), path);
      content_history_lists[kind] = playlist_init(path, settings->uints.content_history_size);
   }
   return true;
}

void content_history_deinit(void)
{
   for (unsigned kind = 0; kind < CONTENT_HISTORY_COUNT; kind++)
   {
      struct playlist *list = content_history_lists[kind];
      if (!list)
         continue;
      if (kind == CONTENT_HISTORY_RUNTIME)
         playlist_write_runtime_file(list);
      else
         playlist_write_file(list);
      playlist_free(list);
      content_history_lists[kind] = NULL;
   }
}

struct playlist *content_history_get(enum content_history_kind kind)
{
   // The unsigned cast turns a negative kind into a large number, so one comparison rejects both
   // ends.
   return (unsigned)kind < CONTENT_HISTORY_COUNT ? content_history_lists[kind] : NULL;
}
