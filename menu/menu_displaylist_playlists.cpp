#include "menu/menu_displaylist.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "configuration.h"
#include "frontend/frontend_driver.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/dir_list.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_entries.h"
#include "messages/msg_ids.h"

static bool displaylist_contains_nocase(const char *text, const char *word)
{
   std::string lower(text);
   for (char &c : lower)
      c = (char)tolower((unsigned char)c);
   return lower.find(word) != std::string::npos;
}

// The histories live beside the playlists but are no collection.
static bool displaylist_is_history(const char *name)
{
   return displaylist_contains_nocase(name, "content") && displaylist_contains_nocase(name, "history");
}

// The shortcuts the collections list offers above its playlists.
static void displaylist_collection_shortcuts(struct displaylist_request *info, const struct settings *settings)
{
   const struct
   {
      bool shown;
      msg_enum label;
      msg_enum text;
   } rows[] = {
      {settings->bools.content_show_add, MSG_SCAN_DIRECTORY, MSG_SCAN_DIRECTORY_NAME},
      {settings->bools.content_show_add, MSG_SCAN_FILE, MSG_SCAN_FILE_NAME},
      {settings->bools.content_show_favorites, MSG_GOTO_FAVORITES, MSG_GOTO_FAVORITES_NAME},
      {settings->bools.content_show_images, MSG_GOTO_IMAGES, MSG_GOTO_IMAGES_NAME},
      {settings->bools.content_show_music, MSG_GOTO_MUSIC, MSG_GOTO_MUSIC_NAME},
   };
   for (const auto &row : rows)
      if (row.shown)
         menu_list_add_entry(info->list, msg_text_get(row.text), msg_label_en(row.label), row.label, 126, 0, 0);
}

int displaylist_playlist_collections(struct displaylist_request *info, bool horizontal)
{
   const struct settings *settings = config_get_ptr();
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   if (str_is_empty(info->path))
   {
      if (frontend_driver_parse_drive_list(info->list, true) != 0)
         menu_list_add_entry(info->list, "/", "", MSG_UNKNOWN, 2, 0, 0);
      return 0;
   }
   struct string_list *items = string_list_new();
   if (!items)
      return 0;
   bool hidden = settings && settings->bools.show_hidden_files;
   if (dir_list_read(info->path, items, NULL, true, hidden, true, false) != 0)
   {
      string_list_free(items);
      return 0;
   }
   dir_list_sort(items, true);

   if (!horizontal && settings)
      displaylist_collection_shortcuts(info, settings);
   unsigned added = 0;
   for (unsigned i = 0; i < items->size && info->type_default != 2; i++)
   {
      const char *path = items->elems[i].data;
      const char *name = path_basename(path);
      if (items->elems[i].attr.i == FILE_TYPE_CODE_DIRECTORY || !strstr(name, ".lpl") || displaylist_is_history(name))
         continue;
      menu_list_add_entry(info->list, horizontal ? name : path, "", MSG_PLAYLIST_COLLECTION_ENTRY, 38, 0, 0);
      added++;
   }
   if (!horizontal && added == 0)
      menu_list_add_entry(info->list, msg_text_get(MSG_NO_PLAYLISTS_NAME), msg_label_en(MSG_NO_PLAYLISTS),
                          MSG_NO_PLAYLISTS, 124, 0, 0);
   string_list_free(items);
   return 0;
}
