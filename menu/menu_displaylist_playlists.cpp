/*
 * Fills menu lists from playlist files. displaylist_playlists_fill picks a builder by list type;
 * most builders load a file through displaylist_load_cached_playlist, may sort it in place, and
 * pass it to displaylist_parse_playlist, which adds one row per entry. The loaded playlist stays
 * in the playlist cache and the menu state, and a row carries its entry's index, through which
 * displaylist_playlist_entry_actions finds the entry again. Sorting therefore has to come before
 * the rows are added. The collections list and the playlist-to-core associations start from
 * directory listings instead, and the associations are written back to the settings.
 */
#include "menu/menu_displaylist.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "audio/audio_mixer_stream.h"
#include "config/configuration.h"
#include "content/content_history.h"
#include "content/playlist.h"
#include "dir_list_special.h"
#include "frontend/frontend_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/dir_list.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_listing.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "runloop.h"

// Entry types for the rows added here, followed by two limits. The numbers are shared with other
// lists: the quick menu gives its favorites row type 7 too, so check the readers of entry types
// before changing one.
enum
{
   PLAYLIST_ROW_TYPE = 32,    // an entry with content to run
   PLAYLIST_ROW_NO_PATH = 7,  // an entry without a content path; also the action rows
   PLAYLIST_EMPTY_TYPE = 152, // "No ... available."
   PLAYLIST_REMOVE_TYPE = 138,
   PLAYLIST_INFORMATION_TYPE = 31,
   // The base of a range: displaylist_playlist_associations adds the index of the playlist file,
   // so the third file found gets 131074.
   PLAYLIST_ASSOCIATION_TYPE = 131072,
   PLAYLIST_MAX_ENTRIES = 99999,
   // Counts the terminating zero, so a joined list may hold at most 4095 characters. It must not
   // exceed the size of the two settings arrays, or strlcpy would cut a name in
   // displaylist_store_associations.
   PLAYLIST_SETTING_SIZE = 4096
};

// Only text is lowered, so word has to be passed in lower case to match.
static bool displaylist_contains_nocase(const char *text, const char *word)
{
   std::string lower(text);
   // The cast matters for bytes above 127: where char is signed they are negative, and tolower is
   // undefined for negative values other than EOF.
   for (char &c : lower)
      c = (char)tolower((unsigned char)c);
   return lower.find(word) != std::string::npos;
}

// The histories live beside the playlists but are no collection.
static bool displaylist_is_history(const char *name)
{
   // Both words must occur: "content_music_history.lpl" counts as a history, while
   // "content_favorites.lpl" does not and stays among the collections.
   return displaylist_contains_nocase(name, "content") && displaylist_contains_nocase(name, "history");
}

// The shortcuts the collections list offers above its playlists.
static void displaylist_collection_shortcuts(struct displaylist_request *info, const struct settings *settings)
{
   // Built on each call because the shown flags are read from the current settings. The order here
   // is the order in the list, and one setting governs both scan rows.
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

// Lists the playlists in the directory info->path. The horizontal form stores bare file names and
// gets neither the shortcuts nor the "no playlists" row; the other form stores full paths. The
// result is 0 even when nothing could be read.
int displaylist_playlist_collections(struct displaylist_request *info, bool horizontal)
{
   const struct settings *settings = config_get_ptr();
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   // Without a directory the drives are offered instead, and "/" is added when the frontend cannot
   // list them.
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
   // An unreadable directory ends the work before the shortcuts are added, so the list stays
   // empty.
   if (dir_list_read(info->path, items, NULL, true, hidden, true, false) != 0)
   {
      string_list_free(items);
      return 0;
   }
   dir_list_sort(items, true);

   if (!horizontal && settings)
      displaylist_collection_shortcuts(info, settings);
   // Counts playlists only. The shortcuts are left out, so the "no playlists" row still appears
   // below them.
   unsigned added = 0;
   // A type_default of 2 stops the loop before its first pass, so no playlist is listed.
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

// The runtime log's counters of the first record of the same content and
// core, copied into entry i.
static void displaylist_playlist_sync_runtime(struct playlist *playlist, unsigned i, const struct playlist *log)
{
   const struct playlist_entry *entry = &playlist->entries[i];
   // A linear search that ends at the first match. Content path and core path must both agree,
   // because the same content run with two cores has a record for each. Without a match the entry
   // keeps its own counters.
   for (unsigned k = 0; k < log->size; k++)
   {
      const struct playlist_entry *record = &log->entries[k];
      if (!str_equal(record->path, entry->path) || !str_equal(record->core_path, entry->core_path))
         continue;
      playlist_update_runtime(playlist, i, NULL, NULL, record->runtime_hours, record->runtime_minutes,
                              record->runtime_seconds);
      return;
   }
}

// The selected entry's label names the picture the driver shows beside it.
static void displaylist_playlist_thumbnail(const struct playlist_entry *entry)
{
   struct menu_state *st = menu_state_get_ptr();
   if (st->driver && st->driver->set_thumbnail_content)
   {
      // The driver gets a copy that is freed right after the call, so the pointer is good only
      // during it. The length includes the terminating zero: "Foo" is passed with 4. If the copy
      // fails, only this call is skipped and the requests below are still sent.
      char *label = strdup(entry->label);
      if (label)
      {
         st->driver->set_thumbnail_content(st->userdata, label, strlen(label) + 1);
         free(label);
      }
   }
   // Sent after the label is set, path first and image second, so that the picture follows the
   // entry now selected and not the one before.
   menu_driver_control(MENU_REQ_UPDATE_THUMBNAIL_PATH, NULL);
   menu_driver_control(MENU_REQ_UPDATE_THUMBNAIL_IMAGE, NULL);
}

// Adds to info->count without resetting it, so a caller that tests the count zeroes it first. The
// history flag picks the row text: true gives the label with the core name, false the bare label.
// The favorites and media histories pass true as well.
int displaylist_parse_playlist(struct displaylist_request *info, struct playlist *playlist, const char *label,
                               bool history)
{
   const struct settings *settings = config_get_ptr();
   unsigned n = playlist ? playlist->size : 0;
   const struct playlist *log = content_history_get(CONTENT_HISTORY_RUNTIME);
   // Tied to the label "history", which displaylist_history passes. Under other labels the entries
   // keep the counters they were loaded with.
   bool sync = str_equal(label, "history") && log && settings && settings->bools.content_runtime_log;
   // A missing and an empty playlist are treated alike: no row, result 0, and the flag to tell the
   // caller.
   if (n == 0)
   {
      info->empty_playlist_entry = true;
      return 0;
   }
   struct menu_state *st = menu_state_get_ptr();
   // A path ending in "Foo.lpl" makes "Foo" the thumbnail system. Without a path the one set
   // before stays in force.
   if (!str_is_empty(info->path))
   {
      char system[PATH_MAX_LENGTH];
      path_copy_basename_noext(system, info->path, sizeof(system));
      menu_thumbnail_system_set(system);
   }
   const struct menu_driver *named = settings ? menu_driver_named(settings->arrays.menu_driver) : NULL;
   bool simple = named && named->simple_lists;
   for (unsigned i = 0; i < n; i++)
   {
      if (sync)
         displaylist_playlist_sync_runtime(playlist, i, log);
      const struct playlist_entry *entry = &playlist->entries[i];
      // Starts as the core name, which is the whole text of a row without a content path. Rows
      // with a path overwrite it below.
      char display[PATH_MAX_LENGTH] = "";
      if (entry->core_name)
         strlcpy(display, entry->core_name, sizeof(display));
      // Compares the menu's selected row with the entry index, which works only while row i shows
      // entry i. Histories and drivers with simple lists get no thumbnail from here.
      if (!history && i == st->selection && !str_is_empty(entry->label) && !simple)
         displaylist_playlist_thumbnail(entry);
      if (str_is_empty(entry->path))
         menu_list_add_entry(info->list, display, label, MSG_PLAYLIST_ENTRY, PLAYLIST_ROW_NO_PATH, 0, i);
      else
      {
         // With the core "Bar", the label "Foo" becomes "Foo (Bar)". Without a label, a content
         // path ending in "foo.zip" gives "foo (Bar)". The core name "DETECT" stands for no fixed
         // core and adds no suffix.
         if (!str_is_empty(entry->label))
            strlcpy(display, entry->label, sizeof(display));
         else
            path_copy_basename_noext(display, entry->path, sizeof(display));
         if (!str_is_empty(entry->core_name) && !str_equal(entry->core_name, "DETECT"))
         {
            // The copies above are bounded, so used stays below the buffer size and there is room
            // for at least the terminator; snprintf cuts a suffix that does not fit.
            size_t used = strlen(display);
            snprintf(display + used, sizeof(display) - used, " (%s)", entry->core_name);
         }
         // The content path goes where rows without one carry the list's label. The last argument
         // is the entry's index in the playlist, which later actions use to find it.
         menu_list_add_entry(info->list, history ? display : (entry->label ? entry->label : ""), entry->path,
                             MSG_PLAYLIST_ENTRY, PLAYLIST_ROW_TYPE, 0, i);
      }
      info->count++;
   }
   return 0;
}

// Replaces the loaded playlist. The old one is freed even when the new one cannot be loaded, so
// pointers to its entries are dead after the call. The cache owns the returned playlist and
// callers must not free it. path must not point into menu->db_playlist_file or the old playlist,
// as both are gone before it is read.
struct playlist *displaylist_load_cached_playlist(struct menu_handle *menu, const char *path)
{
   struct menu_state *st = menu_state_get_ptr();
   if (menu)
      *menu->db_playlist_file = '\0';
   struct playlist *old = playlist_get_cached();
   // After a load both pointers hold the same playlist, so the comparison prevents a double free.
   if (st->playlist != old)
      playlist_free(st->playlist);
   playlist_free(old);
   // Both pointers are reset before loading, so that an empty path or a failed load leaves no
   // pointer to freed memory behind.
   playlist_set_cached(NULL);
   st->playlist = NULL;
   if (str_is_empty(path))
      return NULL;
   struct playlist *playlist = playlist_init(path, PLAYLIST_MAX_ENTRIES);
   if (!playlist)
      return NULL;
   playlist_set_cached(playlist);
   st->playlist = playlist;
   // Written only after a successful load; with the clearing at the top, this field is empty
   // whenever loading failed.
   if (menu)
      strlcpy(menu->db_playlist_file, path, sizeof(menu->db_playlist_file));
   return playlist;
}

// By content path, ignoring case; entries without one keep their place
// among themselves.
static void displaylist_playlist_sort_by_path(struct playlist *playlist)
{
   // A missing path compares as "", so those entries come first. The playlist's own array is
   // reordered, and as it is also the cached one, row indexes handed out afterwards match it.
   std::stable_sort(playlist->entries, playlist->entries + playlist->size,
                    [](const struct playlist_entry &a, const struct playlist_entry &b) {
                       return strcasecmp(a.path ? a.path : "", b.path ? b.path : "") < 0;
                    });
}

// A file that cannot be loaded gives 0 and leaves info untouched; empty_playlist_entry is set only
// for a playlist that loads without entries. Callers with an empty row of their own therefore test
// info->count, which covers both cases.
int displaylist_parse_playlist_file(struct menu_handle *menu, struct displaylist_request *info, const char *label,
                                    const char *path, bool sort)
{
   struct playlist *playlist = displaylist_load_cached_playlist(menu, path);
   if (!playlist)
      return 0;
   if (sort)
      displaylist_playlist_sort_by_path(playlist);
   return displaylist_parse_playlist(info, playlist, label, true);
}

static void displaylist_playlist_empty_row(struct displaylist_request *info, msg_enum label, msg_enum text)
{
   displaylist_add_row(info, label, text, PLAYLIST_EMPTY_TYPE);
}

// The empty row appears here only when histories are switched off. For a history without entries,
// empty_playlist_entry stays true and no row is added, unlike in the favorites.
static int displaylist_history(struct menu_handle *menu, struct displaylist_request *info)
{
   const struct settings *settings = config_get_ptr();
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   if (!settings->bools.history_list_enable)
   {
      displaylist_playlist_empty_row(info, MSG_NO_HISTORY_AVAILABLE, MSG_NO_HISTORY_AVAILABLE_NAME);
      return 0;
   }
   return displaylist_parse_playlist_file(menu, info, "history", settings->paths.content_history_path, false);
}

static int displaylist_favorites(struct menu_handle *menu, struct displaylist_request *info)
{
   const struct settings *settings = config_get_ptr();
   bool sort = settings->bools.playlist_sort_alphabetical;
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   // Zeroed so that the test below sees only the rows of this playlist.
   info->count = 0;
   int result = displaylist_parse_playlist_file(menu, info, "favorites", settings->paths.content_favorites_path, sort);
   if (info->count == 0)
   {
      displaylist_playlist_empty_row(info, MSG_NO_FAVORITES_AVAILABLE, MSG_NO_FAVORITES_AVAILABLE_NAME);
      // The row just added already says that the list is empty, so the flag raised for an empty
      // playlist is taken back.
      info->empty_playlist_entry = false;
   }
   info->sort = sort;
   return result;
}

// The music and image histories: their playlist while histories are kept,
// else (or when empty) their own empty row.
static int displaylist_media_history(struct menu_handle *menu, struct displaylist_request *info, const char *label,
                                     const char *path, msg_enum empty_label, msg_enum empty_text)
{
   const struct settings *settings = config_get_ptr();
   int result = 0;
   info->count = 0;
   // With histories off the file is not loaded at all, so the cached playlist stays the one from
   // before.
   if (settings->bools.history_list_enable)
      result = displaylist_parse_playlist_file(menu, info, label, path, false);
   if (!settings->bools.history_list_enable || info->count == 0)
   {
      displaylist_playlist_empty_row(info, empty_label, empty_text);
      info->empty_playlist_entry = false;
   }
   return result;
}

// A collection: the playlist of dir joined with name, its entries shown by
// their own labels.
static int displaylist_collection(struct menu_handle *menu, struct displaylist_request *info, const char *dir,
                                  const char *name, bool sort_by_label)
{
   const struct settings *settings = config_get_ptr();
   char path[PATH_MAX_LENGTH];
   path_join(path, dir, name, sizeof(path));
   struct playlist *playlist = displaylist_load_cached_playlist(menu, path);
   if (!playlist)
      return 0;
   // Without the setting the entries keep the order of the file. The database list uses
   // playlist_qsort, the horizontal tabs the order by content path.
   if (settings->bools.playlist_sort_alphabetical)
   {
      if (sort_by_label)
         playlist_qsort(playlist);
      else
         displaylist_playlist_sort_by_path(playlist);
   }
   return displaylist_parse_playlist(info, playlist, "collection", false);
}

static int displaylist_database_playlist(struct menu_handle *menu, struct displaylist_request *info)
{
   const struct settings *settings = config_get_ptr();
   // These two names lead to files with configured paths of their own; other names are looked up
   // in the playlist directory.
   if (str_equal(info->path, "content_history.lpl"))
      return displaylist_history(menu, info);
   if (str_equal(info->path, "content_favorites.lpl"))
      return displaylist_favorites(menu, info);
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   info->sort = settings->bools.playlist_sort_alphabetical;
   return displaylist_collection(menu, info, settings->paths.playlist_directory, info->path, true);
}

// The playlist of the horizontal-menu tab selected beyond the driver's
// fixed tabs.
static int displaylist_horizontal(struct menu_handle *menu, struct displaylist_request *info)
{
   const struct settings *settings = config_get_ptr();
   struct menu_state *st = menu_state_get_ptr();
   const struct menu_driver *driver = st->driver;
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   info->sort = settings->bools.playlist_sort_alphabetical;
   size_t selection = driver && driver->list_get_selection ? driver->list_get_selection(st->userdata) : 0;
   // Here size is the index of the last fixed tab, so with size 5 the selection 6 gives entry 0
   // and 7 gives entry 1. The subtraction is unsigned: a selection of 5 or less would wrap to a
   // huge index, so this list is meant only for tabs beyond the fixed ones.
   size_t size = driver && driver->list_get_size ? driver->list_get_size(st->userdata, 2) : 0;
   const struct file_list_entry *entry =
      driver && driver->list_get_entry
         ? (const struct file_list_entry *)driver->list_get_entry(st->userdata, 1, (unsigned)(selection - size - 1))
         : NULL;
   // A tab without an entry is an error, -1, while an entry without a path is just an empty list,
   // 0.
   if (!entry)
      return -1;
   if (str_is_empty(entry->path))
      return 0;
   char system[PATH_MAX_LENGTH];
   path_copy_basename_noext(system, entry->path, sizeof(system));
   menu_thumbnail_system_set(system);
   return displaylist_collection(menu, info, settings->paths.playlist_directory, entry->path, false);
}

// The actions on the playlist entry whose row was confirmed.
static void displaylist_playlist_entry_actions(struct menu_handle *menu, struct displaylist_request *info)
{
   const struct settings *settings = config_get_ptr();
   const auto &b = settings->bools;
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   // The index refers to the cached playlist in its present order. If it is out of range or
   // nothing is cached, entry is NULL and the rows that need its data are left out.
   unsigned i = (unsigned)menu->rpl_entry_selection_ptr;
   const struct playlist *playlist = playlist_get_cached();
   const struct playlist_entry *entry = playlist && i < playlist->size ? &playlist->entries[i] : NULL;

   const char *content = frontend_path_get(FRONTEND_PATH_CONTENT);
   // The entry counts as running when a real core is loaded and the deferred path equals the path
   // of the loaded content; the quick menu then replaces the actions below.
   bool running = runloop_get_current_core_type() != CORE_TYPE_DUMMY && !str_is_empty(content) &&
                  str_equal(menu->deferred_path, content);
   if (running)
      displaylist_quick_menu(info);
   else
   {
      const char *path = entry ? entry->path : NULL;
      if (path && audio_driver_mixer_extension_supported(path_get_extension(path)))
      {
         menu_list_add_entry(info->list, msg_text_get(MSG_AUDIO_ADD_TO_MIXER_NAME),
                             msg_label_en(MSG_AUDIO_ADD_TO_MIXER), MSG_AUDIO_ADD_TO_MIXER, PLAYLIST_ROW_NO_PATH, 0, i);
         menu_list_add_entry(info->list, msg_text_get(MSG_AUDIO_ADD_TO_MIXER_AND_PLAY_NAME),
                             msg_label_en(MSG_AUDIO_ADD_TO_MIXER_AND_PLAY), MSG_AUDIO_ADD_TO_MIXER_AND_PLAY,
                             PLAYLIST_ROW_NO_PATH, 0, i);
      }
      menu_list_add_entry(info->list, msg_text_get(MSG_PLAYLIST_ENTRY_RUN_NAME), msg_label_en(MSG_PLAYLIST_ENTRY_RUN),
                          MSG_PLAYLIST_ENTRY_RUN, PLAYLIST_ROW_NO_PATH, 0, i);
      // Kiosk mode hides renaming, removing and resetting the core, but leaves running and adding
      // to the favorites.
      if (b.playlist_entry_rename && !b.kiosk_mode_enable)
         menu_list_add_entry(info->list, msg_text_get(MSG_RENAME_ENTRY_NAME), msg_label_en(MSG_RENAME_ENTRY),
                             MSG_RENAME_ENTRY, PLAYLIST_ROW_NO_PATH, 0, i);
      if (b.playlist_entry_remove && !b.kiosk_mode_enable)
         displaylist_add_row(info, MSG_DELETE_ENTRY, MSG_DELETE_ENTRY_NAME, PLAYLIST_REMOVE_TYPE);
      if (b.quick_menu_show_add_to_favorites)
         displaylist_add_row(info, MSG_FAVORITES_ADD_PLAYLIST, MSG_FAVORITES_ADD_PLAYLIST_NAME, PLAYLIST_ROW_NO_PATH);
      if (b.quick_menu_show_reset_core_association && !b.kiosk_mode_enable)
         displaylist_add_row(info, MSG_RESET_CORE_ASSOCIATION_ENTRY, MSG_RESET_CORE_ASSOCIATION_ENTRY_NAME,
                             PLAYLIST_ROW_NO_PATH);
   }

   // The information row follows either set of rows. Its setting is consulted only while the entry
   // is running.
   if (!entry || str_is_empty(entry->db_name) || (running && !b.quick_menu_show_information))
      return;
   char name[PATH_MAX_LENGTH];
   path_copy_basename_noext(name, entry->db_name, sizeof(name));
   char database[PATH_MAX_LENGTH];
   // A db_name of "Foo.lpl" leads to "Foo.kedb" in the database directory, and the row is added
   // only if that file exists.
   path_join_ext(database, settings->paths.content_database_path, name, ".kedb");
   if (file_stream_exists(database))
      menu_list_add_entry(info->list, entry->label ? entry->label : "", database, MSG_INFORMATION,
                          PLAYLIST_INFORMATION_TYPE, 0, i);
}

// Returns whether the type is handled here. The video history and the entry actions do not write
// *result, so the caller has to initialise it. The playlist, video, music and image lists add rows
// without clearing the list first.
bool displaylist_playlists_fill(enum displaylist_type type, struct displaylist_request *info, int *result)
{
   const struct settings *settings = config_get_ptr();
   struct menu_handle *menu = menu_state_get_ptr()->handle;
   switch (type)
   {
      case DL_HISTORY:
         *result = displaylist_history(menu, info);
         return true;
      case DL_FAVORITES:
         *result = displaylist_favorites(menu, info);
         return true;
      case DL_PLAYLIST:
      {
         bool sort = settings->bools.playlist_sort_alphabetical;
         *result =
            displaylist_parse_playlist_file(menu, info, path_basename(info->path ? info->path : ""), info->path, sort);
         info->sort = sort;
         return true;
      }
      case DL_VIDEO_HISTORY:
         info->count = 0;
         displaylist_playlist_empty_row(info, MSG_NO_VIDEOS_AVAILABLE, MSG_NO_VIDEOS_AVAILABLE_NAME);
         info->empty_playlist_entry = false;
         return true;
      case DL_MUSIC_HISTORY:
         *result = displaylist_media_history(menu, info, "music_history", settings->paths.content_music_history_path,
                                             MSG_NO_MUSIC_AVAILABLE, MSG_NO_MUSIC_AVAILABLE_NAME);
         return true;
      case DL_IMAGES_HISTORY:
         *result = displaylist_media_history(menu, info, "images_history", settings->paths.content_image_history_path,
                                             MSG_NO_IMAGES_AVAILABLE, MSG_NO_IMAGES_AVAILABLE_NAME);
         return true;
      case DL_DATABASE_PLAYLIST:
         *result = displaylist_database_playlist(menu, info);
         return true;
      case DL_HORIZONTAL:
         *result = displaylist_horizontal(menu, info);
         return true;
      case DL_PLAYLIST_ENTRY_ACTIONS:
         displaylist_playlist_entry_actions(menu, info);
         return true;
      default:
         return false;
   }
}

// Joins the first count pieces of list with ";".
static std::string displaylist_join_pieces(const struct string_list *list, unsigned count)
{
   std::string joined;
   // Empty pieces still get their separator, so later pieces keep their position. A count beyond
   // the list's size is harmless because the shorter list simply ends.
   for (unsigned i = 0; list && i < count && i < list->size; i++)
   {
      if (i > 0)
         joined += ';';
      joined += list->elems[i].data;
   }
   return joined;
}

// Stores both lists back. A pair that does not fit either setting is left
// out whole, with every pair after it: a cut name would pair the wrong
// cores on the next read.
static void displaylist_store_associations(struct settings *settings, const struct string_list *names,
                                           const struct string_list *cores)
{
   unsigned count = std::max(names->size, cores->size);
   std::string joined_names = displaylist_join_pieces(names, count);
   std::string joined_cores = displaylist_join_pieces(cores, count);
   // Pairs are dropped from the end, one per pass, until both strings fit. If the names need 4100
   // characters and the cores 300, the last piece leaves both lists, which keeps them aligned.
   while (count > 0 && (joined_names.size() >= PLAYLIST_SETTING_SIZE || joined_cores.size() >= PLAYLIST_SETTING_SIZE))
   {
      count--;
      joined_names = displaylist_join_pieces(names, count);
      joined_cores = displaylist_join_pieces(cores, count);
   }
   strlcpy(settings->arrays.playlist_names, joined_names.c_str(), sizeof(settings->arrays.playlist_names));
   strlcpy(settings->arrays.playlist_cores, joined_cores.c_str(), sizeof(settings->arrays.playlist_cores));
}

// Adds one row per playlist file and brings the two ";" lists in the settings up to date on the
// way. Piece k of the names belongs to piece k of the cores, and each step below keeps that
// pairing. Without playlist files the settings stay as they are.
void displaylist_playlist_associations(struct displaylist_request *info)
{
   struct settings *settings = config_get_ptr();
   struct string_list *files = dir_list_new_special(settings->paths.playlist_directory, DIR_LIST_PLAYLISTS, NULL);
   if (!files || files->size == 0)
   {
      string_list_free(files);
      return;
   }
   struct string_list *names = string_split(settings->arrays.playlist_names, ";");
   struct string_list *cores = string_split(settings->arrays.playlist_cores, ";");
   if (!names || !cores)
   {
      string_list_free(names);
      string_list_free(cores);
      string_list_free(files);
      return;
   }
   union string_list_elem_attr attr = {};
   for (unsigned j = 0; j < files->size; j++)
   {
      const char *name = path_basename(files->elems[j].data);
      char core[PATH_MAX_LENGTH];
      if (!menu_playlist_core_path_by_name(name, core))
         strlcpy(core, "DETECT", sizeof(core));
      // The position is counted from 1 and 0 means not found, hence the found - 1 below.
      unsigned found = string_list_find(names, name);
      if (found > 0)
      {
         // The cores may have fewer pieces than the names (an edited
         // file): the missing ones are filled in first.
         while (cores->size < found)
            string_list_append(cores, "DETECT", attr);
         string_list_set(cores, found - 1, core);
      }
      else
      {
         // The new pair goes at the names' end: pieces the cores lack are
         // filled in, a core without a name is given this one.
         while (cores->size < names->size)
            string_list_append(cores, "DETECT", attr);
         // With 2 names and 3 cores, the third core is overwritten. With 2 names and 1 core, one
         // "DETECT" was filled in above and the core is appended. Both ways the new core ends up
         // at index 2.
         if (cores->size > names->size)
            string_list_set(cores, names->size, core);
         else
            string_list_append(cores, core, attr);
         // Appended last, because names->size served as the index of the new pair until now.
         string_list_append(names, name, attr);
      }
      char display[PATH_MAX_LENGTH];
      path_copy_basename_noext(display, name, sizeof(display));
      menu_list_add_entry(info->list, display, name, MSG_PLAYLIST_ENTRY, PLAYLIST_ASSOCIATION_TYPE + j, 0, 0);
   }
   displaylist_store_associations(settings, names, cores);
   string_list_free(names);
   string_list_free(cores);
   string_list_free(files);
}
