#ifndef VANTORO_CONFIGURATION_H
#define VANTORO_CONFIGURATION_H

#include <stddef.h>
#include <stdint.h>

// The one in-memory copy of every user setting. Each keyed member carries
// the name of its configuration key; the record is eight blocks in a fixed
// order (booleans, floats, signed, unsigned, sizes, strings, paths, then
// the modified flag and the custom viewport). Strings and paths are
// NUL-terminated UTF-8 in buffers of the capacity shown.

enum
{
   SETTINGS_MAX_USERS = 16,
   SETTINGS_REMAP_BINDS = 36,
   SETTINGS_MAX_LEDS = 32
};

// The custom viewport: where and how large the picture is drawn with the
// "Custom" aspect ratio.
struct settings_viewport
{
   uint32_t x;
   uint32_t y;
   uint32_t width;
   uint32_t height;
};

struct settings
{
   struct settings_bools
   {
      bool video_fullscreen;
      bool video_windowed_fullscreen;
      bool video_vsync;
      bool video_adaptive_vsync;
      bool video_hard_sync;
      bool video_black_frame_insertion;
      bool video_smooth;
      bool video_force_aspect;
      bool video_crop_overscan;
      bool video_aspect_ratio_auto;
      bool video_scale_integer;
      bool video_shader_enable;
      bool video_shader_watch_files;
      bool video_font_enable;
      bool video_disable_composition;
      bool video_post_filter_record;
      bool video_gpu_record;
      bool video_gpu_screenshot;
      bool video_allow_rotate;
      bool video_shared_context;
      bool video_force_srgb_disable;
      bool fps_show;
      bool statistics_show;
      bool framecount_show;
      bool memory_show;
      bool video_msg_bgcolor_enable;
      bool audio_enable;
      bool audio_enable_menu;
      bool audio_enable_menu_ok;
      bool audio_enable_menu_cancel;
      bool audio_enable_menu_notice;
      bool audio_enable_menu_bgm;
      bool audio_sync;
      bool audio_rate_control;
      bool audio_wasapi_exclusive_mode;
      bool audio_wasapi_float_format;
      bool input_remap_binds_enable;
      bool input_autodetect_enable;
      bool input_overlay_enable;
      bool input_overlay_enable_autopreferred;
      bool input_overlay_hide_in_menu;
      bool input_overlay_show_physical_inputs;
      bool input_descriptor_label_show;
      bool input_descriptor_hide_unbound;
      bool all_users_control_menu;
      bool menu_swap_ok_cancel_buttons;
      bool keyboard_gamepad_enable;
      bool filter_by_current_core;
      bool kgui_show_start_screen;
      bool menu_pause_kelora;
      bool menu_timedate_enable;
      bool menu_battery_level_enable;
      bool menu_core_enable;
      bool menu_show_sublabels;
      bool menu_dynamic_wallpaper_enable;
      bool menu_mouse_enable;
      bool menu_pointer_enable;
      bool menu_navigation_wraparound_enable;
      bool menu_navigation_browser_filter_supported_extensions_enable;
      bool dpi_override_enable;
      bool menu_show_advanced_settings;
      bool menu_throttle_framerate;
      bool menu_linear_filter;
      bool menu_horizontal_animation;
      bool menu_show_online_updater;
      bool menu_show_core_updater;
      bool menu_show_load_core;
      bool menu_show_load_content;
      bool menu_show_information;
      bool menu_show_configurations;
      bool menu_show_help;
      bool menu_show_quit_vantoro;
      bool menu_show_reboot;
      bool menu_show_shutdown;
      bool menu_show_latency;
      bool menu_show_rewind;
      bool menu_show_overlays;
      bool materialui_icons_enable;
      bool kgui_background_filler_thickness_enable;
      bool kgui_border_filler_thickness_enable;
      bool kgui_border_filler_enable;
      bool menu_kgui_lock_aspect;
      bool xmb_shadows_enable;
      bool xmb_vertical_thumbnails;
      bool content_show_settings;
      bool content_show_favorites;
      bool content_show_images;
      bool content_show_music;
      bool content_show_netplay;
      bool content_show_history;
      bool content_show_add;
      bool content_show_playlists;
      bool menu_use_preferred_system_color_theme;
      bool menu_unified_controls;
      bool quick_menu_show_take_screenshot;
      bool quick_menu_show_save_load_state;
      bool quick_menu_show_undo_save_load_state;
      bool quick_menu_show_add_to_favorites;
      bool quick_menu_show_start_recording;
      bool quick_menu_show_start_streaming;
      bool quick_menu_show_reset_core_association;
      bool quick_menu_show_options;
      bool quick_menu_show_controls;
      bool quick_menu_show_cheats;
      bool quick_menu_show_shaders;
      bool quick_menu_show_save_core_overrides;
      bool quick_menu_show_save_game_overrides;
      bool quick_menu_show_save_content_dir_overrides;
      bool quick_menu_show_information;
      bool quick_menu_show_recording;
      bool quick_menu_show_streaming;
      bool kiosk_mode_enable;
      bool crt_switch_resolution_use_custom_refresh_rate;
      bool netplay_public_announce;
      bool netplay_start_as_spectator;
      bool netplay_allow_slaves;
      bool netplay_require_slaves;
      bool netplay_stateless_mode;
      bool netplay_nat_traversal;
      bool netplay_use_mitm_server;
      bool netplay_request_device_p1;
      bool netplay_request_device_p2;
      bool netplay_request_device_p3;
      bool netplay_request_device_p4;
      bool netplay_request_device_p5;
      bool netplay_request_device_p6;
      bool netplay_request_device_p7;
      bool netplay_request_device_p8;
      bool netplay_request_device_p9;
      bool netplay_request_device_p10;
      bool netplay_request_device_p11;
      bool netplay_request_device_p12;
      bool netplay_request_device_p13;
      bool netplay_request_device_p14;
      bool netplay_request_device_p15;
      bool netplay_request_device_p16;
      bool core_updater_auto_extract_archive;
      bool ui_menubar_enable;
      bool suspend_screensaver_enable;
      bool ui_companion_start_on_boot;
      bool ui_companion_enable;
      bool ui_companion_toggle;
      bool desktop_menu_enable;
      bool cheevos_enable;
      bool cheevos_test_unofficial;
      bool cheevos_hardcore_mode_enable;
      bool cheevos_leaderboards_enable;
      bool cheevos_badges_enable;
      bool cheevos_verbose_enable;
      bool cheevos_auto_screenshot;
      bool camera_allow;
      bool location_allow;
      bool builtin_mediaplayer_enable;
      bool builtin_imageviewer_enable;
      bool bundle_assets_extract_enable;
      bool discord_allow;
      bool threaded_data_runloop_enable;
      bool core_set_supports_no_game_enable;
      bool auto_screenshot_filename;
      bool history_list_enable;
      bool playlist_entry_remove;
      bool playlist_entry_rename;
      bool rewind_enable;
      bool vrr_runloop_enable;
      bool apply_cheats_after_toggle;
      bool apply_cheats_after_load;
      bool run_ahead_enabled;
      bool run_ahead_secondary_instance;
      bool run_ahead_hide_warnings;
      bool pause_nonactive;
      bool block_sram_overwrite;
      bool savestate_auto_index;
      bool savestate_auto_save;
      bool savestate_auto_load;
      bool savestate_thumbnail_enable;
      bool network_cmd_enable;
      bool stdin_cmd_enable;
      // The command port answers other machines too, not loopback alone.
      bool network_cmd_remote_enable;
      bool load_dummy_on_core_shutdown;
      bool check_firmware_before_loading;
      bool game_specific_options;
      bool auto_overrides_enable;
      bool auto_remaps_enable;
      bool auto_shaders_enable;
      bool sort_savefiles_enable;
      bool sort_savestates_enable;
      bool config_save_on_exit;
      bool show_hidden_files;
      bool savefiles_in_content_dir;
      bool savestates_in_content_dir;
      bool screenshots_in_content_dir;
      bool systemfiles_in_content_dir;
      bool automatically_add_content_to_playlist;
      bool video_window_show_decorations;
      bool video_window_save_positions;
      bool sustained_performance_mode;
      bool playlist_use_old_format;
      bool content_runtime_log;
      bool playlist_show_core_name;
      bool playlist_sort_alphabetical;
      bool playlist_show_sublabels;
      bool video_threaded; // the video front starts the threaded wrapper
      bool audio_mute_enable;
      bool audio_mixer_mute_enable;
      // The remote pad's switches, edited in the menu and never loaded or
      // saved: the whole and one per user.
      bool network_remote_enable;
      bool network_remote_user_enable[SETTINGS_MAX_USERS];
   } bools;

   struct settings_floats
   {
      float video_scale;
      float video_aspect_ratio;
      float video_refresh_rate;
      float crt_video_refresh_rate;
      float video_font_size;
      float video_message_pos_x;
      float video_message_pos_y;
      // The file holds these three as one hexadecimal "video_message_color".
      float video_msg_color_r;
      float video_msg_color_g;
      float video_msg_color_b;
      float video_msg_bgcolor_opacity;
      float menu_wallpaper_opacity;
      float menu_framebuffer_opacity;
      float menu_footer_opacity;
      float menu_header_opacity;
      float menu_ticker_speed;
      float audio_max_timing_skew;
      float audio_volume;
      float audio_mixer_volume;
      float input_overlay_opacity;
      float input_overlay_scale;
      float slowmotion_ratio;
      float fastforward_ratio;
      float audio_rate_control_delta;
      // The share of an axis's travel that counts as pressed.
      float input_axis_threshold;
   } floats;

   struct settings_ints
   {
      int32_t netplay_check_frames;
      int32_t state_slot;
      int32_t audio_wasapi_sh_buffer_length;
      int32_t crt_switch_center_adjust;
   } ints;

   struct settings_uints
   {
      uint32_t audio_out_rate;
      uint32_t audio_block_frames;
      uint32_t audio_latency;
      uint32_t audio_resampler_quality;
      uint32_t input_turbo_period;
      uint32_t input_duty_cycle;
      uint32_t input_bind_timeout;
      uint32_t input_bind_hold;
      uint32_t input_menu_toggle_gamepad_combo;
      uint32_t keyboard_gamepad_mapping_type;
      uint32_t input_poll_type_behavior;
      uint32_t netplay_ip_port;
      uint32_t netplay_input_latency_frames_min;
      uint32_t netplay_input_latency_frames_range;
      uint32_t netplay_share_digital;
      uint32_t netplay_share_analog;
      uint32_t bundle_assets_extract_version_current;
      uint32_t bundle_assets_extract_last_version;
      uint32_t content_history_size;
      uint32_t kelora_log_level;
      uint32_t rewind_granularity;
      uint32_t rewind_buffer_size_step;
      uint32_t autosave_interval;
      uint32_t network_cmd_port;
      uint32_t video_window_opacity;
      uint32_t crt_switch_resolution;
      uint32_t crt_switch_resolution_super;
      uint32_t video_monitor_index;
      uint32_t video_fullscreen_x;
      uint32_t video_fullscreen_y;
      uint32_t video_max_swapchain_images;
      uint32_t video_swap_interval;
      uint32_t video_hard_sync_frames;
      uint32_t video_frame_delay;
      uint32_t aspect_ratio_index;
      uint32_t video_rotation;
      uint32_t screen_orientation;
      uint32_t video_msg_bgcolor_red;
      uint32_t video_msg_bgcolor_green;
      uint32_t video_msg_bgcolor_blue;
      uint32_t video_stream_port;
      uint32_t video_record_quality;
      uint32_t video_stream_quality;
      uint32_t video_record_scale_factor;
      uint32_t video_stream_scale_factor;
      uint32_t menu_timedate_style;
      uint32_t menu_thumbnails;
      uint32_t menu_left_thumbnails;
      uint32_t kgui_thumbnail_downscaler;
      uint32_t dpi_override_value;
      uint32_t kgui_menu_color_theme;
      uint32_t xmb_layout;
      uint32_t menu_shader_pipeline;
      uint32_t xmb_scale_factor;
      uint32_t xmb_alpha_factor;
      uint32_t xmb_theme;
      uint32_t xmb_menu_color_theme;
      uint32_t materialui_menu_color_theme;
      uint32_t menu_font_color_red;
      uint32_t menu_font_color_green;
      uint32_t menu_font_color_blue;
      uint32_t kgui_internal_upscale_level;
      uint32_t menu_ticker_type;
      uint32_t input_overlay_show_physical_inputs_port;
      // Per user or port 0..15; their keys count users and ports from 1.
      uint32_t input_joypad_map[SETTINGS_MAX_USERS];       // "input_player%u_joypad_index"
      uint32_t input_port_device[SETTINGS_MAX_USERS];      // "input_device_p%u": saved, never read back
      uint32_t input_mouse_index[SETTINGS_MAX_USERS];      // "input_player%u_mouse_index"
      uint32_t input_kelora_device[SETTINGS_MAX_USERS];    // "input_kelora_device_p%u"
      uint32_t input_analog_dpad_mode[SETTINGS_MAX_USERS]; // "input_player%u_analog_dpad_mode"
      // The input side's remap tables.
      uint32_t input_keymapper_ids[SETTINGS_MAX_USERS][SETTINGS_REMAP_BINDS];
      uint32_t input_remap_ids[SETTINGS_MAX_USERS][SETTINGS_REMAP_BINDS];
      // "led%u_map" from 1; 0xFFFFFFFF (-1) is unmapped.
      uint32_t led_map[SETTINGS_MAX_LEDS];
      uint32_t run_ahead_frames;
      uint32_t midi_volume;
      uint32_t streaming_mode;
      uint32_t video_windowed_position_x;
      uint32_t video_windowed_position_y;
      uint32_t video_windowed_position_width;
      uint32_t video_windowed_position_height;
      uint32_t video_record_threads;
      // How many frames the menu lets pass before it reads input again;
      // edited in the menu, never loaded or saved.
      uint32_t input_block_timeout;
      uint32_t network_remote_base_port; // edited in the menu, never loaded or saved
   } uints;

   struct settings_sizes
   {
      uint32_t rewind_buffer_size;
   } sizes;

   struct settings_arrays
   {
      char video_driver[32];
      char record_driver[32];
      char camera_driver[32];
      char wifi_driver[32];
      char led_driver[32];
      char location_driver[32];
      char menu_driver[32];
      char cheevos_username[32];
      char cheevos_password[32];
      char cheevos_token[32];
      char video_context_driver[32];
      char audio_driver[32];
      char audio_resampler[32];
      char input_driver[32];
      char input_joypad_driver[32];
      char midi_driver[32];
      char input_keyboard_layout[64];
      char audio_device[255];
      char camera_device[255];
      char playlist_names[4096];
      char playlist_cores[4096];
      char bundle_assets_src_path[4096];
      char bundle_assets_dst_path[4096];
      char bundle_assets_dst_path_subdir[4096];
      char netplay_mitm_server[255];
      char midi_input[32];
      char midi_output[32];
      char youtube_stream_key[4096];
      char twitch_stream_key[4096]; // edited in the menu, never loaded or saved
      char discord_app_id[4096];
   } arrays;

   struct settings_paths
   {
      char netplay_nickname[32];
      char netplay_password[128];
      char netplay_spectate_password[128];
      char netplay_ip_address[255];
      char core_updater_buildbot_url[255];
      char core_updater_buildbot_assets_url[255];
      char cheevos_service_url[255]; // the achievements service's base URL
      char cheevos_badge_url[255];   // where its badge pictures are
      char browse_url[4096];         // edited in the menu, never loaded or saved
      char xmb_font[4096];
      char content_show_settings_password[4096];
      char kiosk_mode_password[4096];
      char cheat_database_path[4096];
      char content_database_path[4096];
      char input_overlay[4096];
      char video_record_config[4096];
      char video_stream_config[4096];
      char video_stream_url[8192];
      char menu_wallpaper[4096];
      char audio_dsp_plugin[4096];
      char video_filter[4096];
      char core_options_path[4096];
      char content_history_path[4096];
      char content_favorites_path[4096];
      char content_music_history_path[4096];
      char content_image_history_path[4096];
      char content_video_history_path[4096];
      char content_runtime_path[4096];
      char kelora_info_path[4096];
      char video_shader[4096];
      char video_font_path[4096];
      char kgui_menu_theme_preset[4096];
      char audio_filter_dir[4096];
      char joypad_autoconfig_dir[4096];
      char video_filter_dir[4096];
      char video_shader_dir[4096];
      char content_history_dir[4096];
      char kelora_directory[4096];
      char cursor_directory[4096];
      char input_remapping_directory[4096];
      char overlay_directory[4096];
      char resampler_directory[4096];
      char screenshot_directory[4096];
      char system_directory[4096];
      char cache_directory[4096];
      char playlist_directory[4096];
      char core_assets_directory[4096];
      char assets_directory[4096];
      char dynamic_wallpapers_directory[4096];
      char thumbnails_directory[4096];
      char kgui_config_directory[4096];
      char kgui_browser_directory[4096];
      char streaming_title[4096]; // edited in the menu, never loaded or saved
   } paths;

   bool modified;        // unsaved changes exist
   bool bundle_finished; // the asset bundle's extraction ended (never saved)

   struct settings_viewport custom_viewport;

   // The number of users the input front serves; its key follows the
   // custom viewport's in the unsigned table.
   uint32_t input_max_users;
};

// The record made by RUNLOOP_CTL_PREINIT; NULL before it and after
// RUNLOOP_CTL_DESTROY.
struct settings *config_get_ptr(void);

// A new zero-filled record in place of the old one; false (the old one
// kept) when memory runs out.
bool config_settings_alloc(void);
void config_settings_free(void);

// No application of ours is registered with that service.
#define CONFIG_DEFAULT_DISCORD_APP_ID ""

// One row of a key table. The tables are built fresh for the record an
// operation works on, walked once and freed; loading, saving, defaults and
// the override writer all go through them. Which union member is live
// depends on the table: b, f, i and u for the boolean, float, signed and
// unsigned tables (u also for the size table), s for strings and paths.
struct settings_key_row
{
   const char *key;
   union
   {
      bool *b;
      float *f;
      int32_t *i;
      uint32_t *u;
      char *s;
   } target;
   // Booleans, numbers, sizes: config_set_defaults writes def into the
   // target. Paths: an empty value is saved as the word "default".
   // Strings: not consulted.
   uint8_t has_default;
   union
   {
      bool b;
      float f;
      int32_t i;
      uint32_t u;
      const char *s; // strings: never read; paths: always NULL
   } def;
   // Strings and paths: 1 when the generic load loop reads the key, 0 when
   // the load handles it itself or not at all; 0 in the other tables.
   uint8_t handle;
   // The command-line override mark (enum override_kind, 0 none) that
   // keeps the key out of the saved file while it is set; 0 for paths.
   uint32_t override_kind;
   // Strings and paths: capacity of the target, terminator included.
   size_t size;
   // Strings and paths: a secret (password, token, stream key). Its value
   // is stored protected, never expanded or abbreviated as a path, and
   // never logged.
   uint8_t credential;
};

// Each builder binds its rows to the given record (and to the globals of
// the keys that live outside it). *count holds a capacity on entry, at
// least the number of rows the table has; a smaller one is raised to it.
// The result has capacity + 1 zero-filled rows, the caller frees it with
// free(); *count becomes the number of rows. NULL, with *count unchanged,
// when memory runs out.
struct settings_key_row *config_build_bool_table(struct settings *s, unsigned *count);
struct settings_key_row *config_build_float_table(struct settings *s, unsigned *count);
struct settings_key_row *config_build_int_table(struct settings *s, unsigned *count);
struct settings_key_row *config_build_uint_table(struct settings *s, unsigned *count);
struct settings_key_row *config_build_size_table(struct settings *s, unsigned *count);
struct settings_key_row *config_build_array_table(struct settings *s, unsigned *count);
struct settings_key_row *config_build_path_table(struct settings *s, unsigned *count);

// True for the key of a string or path row marked as a credential.
bool config_key_is_credential(const char *key);

// Row counts of the seven tables.
enum
{
   SETTINGS_BOOL_KEYS = 204,
   SETTINGS_FLOAT_KEYS = 22,
   SETTINGS_INT_KEYS = 4,
   SETTINGS_UINT_KEYS = 78,
   SETTINGS_SIZE_KEYS = 1,
   SETTINGS_STRING_KEYS = 29,
   SETTINGS_PATH_KEYS = 55
};

// Puts the record and the key-bound globals into their built-in state
// from the platform's defaults (config/configuration_defaults.h), which
// the platform fills first; they are kept for the loads and the settings
// list that follow. The input binds' built-in state is the start-up's
// to set (input_config_reset and the resets beside it).
struct frontend_defaults;
void config_set_defaults(struct frontend_defaults *defaults);

// What the word "default" names as the value of the path setting key: the
// platform's default folder, expanded, into out (size bytes); empty where
// the platform has none. False (out empty) for a key that takes no such
// word.
bool config_default_path(const char *key, char *out, size_t size);

// Default driver idents for the menu's settings list.
const char *config_get_default_video(void);
const char *config_get_default_audio(void);
const char *config_get_default_audio_resampler(void);
const char *config_get_default_input(void);
const char *config_get_default_joypad(void);
// Camera, location, wifi, record and MIDI.
const char *config_get_default_null_driver(void);
// The platform's menu driver when it named one, else "xmb".
const char *config_get_default_menu(void);
// The platform's overlay default when it set one, else true.
bool config_get_default_overlay_flag(void);
// The core updater's and the assets' download addresses.
const char *config_get_default_core_updater_url(void);
const char *config_get_default_assets_url(void);

#endif
