/*
 * Builds a numbered menu list and then shows it, in two steps that share one request.
 * displaylist_fill offers the number to the menu driver, then to the cases here and the list
 * families, and turns the chosen ending into flags on the request. displaylist_finish acts on
 * those flags, so it must follow a fill that returned true. A single pending entry can wait in
 * static storage for the next finish to put it on top.
 */
#include "menu/menu_displaylist.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "frontend/ui_companion_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_dialog.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "messages/msg_ids.h"

// How a list's case ends: which of push, refresh_indices and
// reset_selection it sets.
enum displaylist_tail
{
   // Separate bits, so endings combine: NORMAL is 1 | 2 = 3, and adding RESET gives 7, which
   // raises all three flags.
   DL_TAIL_NONE = 0,
   DL_TAIL_PUSH = 1,
   DL_TAIL_REFRESH = 2,
   DL_TAIL_RESET = 4,
   DL_TAIL_NORMAL = DL_TAIL_PUSH | DL_TAIL_REFRESH
};

// There is one slot, so filling it again before a finish replaces the waiting entry. It starts
// zeroed, with an empty display text, so nothing is pending at first.
static struct displaylist_pending_entry displaylist_pending;

struct displaylist_pending_entry *displaylist_pending_first_entry(void)
{
   return &displaylist_pending;
}

void displaylist_request_free_texts(struct displaylist_request *info)
{
   // The array holds the fields' addresses, so the loop clears the request's own pointers and a
   // second call only frees NULL, which does nothing.
   char **texts[] = {&info->path, &info->path_b, &info->path_c, &info->exts, &info->label};
   for (char **text : texts)
   {
      free(*text);
      *text = NULL;
   }
}

// Replaces an owned text of the request by a copy of text.
static void displaylist_set_text(char **field, const char *text)
{
   // The old text is freed before the copy is made, so text must not point into *field.
   free(*field);
   *field = text ? strdup(text) : NULL;
}

// Lists 4, 5, 8, 21 to 26 and 130: the one row the request describes.
static void displaylist_single_entry(struct displaylist_request *info)
{
   menu_list_add_entry(info->list, info->path, info->label, 0, info->type, info->selection, 0);
}

// The placeholder of a level the driver or a dialog draws itself.
static void displaylist_generic(struct displaylist_request *info, bool nav_clear)
{
   struct menu_list_context context = {};
   menu_list_cache(&context);
   displaylist_single_entry(info);
   // DL_GENERIC_KEEP_SELECTION comes here with nav_clear false and so does not ask the finish step
   // for a navigation clear.
   if (nav_clear)
      info->nav_clear = true;
   info->set_entries_refresh = true;
}

// The cases this builder holds itself; false for a list number whose case
// belongs to a list family not built yet (it builds nothing).
static bool displaylist_fill_case(enum displaylist_type type, struct displaylist_request *info, unsigned *tail,
                                  int *result)
{
   switch (type)
   {
      case DL_SINGLE_ENTRY:
         displaylist_single_entry(info);
         *tail = DL_TAIL_NONE;
         return true;
      case DL_HELP:
         displaylist_single_entry(info);
         menu_help_pending_clear(0);
         *tail = DL_TAIL_NONE;
         return true;
      case DL_GENERIC:
      case DL_GENERIC_FILE_SELECT:
      case DL_GENERIC_SCAN_DIRECTORY:
      case DL_GENERIC_DIRECTORY:
      case DL_GENERIC_CORES_DIRECTORY:
      case DL_GENERIC_DOWNLOADS:
      case DL_GENERIC_PLAYLISTS:
         displaylist_generic(info, true);
         *tail = DL_TAIL_NONE;
         return true;
      case DL_GENERIC_KEEP_SELECTION:
         displaylist_generic(info, false);
         *tail = DL_TAIL_NONE;
         return true;
      case DL_NONE_96:
      case DL_MANAGEMENT:
         *tail = DL_TAIL_NONE;
         return true;
      case DL_NETPLAY_SUBLIST:
         // No row is added after the clear, yet push is set, so the finish step still calls the
         // driver's populate_entries.
         menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
         *tail = DL_TAIL_PUSH;
         return true;
      case DL_PLAYLIST_COLLECTIONS:
      case DL_PLAYLIST_COLLECTIONS_HORIZONTAL:
         *result = displaylist_playlist_collections(info, type == DL_PLAYLIST_COLLECTIONS_HORIZONTAL);
         *tail = DL_TAIL_NORMAL;
         return true;
      default:
         break;
   }
   // The families are asked in turn, and the first that accepts type ends the search. One that is
   // not handed result cannot record a failure, so the 0 from displaylist_fill stands.
   if (displaylist_playlists_fill(type, info, result))
   {
      *tail = DL_TAIL_NORMAL;
      return true;
   }
   if (displaylist_database_fill(type, info, result))
   {
      *tail = type == DL_DATABASE_ENTRY ? DL_TAIL_PUSH : DL_TAIL_NORMAL;
      return true;
   }
   bool options_push_only = false;
   if (displaylist_options_fill(type, info, &options_push_only))
   {
      *tail = options_push_only ? DL_TAIL_PUSH : DL_TAIL_NORMAL;
      // A stream's and a music file's actions open on their first row.
      if (type == DL_MIXER_STREAM_ACTIONS || type == DL_MUSIC_ACTIONS)
         *tail |= DL_TAIL_RESET;
      return true;
   }
   bool info_push_only = false;
   if (displaylist_info_fill(type, info, &info_push_only))
   {
      *tail = info_push_only ? DL_TAIL_PUSH : DL_TAIL_NORMAL;
      return true;
   }
   if (displaylist_files_fill(type, info))
   {
      *tail = DL_TAIL_NORMAL;
      return true;
   }
   // The tail keeps its initial DL_TAIL_NONE here, so any flag these lists end with has to be put
   // on the request by their builders or the caller.
   if (displaylist_cores_fill(type, info) || displaylist_downloads_fill(type, info, result))
      return true;
   bool menu_push_only = false;
   if (displaylist_menus_fill(type, info, &menu_push_only))
   {
      *tail = menu_push_only ? DL_TAIL_PUSH : DL_TAIL_NORMAL;
      return true;
   }
   if (displaylist_settings_fill(type, info, result))
   {
      bool push_only = type == DL_SETTINGS_ALL || type == DL_INPUT_HOTKEY_BINDS || type == DL_RECORDING_SETTINGS ||
                       type == DL_PLAYLIST_SETTINGS;
      *tail = push_only ? DL_TAIL_PUSH : DL_TAIL_NORMAL;
      return true;
   }
   return false;
}

bool displaylist_fill(enum displaylist_type type, struct displaylist_request *info)
{
   struct menu_handle *menu = NULL;
   if (!info || !menu_driver_control(MENU_REQ_GET_HANDLE, &menu) || !menu)
      return false;

   struct menu_state *st = menu_state_get_ptr();
   // A driver that answers 0 has built the list itself. This return skips the tail step, so flags
   // meant for the finish step must already be on the request.
   if (st->driver && st->driver->list_push && st->driver->list_push(menu, st->userdata, info, type) == 0)
      return true;
   // The unsigned subtraction lets one test cover both ends: 0 wraps to the largest value and 131
   // gives 130, both refused, while 130 gives 129 and passes. A refused number builds nothing but
   // still returns true.
   if ((unsigned)type - 1 >= DL_LAST)
      return true;

   unsigned tail = DL_TAIL_NONE;
   int result = 0;
   // A playlist entry's actions reopened from its core list start on top.
   bool reset_once = type == DL_PLAYLIST_ENTRY_ACTIONS && displaylist_take_entry_actions_reset();
   if (!displaylist_fill_case(type, info, &tail, &result))
      return true;
   // The && above consults the one-time mark only for list 11, so building another list leaves it
   // waiting. With the mark, a tail of 3 becomes 7.
   if (reset_once)
      tail |= DL_TAIL_RESET;
   // Flags are raised here and not lowered, so one set beforehand survives. They are raised even
   // when result is nonzero; the false return is what keeps the caller from finishing.
   if (tail & DL_TAIL_PUSH)
      info->push = true;
   if (tail & DL_TAIL_REFRESH)
      info->refresh_indices = true;
   if (tail & DL_TAIL_RESET)
      info->reset_selection = true;
   return result == 0;
}

// The order matters: sorting comes before the extra rows so that they keep their places at the end
// and the top, and the indices are refreshed after a prepended row has shifted the others.
bool displaylist_finish(struct displaylist_request *info)
{
   if (info->nav_clear)
   {
      bool pending_push = true;
      menu_driver_control(MENU_REQ_NAV_CLEAR, &pending_push);
   }
   if (info->set_entries_refresh)
   {
      bool nonblocking = false;
      menu_entries_control(ENTRIES_REQ_SET_REFRESH, &nonblocking);
   }
   if (info->sort && info->list && info->list->size > 1)
      qsort(info->list->entries, info->list->size, sizeof(struct file_list_entry), file_list_compare_by_alt_label);

   const struct settings *settings = config_get_ptr();
   if (settings && settings->bools.menu_show_core_updater && !settings->bools.kiosk_mode_enable &&
       info->core_updater_entries)
   {
      menu_list_add_entry(info->list, msg_text_get(MSG_CORE_UPDATER_LIST_NAME), msg_label_en(MSG_CORE_UPDATER_LIST),
                          MSG_CORE_UPDATER_LIST, 126, 0, 0);
      menu_list_add_entry(info->list, msg_text_get(MSG_SIDELOAD_CORE_NAME), msg_label_en(MSG_SIDELOAD_CORE),
                          MSG_SIDELOAD_CORE, 126, 0, 0);
   }

   struct displaylist_pending_entry *pending = &displaylist_pending;
   if (*pending->display)
   {
      // The alt label belongs on row 0 only if the prepend really added a row; otherwise it would
      // relabel the row already there. The slot is emptied either way, so one finish uses it up.
      unsigned before = info->list ? info->list->size : 0;
      menu_list_prepend_entry(info->list, pending->path, pending->label, pending->enum_idx, 6);
      if (info->list && info->list->size > before)
         file_list_set_alt_label(info->list, 0, pending->display);
      *pending = {};
   }

   if (info->refresh_indices)
      menu_entries_control(ENTRIES_REQ_REFRESH_INDICES, info->list);
   if (info->reset_selection)
      menu_state_get_ptr()->selection = 0;
   // Without push the work ends here: sorting, added rows and the selection reset have taken
   // effect, but neither the driver nor the companion is called.
   if (!info->push)
      return true;

   if (info->empty_playlist_entry)
      menu_list_add_entry(info->list, msg_text_get(MSG_NO_PLAYLIST_ENTRIES_AVAILABLE_NAME),
                          msg_label_en(MSG_NO_PLAYLIST_ENTRIES_AVAILABLE), MSG_NO_PLAYLIST_ENTRIES_AVAILABLE, 152, 0,
                          0);

   struct menu_state *st = menu_state_get_ptr();
   if (st->driver && st->driver->populate_entries)
      st->driver->populate_entries(st->userdata, info->path, info->label, info->type);

   const struct ui_companion_driver *companion = ui_companion_get_ptr();
   if (companion && companion->notify_list_loaded && ui_companion_get_data())
      companion->notify_list_loaded(ui_companion_get_data(), info->list, info->menu_list);
   return true;
}

// The tabs that show a collection of files: what the file browser lists
// there is chosen by the list built.
static bool displaylist_push_collection(struct displaylist_request *info, enum displaylist_type type)
{
   info->type = 42;
   displaylist_set_text(&info->exts, "lpl");
   displaylist_set_text(&info->label, "select_from_collection");
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   if (type == DL_PLAYLIST_COLLECTIONS)
   {
      const struct settings *settings = config_get_ptr();
      const char *dir = settings ? settings->paths.playlist_directory : "";
      // With no playlist folder the fill is skipped, so the flags of a normal ending are raised by
      // hand, plus the one that makes the finish step add the no-entries row.
      if (str_is_empty(dir))
      {
         info->refresh_indices = true;
         info->empty_playlist_entry = true;
         info->push = true;
         return true;
      }
      displaylist_set_text(&info->path, dir);
   }
   displaylist_fill(type, info);
   return true;
}

bool displaylist_push_by_label(struct displaylist_request *info, const char *label)
{
   // A NULL label means the text is fetched at each call, as it comes from a function. Rows with
   // collection set go through displaylist_push_collection: "music_tab" builds list 16 with type
   // 42 and the filter "lpl".
   static const struct
   {
      const char *label;
      enum displaylist_type type;
      bool collection;
   } tabs[] = {
      {"history_tab", DL_HISTORY, false},
      {"favorites_tab", DL_FAVORITES, false},
      {"settings_tab", DL_SETTINGS_ALL, false},
      {NULL, DL_CHEAT_SEARCH, false}, // the text of the cheat search group's label
      {"music_tab", DL_MUSIC_HISTORY, true},
      {"video_tab", DL_VIDEO_HISTORY, true},
      {"images_tab", DL_IMAGES_HISTORY, true},
      {"playlists_tab", DL_PLAYLIST_COLLECTIONS, true},
      {"add_tab", DL_ADD_TAB, false},
      {"netplay_tab", DL_NETPLAY_ROOMS, false},
      {"horizontal_menu", DL_HORIZONTAL, false},
   };
   if (!info || !label)
      return false;
   for (const auto &tab : tabs)
   {
      const char *text = tab.label ? tab.label : msg_text_get(MSG_CHEAT_SEARCH_SETTINGS);
      if (!str_equal(label, text))
         continue;
      if (tab.collection)
         return displaylist_push_collection(info, tab.type);
      return displaylist_fill(tab.type, info);
   }
   return false;
}
