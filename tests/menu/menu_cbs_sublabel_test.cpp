/*
 * Checks the help line shown under a menu row's name, together with the ident of the callback that
 * produces it. The tests put the global state a row depends on in place (pads, cheats, playlist,
 * subsystems, mixer slots, achievements, rooms), append rows through the fixture, and read the
 * text back from the filled entry view, so binding and wording are tested as one path. The first
 * two tests cover rows chosen by message number, the third covers rows chosen by type and which of
 * the two wins, and the later ones cover truncation and text built from live state. Playlist and
 * netplay rows use their position in the list as an index, so the number of rows added before them
 * matters. TearDown resets the globals because they outlive a test, and some of them point at a
 * test's local variables.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "audio/audio_mixer_stream.h"
#include "cheat_manager.h"
#include "config/configuration.h"
#include "content/content.h"
#include "content/playlist.h"
#include "input/input_autoconfigure.h"
#include "input/input_binds.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/cbs/menu_cbs_netplay.h"
#include "menu/menu_entries.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "network/cheevos/cheevos.h"
#include "network/netplay/netplay_room.h"
#include "runloop.h"
#include "tests/audio/mixer_test_support.h"
#include "tests/menu/menu_cbs_test_support.h"

namespace
{
// What a row bound by the real binder shows under its name: the sublabel
// callback's ident and the help line of the entry's view.
struct sublabel_case
{
   // Copied from the arguments of shown(), so enum_idx and type agree between the expected and the
   // actual case. They are kept to tell which row failed when a whole vector is printed.
   msg_enum enum_idx;
   unsigned type;
   // Holds "(none)" when the row has no callbacks or no sublabel ident, so a missing binding shows
   // up as a readable mismatch instead of a null pointer.
   std::string ident;
   // Empty both when the view has no sublabel and when the sublabel is an empty string; the tests
   // do not tell these two apart.
   std::string shown;
   // The defaulted comparison goes member by member and is what lets EXPECT_EQ compare whole
   // vectors of cases in one step.
   bool operator==(const sublabel_case &other) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the same
// namespace as sublabel_case. Without it a failed vector comparison would print the raw bytes of
// each struct. Line breaks inside the help text are written as they are, so a two-line sublabel
// also takes two lines in the failure message.
void PrintTo(const sublabel_case &c, std::ostream *os)
{
   *os << "{" << c.enum_idx << ", " << c.type << ", " << c.ident << ", \"" << c.shown << "\"}";
}

// Adds two things to the base fixture: shown(), which turns an enum and a type into the ident and
// text the menu would display, and a TearDown that clears the global state the tests here fill in.
// A new test that touches another global must clear it itself or extend TearDown, as the mixer
// test does by shutting its mixer down at its end.
class menu_cbs_sublabel_test : public menu_cbs_test
{
protected:
   // Runs after the test body has returned, when the body's local arrays and vectors are already
   // gone. Resetting everything here rather than at the end of each test means the cleanup also
   // happens when an ASSERT leaves the body early.
   void TearDown() override
   {
      // The cheat test has already freed the list once by the time this runs, and the other tests
      // never allocate one, so the call has to work with no list present.
      cheat_manager_state_free();
      input_autoconfigure_reset();
      // Device names, display names and ids are kept per port in global configuration. A name left
      // on port 0 would turn a later test's expected "N/A" into a real pad name.
      input_config_reset();
      *menu_netplay_room_list_get() = {};
      // The core and unofficial sets point at arrays on the stack of the achievement test.
      // Dropping the pointers and counts, and clearing loaded, keeps later code from reading that
      // dead memory.
      struct cheevos_locals *cheevos = cheevos_get_state();
      cheevos->loaded = false;
      cheevos->core = {};
      cheevos->unofficial = {};
      // Forgets the chosen subsystem and its files. Otherwise a subsystem test that starts with
      // nothing chosen would ask for the second content instead of the first.
      content_clear_subsystem();
      runloop_system_info_ptr()->subsystems = {};
      // The cached playlist is owned by the test that installed it, and this is where it gets
      // freed. The cache pointer has to be read before it is cleared on the next line, or the
      // playlist would leak; leaving it uncleared would keep a pointer to freed memory.
      playlist_free(playlist_get_cached());
      playlist_set_cached(nullptr);
      // The base class goes last, so the resets above still run with the base fixture's own setup
      // in place.
      menu_cbs_test::TearDown();
   }

public:
   // Appends one row and reports what the menu would show for it. Each call makes the selection
   // list one row longer, so calling it n times on an empty list yields rows 0 to n - 1; tests
   // whose text depends on the row's position rely on that count. A type of 0 stands for a row
   // that is recognised by its enum alone.
   sublabel_case shown(msg_enum enum_idx, unsigned type = 0)
   {
      // Enum 0 means the row has no message of its own, so the plain label "row" is used instead
      // of asking the catalogue for an identifier. With that label and enum only the type is left
      // to decide the binding.
      struct menu_entry_callbacks *cbs = add(enum_idx ? msg_label_en(enum_idx) : "row", enum_idx, type);
      // The ident is taken from the callbacks bound when the row was added, while the text is
      // filled in below from the view, so a right callback with a wrong text and the reverse are
      // both caught.
      sublabel_case c = {enum_idx, type, cbs && cbs->action_sublabel_ident ? cbs->action_sublabel_ident : "(none)", ""};
      struct menu_entry_view view = {};
      // The row just added is the last one, hence size - 1. Using a fixed index would read an
      // earlier row as soon as a test adds more than one.
      menu_entry_fill(&view, menu_selection_list()->size - 1, nullptr, false);
      // The text is copied into the std::string before the view is released, so the result does
      // not depend on storage held by the view.
      c.shown = view.sublabel ? view.sublabel : "";
      menu_entry_release(&view);
      return c;
   }
};

// Labels whose help line is their own help text (the next message) under
// "action_bind_sublabel_" and their identifier.
const char *const own_ident[] = {"menu_wallpaper_opacity",
                                 "menu_framebuffer_opacity",
                                 "menu_use_preferred_system_color_theme",
                                 "materialui_icons_enable",
                                 "input_turbo_period",
                                 "input_remapping_directory",
                                 "input_max_users",
                                 "input_duty_cycle",
                                 "input_autodetect_enable",
                                 "input_bind_timeout",
                                 "input_bind_hold",
                                 "input_remap_binds_enable",
                                 "input_poll_type_behavior",
                                 "video_font_path",
                                 "video_font_size",
                                 "video_message_pos_x",
                                 "video_message_pos_y",
                                 "video_gpu_screenshot",
                                 "video_black_frame_insertion",
                                 "video_frame_delay",
                                 "video_adaptive_vsync",
                                 "video_hard_sync",
                                 "video_hard_sync_frames",
                                 "video_windowed_fullscreen",
                                 "video_window_width",
                                 "video_window_height",
                                 "video_fullscreen_x",
                                 "video_fullscreen_y",
                                 "video_rotation",
                                 "screen_orientation",
                                 "video_smooth",
                                 "video_crop_overscan",
                                 "video_scale_integer",
                                 "video_viewport_custom_x",
                                 "video_viewport_custom_y",
                                 "video_viewport_custom_width",
                                 "video_viewport_custom_height",
                                 "video_shared_context",
                                 "video_threaded",
                                 "video_swap_interval",
                                 "video_fullscreen",
                                 "video_monitor_index",
                                 "video_refresh_rate",
                                 "video_refresh_rate_auto",
                                 "video_refresh_rate_polled",
                                 "menu_show_load_core",
                                 "menu_show_load_content",
                                 "menu_show_information",
                                 "menu_show_configurations",
                                 "menu_show_help",
                                 "menu_show_quit_vantoro",
                                 "menu_show_reboot",
                                 "menu_show_shutdown",
                                 "menu_show_online_updater",
                                 "menu_show_core_updater",
                                 "menu_enable_kiosk_mode",
                                 "menu_disable_kiosk_mode",
                                 "pause_nonactive",
                                 "menu_kgui_border_filler_enable",
                                 "menu_kgui_background_filler_thickness_enable",
                                 "menu_kgui_border_filler_thickness_enable",
                                 "menu_kgui_lock_aspect",
                                 "menu_linear_filter",
                                 "menu_horizontal_animation",
                                 "threaded_data_runloop_enable",
                                 "xmb_layout",
                                 "xmb_shadows_enable",
                                 "thumbnails",
                                 "xmb_vertical_thumbnails",
                                 "menu_show_sublabels",
                                 "kgui_menu_color_theme",
                                 "kgui_menu_theme_preset",
                                 "nimbus_menu_color_theme",
                                 "quick_menu_override_options",
                                 "quick_menu_show_take_screenshot",
                                 "quick_menu_show_save_load_state",
                                 "quick_menu_show_undo_save_load_state",
                                 "quick_menu_show_add_to_favorites",
                                 "quick_menu_show_start_recording",
                                 "quick_menu_show_start_streaming",
                                 "quick_menu_show_reset_core_association",
                                 "quick_menu_show_options",
                                 "quick_menu_show_controls",
                                 "quick_menu_show_cheats",
                                 "quick_menu_show_shaders",
                                 "quick_menu_show_save_core_overrides",
                                 "quick_menu_show_save_game_overrides",
                                 "quick_menu_show_information",
                                 "menu_ticker_type",
                                 "menu_ticker_speed",
                                 "video_disable_composition",
                                 "history_list_enable",
                                 "content_history_size",
                                 "playlist_entry_remove",
                                 "playlist_entry_rename",
                                 "goto_favorites",
                                 "goto_music",
                                 "goto_images",
                                 "goto_video",
                                 "state_slot",
                                 "cheevos_username",
                                 "cheevos_password",
                                 "cheevos_hardcore_mode_enable",
                                 "cheevos_leaderboards_enable",
                                 "cheevos_badges_enable",
                                 "cheevos_test_unofficial",
                                 "cheevos_verbose_enable",
                                 "cheevos_auto_screenshot",
                                 "cheevos_enable",
                                 "accounts_list",
                                 "help_list",
                                 "scan_directory",
                                 "scan_file",
                                 "information",
                                 "automatically_add_content_to_playlist",
                                 "quick_menu",
                                 "shader_options",
                                 "core_options",
                                 "audio_enable",
                                 "audio_enable_menu",
                                 "audio_max_timing_skew",
                                 "audio_output_rate",
                                 "audio_device",
                                 "audio_dsp_plugin",
                                 "audio_sync",
                                 "audio_volume",
                                 "audio_mixer_volume",
                                 "audio_rate_control_delta",
                                 "audio_latency",
                                 "audio_resampler_quality",
                                 "audio_wasapi_exclusive_mode",
                                 "audio_wasapi_float_format",
                                 "audio_wasapi_sh_buffer_length",
                                 "fps_show",
                                 "memory_show",
                                 "statistics_show",
                                 "framecount_show",
                                 "block_sram_overwrite",
                                 "game_specific_options",
                                 "auto_overrides_enable",
                                 "auto_remaps_enable",
                                 "kgui_show_start_screen",
                                 "rewind_granularity",
                                 "rewind_buffer_size",
                                 "rewind_buffer_size_step",
                                 "cheat_idx",
                                 "cheat_address_bit_position",
                                 "cheat_repeat_count",
                                 "cheat_repeat_add_to_value",
                                 "cheat_repeat_add_to_address",
                                 "cheat_start_or_cont",
                                 "cheat_start_or_restart",
                                 "cheat_search_exact",
                                 "cheat_search_lt",
                                 "cheat_search_gt",
                                 "cheat_search_eq",
                                 "cheat_search_neq",
                                 "cheat_search_eqplus",
                                 "cheat_search_eqminus",
                                 "cheat_add_matches",
                                 "cheat_create_option",
                                 "cheat_delete_option",
                                 "cheat_add_new_top",
                                 "cheat_add_new_bottom",
                                 "cheat_delete_all",
                                 "cheat_reload_cheats",
                                 "cheat_big_endian",
                                 "cheat_match_idx",
                                 "savestate_auto_index",
                                 "savestate_auto_save",
                                 "savestate_auto_load",
                                 "suspend_screensaver_enable",
                                 "dpi_override_enable",
                                 "dpi_override_value",
                                 "log_verbosity",
                                 "ssh_enable",
                                 "samba_enable",
                                 "bluetooth_enable",
                                 "netplay_public_announce",
                                 "netplay_start_as_spectator",
                                 "netplay_allow_slaves",
                                 "netplay_require_slaves",
                                 "netplay_stateless_mode",
                                 "netplay_check_frames",
                                 "netplay_tcp_udp_port",
                                 "netplay_nat_traversal",
                                 "sort_savefiles_enable",
                                 "sort_savestates_enable",
                                 "netplay_ip_address",
                                 "netplay_password",
                                 "netplay_spectate_password",
                                 "perfcnt_enable",
                                 "fastforward_ratio",
                                 "vrr_runloop_enable",
                                 "cheat_apply_after_toggle",
                                 "cheat_apply_after_load",
                                 "kelora_log_level",
                                 "autosave_interval",
                                 "config_save_on_exit",
                                 "show_hidden_files",
                                 "audio_driver",
                                 "menu_driver",
                                 "location_driver",
                                 "camera_driver",
                                 "wifi_driver",
                                 "audio_resampler_driver",
                                 "record_driver",
                                 "video_driver",
                                 "input_driver",
                                 "midi_driver",
                                 "savefile_directory",
                                 "savestate_directory",
                                 "slowmotion_ratio",
                                 "run_ahead_enabled",
                                 "run_ahead_secondary_instance",
                                 "run_ahead_hide_warnings",
                                 "run_ahead_frames",
                                 "input_block_timeout",
                                 "camera_allow",
                                 "discord_allow",
                                 "location_allow",
                                 "cheat_num_passes",
                                 "dummy_on_core_shutdown",
                                 "start_core",
                                 "core_updater_auto_extract_archive",
                                 "core_updater_buildbot_url",
                                 "quit_vantoro",
                                 "disk_image_append",
                                 "online_updater",
                                 "network_information",
                                 "system_information",
                                 "core_information",
                                 "core_delete",
                                 "disk_cycle_tray_status",
                                 "core_cheat_options",
                                 "core_input_remapping_options",
                                 "database_manager",
                                 "cursor_manager",
                                 "cheat_file_load",
                                 "cheat_file_load_append",
                                 "cursor_directory",
                                 "recording_output_directory",
                                 "recording_config_directory",
                                 "video_filter",
                                 "kgui_browser_directory",
                                 "core_assets_directory",
                                 "screenshot_directory",
                                 "overlay_directory",
                                 "system_directory",
                                 "assets_directory",
                                 "cache_directory",
                                 "shader_apply_changes",
                                 "cheat_apply_changes",
                                 "cheat_view_matches",
                                 "restart_content",
                                 "resume_content",
                                 "cheat_file_save_as",
                                 "delete_entry",
                                 "rename_entry",
                                 "take_screenshot",
                                 "user_language",
                                 "netplay_nickname",
                                 "video_aspect_ratio",
                                 "video_gpu_record",
                                 "video_post_filter_record",
                                 "reset_to_default_config",
                                 "save_current_config_override_core",
                                 "save_current_config_override_content_dir",
                                 "save_current_config_override_game",
                                 "netplay_use_mitm_server",
                                 "netplay_mitm_server",
                                 "midi_input",
                                 "midi_output",
                                 "midi_volume",
                                 "content_runtime_log",
                                 "playlist_show_core_name",
                                 "playlist_sort_alphabetical",
                                 "playlist_show_sublabels"};

// The same, under idents of their own; by number where the catalogue gives
// the enum no identifier or two enums share one.
struct named_row
{
   // Looked up in the catalogue only while enum_idx is 0. Where a number is given the label just
   // documents the row and names it in a failure message, and it may be null. It must not be null
   // when ident is null, because the ident is then built from it.
   const char *label;
   // Zero asks for a lookup by label; any other value is used directly and wins over the label.
   // For example {"collection", 1033, ...} tests message 1033 whatever the identifier "collection"
   // resolves to.
   msg_enum enum_idx;
   // The complete callback ident, or null to derive it by putting "action_bind_sublabel_" in front
   // of the label, which is how the entries of own_ident are turned into rows.
   const char *ident;
};
// Idents are spelled out in full because not all of them carry the usual prefix:
// "action_bind_thumbnails_directory" lacks the "sublabel" part and the mixer ones start with
// "menu_action_sublabel_". The labels "quick_menu_show_start_recording" and
// "quick_menu_show_start_streaming" also stand in own_ident. Here they come with the numbers 1237
// and 1243, so that the second enum sharing the identifier is covered too.
const named_row other_ident[] = {
   {"audio_add_to_mixer", 0, "menu_action_sublabel_setting_audio_mixer_add_to_mixer"},
   {"audio_add_to_mixer_and_play", 0, "menu_action_sublabel_setting_audio_mixer_add_to_mixer_and_play"},
   {"materialui_menu_header_opacity", 0, "action_bind_sublabel_menu_header_opacity"},
   {"materialui_menu_footer_opacity", 0, "action_bind_sublabel_menu_footer_opacity"},
   {"system_information_cpu_cores", 0, "action_bind_sublabel_systeminfo_cpu_cores"},
   {"input_hotkey_binds", 0, "action_bind_sublabel_input_hotkey_settings"},
   {"input_axis_threshold", 0, "action_bind_sublabel_axis_threshold"},
   {"menu_swap_ok_cancel", 0, "action_bind_sublabel_input_swap_ok_cancel"},
   {"input_overlay_enable", 0, "action_bind_sublabel_overlay_enable"},
   {"input_menu_toggle_gamepad_combo", 0, "action_bind_sublabel_toggle_gamepad_combo"},
   {"overlay_hide_in_menu", 0, "action_bind_sublabel_input_overlay_hide_in_menu"},
   {"overlay_show_physical_inputs", 0, "action_bind_sublabel_input_overlay_show_physical_inputs"},
   {"overlay_show_physical_inputs_port", 0, "action_bind_sublabel_input_overlay_show_physical_inputs_port"},
   {"all_users_control_menu", 0, "action_bind_sublabel_input_all_users_control_menu"},
   {"unified_menu_controls", 0, "action_bind_sublabel_menu_input_unified_controls"},
   {"crt_switch_resolution", 0, "action_bind_sublabel_crt_switchres"},
   {"crt_switch_resolution_super", 0, "action_bind_sublabel_crt_switchres_super"},
   {"crt_switch_resolution_use_custom_refresh_rate", 0, "action_bind_sublabel_crt_switchres_use_custom_refresh_rate"},
   {"crt_switch_center_adjust", 0, "action_bind_sublabel_crt_switchres_x_axis_centering"},
   {"video_font_enable", 0, "action_bind_sublabel_onscreen_notifications_enable"},
   {"video_max_swapchain_images", 0, "action_bind_sublabel_max_swapchain_images"},
   {"video_vsync", 0, "action_bind_sublabel_video_vertical_sync"},
   {"video_force_srgb_disable", 0, "action_bind_sublabel_video_force_srgb_enable"},
   {"video_allow_rotate", 0, "action_bind_sublabel_core_allow_rotate"},
   {nullptr, 984, "action_bind_sublabel_menu_filebrowser_open_uwp_permissions"},
   {nullptr, 987, "action_bind_sublabel_menu_filebrowser_open_picker"},
   {"menu_disable_kiosk_mode_password", 0, "action_bind_sublabel_menu_kiosk_mode_password"},
   {"collection", 1033, "action_bind_sublabel_run"},
   {"menu_wallpaper", 0, "action_bind_sublabel_wallpaper"},
   {"menu_dynamic_wallpaper_enable", 0, "action_bind_sublabel_dynamic_wallpaper"},
   {"menu_mouse_enable", 0, "action_bind_sublabel_mouse_enable"},
   {"menu_pointer_enable", 0, "action_bind_sublabel_pointer_enable"},
   {"kgui_internal_upscale_level", 0, "action_bind_sublabel_menu_kgui_internal_upscale_level"},
   {"menu_navigation_wraparound_enable", 0, "action_bind_sublabel_navigation_wraparound"},
   {"menu_show_advanced_settings", 0, "action_bind_sublabel_show_advanced_settings"},
   {"xmb_font", 0, "action_bind_sublabel_menu_font"},
   {"xmb_theme", 0, "action_bind_sublabel_xmb_icon_theme"},
   {"xmb_main_menu_enable_settings", 0, "action_bind_sublabel_main_menu_enable_settings"},
   {"menu_show_rewind_settings", 0, "action_bind_sublabel_content_show_rewind"},
   {"menu_show_latency_settings", 0, "action_bind_sublabel_content_show_latency"},
   {"menu_show_overlay_settings", 0, "action_bind_sublabel_content_show_overlays"},
   {"content_show_settings", 0, "action_bind_sublabel_menu_settings_tab"},
   {"content_show_settings_password", 0, "action_bind_sublabel_menu_settings_tab_enable_password"},
   {"content_show_favorites", 0, "action_bind_sublabel_menu_favorites_tab"},
   {"content_show_images", 0, "action_bind_sublabel_menu_images_tab"},
   {"content_show_music", 0, "action_bind_sublabel_menu_music_tab"},
   {"content_show_video", 0, "action_bind_sublabel_menu_video_tab"},
   {"content_show_netplay", 0, "action_bind_sublabel_menu_netplay_tab"},
   {"content_show_history", 0, "action_bind_sublabel_menu_history_tab"},
   {"content_show_add", 0, "action_bind_sublabel_menu_import_content_tab"},
   {"content_show_playlists", 0, "action_bind_sublabel_menu_playlist_tabs"},
   {"xmb_ribbon_enable", 0, "action_bind_sublabel_menu_ribbon_enable"},
   {"left thumbnails", 0, "action_bind_sublabel_left_thumbnails"},
   {"kgui_thumbnail_downscaler", 0, "action_bind_sublabel_menu_kgui_thumbnail_downscaler"},
   {"menu_timedate_enable", 0, "action_bind_sublabel_timedate_enable"},
   {"menu_timedate_style", 0, "action_bind_sublabel_timedate_style"},
   {"menu_battery_level_enable", 0, "action_bind_sublabel_battery_level_enable"},
   {"materialui_menu_color_theme", 0, "action_bind_sublabel_menu_color_theme"},
   {"quick_menu_show_start_recording", 1237, "action_bind_sublabel_quick_menu_start_recording"},
   {"quick_menu_show_stop_recording", 0, "action_bind_sublabel_quick_menu_stop_recording"},
   {"quick_menu_show_start_streaming", 1243, "action_bind_sublabel_quick_menu_start_streaming"},
   {"quick_menu_show_stop_streaming", 0, "action_bind_sublabel_quick_menu_stop_streaming"},
   {"menu_navigation_browser_filter_supported_extensions_enable", 0,
    "action_bind_sublabel_filter_supported_extensions"},
   {"favorites_add", 0, "action_bind_sublabel_add_to_favorites"},
   {nullptr, 1365, "action_bind_sublabel_menu_views_settings_list"},
   {nullptr, 1368, "action_bind_sublabel_quick_menu_views_settings_list"},
   {"menu_settings", 0, "action_bind_sublabel_menu_settings_list"},
   {"user_interface_settings", 0, "action_bind_sublabel_user_interface_settings_list"},
   {nullptr, 1380, "action_bind_sublabel_power_management_settings_list"},
   {"kelo_achievements_settings", 0, "action_bind_sublabel_zavod_achievements_settings_list"},
   {"menu_file_browser_settings", 0, "action_bind_sublabel_menu_filebrowser_settings"},
   {"wifi_settings", 0, "action_bind_sublabel_wifi_settings_list"},
   {"user_settings", 0, "action_bind_sublabel_user_settings_list"},
   {"directory_settings", 0, "action_bind_sublabel_directory_settings_list"},
   {"privacy_settings", 0, "action_bind_sublabel_privacy_settings_list"},
   {"midi_settings", 0, "action_bind_sublabel_midi_settings_list"},
   {"network_settings", 0, "action_bind_sublabel_network_settings_list"},
   {nullptr, 1410, "action_bind_sublabel_netplay_lan_scan_settings_list"},
   {"kelo_achievements", 0, "action_bind_sublabel_accounts_zavod_achievements"},
   {"refresh_rooms", 0, "action_bind_sublabel_netplay_refresh_rooms"},
   {"add_content", 0, "action_bind_sublabel_add_content_list"},
   {"configurations_list", 0, "action_bind_sublabel_configurations_list_list"},
   {"load_content", 0, "action_bind_sublabel_content_list"},
   {"load_special", 0, "action_bind_sublabel_content_special"},
   {"frame_throttle_settings", 0, "action_bind_sublabel_frame_throttle_settings_list"},
   {"menu_core_enable", 0, "action_bind_sublabel_core_enable"},
   {"menu_netplay_enable_host", 0, "action_bind_sublabel_netplay_enable_host"},
   {"menu_netplay_enable_client", 0, "action_bind_sublabel_netplay_enable_client"},
   {"menu_netplay_disconnect", 0, "action_bind_sublabel_netplay_disconnect"},
   {"menu_pause_kelora", 0, "action_bind_sublabel_pause_kelora"},
   {"audio_mute_enable", 0, "action_bind_sublabel_audio_mute"},
   {"audio_mixer_mute_enable", 0, "action_bind_sublabel_audio_mixer_mute"},
   {"savestate", 0, "action_bind_sublabel_save_state"},
   {"loadstate", 0, "action_bind_sublabel_load_state"},
   {"undoloadstate", 0, "action_bind_sublabel_undo_load_state"},
   {"undosavestate", 0, "action_bind_sublabel_undo_save_state"},
   {"savestate_thumbnails", 0, "action_bind_sublabel_savestate_thumbnail_enable"},
   {"netplay_input_latency_frames_min", 0, "action_bind_sublabel_input_latency_frames"},
   {"netplay_input_latency_frames_range", 0, "action_bind_sublabel_input_latency_frames_range"},
   {"input_overlay_scale", 0, "action_bind_sublabel_overlay_scale"},
   {"input_overlay", 0, "action_bind_sublabel_overlay_preset"},
   {"input_overlay_opacity", 0, "action_bind_sublabel_overlay_opacity"},
   {"rewind_enable", 0, "action_bind_sublabel_rewind"},
   {"input_joypad_driver", 0, "action_bind_sublabel_joypad_driver"},
   {"dynamic_wallpapers_directory", 0, "action_bind_dynamic_wallpapers_directory"},
   {"thumbnails_directory", 0, "action_bind_thumbnails_directory"},
   {"video_shader_num_passes", 0, "action_bind_sublabel_shader_num_passes"},
   {"input_settings", 0, "action_bind_sublabel_input_settings_list"},
   {"stdin_commands", 0, "action_bind_sublabel_stdin_cmd_enable"},
   {"check_for_missing_firmware", 0, "action_bind_sublabel_dummy_check_missing_firmware"},
   {"buildbot_assets_url", 0, "action_bind_sublabel_core_updater_buildbot_assets_url"},
   {"unload_core", 0, "action_bind_sublabel_close_content"},
   {"load_core", 0, "action_bind_sublabel_core_list"},
   {"sideload_core", 0, "action_bind_sublabel_sideload_core_list"},
   {"netplay", 0, "action_bind_sublabel_netplay_settings"},
   {nullptr, 2692, "action_bind_sublabel_pause_hardcode_mode"},
   {nullptr, 2695, "action_bind_sublabel_resume_hardcode_mode"},
   {"video_shader_parameters", 0, "action_bind_sublabel_shader_parameters"},
   {"video_shader_preset_parameters", 0, "action_bind_sublabel_shader_preset_parameters"},
   {"core_disk_options", 0, "action_bind_sublabel_disk_options"},
   {nullptr, 2719, "action_bind_sublabel_disk_index"},
   {"video_shader_preset", 0, "action_bind_sublabel_shader_preset"},
   {"cheat_database_path", 0, "action_bind_sublabel_cheatfile_directory"},
   {"content_database_path", 0, "action_bind_sublabel_database_directory"},
   {"playlist_directory", 0, "action_bind_sublabel_playlists_directory"},
   {"video_shader_dir", 0, "action_bind_sublabel_video_shader_directory"},
   {"video_filter_dir", 0, "action_bind_sublabel_video_filter_directory"},
   {"audio_filter_dir", 0, "action_bind_sublabel_audio_filter_directory"},
   {"kelora_dir_path", 0, "action_bind_sublabel_core_directory"},
   {"kelora_info_path", 0, "action_bind_sublabel_core_info_directory"},
   {"kgui_config_directory", 0, "action_bind_kgui_config_directory"},
   {"joypad_autoconfig_dir", 0, "action_bind_sublabel_joypad_autoconfig_directory"},
   {"driver_settings", 0, "action_bind_sublabel_driver_settings_list"},
   {"video_settings", 0, "action_bind_sublabel_video_settings_list"},
   {"crt_switchres_settings", 0, "action_bind_sublabel_crt_switchres_settings_list"},
   {"audio_settings", 0, "action_bind_sublabel_audio_settings_list"},
   {"audio_mixer_settings", 0, "action_bind_sublabel_mixer_settings_list"},
   {"latency_settings", 0, "action_bind_sublabel_latency_settings_list"},
   {"core_settings", 0, "action_bind_sublabel_core_settings_list"},
   {nullptr, 2858, "action_bind_sublabel_configuration_settings_list"},
   {"logging_settings", 0, "action_bind_sublabel_logging_settings_list"},
   {"saving_settings", 0, "action_bind_sublabel_saving_settings_list"},
   {"recording_settings", 0, "action_bind_sublabel_recording_settings_list"},
   {"playlist_settings", 0, "action_bind_sublabel_playlist_settings_list"},
   {"video_shader_watch_files", 0, "action_bind_sublabel_shader_watch_for_changes"},
   {"onscreen_display_settings", 0, "action_bind_sublabel_onscreen_display_settings_list"},
   {"onscreen_overlay_settings", 0, "action_bind_sublabel_onscreen_overlay_settings_list"},
   {"onscreen_notifications_settings", 0, "action_bind_sublabel_onscreen_notifications_settings_list"},
   {"select_from_collection", 0, "action_bind_sublabel_content_collection_list"},
   {"video_shader_preset_save_as", 0, "action_bind_sublabel_shader_preset_save_as"},
   {nullptr, 2989, "action_bind_sublabel_shader_preset_save_core"},
   {nullptr, 2992, "action_bind_sublabel_shader_preset_save_game"},
   {nullptr, 2995, "action_bind_sublabel_shader_preset_save_parent"},
   {"content_directory", 0, "action_bind_sublabel_content_dir"},
   {"video_window_save_position", 0, "action_bind_sublabel_video_save_window_position"},
};

// Joins both tables into one list of rows, resolves each to a message number, and compares the
// bound ident and shown text with what the rule predicts. A label that follows the rule belongs in
// one of the two tables; a label that borrows its text from elsewhere belongs in the test after
// this one.
TEST_F(menu_cbs_sublabel_test, every_label_of_the_rule_shows_its_own_help_text)
{
   // Entries of own_ident are widened to named_row with enum 0 and a null ident, so a single loop
   // can treat both tables alike.
   std::vector<named_row> rows;
   for (const char *label : own_ident)
      rows.push_back({label, 0, nullptr});
   // The tables are joined before the count and the uniqueness check, so a label repeated across
   // the two tables is noticed as well as one repeated inside a table.
   rows.insert(rows.end(), std::begin(other_ident), std::end(other_ident));
   // Pins the number of labels covered, so that a row lost from either table by accident fails at
   // once. Adding or removing a label means changing this number too.
   ASSERT_EQ(rows.size(), 433u);

   // Collects the resolved message numbers. Two rows that resolve to the same number leave this
   // set smaller than the list of rows.
   std::set<msg_enum> enums;
   std::vector<sublabel_case> got, expected;
   for (const named_row &row : rows)
   {
      // A number given in the row takes precedence, because looking up a shared identifier can
      // yield just one of its enums.
      msg_enum e = row.enum_idx ? row.enum_idx : msg_label_enum(row.label);
      // An unknown label resolves to 0. Stopping here matters because enum 0 would bind the row by
      // its type, and the failure would then look like a wrong callback instead of a misspelt
      // label.
      ASSERT_NE(e, 0u) << row.label;
      enums.insert(e);
      // For "video_threaded" with a null ident this gives "action_bind_sublabel_video_threaded";
      // for "video_vsync" the table's own "action_bind_sublabel_video_vertical_sync" is taken.
      std::string ident = row.ident ? row.ident : std::string("action_bind_sublabel_") + row.label;
      // The help text sits one number after the label, so the row for 1033 must show message 1034.
      // The expected text is read from the catalogue, which means rewording a message does not
      // break this comparison, while a callback reading the wrong message does.
      expected.push_back({e, 0, ident, msg_text_get(e + 1)});
      got.push_back(shown(e));
   }
   // Fails when two rows test the same message, which would let the total of 433 hide a label that
   // is not covered.
   EXPECT_EQ(enums.size(), rows.size());
   // Rows are compared in table order in one go, so a failure lists the mismatch with its enum,
   // ident and text and the remaining rows have still been run.
   EXPECT_EQ(got, expected);
   // The help text is the label's own, not its display name or identifier.
   EXPECT_EQ(shown(msg_label_enum("video_threaded")).shown,
             "Improves performance at the cost of latency and more video stuttering. Use only if you cannot obtain "
             "full speed otherwise.");
}

// Covers labels for which the message after their own number is not the rule being relied on. Some
// rows take the help text of a related label and others have a fixed text written out here. They
// are kept apart from the big tables because their expected text cannot be computed from the row's
// own enum.
TEST_F(menu_cbs_sublabel_test, the_exceptions_show_another_labels_help_or_a_message_of_their_own)
{
   auto e = [](const char *label) { return msg_label_enum(label); };
   // Shared by the rows for users 1, 10 and 16, which cover the first and last user as well as a
   // two-digit number between them.
   const std::string users = "Configure controls for this user.";
   // A text given as msg_text_get(e("x") + 1) is the help line of label x: the row "resume" has to
   // show what "resume_content" shows. Enum 1337 is tied to message 1420 by number, not to 1338 as
   // the ordinary rule would have it. Rows with literal text also pin the wording, so editing
   // those messages means editing this table.
   const std::vector<sublabel_case> expected = {
      {e("audio_add_to_mixer_and_collection"), 0, "menu_action_sublabel_setting_audio_mixer_add_to_mixer",
       msg_text_get(e("audio_add_to_mixer") + 1)},
      {e("audio_add_to_mixer_and_collection_and_play"), 0,
       "menu_action_sublabel_setting_audio_mixer_add_to_mixer_and_play",
       msg_text_get(e("audio_add_to_mixer_and_play") + 1)},
      {e("1_input_binds_list"), 0, "action_bind_sublabel_user_bind_settings", users},
      {e("10_input_binds_list"), 0, "action_bind_sublabel_user_bind_settings", users},
      {e("16_input_binds_list"), 0, "action_bind_sublabel_user_bind_settings", users},
      {e("video_scale"), 0, "action_bind_sublabel_video_window_scale",
       "Sets the window size relative to the core viewport size. Alternatively, you can set a window width and "
       "height below for a fixed window size."},
      {e("xmb_menu_color_theme"), 0, "action_bind_sublabel_menu_color_theme",
       msg_text_get(e("materialui_menu_color_theme") + 1)},
      {1337, 0, "action_bind_sublabel_menu_throttle_framerate", msg_text_get(1420)},
      {e("information_list"), 0, "action_bind_sublabel_information_list_list", "Display system information."},
      {e("core_updater_list"), 0, "action_bind_sublabel_download_core", "Install a core from the online updater."},
      {e("database_manager_list"), 0, "action_bind_sublabel_database_manager", msg_text_get(e("database_manager") + 1)},
      {e("cursor_manager_list"), 0, "action_bind_sublabel_cursor_manager", msg_text_get(e("cursor_manager") + 1)},
      {e("rewind_settings"), 0, "action_bind_sublabel_input_meta_rewind", msg_text_get(e("input_meta_rewind") + 1)},
      {2879, 0, "action_bind_sublabel_input_meta_cheat_details", "Manages cheat details settings."},
      {2882, 0, "action_bind_sublabel_input_meta_cheat_search", "Start or continue a cheat code search."},
      {e("ostrel_services"), 0, "action_bind_sublabel_services_settings_list",
       "Manage operating system level services."},
      {e("resume"), 0, "action_bind_sublabel_resume_content", msg_text_get(e("resume_content") + 1)},
   };
   std::vector<sublabel_case> got;
   for (const sublabel_case &c : expected)
   {
      // The ident is printed because the label string is no longer known at this point; a misspelt
      // label has already become 0 in the table.
      ASSERT_NE(c.enum_idx, 0u) << c.ident;
      got.push_back(shown(c.enum_idx));
   }
   EXPECT_EQ(got, expected);
}

// Checks which information decides the binding when a row has a type. The cases show the order: a
// mixer type wins over an enum that has its own help text, and such an enum wins over a descriptor
// type. A row that matches nothing gets the generic callback and an empty line. The cases also
// probe the first and last type of several ranges, where an off-by-one would show.
TEST_F(menu_cbs_sublabel_test, rows_standing_for_descriptors_cheats_and_mixer_actions_by_type)
{
   // Ports count from 0 and users from 1. Port 0 has a plain name, port 1 has both names and must
   // show the display name, port 2 is left unset to give "N/A", and port 15 is user 16, the last
   // one that gets a line.
   input_config_set_device_name(0, "Pad A");
   input_config_set_device_display_name(1, "Gamepad B");
   input_config_set_device_name(1, "Pad B");
   input_config_set_device_name(15, "Pad P");
   // Two cheats make rows 854 and 855 valid and leave 856 as the first row past the end of the
   // list.
   cheat_manager_alloc(2);
   ASSERT_EQ(cheat_manager_get_size(), 2u);
   // Only the second cheat is changed, so the two rows must differ: handler 1 reads
   // "Vantoro-Handled", while the untouched first cheat reads "Emulator-Handled".
   cheat_manager_get_state()->cheats[1].handler = 1;
   // Any label with its own help text would do here. It is combined with descriptor and mixer
   // types below to see whether the enum or the type decides.
   const msg_enum in_table = msg_label_enum("video_threaded");

   // The user comes from dividing the offset in the range. For core binds, 7280 - 6897 = 383 and
   // 383 / 24 = 15, so user 16; 7281 gives 384 / 24 = 16, which is past the last user and blank.
   // For keyboard binds, 7300 - 7282 = 18 and 18 / 16 = 1, so user 2; 7537 gives 255 / 16 = 15 and
   // 7538 gives 16, again blank. A blank line keeps its own ident, so the binding still holds
   // where the text runs out.
   const std::vector<sublabel_case> expected = {
      // Nothing matches: no help line.
      {0, 0, "action_bind_sublabel_generic", ""},
      {0, 100, "action_bind_sublabel_generic", ""},
      // A descriptor of the core's binds: 24 per user; past user 16 nothing.
      {0, 6897, "action_bind_sublabel_remap_sublabel", "User #1: Pad A"},
      {0, 6897 + 24, "action_bind_sublabel_remap_sublabel", "User #2: Gamepad B"},
      {0, 6897 + 24 * 2, "action_bind_sublabel_remap_sublabel", "User #3: N/A"},
      {0, 7280, "action_bind_sublabel_remap_sublabel", "User #16: Pad P"},
      {0, 7281, "action_bind_sublabel_remap_sublabel", ""},
      // A keyboard descriptor: 16 per user.
      {0, 7282, "action_bind_sublabel_remap_kbd_sublabel", "User #1: Pad A"},
      {0, 7300, "action_bind_sublabel_remap_kbd_sublabel", "User #2: Gamepad B"},
      {0, 7537, "action_bind_sublabel_remap_kbd_sublabel", "User #16: Pad P"},
      {0, 7538, "action_bind_sublabel_remap_kbd_sublabel", ""},
      {0, 9474, "action_bind_sublabel_remap_kbd_sublabel", ""},
      // A row of the table keeps the table's text whatever its type.
      {in_table, 7300, "action_bind_sublabel_video_threaded", msg_text_get(in_table + 1)},
      {in_table, 6900, "action_bind_sublabel_video_threaded", msg_text_get(in_table + 1)},
      // Cheats: who applies each; nothing past the list.
      {0, 854, "action_bind_sublabel_cheat_desc", "Emulator-Handled"},
      {0, 855, "action_bind_sublabel_cheat_desc", "Vantoro-Handled"},
      {0, 856, "action_bind_sublabel_cheat_desc", ""},
      {0, 6853, "action_bind_sublabel_cheat_desc", ""},
      // A mixer stream's actions, 20 slots each.
      {0, 570, "menu_action_sublabel_setting_audio_mixer_stream_play",
       "Will start playback of the audio stream. Once finished, it will remove the current audio stream from memory."},
      {0, 609, "menu_action_sublabel_setting_audio_mixer_stream_play_looped",
       "Will start playback of the audio stream. Once finished, it will loop and play the track again from the "
       "beginning."},
      {0, 610, "menu_action_sublabel_setting_audio_mixer_stream_play_sequential",
       "Will start playback of the audio stream. Once finished, it will jump to the next audio stream in sequential "
       "order and repeat this behavior. Useful as an album playback mode."},
      {0, 550, "menu_action_sublabel_setting_audio_mixer_stream_remove",
       "This will stop playback of the audio stream and remove it entirely from memory."},
      {0, 530, "menu_action_sublabel_setting_audio_mixer_stream_stop",
       "This will stop playback of the audio stream, but not remove it from memory. You can start playing it again "
       "by selecting 'Play'."},
      {0, 649, "menu_action_sublabel_setting_audio_mixer_stream_volume", "Adjust the volume of the audio stream."},
      // A mixer action's row is settled by its type alone.
      {in_table, 630, "menu_action_sublabel_setting_audio_mixer_stream_volume",
       "Adjust the volume of the audio stream."},
   };
   std::vector<sublabel_case> got;
   // All rows go into the same growing list. The expected texts depend on type and enum alone, so
   // a row's position does not matter in this test.
   for (const sublabel_case &c : expected)
      got.push_back(shown(c.enum_idx, c.type));
   EXPECT_EQ(got, expected);

   // Without a cheat list a cheat row shows nothing.
   cheat_manager_state_free();
   // Type 854 showed a text above while the list existed, so the empty result here comes from the
   // missing list and not from the type. TearDown frees the cheat state once more afterwards.
   EXPECT_EQ(shown(0, 854).shown, "");
}

// Calls the bound callback directly instead of going through shown(), because the size of the
// output buffer has to be chosen by the test.
TEST_F(menu_cbs_sublabel_test, help_lines_are_cut_to_the_sublabel_size)
{
   // Long enough that the name alone would overflow the 16-byte buffer several times over.
   std::string name(63, 'x');
   input_config_set_device_name(0, name.c_str());
   // Sixteen bytes hold 15 characters and the terminating zero. "User #1: " takes 9 of them, which
   // leaves room for exactly 6 of the 63 x characters.
   char s[16] = "";
   struct menu_entry_callbacks *cbs = add("row", 0, 6897);
   // Asserted before the call, since calling through a null pointer would crash the test program
   // instead of failing this one test.
   ASSERT_NE(cbs->action_sublabel, nullptr);
   // The type is passed again by hand and has to match the one the row was added with, because the
   // callback works out the user from it: 6897 is the first bind of user 1.
   cbs->action_sublabel(menu_selection_list(), 6897, 0, "main_menu", "", s, sizeof(s));
   EXPECT_EQ(std::string(s), "User #1: xxxxxx");
}

// The row's position selects the playlist entry, and two settings plus the list being viewed
// decide how much of it is shown. The steps change one condition at a time, each time starting
// from a state known to show the longer text, so a blank or shortened line can be put down to that
// condition.
TEST_F(menu_cbs_sublabel_test, a_playlist_row_shows_its_core_and_in_recent_lists_its_play_time)
{
   struct playlist *playlist = playlist_init("", 8);
   ASSERT_NE(playlist, nullptr);
   // Pushed last first: rows 0 to 3.
   ASSERT_TRUE(playlist_push(playlist, "D:\\d.bin", "D", "C:\\cores\\x.dll", "X Core", "", ""));
   // This entry becomes row 2. Its core is the placeholder "DETECT", for which no core line may
   // appear.
   ASSERT_TRUE(playlist_push(playlist, "D:\\c.bin", "C", "DETECT", "DETECT", "", ""));
   ASSERT_TRUE(playlist_push(playlist, "D:\\b.bin", "B", "C:\\cores\\x.dll", "X Core", "", ""));
   ASSERT_TRUE(playlist_push(playlist, "D:\\a.bin", "A", "C:\\cores\\x.dll", "X Core", "", ""));
   // Row 0 is entry A, the last one pushed. The final three numbers are hours, minutes and
   // seconds, giving "01:02:03".
   playlist_update_runtime(playlist, 0, nullptr, nullptr, 1, 2, 3);
   // Row 2 gets 9 seconds of play time although it has no real core. It must still be blank, which
   // shows that the play time does not appear without a core line.
   playlist_update_runtime(playlist, 2, nullptr, nullptr, 0, 0, 9);
   // From here on the cache refers to the playlist and TearDown frees it through that pointer, so
   // the test must not free it itself.
   playlist_set_cached(playlist);
   struct settings *settings = config_get_ptr();
   // Both settings start switched on and are turned off one by one further down, which shows that
   // each has its own effect.
   settings->bools.playlist_show_sublabels = true;
   settings->bools.content_runtime_log = true;
   const msg_enum entry = msg_label_enum("playlist_entry");

   // Builds a fresh list of five rows for a playlist of four entries. The fifth row has no entry
   // behind it and must come out blank rather than read past the end.
   auto rows = [&] {
      // Rows must start again at 0 on each call, because the index picks the entry. Without
      // clearing, the second call would begin at row 5 and every line would be empty.
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, menu_selection_list());
      std::vector<std::string> lines;
      for (int i = 0; i < 5; i++)
         lines.push_back(shown(entry).shown);
      return lines;
   };
   enter("load_recent");
   // Rows 0, 1 and 3 show their core; only row 0 was given a play time among them, so the others
   // have one line. Row 2 is the "DETECT" entry and row 4 lies past the end. The parentheses
   // around the vector keep the commas of the braced list from being taken as macro arguments.
   EXPECT_EQ(rows(),
             (std::vector<std::string>{"Core: X Core\nPlay Time: 01:02:03", "Core: X Core", "", "Core: X Core", ""}));
   // The history tab must be treated like the recent list, so the play time is expected here as
   // well.
   enter("history_tab");
   EXPECT_EQ(rows()[0], "Core: X Core\nPlay Time: 01:02:03");
   // Other lists, or without the run-time log: the core only.
   enter("favorites");
   EXPECT_EQ(rows()[0], "Core: X Core");
   // Goes back to a list that does show play time, so that the change in the next check is due to
   // the log setting and not to the list.
   enter("load_recent");
   settings->bools.content_runtime_log = false;
   EXPECT_EQ(rows()[0], "Core: X Core");
   settings->bools.playlist_show_sublabels = false;
   EXPECT_EQ(rows()[0], "");
   // Turning the sublabels off empties the text but leaves the binding alone: the setting is
   // looked at when the text is made, not when the row is bound.
   EXPECT_EQ(shown(entry).ident, "action_bind_sublabel_playlist_entry");
   settings->bools.playlist_show_sublabels = true;
   // The setting is switched on again just before this, so the empty line now has the missing
   // playlist as its only cause.
   playlist_set_cached(nullptr);
   EXPECT_EQ(rows()[0], "");
   // Put back so that TearDown finds the playlist and frees it; leaving the cache empty would leak
   // it.
   playlist_set_cached(playlist);
}

// Follows a subsystem from nothing chosen to fully filled. The add rows name the next content
// still wanted and go blank once all slots are filled, while the load row lists the files picked
// so far.
TEST_F(menu_cbs_sublabel_test, subsystem_rows_show_the_next_content_and_the_files_chosen)
{
   // Both subsystems use this same array and differ in how many of its slots they count, so a text
   // that ignores the count would name "Slot Cartridge" for the one-slot subsystem. The arrays are
   // static because the global system information keeps a pointer to them.
   static const struct kelo_subsystem_rom_info slots[] = {{"Base Cartridge"}, {"Slot Cartridge"}};
   static const struct kelo_subsystem_info subsystems[] = {{"Linked", "linked", slots, 2, 1},
                                                           {"Single", "single", slots, 1, 2}};
   // The list takes a pointer to non-const data, hence the cast. The arrays really are const, so
   // code that writes through this pointer would have undefined behaviour.
   runloop_system_info_ptr()->subsystems = {const_cast<struct kelo_subsystem_info *>(subsystems), 2};
   // An add row names its subsystem by type, counted from 9476: 9476 is "Linked" and 9477 is
   // "Single". The load row needs no type because it describes the current choice.
   const msg_enum add_row = msg_label_enum("subsystem_add");
   const msg_enum load_row = msg_label_enum("subsystem_load");

   // Nothing chosen: each subsystem asks for its first content.
   EXPECT_EQ(shown(add_row, 9476).shown, " Current Content: Base Cartridge");
   EXPECT_EQ(shown(add_row, 9477).shown, " Current Content: Base Cartridge");
   // 9478 would be a third subsystem, one past the two registered, and must give no text.
   EXPECT_EQ(shown(add_row, 9478).shown, "");
   EXPECT_EQ(shown(load_row).shown, "");

   // The subsystem is selected before any file is added, so that the files count towards it.
   content_set_subsystem(0);
   content_add_subsystem_rom("D:\\games\\base.bin");
   // One file is present, so the slot at index 1 is the next one wanted.
   EXPECT_EQ(shown(add_row, 9476).shown, " Current Content: Slot Cartridge");
   // One chosen already fills the single subsystem.
   EXPECT_EQ(shown(add_row, 9477).shown, "");
   // The part after '#' names a file inside the archive. It is used to check that the load row
   // shows "slot.bin" and not "pack.zip".
   content_add_subsystem_rom("D:\\games\\pack.zip#slot.bin");
   EXPECT_EQ(shown(add_row, 9476).shown, "");
   const sublabel_case load = shown(load_row);
   EXPECT_EQ(load.ident, "action_bind_sublabel_subsystem_load");
   // Directories are stripped, each file is indented by three spaces, and the files are separated
   // by line breaks with none at the end.
   EXPECT_EQ(load.shown, "   base.bin\n   slot.bin");

   // A core without subsystems.
   runloop_system_info_ptr()->subsystems = {};
   // The two files are still chosen at this point. The row is blank because type 9476 no longer
   // has a subsystem behind it.
   EXPECT_EQ(shown(add_row, 9476).shown, "");
}

// An empty slot reads "N/A", whatever the row's label; a loaded one its
// state and its volume in decibels.
TEST_F(menu_cbs_sublabel_test, a_mixer_slot_shows_its_state_and_volume)
{
   // The mixer has to be running before streams can be added to its slots. TearDown does not shut
   // it down, so this test does so at its end.
   audio_mixer_init(48000);
   // Three samples are enough, because the test looks at the state and volume of a slot and not at
   // its sound.
   const std::string wav = mixer_test_wav(48000, 1, 16, {100, 200, 300});
   const struct
   {
      // Slot n is shown by the row of type 490 + n, so slots 2, 6 and 19 appear below as 492, 496
      // and 509. Slot 19 is the last of the twenty.
      unsigned slot;
      enum audio_mixer_state state;
      // Printed with two decimals, so 3.5 must read "3.50 dB". One value is negative to check that
      // the sign is kept.
      float db;
   } streams[] = {{2, AUDIO_STREAM_STATE_STOPPED, 0.0f},
                  {6, AUDIO_STREAM_STATE_PLAYING_LOOPED, -6.0f},
                  {19, AUDIO_STREAM_STATE_PLAYING, 3.5f}};
   for (const auto &st : streams)
      ASSERT_TRUE(mixer_test_add(wav, st.state, (int)st.slot, AUDIO_STREAM_TYPE_USER, AUDIO_MIXER_TYPE_WAV, st.db));
   const msg_enum in_table = msg_label_enum("video_threaded");
   // Slots 0 and 5 are empty and read 0.00 dB. Type 495 is paired with an enum that has its own
   // help text and must still show the slot, so the type decides. Type 510 is one past the last
   // slot and falls back to the generic callback.
   const std::vector<sublabel_case> expected = {
      {0, 490, "action_bind_sublabel_audio_mixer_stream", "State : N/A | Volume: 0.00 dB"},
      {0, 492, "action_bind_sublabel_audio_mixer_stream", "State : Stopped | Volume: 0.00 dB"},
      {0, 496, "action_bind_sublabel_audio_mixer_stream", "State : Playing (Looped) | Volume: -6.00 dB"},
      {0, 509, "action_bind_sublabel_audio_mixer_stream", "State : Playing | Volume: 3.50 dB"},
      {in_table, 495, "action_bind_sublabel_audio_mixer_stream", "State : N/A | Volume: 0.00 dB"},
      {0, 510, "action_bind_sublabel_generic", ""},
   };
   std::vector<sublabel_case> got;
   for (const sublabel_case &c : expected)
      got.push_back(shown(c.enum_idx, c.type));
   // An EXPECT rather than an ASSERT, so that a mismatch still lets the streams be removed and the
   // mixer be shut down below.
   EXPECT_EQ(got, expected);
   // The streams are removed while the mixer is still up, and only then is the mixer itself shut
   // down.
   audio_driver_mixer_remove_all_streams();
   audio_mixer_done();
}

// Achievements count through the official set, then the unofficial one.
TEST_F(menu_cbs_sublabel_test, an_achievement_row_shows_its_description_while_loaded)
{
   // Writable arrays are used because the description is not a pointer to const, so a string
   // literal could not be assigned to it.
   char castle[] = "Reach the castle", none[] = "", no_hit[] = "Finish without a hit";
   // Zero-initialised, so unofficial[1] keeps a null description. Together with the empty string
   // in official[1] this covers both ways of having no text.
   struct cheevo official[2] = {}, unofficial[2] = {};
   official[0].description = castle;
   official[1].description = none;
   unofficial[0].description = no_hit;
   struct cheevos_locals *cheevos = cheevos_get_state();
   cheevos->core = {official, 2};
   cheevos->unofficial = {unofficial, 2};
   // The type of the first achievement; the offset from it is the achievement's index. With two
   // official entries, first + 2 is index 2 - 2 = 0 of the unofficial set.
   const unsigned first = 262144;

   // Unlocked, unlocked in hardcore and locked rows share one callback, so the texts are checked
   // below for the locked label alone.
   for (const char *label : {"cheevos_unlocked_entry", "cheevos_unlocked_entry_hardcore", "cheevos_locked_entry"})
      EXPECT_EQ(shown(msg_label_enum(label), first).ident, "action_bind_sublabel_cheevos_entry");
   const msg_enum locked = msg_label_enum("cheevos_locked_entry");
   // Asks for five rows although there are four achievements, to reach one past the end. It is
   // called twice without clearing the list, which works because the type and not the position
   // selects the achievement.
   auto lines = [&] {
      std::vector<std::string> shown_lines;
      for (unsigned i = 0; i < 5; i++)
         shown_lines.push_back(shown(locked, first + i).shown);
      return shown_lines;
   };
   // The arrays are already in place here and just the loaded flag is missing, so this shows that
   // the flag alone holds the text back.
   EXPECT_EQ(lines(), (std::vector<std::string>(5, "")));
   cheevos->loaded = true;
   // In order: text, empty string, first unofficial text, null description, and an index past both
   // sets.
   EXPECT_EQ(lines(), (std::vector<std::string>{"Reach the castle", "", "Finish without a hit", "", ""}));
}

// A controller row of the system information names its pad by the text
// that list wrote; only configured ports are looked at.
TEST_F(menu_cbs_sublabel_test, a_controller_row_shows_its_pads_profile)
{
   // Ports 0 and 1 get the same name on purpose. Rows tell such pads apart by a number in
   // brackets, counted from 1 among pads of equal name, while a name used once is marked (#0).
   input_config_set_device_name(0, "Pad");
   input_config_set_device_name(1, "Pad");
   input_config_set_device_display_name(1, "Arcade Stick");
   input_config_set_device_config_name(1, "arcade_stick.cfg");
   input_config_set_device_ids(1, 1118, 654);
   // Port 2 has ids but no display name and no config name, which must appear as "N/A" while the
   // ids are still shown.
   input_config_set_device_name(2, "Plain Pad");
   input_config_set_device_ids(2, 7, 8);
   // Set by hand in place of a real autoconfiguration. Port 0 is left out, so that it has a name
   // but no profile to show.
   input_autoconfigure_configured[1] = true;
   input_autoconfigure_configured[2] = true;

   // Does the work of shown() again because these rows are identified by their displayed text,
   // which shown() has no way to pass on. The enum and type are the same for all controller rows,
   // so the path is what separates them.
   auto line = [&](const char *path) {
      struct menu_entry_callbacks *cbs =
         add(msg_label_en(MSG_SYSTEM_INFO_CONTROLLER_ENTRY), MSG_SYSTEM_INFO_CONTROLLER_ENTRY, 0, path);
      EXPECT_STREQ(cbs->action_sublabel_ident, "action_bind_sublabel_systeminfo_controller_entry");
      struct menu_entry_view view = {};
      menu_entry_fill(&view, menu_selection_list()->size - 1, nullptr, false);
      std::string text = view.sublabel ? view.sublabel : "";
      menu_entry_release(&view);
      return text;
   };
   // Two ports share the name "Pad": port 1 is its second.
   EXPECT_EQ(line("Port #1 device name: Pad (#2)"),
             "Device display name: Arcade Stick\nDevice config name: arcade_stick.cfg\nDevice identifiers: 1118/654");
   EXPECT_EQ(line("Port #2 device name: Plain Pad (#0)"),
             "Device display name: N/A\nDevice config name: N/A\nDevice identifiers: 7/8");
   // Port 0 has no profile applied; no port has this text.
   EXPECT_EQ(line("Port #0 device name: Pad (#1)"), "");
   // Port 3 has no name and is not configured, so nothing matches this text and the line stays
   // empty.
   EXPECT_EQ(line("Port #3 device name: Other (#0)"), "");
}

// The netplay list's rooms start at its fourth row.
TEST_F(menu_cbs_sublabel_test, a_netplay_room_shows_its_host_core_and_games)
{
   // The room list borrows this vector's storage, so the vector must not be resized once its
   // pointer has been handed over. TearDown empties the list after the vector is gone.
   std::vector<struct netplay_room> rooms(3);
   for (struct netplay_room &room : rooms)
   {
      room = {};
      strcpy(room.core_name, "Core X");
      strcpy(room.core_version, "1.2");
      strcpy(room.frontend, "win64");
      strcpy(room.vantoro_version, "1.7.5");
      // Six hex digits, expected as "001a2b3c": the checksum is padded with zeros to eight digits.
      room.game_crc = 0x1a2b3c;
   }
   // A subsystem room whose game name holds several names separated by '|'. They are listed one
   // per line under "Games:" and the checksum is left out.
   strcpy(rooms[0].subsystem_name, "Linked");
   strcpy(rooms[0].game_name, "A|B");
   // A subsystem room with a single name, which uses the one-line "Game:" form with the checksum.
   strcpy(rooms[1].subsystem_name, "Linked");
   strcpy(rooms[1].game_name, "Solo");
   // The text "N/A" counts as having no subsystem: the subsystem line disappears and "A|B" is
   // shown unsplit as one game name.
   strcpy(rooms[2].subsystem_name, "N/A");
   strcpy(rooms[2].game_name, "A|B");
   // Empty strings, not missing fields, are what must be replaced by "N/A" in the version line.
   rooms[2].frontend[0] = '\0';
   rooms[2].vantoro_version[0] = '\0';
   *menu_netplay_room_list_get() = {rooms.data(), 3};

   const msg_enum room_row = msg_label_enum("connect_room");
   std::vector<std::string> lines;
   // Rows 0 to 2 come before the rooms, rows 3 to 5 show rooms 0 to 2, and row 6 lies past the
   // last room. This relies on the selection list being empty when the loop starts.
   for (int row = 0; row < 7; row++)
      lines.push_back(shown(room_row).shown);
   // Adds an eighth row, so it has to come after the loop; placed before it, it would shift every
   // room by one row.
   EXPECT_EQ(shown(room_row).ident, "action_bind_sublabel_netplay_room");
   EXPECT_EQ(lines, (std::vector<std::string>{
                       "",
                       "",
                       "",
                       "Vantoro: 1.7.5 (win64)\nCore: Core X (1.2)\nSubsystem: Linked\nGames:\n   A\n   B",
                       "Vantoro: 1.7.5 (win64)\nCore: Core X (1.2)\nSubsystem: Linked\nGame: Solo (001a2b3c)",
                       "Vantoro: N/A (N/A)\nCore: Core X (1.2)\nGame: A|B (001a2b3c)",
                       "",
                    }));
}
} // namespace
