/*
 * Turns the picked menu row into a load request. The row's name is joined to the folder held by
 * the top level of the menu stack, or to the archive being browsed, and the result goes to the
 * running core or to one found for it. When the user has to choose the core, a list is pushed and
 * the content path waits in the menu handle, in deferred_path or detect_content_path, until a
 * second handler receives the chosen core. Playlist rows share one route that settles the core,
 * checks the file and then loads.
 */
#include <errno.h>
#include <string.h>

#include <string>

#include "command.h"
#include "config/configuration.h"
#include "content/content.h"
#include "content/content_history.h"
#include "content/playlist.h"
#include "content_load.h"
#include "core/core_info.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/vfs/vfs.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/cbs/menu_cbs_scan.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "menu/menu_listing.h"
#include "menu/menu_setting.h"
#include "messages/msg_hash.h"
#include "run/paths.h"
#include "runloop.h"
#include "runloop_check_state.h"
#include "tasks/task_database.h"

// The ok actions that start content: which core runs it (the running one,
// the only one that supports the file, or one the user picks), the load,
// then the quick menu and the scan of the file into the playlists.

enum
{
   LOAD_TYPE_ARCHIVE_MEMBER = 20, // a file inside an archive
   LOAD_TYPE_SETTINGS = 102,      // the main menu's level
   LOAD_SETTING_PATH = 7,         // a setting holding a file's path
   LOAD_PUSH_DETECT_CORE = 75,    // the cores that support a file
   LOAD_PUSH_COLLECTION_CORE = 76 // the same, for a playlist entry
};

// Null when the request fails or no handle is set, so callers need to test only the pointer.
static struct menu_handle *load_menu(void)
{
   struct menu_handle *menu = NULL;
   return menu_driver_control(MENU_REQ_GET_HANDLE, &menu) ? menu : NULL;
}

// The level on screen is the last entry of the stack. The pointer goes into the stack's own array,
// so use it or copy its strings before a push or pop changes that array. Null when the stack is
// missing or empty.
static const struct file_list_entry *load_top(void)
{
   struct file_list *stack = menu_stack_list();
   return stack && stack->size ? &stack->entries[stack->size - 1] : NULL;
}

// A null part counts as empty text. The fixed buffer bounds the result to PATH_MAX_LENGTH,
// terminator included.
static std::string load_join(const char *folder, const char *name)
{
   char out[PATH_MAX_LENGTH];
   path_join(out, folder ? folder : "", name ? name : "", sizeof(out));
   return out;
}

// The archive being browsed: its folder, a separator, its file name.
static std::string load_archive_path(const struct menu_handle *menu)
{
   // The folder is copied first because the slash is appended in place, and menu->browse_directory
   // has to stay as it is.
   char out[PATH_MAX_LENGTH];
   strlcpy(out, menu->browse_directory, sizeof(out));
   path_append_slash(out, sizeof(out));
   strlcat(out, menu->browse_file, sizeof(out));
   return out;
}

// A file of folder: an archive member after "#", anything else joined.
static std::string load_content_in(const std::string &folder, const char *path, unsigned type)
{
   // With folder "C:\a.zip" and path "x.sfc", type 20 gives "C:\a.zip#x.sfc"; any other type joins
   // the two with a path separator.
   if (type == LOAD_TYPE_ARCHIVE_MEMBER)
      return folder + "#" + (path ? path : "");
   return load_join(folder.c_str(), path);
}

// Queues a database scan of one file, and does nothing when the user's setting is off or the path
// is empty. Callers can therefore run it after a successful load without checks of their own.
void menu_content_autoscan(const char *path)
{
   const struct settings *settings = config_get_ptr();
   if (!settings || !settings->bools.automatically_add_content_to_playlist || str_is_empty(path))
      return;
   task_push_dbscan(settings->paths.playlist_directory, settings->paths.content_database_path, path, false,
                    settings->bools.show_hidden_files, menu_database_scan_done_cb);
}

// Loads through the frontend's stored paths instead of naming a core. A null path keeps the
// content path that is already set.
int menu_load_content_current_core(const char *path, bool no_quick_menu)
{
   if (path)
      frontend_path_set(FRONTEND_PATH_CONTENT, path);
   struct content_load_request request = {};
   if (!content_load_from_request(&request, NULL, true))
   {
      // After a failed load the menu is entered again, so the user can pick something else.
      runloop_menu_enter();
      return -1;
   }
   // The quick menu is only marked as pending, and only once the load has succeeded, so a failed
   // load leaves no such request behind.
   if (!no_quick_menu)
      menu_driver_control(MENU_REQ_SET_PENDING_QUICK_MENU, NULL);
   menu_content_autoscan(path);
   return 0;
}

// Only the archive delimiter cuts the path: "C:\my.zip.d\game.sfc" is a
// file of its own, "X.ZIP#a" is there when X.ZIP is.
bool menu_playlist_entry_file_exists(struct playlist *playlist, size_t index)
{
   // A row number past the end answers false, so callers may pass an index that the playlist no
   // longer has.
   if (!playlist || index >= playlist->size)
      return false;
   const char *path = playlist->entries[index].path;
   if (str_is_empty(path))
      return false;
   const char *delim = path_get_archive_delim(path);
   // For "X.ZIP#a" the delimiter is at offset 5, so "X.ZIP" is what gets tested; whether the
   // member "a" is inside is not checked here.
   std::string file = delim ? std::string(path, (size_t)(delim - path)) : std::string(path);
   return file_stream_exists(file.c_str());
}

// Succeeds only when exactly one core supports the file; with none or several it returns false and
// the caller can offer a list. content is filled before the cores are looked up, so it holds the
// joined path even then. Only an empty folder or file returns with both buffers untouched, and
// core is written on success alone.
bool menu_find_single_core(const char *folder, const char *file, char *content, size_t content_size, char *core,
                           size_t core_size)
{
   if (str_is_empty(folder) || str_is_empty(file))
      return false;
   // Folder "a.zip" has length 5, so in the joined path the separator is at index 5; replacing it
   // gives "a.zip#x.sfc". The size test keeps that index inside the string.
   std::string joined = load_join(folder, file);
   // A member of an archive folder is named after the archive's "#".
   if (path_is_compressed_file(folder) && joined.size() > strlen(folder))
      joined[strlen(folder)] = '#';
   strlcpy(content, joined.c_str(), content_size);

   struct core_info_list *list = NULL;
   core_info_get_list(&list);
   if (!list)
      return false;
   const struct core_info *infos = NULL;
   size_t count = 0;
   core_info_list_get_supported_cores(list, content, &infos, &count);
   if (count != 1 || !infos || !infos[0].path)
      return false;
   strlcpy(core, infos[0].path, core_size);
   return true;
}

// Names the core in the request and scans the content only after the load succeeded. Unlike
// menu_load_content_current_core, it neither sets the content path nor asks for the quick menu
// itself.
static int load_with_core(const char *core, const char *content)
{
   struct content_load_request request = {};
   if (!content_load_with_core(&request, content, core))
      return -1;
   menu_content_autoscan(content);
   return 0;
}

// Loads the file at once when a single core fits, else pushes the list of cores. Pass
// set_detect_path as false when detect_content_path already holds the full path, since it would be
// overwritten here.
int menu_ok_detect_core(bool collection, const char *content_path, const char *label, size_t idx, bool set_detect_path)
{
   (void)label;
   struct menu_handle *menu = load_menu();
   if (!menu)
      return -1;
   const struct file_list_entry *top = load_top();
   // The folder is copied because it is still needed while the stack entry it came from may
   // change.
   std::string folder = top && top->path ? std::string(top->path).substr(0, PATH_MAX_LENGTH - 1) : "";
   const char *menu_label = top && top->label ? top->label : "";
   // On an archive level the folder is the archive itself, put together from the menu handle.
   // menu_find_single_core then sees a compressed file as the folder and names the member after
   // "#".
   if (str_equal(menu_label, "deferred_archive_open_detect_core"))
      folder = load_archive_path(menu);
   else if (str_equal(menu_label, "deferred_archive_open"))
      folder = load_join(menu->browse_directory, menu->browse_file);

   char core[PATH_MAX_LENGTH] = "";
   // deferred_path receives the joined path even if no single core is found, which lets
   // action_ok_load_core_deferred load it after the user has chosen.
   bool single = menu_find_single_core(folder.c_str(), content_path, menu->deferred_path, sizeof(menu->deferred_path),
                                       core, sizeof(core));
   if (set_detect_path && !str_is_empty(content_path) && !folder.empty())
      strlcpy(menu->detect_content_path, load_join(folder.c_str(), content_path).c_str(),
              sizeof(menu->detect_content_path));

   // A playlist entry gets the list even when a single core was found, so this test has to stay
   // ahead of the next one.
   if (collection)
      return menu_ok_push_list(content_path, NULL, NULL, 0, idx, 0, LOAD_PUSH_COLLECTION_CORE);
   if (single)
      return load_with_core(core, menu->deferred_path);
   return menu_ok_push_list(content_path, NULL, NULL, 0, idx, 0, LOAD_PUSH_DETECT_CORE);
}

// The menu handle is tested only in the branches that read it; an ordinary load needs just the top
// of the stack.
int action_ok_file_load(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx)
{
   struct menu_handle *menu = load_menu();
   if (menu_file_browser_mode() == MENU_FILE_BROWSER_SUBSYSTEM)
   {
      if (!menu)
         return -1;
      // The file is only added to the subsystem here and nothing is started; the menu then goes
      // back to the main menu's level.
      content_add_subsystem_rom(load_content_in(load_archive_path(menu), path, type).c_str());
      menu_stack_pop_to(NULL, LOAD_TYPE_SETTINGS);
      return 0;
   }

   const struct file_list_entry *top = load_top();
   const char *menu_label = top && top->label ? top->label : "";
   if (top)
   {
      // The level's label is also looked up as a setting name. If it names a path setting, the
      // file was picked as that setting's value and must be stored, not run, so this comes before
      // any load.
      struct setting_record *setting = setting_lookup_by_name(menu_label);
      if (setting && setting->type == LOAD_SETTING_PATH)
         return menu_ok_generic_action(path, label, type, idx, entry_idx, MENU_OK_LOAD_SET_PATH);
   }

   std::string folder = top && top->path ? std::string(top->path).substr(0, PATH_MAX_LENGTH - 1) : "";
   if (str_equal(menu_label, "deferred_archive_open_detect_core") || str_equal(menu_label, "deferred_archive_open"))
   {
      if (!menu)
         return -1;
      folder = load_archive_path(menu);
   }
   return menu_load_content_current_core(load_content_in(folder, path, type).c_str(), false);
}

int action_ok_file_load_with_detect_core(const char *path, const char *label, unsigned, size_t idx, size_t)
{
   // True stores the joined path in detect_content_path, where action_ok_file_load_detect_core
   // looks for it once a core is picked.
   return menu_ok_detect_core(false, path, label, idx, true);
}

// A member picked in the detect browser: the path is made again from the
// archive at every pick, so members never pile up behind one another.
int action_ok_file_load_with_detect_core_carchive(const char *path, const char *, unsigned, size_t idx, size_t)
{
   struct menu_handle *menu = load_menu();
   if (!menu)
      return -1;
   // Browsing "a.zip" in "C:\roms" and picking "x.sfc" gives "C:\roms\a.zip#x.sfc".
   std::string member = load_archive_path(menu) + "#" + (path ? path : "");
   strlcpy(menu->detect_content_path, member.c_str(), sizeof(menu->detect_content_path));
   // False keeps the member path stored just above; true would replace it with a path made from
   // the folder and name.
   menu_ok_detect_core(false, path, NULL, idx, false);
   return 0;
}

// The row's own path is ignored: the content is whatever an earlier handler left in
// detect_content_path.
int action_ok_file_load_current_core(const char *, const char *, unsigned, size_t, size_t)
{
   struct menu_handle *menu = load_menu();
   if (!menu)
      return -1;
   return menu_load_content_current_core(menu->detect_content_path, false);
}

// Second half of the detect route: path is now the core the user picked, while the content was
// stored before the list was pushed.
int action_ok_file_load_detect_core(const char *path, const char *, unsigned, size_t, size_t)
{
   struct menu_handle *menu = load_menu();
   if (!menu)
      return -1;
   return load_with_core(path, menu->detect_content_path);
}

int action_ok_load_core_deferred(const char *path, const char *, unsigned, size_t, size_t)
{
   struct menu_handle *menu = load_menu();
   if (!menu)
      return -1;
   // The picked row supplies the core, and deferred_path supplies the content.
   struct content_load_request request = {};
   if (!content_load_with_core(&request, menu->deferred_path, path))
      return -1;
   menu_content_autoscan(path);
   return 0;
}

// Writes the chosen core into the selected playlist entry and closes the level. It returns -1 on
// every path, also after the entry was written.
int action_ok_core_deferred_set(const char *path, const char *label, unsigned, size_t, size_t)
{
   struct menu_handle *menu = load_menu();
   const struct settings *settings = config_get_ptr();
   if (!menu || !settings)
      return -1;
   struct playlist *playlist = playlist_get_cached();
   // The row chosen must still be an entry of the playlist shown.
   if (playlist && menu->selection_ptr < playlist->size)
   {
      // An entry keeps the core's name beside its path, and load_playlist_entry tests both, so the
      // name is read from the core file before the two are written together.
      char core_name[255] = "";
      core_info_read_corename(path, core_name, sizeof(core_name), settings->paths.kelora_info_path,
                              settings->paths.kelora_directory, "dll", settings->bools.show_hidden_files);
      playlist_update_entry_write(playlist, (unsigned)menu->selection_ptr, label, path, core_name);
   }
   // The pop reports which row to select on the level below; the menu's selection changes only if
   // the pop succeeded.
   struct menu_list_stack *stack = NULL;
   size_t selection = 0;
   if (menu_entries_control(ENTRIES_REQ_GET_LIST_STACK, &stack) && menu_stack_pop(stack, 0, &selection, true))
      menu_state_get_ptr()->selection = selection;
   return -1;
}

int action_ok_load_archive(const char *, const char *, unsigned, size_t, size_t)
{
   struct menu_handle *menu = load_menu();
   if (!menu)
      return -1;
   // The archive as a whole is the content, with no "#" member. The path is stored before the core
   // command runs and read back for the load after it.
   strlcpy(menu->detect_content_path, load_join(menu->browse_directory, menu->browse_file).c_str(),
           sizeof(menu->detect_content_path));
   menu_ok_command(EVENT_CMD_LOAD_CORE);
   return menu_load_content_current_core(menu->detect_content_path, false);
}

int action_ok_load_archive_detect_core(const char *path, const char *label, unsigned type, size_t, size_t)
{
   struct menu_handle *menu = load_menu();
   if (!menu)
      return -1;
   char core[PATH_MAX_LENGTH] = "";
   // Here too the archive is one file in its folder. This call fills deferred_path and the next
   // step fills detect_content_path, so both are ready before a list of cores is pushed.
   bool single = menu_find_single_core(menu->browse_directory, menu->browse_file, menu->deferred_path,
                                       sizeof(menu->deferred_path), core, sizeof(core));
   strlcpy(menu->detect_content_path, load_join(menu->browse_directory, menu->browse_file).c_str(),
           sizeof(menu->detect_content_path));
   if (single)
   {
      struct content_load_request request = {};
      return content_load_with_core(&request, menu->deferred_path, core) ? 0 : -1;
   }
   return menu_ok_push_list(path, NULL, label, type, menu_state_get_ptr()->selection, 0, LOAD_PUSH_DETECT_CORE);
}

// Music and pictures go to the built-in players.
static int load_builtin_media(const std::string &path)
{
   // Same order as in menu_load_content_current_core: the content path is set before the request,
   // and the quick menu and scan follow only a successful load.
   frontend_path_set(FRONTEND_PATH_CONTENT, path.c_str());
   struct content_load_request request = {};
   if (!content_load_from_request(&request, NULL, true))
   {
      runloop_menu_enter();
      return -1;
   }
   menu_driver_control(MENU_REQ_SET_PENDING_QUICK_MENU, NULL);
   menu_content_autoscan(path.c_str());
   return 0;
}

// The row's arguments are unused; the file is the one the browser recorded in the menu handle.
int action_ok_audio_run(const char *, const char *, unsigned, size_t, size_t)
{
   struct menu_handle *menu = load_menu();
   if (!menu)
      return -1;
   return load_builtin_media(load_join(menu->browse_directory, menu->browse_file));
}

int action_ok_file_load_imageviewer(const char *path, const char *, unsigned, size_t, size_t)
{
   if (!load_menu())
      return -1;
   const struct file_list_entry *top = load_top();
   // Without a folder to join the name to, an empty content path is set, and the scan then skips
   // it.
   if (!top || str_is_empty(top->path))
      return load_builtin_media("");
   return load_builtin_media(load_join(top->path, path));
}

int action_ok_start_core(const char *, const char *, unsigned, size_t, size_t)
{
   // This start has no content, so the stored base name is cleared before the core runs.
   frontend_path_clear(FRONTEND_PATH_BASENAME);
   struct content_load_request request = {};
   return content_start_core_without_content(&request) ? 0 : -1;
}

// The library is let go first (the dummy core runs instead): a loaded
// library cannot be deleted.
int action_ok_core_delete(const char *, const char *, unsigned, size_t, size_t)
{
   // The path is copied because the stored one is cleared next, while the delete at the end still
   // needs it.
   std::string core = frontend_path_get(FRONTEND_PATH_CORE);
   if (core.empty())
      return 0;
   frontend_path_clear(FRONTEND_PATH_CORE);
   menu_ok_command(EVENT_CMD_CLOSE_CONTENT);
   // The reload is skipped when closing the content has already left the dummy core in place.
   if (runloop_get_current_core_type() != CORE_TYPE_DUMMY)
   {
      struct content_load_request request = {};
      content_reload_core_without_content(&request);
   }
   menu_stack_pop_to(NULL, 0);
   // errno is read right after the remove, before another call can change it. A failed delete is
   // logged and the action still returns 0.
   if (vfs_remove(core.c_str()) != 0)
      log_error("[core delete] Could not delete \"%s\": %s\n", core.c_str(), strerror(errno));
   return 0;
}

// What a playlist entry is started from: the playlist and the entry.
static int load_playlist_entry(struct playlist *playlist, size_t index, bool collection, size_t detect_idx)
{
   struct menu_handle *menu = load_menu();
   if (!menu)
      return -1;
   // History, cached and freshly opened playlists all come through here, so a missing playlist or
   // a row past its end is refused in one place.
   if (!playlist || index >= playlist->size)
      return -1;
   const struct playlist_entry *entry = &playlist->entries[index];
   std::string core_path = entry->core_path ? entry->core_path : "";
   // Both fields must read "DETECT" for a core to be searched; otherwise the stored core path is
   // used as it is.
   if (str_equal(entry->core_path, "DETECT") && str_equal(entry->core_name, "DETECT"))
   {
      char found[PATH_MAX_LENGTH] = "";
      struct core_info_list *list = NULL;
      core_info_get_list(&list);
      const struct core_info *info = NULL;
      // The core tied to the playlist's file name counts only if the core list knows it too. If
      // not, the user is asked; the null content path means detect_content_path is not changed.
      if (menu_playlist_core_path_by_name(path_basename(menu->db_playlist_file), found) && list)
         info = core_info_list_find_by_path(list, found);
      if (!info)
         return menu_ok_detect_core(collection, NULL, NULL, detect_idx, true);
      // Storing the found core spares the next start this search. The entry is taken again after
      // the write, so nothing below relies on a pointer from before it. With no cached playlist
      // the core serves this start only.
      struct playlist *cached = playlist_get_cached();
      if (cached && index < cached->size)
      {
         playlist_update_entry_write(cached, (unsigned)index, NULL, found, info->display_name);
         entry = &playlist->entries[index];
      }
      core_path = found;
   }
   if (!menu_playlist_entry_file_exists(playlist, index))
   {
      runloop_msg_queue_push("File could not be loaded from playlist.\n", 1, 100, true);
      return -1;
   }
   struct content_load_request request = {};
   return content_load_with_core_and_label(&request, entry->path, core_path.c_str(), entry->label) ? 0 : -1;
}

int action_ok_playlist_entry_collection(const char *, const char *, unsigned, size_t, size_t entry_idx)
{
   struct menu_handle *menu = load_menu();
   if (!menu)
      return -1;
   struct playlist *playlist = playlist_get_cached();
   // own is set only when the playlist is opened here, so the cached one, which other handlers go
   // on using, is not freed below.
   struct playlist *own = NULL;
   if (!playlist)
      playlist = own = playlist_init(menu->db_playlist_file, 99999);
   int result = load_playlist_entry(playlist, entry_idx, true, entry_idx);
   playlist_free(own);
   return result;
}

int action_ok_playlist_entry(const char *, const char *, unsigned, size_t, size_t entry_idx)
{
   // The entry index comes from the row, while a list of cores, if one is needed, gets the menu's
   // current selection.
   return load_playlist_entry(content_history_get(CONTENT_HISTORY), entry_idx, false, menu_state_get_ptr()->selection);
}

int action_ok_playlist_entry_start_content(const char *, const char *, unsigned, size_t, size_t)
{
   struct menu_handle *menu = load_menu();
   struct playlist *playlist = playlist_get_cached();
   if (!menu || !playlist)
      return -1;
   // The row comes from the menu handle, not from the handler's arguments, and serves both as the
   // entry and as the index passed on for a list of cores.
   size_t selection = menu->selection_ptr;
   return load_playlist_entry(playlist, selection, false, selection);
}
