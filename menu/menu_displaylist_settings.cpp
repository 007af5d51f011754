/*
 * Builds the settings lists from tables. displaylist_settings_fill handles binds and cheats in
 * functions of their own and looks up other types in settings_lists. add_items then goes through
 * the table's items, drops those whose condition fails, turns names into label enums and passes
 * each setting to displaylist_add_setting_entries, which adds a row if the record has the expected
 * type and is not hidden. What the adds return decides whether the list needs an empty row and,
 * for some lists, what the caller gets. User binds go through displaylist_parse_settings_group,
 * which walks a run of neighbouring records.
 */
#include "menu/menu_displaylist.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "cheat_manager.h"
#include "config/configuration.h"
#include "gfx/video_front.h"
#include "input/input_front.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"

namespace
{
// The kinds by their letters in the lists below.
constexpr unsigned A = SETTINGS_PARSE_ACTION;
// A letter is also a check: the row is added only if the record has the matching type.
constexpr unsigned B = SETTINGS_PARSE_BOOL;
constexpr unsigned I = SETTINGS_PARSE_INT;
constexpr unsigned U = SETTINGS_PARSE_UINT;
constexpr unsigned F = SETTINGS_PARSE_FLOAT;
constexpr unsigned S = SETTINGS_PARSE_STRING;
constexpr unsigned P = SETTINGS_PARSE_PATH;
constexpr unsigned O = SETTINGS_PARSE_STRING_OPTIONS;
constexpr unsigned D = SETTINGS_PARSE_DIR;
constexpr unsigned Z = SETTINGS_PARSE_SIZE;
constexpr unsigned K = SETTINGS_PARSE_BIND;

// When an item is shown at all.
enum item_condition : uint8_t
{
   ALWAYS = 0,
   RECORDING_DRIVER,   // "record_driver" is not "null"
   DISPLAY_SERVER,     // the display server is not "null"
   SCREEN_ORIENTATION, // the display server can turn the screen
   ADVANCED,           // advanced settings are shown
   RESAMPLER,          // "audio_resampler" is not "null"
   STREAMING_UDP,      // "streaming_mode" is 2 (local)
   SIMPLE_LISTS        // the driver "menu_driver" names keeps simple lists
};

// How many settings of consecutive label enums an item stands for.
enum item_repeat : uint8_t
{
   // The repeats count upwards from the item's enum, so the label enums of such a group have to
   // stay consecutive.
   ONCE = 0,
   PER_USER, // one per user the input front serves
   SIXTEEN
};

// One item of a settings list: a setting by its name or, where its label
// enum has no name, by the enum.
struct list_item
{
   // A lookup key, not the text on screen, which comes from the record's short description. When a
   // name is set, enum_idx is ignored.
   const char *name;
   // Has to fit the setting's real type. If "video_gamma", listed as U, had a record of another
   // type, its row would be left out and the add would return -1.
   unsigned kind;
   item_condition condition = ALWAYS;
   msg_enum enum_idx = 0;
   item_repeat repeat = ONCE;
   // Asks for a "no settings found" row when the setting exists but its row is not added, because
   // it is hidden or of another type. The add still returns -1, so the list's own empty row can
   // follow as well.
   bool add_empty = false;
};

// What ends a list when none of its items was added.
enum list_empty_row : uint8_t
{
   // With this value a list without rows stays blank.
   EMPTY_NOTHING = 0,
   EMPTY_NO_SETTINGS,
   EMPTY_NO_ITEMS,
   EMPTY_NO_ENTRIES
};

// Ties a list type to its table. The items are not copied, so they need static storage like the
// arrays above.
struct settings_list
{
   enum displaylist_type type;
   const list_item *items;
   size_t count;
   list_empty_row empty_row;
   // The last add is not a summary: if the final setting is missing the result is -1 even though
   // rows were added. Where this is false, the caller's result is left as it was.
   bool records_result; // the list's result is its last add's
};

// Items made this way cannot carry a condition; it is fixed to ALWAYS.
constexpr list_item by_enum(msg_enum enum_idx, unsigned kind, item_repeat repeat = ONCE, bool add_empty = false)
{
   return {NULL, kind, ALWAYS, enum_idx, repeat, add_empty};
}

// Row order follows table order, here and in the tables below. The last item also gives this
// list's result.
const list_item settings_all[] = {
   {"driver_settings", A},
   {"video_settings", A},
   {"audio_settings", A},
   {"input_settings", A},
   {"latency_settings", A},
   {"core_settings", A},
   by_enum(MSG_CONFIGURATION_SETTINGS, A),
   {"saving_settings", A},
   {"logging_settings", A},
   {"frame_throttle_settings", A},
   {"recording_settings", A, RECORDING_DRIVER},
   {"onscreen_display_settings", A},
   {"user_interface_settings", A},
   by_enum(MSG_POWER_MANAGEMENT_SETTINGS, A),
   {"kelo_achievements_settings", A},
   {"wifi_settings", A},
   {"network_settings", A},
   by_enum(MSG_NETPLAY_LAN_SCAN_SETTINGS, A),
   {"ostrel_services", A},
   {"playlist_settings", A},
   {"user_settings", A},
   {"directory_settings", A},
};

const list_item accounts[] = {{"kelo_achievements", A}, {"youtube", A}, {"twitch", A}};

const list_item driver_settings[] = {
   {"input_driver", O},           {"input_joypad_driver", O}, {"video_driver", O},    {"audio_driver", O},
   {"audio_resampler_driver", O}, {"camera_driver", O},       {"location_driver", O}, {"menu_driver", O},
   {"record_driver", O},          {"midi_driver", O},
};

const list_item crt_switchres_settings[] = {
   {"crt_switch_resolution", U},
   {"crt_switch_resolution_super", U},
   {"crt_switch_center_adjust", I},
   {"crt_switch_resolution_use_custom_refresh_rate", B},
};

// An item whose setting does not exist adds nothing, so the table may name settings that some
// platforms lack. The two conditions ask the display server, once for its presence and once for
// its ability to turn the screen.
const list_item video_settings[] = {
   {"crt_switchres_settings", A},
   {"suspend_screensaver_enable", B},
   {"screen_resolution", A, DISPLAY_SERVER},
   {"pal60_enable", B},
   {"video_gamma", U},
   {"soft_filter", B},
   {"video_filter_flicker", U},
   {"video_monitor_index", U},
   {"video_fullscreen", B},
   {"video_windowed_fullscreen", B},
   {"video_fullscreen_x", U},
   {"video_fullscreen_y", U},
   {"video_refresh_rate", F},
   {"video_refresh_rate_auto", F},
   {"video_refresh_rate_polled", F},
   {"video_force_srgb_disable", B},
   {"aspect_ratio_index", U},
   {"video_aspect_ratio", F},
   {"video_viewport_custom_x", I},
   {"video_viewport_custom_y", I},
   {"video_viewport_custom_width", U},
   {"video_viewport_custom_height", U},
   {"video_scale", F},
   {"video_window_opacity", U},
   {"video_window_show_decorations", B},
   {"video_window_save_position", B},
   {"video_window_width", U},
   {"video_window_height", U},
   {"video_scale_integer", B},
   {"video_vi_width", U},
   {"video_vfilter", B},
   {"video_rotation", U},
   {"screen_orientation", U, SCREEN_ORIENTATION},
   {"video_threaded", B},
   {"video_vsync", B},
   {"video_swap_interval", U},
   {"video_adaptive_vsync", B},
   {"video_max_swapchain_images", U},
   {"video_hard_sync", B},
   {"video_hard_sync_frames", U},
   {"video_frame_delay", U},
   {"video_black_frame_insertion", B},
   {"video_gpu_screenshot", B},
   {"video_crop_overscan", B},
   {"video_smooth", B},
   {"video_filter", P},
};

const list_item configuration_settings[] = {
   {"config_save_on_exit", B},
   {"game_specific_options", B},
   {"auto_overrides_enable", B},
   {"auto_remaps_enable", B},
};

const list_item saving_settings[] = {
   {"sort_savefiles_enable", B},
   {"sort_savestates_enable", B},
   {"block_sram_overwrite", B},
   {"autosave_interval", U},
   {"savestate_auto_index", B},
   {"savestate_auto_save", B},
   {"savestate_auto_load", B},
   {"savestate_thumbnails", B},
   {"savefiles_in_content_dir_enable", B},
   {"savestates_in_content_dir_enable", B},
   {"systemfiles_in_content_dir_enable", B},
   {"screenshots_in_content_dir_enable", B},
   {"content_runtime_log", B},
};

const list_item logging_settings[] = {
   {"log_verbosity", B},
   {"kelora_log_level", U},
   {"perfcnt_enable", B, ADVANCED},
};

const list_item frame_throttle_settings[] = {
   {"rewind_settings", A},
   {"fastforward_ratio", F},
   {"slowmotion_ratio", F},
   {"vrr_runloop_enable", B},
   {"menu_throttle_framerate", B, ADVANCED},
};

const list_item rewind_settings[] = {
   {"rewind_enable", B},
   {"rewind_granularity", U},
   {"rewind_buffer_size", Z},
   {"rewind_buffer_size_step", U},
};

// The rows from "audio_resampler_quality" down go away together when the resampler is "null";
// those above stay.
const list_item audio_settings[] = {
   {"midi_settings", A},
   {"audio_mixer_settings", A},
   {"menu_sounds", A},
   {"audio_enable", B},
   {"audio_mute_enable", B},
   {"audio_mixer_mute_enable", B},
   {"audio_volume", F},
   {"audio_mixer_volume", F},
   {"system_bgm_enable", B},
   {"audio_sync", B},
   {"audio_latency", U},
   {"audio_resampler_quality", U, RESAMPLER},
   {"audio_rate_control_delta", F, RESAMPLER},
   {"audio_max_timing_skew", F, RESAMPLER},
   {"audio_block_frames", U, RESAMPLER},
   {"audio_device", S, RESAMPLER},
   {"audio_output_rate", U, RESAMPLER},
   {"audio_dsp_plugin", P, RESAMPLER},
   {"audio_wasapi_exclusive_mode", B, RESAMPLER},
   {"audio_wasapi_float_format", B, RESAMPLER},
   {"audio_wasapi_sh_buffer_length", I, RESAMPLER},
};

const list_item core_settings[] = {
   {"video_shared_context", B},
   {"dummy_on_core_shutdown", B},
   {"check_for_missing_firmware", B},
   {"video_allow_rotate", B},
};

// The final item expands to one row per user. With 4 users it covers the enums from
// MSG_USER_BINDS_FIRST to that plus 3, and the fourth row's add gives this list's result.
const list_item input_settings[] = {
   {"input_max_users", U},
   {"input_small_keyboard_enable", B},
   {"unified_menu_controls", B},
   {"input_poll_type_behavior", U},
   {"input_icade_enable", B},
   {"keyboard_gamepad_mapping_type", U},
   {"input_touch_enable", B},
   {"input_prefer_front_touch", B},
   {"input_menu_toggle_gamepad_combo", U},
   {"menu_swap_ok_cancel", B},
   {"all_users_control_menu", B},
   {"input_remap_binds_enable", B},
   {"input_autodetect_enable", B},
   {"input_descriptor_label_show", B},
   {"input_descriptor_hide_unbound", B},
   {"input_axis_threshold", F},
   {"input_bind_timeout", U},
   {"input_bind_hold", U},
   {"input_turbo_period", U},
   {"input_duty_cycle", U},
   {"input_bind_mode", U},
   {"input_hotkey_binds", A},
   by_enum(MSG_USER_BINDS_FIRST, A, PER_USER),
};

// The video, audio latency and polling rows are also in the video, audio and input lists. They
// lead to the same records, so a change made in one list holds in the other.
const list_item latency_settings[] = {
   {"video_max_swapchain_images", U}, {"video_hard_sync", B},  {"video_hard_sync_frames", U},
   {"video_frame_delay", U},          {"audio_latency", U},    {"input_poll_type_behavior", U},
   {"run_ahead_enabled", B},          {"run_ahead_frames", U}, {"run_ahead_secondary_instance", B},
   {"run_ahead_hide_warnings", B},
};

// The hotkeys' label enums run from MSG_HOTKEY_BINDS_FIRST on.
constexpr unsigned hotkey_bind_count = 74;

const list_item overlay_settings[] = {
   {"input_overlay_enable", B},
   {"overlay_hide_in_menu", B},
   {"overlay_show_physical_inputs", B},
   {"overlay_show_physical_inputs_port", U},
   {"input_overlay", P},
   {"input_overlay_opacity", F},
   {"input_overlay_scale", F},
};

const list_item onscreen_display_settings[] = {
   {"onscreen_overlay_settings", A},
   {"onscreen_notifications_settings", A},
};

const list_item notifications_settings[] = {
   {"video_font_enable", B},
   {"fps_show", B},
   {"framecount_show", B},
   {"statistics_show", B},
   {"memory_show", B},
   {"video_font_path", P},
   {"video_font_size", F},
   {"video_message_pos_x", F},
   {"video_message_pos_y", F},
   {"video_msg_color_red", F},
   {"video_msg_color_green", F},
   {"video_msg_color_blue", F},
   {"video_msg_bgcolor_enable", B},
   {"video_msg_bgcolor_red", U},
   {"video_msg_bgcolor_green", U},
   {"video_msg_bgcolor_blue", U},
   {"video_msg_bgcolor_opacity", F},
};

const list_item file_browser_settings[] = {
   {"show_hidden_files", B},
   {"menu_navigation_browser_filter_supported_extensions_enable", B},
   {"use_builtin_player", B},
   {"filter_by_current_Core", B},
   {"automatically_add_content_to_playlist", B},
};

const list_item menu_views_settings[] = {
   by_enum(MSG_QUICK_MENU_VIEWS_SETTINGS, A),
   {"menu_show_load_core", B},
   {"menu_show_load_content", B},
   {"menu_show_online_updater", B},
   {"menu_show_core_updater", B},
   {"menu_show_information", B},
   {"menu_show_configurations", B},
   {"menu_show_help", B},
   {"menu_show_quit_vantoro", B},
   {"menu_show_reboot", B},
   {"menu_show_shutdown", B},
   {"content_show_settings", B},
   {"content_show_settings_password", S},
   {"content_show_favorites", B},
   {"content_show_images", B},
   {"content_show_music", B},
   {"content_show_video", B},
   {"content_show_netplay", B},
   {"content_show_history", B},
   {"content_show_add", B},
   {"content_show_playlists", B},
   {"menu_timedate_enable", B},
   {"menu_timedate_style", U},
   {"menu_battery_level_enable", B},
   {"menu_core_enable", B},
   {"menu_show_sublabels", B},
   {"kgui_show_start_screen", B},
};

// Shaders are always supported here, so their item is always listed.
const list_item quick_menu_views_settings[] = {
   {"quick_menu_show_take_screenshot", B},
   {"quick_menu_show_save_load_state", B},
   {"quick_menu_show_undo_save_load_state", B},
   {"quick_menu_show_add_to_favorites", B},
   {"quick_menu_show_start_recording", B},
   {"quick_menu_show_start_streaming", B},
   {"quick_menu_show_reset_core_association", B},
   {"quick_menu_show_options", B},
   {"quick_menu_show_controls", B},
   {"quick_menu_show_cheats", B},
   {"quick_menu_show_shaders", B},
   {"menu_show_rewind_settings", B},
   {"menu_show_latency_settings", B},
   {"menu_show_overlay_settings", B},
   {"quick_menu_show_save_core_overrides", B},
   {"quick_menu_show_save_game_overrides", B},
   {"quick_menu_show_information", B},
};

// Settings of several menu drivers share this table; the ones without a record drop out. Should
// none remain, this is the one list that ends with the "no entries" row.
const list_item menu_settings[] = {
   {"menu_wallpaper", P},
   {"menu_dynamic_wallpaper_enable", B},
   {"menu_wallpaper_opacity", F},
   {"menu_framebuffer_opacity", F},
   {"menu_kgui_background_filler_thickness_enable", B},
   {"menu_kgui_border_filler_enable", B},
   {"menu_kgui_border_filler_thickness_enable", B},
   {"menu_linear_filter", B},
   {"kgui_internal_upscale_level", U},
   {"menu_kgui_lock_aspect", B},
   {"menu_horizontal_animation", B},
   {"kgui_menu_color_theme", U},
   {"kgui_menu_theme_preset", P},
   {"dpi_override_enable", B},
   {"dpi_override_value", U},
   {"xmb_alpha_factor", U},
   {"xmb_scale_factor", U},
   {"xmb_font", P},
   {"menu_font_color_red", U},
   {"menu_font_color_green", U},
   {"menu_font_color_blue", U},
   {"xmb_layout", U},
   {"xmb_theme", U},
   {"xmb_shadows_enable", B},
   {"xmb_ribbon_enable", U},
   {"xmb_menu_color_theme", U},
   {"nimbus_menu_color_theme", U},
   {"materialui_icons_enable", B},
   {"materialui_menu_color_theme", U},
   {"materialui_menu_header_opacity", F},
   {"materialui_menu_footer_opacity", F},
   {"menu_use_preferred_system_color_theme", B},
   {"thumbnails", U},
   {"left thumbnails", U},
   {"xmb_vertical_thumbnails", B},
   {"kgui_thumbnail_downscaler", U},
   {"menu_ticker_type", U},
   {"menu_ticker_speed", F},
};

const list_item user_interface_settings[] = {
   by_enum(MSG_MENU_VIEWS_SETTINGS, A),
   {"menu_settings", A},
   {"menu_show_advanced_settings", B},
   {"menu_enable_kiosk_mode", B},
   {"menu_disable_kiosk_mode_password", S},
   {"menu_navigation_wraparound_enable", B},
   {"menu_pause_kelora", B},
   {"menu_mouse_enable", B},
   {"menu_pointer_enable", B},
   {"threaded_data_runloop_enable", B},
   {"pause_nonactive", B},
   {"video_disable_composition", B},
   {"ui_companion_enable", B},
   {"ui_companion_start_on_boot", B},
   {"ui_menubar_enable", B},
};

const list_item power_management_settings[] = {{"sustained_performance_mode", B}};

const list_item menu_sounds[] = {
   {"audio_enable_menu", B}, {"menu_sound_ok", B},  {"menu_sound_cancel", B},
   {"menu_sound_notice", B}, {"menu_sound_bgm", B},
};

const list_item achievements_settings[] = {
   {"cheevos_enable", B},
   {"cheevos_username", S},
   {"cheevos_password", S},
   {"cheevos_hardcore_mode_enable", B},
   {"cheevos_leaderboards_enable", B},
   {"cheevos_badges_enable", B},
   {"cheevos_test_unofficial", B},
   {"cheevos_verbose_enable", B},
   {"cheevos_auto_screenshot", B},
};

const list_item updater_settings[] = {
   {"core_updater_buildbot_url", S},
   {"buildbot_assets_url", S},
   {"core_updater_auto_extract_archive", B},
};

// Two items expand: the request-device switches always to 16 rows, the network remote switches to
// one per user.
const list_item network_settings[] = {
   {"netplay_public_announce", B},
   {"netplay_use_mitm_server", B},
   {"netplay_mitm_server", S},
   {"netplay_ip_address", S},
   {"netplay_tcp_udp_port", U},
   {"netplay_password", S},
   {"netplay_spectate_password", S},
   {"netplay_start_as_spectator", B},
   {"netplay_allow_slaves", B},
   {"netplay_require_slaves", B},
   {"netplay_stateless_mode", B},
   {"netplay_check_frames", I},
   {"netplay_input_latency_frames_min", I},
   {"netplay_input_latency_frames_range", I},
   {"netplay_nat_traversal", B},
   {"netplay_share_digital", U},
   {"netplay_share_analog", U},
   by_enum(MSG_NETPLAY_REQUEST_DEVICE_FIRST, B, SIXTEEN),
   {"network_cmd_enable", B},
   {"network_cmd_port", U},
   {"network_remote_enable", B},
   {"network_remote_base_port", U},
   by_enum(MSG_NETWORK_REMOTE_USER_FIRST, B, PER_USER),
   {"stdin_commands", B},
   {"updater_settings", A},
};

const list_item ostrel_services[] = {{"ssh_enable", B}, {"samba_enable", B}, {"bluetooth_enable", B}};

const list_item user_settings[] = {
   {"privacy_settings", A},
   {"accounts_list", A},
   {"netplay_nickname", S},
   {"user_language", U},
};

const list_item directory_settings[] = {
   {"system_directory", D},
   {"core_assets_directory", D},
   {"assets_directory", D},
   {"dynamic_wallpapers_directory", D},
   {"thumbnails_directory", D},
   {"kgui_browser_directory", D},
   {"kgui_config_directory", D},
   {"kelora_dir_path", D},
   {"kelora_info_path", D},
   {"content_database_path", D},
   {"cursor_directory", D},
   {"cheat_database_path", D},
   {"video_filter_dir", D},
   {"audio_filter_dir", D},
   {"video_shader_dir", D},
   {"recording_output_directory", D},
   {"recording_config_directory", D},
   {"overlay_directory", D},
   {"screenshot_directory", D},
   {"joypad_autoconfig_dir", D},
   {"input_remapping_directory", D},
   {"playlist_directory", D},
   {"savefile_directory", D},
   {"savestate_directory", D},
   {"cache_directory", D},
};

// "location_allow" adds its own "No settings found." when missing, so with
// nothing added the row shows twice.
const list_item privacy_settings[] = {
   {"camera_allow", B},
   {"discord_allow", B},
   {"location_allow", B, ALWAYS, 0, ONCE, true},
};

const list_item midi_settings[] = {{"midi_input", S}, {"midi_output", S}, {"midi_volume", U}};

// The UDP port is listed only while "streaming_mode" is 2. The condition is tested when the list
// is filled, so the row appears after a refill and not at the moment the mode changes.
const list_item recording_settings[] = {
   {"video_record_quality", U},
   {"record_config", P},
   {"video_stream_quality", U},
   {"stream_config", P},
   {"streaming_mode", U},
   by_enum(MSG_RECORDING_THREADS, U, ONCE, true),
   {"streaming_title", S},
   {"udp_stream_port", U, STREAMING_UDP},
   {"streaming_url", S},
   {"video_gpu_record", B},
   {"video_post_filter_record", B},
};

// The playlists' core associations follow these rows once the playlist
// lists exist.
const list_item playlist_settings[] = {
   {"history_list_enable", B},        {"content_history_size", U},
   {"playlist_entry_rename", B},      {"playlist_entry_remove", B},
   {"playlist_sort_alphabetical", B}, {"playlist_use_old_format", B},
   {"playlist_show_sublabels", B},    {"playlist_show_core_name", B, SIMPLE_LISTS},
};

const list_item accounts_achievements[] = {{"cheevos_username", S}, {"cheevos_password", S}};
const list_item accounts_youtube[] = {{"youtube_stream_key", S}};
const list_item accounts_twitch[] = {{"twitch_stream_key", S}};

// Yields two initialisers, the array and its element count. It works only on a real array: with a
// pointer the division would give a wrong count without an error.
#define ITEMS(list) list, sizeof(list) / sizeof(list[0])

// A type should occur once, as the search stops at the first match. The bind and cheat lists are
// absent because the switch in displaylist_settings_fill takes them before this table is searched.
const settings_list settings_lists[] = {
   {DL_SETTINGS_ALL, ITEMS(settings_all), EMPTY_NOTHING, true},
   {DL_ACCOUNTS, ITEMS(accounts), EMPTY_NO_ITEMS, false},
   {DL_DRIVER_SETTINGS, ITEMS(driver_settings), EMPTY_NOTHING, true},
   {DL_CRT_SWITCHRES_SETTINGS, ITEMS(crt_switchres_settings), EMPTY_NOTHING, false},
   {DL_VIDEO_SETTINGS, ITEMS(video_settings), EMPTY_NOTHING, false},
   {DL_CONFIGURATION_SETTINGS, ITEMS(configuration_settings), EMPTY_NOTHING, false},
   {DL_SAVING_SETTINGS, ITEMS(saving_settings), EMPTY_NOTHING, false},
   {DL_LOGGING_SETTINGS, ITEMS(logging_settings), EMPTY_NOTHING, false},
   {DL_FRAME_THROTTLE_SETTINGS, ITEMS(frame_throttle_settings), EMPTY_NOTHING, false},
   {DL_REWIND_SETTINGS, ITEMS(rewind_settings), EMPTY_NOTHING, false},
   {DL_AUDIO_SETTINGS, ITEMS(audio_settings), EMPTY_NOTHING, false},
   {DL_CORE_SETTINGS, ITEMS(core_settings), EMPTY_NOTHING, false},
   {DL_INPUT_SETTINGS, ITEMS(input_settings), EMPTY_NOTHING, true},
   {DL_LATENCY_SETTINGS, ITEMS(latency_settings), EMPTY_NO_SETTINGS, false},
   {DL_OVERLAY_SETTINGS, ITEMS(overlay_settings), EMPTY_NOTHING, false},
   {DL_ONSCREEN_DISPLAY_SETTINGS, ITEMS(onscreen_display_settings), EMPTY_NOTHING, false},
   {DL_NOTIFICATIONS_SETTINGS, ITEMS(notifications_settings), EMPTY_NOTHING, false},
   {DL_FILE_BROWSER_SETTINGS, ITEMS(file_browser_settings), EMPTY_NOTHING, false},
   {DL_MENU_VIEWS_SETTINGS, ITEMS(menu_views_settings), EMPTY_NOTHING, false},
   {DL_QUICK_MENU_VIEWS_SETTINGS, ITEMS(quick_menu_views_settings), EMPTY_NOTHING, false},
   {DL_MENU_SETTINGS, ITEMS(menu_settings), EMPTY_NO_ENTRIES, false},
   {DL_USER_INTERFACE_SETTINGS, ITEMS(user_interface_settings), EMPTY_NOTHING, false},
   {DL_POWER_MANAGEMENT_SETTINGS, ITEMS(power_management_settings), EMPTY_NO_SETTINGS, false},
   {DL_MENU_SOUNDS, ITEMS(menu_sounds), EMPTY_NO_SETTINGS, false},
   {DL_ACHIEVEMENTS_SETTINGS, ITEMS(achievements_settings), EMPTY_NOTHING, true},
   {DL_UPDATER_SETTINGS, ITEMS(updater_settings), EMPTY_NO_SETTINGS, false},
   {DL_NETWORK_SETTINGS, ITEMS(network_settings), EMPTY_NO_SETTINGS, false},
   {DL_OSTREL_SERVICES, ITEMS(ostrel_services), EMPTY_NO_SETTINGS, false},
   {DL_USER_SETTINGS, ITEMS(user_settings), EMPTY_NO_SETTINGS, false},
   {DL_DIRECTORY_SETTINGS, ITEMS(directory_settings), EMPTY_NOTHING, false},
   {DL_PRIVACY_SETTINGS, ITEMS(privacy_settings), EMPTY_NO_SETTINGS, false},
   {DL_MIDI_SETTINGS, ITEMS(midi_settings), EMPTY_NOTHING, false},
   {DL_RECORDING_SETTINGS, ITEMS(recording_settings), EMPTY_NO_SETTINGS, false},
   {DL_PLAYLIST_SETTINGS, ITEMS(playlist_settings), EMPTY_NOTHING, true},
   {DL_ACCOUNTS_ACHIEVEMENTS, ITEMS(accounts_achievements), EMPTY_NO_ITEMS, false},
   {DL_ACCOUNTS_YOUTUBE, ITEMS(accounts_youtube), EMPTY_NO_ITEMS, false},
   {DL_ACCOUNTS_TWITCH, ITEMS(accounts_twitch), EMPTY_NO_ITEMS, false},
};

// Tested anew for each item on each fill. Conditions that read the settings are false when there
// are none, so their rows are left out. A value outside the enum counts as false too.
bool condition_holds(item_condition condition)
{
   const struct settings *settings = config_get_ptr();
   switch (condition)
   {
      case ALWAYS:
         return true;
      case RECORDING_DRIVER:
         return settings && !str_equal(settings->arrays.record_driver, "null");
      case DISPLAY_SERVER:
         return !str_equal(video_display_server_get_ident(), "null");
      case SCREEN_ORIENTATION:
         return video_display_server_can_set_screen_orientation();
      case ADVANCED:
         return settings && settings->bools.menu_show_advanced_settings;
      case RESAMPLER:
         return settings && !str_equal(settings->arrays.audio_resampler, "null");
      case STREAMING_UDP:
         return settings && settings->uints.streaming_mode == 2;
      case SIMPLE_LISTS:
      {
         const struct menu_driver *named = settings ? menu_driver_named(settings->arrays.menu_driver) : NULL;
         return named && named->simple_lists;
      }
   }
   return false;
}

// One setting by enum as entries of kind; its result.
int add_by_enum(struct displaylist_request *info, msg_enum enum_idx, unsigned kind, bool add_empty)
{
   // An enum without a setting gives NULL here, which the call below turns into -1. The same enum
   // is stored in the row that is added.
   struct setting_record *setting = setting_lookup_by_enum(enum_idx);
   return displaylist_add_setting_entries(NULL, info, (enum settings_parse_kind)kind, add_empty, setting, enum_idx);
}

void add_named_row(struct displaylist_request *info, msg_enum label, msg_enum text, unsigned type)
{
   menu_list_add_entry(info->list, msg_text_get(text), msg_label_en(label), label, type, 0, 0);
}

// Adds the items in order; true when any was added, *last the result of
// the last add made.
bool add_items(struct displaylist_request *info, const list_item *items, size_t count, int *last)
{
   // A skipped item leaves *last alone, so callers start it at 0. In the playlist settings the
   // last item depends on the menu driver; if it is skipped, the result is that of
   // "playlist_show_sublabels".
   bool added = false;
   for (size_t i = 0; i < count; i++)
   {
      const list_item *item = &items[i];
      if (!condition_holds(item->condition))
         continue;
      // Names are first turned into label enums, so that named items and by_enum items take the
      // same path from here. 0 means that there is no label.
      msg_enum first = item->name ? msg_label_enum(item->name) : item->enum_idx;
      // The number of users is read on each fill, so a changed maximum shows when the list is
      // built again. A maximum of 0 would add nothing.
      unsigned repeat = item->repeat == PER_USER ? input_driver_max_users() : item->repeat == SIXTEEN ? 16 : 1;
      for (unsigned k = 0; k < repeat; k++)
      {
         // A name that no label carries names no setting.
         int result = first ? add_by_enum(info, first + k, item->kind, item->add_empty) : -1;
         // An add returns 0 if it gave at least one row and -1 otherwise, so one success is enough
         // for the whole list.
         added |= result == 0;
         *last = result;
      }
   }
   return added;
}

// The range maximum of the setting name, when it exists.
void set_max(const char *name, double max)
{
   // Changes the shared record itself, so the new limit holds wherever the setting is used, not
   // just in this list.
   struct setting_record *setting = setting_lookup_by_name(name);
   if (setting)
      setting->max = max;
}

// The highest valid offset: 65536 bytes give 65535. With no memory the result is 0, as subtracting
// from an unsigned 0 would wrap round.
double memory_top(const struct cheat_state *cheats)
{
   return cheats->total_memory_size ? (double)cheats->total_memory_size - 1 : 0;
}

// Passes the names on one by one as items of the same kind. The results are dropped, so a missing
// setting merely leaves a gap.
void add_names(struct displaylist_request *info, const char *const *names, size_t count, unsigned kind)
{
   int last = 0;
   for (size_t i = 0; i < count; i++)
   {
      list_item item = {names[i], kind};
      add_items(info, &item, 1, &last);
   }
}

void fill_cheat_details(struct displaylist_request *info)
{
   struct cheat_state *cheats = cheat_manager_get_state();
   // Has to run before the limits below, which are computed from the memory size in this same
   // state.
   if (!cheats->memory_ready)
      cheat_manager_search_init(false, true);
   set_max("cheat_address", memory_top(cheats));
   set_max("cheat_browse_memory", memory_top(cheats));
   // A search size of 0, 1 or 2 allows positions from 0 to 255; from 3 on only 0 is left.
   set_max("cheat_address_bit_position", cheats->working_cheat.memory_search_size < 3 ? 255 : 0);

   static const list_item head[] = {{"cheat_idx", U}, {"cheat_state", B}, {"cheat_desc", S}, {"cheat_handler", U}};
   int last = 0;
   add_items(info, ITEMS(head), &last);
   // A cheat handled by the core needs just its code. Other handlers get the fields for address,
   // value, repeat and rumble instead.
   if (cheats->working_cheat.handler == CHEAT_HANDLER_CORE)
   {
      static const list_item code[] = {{"cheat_code", S}};
      add_items(info, ITEMS(code), &last);
   }
   else
   {
      static const char *const memory[] = {
         "cheat_memory_search_size",
         "cheat_type",
         "cheat_value",
         "cheat_address",
         "cheat_browse_memory",
         "cheat_address_bit_position",
         "cheat_repeat_count",
         "cheat_repeat_add_to_address",
         "cheat_repeat_add_to_value",
         "cheat_rumble_type",
         "cheat_rumble_value",
         "cheat_rumble_port",
         "cheat_rumble_primary_strength",
         "cheat_rumble_primary_duration",
         "cheat_rumble_secondary_strength",
         "cheat_rumble_secondary_duration",
      };
      add_names(info, memory, sizeof(memory) / sizeof(memory[0]), U);
   }
   // These five actions close the list for both handlers. They are plain rows and not settings, so
   // no condition or advanced flag applies to them.
   add_named_row(info, MSG_CHEAT_ADD_NEW_AFTER, MSG_CHEAT_ADD_NEW_AFTER_NAME, 126);
   add_named_row(info, MSG_CHEAT_ADD_NEW_BEFORE, MSG_CHEAT_ADD_NEW_BEFORE_NAME, 126);
   add_named_row(info, MSG_CHEAT_COPY_AFTER, MSG_CHEAT_COPY_AFTER_NAME, 126);
   add_named_row(info, MSG_CHEAT_COPY_BEFORE, MSG_CHEAT_COPY_BEFORE_NAME, 126);
   add_named_row(info, MSG_CHEAT_DELETE, MSG_CHEAT_DELETE_NAME, 126);
}

void fill_cheat_search(struct displaylist_request *info)
{
   const struct cheat_state *cheats = cheat_manager_get_state();
   static const list_item search[] = {
      {"cheat_start_or_restart", U}, {"cheat_big_endian", B},    {"cheat_search_exact", U},   {"cheat_search_lt", U},
      {"cheat_search_lte", U},       {"cheat_search_gt", U},     {"cheat_search_gte", U},     {"cheat_search_eq", U},
      {"cheat_search_neq", U},       {"cheat_search_eqplus", U}, {"cheat_search_eqminus", U},
   };
   int last = 0;
   add_items(info, ITEMS(search), &last);

   char text[64];
   // The translated text is the format string, so each language has to keep the one conversion for
   // the count. Text beyond 63 characters is cut.
   snprintf(text, sizeof(text), msg_text_get(MSG_CHEAT_ADD_MATCHES_NAME), cheats->match_count);
   menu_list_add_entry(info->list, text, msg_label_en(MSG_CHEAT_ADD_MATCHES), MSG_CHEAT_ADD_MATCHES, 126, 0, 0);

   static const list_item matches[] = {{"cheat_delete_match", U}, {"cheat_copy_match", U}};
   add_items(info, ITEMS(matches), &last);

   unsigned address = 0;
   unsigned mask = 0;
   // The view action is asked for the address and mask of the current match. Both start at 0, so
   // the row below has defined values even if nothing is written to them.
   cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_VIEW, cheats->match_index, &address, &mask, NULL, NULL);
   // Address first and mask second: a translation must keep that order and both conversions.
   snprintf(text, sizeof(text), msg_text_get(MSG_CHEAT_MATCH_ADDRESS), address, mask);
   // An information row without a label enum, given an entry type of its own instead of the 126
   // used for the add row above.
   menu_list_add_entry(info->list, text, "", 0, 9487, 0, 0);

   static const list_item browse[] = {{"cheat_browse_memory", U}};
   add_items(info, ITEMS(browse), &last);

   // With no match the match settings hold index 0, never -1.
   double top_match = cheats->match_count ? (double)cheats->match_count - 1 : 0;
   // The largest index is one below the count: 5 matches allow 0 to 4. The limits are renewed on
   // each fill because a search changes the number of matches.
   set_max("cheat_delete_match", top_match);
   set_max("cheat_copy_match", top_match);
   set_max("cheat_browse_memory", memory_top(cheats));
}

// User u's binds (u from 1, the number in the level's path).
int fill_user_binds(struct displaylist_request *info)
{
   // A missing path or one that does not begin with a number gives 0, which the range test below
   // rejects.
   unsigned long user = info->path ? strtoul(info->path, NULL, 10) : 0;
   struct setting_record *setting = NULL;
   // Users 1 to 16 map to 16 consecutive enums: the path "3" leads to MSG_USER_BINDS_FIRST + 2.
   // Outside that range the setting stays NULL and the call below returns -1 without adding a row.
   if (user >= 1 && user <= 16)
      setting = setting_lookup_by_name(msg_label_en(MSG_USER_BINDS_FIRST + (msg_enum)user - 1));
   // Starting from the user's record, adds what follows up to the end of its group. The base 6854
   // makes the rows numbered, so each bind can be told from its neighbours by entry type.
   return displaylist_parse_settings_group(NULL, info, SETTINGS_PARSE_GROUP, true, 6854, setting);
}

// The hotkeys: 74 binds of consecutive enums.
int fill_hotkey_binds(struct displaylist_request *info)
{
   // Only the last bind's result is returned; binds missing before it do not show in it.
   int result = 0;
   for (unsigned k = 0; k < hotkey_bind_count; k++)
      result = add_by_enum(info, MSG_HOTKEY_BINDS_FIRST + k, K, false);
   return result;
}

// Setting type to the entry type of its row.
unsigned entry_type_of(uint32_t type)
{
   // Numbers, switches and other plain values share type 0. The group types matter only for kinds
   // that add marker records as rows.
   switch (type)
   {
      case SETTING_ACTION:
         return 126;
      case SETTING_PATH:
         return 4;
      case SETTING_STRING_OPTIONS:
         return 141;
      case SETTING_GROUP:
         return 142;
      case SETTING_SUBGROUP:
         return 143;
      default:
         return 0;
   }
}

// The record type a single-record kind adds; SETTING_NONE for run kinds.
uint32_t single_kind_type(unsigned kind)
{
   // This split steers displaylist_add_setting_entries: a kind listed here looks at one record,
   // while SETTING_NONE means a walk over several.
   switch (kind)
   {
      case SETTINGS_PARSE_ACTION:
         return SETTING_ACTION;
      case SETTINGS_PARSE_INT:
         return SETTING_INT;
      case SETTINGS_PARSE_UINT:
         return SETTING_UINT;
      case SETTINGS_PARSE_BOOL:
         return SETTING_BOOL;
      case SETTINGS_PARSE_FLOAT:
         return SETTING_FLOAT;
      case SETTINGS_PARSE_BIND:
         return SETTING_BIND;
      case SETTINGS_PARSE_STRING:
         return SETTING_STRING;
      case SETTINGS_PARSE_PATH:
         return SETTING_PATH;
      case SETTINGS_PARSE_STRING_OPTIONS:
         return SETTING_STRING_OPTIONS;
      case SETTINGS_PARSE_HEX:
         return SETTING_HEX;
      case SETTINGS_PARSE_DIR:
         return SETTING_DIR;
      case SETTINGS_PARSE_SIZE:
         return SETTING_SIZE;
      default:
         return SETTING_NONE;
   }
}

bool is_marker(uint32_t type)
{
   // Depends on the group and subgroup markers being neighbours in the setting type enum, with
   // these two at the ends. A value type inserted between them would be taken for a marker.
   return type >= SETTING_GROUP && type <= SETTING_END_SUBGROUP;
}

bool advanced_hidden(const struct setting_record *first)
{
   // Without settings, advanced records count as hidden.
   const struct settings *settings = config_get_ptr();
   return (first->flags & SETTING_FLAG_ADVANCED) && !(settings && settings->bools.menu_show_advanced_settings);
}

void add_no_settings_found(struct displaylist_request *info)
{
   add_named_row(info, MSG_NO_SETTINGS_FOUND, MSG_NO_SETTINGS_FOUND_NAME, 0);
}
} // namespace

// Adds rows for a record or for the run of records that starts there. Returns 0 if at least one
// row was added and -1 otherwise, which is what add_items relies on. Rows of a run share enum_idx
// and differ in name and text.
int displaylist_add_setting_entries(struct menu_handle *, struct displaylist_request *info,
                                    enum settings_parse_kind kind, bool add_empty, struct setting_record *setting,
                                    msg_enum enum_idx)
{
   // A missing setting adds nothing, whatever add_empty says.
   if (!setting)
      return -1;
   // The first record's flags decide for the whole run.
   bool hidden = advanced_hidden(setting);
   uint32_t single = single_kind_type(kind);
   unsigned count = 0;
   // A single kind leaves after the first pass. A run moves to the next record in memory, so
   // setting must point into an array that ends with a SETTING_NONE record, unless the kind stops
   // at a group's end.
   for (struct setting_record *record = setting;; record++)
   {
      uint32_t type = record->type;
      bool add;
      bool last = false;
      if (single != SETTING_NONE)
      {
         add = type == single;
         last = true;
      }
      else if (type == SETTING_NONE)
         break;
      else
      {
         switch (kind)
         {
            case SETTINGS_PARSE_GROUP:
               // Values only: markers are passed over, the opening one included, and the group's
               // end stops the walk.
               add = !is_marker(type);
               last = type == SETTING_END_GROUP;
               break;
            case SETTINGS_PARSE_ALL_GROUPS:
               // Collects group headers up to the end of the array, not just of the first group.
               add = type == SETTING_GROUP;
               break;
            case SETTINGS_PARSE_GROUP_HEADERS:
               // The same headers, but only as far as the first end of a group.
               add = type == SETTING_GROUP;
               last = type == SETTING_END_GROUP;
               break;
            case SETTINGS_PARSE_EVERYTHING:
               // Markers become rows too, and only SETTING_NONE ends the walk.
               add = true;
               break;
            default:
               add = true;
               last = type == SETTING_END_GROUP;
               break;
         }
      }
      // Hiding suppresses the row but not the walk, so a hidden run passes all its records and
      // ends with a count of 0.
      if (add && !hidden)
      {
         menu_list_add_entry(info->list, record->short_description, record->name, enum_idx, entry_type_of(type), 0, 0);
         count++;
      }
      if (last)
         break;
   }
   if (count)
      return 0;
   // Reached with an existing setting that gave no row. The result stays -1 even though a row is
   // added here, so a caller may add its own empty row after it.
   if (add_empty)
      add_no_settings_found(info);
   return -1;
}

// Walks a run like displaylist_add_setting_entries, with three differences: the kinds stop at
// other places, the caller chooses the entry type, and the result is 0 even when only the "no
// settings found" row was added. Just a missing setting gives -1. The menu handle and the bool are
// not used.
int displaylist_parse_settings_group(struct menu_handle *, struct displaylist_request *info,
                                     enum settings_parse_kind kind, bool, unsigned type, struct setting_record *setting)
{
   if (!setting)
      return -1;
   bool hidden = advanced_hidden(setting);
   unsigned count = 0;
   for (struct setting_record *record = setting; record->type != SETTING_NONE; record++)
   {
      uint32_t rtype = record->type;
      bool add = true;
      bool last = false;
      switch (kind)
      {
         case SETTINGS_PARSE_GROUP:
            add = !is_marker(rtype);
            last = rtype == SETTING_END_GROUP;
            break;
         case SETTINGS_PARSE_ACTION:
         case SETTINGS_PARSE_INT:
            // Takes one record, whatever its type; here the kind does not check it.
            last = true;
            break;
         case SETTINGS_PARSE_UINT:
            // Adds unsigned settings until the first record of another type, which is itself left
            // out.
            if (rtype != SETTING_UINT)
               last = true, add = false;
            break;
         case SETTINGS_PARSE_ALL_GROUPS:
            // Unlike in displaylist_add_setting_entries, this kind adds the records in between as
            // well, markers included, and stops at the first end of a group.
            last = rtype == SETTING_END_GROUP;
            break;
         default:
            break;
      }
      if (add && !hidden)
      {
         unsigned entry_type = type;
         // A type in this range asks for numbering, which starts at 6854 whichever value was
         // passed. The first row gets 6854, the second 6855, and from the 43rd on they share 6896.
         // Type 0 means a type derived from the record; other values are used as they are.
         if (type >= 6854 && type <= 6895)
            entry_type = std::min(6854 + count, 6896u);
         else if (type == 0)
            entry_type = entry_type_of(rtype);
         // Added by label alone, since this function is not given a label enum to store.
         menu_list_add_entry_by_label(info->list, record->short_description, record->name, entry_type);
         count++;
      }
      if (last)
         break;
   }
   // Covers both a run without values and one hidden as advanced.
   if (!count)
      add_no_settings_found(info);
   return 0;
}

// Lets callers add one setting by its label enum. True means that a setting's row was added; a "no
// settings found" row alone still gives false.
bool displaylist_add_setting_by_enum(const struct displaylist_setting_request *request)
{
   if (!request || !request->info)
      return false;
   struct setting_record *setting = setting_lookup_by_enum(request->enum_idx);
   return displaylist_add_setting_entries(NULL, request->info, request->kind, request->add_empty, setting,
                                          request->enum_idx) != -1;
}

// Returns whether the type belongs here. *result is written for binds and for lists with
// records_result, and otherwise keeps the caller's value, so the caller must initialise it.
bool displaylist_settings_fill(enum displaylist_type type, struct displaylist_request *info, int *result)
{
   switch (type)
   {
      case DL_USER_BINDS:
         menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
         *result = fill_user_binds(info);
         return true;
      case DL_INPUT_HOTKEY_BINDS:
         menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
         *result = fill_hotkey_binds(info);
         return true;
      // The two cheat lists report nothing, so *result keeps its value.
      case DL_CHEAT_DETAILS:
         menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
         fill_cheat_details(info);
         return true;
      case DL_CHEAT_SEARCH:
         menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
         fill_cheat_search(info);
         return true;
      default:
         break;
   }
   for (const settings_list &list : settings_lists)
   {
      if (list.type != type)
         continue;
      // Cleared only once the type is known to match, so a type that is not handled leaves the
      // caller's list untouched.
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
      int last = 0;
      bool added = add_items(info, list.items, list.count, &last);
      // No row came from the table, because settings were missing, hidden or ruled out by a
      // condition. The table entry names the row that explains it.
      if (!added)
      {
         if (list.empty_row == EMPTY_NO_SETTINGS)
            add_no_settings_found(info);
         else if (list.empty_row == EMPTY_NO_ITEMS)
            add_named_row(info, MSG_NO_ITEMS, MSG_NO_ITEMS_NAME, 124);
         else if (list.empty_row == EMPTY_NO_ENTRIES)
            add_named_row(info, MSG_NO_ENTRIES_TO_DISPLAY, MSG_NO_ENTRIES_TO_DISPLAY_NAME, 0);
      }
      // Taken before the associations are added, so they have no influence on it.
      if (list.records_result)
         *result = last;
      // Appends one row per playlist file below the settings and may rewrite the stored names and
      // cores, so merely opening this list can change the configuration in memory.
      if (type == DL_PLAYLIST_SETTINGS)
         displaylist_playlist_associations(info);
      return true;
   }
   return false;
}
