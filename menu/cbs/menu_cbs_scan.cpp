/*
 * Gives menu rows their scan action and brings the menu up to date when a content scan ends.
 * menu_bind_scan picks the action from the row's setting or type. File and folder rows end in
 * scan_push, which builds a full path from the top of the menu stack and pushes a scan task;
 * menu_database_scan_done_cb later receives that task's result. Playlist and bind rows start no
 * task: they change the settings or the bind table in place.
 */
#include "menu/cbs/menu_cbs_scan.h"

#include <stdio.h>
#include <stdlib.h>

#include "config/configuration.h"
#include "content/playlist.h"
#include "gfx/video_front.h"
#include "input/input_binds.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "tasks/task_database.h"

enum
{
   SCAN_TYPE_FILE = 1,
   SCAN_TYPE_DIRECTORY = 2,
   SCAN_TYPE_ARCHIVE = 19,
   SCAN_TYPE_PLAYLIST_ENTRY = 32,
   SCAN_BINDS_FIRST_ROW = 7 // the rows of a user's binds list before its binds
};

// Points into the stack itself, so use it before the stack changes. NULL when there is no stack or
// it is empty.
static const struct file_list_entry *scan_top(void)
{
   struct file_list *stack = menu_stack_list();
   return stack && stack->size ? &stack->entries[stack->size - 1] : NULL;
}

// The folder shown joined with the row, by the folder's own separator.
static int scan_push(const char *path, bool directory)
{
   const struct settings *settings = config_get_ptr();
   if (!settings)
      return -1;
   const struct file_list_entry *top = scan_top();
   char full[PATH_MAX_LENGTH];
   strlcpy(full, top && top->path ? top->path : "", sizeof(full));
   // An empty path with directory set means the folder shown, which is passed on without a slash
   // added. Otherwise folder "roms" and row "a.zip" give "roms/a.zip".
   if (!directory || !str_is_empty(path))
   {
      // Without a folder the row's path stands alone; a slash here would turn it into a path from
      // the root.
      if (*full)
         path_append_slash(full, sizeof(full));
      strlcat(full, path ? path : "", sizeof(full));
   }
   task_push_dbscan(settings->paths.playlist_directory, settings->paths.content_database_path, full, directory,
                    settings->bools.show_hidden_files, menu_database_scan_done_cb);
   return 0;
}

int action_scan_file(const char *path, const char *, unsigned, size_t)
{
   return scan_push(path, false);
}

int action_scan_directory(const char *path, const char *, unsigned, size_t)
{
   return scan_push(path, true);
}

int action_ok_scan_file(const char *path, const char *label, unsigned type, size_t idx, size_t)
{
   return action_scan_file(path, label, type, idx);
}

// "Scan This Directory": the folder shown itself.
int action_ok_path_scan_directory(const char *, const char *label, unsigned type, size_t idx, size_t)
{
   return action_scan_directory(NULL, label, type, idx);
}

// Goes 1, 2, 3 and back to 1. 0 also leads to 1 but is not returned, so stepping cannot switch a
// thumbnail off.
static unsigned scan_next_kind(unsigned kind)
{
   return kind >= 3 ? 1 : kind + 1;
}

int action_switch_thumbnail(const char *, const char *, unsigned, size_t)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return -1;
   // The left thumbnail is stepped only while the main one is off. Otherwise the main one steps,
   // unless the driver named in the settings has simple lists; then neither changes, though the
   // update requests below are still made.
   if (settings->uints.menu_thumbnails == 0)
      settings->uints.menu_left_thumbnails = scan_next_kind(settings->uints.menu_left_thumbnails);
   else if (const struct menu_driver *named = menu_driver_named(settings->arrays.menu_driver);
            !named || !named->simple_lists)
      settings->uints.menu_thumbnails = scan_next_kind(settings->uints.menu_thumbnails);
   menu_driver_control(MENU_REQ_UPDATE_THUMBNAIL_PATH, NULL);
   menu_driver_control(MENU_REQ_UPDATE_THUMBNAIL_IMAGE, NULL);
   return 0;
}

// Clears one bind of the row: in a user's binds list ("p<user>_<bind>")
// the user from the label and the bind from the row; elsewhere user 1's
// bind named by the label. A user outside 1 to 16 or a bind outside the
// table clears nothing.
int action_scan_input_desc(const char *, const char *label, unsigned, size_t idx)
{
   const struct file_list_entry *top = scan_top();
   long user = 0;
   size_t bind = INPUT_BIND_COUNT;
   if (top && str_equal(top->label, "deferred_user_binds_list"))
   {
      char *end = NULL;
      // "p3_..." gives user 2, counted from 0. A missing label or one without digits after its
      // first character gives -1, which the range check below turns away.
      user = label && *label ? strtol(label + 1, &end, 10) - 1 : -1;
      if (!end || end == label + 1)
         user = -1;
      // Row 9 is bind 2. The rows before the first bind get INPUT_BIND_COUNT, which the check
      // below rejects.
      bind = idx >= SCAN_BINDS_FIRST_ROW ? idx - SCAN_BINDS_FIRST_ROW : INPUT_BIND_COUNT;
   }
   else
   {
      for (size_t i = 0; i < INPUT_BIND_COUNT; i++)
         if (str_equal(input_config_bind_map_get_base((unsigned)i), label))
         {
            bind = i;
            break;
         }
   }
   if (user < 0 || user >= INPUT_MAX_USERS || bind >= INPUT_BIND_COUNT)
      return 0;
   struct input_bind *target = &input_config_binds[user][bind];
   // Only the key, mouse button, joypad button and axis are emptied; the bind's other fields, its
   // id among them, stay.
   target->key = 0;
   target->mbutton = NO_BTN;
   target->joykey = NO_BTN;
   target->joyaxis = AXIS_NONE;
   return 0;
}

int menu_bind_scan(struct menu_entry_callbacks *cbs, unsigned type)
{
   if (!cbs)
      return -1;
   // A bind setting is recognised before the type is looked at, so its row's type does not matter.
   // For a type without a scan action the callbacks are left untouched and -1 is returned.
   if (cbs->setting && cbs->setting->type == SETTING_BIND)
   {
      MENU_CBS_BIND(cbs, scan, action_scan_input_desc, "action_scan_input_desc");
      return 0;
   }
   switch (type)
   {
      case SCAN_TYPE_FILE:
      case SCAN_TYPE_ARCHIVE:
         MENU_CBS_BIND(cbs, scan, action_scan_file, "action_scan_file");
         return 0;
      case SCAN_TYPE_DIRECTORY:
         MENU_CBS_BIND(cbs, scan, action_scan_directory, "action_scan_directory");
         return 0;
      case SCAN_TYPE_PLAYLIST_ENTRY:
         MENU_CBS_BIND(cbs, scan, action_switch_thumbnail, "action_switch_thumbnail");
         return 0;
      default:
         return -1;
   }
}

void menu_database_scan_done_cb(struct task_record *task, void *task_data, void *user_data, const char *error)
{
   (void)task;
   (void)user_data;
   (void)error;
   struct db_scan_result *result = (struct db_scan_result *)task_data;
   if (result)
   {
      // The scan wrote on the worker: the menu's copy would otherwise write
      // its older entries over the scan's.
      struct playlist *cached = playlist_get_cached();
      // Done even for a scan that did not complete, as its list can still name the cached
      // playlist's file. It must come before the result is freed, since the list belongs to it.
      if (cached && result->playlists && string_list_find(result->playlists, cached->path))
         playlist_read_again(cached);
      if (result->completed)
         menu_driver_context_reset(video_driver_is_threaded());
   }
   db_scan_result_free(result);
   // Sent whatever the outcome, also without a result.
   struct menu_environment_request request = {MENU_ENVIRON_RESET_HORIZONTAL_LIST, NULL};
   menu_driver_control(MENU_REQ_ENVIRONMENT, &request);
}
