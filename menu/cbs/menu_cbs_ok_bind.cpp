/*
 * Picks the action that runs when a menu entry is confirmed and hands it, with its printable name,
 * to the binding macro. There are three entry points: one binds a fixed default, one decides by
 * what the entry is, and one decides by its numeric type and the level it sits in. The last two
 * return 0 once something is bound and -1, leaving the callbacks untouched, when no rule applies.
 * Fixed choices live in constant tables, while choices that depend on context are written as
 * ordered tests, where an earlier test takes precedence over a later one. All paths but one end in
 * ok_bind, and the lookup structures are built once and only read afterwards.
 */
#include <string.h>

#include <algorithm>
#include <array>

#include "cheat_manager.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/cbs/menu_cbs_scan.h"
#include "menu/menu_file_browser.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"

// The ok kind: what an entry is (its label enum, label hash and setting)
// first, then its entry type within the level shown.

// Binds nothing useful yet: the rows whose callbacks come with their own
// actions, and the two idents that do nothing by design.
static int action_ok_nothing(const char *, const char *, unsigned, size_t, size_t)
{
   // An entry bound to this function still has a callback that can be called, unlike the shader
   // parameters in menu_bind_ok_by_type, which are bound to NULL.
   return 0;
}

// The cheat manager's operation takes no arguments; calling it through a
// pointer of the ok type would be undefined.
static int action_ok_cheat_add_matches(const char *, const char *, unsigned, size_t, size_t)
{
   // Whatever the operation does, the action itself reports 0. Its table row is written out by
   // hand because the ident there is the operation's name, not the name of this wrapper, so OK
   // would produce the wrong text.
   cheat_manager_add_matches();
   return 0;
}

// Expands to two comma-separated items, the name as text and then the function. That order fits
// both the ident and callback fields of the row structs and the last two parameters of ok_bind, so
// the same macro serves in tables and in calls. This works because ok_bind is a real function: its
// arguments are counted after the expansion.
#define OK(callback) #callback, callback
// Keeps the ident of the named action while binding action_ok_nothing. The argument is only turned
// into text, so no function of that name has to be declared.
#define LATER(ident) #ident, action_ok_nothing

// One rule of the label enum table. The entry is named either by label text, resolved to an enum
// at run time, or directly by msg when label is NULL.
struct ok_bind_row
{
   const char *label; // NULL: msg names the entry
   // Read only when label is NULL, so rows with a label carry 0 here. The value 0 stands for no
   // enum and is not entered in the lookup.
   msg_enum msg;
   bool first; // tried before the directory-setting rule
   // The name handed to the binding macro together with the callback. It can differ from the
   // function actually stored, as in the rows made with LATER.
   const char *ident;
   menu_ok_t callback;
};

// By label enum; the first row of a label wins.
static const ok_bind_row ok_enum_rows[] = {
   {"help_list", 0, false, OK(action_ok_push_default)},
   {"add_content", 0, false, OK(action_ok_push_default)},
   {"configurations_list", 0, false, OK(action_ok_push_default)},
   {"information_list", 0, false, OK(action_ok_push_default)},
   {"quick_menu", 0, false, OK(action_ok_push_default)},
   {"load_content", 0, false, OK(action_ok_push_default)},
   {"shader_options", 0, false, OK(action_ok_push_default)},
   {"core_options", 0, false, OK(action_ok_push_default)},
   {"database_settings", 0, false, OK(action_ok_push_default)},
   {"online_updater", 0, false, OK(action_ok_push_default)},
   {"netplay", 0, false, OK(action_ok_push_default)},
   {"settings", 0, false, OK(action_ok_push_default)},
   {"frontend_counters", 0, false, OK(action_ok_push_default)},
   {"core_counters", 0, false, OK(action_ok_push_default)},
   {"network_information", 0, false, OK(action_ok_push_default)},
   {"system_information", 0, false, OK(action_ok_push_default)},
   {"achievement_list", 0, false, OK(action_ok_push_default)},
   {"achievement_list_hardcore", 0, false, OK(action_ok_push_default)},
   {"core_information", 0, false, OK(action_ok_push_default)},
   {"core_disk_options", 0, false, OK(action_ok_push_default)},
   {"core_cheat_options", 0, false, OK(action_ok_push_default)},
   {"core_input_remapping_options", 0, false, OK(action_ok_push_default)},
   {"kedb_entry_enhancement_hw", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_franchise", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_origin", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_developer", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_publisher", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_esrb_rating", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_bbfc_rating", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_elspa_rating", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_pegi_rating", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_cero_rating", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_edge_magazine_rating", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_edge_magazine_issue", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_famitsu_magazine_rating", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_releasemonth", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_releaseyear", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"kedb_entry_max_users", 0, true, OK(action_ok_kedb_entry_submenu)},
   {"load_recent", 0, false, OK(action_ok_push_generic_list)},
   {"database_manager_list", 0, false, OK(action_ok_push_generic_list)},
   {"cursor_manager_list", 0, false, OK(action_ok_push_generic_list)},
   {NULL, MSG_ACHIEVEMENT_PAUSE, false, OK(action_ok_cheevos_toggle_hardcore_mode)},
   {NULL, MSG_ACHIEVEMENT_RESUME, false, OK(action_ok_cheevos_toggle_hardcore_mode)},
   {"file_browser_core_select_from_collection", 0, false, OK(action_ok_core_deferred_set)},
   {"file_browser_core_select_from_collection_current_core", 0, false, OK(action_ok_core_deferred_set)},
   {"video_shader_parameters", 0, false, OK(action_ok_shader_parameters)},
   {"video_shader_preset_parameters", 0, false, OK(action_ok_shader_parameters)},
   {"favorites_add", 0, false, OK(action_ok_add_to_favorites)},
   {"favorites_add_playlist", 0, false, OK(action_ok_add_to_favorites_playlist)},
   {"audio_add_to_mixer", 0, false, OK(action_ok_audio_add_to_mixer)},
   {"audio_add_to_mixer_and_collection", 0, false, OK(action_ok_audio_add_to_mixer_and_collection)},
   {"audio_add_to_mixer_and_collection_and_play", 0, false, OK(action_ok_audio_add_to_mixer_and_collection_and_play)},
   {"audio_add_to_mixer_and_play", 0, false, OK(action_ok_audio_add_to_mixer_and_play)},
   {"audio_dsp_plugin", 0, false, OK(action_ok_audio_dsp_plugin)},
   {"collection_music", 0, false, OK(action_ok_audio_run)},
   {"browse_url_list", 0, false, OK(action_ok_browse_url_list)},
   {"browse_start", 0, false, OK(action_ok_browse_url_start)},
   {"cheat_add_new_bottom", 0, false, OK(action_ok_cheat_add_bottom)},
   {"cheat_add_new_after", 0, false, OK(action_ok_cheat_add_new_after)},
   {"cheat_add_new_before", 0, false, OK(action_ok_cheat_add_new_before)},
   {"cheat_add_new_top", 0, false, OK(action_ok_cheat_add_top)},
   {"cheat_apply_changes", 0, false, OK(action_ok_cheat_apply_changes)},
   {"cheat_copy_after", 0, false, OK(action_ok_cheat_copy_after)},
   {"cheat_copy_before", 0, false, OK(action_ok_cheat_copy_before)},
   {"cheat_delete", 0, false, OK(action_ok_cheat_delete)},
   {"cheat_delete_all", 0, false, OK(action_ok_cheat_delete_all)},
   {"cheat_file_load", 0, false, OK(action_ok_cheat_file)},
   {"cheat_file_load_append", 0, false, OK(action_ok_cheat_file_append)},
   {"cheat_file_save_as", 0, false, OK(action_ok_cheat_file_save_as)},
   {"cheat_reload_cheats", 0, false, OK(action_ok_cheat_reload_cheats)},
   {"cheat_start_or_cont", 0, false, OK(action_ok_cheat_start_or_cont)},
   {"unload_core", 0, false, OK(action_ok_close_content)},
   {"configurations", 0, false, OK(action_ok_configurations_list)},
   {"select_from_collection", 0, false, OK(action_ok_content_collection_list)},
   {"download_core_content_dirs", 0, false, OK(action_ok_core_content_dirs_list)},
   {"download_core_content", 0, false, OK(action_ok_core_content_list)},
   {"core_delete", 0, false, OK(action_ok_core_delete)},
   {"load_core", 0, false, OK(action_ok_core_list)},
   {"core_updater_list", 0, false, OK(action_ok_core_updater_list)},
   {"delete_entry", 0, false, OK(action_ok_delete_entry)},
   {"directory_settings", 0, false, OK(action_ok_directory_list)},
   {"menu_disable_kiosk_mode", 0, false, OK(action_ok_disable_kiosk_mode)},
   {"disk_image_append", 0, false, OK(action_ok_disk_image_append_list)},
   {"xmb_main_menu_enable_settings", 0, false, OK(action_ok_enable_settings)},
   {"detect_core_list_ok_current_core", 0, false, OK(action_ok_file_load_current_core)},
   {"detect_core_list_ok", 0, false, OK(action_ok_file_load_detect_core)},
   {"frame_throttle_settings", 0, false, OK(action_ok_frame_throttle_list)},
   {"goto_favorites", 0, false, OK(action_ok_goto_favorites)},
   {"goto_images", 0, false, OK(action_ok_goto_images)},
   {"goto_music", 0, false, OK(action_ok_goto_music)},
   {"goto_video", 0, false, OK(action_ok_goto_video)},
   {"help", 0, false, OK(action_ok_help)},
   {"help_audio_video_troubleshooting", 0, false, OK(action_ok_help_audio_video_troubleshooting)},
   {"help_change_virtual_gamepad", 0, false, OK(action_ok_help_change_virtual_gamepad)},
   {"help_controls", 0, false, OK(action_ok_help_controls)},
   {"help_loading_content", 0, false, OK(action_ok_help_load_content)},
   {"help_scanning_content", 0, false, OK(action_ok_help_scanning_content)},
   {"help_what_is_a_core", 0, false, OK(action_ok_help_what_is_a_core)},
   {"kgui_menu_theme_preset", 0, false, OK(action_ok_kgui_menu_theme_preset)},
   {"load_archive", 0, false, OK(action_ok_load_archive)},
   {"load_archive_detect_core", 0, false, OK(action_ok_load_archive_detect_core)},
   {"file_browser_core", 0, false, OK(action_ok_load_core)},
   {"loadstate", 0, false, OK(action_ok_load_state)},
   {"logging_settings", 0, false, OK(action_ok_logging_list)},
   {"custom_bind_all", 0, false, OK(action_ok_lookup_setting)},
   {"menu_file_browser_settings", 0, false, OK(action_ok_menu_file_browser_list)},
   {"video_font_path", 0, false, LATER(action_ok_menu_font)},
   {"menu_settings", 0, false, OK(action_ok_menu_list)},
   {"menu_sounds", 0, false, OK(action_ok_menu_sounds_list)},
   {NULL, MSG_MENU_VIEWS_SETTINGS, false, OK(action_ok_menu_views_list)},
   {"menu_wallpaper", 0, false, LATER(action_ok_menu_wallpaper)},
   {"midi_settings", 0, false, OK(action_ok_midi_list)},
   {"connect_room", 0, false, LATER(action_ok_netplay_connect_room)},
   {"menu_netplay_disconnect", 0, false, LATER(action_ok_netplay_disconnect)},
   {"menu_netplay_enable_client", 0, false, LATER(action_ok_netplay_enable_client)},
   {"menu_netplay_enable_host", 0, false, LATER(action_ok_netplay_enable_host)},
   {"menu_netplay_settings", 0, false, OK(action_ok_netplay_sublist)},
   {"network_settings", 0, false, OK(action_ok_network_list)},
   {"onscreen_display_settings", 0, false, OK(action_ok_onscreen_display_list)},
   {"onscreen_notifications_settings", 0, false, OK(action_ok_onscreen_notifications_list)},
   {"onscreen_overlay_settings", 0, false, OK(action_ok_onscreen_overlay_list)},
   {"open_archive", 0, false, OK(action_ok_open_archive)},
   {"open_archive_detect_core", 0, false, OK(action_ok_open_archive_detect_core)},
   {NULL, MSG_OPEN_PICKER, false, LATER(action_ok_open_picker)},
   {NULL, MSG_OPEN_UWP_PERMISSIONS, false, LATER(action_ok_open_uwp_permission_settings)},
   {"update_ostrel", 0, false, OK(action_ok_ostrel_list)},
   {"ostrel_services", 0, false, OK(action_ok_ostrel_services)},
   {NULL, MSG_POWER_MANAGEMENT_SETTINGS, false, OK(action_ok_power_management_list)},
   {"privacy_settings", 0, false, OK(action_ok_privacy_list)},
   {"kelo_achievements", 0, false, OK(action_ok_push_accounts_cheevos_list)},
   {"accounts_list", 0, false, OK(action_ok_push_accounts_list)},
   {"twitch", 0, false, OK(action_ok_push_accounts_twitch_list)},
   {"youtube", 0, false, OK(action_ok_push_accounts_youtube_list)},
   {"audio_mixer_settings", 0, false, OK(action_ok_push_audio_mixer_settings_list)},
   {"audio_settings", 0, false, OK(action_ok_push_audio_settings_list)},
   {NULL, MSG_CONFIGURATION_SETTINGS, false, OK(action_ok_push_configuration_settings_list)},
   {"favorites", 0, false, OK(action_ok_push_content_list)},
   {"core_settings", 0, false, OK(action_ok_push_core_settings_list)},
   {"crt_switchres_settings", 0, false, OK(action_ok_push_crt_switchres_settings_list)},
   {"downloaded_file_detect_core_list", 0, false, OK(action_ok_push_downloads_dir)},
   {"driver_settings", 0, false, OK(action_ok_push_driver_settings_list)},
   {"load_special", 0, false, OK(action_ok_push_filebrowser_list_file_select)},
   {"input_hotkey_binds", 0, false, OK(action_ok_push_input_hotkey_binds_list)},
   {"input_settings", 0, false, OK(action_ok_push_input_settings_list)},
   {"latency_settings", 0, false, OK(action_ok_push_latency_settings_list)},
   {"refresh_rooms", 0, false, LATER(action_ok_push_netplay_refresh_rooms)},
   {"playlist_settings", 0, false, OK(action_ok_push_playlist_settings_list)},
   {"detect_core_list_push_dir", 0, false, OK(action_ok_push_random_dir)},
   {"recording_settings", 0, false, OK(action_ok_push_recording_settings_list)},
   {"scan_file", 0, false, OK(action_ok_push_scan_file)},
   {"video_settings", 0, false, OK(action_ok_push_video_settings_list)},
   {"quick_menu_override_options", 0, false, OK(action_ok_quick_menu_override_options)},
   {NULL, MSG_QUICK_MENU_VIEWS_SETTINGS, false, OK(action_ok_quick_menu_views_list)},
   {"quit_vantoro", 0, false, OK(action_ok_quit)},
   {"record_config", 0, false, OK(action_ok_record_configfile)},
   {"remap_file_load", 0, false, OK(action_ok_remap_file)},
   {"remap_file_remove_content_dir", 0, false, OK(action_ok_remap_file_remove_content_dir)},
   {"remap_file_remove_core", 0, false, OK(action_ok_remap_file_remove_core)},
   {"remap_file_remove_game", 0, false, OK(action_ok_remap_file_remove_game)},
   {"remap_file_save_content_dir", 0, false, OK(action_ok_remap_file_save_content_dir)},
   {"remap_file_save_core", 0, false, OK(action_ok_remap_file_save_core)},
   {"remap_file_save_game", 0, false, OK(action_ok_remap_file_save_game)},
   {"rename_entry", 0, false, OK(action_ok_rename_entry)},
   {"reset_core_association", 0, false, OK(action_ok_reset_core_association)},
   {"restart_content", 0, false, OK(action_ok_restart_content)},
   {"resume_content", 0, false, OK(action_ok_resume_content)},
   {"kelo_achievements_settings", 0, false, OK(action_ok_zavod_achievements_list)},
   {"rewind_settings", 0, false, OK(action_ok_rewind_list)},
   {"save_new_config", 0, false, OK(action_ok_save_new_config)},
   {"savestate", 0, false, OK(action_ok_save_state)},
   {"saving_settings", 0, false, OK(action_ok_saving_list)},
   {"scan_directory", 0, false, OK(action_ok_scan_directory_list)},
   {"take_screenshot", 0, false, OK(action_ok_screenshot)},
   {"shader_apply_changes", 0, false, OK(action_ok_shader_apply_changes)},
   {"video_shader_pass", 0, false, OK(action_ok_shader_pass)},
   {"video_shader_preset", 0, false, OK(action_ok_shader_preset)},
   {"video_shader_preset_save_as", 0, false, OK(action_ok_shader_preset_save_as)},
   {NULL, MSG_SHADER_PRESET_SAVE_CORE, false, OK(action_ok_shader_preset_save_core)},
   {NULL, MSG_SHADER_PRESET_SAVE_GAME, false, OK(action_ok_shader_preset_save_game)},
   {NULL, MSG_SHADER_PRESET_SAVE_PARENT, false, OK(action_ok_shader_preset_save_parent)},
   {NULL, MSG_SHOW_WIMP, false, OK(action_ok_show_wimp)},
   {NULL, MSG_SIDELOAD_CORE_FILE, false, OK(action_ok_sideload_core)},
   {"sideload_core", 0, false, OK(action_ok_sideload_core_list)},
   {"start_core", 0, false, OK(action_ok_start_core)},
   {"menu_start_net_kelopad", 0, false, LATER(action_ok_start_net_kelopad_core)},
   {"quick_menu_show_start_recording", 0, false, OK(action_ok_start_recording)},
   {"quick_menu_show_start_streaming", 0, false, OK(action_ok_start_streaming)},
   {"menu_start_video_processor", 0, false, LATER(action_ok_start_video_processor_core)},
   {"quick_menu_show_stop_recording", 0, false, OK(action_ok_stop_recording)},
   {"quick_menu_show_stop_streaming", 0, false, OK(action_ok_stop_streaming)},
   {"stream_config", 0, false, OK(action_ok_stream_configfile)},
   {"subsystem_add", 0, false, OK(action_ok_subsystem_add_list)},
   {"subsystem_load", 0, false, OK(action_ok_subsystem_add_load)},
   {"thumbnails_updater_list", 0, false, OK(action_ok_thumbnails_updater_list)},
   {"undoloadstate", 0, false, OK(action_ok_undo_load_state)},
   {"undosavestate", 0, false, OK(action_ok_undo_save_state)},
   {"update_assets", 0, false, OK(action_ok_update_assets)},
   {"update_autoconfig_profiles", 0, false, OK(action_ok_update_autoconfig_profiles)},
   {"update_cheats", 0, false, OK(action_ok_update_cheats)},
   {"update_core_info_files", 0, false, OK(action_ok_update_core_info_files)},
   {"update_databases", 0, false, OK(action_ok_update_databases)},
   {"update_overlays", 0, false, OK(action_ok_update_overlays)},
   {"update_cg_shaders", 0, false, OK(action_ok_update_shaders_cg)},
   {"update_glsl_shaders", 0, false, OK(action_ok_update_shaders_glsl)},
   {"update_slang_shaders", 0, false, OK(action_ok_update_shaders_slang)},
   {"updater_settings", 0, false, OK(action_ok_updater_list)},
   {"user_interface_settings", 0, false, OK(action_ok_user_interface_list)},
   {"user_settings", 0, false, OK(action_ok_user_list)},
   {"screen_resolution", 0, false, OK(action_ok_video_resolution)},
   {"wifi_settings", 0, false, OK(action_ok_wifi_list)},
   {"cheat_add_matches", 0, false, "cheat_manager_add_matches", action_ok_cheat_add_matches},
};

// Rows without a label enum, by label hash (so any text of the same hash
// matches).
struct ok_hash_row
{
   // Sort key of the table and the only thing compared at lookup; the label text itself is not
   // kept.
   uint32_t hash;
   const char *ident;
   menu_ok_t callback;
};

// Builds a whole row, braces included. It gives the same result as a row written out with OK,
// unless the callback name is itself a macro: here the argument is expanded before OK turns it
// into text, so the ident would show the expansion.
#define HASH(label, callback)            \
   {                                     \
      msg_hash_djb2(label), OK(callback) \
   }
// Evaluated entirely at compile time, so rows may be listed in any order in the source and the
// finished table is already sorted for the binary search in menu_bind_ok_by_label.
static constexpr auto ok_hash_rows = [] {
   // The size must equal the number of rows listed. A larger number would leave zero-filled rows
   // with hash 0 and a NULL callback, which the duplicate check below notices only when there are
   // two or more of them; a smaller number does not compile.
   std::array<ok_hash_row, 31> rows = {{
      HASH("audio_dsp_plugin", action_ok_audio_dsp_plugin),
      {msg_hash_djb2("cheat_apply_changes"), OK(action_ok_cheat_apply_changes)},
      HASH("cheat_file_load", action_ok_cheat_file),
      HASH("cheat_file_load_append", action_ok_cheat_file_append),
      {msg_hash_djb2("cheat_file_save_as"), OK(action_ok_cheat_file_save_as)},
      HASH("disk_image_append", action_ok_disk_image_append_list),
      {msg_hash_djb2("detect_core_list_ok"), OK(action_ok_file_load_detect_core)},
      HASH("kgui_menu_theme_preset", action_ok_kgui_menu_theme_preset),
      {msg_hash_djb2("load_archive"), OK(action_ok_load_archive)},
      {msg_hash_djb2("load_archive_detect_core"), OK(action_ok_load_archive_detect_core)},
      HASH("open_archive", action_ok_open_archive),
      HASH("open_archive_detect_core", action_ok_open_archive_detect_core),
      {msg_hash_djb2("update_ostrel"), OK(action_ok_ostrel_list)},
      HASH("kelo_achievements", action_ok_push_accounts_cheevos_list),
      HASH("accounts_list", action_ok_push_accounts_list),
      HASH("favorites", action_ok_push_content_list),
      HASH("downloaded_file_detect_core_list", action_ok_push_downloads_dir),
      HASH("record_config", action_ok_record_configfile),
      HASH("remap_file_load", action_ok_remap_file),
      {msg_hash_djb2("remap_file_save_content_dir"), OK(action_ok_remap_file_save_content_dir)},
      {msg_hash_djb2("remap_file_save_core"), OK(action_ok_remap_file_save_core)},
      {msg_hash_djb2("remap_file_save_game"), OK(action_ok_remap_file_save_game)},
      {msg_hash_djb2("shader_apply_changes"), OK(action_ok_shader_apply_changes)},
      HASH("video_shader_parameters", action_ok_shader_parameters),
      HASH("video_shader_preset_parameters", action_ok_shader_parameters),
      HASH("video_shader_pass", action_ok_shader_pass),
      HASH("video_shader_preset", action_ok_shader_preset),
      {msg_hash_djb2("video_shader_preset_save_as"), OK(action_ok_shader_preset_save_as)},
      HASH("stream_config", action_ok_stream_configfile),
      HASH("subsystem_add", action_ok_subsystem_add_list),
      HASH("screen_resolution", action_ok_video_resolution),
   }};
   // std::lower_bound needs ascending hashes; without this sort, lookups would miss rows that are
   // present.
   std::sort(rows.begin(), rows.end(), [](const ok_hash_row &a, const ok_hash_row &b) { return a.hash < b.hash; });
   // After sorting, equal hashes are neighbours, so comparing each row with the one before it
   // finds every clash. Reaching the throw during constant evaluation is a compile error, which
   // means that a label listed twice, or two labels that collide, stops the build instead of
   // hiding one row behind another at run time.
   for (size_t i = 1; i < rows.size(); i++)
      if (rows[i].hash == rows[i - 1].hash)
         throw "two labels of the same hash";
   return rows;
}();
#undef HASH

// The row of each label enum, made once from the label texts.
static const ok_bind_row *ok_enum_row(msg_enum enum_idx)
{
   // The initializer runs on the first call, and the language guarantees that it runs once even if
   // threads race to it. The array is indexed directly by enum, so each later lookup is a single
   // read however long the row table grows. The stored pointers stay valid because ok_enum_rows
   // has static storage.
   static const std::array<const ok_bind_row *, MSG_ENUM_COUNT> by_enum = [] {
      // The empty braces set every slot to NULL, which is both the answer for an enum without a
      // row and the mark of a free slot in the loop below.
      std::array<const ok_bind_row *, MSG_ENUM_COUNT> rows{};
      for (const ok_bind_row &row : ok_enum_rows)
      {
         // A row whose enum comes out as 0 or beyond the array is left out. The test for a free
         // slot is what makes the first row win: if two rows resolve to the same enum, the second
         // finds the slot taken and is ignored, so the order of ok_enum_rows matters for
         // duplicates.
         msg_enum msg = row.label ? msg_label_enum(row.label) : row.msg;
         if (msg && msg < MSG_ENUM_COUNT && !rows[msg])
            rows[msg] = &row;
      }
      return rows;
   }();
   // The bound check keeps an enum outside the table from reading past the array. Enum 0 gives
   // NULL as well, since the loop above does not fill slot 0.
   return enum_idx < MSG_ENUM_COUNT ? by_enum[enum_idx] : NULL;
}

// Common end of nearly all rules. It returns 0 so that a rule can bind and report success in one
// return statement.
static int ok_bind(struct menu_entry_callbacks *cbs, const char *ident, menu_ok_t callback)
{
   // The macro takes the callback before the ident, the reverse of this function's parameters and
   // of what OK expands to.
   MENU_CBS_BIND(cbs, ok, callback, ident);
   return 0;
}

// "N_input_binds_list" for the users 1 to 16.
static bool ok_is_user_binds_label(const char *label)
{
   // The text may stand anywhere in the label; the user number is read separately, from the very
   // start.
   if (!strstr(label, "input_binds_list"))
      return false;
   // Stays 0 when the label does not begin with a digit, so a plain "input_binds_list" is rejected
   // by the range test at the end.
   unsigned user = 0;
   // Reads leading digits and stops as soon as the value passes 16, so a long run of digits cannot
   // wrap around into the valid range. For "12_input_binds_list" the value goes 0, 1, 12 and is
   // accepted; for "160_input_binds_list" it goes 0, 1, 16, 160 and is rejected.
   for (const char *c = label; *c >= '0' && *c <= '9' && user <= 16; c++)
      user = user * 10 + (unsigned)(*c - '0');
   return user >= 1 && user <= 16;
}

// Binds the setting lookup without examining the entry, so it has no failure case and returns 0.
int menu_bind_ok_default(struct menu_entry_callbacks *cbs)
{
   return ok_bind(cbs, OK(action_ok_lookup_setting));
}

// Tries the rules from strongest to weakest: rows marked first, the per-user bind lists, directory
// settings, and then either the hash table or the remaining enum rows. label_hash matters only for
// an entry without a label enum.
int menu_bind_ok_by_label(struct menu_entry_callbacks *cbs, uint32_t label_hash)
{
   // Looked up once and used at two points: here if the row is marked first, and at the end of the
   // function otherwise. An entry without an enum has no row.
   const ok_bind_row *row = cbs->enum_idx ? ok_enum_row(cbs->enum_idx) : NULL;
   // Rows marked first, such as "kedb_entry_origin", must be settled before the rules below, or an
   // entry whose setting selects a directory would open the directory browser instead of its own
   // action.
   if (row && row->first)
      return ok_bind(cbs, row->ident, row->callback);
   // The identifier, never the translated text: binding does not change
   // with the language.
   if (cbs->enum_idx && ok_is_user_binds_label(msg_label_en(cbs->enum_idx)))
      return ok_bind(cbs, OK(action_ok_push_user_binds_list));
   // Applies with or without a label enum, and takes precedence over an ordinary row for the same
   // entry. The setting may be NULL, so it is tested before its browser type is read.
   if (cbs->setting && cbs->setting->browser_selection_type == SETTING_DIR)
      return ok_bind(cbs, OK(action_ok_push_filebrowser_list_dir_select));
   // The hash table is a fallback for entries without an enum, not a second chance for those with
   // one. "favorites" is in both tables and gets the same action either way, but an entry whose
   // enum has no row ends with -1 even if its hash is listed here.
   if (!cbs->enum_idx)
   {
      // Finds the first row whose hash is not below label_hash. That may be a row with a larger
      // hash, or the end of the table, so both cases have to be excluded before the row is used.
      auto it = std::lower_bound(ok_hash_rows.begin(), ok_hash_rows.end(), label_hash,
                                 [](const ok_hash_row &r, uint32_t hash) { return r.hash < hash; });
      if (it != ok_hash_rows.end() && it->hash == label_hash)
         return ok_bind(cbs, it->ident, it->callback);
      return -1;
   }
   // Reached only with a label enum, once the stronger rules have declined; the row here is an
   // ordinary one, or NULL when the enum has none.
   return row ? ok_bind(cbs, row->ident, row->callback) : -1;
}

// The label enums the type rules name, found once.
struct ok_type_enums
{
   // These fields are compared only with a non-zero enum_idx, so a field that came out as 0 would
   // match no entry.
   msg_enum favorites;
   msg_enum archive_open_detect_core;
   msg_enum downloaded_file_detect_core_list;
   msg_enum subsystem_add;
   msg_enum disk_image_append;
   msg_enum core_updater_list;
};

static const ok_type_enums &ok_type_enums_get(void)
{
   // Resolved on the first call and then reused, so binding a long file list does not repeat the
   // label lookups for each entry. The initializers are positional and must keep the order of the
   // fields.
   static const ok_type_enums enums = {
      msg_label_enum("favorites"),
      msg_label_enum("deferred_archive_open_detect_core"),
      msg_label_enum("downloaded_file_detect_core_list"),
      msg_label_enum("subsystem_add"),
      msg_label_enum("disk_image_append"),
      msg_label_enum("core_updater_list"),
   };
   return enums;
}

// Types 1 and 20: a file, or a file inside an archive.
static int ok_bind_file(struct menu_entry_callbacks *cbs, uint32_t menu_label_hash, unsigned type)
{
   // Chooses by where the file was opened from, in a fixed order: core detection, subsystem, disk
   // image, then plain loading. The last step has no condition, so this function binds something
   // for every entry it is given.
   const ok_type_enums &enums = ok_type_enums_get();
   msg_enum e = cbs->enum_idx;
   // An entry with a label enum is judged by that enum alone, and the hash of the menu level
   // counts only when there is none. The three enums and the three hashes name the same labels, so
   // a label added to one side belongs on the other too.
   bool detect =
      e ? e == enums.favorites || e == enums.archive_open_detect_core || e == enums.downloaded_file_detect_core_list
        : menu_label_hash == msg_hash_djb2("favorites") ||
             menu_label_hash == msg_hash_djb2("downloaded_file_detect_core_list") ||
             menu_label_hash == msg_hash_djb2("deferred_archive_open_detect_core");
   // Only this case separates a plain file (type 1) from one inside an archive (type 20). The
   // rules below bind the same action for both.
   if (detect)
      return type == 1 ? ok_bind(cbs, OK(action_ok_file_load_with_detect_core))
                       : ok_bind(cbs, OK(action_ok_file_load_with_detect_core_carchive));
   if (e ? e == enums.subsystem_add : menu_label_hash == msg_hash_djb2("subsystem_add"))
      return ok_bind(cbs, OK(action_ok_subsystem_add));
   if (e ? e == enums.disk_image_append : menu_label_hash == msg_hash_djb2("disk_image_append"))
      return ok_bind(cbs, OK(action_ok_disk_image_append));
   return ok_bind(cbs, OK(action_ok_file_load));
}

// Type 6: a core file, by the core list it is in.
static int ok_bind_core_file(struct menu_entry_callbacks *cbs, uint32_t menu_label_hash)
{
   // Only entries without a label enum are judged by the level's hash. The case labels are hashes
   // computed at compile time, so two labels with equal hashes would be rejected as duplicate
   // cases.
   if (!cbs->enum_idx)
      switch (menu_label_hash)
      {
         case msg_hash_djb2("deferred_core_list_set"):
            return ok_bind(cbs, OK(action_ok_core_deferred_set));
         case msg_hash_djb2("sideload_core"):
            return ok_bind(cbs, OK(action_ok_sideload_core));
         case msg_hash_djb2("load_core"):
            return ok_bind(cbs, OK(action_ok_load_core));
         case msg_hash_djb2("deferred_core_list"):
            return ok_bind(cbs, OK(action_ok_load_core_deferred));
         default:
            break;
      }
   // The only core file with a label enum that gets a binding. Its action does nothing, but it
   // returns 0 and so counts as bound, whereas any other enum falls through to -1.
   if (cbs->enum_idx && cbs->enum_idx == ok_type_enums_get().core_updater_list)
      return ok_bind(cbs, "action_ok_deferred_list_stub", action_ok_nothing);
   return -1;
}

// The entry types without a condition.
struct ok_type_row
{
   // Sort key of ok_type_rows. In the mixer table of menu_bind_ok_by_type, which uses the same
   // struct, it only labels the row and is not read.
   unsigned type;
   const char *ident;
   menu_ok_t callback;
};

// New rows must go in at their place in ascending type order. A row has no effect if
// menu_bind_ok_by_type settles its type earlier, as it does for 153 to 408 or for the types with
// their own case, such as 7 and 13.
static constexpr ok_type_row ok_type_rows[] = {
   {2, OK(action_ok_directory_push)},
   {3, OK(action_ok_parent_directory_push)},
   {8, OK(action_ok_push_generic_list)},
   {9, OK(action_ok_shader_preset_load)},
   {10, OK(action_ok_shader_pass_load)},
   {11, OK(action_ok_set_path_videofilter)},
   {12, OK(action_ok_set_path_audiofilter)},
   {14, OK(action_ok_set_path_overlay)},
   {15, OK(action_ok_set_path)},
   {16, OK(action_ok_config_load)},
   {17, OK(action_ok_path_use_directory)},
   {18, OK(action_ok_path_scan_directory)},
   {21, OK(action_ok_menu_wallpaper_load)},
   {22, OK(action_ok_file_load_imageviewer)},
   {23, OK(action_ok_remap_file_load)},
   {24, OK(action_ok_core_updater_download)},
   {25, OK(action_ok_download_url)},
   {26, OK(action_ok_core_content_download)},
   {28, OK(action_ok_core_content_thumbnails)},
   {29, OK(action_ok_ostrel_download)},
   {31, OK(action_ok_kedb_entry)},
   {32, OK(action_ok_rpl_entry)},
   {36, OK(action_ok_record_configfile_load)},
   {37, OK(action_ok_stream_configfile_load)},
   {38, OK(action_ok_playlist_collection)},
   {41, OK(action_ok_file_load_music)},
   {50, OK(action_ok_thumbnails_updater_download)},
   {56, OK(action_ok_kgui_menu_theme_preset_load)},
   {98, OK(action_ok_file_load)},
   {102, OK(action_ok_push_default)},
   {112, "action_ok_push_dropdown_item", action_ok_nothing},
   {113, OK(action_ok_push_dropdown_item_resolution)},
   {114, OK(action_ok_push_dropdown_setting_core_options_item)},
   {115, OK(action_ok_push_dropdown_setting_string_options_item)},
   {116, OK(action_ok_push_dropdown_setting_float_item)},
   {117, OK(action_ok_push_dropdown_setting_int_item)},
   {118, OK(action_ok_push_dropdown_setting_uint_item)},
   {119, OK(action_ok_push_dropdown_setting_core_options_item_special)},
   {120, OK(action_ok_push_dropdown_setting_string_options_item_special)},
   {121, OK(action_ok_push_dropdown_setting_float_item_special)},
   {122, OK(action_ok_push_dropdown_setting_int_item_special)},
   {123, OK(action_ok_push_dropdown_setting_uint_item_special)},
   {133, OK(action_ok_push_default)},
   {142, OK(action_ok_push_default)},
   {143, OK(action_ok_push_default)},
   {147, OK(action_ok_wifi)},
   {151, LATER(action_ok_netplay_lan_scan)},
   {489, OK(action_ok_disk_cycle_tray_status)},
};

static const ok_type_row *ok_type_row_find(unsigned type)
{
   // Checks at compile time the order that the binary search relies on. Equal neighbours pass the
   // check, and the search then returns the first of them.
   static_assert(std::is_sorted(std::begin(ok_type_rows), std::end(ok_type_rows),
                                [](const ok_type_row &a, const ok_type_row &b) { return a.type < b.type; }));
   // For type 13, which has no row, the search stops at the row for 14; the equality test below
   // turns that near miss into NULL.
   auto it = std::lower_bound(std::begin(ok_type_rows), std::end(ok_type_rows), type,
                              [](const ok_type_row &r, unsigned t) { return r.type < t; });
   return it != std::end(ok_type_rows) && it->type == type ? it : NULL;
}

// Ranges of types are tested first, then the types that depend on context, and last the table of
// unconditional types. label_hash describes the entry itself and is used only for type 7;
// menu_label_hash describes the level that shows the entry.
int menu_bind_ok_by_type(struct menu_entry_callbacks *cbs, uint32_t label_hash, uint32_t menu_label_hash, unsigned type)
{
   if (type == 722 || type == 723)
      return ok_bind(cbs, OK(action_ok_lookup_setting));
   // These 140 types form seven groups of 20, one group for each mixer action.
   if (type >= 490 && type <= 629)
   {
      // Rows are found by position, so each must stay at the index of its group. The empty row for
      // 510 holds index 1; without it, all later groups would shift by one and bind the wrong
      // action.
      static const ok_type_row mixer[] = {
         {490, OK(action_ok_mixer_stream_actions)},
         {510, NULL, NULL}, // 510-529: no row
         {530, OK(action_ok_mixer_stream_action_stop)},
         {550, OK(action_ok_mixer_stream_action_remove)},
         {570, OK(action_ok_mixer_stream_action_play)},
         {590, OK(action_ok_mixer_stream_action_play_looped)},
         {610, OK(action_ok_mixer_stream_action_play_sequential)},
      };
      // Type 535 gives 45 / 20 = 2, the stop action, and the last type, 629, gives 139 / 20 = 6,
      // the last row. The range test above keeps the index within the table.
      const ok_type_row &row = mixer[(type - 490) / 20];
      // Types 510 to 529 have no callback here and go on through the tests below. None of those
      // matches and ok_type_rows has no such type, so they end with -1.
      if (row.callback)
         return ok_bind(cbs, row.ident, row.callback);
   }
   if (type >= 153 && type <= 408)
   {
      // Shader parameters have no ok action, which counts as bound.
      MENU_CBS_BIND(cbs, ok, NULL, "NULL");
      // Returning 0 tells the caller that the entry is settled, although there is nothing to call;
      // -1 would report that no rule applied.
      return 0;
   }
   if (type >= 854 && type <= 6853)
      return ok_bind(cbs, OK(action_ok_cheat));
   // Must come before the next test, which has no upper limit of its own. Together they give the
   // core option dropdown to 65536 through 131071 and nothing to types from 131072 up.
   if (type >= 131072)
      return -1;
   if (type >= 65536)
      return ok_bind(cbs, OK(action_ok_core_option_dropdown_list));
   if (type == 20480)
      return ok_bind(cbs, OK(action_ok_option_create));

   // Types with their own case need more than the number to decide: the browser mode, the entry's
   // label or the level. All others are looked up in ok_type_rows.
   switch (type)
   {
      case 1:
      case 20:
         // The scan mode outranks the level: while a file is being picked for scanning, even a
         // file under "favorites" gets the scan action. The mode is read when the entry is bound,
         // not when it is confirmed.
         if (menu_file_browser_mode() == MENU_FILE_BROWSER_SCAN_FILE)
            return ok_bind(cbs, OK(action_ok_scan_file));
         return ok_bind_file(cbs, menu_label_hash, type);
      case 6:
         return ok_bind_core_file(cbs, menu_label_hash);
      case 7:
         // The entry's own label decides here, not the level's. Any label other than these two
         // gets the general playlist action, so type 7 is bound in every case.
         if (label_hash == msg_hash_djb2("collection"))
            return ok_bind(cbs, OK(action_ok_playlist_entry_collection));
         if (label_hash == msg_hash_djb2("kedb_entry_start_content"))
            return ok_bind(cbs, OK(action_ok_playlist_entry_start_content));
         return ok_bind(cbs, OK(action_ok_playlist_entry));
      case 13:
         // The level tells whether the chosen cheat file is appended or loaded; every level other
         // than the append list gets the plain load.
         if (menu_label_hash == msg_hash_djb2("cheat_file_load_append"))
            return ok_bind(cbs, OK(action_ok_cheat_file_load_append));
         return ok_bind(cbs, OK(action_ok_cheat_file_load));
      case 19:
         // Same precedence as for plain files: scan mode first, then the level. Unlike
         // ok_bind_file, this case ignores the label enum and looks only at the level's hash.
         if (menu_file_browser_mode() == MENU_FILE_BROWSER_SCAN_FILE)
            return ok_bind(cbs, OK(action_ok_scan_file));
         if (menu_label_hash == msg_hash_djb2("favorites"))
            return ok_bind(cbs, OK(action_ok_compressed_archive_push_detect_core));
         return ok_bind(cbs, OK(action_ok_compressed_archive_push));
      case 30:
         // Inside the deferred list the entry is bound to an action that does nothing, while the
         // two levels below open the database. On any other level the type stays unbound and -1 is
         // returned.
         if (menu_label_hash == msg_hash_djb2("deferred_database_manager_list"))
            return ok_bind(cbs, "action_ok_deferred_list_stub", action_ok_nothing);
         if (menu_label_hash == msg_hash_djb2("database_manager_list") ||
             menu_label_hash == msg_hash_djb2("horizontal_menu"))
            return ok_bind(cbs, OK(action_ok_database_manager_list));
         return -1;
      case 33:
         // Follows the pattern of type 30, but with a single level, "cursor_manager_list", that
         // binds a working action.
         if (menu_label_hash == msg_hash_djb2("deferred_database_manager_list"))
            return ok_bind(cbs, "action_ok_deferred_list_stub", action_ok_nothing);
         if (menu_label_hash == msg_hash_djb2("cursor_manager_list"))
            return ok_bind(cbs, OK(action_ok_cursor_manager_list));
         return -1;
      default:
      {
         // Last resort for types that no range or case has claimed; a type missing from the table
         // is reported as -1 with nothing bound.
         const ok_type_row *row = ok_type_row_find(type);
         return row ? ok_bind(cbs, row->ident, row->callback) : -1;
      }
   }
}
