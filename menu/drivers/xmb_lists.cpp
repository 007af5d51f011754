#include "menu/drivers/xmb.h"

#include <string.h>

#include "config/configuration.h"
#include "core/core.h"
#include "core/core_info.h"
#include "frontend/frontend_driver.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_entries.h"
#include "menu/menu_listing.h"
#include "messages/msg_ids.h"
#include "runloop.h"

void xmb_init_category_list(struct xmb_handle *xmb)
{
   const struct settings *settings = config_get_ptr();
   struct displaylist_request info = {};
   info.enum_idx = MSG_SELECT_FROM_COLLECTION;
   info.label = strdup(msg_label_en(MSG_SELECT_FROM_COLLECTION));
   info.exts = strdup("lpl");
   info.type_default = 1;
   info.list = xmb->category_list;
   if (settings && settings->bools.content_show_playlists && !str_is_empty(settings->paths.playlist_directory))
   {
      info.path = strdup(settings->paths.playlist_directory);
      // The finish below populates: the shown level is to stay as it is.
      menu_driver_control(MENU_REQ_SET_PREVENT_POPULATE, NULL);
      if (info.path && displaylist_fill(DL_PLAYLIST_COLLECTIONS_HORIZONTAL, &info))
      {
         for (unsigned row = 0; row < xmb->category_list->size; row++)
            xmb_category_node_new(xmb, row);
         // The letter jumps belong to the shown list, not to the categories.
         info.refresh_indices = false;
         displaylist_finish(&info);
      }
   }
   displaylist_request_free_texts(&info);
}

static int xmb_push_content_actions(struct displaylist_request *info)
{
   if (!displaylist_fill(DL_PLAYLIST_ENTRY_ACTIONS, info))
      return -1;
   displaylist_finish(info);
   displaylist_request_free_texts(info);
   return 0;
}

int xmb_bind_init(struct menu_entry_callbacks *cbs, const char *, const char *, unsigned, size_t)
{
   if (!cbs || cbs->enum_idx == MSG_UNKNOWN)
      return 0;
   if (cbs->enum_idx != MSG_CONTENT_ACTIONS)
      return -1;
   cbs->action_deferred_push = xmb_push_content_actions;
   cbs->action_deferred_push_ident = "xmb_push_content_actions";
   return 0;
}

bool xmb_lists_init(struct menu_handle *)
{
   struct menu_state *st = menu_state_get_ptr();
   struct xmb_handle *xmb = (struct xmb_handle *)st->userdata;
   // The category list needs the menu the init has just made, so it is
   // filled here rather than inside the init.
   if (xmb && xmb->category_list && !xmb->category_list->size)
      xmb_init_category_list(xmb);

   struct displaylist_request info = {};
   info.enum_idx = MSG_MAIN_MENU;
   info.label = strdup(msg_label_en(MSG_MAIN_MENU));
   info.exts = strdup("lpl");
   info.type_default = 1;
   menu_list_add_entry(menu_stack_list(), info.path, info.label, MSG_MAIN_MENU, info.type, 0, 0);
   info.list = menu_selection_list();
   bool ok = displaylist_fill(DL_MAIN_MENU, &info);
   if (ok)
   {
      info.push = true;
      ok = displaylist_finish(&info);
   }
   displaylist_request_free_texts(&info);
   return ok;
}

static bool xmb_core_loaded(void)
{
   const char *name = runloop_system_info_ptr()->info.core_name;
   return !str_is_empty(name) && !str_equal(name, msg_text_get(MSG_NO_CORE));
}

unsigned xmb_main_menu_labels(msg_enum labels[XMB_MAIN_MENU_ROWS])
{
   const struct settings *settings = config_get_ptr();
   if (!settings)
      return 0;
   bool kiosk = settings->bools.kiosk_mode_enable;
   const struct
   {
      msg_enum label;
      bool shown;
   } rows[XMB_MAIN_MENU_ROWS] = {
      {MSG_QUICK_MENU, xmb_core_loaded()},
      {MSG_START_CORE, core_supports_no_game},
      {MSG_LOAD_CORE_LIST, settings->bools.menu_show_load_core},
      {MSG_LOAD_CONTENT_LIST, settings->bools.menu_show_load_content},
      {MSG_ADD_CONTENT_LIST, true},
      {MSG_ONLINE_UPDATER, settings->bools.menu_show_online_updater && !kiosk},
      {MSG_XMB_MAIN_MENU_ENABLE_SETTINGS,
       !settings->bools.content_show_settings && !str_is_empty(settings->paths.content_show_settings_password)},
      {MSG_MENU_DISABLE_KIOSK_MODE, kiosk && !str_is_empty(settings->paths.kiosk_mode_password)},
      {MSG_INFORMATION_LIST, settings->bools.menu_show_information},
      {MSG_CONFIGURATIONS_LIST, settings->bools.menu_show_configurations && !kiosk},
      {MSG_HELP_LIST, settings->bools.menu_show_help},
      {MSG_QUIT_VANTORO, settings->bools.menu_show_quit_vantoro},
      {MSG_REBOOT, settings->bools.menu_show_reboot},
      {MSG_SHUTDOWN, settings->bools.menu_show_shutdown},
   };
   unsigned count = 0;
   for (const auto &row : rows)
      if (row.shown)
         labels[count++] = row.label;
   return count;
}

static void xmb_main_menu(struct displaylist_request *info)
{
   const struct system_record *system = runloop_system_info_ptr();
   msg_enum labels[XMB_MAIN_MENU_ROWS];
   unsigned count = xmb_main_menu_labels(labels);
   for (unsigned i = 0; i < count; i++)
   {
      struct displaylist_setting_request request = {labels[i], SETTINGS_PARSE_ACTION, false, info};
      displaylist_add_setting_by_enum(&request);
      if (labels[i] == MSG_LOAD_CONTENT_LIST)
         menu_list_add_subsystems(system->subsystems.data, system->subsystems.size, info);
   }
}

void xmb_load_content(struct displaylist_request *info, int (*parse_drive_list)(void *list, bool load_content))
{
   const struct settings *settings = config_get_ptr();
   struct core_info_list *cores = NULL;
   displaylist_add_row(info, MSG_FAVORITES, MSG_FAVORITES_NAME, 126);
   if (core_info_get_list(&cores) && cores && core_info_list_count_info_files(cores) > 0)
      displaylist_add_row(info, MSG_DOWNLOADED_FILE_DETECT_CORE_LIST, MSG_DOWNLOADED_FILE_DETECT_CORE_LIST_NAME, 126);
   displaylist_add_row(info, MSG_SELECT_FROM_COLLECTION, MSG_SELECT_FROM_COLLECTION_NAME, 126);
   // "/" stands for the drives only where they cannot be listed.
   if (!parse_drive_list || parse_drive_list(info->list, true) != 0)
      menu_list_add_entry(info->list, "/", msg_label_en(MSG_DRIVE_LABEL), MSG_DRIVE_LABEL, 126, 0, 0);
   if (!settings || !settings->bools.kiosk_mode_enable)
      displaylist_add_row(info, MSG_MENU_FILE_BROWSER_SETTINGS, MSG_MENU_FILE_BROWSER_SETTINGS_NAME, 126);
}

int xmb_list_push(struct menu_handle *, void *, struct displaylist_request *info, unsigned type)
{
   if (!info || (type != DL_MAIN_MENU && type != DL_LOAD_CONTENT))
      return -1;
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   if (type == DL_MAIN_MENU)
      xmb_main_menu(info);
   else
   {
      xmb_load_content(info, frontend_driver_parse_drive_list);
      info->refresh_indices = true;
   }
   info->push = true;
   return 0;
}
