/*
 * Chooses the icon texture for a menu entry from its label enum, its type number and its checked
 * state. xmb_entry_icon tries the sources in a fixed order and the first hit wins, so a specific
 * match hides each later and more general one. The tables name icon files, which xmb_texture_of
 * turns into texture ids by searching the names that xmb_texture_name gives. The ids for labels
 * and input descriptors are worked out once, on first use, and kept for the life of the program.
 * Only ids are kept, while the texture itself is read from the handle's icons on each call, so
 * textures loaded again later need no new tables.
 */
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "menu/drivers/xmb.h"
#include "menu/drivers/xmb_entries.h"
#include "messages/msg_hash.h"
#include "network/cheevos/cheevos.h"

// The icon file of each label identifier, as the catalogue names them
// (not the translated texts), so the choice holds in every language.
static const struct
{
   // Compared as a whole string with what msg_label_en() gives, so there is no prefix matching:
   // "1_input_binds_list" does not cover "11_input_binds_list", and each number needs its own row.
   const char *label;
   // Has to equal a name known to xmb_texture_name(), letter for letter. A name that is not found
   // gives the subsetting icon, without any error.
   const char *icon;
} xmb_label_icons[] = {
   {"menu_start_video_processor", "movie.png"},
   {"goto_video", "movie.png"},
   {"menu_start_net_kelopad", "Kelora - Pad.png"},
   {"1_input_binds_list", "Kelora - Pad.png"},
   {"2_input_binds_list", "Kelora - Pad.png"},
   {"3_input_binds_list", "Kelora - Pad.png"},
   {"4_input_binds_list", "Kelora - Pad.png"},
   {"5_input_binds_list", "Kelora - Pad.png"},
   {"6_input_binds_list", "Kelora - Pad.png"},
   {"7_input_binds_list", "Kelora - Pad.png"},
   {"8_input_binds_list", "Kelora - Pad.png"},
   {"9_input_binds_list", "Kelora - Pad.png"},
   {"10_input_binds_list", "Kelora - Pad.png"},
   {"11_input_binds_list", "Kelora - Pad.png"},
   {"12_input_binds_list", "Kelora - Pad.png"},
   {"13_input_binds_list", "Kelora - Pad.png"},
   {"14_input_binds_list", "Kelora - Pad.png"},
   {"15_input_binds_list", "Kelora - Pad.png"},
   {"16_input_binds_list", "Kelora - Pad.png"},
   {"update_autoconfig_profiles", "Kelora - Pad.png"},
   {"input_settings", "Kelora - Pad.png"},
   {"parent_directory", "undo.png"},
   {"reset_core_association", "undo.png"},
   {"undoloadstate", "undo.png"},
   {"undosavestate", "undo.png"},
   {"quick_menu_override_options", "menu_override.png"},
   {"quick_menu_show_start_recording", "menu_record.png"},
   {"recording_settings", "menu_record.png"},
   {"quick_menu_show_stop_recording", "close.png"},
   {"quick_menu_show_stop_streaming", "close.png"},
   {"menu_netplay_disconnect", "close.png"},
   {"cheat_delete_all", "close.png"},
   {"core_delete", "close.png"},
   {"remap_file_remove_core", "close.png"},
   {"remap_file_remove_content_dir", "close.png"},
   {"remap_file_remove_game", "close.png"},
   {"delete_entry", "close.png"},
   {"quick_menu_show_start_streaming", "menu_stream.png"},
   {"menu_navigation_browser_filter_supported_extensions_enable", "core-options.png"},
   {"core_options", "core-options.png"},
   {"goto_favorites", "favorites-content.png"},
   {"goto_music", "music.png"},
   {"goto_images", "image.png"},
   {"thumbnails_updater_list", "image.png"},
   {"favorites_add", "add-favorite.png"},
   {"favorites_add_playlist", "add-favorite.png"},
   {"user_interface_settings", "menu_ui.png"},
   {"kelo_achievements_settings", "menu_achievements.png"},
   {"updater_settings", "menu_updater.png"},
   {"online_updater", "menu_updater.png"},
   {"wifi_settings", "menu_network.png"},
   {"network_settings", "menu_network.png"},
   {"network_information", "menu_network.png"},
   {"user_settings", "menu_user.png"},
   {"directory_settings", "folder.png"},
   {"downloaded_file_detect_core_list", "folder.png"},
   {"scan_directory", "folder.png"},
   {"favorites", "folder.png"},
   {"remap_file_save_content_dir", "folder.png"},
   {"save_current_config_override_content_dir", "folder.png"},
   {"privacy_settings", "menu_privacy.png"},
   {"help_what_is_a_core", "menu_help.png"},
   {"help_loading_content", "menu_help.png"},
   {"help_list", "menu_help.png"},
   {"help_controls", "menu_help.png"},
   {"help_change_virtual_gamepad", "menu_help.png"},
   {"help_audio_video_troubleshooting", "menu_help.png"},
   {"help_scanning_content", "menu_help.png"},
   {"detect_core_list_push_dir", "database.png"},
   {"update_databases", "database.png"},
   {"database_manager_list", "database.png"},
   {"refresh_rooms", "reload.png"},
   {"cheat_reload_cheats", "reload.png"},
   {"vrr_runloop_enable", "reload.png"},
   {"autosave_interval", "reload.png"},
   {"reboot", "reload.png"},
   {"restart_content", "reload.png"},
   {"restart_vantoro", "reload.png"},
   {"reset_to_default_config", "reload.png"},
   {"update_assets", "menu_quickmenu.png"},
   {"quick_menu", "menu_quickmenu.png"},
   {"remap_file_save_game", "menu_quickmenu.png"},
   {"save_current_config_override_game", "menu_quickmenu.png"},
   {"update_ostrel", "vantoro.png"},
   {"update_cheats", "core-cheat-options.png"},
   {"core_cheat_options", "core-cheat-options.png"},
   {"update_cg_shaders", "core-shader-options.png"},
   {"update_glsl_shaders", "core-shader-options.png"},
   {"update_slang_shaders", "core-shader-options.png"},
   {"shader_options", "core-shader-options.png"},
   {"auto_shaders_enable", "core-shader-options.png"},
   {"video_shader_parameters", "core-shader-options.png"},
   {"update_overlays", "menu_overlay.png"},
   {"onscreen_overlay_settings", "menu_overlay.png"},
   {"update_core_info_files", "menu_info.png"},
   {"information", "menu_info.png"},
   {"information_list", "menu_info.png"},
   {"system_information", "menu_info.png"},
   {"frame_throttle_settings", "menu_frameskip.png"},
   {"fastforward_ratio", "menu_frameskip.png"},
   {"menu_netplay_enable_host", "run.png"},
   {"cheat_start_or_cont", "run.png"},
   {"start_core", "run.png"},
   {"menu_netplay_enable_client", "menu_room.png"},
   {"savestate", "savestate.png"},
   {"savestate_auto_save", "savestate.png"},
   {"loadstate", "loadstate.png"},
   {"game_specific_options", "loadstate.png"},
   {"auto_overrides_enable", "loadstate.png"},
   {"auto_remaps_enable", "loadstate.png"},
   {"savestate_auto_load", "loadstate.png"},
   {"video_shader_preset", "loadstate.png"},
   {"cheat_file_load", "loadstate.png"},
   {"cheat_file_load_append", "loadstate.png"},
   {"remap_file_load", "loadstate.png"},
   {"configurations", "loadstate.png"},
   {"block_sram_overwrite", "menu_exit.png"},
   {"quit_vantoro", "menu_exit.png"},
   {"cheat_add_new_after", "menu_add.png"},
   {"cheat_add_new_before", "menu_add.png"},
   {"cheat_add_new_top", "menu_add.png"},
   {"cheat_add_new_bottom", "menu_add.png"},
   {"savestate_auto_index", "menu_apply_cog.png"},
   {"cheat_apply_after_load", "menu_apply_cog.png"},
   {"cheat_apply_after_toggle", "menu_apply_toggle.png"},
   {"config_save_on_exit", "menu_saving.png"},
   {"saving_settings", "menu_saving.png"},
   {"save_new_config", "menu_saving.png"},
   {"cheat_file_save_as", "menu_saving.png"},
   {"video_shader_preset_save_as", "menu_saving.png"},
   {"save_current_config", "menu_saving.png"},
   {"slowmotion_ratio", "resume.png"},
   {"resume_content", "resume.png"},
   {"core_updater_list", "core.png"},
   {"load_core", "core.png"},
   {"sideload_core", "core.png"},
   {"core_settings", "core.png"},
   {"remap_file_save_core", "core.png"},
   {"save_current_config_override_core", "core.png"},
   {"shutdown", "menu_shutdown.png"},
   {"disk_image_append", "core-disk-options.png"},
   {"core_disk_options", "core-disk-options.png"},
   {"disk_cycle_tray_status", "core-disk-options.png"},
   {"achievement_list", "achievement-list.png"},
   {"achievement_list_hardcore", "achievement-list.png"},
   {"core_input_remapping_options", "core-input-remapping-options.png"},
   {"cursor_manager_list", "cursor.png"},
   {"driver_settings", "menu_drivers.png"},
   {"video_settings", "menu_video.png"},
   {"audio_settings", "menu_audio.png"},
   {"audio_mixer_settings", "menu_mixer.png"},
   {"latency_settings", "menu_latency.png"},
   {"logging_settings", "menu_log.png"},
   {"rewind_settings", "menu_rewind.png"},
   {"playlist_settings", "menu_playlist.png"},
   {"onscreen_display_settings", "menu_osd.png"},
   {"onscreen_notifications_settings", "menu_notifications.png"},
   {"shader_apply_changes", "menu_check.png"},
   {"cheat_apply_changes", "menu_check.png"},
   {"select_from_collection", "zip.png"},
   {"rename_entry", "rename.png"},
   {"take_screenshot", "screenshot.png"},
   {"scan_file", "file.png"},
   {"load_content", "file.png"},
};

// Entries whose label enum the catalogue gives no identifier.
static const struct
{
   // Used directly as an index into the table of ids, so it has to be below MSG_ENUM_COUNT.
   msg_enum label;
   const char *icon;
} xmb_enum_icons[] = {
   {MSG_POWER_MANAGEMENT_SETTINGS, "menu_power.png"},   {MSG_SHOW_WIMP, "menu_ui.png"},
   {MSG_DISK_INDEX, "core-disk-options.png"},           {MSG_SHADER_PRESET_SAVE_CORE, "core.png"},
   {MSG_SHADER_PRESET_SAVE_GAME, "menu_quickmenu.png"}, {MSG_SHADER_PRESET_SAVE_PARENT, "folder.png"},
};

// Icons by type number, consulted when the label gave none. Types 32 and 126 have to stay out,
// because this table is searched before the code that handles them: a row for 32 would hide the
// icon of the playlist's core, and a row for 126 would hide the tick of a checked entry.
static const struct
{
   unsigned type;
   const char *icon;
} xmb_type_icons[] = {
   {2, "folder.png"},
   {6, "core.png"},
   {98, "core.png"},
   {7, "run.png"},
   {127, "run.png"},
   {9, "core-shader-options.png"},
   {10, "core-shader-options.png"},
   {134, "core-shader-options.png"},
   {19, "zip.png"},
   {21, "image.png"},
   {22, "image.png"},
   {30, "database.png"},
   {31, "core-infos.png"},
   {132, "core-infos.png"},
   {152, "core-infos.png"},
   {33, "cursor.png"},
   {40, "movie.png"},
   {41, "music.png"},
   {128, "close.png"},
   {138, "close.png"},
   {129, "core-options.png"},
   {130, "core-input-remapping-options.png"},
   {131, "core-cheat-options.png"},
   {133, "core-disk-options.png"},
   {135, "savestate.png"},
   {136, "loadstate.png"},
   {137, "screenshot.png"},
   {139, "reload.png"},
   {142, "setting.png"},
   {145, "menu_pause.png"},
   {146, "resume.png"},
   {147, "wifi.png"},
   {148, "menu_room.png"},
   {149, "menu_room_lan.png"},
   {150, "menu_room_relay.png"},
   {1, "file.png"},
   {20, "file.png"},
};

// The first and last type of the input descriptors, both inclusive, and the size of one block. The
// range is not continuous: other types lie between the first block and the second, so a test
// against these two ends alone would wrongly take those in.
enum
{
   XMB_DESCRIPTOR_FIRST = 6861,
   XMB_DESCRIPTOR_LAST = 7281,
   XMB_DESCRIPTOR_BLOCK = 24
};

// The pad's buttons, axes and sticks in the order of a descriptor block.
static const char *const xmb_descriptor_icons[XMB_DESCRIPTOR_BLOCK] = {
   "input_BTN-D.png",  "input_BTN-L.png",  "input_SELECT.png", "input_START.png",  "input_DPAD-U.png",
   "input_DPAD-D.png", "input_DPAD-L.png", "input_DPAD-R.png", "input_BTN-R.png",  "input_BTN-U.png",
   "input_LB.png",     "input_RB.png",     "input_LT.png",     "input_RT.png",     "input_STCK-P.png",
   "input_STCK-P.png", "input_STCK-R.png", "input_STCK-L.png", "input_STCK-D.png", "input_STCK-U.png",
   "input_STCK-R.png", "input_STCK-L.png", "input_STCK-D.png", "input_STCK-U.png",
};

// The numbers from 6855 on fit together without gaps: the first descriptor block fills 6861 to
// 6884, the light gun starts at 6885, turbo is 6896 and the second block starts at 6897. Moving
// one of them, or changing the block size, means checking its neighbours, or one type would be
// taken for another.
enum
{
   XMB_TYPE_PLAYLIST_CONTENT = 32,
   XMB_TYPE_ACTION = 126,
   XMB_TYPE_ACHIEVEMENT_FIRST = 0x40000,
   XMB_TYPE_ACHIEVEMENT_LAST = 0x7ffff,
   XMB_TYPE_ANALOG_DEADZONE = 6855,
   XMB_TYPE_PAD = 6856,
   XMB_TYPE_BIND_ALL = 6857,
   XMB_TYPE_BIND_DEFAULTS = 6858,
   XMB_TYPE_SAVE_AUTOCONFIG = 6859,
   XMB_TYPE_MOUSE_INDEX = 6860,
   XMB_TYPE_LIGHTGUN_FIRST = 6885,
   XMB_TYPE_LIGHTGUN_LAST = 6895,
   XMB_TYPE_TURBO = 6896,
   XMB_TYPE_SECOND_BLOCK = 6897
};

// Searches the texture names one by one and returns the id of the first equal one. The result is a
// byte, so ids must stay below 0xff, the value that marks a missing icon in the table by enum. An
// unknown file gives the subsetting icon, so a misspelt row shows up as a plain icon and not as a
// failure.
static uint8_t xmb_texture_of(const char *file)
{
   for (unsigned id = 0; id < XMB_TEXTURE_LAST; id++)
      if (strcmp(xmb_texture_name(id), file) == 0)
         return (uint8_t)id;
   return XMB_TEXTURE_SUBSETTING;
}

enum
{
   // Lies outside the valid texture ids, since 0 is an id that xmb_texture_of can return and so
   // cannot stand for "none".
   XMB_NO_ICON = 0xff
};

// Texture ids by label enum, made once (the first frame may run on the
// video thread; a function-local static is made safely there too).
static const std::array<uint8_t, MSG_ENUM_COUNT> &xmb_icons_by_enum(void)
{
   static const std::array<uint8_t, MSG_ENUM_COUNT> table = [] {
      std::array<uint8_t, MSG_ENUM_COUNT> t;
      // The array starts out uninitialised, so each slot is marked first; the slots which neither
      // table fills then send the lookup on to the type number.
      t.fill(XMB_NO_ICON);
      // Enum 0 is passed over and keeps the mark, so an entry with that value gets its icon from
      // its type.
      for (msg_enum msg = 1; msg < MSG_ENUM_COUNT; msg++)
      {
         std::string_view label = msg_label_en(msg);
         // For each message the rows are tried from the top and the first equal label wins, so a
         // second row with the same label would have no effect. The work is messages times rows,
         // which is why it is done once and not for each entry drawn.
         for (const auto &row : xmb_label_icons)
            if (label == row.label)
            {
               t[msg] = xmb_texture_of(row.icon);
               break;
            }
      }
      // Runs after the labels, so a row here replaces whatever the label search found for the same
      // enum.
      for (const auto &row : xmb_enum_icons)
         t[row.label] = xmb_texture_of(row.icon);
      return t;
   }();
   return table;
}

// Resolves the 24 descriptor names once, in the same order as the name table, so that an offset
// inside a block can be used directly as the index. Later calls only read the finished array.
static const std::array<uint8_t, XMB_DESCRIPTOR_BLOCK> &xmb_descriptor_textures(void)
{
   static const std::array<uint8_t, XMB_DESCRIPTOR_BLOCK> table = [] {
      std::array<uint8_t, XMB_DESCRIPTOR_BLOCK> t;
      for (unsigned i = 0; i < XMB_DESCRIPTOR_BLOCK; i++)
         t[i] = xmb_texture_of(xmb_descriptor_icons[i]);
      return t;
   }();
   return table;
}

// Searches by name on each call, unlike the two prepared tables. It never indexes past the known
// textures, because an unknown name falls back to the subsetting id.
static uintptr_t xmb_icon(const struct xmb_handle *xmb, const char *file)
{
   return xmb->icons[xmb_texture_of(file)];
}

// The offset inside its block of an input-descriptor type, -1 for others:
// the first block, then blocks of 24 from the second on (the light gun and
// turbo types sit between the two).
static int xmb_descriptor_offset(unsigned type)
{
   // Type 6863 gives offset 2, the icon "input_SELECT.png".
   if (type >= XMB_DESCRIPTOR_FIRST && type < XMB_DESCRIPTOR_FIRST + XMB_DESCRIPTOR_BLOCK)
      return (int)(type - XMB_DESCRIPTOR_FIRST);
   // Later blocks repeat the same order, so the remainder is enough: type 6925 is 28 past 6897,
   // and 28 % 24 = 4 gives "input_DPAD-U.png". Counting from 6897 instead of 6861 matters, as the
   // 12 types in between would shift the result by half a block.
   if (type >= XMB_TYPE_SECOND_BLOCK && type <= XMB_DESCRIPTOR_LAST)
      return (int)((type - XMB_TYPE_SECOND_BLOCK) % XMB_DESCRIPTOR_BLOCK);
   return -1;
}

// Icon for a playlist's content. The node of the entry's core decides if there is one; without it
// the current category does, and categories other than favorites, music and images get the plain
// file icon.
static uintptr_t xmb_content_icon(const struct xmb_handle *xmb, const struct xmb_node *core_node)
{
   if (core_node)
      return core_node->content_icon;
   switch (xmb_category_tab(xmb, xmb->category_index))
   {
      case XMB_SYSTEM_TAB_FAVORITES:
         return xmb_icon(xmb, "favorites-content.png");
      case XMB_SYSTEM_TAB_MUSIC:
         return xmb_icon(xmb, "music.png");
      case XMB_SYSTEM_TAB_IMAGES:
         return xmb_icon(xmb, "image.png");
      default:
         return xmb_icon(xmb, "file.png");
   }
}

// Returns a texture from the first source that knows the entry: label enum, type table, playlist
// content, achievement badge, input descriptor, single types, light gun, tick, and last a general
// icon. Reordering the steps changes results, as an entry can match several: type 20 with checked
// set gives "file.png", because the type table comes before the tick.
uintptr_t xmb_entry_icon(const struct xmb_handle *xmb, const struct xmb_node *core_node, msg_enum enum_idx,
                         unsigned type, bool checked)
{
   // The range test has to come first, since enum_idx is used as an index right after it. A hit
   // settles the matter: the entry labelled "quit_vantoro" gets "menu_exit.png" whatever its type
   // or checked state.
   if (enum_idx < MSG_ENUM_COUNT && xmb_icons_by_enum()[enum_idx] != XMB_NO_ICON)
      return xmb->icons[xmb_icons_by_enum()[enum_idx]];
   for (const auto &row : xmb_type_icons)
      if (row.type == type)
         return xmb_icon(xmb, row.icon);
   if (type == XMB_TYPE_PLAYLIST_CONTENT)
      return xmb_content_icon(xmb, core_node);
   if (type >= XMB_TYPE_ACHIEVEMENT_FIRST && type <= XMB_TYPE_ACHIEVEMENT_LAST)
   {
      // The distance from the start of the range is the achievement's number: type 0x40005 asks
      // for badge 5. A result of 0 counts as no badge, and the general achievements icon takes its
      // place.
      uintptr_t badge = cheevos_get_badge_texture(type - XMB_TYPE_ACHIEVEMENT_FIRST);
      return badge ? badge : xmb_icon(xmb, "menu_achievements.png");
   }
   int offset = xmb_descriptor_offset(type);
   // Offset 0 is a valid hit, the first button of a block, so only negative values go on to the
   // tests below.
   if (offset >= 0)
      return xmb->icons[xmb_descriptor_textures()[(size_t)offset]];
   switch (type)
   {
      case XMB_TYPE_ANALOG_DEADZONE:
         return xmb_icon(xmb, "input_ADC.png");
      case XMB_TYPE_PAD:
         return xmb_icon(xmb, "Kelora - Pad.png");
      case XMB_TYPE_BIND_ALL:
         return xmb_icon(xmb, "input_BIND_ALL.png");
      case XMB_TYPE_BIND_DEFAULTS:
         return xmb_icon(xmb, "reload.png");
      case XMB_TYPE_SAVE_AUTOCONFIG:
         return xmb_icon(xmb, "menu_saving.png");
      case XMB_TYPE_MOUSE_INDEX:
         return xmb_icon(xmb, "input_MOUSE.png");
      case XMB_TYPE_TURBO:
         return xmb_icon(xmb, "input_TURBO.png");
      default:
         break;
   }
   // The light gun's types form a range of 11 numbers that share one icon, hence a comparison
   // instead of single cases in the switch.
   if (type >= XMB_TYPE_LIGHTGUN_FIRST && type <= XMB_TYPE_LIGHTGUN_LAST)
      return xmb_icon(xmb, "input_LGUN.png");
   // Reached only by entries that none of the sources above knew, so the tick never replaces a
   // specific icon.
   if (checked)
      return xmb_icon(xmb, "menu_check.png");
   // The fallback for everything left: type 126 gets "setting.png" and any other number
   // "subsetting.png", so each entry ends up with some icon.
   return xmb_icon(xmb, type == XMB_TYPE_ACTION ? "setting.png" : "subsetting.png");
}
