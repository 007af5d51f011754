/*
 * Builds the menu rows for lists of core files. The list type picks one of two paths: one reads a
 * folder and turns what it finds into rows, the other asks which cores can run the content at the
 * menu's deferred path. Both clear the target list first and set flags on the request, such as
 * push and refresh_indices, beside the rows. In a folder, rows go in under their file names and
 * get display names in a second pass that walks the finished list. For a content, the running core
 * goes to a shared pending entry instead of the list.
 */
#include "menu/menu_displaylist.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "core/core_info.h"
#include "frontend/frontend_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/dir_list.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "runloop.h"
#include "string_list_special.h"

// The lists of core files: the cores of a folder, shown by the display
// names of their information files, and the cores that can run a chosen
// content, the running one first.

enum
{
   CORES_ENTRY_MESSAGE = 0,
   CORES_ENTRY_DIRECTORY = 2,
   CORES_ENTRY_PARENT = 3,
   CORES_ENTRY_CORE = 6,
   CORES_ENTRY_COMPRESSED = 19,
   CORES_ENTRY_IN_ARCHIVE = 20,
   CORES_ENTRY_RUNNING_CORE = 98,
   CORES_ENTRY_NO_ITEMS = 124
};

// Set each time the list for a playlist entry is built and cleared only by the function below, so
// several builds before that call count as one.
static bool displaylist_entry_actions_reset;

// Reading also clears the flag: a second call returns false unless such a list was built in
// between.
bool displaylist_take_entry_actions_reset(void)
{
   bool pending = displaylist_entry_actions_reset;
   displaylist_entry_actions_reset = false;
   return pending;
}

// Appends a row shown by alt (when not empty) in place of its path.
static void displaylist_cores_add_named(struct file_list *list, const char *path, const char *label, msg_enum enum_idx,
                                        unsigned type, const char *alt)
{
   // The size is compared around the add so that the label goes only to a row that was really
   // appended. Otherwise size - 1 would name the previous row or, on an empty list, wrap round to
   // the largest unsigned value.
   unsigned before = list->size;
   menu_list_add_entry(list, path, label, enum_idx, type, 0, 0);
   if (!str_is_empty(alt) && list->size > before)
      file_list_set_alt_label(list, list->size - 1, alt);
}

// The drives, or the single folder "/" when the platform cannot list them.
static void displaylist_cores_drives(struct displaylist_request *info)
{
   if (frontend_driver_parse_drive_list(info->list, true) != 0)
      menu_list_add_entry(info->list, "/", "", MSG_UNKNOWN, CORES_ENTRY_DIRECTORY, 0, 0);
}

// Plain files take the caller's default. With the 1 that displaylist_cores sets, a file is neither
// 19 nor 2, so the parser lists it as a core.
static unsigned displaylist_core_item_type(const struct string_list_elem *item, unsigned type_default)
{
   switch (item->attr.i)
   {
      case FILE_TYPE_CODE_ARCHIVE_MEMBER:
         return CORES_ENTRY_IN_ARCHIVE;
      case FILE_TYPE_CODE_COMPRESSED:
         return CORES_ENTRY_COMPRESSED;
      case FILE_TYPE_CODE_DIRECTORY:
         return CORES_ENTRY_DIRECTORY;
      default:
         return type_default;
   }
}

// The core rows' alternative labels: the display names their information
// files give, looked up under the folder of the level being shown.
static void displaylist_core_display_names(struct file_list *list)
{
   struct core_info_list *cores = NULL;
   core_info_get_list(&cores);
   const struct file_list *stack = menu_stack_list();
   // The folder comes from the top of the menu stack, not from a request, and is empty when the
   // stack has no level or the level has no path.
   const char *folder =
      stack && stack->size && stack->entries[stack->size - 1].path ? stack->entries[stack->size - 1].path : "";
   for (unsigned i = 0; i < list->size; i++)
   {
      const struct file_list_entry *row = &list->entries[i];
      if (row->type != CORES_ENTRY_CORE)
         continue;
      char full[PATH_MAX_LENGTH];
      // Core rows hold only a base name, so the full path is put together again: folder "C:\cores"
      // and row "a.dll" give "C:\cores\a.dll". An empty folder adds no separator.
      snprintf(full, sizeof(full), "%s%s%s", folder, *folder ? "\\" : "", row->path ? row->path : "");
      char name[PATH_MAX_LENGTH];
      // A core without a display name keeps showing its file name.
      if (core_info_get_display_name(cores, full, name, sizeof(name)))
         file_list_set_alt_label(list, i, name);
   }
}

// Returns 0 only when the folder was read and gave no rows, which tells the caller to add its "no
// items" row. The drive list and the "not found" message return 1 because they have already put in
// a row of their own. The parent row is not counted.
int displaylist_parse_core_files(struct menu_handle *, struct displaylist_request *info)
{
   const char *path = info->path ? info->path : "";
   if (!*path)
   {
      displaylist_cores_drives(info);
      return 1;
   }

   const struct settings *settings = config_get_ptr();
   struct string_list *exts = str_is_empty(info->exts) ? NULL : string_split(info->exts, "|");
   struct string_list *items = string_list_new();
   // A failed allocation of items takes the same way out as an unreadable folder.
   bool read = items && dir_list_read(path, items, exts, true, settings->bools.show_hidden_files, true, false) != -1;
   string_list_free(exts);

   // At a drive's root the row leads back to the list of drives.
   char parent[PATH_MAX_LENGTH];
   // The parent is worked out on a copy because path is still needed whole as the label of the
   // parent row.
   strlcpy(parent, path, sizeof(parent));
   path_parent_dir(parent);
   // Added before the read result is checked, so even an unreadable drive root offers the way
   // back.
   if (!*parent)
      menu_list_prepend_entry(info->list, msg_text_get(MSG_PARENT_DIRECTORY_NAME), path, MSG_PARENT_DIRECTORY,
                              CORES_ENTRY_PARENT);

   if (!read)
   {
      string_list_free(items);
      menu_list_add_entry(info->list, msg_text_get(MSG_DIRECTORY_NOT_FOUND), "", MSG_DIRECTORY_NOT_FOUND,
                          CORES_ENTRY_MESSAGE, 0, 0);
      return 1;
   }

   bool sideload = str_equal(info->label, msg_label_en(MSG_SIDELOAD_CORE));
   if (str_equal(info->label, msg_label_en(MSG_LOAD_CORE_LIST)))
      info->core_updater_entries = true;
   dir_list_sort(items, true);
   int count = 0;
   for (unsigned i = 0; i < items->size; i++)
   {
      const struct string_list_elem *item = &items->elems[i];
      unsigned type = displaylist_core_item_type(item, info->type_default);
      // Compressed files are neither listed nor counted, so a folder holding nothing else returns
      // 0. Archive members are not skipped and become core rows.
      if (type == CORES_ENTRY_COMPRESSED)
         continue;
      const char *name = path_basename(item->data);
      if (str_is_empty(name))
         name = item->data;
      if (type == CORES_ENTRY_DIRECTORY)
         menu_list_add_entry(info->list, name, "", MSG_FILE_BROWSER_DIRECTORY, CORES_ENTRY_DIRECTORY, 0, 0);
      else
         menu_list_add_entry(info->list, name, "", sideload ? MSG_SIDELOAD_CORE_FILE : MSG_FILE_BROWSER_CORE,
                             CORES_ENTRY_CORE, 0, 0);
      count++;
   }
   string_list_free(items);
   if (count == 0)
      return 0;

   // Needs the rows in place, since it finds them by index and reads their base names.
   displaylist_core_display_names(info->list);
   info->sort = true;
   return count;
}

// List 27: the core files of the request's folder.
static void displaylist_cores(struct menu_handle *menu, struct displaylist_request *info)
{
   // The parser only adds rows, so old ones must go first.
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   menu_file_browser_mode_reset(0);
   info->type_default = 1;
   char ext[PATH_MAX_LENGTH];
   if (frontend_driver_get_core_extension(ext, sizeof(ext)))
   {
      // The request owns its filter string, so the old one is freed before the copy replaces it.
      // When the driver gives no extension, the request's own filter stays in force.
      free(info->exts);
      info->exts = strdup(ext);
   }
   if (displaylist_parse_core_files(menu, info) == 0)
      menu_list_add_entry(info->list, msg_text_get(MSG_NO_ITEMS_NAME), msg_label_en(MSG_NO_ITEMS), MSG_NO_ITEMS,
                          CORES_ENTRY_NO_ITEMS, 0, 0);
   info->refresh_indices = true;
   info->push = true;
   if (str_equal(info->label, msg_label_en(MSG_LOAD_CORE_LIST)))
      info->builtin_cores = true;
}

// The running core as the one row of a content no other core supports.
static void displaylist_cores_running_only(struct displaylist_request *info, bool detected)
{
   const char *core = frontend_path_get(FRONTEND_PATH_CORE);
   const char *library = runloop_system_info_ptr()->info.core_name;
   if (!library)
      library = "";
   // A core path is preferred. Without one, the detected list falls back on the library name,
   // while the playlist list shows the "no cores" message even if a library name is known.
   if (!str_is_empty(core))
   {
      msg_enum enum_idx = detected ? MSG_DETECT_CORE_LIST_OK_CURRENT_CORE : MSG_DETECT_CORE_LIST_OK;
      displaylist_cores_add_named(info->list, core, core, enum_idx, CORES_ENTRY_RUNNING_CORE, library);
   }
   else if (detected)
      menu_list_add_entry(info->list, library, library, MSG_DETECT_CORE_LIST_OK_CURRENT_CORE, CORES_ENTRY_RUNNING_CORE,
                          0, 0);
   else
   {
      menu_list_add_entry(info->list, msg_text_get(MSG_NO_CORES_AVAILABLE_NAME), msg_label_en(MSG_NO_CORES_AVAILABLE),
                          MSG_NO_CORES_AVAILABLE, CORES_ENTRY_MESSAGE, 0, 0);
      info->core_updater_entries = true;
   }
}

// Lists 28 (detected) and 29 (for a playlist entry): the cores that can
// run the content of the menu's deferred path, each by its display name;
// the running core waits for the top of the finished list.
static void displaylist_cores_for_content(struct menu_handle *menu, struct displaylist_request *info, bool detected)
{
   // The list is cleared and the flags are set before any lookup, so the early return below leaves
   // them set as well.
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   info->sort = true;
   info->refresh_indices = true;
   info->push = true;
   if (!detected)
      displaylist_entry_actions_reset = true;

   struct string_list_special_info special = {};
   struct string_list *names =
      string_list_new_special(SPECIAL_LIST_SUPPORTED_CORES_NAMES, menu->deferred_path, &special);
   if (!names || names->size == 0)
   {
      string_list_free(names);
      displaylist_cores_running_only(info, detected);
      return;
   }

   // The two lists run in parallel: index i stands for the same core in both. The loop is bounded
   // by both sizes and does not run when paths is NULL.
   struct string_list *paths =
      string_list_new_special(SPECIAL_LIST_SUPPORTED_CORES_PATHS, menu->deferred_path, &special);
   const char *core = frontend_path_get(FRONTEND_PATH_CORE);
   for (unsigned i = 0; paths && i < names->size && i < paths->size; i++)
   {
      const char *path = paths->elems[i].data;
      const char *name = names->elems[i].data;
      // The running core is set aside and never appended here, so it does not appear twice.
      // Testing for an empty core first keeps an unset core from matching an empty path.
      if (!str_is_empty(core) && str_equal(core, path))
      {
         struct displaylist_pending_entry *pending = displaylist_pending_first_entry();
         strlcpy(pending->path, path, sizeof(pending->path));
         snprintf(pending->display, sizeof(pending->display), "%s (%s)", msg_text_get(MSG_CURRENT_CORE), name);
         strlcpy(pending->label, detected ? path : "", sizeof(pending->label));
         pending->enum_idx =
            detected ? MSG_DETECT_CORE_LIST_OK_CURRENT_CORE : MSG_FILE_BROWSER_CORE_SELECT_FROM_COLLECTION_CURRENT_CORE;
         continue;
      }
      if (str_is_empty(path))
         continue;
      if (detected)
         displaylist_cores_add_named(info->list, path, msg_label_en(MSG_DETECT_CORE_LIST_OK), MSG_DETECT_CORE_LIST_OK,
                                     CORES_ENTRY_CORE, name);
      else
         displaylist_cores_add_named(info->list, path, "", MSG_FILE_BROWSER_CORE_SELECT_FROM_COLLECTION,
                                     CORES_ENTRY_CORE, name);
   }
   string_list_free(paths);
   string_list_free(names);
}

// Returns whether the type belongs here, not whether cores were found. The two content types need
// a menu handle, as its deferred path is read without a check.
bool displaylist_cores_fill(enum displaylist_type type, struct displaylist_request *info)
{
   struct menu_handle *menu = NULL;
   menu_driver_control(MENU_REQ_GET_HANDLE, &menu);
   switch (type)
   {
      case DL_CORES:
         displaylist_cores(menu, info);
         return true;
      case DL_CORES_DETECTED:
      case DL_CORES_SUPPORTED:
         displaylist_cores_for_content(menu, info, type == DL_CORES_DETECTED);
         return true;
      default:
         return false;
   }
}
