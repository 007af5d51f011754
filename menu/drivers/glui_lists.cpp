/*
 * Builds the menu's own lists and looks after the data attached to their rows. glui_list_insert
 * hangs a node on an entry, with an icon that glui_icon_for_row picks by type first and by label
 * second; glui_list_clear frees those nodes. glui_list_push fills the main menu and the
 * load-content page and declines other kinds. Sideways moves go through glui_list_cache, which
 * changes tab_selection and lets glui_preswitch_tabs rewrite the top of the menu stack. Inserting
 * and switching set need_compute, so the next render measures the rows again.
 */
#include "menu/drivers/glui.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "core/core_info.h"
#include "frontend/frontend_driver.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_animation.h"
#include "menu/menu_display.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_entries.h"
#include "menu/menu_listing.h"
#include "messages/msg_hash.h"
#include "runloop.h"

// The icon is an index into the handle's textures, not a texture, so the table can be constant and
// exist before any picture is loaded.
struct glui_type_icon
{
   unsigned type;
   int icon;
};

// Entry types with an icon of their own; numbers without a file-type
// name are the menu's browser kinds (parent folder, core and playlist
// files, pictures, settings).
static const glui_type_icon glui_type_icons[] = {
   {FILE_TYPE_PLAIN, GLUI_TEXTURE_FILE},
   {FILE_TYPE_IN_ARCHIVE, GLUI_TEXTURE_FILE},
   {26, GLUI_TEXTURE_FILE},
   {FILE_TYPE_DIRECTORY, GLUI_TEXTURE_FOLDER},
   {25, GLUI_TEXTURE_FOLDER},
   {3, GLUI_TEXTURE_PARENT_DIRECTORY},
   {FILE_TYPE_CORE, GLUI_TEXTURE_CORES},
   {24, GLUI_TEXTURE_CORES},
   {28, GLUI_TEXTURE_IMAGE},
   {FILE_TYPE_DATABASE, GLUI_TEXTURE_DATABASE},
   {31, GLUI_TEXTURE_SETTINGS},
   {38, GLUI_TEXTURE_PLAYLIST},
   {FILE_TYPE_MOVIE, GLUI_TEXTURE_VIDEO},
   {FILE_TYPE_MUSIC, GLUI_TEXTURE_MUSIC},
};

// Holds a message id instead of text. The text is fetched at each lookup, so the table still holds
// after a change of language.
struct glui_label_icon
{
   msg_enum label;
   int icon;
};

// Labels compared in this order with their text in the user's language.
static const glui_label_icon glui_label_icons[] = {
   {MSG_INFORMATION_LIST, GLUI_TEXTURE_INFO},
   {MSG_NO_CORE_INFORMATION_AVAILABLE, GLUI_TEXTURE_INFO},
   {MSG_NO_ITEMS, GLUI_TEXTURE_INFO},
   {MSG_NO_CORE_OPTIONS_AVAILABLE, GLUI_TEXTURE_INFO},
   {MSG_NO_SETTINGS_FOUND, GLUI_TEXTURE_INFO},
   {MSG_GOTO_IMAGES, GLUI_TEXTURE_IMAGE},
   {MSG_GOTO_MUSIC, GLUI_TEXTURE_MUSIC},
   {MSG_GOTO_VIDEO, GLUI_TEXTURE_VIDEO},
   {MSG_SCAN_THIS_DIRECTORY, GLUI_TEXTURE_SCAN},
   {MSG_LOAD_RECENT, GLUI_TEXTURE_HISTORY},
   {MSG_HELP_LIST, GLUI_TEXTURE_HELP},
   {MSG_RESTART_CONTENT, GLUI_TEXTURE_RESTART},
   {MSG_RESUME_CONTENT, GLUI_TEXTURE_RESUME},
   {MSG_UNLOAD_CORE, GLUI_TEXTURE_CLOSE},
   {MSG_CORE_OPTIONS, GLUI_TEXTURE_CORE_OPTIONS},
   {MSG_CORE_CHEAT_OPTIONS, GLUI_TEXTURE_CORE_CHEAT_OPTIONS},
   {MSG_CORE_INPUT_REMAPPING_OPTIONS, GLUI_TEXTURE_CONTROLS},
   {MSG_SHADER_OPTIONS, GLUI_TEXTURE_SHADERS},
   {MSG_LOAD_CORE_LIST, GLUI_TEXTURE_CORES},
   {MSG_PLAYLIST_ENTRY_RUN, GLUI_TEXTURE_RUN},
   {MSG_FAVORITES_ADD, GLUI_TEXTURE_ADD_TO_FAVORITES},
   {MSG_FAVORITES_ADD_PLAYLIST, GLUI_TEXTURE_ADD_TO_FAVORITES},
   {MSG_GOTO_FAVORITES, GLUI_TEXTURE_ADD_TO_FAVORITES},
   {MSG_RENAME_ENTRY, GLUI_TEXTURE_RENAME},
   {MSG_RESET_CORE_ASSOCIATION_ENTRY, GLUI_TEXTURE_RENAME},
   {MSG_AUDIO_ADD_TO_MIXER, GLUI_TEXTURE_ADD_TO_MIXER},
   {MSG_AUDIO_ADD_TO_MIXER_AND_PLAY, GLUI_TEXTURE_ADD_TO_MIXER},
   {MSG_AUDIO_ADD_TO_MIXER_AND_COLLECTION, GLUI_TEXTURE_ADD_TO_MIXER},
   {MSG_AUDIO_ADD_TO_MIXER_AND_COLLECTION_AND_PLAY, GLUI_TEXTURE_ADD_TO_MIXER},
   {MSG_START_CORE, GLUI_TEXTURE_START_CORE},
   {MSG_COLLECTION_MUSIC, GLUI_TEXTURE_START_CORE},
   {MSG_SUBSYSTEM_LOAD, GLUI_TEXTURE_START_CORE},
   {MSG_LOADSTATE, GLUI_TEXTURE_LOAD_STATE},
   {MSG_DISK_CYCLE_TRAY_STATUS, GLUI_TEXTURE_EJECT},
   {MSG_DISK_IMAGE_APPEND, GLUI_TEXTURE_DISK},
   {MSG_CORE_DISK_OPTIONS, GLUI_TEXTURE_DISK},
   {MSG_SAVESTATE, GLUI_TEXTURE_SAVE_STATE},
   {MSG_SAVE_CURRENT_CONFIG_OVERRIDE_CORE, GLUI_TEXTURE_SAVE_STATE},
   {MSG_SAVE_CURRENT_CONFIG_OVERRIDE_GAME, GLUI_TEXTURE_SAVE_STATE},
   {MSG_UNDOLOADSTATE, GLUI_TEXTURE_UNDO_LOAD_STATE},
   {MSG_UNDOSAVESTATE, GLUI_TEXTURE_UNDO_SAVE_STATE},
   {MSG_STATE_SLOT_ENTRY, GLUI_TEXTURE_STATE_SLOT},
   {MSG_TAKE_SCREENSHOT, GLUI_TEXTURE_TAKE_SCREENSHOT},
   {MSG_CONFIGURATIONS_LIST, GLUI_TEXTURE_CONFIGURATIONS},
   {MSG_LOAD_CONTENT_LIST, GLUI_TEXTURE_LOAD_CONTENT},
   {MSG_SUBSYSTEM_ADD, GLUI_TEXTURE_LOAD_CONTENT},
   {MSG_DELETE_ENTRY, GLUI_TEXTURE_REMOVE},
   {MSG_NETPLAY, GLUI_TEXTURE_NETPLAY},
   {MSG_QUICK_MENU, GLUI_TEXTURE_QUICKMENU},
   {MSG_ONLINE_UPDATER, GLUI_TEXTURE_UPDATER},
   {MSG_UPDATE_CORE_INFO_FILES, GLUI_TEXTURE_UPDATER},
   {MSG_UPDATE_AUTOCONFIG_PROFILES, GLUI_TEXTURE_UPDATER},
   {MSG_UPDATE_ASSETS, GLUI_TEXTURE_UPDATER},
   {MSG_UPDATE_CHEATS, GLUI_TEXTURE_UPDATER},
   {MSG_UPDATE_DATABASES, GLUI_TEXTURE_UPDATER},
   {MSG_UPDATE_OVERLAYS, GLUI_TEXTURE_UPDATER},
   {MSG_UPDATE_CG_SHADERS, GLUI_TEXTURE_UPDATER},
   {MSG_UPDATE_GLSL_SHADERS, GLUI_TEXTURE_UPDATER},
   {MSG_UPDATE_SLANG_SHADERS, GLUI_TEXTURE_UPDATER},
   {MSG_SCAN_DIRECTORY, GLUI_TEXTURE_ADD},
   {MSG_SCAN_FILE, GLUI_TEXTURE_ADD},
   {MSG_QUIT_VANTORO, GLUI_TEXTURE_QUIT},
   // The settings groups.
   {MSG_MENU_FILE_BROWSER_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_DRIVER_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_VIDEO_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_AUDIO_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_AUDIO_MIXER_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_INPUT_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_LATENCY_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_INPUT_HOTKEY_BINDS, GLUI_TEXTURE_SETTINGS},
   {MSG_CORE_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_CONFIGURATION_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_SAVING_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_LOGGING_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_FRAME_THROTTLE_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_RECORDING_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_ONSCREEN_DISPLAY_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_USER_INTERFACE_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_ACHIEVEMENTS_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_WIFI_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_NETWORK_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_NETPLAY_LAN_SCAN_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_OSTREL_SERVICES, GLUI_TEXTURE_SETTINGS},
   {MSG_PLAYLIST_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_USER_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_DIRECTORY_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_PRIVACY_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_MIDI_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_MENU_VIEWS_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_QUICK_MENU_VIEWS_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_MENU_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_ONSCREEN_OVERLAY_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_ONSCREEN_NOTIFICATIONS_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_ACCOUNTS_LIST, GLUI_TEXTURE_SETTINGS},
   {MSG_REWIND_SETTINGS, GLUI_TEXTURE_SETTINGS},
   {MSG_ACHIEVEMENTS, GLUI_TEXTURE_SETTINGS},
   {MSG_CORE_UPDATER_LIST, GLUI_TEXTURE_SETTINGS},
   {MSG_THUMBNAILS_UPDATER_LIST, GLUI_TEXTURE_SETTINGS},
   {MSG_DOWNLOAD_CORE_CONTENT_DIRS, GLUI_TEXTURE_SETTINGS},
   {MSG_FAVORITES, GLUI_TEXTURE_FOLDER},
   {MSG_DOWNLOADED_FILE_DETECT_CORE_LIST, GLUI_TEXTURE_FOLDER},
};

// Returns a texture index, or -1 for a row without an icon. The type wins: a directory shows the
// folder whatever its label says. A row that matches nothing walks both tables to the end, so
// glui_list_insert asks once and keeps the answer in the node.
int glui_icon_for_row(unsigned type, const char *label)
{
   for (const glui_type_icon &t : glui_type_icons)
      if (t.type == type)
         return t.icon;
   // A type match needs no label, so null is only ruled out here, ahead of the text comparisons.
   if (!label)
      return -1;
   // Whole texts are compared, so if two labels read the same in some language, the earlier line
   // of the table decides the icon.
   for (const glui_label_icon &l : glui_label_icons)
      if (str_equal(label, msg_text_get(l.label)))
         return l.icon;
   return -1;
}

// The entry at idx must already be in the list. If it has a node, that node is reset and used
// again, so a repeated insert does not leak. If none can be allocated, the entry stays without
// one, and layout and drawing pass over it.
void glui_list_insert(void *userdata, struct file_list *list, const char *, const char *, const char *label, size_t idx,
                      unsigned type)
{
   struct glui_handle *glui = (struct glui_handle *)userdata;
   const struct settings *settings = config_get_ptr();
   if (!glui || !list || idx >= list->size)
      return;
   // Set ahead of the allocation, so the boxes are renewed even when this row ends up without a
   // node.
   glui->need_compute = true;
   struct glui_node *node = (struct glui_node *)list->entries[idx].user_data;
   if (!node)
      node = (struct glui_node *)calloc(1, sizeof(*node));
   if (!node)
   {
      log_error("GLUI node could not be allocated.\n");
      return;
   }
   // A reused node still carries the icon and place of its former row, so these fields are written
   // each time and not left to calloc.
   node->has_icon = false;
   node->icon = 0;
   node->y = 0;
   // The height of a row without a sublabel, valid until the box pass replaces it. glui_get_scroll
   // may add it up before that, so 0 would put the selected row at the wrong offset.
   node->line_height = menu_display_pixel_density() / 3.0f;
   // With icons turned off, or without settings, has_icon stays false and the lookup is skipped.
   if (settings && settings->bools.materialui_icons_enable)
   {
      int icon = glui_icon_for_row(type, label);
      if (icon >= 0)
      {
         node->icon = icon;
         node->has_icon = true;
      }
   }
   // From here on the list entry holds the only lasting pointer to the node, and glui_list_clear
   // has to free it.
   list->entries[idx].user_data = node;
}

void glui_list_clear(struct file_list *list)
{
   if (!list)
      return;
   for (size_t i = 0; i < list->size; i++)
   {
      struct glui_node *node = (struct glui_node *)list->entries[i].user_data;
      if (!node)
         continue;
      // An animation may still hold pointers to these two fields. It must be ended before the
      // free, or its next step would write into released memory.
      float *const subjects[] = {&node->line_height, &node->y};
      menu_tween_kill_subjects(subjects, 2);
      free(node);
      // Lets a second clear skip the entry, and a later insert allocate a new node instead of
      // writing to the freed one.
      list->entries[i].user_data = NULL;
   }
}

// A core runs that is more than the stand-in the menu runs without one.
static bool glui_core_loaded(const struct system_record *system)
{
   // An empty name counts as no core, as does the text for "no core" in the user's language.
   const char *name = system->info.core_name;
   return !str_is_empty(name) && !str_equal(name, msg_text_get(MSG_NO_CORE));
}

// Appends the main menu's rows to info in the fixed order of the table below; without settings it
// adds nothing.
void glui_main_menu(struct displaylist_request *info)
{
   const struct settings *settings = config_get_ptr();
   const struct system_record *system = runloop_system_info_ptr();
   if (!settings)
      return;
   const auto &b = settings->bools;
   bool core = glui_core_loaded(system);
   // The conditions are worked out once, while the table is filled. Without a core the first two
   // rows drop out; the quit row is the one that depends on neither core nor settings.
   const struct
   {
      msg_enum label;
      bool shown;
   } rows[] = {
      {MSG_QUICK_MENU, core},
      {MSG_START_CORE, core && system->no_content_ok},
      {MSG_LOAD_CORE_LIST, b.menu_show_load_core},
      {MSG_LOAD_CONTENT_LIST, b.menu_show_load_content},
      {MSG_LOAD_RECENT, b.content_show_history},
      {MSG_ONLINE_UPDATER, b.menu_show_online_updater},
      {MSG_NETPLAY, b.content_show_netplay},
      {MSG_INFORMATION_LIST, b.menu_show_information},
      {MSG_CONFIGURATIONS_LIST, b.menu_show_configurations},
      {MSG_HELP_LIST, b.menu_show_help},
      {MSG_QUIT_VANTORO, true},
   };
   for (const auto &row : rows)
   {
      if (!row.shown)
         continue;
      struct displaylist_setting_request request = {row.label, SETTINGS_PARSE_ACTION, false, info};
      displaylist_add_setting_by_enum(&request);
      // Subsystem rows follow directly below the load-content row, so they vanish with it when the
      // settings hide that row.
      if (row.label == MSG_LOAD_CONTENT_LIST)
         menu_list_add_subsystems(system->subsystems.data, system->subsystems.size, info);
   }
}

// parse_drive_list may be null; otherwise it gets the list to fill and returns 0 on success. Rows
// are appended, so the caller clears the list first.
void glui_load_content(struct displaylist_request *info, int (*parse_drive_list)(void *list, bool load_content))
{
   struct core_info_list *cores = NULL;
   displaylist_add_row(info, MSG_FAVORITES, MSG_FAVORITES_NAME, 126);
   // The order of the tests matters: cores is read only after the call succeeded and gave a list.
   // With no core info files the row for downloaded files is left out.
   if (core_info_get_list(&cores) && cores && core_info_list_count_info_files(cores) > 0)
      displaylist_add_row(info, MSG_DOWNLOADED_FILE_DETECT_CORE_LIST, MSG_DOWNLOADED_FILE_DETECT_CORE_LIST_NAME, 126);
   // "/" stands for the drives only where they cannot be listed.
   if (!parse_drive_list || parse_drive_list(info->list, true) != 0)
      menu_list_add_entry(info->list, "/", msg_label_en(MSG_DRIVE_LABEL), MSG_DRIVE_LABEL, 126, 0, 0);
   displaylist_add_row(info, MSG_MENU_FILE_BROWSER_SETTINGS, MSG_MENU_FILE_BROWSER_SETTINGS_NAME, 126);
}

// Returns 0 when it built the list. For a null info or another type it returns -1 before touching
// anything, so the caller's list is still whole.
int glui_list_push(struct menu_handle *, void *, struct displaylist_request *info, unsigned type)
{
   if (!info || (type != DL_MAIN_MENU && type != DL_LOAD_CONTENT))
      return -1;
   // Both builders only append, so without this the old rows would stay above the new ones.
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   if (type == DL_MAIN_MENU)
      glui_main_menu(info);
   else
   {
      glui_load_content(info, frontend_driver_parse_drive_list);
      // Only this page asks for sorting; the main menu relies on the order of its table.
      info->sort = true;
   }
   info->push = true;
   return 0;
}

// Turns the top entry of the menu stack into the root of the selected tab. tab_selection must be
// set before the call; an empty stack is left alone.
void glui_preswitch_tabs(struct glui_handle *glui)
{
   struct file_list *stack = menu_stack_list();
   if (!glui || !stack || !stack->size)
      return;
   // Indexed by tab_selection, so the order is fixed: 0 main menu, 1 playlists, 2 settings.
   // glui_pointer_up depends on it as well, since it stores the number of the tapped third of the
   // bar.
   static const struct
   {
      msg_enum label;
      unsigned type;
   } tabs[] = {
      {MSG_MAIN_MENU, 102},
      {MSG_PLAYLISTS_TAB, 111},
      {MSG_SETTINGS_TAB, 102},
   };
   struct file_list_entry *top = &stack->entries[stack->size - 1];
   // The entry owns its label as a heap string. It is set to null right after the free because the
   // range check below can return before a new one is stored.
   free(top->label);
   top->label = NULL;
   if (glui->tab_selection >= sizeof(tabs) / sizeof(tabs[0]))
      return;
   // A copy, because the next switch frees it, and the message text itself must not be freed.
   top->label = strdup(msg_text_get(tabs[glui->tab_selection].label));
   top->type = tabs[glui->tab_selection].type;
}

// Any kind of change asks for new row boxes, but only the horizontal kind moves to another tab.
void glui_list_cache(void *data, unsigned kind, unsigned action)
{
   struct glui_handle *glui = (struct glui_handle *)data;
   if (!glui)
      return;
   glui->need_compute = true;
   if (kind != GLUI_LIST_HORIZONTAL)
      return;
   // Has to be stored before tab_selection changes, or the tab being left would be lost.
   glui->previous_tab = glui->tab_selection;
   const unsigned last = GLUI_TAB_SETTINGS;
   // Wraps at both ends: left from tab 0 goes to the settings tab, and right from there back to 0.
   // Any action other than MENU_ACT_LEFT counts as right.
   if (action == MENU_ACT_LEFT)
      glui->tab_selection = glui->tab_selection == 0 ? last : glui->tab_selection - 1;
   else
      glui->tab_selection = glui->tab_selection >= last ? 0 : glui->tab_selection + 1;
   glui_preswitch_tabs(glui);
}
