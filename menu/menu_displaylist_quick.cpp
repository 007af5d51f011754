/*
 * Builds the quick menu, the rows offered while content is loaded. displaylist_quick_menu adds
 * them in a fixed order: resume, restart and unload first, then save states and recording through
 * two helpers, and last a table of submenus. View settings and kiosk mode decide on many of the
 * rows, the state of the core and of recording on others. The list is not cleared here, so a
 * caller that wants only these rows clears it first.
 */
#include "menu/menu_displaylist.h"

#include <string.h>

#include "command.h"
#include "config/configuration.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"
#include "network/cheevos/cheevos.h"
#include "runloop.h"

namespace
{
bool core_has_disk_control(void)
{
   // Compares the core's disk callbacks with a zeroed structure, so a single callback that is set
   // is enough to show the disk row.
   static const struct kelo_disk_ops none = {};
   return memcmp(&runloop_system_info_ptr()->disk_ops, &none, sizeof(none)) != 0;
}

void add_state_rows(struct displaylist_request *info, const struct settings *settings)
{
   struct setting_record *slot = setting_lookup_by_name("state_slot");
   // The slot row follows the advanced-settings rule. When it is hidden, missing or not an
   // integer, a "no settings found" row takes its place, while the save and load rows below are
   // added regardless.
   bool hidden = slot && (slot->flags & SETTING_FLAG_ADVANCED) && !settings->bools.menu_show_advanced_settings;
   if (slot && slot->type == SETTING_INT && !hidden)
      menu_list_add_entry(info->list, slot->short_description, slot->name, slot->enum_idx, 0, 0, 0);
   else
      displaylist_add_row(info, MSG_NO_SETTINGS_FOUND, MSG_NO_SETTINGS_FOUND_NAME, 0);
   displaylist_add_row(info, MSG_SAVESTATE, MSG_SAVESTATE_NAME, 135);
   displaylist_add_row(info, MSG_LOADSTATE, MSG_LOADSTATE_NAME, 136);
   if (settings->bools.quick_menu_show_undo_save_load_state)
   {
      displaylist_add_row(info, MSG_UNDOLOADSTATE, MSG_UNDOLOADSTATE_NAME, 136);
      displaylist_add_row(info, MSG_UNDOSAVESTATE, MSG_UNDOSAVESTATE_NAME, 136);
   }
}

void add_recording_rows(struct displaylist_request *info, const struct settings *settings)
{
   const auto &b = settings->bools;
   bool kiosk_off = !b.kiosk_mode_enable;
   // Start and stop rows exclude each other. A running recording gets one stop row, for streaming
   // if that flag is set, and neither kiosk mode nor the view settings can hide it, so it can be
   // ended.
   if (!command_recording_is_enabled())
   {
      if (b.quick_menu_show_start_recording && kiosk_off)
         displaylist_add_row(info, MSG_START_RECORDING, MSG_START_RECORDING_NAME, 126);
      if (b.quick_menu_show_start_streaming && kiosk_off)
         displaylist_add_row(info, MSG_START_STREAMING, MSG_START_STREAMING_NAME, 126);
   }
   else if (!*command_streaming_flag())
      displaylist_add_row(info, MSG_STOP_RECORDING, MSG_STOP_RECORDING_NAME, 126);
   else
      displaylist_add_row(info, MSG_STOP_STREAMING, MSG_STOP_STREAMING_NAME, 126);
}
} // namespace

void displaylist_quick_menu(struct displaylist_request *info)
{
   // Without a real core there is nothing to act on, so one row says so and the settings are not
   // read.
   if (runloop_get_current_core_type() == CORE_TYPE_DUMMY)
   {
      displaylist_add_row(info, MSG_NO_ITEMS, MSG_NO_ITEMS_NAME, 124);
      return;
   }
   const struct settings *settings = config_get_ptr();
   const auto &b = settings->bools;
   bool kiosk_off = !b.kiosk_mode_enable;

   displaylist_add_row(info, MSG_RESUME_CONTENT, MSG_RESUME_CONTENT_NAME, 127);
   displaylist_add_row(info, MSG_RESTART_CONTENT, MSG_RESTART_CONTENT_NAME, 127);
   displaylist_add_row(info, MSG_UNLOAD_CORE, MSG_UNLOAD_CORE_NAME, 128);
   if (b.quick_menu_show_take_screenshot)
      displaylist_add_row(info, MSG_TAKE_SCREENSHOT, MSG_TAKE_SCREENSHOT_NAME, 137);
   // Save states are withheld while hardcore achievements are active, whatever the view setting
   // says.
   if (b.quick_menu_show_save_load_state && !cheevos_get_state()->hardcore_active)
      add_state_rows(info, settings);
   if (b.quick_menu_show_add_to_favorites)
      displaylist_add_row(info, MSG_FAVORITES_ADD, MSG_FAVORITES_ADD_NAME, 7);
   if (!str_equal(settings->arrays.record_driver, "null"))
      add_recording_rows(info, settings);

   // Filled on each call because the flags depend on current settings and the loaded core. Table
   // order is list order. Cheats, disk control and achievements have no kiosk test, so they stay
   // reachable in kiosk mode.
   const struct
   {
      msg_enum label;
      msg_enum text;
      unsigned type;
      bool shown;
   } rows[] = {
      {MSG_CORE_OPTIONS, MSG_CORE_OPTIONS_NAME, 126, b.quick_menu_show_options && kiosk_off},
      {MSG_ONSCREEN_OVERLAY_SETTINGS, MSG_ONSCREEN_OVERLAY_SETTINGS_NAME, 126, b.menu_show_overlays && kiosk_off},
      {MSG_REWIND_SETTINGS, MSG_REWIND_SETTINGS_NAME, 126, b.menu_show_rewind && kiosk_off},
      {MSG_LATENCY_SETTINGS, MSG_LATENCY_SETTINGS_NAME, 126, b.menu_show_latency && kiosk_off},
      {MSG_CORE_INPUT_REMAPPING_OPTIONS, MSG_CORE_INPUT_REMAPPING_OPTIONS_NAME, 126,
       b.quick_menu_show_controls && kiosk_off},
      {MSG_CORE_CHEAT_OPTIONS, MSG_CORE_CHEAT_OPTIONS_NAME, 126, b.quick_menu_show_cheats},
      {MSG_CORE_DISK_OPTIONS, MSG_CORE_DISK_OPTIONS_NAME, 133, core_has_disk_control()},
      {MSG_SHADER_OPTIONS, MSG_SHADER_OPTIONS_NAME, 126, b.quick_menu_show_shaders && kiosk_off},
      {MSG_QUICK_MENU_OVERRIDE_OPTIONS, MSG_QUICK_MENU_OVERRIDE_OPTIONS_NAME, 126,
       (b.quick_menu_show_save_core_overrides || b.quick_menu_show_save_game_overrides) && kiosk_off},
      {MSG_ACHIEVEMENT_LIST, MSG_ACHIEVEMENT_LIST_NAME, 126, b.cheevos_enable},
   };
   for (const auto &row : rows)
      if (row.shown)
         displaylist_add_row(info, row.label, row.text, row.type);
}
