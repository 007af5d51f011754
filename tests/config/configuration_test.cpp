/*
 * Checks the configuration's key tables against an independent list of the keys, written out by
 * hand, and then checks the defaults that those tables feed. The list gives the expected rows per
 * value type, and each test walks the seven table builders, calling a builder on a settings record
 * and comparing row i with expected entry i of that type. Order within a type is therefore part of
 * what is tested. Most tests use private zeroed records, while the defaults test works on the
 * global record between a preinit and a destroy of the run loop. Row arrays returned by the
 * builders are owned by the caller and released with free.
 */
#include "config/configuration.h"

#include "audio/audio_settings.h"
#include "frontend/frontend_defaults.h"
#include "gfx/video_front.h"
#include "input/input_front.h"
#include "kelora-common/file/file_path.h"
#include "messages/msg_hash.h"
#include "run/paths.h"
#include "runloop.h"
#include "vantoro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Tells which builder a key belongs to and, with it, which member of a row's default and target
// the tests read. It also selects the block of the record in which the target has to lie.
enum key_type
{
   KEY_BOOL,
   KEY_FLOAT,
   KEY_INT,
   KEY_UINT,
   // Compared through the same unsigned member of the row as KEY_UINT, both for the default and
   // for the target, but built by its own table and kept in its own block.
   KEY_SIZE,
   // Text held in the arrays block. No entry of this type in the list has a default, so its rows
   // must report none.
   KEY_STRING,
   // Text held in the paths block or outside the record. A row can be flagged as having a default
   // while carrying no default text, which is why these rows are checked for the flag and for a
   // null string separately.
   KEY_PATH
};

// Every key of the configuration as the settings are specified: its
// type, default (NULL: none; paths: "default" when an empty value is
// saved as the word), capacity of strings and paths, handle flag,
// override kind, whether it is bound outside the record, and whether it
// is a credential.
struct key_case
{
   // Compared as exact text with the row's key, and also used to look up the owner of a key bound
   // outside the record, so a spelling change here has to be matched in both places.
   const char *key;
   key_type type;
   // Kept as text so that one field serves every type; the tests parse it according to the type.
   // Null is different from "0" or "false": null demands a row without a default, while "0"
   // demands a row whose default is zero.
   const char *def;
   // Bytes reserved for the text, zero for the other types. It serves twice: it must equal the
   // size stored in the row, and it is the length used to work out where the target ends.
   size_t capacity;
   // Set to 1 for strings and paths and 0 for the scalar types. The exceptions among the paths are
   // kelora_directory, savefile_directory and savestate_directory, which expect 0.
   uint8_t handle;
   // Nonzero for three netplay keys: 8 for netplay_ip_port, 9 for netplay_stateless_mode and 10
   // for netplay_check_frames. Every other entry must have 0, so an override kind attached to the
   // wrong row is noticed.
   uint32_t override_kind;
   // True for user_language and for the savefile, savestate, recording output and recording config
   // directories. Each of these also needs an entry in outside_targets, because the lookup there
   // throws for a key it does not know.
   bool outside;
   // Besides the passwords and the token this is also set for youtube_stream_key and
   // video_stream_url. Rows not marked here must not carry the flag either, since the comparison
   // runs in both directions.
   bool credential;
};

// The order of entries within one type must be the order of the builder's rows, because they are
// matched by index. A new key goes in at the same position as in its builder, and the row count of
// its table and the overall total of 393 have to grow with it. For a key inside the record the
// position must also agree with the order of the members in their block.
const key_case key_cases[] = {
   {"video_fullscreen", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_windowed_fullscreen", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"video_vsync", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"video_adaptive_vsync", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_hard_sync", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_black_frame_insertion", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_smooth", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"video_force_aspect", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"video_crop_overscan", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"video_aspect_ratio_auto", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_scale_integer", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_shader_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_shader_watch_files", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_font_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"video_disable_composition", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_post_filter_record", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_gpu_record", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_gpu_screenshot", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"video_allow_rotate", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"video_shared_context", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_force_srgb_disable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"fps_show", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"statistics_show", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"framecount_show", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"memory_show", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_msg_bgcolor_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"audio_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"audio_enable_menu", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"audio_enable_menu_ok", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"audio_enable_menu_cancel", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"audio_enable_menu_notice", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"audio_enable_menu_bgm", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"audio_sync", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"audio_rate_control", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"audio_wasapi_exclusive_mode", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"audio_wasapi_float_format", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"input_remap_binds_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"input_autodetect_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"input_overlay_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"input_overlay_enable_autopreferred", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"input_overlay_hide_in_menu", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"input_overlay_show_physical_inputs", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"input_descriptor_label_show", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"input_descriptor_hide_unbound", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"all_users_control_menu", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"menu_swap_ok_cancel_buttons", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"keyboard_gamepad_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"filter_by_current_core", KEY_BOOL, nullptr, 0, 0, 0, false, false},
   {"kgui_show_start_screen", KEY_BOOL, nullptr, 0, 0, 0, false, false},
   {"menu_pause_kelora", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_timedate_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_battery_level_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_core_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_show_sublabels", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"menu_dynamic_wallpaper_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"menu_mouse_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_pointer_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"menu_navigation_wraparound_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_navigation_browser_filter_supported_extensions_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"dpi_override_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"menu_show_advanced_settings", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"menu_throttle_framerate", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_linear_filter", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_horizontal_animation", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_show_online_updater", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_show_core_updater", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_show_load_core", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_show_load_content", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_show_information", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_show_configurations", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_show_help", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_show_quit_vantoro", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_show_reboot", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_show_shutdown", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_show_latency", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_show_rewind", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_show_overlays", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"materialui_icons_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"kgui_background_filler_thickness_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"kgui_border_filler_thickness_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"kgui_border_filler_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_kgui_lock_aspect", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"xmb_shadows_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"xmb_vertical_thumbnails", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"content_show_settings", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"content_show_favorites", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"content_show_images", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"content_show_music", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"content_show_netplay", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"content_show_history", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"content_show_add", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"content_show_playlists", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"menu_use_preferred_system_color_theme", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"menu_unified_controls", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"quick_menu_show_take_screenshot", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_save_load_state", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_undo_save_load_state", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_add_to_favorites", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_start_recording", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_start_streaming", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_reset_core_association", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_options", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_controls", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_cheats", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_shaders", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_save_core_overrides", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_save_game_overrides", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_save_content_dir_overrides", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_information", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_recording", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"quick_menu_show_streaming", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"kiosk_mode_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"crt_switch_resolution_use_custom_refresh_rate", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_public_announce", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"netplay_start_as_spectator", KEY_BOOL, nullptr, 0, 0, 0, false, false},
   {"netplay_allow_slaves", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"netplay_require_slaves", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_stateless_mode", KEY_BOOL, "false", 0, 0, 9, false, false},
   {"netplay_nat_traversal", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"netplay_use_mitm_server", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p1", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p2", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p3", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p4", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p5", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p6", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p7", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p8", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p9", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p10", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p11", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p12", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p13", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p14", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p15", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"netplay_request_device_p16", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"core_updater_auto_extract_archive", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"ui_menubar_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"suspend_screensaver_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"ui_companion_start_on_boot", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"ui_companion_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"ui_companion_toggle", KEY_BOOL, nullptr, 0, 0, 0, false, false},
   {"desktop_menu_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"cheevos_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"cheevos_test_unofficial", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"cheevos_hardcore_mode_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"cheevos_leaderboards_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"cheevos_badges_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"cheevos_verbose_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"cheevos_auto_screenshot", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"camera_allow", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"location_allow", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"builtin_mediaplayer_enable", KEY_BOOL, nullptr, 0, 0, 0, false, false},
   {"builtin_imageviewer_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"bundle_assets_extract_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"discord_allow", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"threaded_data_runloop_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"core_set_supports_no_game_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"auto_screenshot_filename", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"history_list_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"playlist_entry_remove", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"playlist_entry_rename", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"rewind_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"vrr_runloop_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"apply_cheats_after_toggle", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"apply_cheats_after_load", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"run_ahead_enabled", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"run_ahead_secondary_instance", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"run_ahead_hide_warnings", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"pause_nonactive", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"block_sram_overwrite", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"savestate_auto_index", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"savestate_auto_save", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"savestate_auto_load", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"savestate_thumbnail_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"network_cmd_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"stdin_cmd_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"network_cmd_remote_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"load_dummy_on_core_shutdown", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"check_firmware_before_loading", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"game_specific_options", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"auto_overrides_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"auto_remaps_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"auto_shaders_enable", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"sort_savefiles_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"sort_savestates_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"config_save_on_exit", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"show_hidden_files", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"savefiles_in_content_dir", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"savestates_in_content_dir", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"screenshots_in_content_dir", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"systemfiles_in_content_dir", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"automatically_add_content_to_playlist", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_window_show_decorations", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"video_window_save_positions", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"sustained_performance_mode", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"playlist_use_old_format", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"content_runtime_log", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"playlist_show_core_name", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"playlist_sort_alphabetical", KEY_BOOL, "true", 0, 0, 0, false, false},
   {"playlist_show_sublabels", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_threaded", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"audio_mute_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"audio_mixer_mute_enable", KEY_BOOL, "false", 0, 0, 0, false, false},
   {"video_scale", KEY_FLOAT, nullptr, 0, 0, 0, false, false},
   {"video_aspect_ratio", KEY_FLOAT, "-1", 0, 0, 0, false, false},
   {"video_refresh_rate", KEY_FLOAT, "59.94006", 0, 0, 0, false, false},
   {"crt_video_refresh_rate", KEY_FLOAT, "59.94006", 0, 0, 0, false, false},
   {"video_font_size", KEY_FLOAT, "32", 0, 0, 0, false, false},
   {"video_message_pos_x", KEY_FLOAT, "0.05", 0, 0, 0, false, false},
   {"video_message_pos_y", KEY_FLOAT, "0.05", 0, 0, 0, false, false},
   {"video_msg_bgcolor_opacity", KEY_FLOAT, "1", 0, 0, 0, false, false},
   {"menu_wallpaper_opacity", KEY_FLOAT, "0.3", 0, 0, 0, false, false},
   {"menu_framebuffer_opacity", KEY_FLOAT, "0.9", 0, 0, 0, false, false},
   {"menu_footer_opacity", KEY_FLOAT, "1", 0, 0, 0, false, false},
   {"menu_header_opacity", KEY_FLOAT, "1", 0, 0, 0, false, false},
   {"menu_ticker_speed", KEY_FLOAT, "1", 0, 0, 0, false, false},
   {"audio_max_timing_skew", KEY_FLOAT, "0.05", 0, 0, 0, false, false},
   {"audio_volume", KEY_FLOAT, "0", 0, 0, 0, false, false},
   {"audio_mixer_volume", KEY_FLOAT, "0", 0, 0, 0, false, false},
   {"input_overlay_opacity", KEY_FLOAT, "0.7", 0, 0, 0, false, false},
   {"input_overlay_scale", KEY_FLOAT, "1", 0, 0, 0, false, false},
   {"slowmotion_ratio", KEY_FLOAT, "3", 0, 0, 0, false, false},
   {"fastforward_ratio", KEY_FLOAT, "0.", 0, 0, 0, false, false},
   {"audio_rate_control_delta", KEY_FLOAT, "0.005", 0, 0, 0, false, false},
   {"input_axis_threshold", KEY_FLOAT, "0.5", 0, 0, 0, false, false},
   {"netplay_check_frames", KEY_INT, "600", 0, 0, 10, false, false},
   {"state_slot", KEY_INT, nullptr, 0, 0, 0, false, false},
   {"audio_wasapi_sh_buffer_length", KEY_INT, "-16", 0, 0, 0, false, false},
   {"crt_switch_center_adjust", KEY_INT, nullptr, 0, 0, 0, false, false},
   {"audio_out_rate", KEY_UINT, "48000", 0, 0, 0, false, false},
   {"audio_block_frames", KEY_UINT, "0", 0, 0, 0, false, false},
   {"audio_latency", KEY_UINT, nullptr, 0, 0, 0, false, false},
   {"audio_resampler_quality", KEY_UINT, "3", 0, 0, 0, false, false},
   {"input_turbo_period", KEY_UINT, "6", 0, 0, 0, false, false},
   {"input_duty_cycle", KEY_UINT, "3", 0, 0, 0, false, false},
   {"input_bind_timeout", KEY_UINT, "5", 0, 0, 0, false, false},
   {"input_bind_hold", KEY_UINT, "1", 0, 0, 0, false, false},
   {"input_menu_toggle_gamepad_combo", KEY_UINT, "0", 0, 0, 0, false, false},
   {"keyboard_gamepad_mapping_type", KEY_UINT, "1", 0, 0, 0, false, false},
   {"input_poll_type_behavior", KEY_UINT, "2", 0, 0, 0, false, false},
   {"netplay_ip_port", KEY_UINT, "55435", 0, 0, 8, false, false},
   {"netplay_input_latency_frames_min", KEY_UINT, "0", 0, 0, 0, false, false},
   {"netplay_input_latency_frames_range", KEY_UINT, "0", 0, 0, 0, false, false},
   {"netplay_share_digital", KEY_UINT, "1", 0, 0, 0, false, false},
   {"netplay_share_analog", KEY_UINT, "1", 0, 0, 0, false, false},
   {"bundle_assets_extract_version_current", KEY_UINT, "0", 0, 0, 0, false, false},
   {"bundle_assets_extract_last_version", KEY_UINT, "0", 0, 0, 0, false, false},
   {"content_history_size", KEY_UINT, "100", 0, 0, 0, false, false},
   {"kelora_log_level", KEY_UINT, "1", 0, 0, 0, false, false},
   {"rewind_granularity", KEY_UINT, "1", 0, 0, 0, false, false},
   {"rewind_buffer_size_step", KEY_UINT, "10", 0, 0, 0, false, false},
   {"autosave_interval", KEY_UINT, "10", 0, 0, 0, false, false},
   {"network_cmd_port", KEY_UINT, "55355", 0, 0, 0, false, false},
   {"video_window_opacity", KEY_UINT, "100", 0, 0, 0, false, false},
   {"crt_switch_resolution", KEY_UINT, "0", 0, 0, 0, false, false},
   {"crt_switch_resolution_super", KEY_UINT, "2560", 0, 0, 0, false, false},
   {"video_monitor_index", KEY_UINT, "0", 0, 0, 0, false, false},
   {"video_fullscreen_x", KEY_UINT, "0", 0, 0, 0, false, false},
   {"video_fullscreen_y", KEY_UINT, "0", 0, 0, 0, false, false},
   {"video_max_swapchain_images", KEY_UINT, "3", 0, 0, 0, false, false},
   {"video_swap_interval", KEY_UINT, "1", 0, 0, 0, false, false},
   {"video_hard_sync_frames", KEY_UINT, "0", 0, 0, 0, false, false},
   {"video_frame_delay", KEY_UINT, "0", 0, 0, 0, false, false},
   {"aspect_ratio_index", KEY_UINT, "22", 0, 0, 0, false, false},
   {"video_rotation", KEY_UINT, "0", 0, 0, 0, false, false},
   {"screen_orientation", KEY_UINT, "0", 0, 0, 0, false, false},
   {"video_msg_bgcolor_red", KEY_UINT, "0", 0, 0, 0, false, false},
   {"video_msg_bgcolor_green", KEY_UINT, "0", 0, 0, 0, false, false},
   {"video_msg_bgcolor_blue", KEY_UINT, "0", 0, 0, 0, false, false},
   {"video_stream_port", KEY_UINT, "56400", 0, 0, 0, false, false},
   {"video_record_quality", KEY_UINT, "4", 0, 0, 0, false, false},
   {"video_stream_quality", KEY_UINT, "9", 0, 0, 0, false, false},
   {"video_record_scale_factor", KEY_UINT, "1", 0, 0, 0, false, false},
   {"video_stream_scale_factor", KEY_UINT, "1", 0, 0, 0, false, false},
   {"menu_timedate_style", KEY_UINT, "5", 0, 0, 0, false, false},
   {"menu_thumbnails", KEY_UINT, "3", 0, 0, 0, false, false},
   {"menu_left_thumbnails", KEY_UINT, "0", 0, 0, 0, false, false},
   {"kgui_thumbnail_downscaler", KEY_UINT, "0", 0, 0, 0, false, false},
   {"dpi_override_value", KEY_UINT, "200", 0, 0, 0, false, false},
   {"kgui_menu_color_theme", KEY_UINT, "4", 0, 0, 0, false, false},
   {"xmb_layout", KEY_UINT, "0", 0, 0, 0, false, false},
   {"menu_shader_pipeline", KEY_UINT, "2", 0, 0, 0, false, false},
   {"xmb_scale_factor", KEY_UINT, "100", 0, 0, 0, false, false},
   {"xmb_alpha_factor", KEY_UINT, "75", 0, 0, 0, false, false},
   {"xmb_theme", KEY_UINT, "0", 0, 0, 0, false, false},
   {"xmb_menu_color_theme", KEY_UINT, "4", 0, 0, 0, false, false},
   {"materialui_menu_color_theme", KEY_UINT, "0", 0, 0, 0, false, false},
   {"menu_font_color_red", KEY_UINT, "255", 0, 0, 0, false, false},
   {"menu_font_color_green", KEY_UINT, "255", 0, 0, 0, false, false},
   {"menu_font_color_blue", KEY_UINT, "255", 0, 0, 0, false, false},
   {"kgui_internal_upscale_level", KEY_UINT, "0", 0, 0, 0, false, false},
   {"menu_ticker_type", KEY_UINT, "0", 0, 0, 0, false, false},
   {"input_overlay_show_physical_inputs_port", KEY_UINT, "0", 0, 0, 0, false, false},
   {"run_ahead_frames", KEY_UINT, "1", 0, 0, 0, false, false},
   {"midi_volume", KEY_UINT, "100", 0, 0, 0, false, false},
   {"streaming_mode", KEY_UINT, "0", 0, 0, 0, false, false},
   {"video_windowed_position_x", KEY_UINT, "0", 0, 0, 0, false, false},
   {"video_windowed_position_y", KEY_UINT, "0", 0, 0, 0, false, false},
   {"video_windowed_position_width", KEY_UINT, "1280", 0, 0, 0, false, false},
   {"video_windowed_position_height", KEY_UINT, "720", 0, 0, 0, false, false},
   {"video_record_threads", KEY_UINT, "2.", 0, 0, 0, false, false},
   {"custom_viewport_x", KEY_UINT, nullptr, 0, 0, 0, false, false},
   {"custom_viewport_y", KEY_UINT, nullptr, 0, 0, 0, false, false},
   {"custom_viewport_width", KEY_UINT, nullptr, 0, 0, 0, false, false},
   {"custom_viewport_height", KEY_UINT, nullptr, 0, 0, 0, false, false},
   {"input_max_users", KEY_UINT, "5", 0, 0, 0, false, false},
   {"user_language", KEY_UINT, "0", 0, 0, 0, true, false},
   {"rewind_buffer_size", KEY_SIZE, "20971520", 0, 0, 0, false, false},
   {"video_driver", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"record_driver", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"camera_driver", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"wifi_driver", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"led_driver", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"location_driver", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"menu_driver", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"cheevos_username", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"cheevos_password", KEY_STRING, nullptr, 32, 1, 0, false, true},
   {"cheevos_token", KEY_STRING, nullptr, 32, 1, 0, false, true},
   {"video_context_driver", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"audio_driver", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"audio_resampler", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"input_driver", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"input_joypad_driver", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"midi_driver", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"input_keyboard_layout", KEY_STRING, nullptr, 64, 1, 0, false, false},
   {"audio_device", KEY_STRING, nullptr, 255, 1, 0, false, false},
   {"camera_device", KEY_STRING, nullptr, 255, 1, 0, false, false},
   {"playlist_names", KEY_STRING, nullptr, 4096, 1, 0, false, false},
   {"playlist_cores", KEY_STRING, nullptr, 4096, 1, 0, false, false},
   {"bundle_assets_src_path", KEY_STRING, nullptr, 4096, 1, 0, false, false},
   {"bundle_assets_dst_path", KEY_STRING, nullptr, 4096, 1, 0, false, false},
   {"bundle_assets_dst_path_subdir", KEY_STRING, nullptr, 4096, 1, 0, false, false},
   {"netplay_mitm_server", KEY_STRING, nullptr, 255, 1, 0, false, false},
   {"midi_input", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"midi_output", KEY_STRING, nullptr, 32, 1, 0, false, false},
   {"youtube_stream_key", KEY_STRING, nullptr, 4096, 1, 0, false, true},
   {"discord_app_id", KEY_STRING, nullptr, 4096, 1, 0, false, false},
   {"netplay_nickname", KEY_PATH, nullptr, 32, 1, 0, false, false},
   {"netplay_password", KEY_PATH, nullptr, 128, 1, 0, false, true},
   {"netplay_spectate_password", KEY_PATH, nullptr, 128, 1, 0, false, true},
   {"netplay_ip_address", KEY_PATH, nullptr, 255, 1, 0, false, false},
   {"core_updater_buildbot_url", KEY_PATH, nullptr, 255, 1, 0, false, false},
   {"core_updater_buildbot_assets_url", KEY_PATH, nullptr, 255, 1, 0, false, false},
   {"cheevos_service_url", KEY_PATH, nullptr, 255, 1, 0, false, false},
   {"cheevos_badge_url", KEY_PATH, nullptr, 255, 1, 0, false, false},
   {"xmb_font", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"content_show_settings_password", KEY_PATH, nullptr, 4096, 1, 0, false, true},
   {"kiosk_mode_password", KEY_PATH, nullptr, 4096, 1, 0, false, true},
   {"cheat_database_path", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"content_database_path", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"input_overlay", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"video_record_config", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"video_stream_config", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"video_stream_url", KEY_PATH, nullptr, 8192, 1, 0, false, true},
   {"menu_wallpaper", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"audio_dsp_plugin", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"video_filter", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"core_options_path", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"content_history_path", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"content_favorites_path", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"content_music_history_path", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"content_image_history_path", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"content_video_history_path", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"content_runtime_path", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"kelora_info_path", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"video_shader", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"video_font_path", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"kgui_menu_theme_preset", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"audio_filter_dir", KEY_PATH, "default", 4096, 1, 0, false, false},
   {"joypad_autoconfig_dir", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"video_filter_dir", KEY_PATH, "default", 4096, 1, 0, false, false},
   {"video_shader_dir", KEY_PATH, "default", 4096, 1, 0, false, false},
   {"content_history_dir", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"kelora_directory", KEY_PATH, nullptr, 4096, 0, 0, false, false},
   {"cursor_directory", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"input_remapping_directory", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"overlay_directory", KEY_PATH, "default", 4096, 1, 0, false, false},
   {"resampler_directory", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"screenshot_directory", KEY_PATH, "default", 4096, 1, 0, false, false},
   {"system_directory", KEY_PATH, "default", 4096, 1, 0, false, false},
   {"cache_directory", KEY_PATH, nullptr, 4096, 1, 0, false, false},
   {"playlist_directory", KEY_PATH, "default", 4096, 1, 0, false, false},
   {"core_assets_directory", KEY_PATH, "default", 4096, 1, 0, false, false},
   {"assets_directory", KEY_PATH, "default", 4096, 1, 0, false, false},
   {"dynamic_wallpapers_directory", KEY_PATH, "default", 4096, 1, 0, false, false},
   {"thumbnails_directory", KEY_PATH, "default", 4096, 1, 0, false, false},
   {"kgui_config_directory", KEY_PATH, "default", 4096, 1, 0, false, false},
   {"kgui_browser_directory", KEY_PATH, "default", 4096, 1, 0, false, false},
   {"savefile_directory", KEY_PATH, "default", 4096, 0, 0, true, false},
   {"savestate_directory", KEY_PATH, "default", 4096, 0, 0, true, false},
   {"recording_output_directory", KEY_PATH, nullptr, 8192, 1, 0, true, false},
   {"recording_config_directory", KEY_PATH, nullptr, 8192, 1, 0, true, false},
};

// Ties a value type to the function that builds its table and to the number of rows expected from
// it, so that the tests can treat all the tables in one loop.
struct table_case
{
   key_type type;
   // Takes the record whose members the rows point into and a count that is read as the wanted
   // capacity and overwritten with the number of rows. The returned array belongs to the caller.
   struct settings_key_row *(*build)(struct settings *, unsigned *);
   // Written as a literal, not derived from the list of keys. A key dropped from both the list and
   // its builder would leave those two in agreement, but the count would still differ.
   unsigned rows;
};

// The counts add up to the total checked at the end of the first test: 204 + 22 + 4 + 78 + 1 + 29
// + 55 = 393. The tables do not depend on each other's order here, as each is built, checked and
// freed within one pass of a loop.
const table_case tables[] = {
   {KEY_BOOL, config_build_bool_table, 204}, {KEY_FLOAT, config_build_float_table, 22},
   {KEY_INT, config_build_int_table, 4},     {KEY_UINT, config_build_uint_table, 78},
   {KEY_SIZE, config_build_size_table, 1},   {KEY_STRING, config_build_array_table, 29},
   {KEY_PATH, config_build_path_table, 55},
};

// Picks the expected entries of one type by a scan over the whole list. The scan keeps the list's
// order, so element i of the result describes row i of the matching table.
std::vector<const key_case *> cases_of(key_type type)
{
   std::vector<const key_case *> out;
   // Iterating by reference matters: the stored pointers then refer to the static array and stay
   // valid after the function returns. With a copy as the loop variable they would dangle.
   for (const key_case &c : key_cases)
      if (c.type == type)
         out.push_back(&c);
   return out;
}

// The globals that own the keys bound outside the record.
std::map<std::string, const void *> outside_targets()
{
   // The addresses are asked for at call time, since they come from functions and from the run
   // loop's global state and cannot be written into the static list.
   struct runloop_global *global = runloop_global_ptr();
   // The two recording entries are the buffers inside the global itself, and the other three are
   // the pointers returned by their accessors. The rows must hold exactly these addresses, so a
   // private copy of a value would not pass.
   return {
      {"user_language", msg_language_ptr()},
      {"savefile_directory", frontend_dir_get_by_kind(FRONTEND_DIR_SAVEFILE)},
      {"savestate_directory", frontend_dir_get_by_kind(FRONTEND_DIR_SAVESTATE)},
      {"recording_output_directory", global->record.output_dir},
      {"recording_config_directory", global->record.config_dir},
   };
}

// Gives the address a row is bound to, whatever the type of the row.
const void *row_target(const settings_key_row &row)
{
   // The same member is read for bools, numbers and text alike, so the result is only good as an
   // address to compare. Reading a value has to go through the member that fits the row's type, as
   // the defaults test does.
   return row.target.s;
}

// The block of the record that holds the members of one table.
std::pair<const char *, const char *> block_of(const struct settings *s, key_type type)
{
   // The start of the record in bytes, needed only for the unsigned case, whose range runs to the
   // end of the whole record and not to the end of a single block.
   const char *base = (const char *)s;
   // Each range is half open: the second pointer is one past the last byte. A target that ends
   // exactly at it still fits, which is why the caller compares with "less than or equal".
   switch (type)
   {
      case KEY_BOOL:
         return {(const char *)&s->bools, (const char *)&s->bools + sizeof(s->bools)};
      case KEY_FLOAT:
         return {(const char *)&s->floats, (const char *)&s->floats + sizeof(s->floats)};
      case KEY_INT:
         return {(const char *)&s->ints, (const char *)&s->ints + sizeof(s->ints)};
      // Since input_max_users follows the four viewport keys in the list, the ascending order
      // check also requires its target to lie behind them in the record.
      case KEY_UINT:
         // The custom viewport stands at the end of the record.
         return {(const char *)&s->uints, base + sizeof(*s)};
      case KEY_SIZE:
         return {(const char *)&s->sizes, (const char *)&s->sizes + sizeof(s->sizes)};
      case KEY_STRING:
         return {(const char *)&s->arrays, (const char *)&s->arrays + sizeof(s->arrays)};
      case KEY_PATH:
         return {(const char *)&s->paths, (const char *)&s->paths + sizeof(s->paths)};
   }
   // Reached only for a value that is not one of the enumerators. It gives the function a defined
   // result on every path.
   return {nullptr, nullptr};
}

// Gives the byte length assumed for one scalar target, used to find where it ends and where the
// next one may begin. For strings and paths the caller replaces the result with the capacity, so
// the 4 returned for those types is not used.
size_t element_size(key_type type)
{
   return type == KEY_BOOL ? 1 : 4;
}

// Allocates a record with every byte zero, without running any of the configuration's own setup.
// The caller owns it and releases it with free; null comes back when the allocation fails.
struct settings *fresh_settings()
{
   // Builders only need a record to point into, so a zeroed one is enough for the tests that look
   // at keys, flags and addresses and never at the values stored in the members.
   return (struct settings *)calloc(1, sizeof(struct settings));
}
} // namespace

// Walks every table once and compares each row with its expected entry in full: key, flags,
// default, capacity and the place it points to. Conditions that later steps rely on, such as a
// non-null array or equal counts, use ASSERT and end the test, while independent properties use
// EXPECT so that one run reports all the differences.
TEST(configuration, every_key_is_bound_once_with_its_type_default_and_capacity)
{
   struct settings *s = fresh_settings();
   ASSERT_NE(s, nullptr);
   // Fetched once, before the loop, because the owners' addresses are the same for all the tables.
   std::map<std::string, const void *> owners = outside_targets();
   // Lives outside the loop over the tables, so a key bound in two tables of different types is
   // caught as well as one repeated within a table. It holds string copies, which stay valid after
   // the rows have been freed.
   std::set<std::string> keys;
   unsigned total = 0;
   for (const table_case &table : tables)
   {
      std::vector<const key_case *> expected = cases_of(table.type);
      // Checks the list against the literal count before anything is built. Later the list is
      // indexed with the number of rows, so the two have to be equal for that index to stay in
      // range.
      ASSERT_EQ(expected.size(), table.rows);
      // A fresh variable for each table, as the builder writes to it. Passing the exact number of
      // rows asks for no spare capacity, so the only row behind the used ones is the extra one
      // checked below.
      unsigned count = table.rows;
      struct settings_key_row *rows = table.build(s, &count);
      ASSERT_NE(rows, nullptr);
      ASSERT_EQ(count, table.rows);
      // The array holds one row more than the count, so reading this index is within bounds. Its
      // null key can end a walk over the rows: for the 4 int rows, indices 0 to 3 are used and
      // index 4 has no key.
      EXPECT_EQ(rows[count].key, nullptr) << "the extra row stays zeroed";
      auto [block_begin, block_end] = block_of(s, table.type);
      // Starts again as null for each table, because the order of targets is only compared within
      // one block and the first row has no predecessor.
      const char *previous_end = nullptr;
      for (unsigned i = 0; i < count; i++)
      {
         const settings_key_row &row = rows[i];
         const key_case &c = *expected[i];
         // Adds the key to the message of any check that fails in this pass, which otherwise would
         // only show the compared values and not the row they belong to.
         SCOPED_TRACE(c.key);
         // Ends the test on the first mismatch. After a missing or swapped row all later indices
         // would pair unrelated keys, and the remaining checks would only produce noise.
         ASSERT_STREQ(row.key, c.key);
         // The second member of the result of insert is false when the key was already present, so
         // a repeated key fails here.
         EXPECT_TRUE(keys.insert(row.key).second) << "bound twice";
         // Compares presence only. An entry with null must have a row without a default, and an
         // entry such as "0" must have the flag even though its value is zero.
         EXPECT_EQ(row.has_default != 0, c.def != nullptr);
         EXPECT_EQ(row.handle, c.handle);
         // Path rows are required to have 0 regardless of what the list says, so an override kind
         // entered for a path in the list would not be compared. For all the other types the
         // listed value counts.
         EXPECT_EQ(row.override_kind, table.type == KEY_PATH ? 0u : c.override_kind);
         EXPECT_EQ(row.credential != 0, c.credential);
         // Values are compared only where a default is specified. For a row without one, the
         // stored default is not looked at.
         if (c.def)
            switch (table.type)
            {
               case KEY_BOOL:
                  // The text "true" makes strcmp return 0 and so gives true; anything else, which
                  // in the list means "false", gives false.
                  EXPECT_EQ(row.def.b, std::strcmp(c.def, "true") == 0);
                  break;
               case KEY_FLOAT:
                  // An exact comparison of floats, without tolerance. The listed text is parsed to
                  // float directly, so "59.94006" has to produce the very same float as the
                  // default stored in the row. The text "0." for fastforward_ratio parses to 0.
                  EXPECT_EQ(row.def.f, std::strtof(c.def, nullptr));
                  break;
               case KEY_INT:
                  // Parsed as signed because a listed default can be negative:
                  // audio_wasapi_sh_buffer_length has "-16".
                  EXPECT_EQ(row.def.i, std::strtol(c.def, nullptr, 10));
                  break;
               case KEY_UINT:
               case KEY_SIZE:
                  // Parsing stops at the first character that is not a digit, so the "2." listed
                  // for video_record_threads gives 2. KEY_SIZE shares this case, and its 20971520
                  // is compared through the same unsigned member.
                  EXPECT_EQ(row.def.u, std::strtoul(c.def, nullptr, 10));
                  break;
               // Strings and paths have no value to parse. A path's "default" only states that the
               // flag must be set, and its text is covered by the null check that follows.
               default:
                  break;
            }
         if (table.type == KEY_PATH)
         {
            // Holds for every path row, including those flagged as having a default: the flag says
            // that the word "default" is in use, and the row itself carries no text.
            EXPECT_EQ(row.def.s, nullptr);
         }
         size_t size = element_size(table.type);
         // Text rows bring their own length, so the size taken from the type is replaced by the
         // capacity. From here on, the bounds check covers the full buffer and not just its first
         // bytes.
         if (table.type == KEY_STRING || table.type == KEY_PATH)
         {
            EXPECT_EQ(row.size, c.capacity);
            size = c.capacity;
         }
         const char *target = (const char *)row_target(row);
         // Such a row must point at exactly the address its owner reports, and the block and order
         // checks do not apply to it. user_language closes the unsigned table and the four
         // directories close the path table, so skipping the update of previous_end never
         // separates two rows inside the record.
         if (c.outside)
         {
            EXPECT_EQ(target, owners.at(c.key));
            continue;
         }
         // Inside its block, in declaration order, with room for its capacity.
         EXPECT_GE(target, block_begin);
         // Checks the end of the target, not only its start. A path with capacity 4096 that began
         // 100 bytes before the end of the block would pass the first check and fail this one.
         EXPECT_LE(target + size, block_end);
         // Null only until the first row inside the record has been seen; that row has nothing
         // before it to compare with.
         if (previous_end)
         {
            // Targets must ascend without overlap, but gaps are allowed. If video_driver starts at
            // offset 0 of its block with capacity 32, record_driver must start at offset 32 or
            // later. A capacity larger than the actual buffer would make the next row fail here.
            EXPECT_GE(target, previous_end);
         }
         // Stores the end and not the start, so the next comparison covers the order and the
         // overlap of neighbours in one step.
         previous_end = target + size;
      }
      total += count;
      // Each table is released before the next one is built. The record stays, since the rows only
      // point into it.
      free(rows);
   }
   // Every row's key was also tested as a new entry of the set, so with those checks passed this
   // total means 393 distinct keys over all the tables.
   EXPECT_EQ(total, 393u);
   free(s);
}

// Shows that rows with the same index, built from two different records, denote the same setting.
// Code that walks two tables side by side, for example to compare or copy settings, depends on
// this.
TEST(configuration, tables_of_two_records_pair_up_row_by_row)
{
   // Two separate records give different addresses for each member, so a row bound to a fixed
   // record instead of the one passed in would show up as a difference.
   struct settings *a = fresh_settings();
   struct settings *b = fresh_settings();
   for (const table_case &table : tables)
   {
      // Separate counts, because each call overwrites its own. Both builds are kept alive
      // together, so one call must not reuse the array returned by the other.
      unsigned count_a = table.rows, count_b = table.rows;
      struct settings_key_row *rows_a = table.build(a, &count_a);
      struct settings_key_row *rows_b = table.build(b, &count_b);
      // Must hold before the loop, which uses a single index for both arrays.
      ASSERT_EQ(count_a, count_b);
      for (unsigned i = 0; i < count_a; i++)
      {
         ASSERT_STREQ(rows_a[i].key, rows_b[i].key);
         const char *ta = (const char *)row_target(rows_a[i]);
         const char *tb = (const char *)row_target(rows_b[i]);
         // Decides from the address alone whether the row belongs to the record: from its first
         // byte up to, but not including, the first byte behind it. No list of outside keys is
         // needed here.
         bool inside_a = ta >= (const char *)a && ta < (const char *)(a + 1);
         if (inside_a)
         {
            // The addresses differ, so the distances from the start of each record are compared.
            // If a member of the first record is 40 bytes in, the row of the second must also
            // point 40 bytes into its own record.
            EXPECT_EQ(ta - (const char *)a, tb - (const char *)b) << rows_a[i].key;
         }
         else
         {
            // A key owned by a global has one storage place, so both tables must point to the same
            // address. Its value is therefore shared, and not separate for each record.
            EXPECT_EQ(ta, tb) << rows_a[i].key;
         }
      }
      free(rows_a);
      free(rows_b);
   }
   free(a);
   free(b);
}

// Covers the count argument in both directions: a request below the number of rows and one above
// it. In either case the count that comes back is the number of rows actually bound.
TEST(configuration, a_short_capacity_is_raised_to_the_row_count)
{
   struct settings *s = fresh_settings();
   // Asks for room for a single row although the table has 55. The builder has to enlarge this
   // instead of cutting the table off or writing past the requested size.
   unsigned count = 1;
   struct settings_key_row *rows = config_build_path_table(s, &count);
   ASSERT_NE(rows, nullptr);
   EXPECT_EQ(count, 55u);
   // Index 55 is the extra row behind the last used index 54, present even though the requested
   // capacity was only 1.
   EXPECT_EQ(rows[55].key, nullptr);
   free(rows);
   // Far above the 204 bool rows, so a large part of the array remains unused.
   count = 400;
   rows = config_build_bool_table(s, &count);
   // The caller's 400 is replaced by 204, so a loop up to the returned count stops at the last
   // bound row and does not run into the empty ones.
   EXPECT_EQ(count, 204u);
   // Index 399 is the last one of the requested capacity, so the allocation has to follow the
   // larger request and not the number of rows, and the unused part has to be zeroed.
   EXPECT_EQ(rows[399].key, nullptr);
   free(rows);
   free(s);
}

// Runs the real defaults on the global record and then reads every scalar back through freshly
// built rows. It ties the defaults stored in the tables to the values that end up in the settings,
// including the keys whose value is set elsewhere than in their row.
TEST(configuration, defaults_put_every_table_default_into_its_target)
{
   *frontend_defaults_ptr() = frontend_defaults{};
   // Has to succeed before the global record is fetched and used. The front end's defaults were
   // replaced by an empty value first, so entries left there by an earlier test in the same
   // process do not carry over into this one.
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   // The record that the defaults are written to, not a private one from fresh_settings. It is not
   // freed by this test.
   struct settings *s = config_get_ptr();
   ASSERT_NE(s, nullptr);
   // Members without a default keep what they had.
   s->ints.state_slot = 7;
   // Both markers are nonzero, so a pass that clears the record or writes zero to rows without a
   // default would be visible afterwards. They must be set before the defaults run.
   s->bools.ui_companion_toggle = true;
   // The step under test. It takes no record, so its effect is observed through the pointer
   // obtained above.
   runloop_settings_defaults();
   for (const table_case &table : tables)
   {
      unsigned count = table.rows;
      // Built after the defaults were applied, which is fine because the rows point at the members
      // and do not copy them; reading through a target gives the current value.
      struct settings_key_row *rows = table.build(s, &count);
      ASSERT_NE(rows, nullptr);
      std::vector<const key_case *> expected = cases_of(table.type);
      for (unsigned i = 0; i < count; i++)
      {
         const key_case &c = *expected[i];
         SCOPED_TRACE(c.key);
         // Rows without a default have no specified value to compare. For strings and paths the
         // list says at most that a default exists and not which text results, so their contents
         // are left out here.
         if (!c.def || table.type == KEY_STRING || table.type == KEY_PATH)
            continue;
         // These get their value from other steps of the defaults.
         if (std::strcmp(c.key, "kgui_show_start_screen") == 0)
            continue;
         // The target is dereferenced through the member that fits the type, and the expected text
         // is parsed in the same way as in the first test, so both tests agree on what a listed
         // default means.
         switch (table.type)
         {
            case KEY_BOOL:
               EXPECT_EQ(*rows[i].target.b, std::strcmp(c.def, "true") == 0);
               break;
            case KEY_FLOAT:
               EXPECT_EQ(*rows[i].target.f, std::strtof(c.def, nullptr));
               break;
            case KEY_INT:
               EXPECT_EQ(*rows[i].target.i, std::strtol(c.def, nullptr, 10));
               break;
            default:
               // Serves KEY_UINT and KEY_SIZE. It also covers user_language, whose target is the
               // global language value, so the defaults must reach that too and not just the
               // record.
               EXPECT_EQ(*rows[i].target.u, std::strtoul(c.def, nullptr, 10));
               break;
         }
      }
      free(rows);
   }
   // The row of state_slot has no default, so the 7 set before must still be there. A reset to 0
   // would mean that the absence of a default was treated as a default of zero.
   EXPECT_EQ(s->ints.state_slot, 7);
   EXPECT_TRUE(s->bools.ui_companion_toggle);
   // The list gives video_scale no default, and the loop above therefore skipped it. This check
   // covers the value that the defaults assign directly.
   EXPECT_EQ(s->floats.video_scale, 3.0f) << "set apart from its row, which has none";
   // Another key without a default in its row that still receives a value when the defaults are
   // applied, so it is checked by name as well.
   EXPECT_EQ(s->uints.audio_latency, 64u);
   // Counterpart of the preinit at the top, so the run loop's state does not stay behind for other
   // tests. It comes last because the checks above still read the global record.
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
}
