/*
 * Builds the tables that tie configuration keys to the variables holding their values, one builder
 * per group of settings, and answers whether a key's value is a secret. A builder gets a zeroed
 * array from config_table_new, appends rows through the config_row_ helpers, stores the number of
 * rows in *count and returns the array, which the caller frees. Rows hold addresses into the
 * record passed in, so a table is of use only while that record lives. Building records addresses,
 * sizes, defaults and marks, and leaves the settings themselves untouched.
 * config_key_is_credential builds two of the tables once and remembers their marked keys.
 */
#include "config/configuration.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "messages/msg_hash.h"
#include "run/paths.h"
#include "run/run_state.h"

// Rows are appended in a fixed order, so that two tables built for two
// records pair up row by row.
struct config_table
{
   // Allocated with one row more than the capacity. A builder returns this pointer and lets the
   // rest of the struct go, so ownership passes to its caller, who releases the array with free.
   struct settings_key_row *rows;
   // Rows appended so far, which is also the index of the next free one. A builder copies it to
   // *count at the end, so the caller learns how many rows are filled and not how many were
   // allocated.
   unsigned count;
};

// Claims the next row and sets its key; the typed helpers below start with it. The capacity is not
// checked here: the room comes from config_table_new, so a builder that gains a row needs a
// SETTINGS_ count that covers it. The key is stored as a pointer and has to outlive the table; the
// builders pass string literals, which last for the whole run.
static struct settings_key_row *config_row(struct config_table *t, const char *key)
{
   // The index is used before it is raised: with count at 0 the first row is rows[0] and count
   // becomes 1. Fields that a helper does not assign keep the zero they got from calloc.
   struct settings_key_row *row = &t->rows[t->count++];
   row->key = key;
   return row;
}

// Fills a row for an on/off setting. has_default tells whether def counts as a built-in value, but
// def is stored in both cases. Code that reads def.b therefore has to look at has_default first,
// or it would take the filler of a row such as "filter_by_current_core" for a real default.
static void config_row_bool(struct config_table *t, const char *key, bool *target, bool has_default, bool def,
                            uint32_t override_kind)
{
   struct settings_key_row *row = config_row(t, key);
   row->target.b = target;
   row->has_default = has_default;
   row->def.b = def;
   row->override_kind = override_kind;
}

// The float counterpart of config_row_bool, without a parameter for override_kind. The field keeps
// the zero of the fresh row, which is the value that most bool and integer rows pass explicitly.
static void config_row_float(struct config_table *t, const char *key, float *target, bool has_default, float def)
{
   struct settings_key_row *row = config_row(t, key);
   row->target.f = target;
   row->has_default = has_default;
   row->def.f = def;
}

// Fills a row for a signed 32-bit setting, using the i members of target and def. None of the
// helpers records a type in the row, so whoever walks a table has to know which builder made it
// and pick the matching member.
static void config_row_int(struct config_table *t, const char *key, int32_t *target, bool has_default, int32_t def,
                           uint32_t override_kind)
{
   struct settings_key_row *row = config_row(t, key);
   row->target.i = target;
   row->has_default = has_default;
   row->def.i = def;
   row->override_kind = override_kind;
}

// Serves both the uint table and the size table, since rewind_buffer_size is a uint32_t too. Rows
// from either are read through target.u and def.u.
static void config_row_uint(struct config_table *t, const char *key, uint32_t *target, bool has_default, uint32_t def,
                            uint32_t override_kind)
{
   struct settings_key_row *row = config_row(t, key);
   row->target.u = target;
   row->has_default = has_default;
   row->def.u = def;
   row->override_kind = override_kind;
}

// Fills a row for a text buffer of size bytes; a buffer of 32 holds at most 31 characters and the
// terminator. Unlike the other helpers it does not set has_default, which stays false even where
// def is given: for these rows a default shows itself as a def.s that is not NULL. credential
// marks a secret value, and config_key_is_credential collects those marks.
static void config_row_string(struct config_table *t, const char *key, char *target, size_t size, bool credential,
                              const char *def = NULL)
{
   struct settings_key_row *row = config_row(t, key);
   row->target.s = target;
   row->size = size;
   // Kept as a pointer without a copy, so the text has to live at least as long as the table. A
   // call that leaves out def stores NULL.
   row->def.s = def;
   // Fixed at 1 for string rows, while config_row_path lets the caller choose. A string setting
   // that needs 0 would need a parameter here.
   row->handle = 1;
   row->credential = credential;
}

// Fills a row for a text buffer of the path group. It does set has_default, but it takes no
// default text and leaves def.s as NULL. A true has_default therefore comes without a value in the
// row, and code that copied def.s on the strength of the flag alone would follow a NULL pointer.
// handle is 0 in three rows of the path table and 1 in the others.
static void config_row_path(struct config_table *t, const char *key, char *target, size_t size, bool has_default,
                            uint8_t handle, bool credential)
{
   struct settings_key_row *row = config_row(t, key);
   row->target.s = target;
   row->size = size;
   row->has_default = has_default;
   row->handle = handle;
   row->credential = credential;
}

// capacity + 1 zeroed rows, the capacity raised to the table's row count
// so that a caller's short count cannot make the builder write past the end.
static bool config_table_new(struct config_table *t, unsigned capacity, unsigned rows)
{
   // capacity is what the caller asked for in *count, rows is the builder's own SETTINGS_ figure,
   // and the larger one wins. With rows at 4, a caller's 0 becomes 4 and a caller's 10 stays 10.
   if (capacity < rows)
      capacity = rows;
   // The cast makes the addition happen in size_t, so where that is wider than unsigned the
   // largest capacity does not wrap to 0. The extra row is not filled as long as a builder stays
   // within the capacity; its key stays NULL and marks the end, so a loop can run until row->key
   // is NULL without knowing the count. The zeroing also supplies the fields that the helpers
   // skip.
   t->rows = (struct settings_key_row *)calloc((size_t)capacity + 1, sizeof(*t->rows));
   // The builders declare t without initialising it, so count has to be zeroed before config_row
   // first uses it as an index.
   t->count = 0;
   // On false the builder returns NULL at once and leaves *count as the caller set it. The caller
   // has to test the returned pointer; the count does not show the failure.
   return t->rows != NULL;
}

// Builds the table of on/off settings for the record s. On entry *count is the room the caller
// wants and has to be set; on return it is the number of rows appended. The calls are
// unconditional and have to stay so: a row added under a condition that can differ between two
// calls would shift the rows behind it, and the tables of two records would no longer pair up by
// index. A new setting needs its member in s->bools, a row here and a SETTINGS_BOOL_KEYS that
// covers it.
struct settings_key_row *config_build_bool_table(struct settings *s, unsigned *count)
{
   struct config_table t;
   if (!config_table_new(&t, *count, SETTINGS_BOOL_KEYS))
      return NULL;
   // The last three arguments are has_default, def and override_kind: this setting has a default,
   // and the default is off. The next row differs in def, which is on. Both flags are bool and
   // stand side by side, so the compiler accepts them in the wrong order; swapped here, they would
   // turn "off by default" into "no default".
   config_row_bool(&t, "video_fullscreen", &s->bools.video_fullscreen, true, false, 0);
   config_row_bool(&t, "video_windowed_fullscreen", &s->bools.video_windowed_fullscreen, true, true, 0);
   config_row_bool(&t, "video_vsync", &s->bools.video_vsync, true, true, 0);
   config_row_bool(&t, "video_adaptive_vsync", &s->bools.video_adaptive_vsync, true, false, 0);
   config_row_bool(&t, "video_hard_sync", &s->bools.video_hard_sync, true, false, 0);
   config_row_bool(&t, "video_black_frame_insertion", &s->bools.video_black_frame_insertion, true, false, 0);
   config_row_bool(&t, "video_smooth", &s->bools.video_smooth, true, true, 0);
   config_row_bool(&t, "video_force_aspect", &s->bools.video_force_aspect, true, true, 0);
   config_row_bool(&t, "video_crop_overscan", &s->bools.video_crop_overscan, true, true, 0);
   config_row_bool(&t, "video_aspect_ratio_auto", &s->bools.video_aspect_ratio_auto, true, false, 0);
   config_row_bool(&t, "video_scale_integer", &s->bools.video_scale_integer, true, false, 0);
   config_row_bool(&t, "video_shader_enable", &s->bools.video_shader_enable, true, false, 0);
   config_row_bool(&t, "video_shader_watch_files", &s->bools.video_shader_watch_files, true, false, 0);
   config_row_bool(&t, "video_font_enable", &s->bools.video_font_enable, true, true, 0);
   config_row_bool(&t, "video_disable_composition", &s->bools.video_disable_composition, true, false, 0);
   config_row_bool(&t, "video_post_filter_record", &s->bools.video_post_filter_record, true, false, 0);
   config_row_bool(&t, "video_gpu_record", &s->bools.video_gpu_record, true, false, 0);
   config_row_bool(&t, "video_gpu_screenshot", &s->bools.video_gpu_screenshot, true, true, 0);
   config_row_bool(&t, "video_allow_rotate", &s->bools.video_allow_rotate, true, true, 0);
   config_row_bool(&t, "video_shared_context", &s->bools.video_shared_context, true, false, 0);
   config_row_bool(&t, "video_force_srgb_disable", &s->bools.video_force_srgb_disable, true, false, 0);
   config_row_bool(&t, "fps_show", &s->bools.fps_show, true, false, 0);
   config_row_bool(&t, "statistics_show", &s->bools.statistics_show, true, false, 0);
   config_row_bool(&t, "framecount_show", &s->bools.framecount_show, true, false, 0);
   config_row_bool(&t, "memory_show", &s->bools.memory_show, true, false, 0);
   config_row_bool(&t, "video_msg_bgcolor_enable", &s->bools.video_msg_bgcolor_enable, true, false, 0);
   config_row_bool(&t, "audio_enable", &s->bools.audio_enable, true, true, 0);
   config_row_bool(&t, "audio_enable_menu", &s->bools.audio_enable_menu, true, false, 0);
   config_row_bool(&t, "audio_enable_menu_ok", &s->bools.audio_enable_menu_ok, true, false, 0);
   config_row_bool(&t, "audio_enable_menu_cancel", &s->bools.audio_enable_menu_cancel, true, false, 0);
   config_row_bool(&t, "audio_enable_menu_notice", &s->bools.audio_enable_menu_notice, true, false, 0);
   config_row_bool(&t, "audio_enable_menu_bgm", &s->bools.audio_enable_menu_bgm, true, false, 0);
   config_row_bool(&t, "audio_sync", &s->bools.audio_sync, true, true, 0);
   config_row_bool(&t, "audio_rate_control", &s->bools.audio_rate_control, true, true, 0);
   config_row_bool(&t, "audio_wasapi_exclusive_mode", &s->bools.audio_wasapi_exclusive_mode, true, true, 0);
   config_row_bool(&t, "audio_wasapi_float_format", &s->bools.audio_wasapi_float_format, true, false, 0);
   config_row_bool(&t, "input_remap_binds_enable", &s->bools.input_remap_binds_enable, true, true, 0);
   config_row_bool(&t, "input_autodetect_enable", &s->bools.input_autodetect_enable, true, true, 0);
   // The platform may choose otherwise (config_set_defaults).
   config_row_bool(&t, "input_overlay_enable", &s->bools.input_overlay_enable, true, true, 0);
   config_row_bool(&t, "input_overlay_enable_autopreferred", &s->bools.input_overlay_enable_autopreferred, true, true,
                   0);
   config_row_bool(&t, "input_overlay_hide_in_menu", &s->bools.input_overlay_hide_in_menu, true, true, 0);
   config_row_bool(&t, "input_overlay_show_physical_inputs", &s->bools.input_overlay_show_physical_inputs, true, false,
                   0);
   config_row_bool(&t, "input_descriptor_label_show", &s->bools.input_descriptor_label_show, true, true, 0);
   config_row_bool(&t, "input_descriptor_hide_unbound", &s->bools.input_descriptor_hide_unbound, true, false, 0);
   config_row_bool(&t, "all_users_control_menu", &s->bools.all_users_control_menu, true, false, 0);
   config_row_bool(&t, "menu_swap_ok_cancel_buttons", &s->bools.menu_swap_ok_cancel_buttons, true, true, 0);
   config_row_bool(&t, "keyboard_gamepad_enable", &s->bools.keyboard_gamepad_enable, true, true, 0);
   // has_default is false, so the false after it merely fills the parameter. The same goes for
   // "kgui_show_start_screen", "netplay_start_as_spectator", "ui_companion_toggle" and
   // "builtin_mediaplayer_enable"; for these five the table gives no starting value.
   config_row_bool(&t, "filter_by_current_core", &s->bools.filter_by_current_core, false, false, 0);
   config_row_bool(&t, "kgui_show_start_screen", &s->bools.kgui_show_start_screen, false, false, 0);
   config_row_bool(&t, "menu_pause_kelora", &s->bools.menu_pause_kelora, true, true, 0);
   config_row_bool(&t, "menu_timedate_enable", &s->bools.menu_timedate_enable, true, true, 0);
   config_row_bool(&t, "menu_battery_level_enable", &s->bools.menu_battery_level_enable, true, true, 0);
   config_row_bool(&t, "menu_core_enable", &s->bools.menu_core_enable, true, true, 0);
   config_row_bool(&t, "menu_show_sublabels", &s->bools.menu_show_sublabels, true, false, 0);
   config_row_bool(&t, "menu_dynamic_wallpaper_enable", &s->bools.menu_dynamic_wallpaper_enable, true, false, 0);
   config_row_bool(&t, "menu_mouse_enable", &s->bools.menu_mouse_enable, true, true, 0);
   config_row_bool(&t, "menu_pointer_enable", &s->bools.menu_pointer_enable, true, false, 0);
   config_row_bool(&t, "menu_navigation_wraparound_enable", &s->bools.menu_navigation_wraparound_enable, true, true, 0);
   config_row_bool(&t, "menu_navigation_browser_filter_supported_extensions_enable",
                   &s->bools.menu_navigation_browser_filter_supported_extensions_enable, true, true, 0);
   config_row_bool(&t, "dpi_override_enable", &s->bools.dpi_override_enable, true, false, 0);
   config_row_bool(&t, "menu_show_advanced_settings", &s->bools.menu_show_advanced_settings, true, false, 0);
   config_row_bool(&t, "menu_throttle_framerate", &s->bools.menu_throttle_framerate, true, true, 0);
   config_row_bool(&t, "menu_linear_filter", &s->bools.menu_linear_filter, true, true, 0);
   config_row_bool(&t, "menu_horizontal_animation", &s->bools.menu_horizontal_animation, true, true, 0);
   config_row_bool(&t, "menu_show_online_updater", &s->bools.menu_show_online_updater, true, true, 0);
   config_row_bool(&t, "menu_show_core_updater", &s->bools.menu_show_core_updater, true, true, 0);
   config_row_bool(&t, "menu_show_load_core", &s->bools.menu_show_load_core, true, true, 0);
   config_row_bool(&t, "menu_show_load_content", &s->bools.menu_show_load_content, true, true, 0);
   config_row_bool(&t, "menu_show_information", &s->bools.menu_show_information, true, true, 0);
   config_row_bool(&t, "menu_show_configurations", &s->bools.menu_show_configurations, true, true, 0);
   config_row_bool(&t, "menu_show_help", &s->bools.menu_show_help, true, true, 0);
   config_row_bool(&t, "menu_show_quit_vantoro", &s->bools.menu_show_quit_vantoro, true, true, 0);
   config_row_bool(&t, "menu_show_reboot", &s->bools.menu_show_reboot, true, true, 0);
   config_row_bool(&t, "menu_show_shutdown", &s->bools.menu_show_shutdown, true, true, 0);
   config_row_bool(&t, "menu_show_latency", &s->bools.menu_show_latency, true, true, 0);
   config_row_bool(&t, "menu_show_rewind", &s->bools.menu_show_rewind, true, true, 0);
   config_row_bool(&t, "menu_show_overlays", &s->bools.menu_show_overlays, true, true, 0);
   config_row_bool(&t, "materialui_icons_enable", &s->bools.materialui_icons_enable, true, true, 0);
   config_row_bool(&t, "kgui_background_filler_thickness_enable", &s->bools.kgui_background_filler_thickness_enable,
                   true, true, 0);
   config_row_bool(&t, "kgui_border_filler_thickness_enable", &s->bools.kgui_border_filler_thickness_enable, true, true,
                   0);
   config_row_bool(&t, "kgui_border_filler_enable", &s->bools.kgui_border_filler_enable, true, true, 0);
   config_row_bool(&t, "menu_kgui_lock_aspect", &s->bools.menu_kgui_lock_aspect, true, false, 0);
   config_row_bool(&t, "xmb_shadows_enable", &s->bools.xmb_shadows_enable, true, true, 0);
   config_row_bool(&t, "xmb_vertical_thumbnails", &s->bools.xmb_vertical_thumbnails, true, false, 0);
   config_row_bool(&t, "content_show_settings", &s->bools.content_show_settings, true, true, 0);
   config_row_bool(&t, "content_show_favorites", &s->bools.content_show_favorites, true, true, 0);
   config_row_bool(&t, "content_show_images", &s->bools.content_show_images, true, true, 0);
   config_row_bool(&t, "content_show_music", &s->bools.content_show_music, true, true, 0);
   config_row_bool(&t, "content_show_netplay", &s->bools.content_show_netplay, true, true, 0);
   config_row_bool(&t, "content_show_history", &s->bools.content_show_history, true, true, 0);
   config_row_bool(&t, "content_show_add", &s->bools.content_show_add, true, true, 0);
   config_row_bool(&t, "content_show_playlists", &s->bools.content_show_playlists, true, true, 0);
   config_row_bool(&t, "menu_use_preferred_system_color_theme", &s->bools.menu_use_preferred_system_color_theme, true,
                   false, 0);
   config_row_bool(&t, "menu_unified_controls", &s->bools.menu_unified_controls, true, false, 0);
   config_row_bool(&t, "quick_menu_show_take_screenshot", &s->bools.quick_menu_show_take_screenshot, true, true, 0);
   config_row_bool(&t, "quick_menu_show_save_load_state", &s->bools.quick_menu_show_save_load_state, true, true, 0);
   config_row_bool(&t, "quick_menu_show_undo_save_load_state", &s->bools.quick_menu_show_undo_save_load_state, true,
                   true, 0);
   config_row_bool(&t, "quick_menu_show_add_to_favorites", &s->bools.quick_menu_show_add_to_favorites, true, true, 0);
   config_row_bool(&t, "quick_menu_show_start_recording", &s->bools.quick_menu_show_start_recording, true, true, 0);
   config_row_bool(&t, "quick_menu_show_start_streaming", &s->bools.quick_menu_show_start_streaming, true, true, 0);
   config_row_bool(&t, "quick_menu_show_reset_core_association", &s->bools.quick_menu_show_reset_core_association, true,
                   true, 0);
   config_row_bool(&t, "quick_menu_show_options", &s->bools.quick_menu_show_options, true, true, 0);
   config_row_bool(&t, "quick_menu_show_controls", &s->bools.quick_menu_show_controls, true, true, 0);
   config_row_bool(&t, "quick_menu_show_cheats", &s->bools.quick_menu_show_cheats, true, true, 0);
   config_row_bool(&t, "quick_menu_show_shaders", &s->bools.quick_menu_show_shaders, true, true, 0);
   config_row_bool(&t, "quick_menu_show_save_core_overrides", &s->bools.quick_menu_show_save_core_overrides, true, true,
                   0);
   config_row_bool(&t, "quick_menu_show_save_game_overrides", &s->bools.quick_menu_show_save_game_overrides, true, true,
                   0);
   config_row_bool(&t, "quick_menu_show_save_content_dir_overrides",
                   &s->bools.quick_menu_show_save_content_dir_overrides, true, true, 0);
   config_row_bool(&t, "quick_menu_show_information", &s->bools.quick_menu_show_information, true, true, 0);
   config_row_bool(&t, "quick_menu_show_recording", &s->bools.quick_menu_show_recording, true, true, 0);
   config_row_bool(&t, "quick_menu_show_streaming", &s->bools.quick_menu_show_streaming, true, true, 0);
   config_row_bool(&t, "kiosk_mode_enable", &s->bools.kiosk_mode_enable, true, false, 0);
   config_row_bool(&t, "crt_switch_resolution_use_custom_refresh_rate",
                   &s->bools.crt_switch_resolution_use_custom_refresh_rate, true, false, 0);
   config_row_bool(&t, "netplay_public_announce", &s->bools.netplay_public_announce, true, true, 0);
   config_row_bool(&t, "netplay_start_as_spectator", &s->bools.netplay_start_as_spectator, false, false, 0);
   config_row_bool(&t, "netplay_allow_slaves", &s->bools.netplay_allow_slaves, true, true, 0);
   config_row_bool(&t, "netplay_require_slaves", &s->bools.netplay_require_slaves, true, false, 0);
   // The 9 is the override_kind, the one value other than 0 among the bool rows; "netplay_ip_port"
   // has 8 and "netplay_check_frames" has 10. The three numbers differ, so each picks out a single
   // setting, and a row copied from this one must not carry the 9 along.
   config_row_bool(&t, "netplay_stateless_mode", &s->bools.netplay_stateless_mode, true, false, 9);
   config_row_bool(&t, "netplay_nat_traversal", &s->bools.netplay_nat_traversal, true, true, 0);
   config_row_bool(&t, "netplay_use_mitm_server", &s->bools.netplay_use_mitm_server, true, false, 0);
   // The sixteen request flags are separate members, each with its own row and numbered from 1.
   // Key and member have to carry the same number: a pair such as key p3 with member p4 compiles,
   // and then ties the key to another user's flag.
   config_row_bool(&t, "netplay_request_device_p1", &s->bools.netplay_request_device_p1, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p2", &s->bools.netplay_request_device_p2, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p3", &s->bools.netplay_request_device_p3, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p4", &s->bools.netplay_request_device_p4, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p5", &s->bools.netplay_request_device_p5, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p6", &s->bools.netplay_request_device_p6, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p7", &s->bools.netplay_request_device_p7, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p8", &s->bools.netplay_request_device_p8, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p9", &s->bools.netplay_request_device_p9, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p10", &s->bools.netplay_request_device_p10, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p11", &s->bools.netplay_request_device_p11, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p12", &s->bools.netplay_request_device_p12, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p13", &s->bools.netplay_request_device_p13, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p14", &s->bools.netplay_request_device_p14, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p15", &s->bools.netplay_request_device_p15, true, false, 0);
   config_row_bool(&t, "netplay_request_device_p16", &s->bools.netplay_request_device_p16, true, false, 0);
   config_row_bool(&t, "core_updater_auto_extract_archive", &s->bools.core_updater_auto_extract_archive, true, true, 0);
   config_row_bool(&t, "ui_menubar_enable", &s->bools.ui_menubar_enable, true, true, 0);
   config_row_bool(&t, "suspend_screensaver_enable", &s->bools.suspend_screensaver_enable, true, true, 0);
   config_row_bool(&t, "ui_companion_start_on_boot", &s->bools.ui_companion_start_on_boot, true, true, 0);
   config_row_bool(&t, "ui_companion_enable", &s->bools.ui_companion_enable, true, false, 0);
   config_row_bool(&t, "ui_companion_toggle", &s->bools.ui_companion_toggle, false, false, 0);
   config_row_bool(&t, "desktop_menu_enable", &s->bools.desktop_menu_enable, true, true, 0);
   config_row_bool(&t, "cheevos_enable", &s->bools.cheevos_enable, true, false, 0);
   config_row_bool(&t, "cheevos_test_unofficial", &s->bools.cheevos_test_unofficial, true, false, 0);
   config_row_bool(&t, "cheevos_hardcore_mode_enable", &s->bools.cheevos_hardcore_mode_enable, true, false, 0);
   config_row_bool(&t, "cheevos_leaderboards_enable", &s->bools.cheevos_leaderboards_enable, true, false, 0);
   config_row_bool(&t, "cheevos_badges_enable", &s->bools.cheevos_badges_enable, true, false, 0);
   config_row_bool(&t, "cheevos_verbose_enable", &s->bools.cheevos_verbose_enable, true, false, 0);
   config_row_bool(&t, "cheevos_auto_screenshot", &s->bools.cheevos_auto_screenshot, true, false, 0);
   config_row_bool(&t, "camera_allow", &s->bools.camera_allow, true, false, 0);
   config_row_bool(&t, "location_allow", &s->bools.location_allow, true, false, 0);
   config_row_bool(&t, "builtin_mediaplayer_enable", &s->bools.builtin_mediaplayer_enable, false, false, 0);
   config_row_bool(&t, "builtin_imageviewer_enable", &s->bools.builtin_imageviewer_enable, true, true, 0);
   config_row_bool(&t, "bundle_assets_extract_enable", &s->bools.bundle_assets_extract_enable, true, false, 0);
   config_row_bool(&t, "discord_allow", &s->bools.discord_allow, true, false, 0);
   config_row_bool(&t, "threaded_data_runloop_enable", &s->bools.threaded_data_runloop_enable, true, true, 0);
   config_row_bool(&t, "core_set_supports_no_game_enable", &s->bools.core_set_supports_no_game_enable, true, true, 0);
   config_row_bool(&t, "auto_screenshot_filename", &s->bools.auto_screenshot_filename, true, true, 0);
   config_row_bool(&t, "history_list_enable", &s->bools.history_list_enable, true, true, 0);
   config_row_bool(&t, "playlist_entry_remove", &s->bools.playlist_entry_remove, true, true, 0);
   config_row_bool(&t, "playlist_entry_rename", &s->bools.playlist_entry_rename, true, true, 0);
   config_row_bool(&t, "rewind_enable", &s->bools.rewind_enable, true, false, 0);
   config_row_bool(&t, "vrr_runloop_enable", &s->bools.vrr_runloop_enable, true, false, 0);
   config_row_bool(&t, "apply_cheats_after_toggle", &s->bools.apply_cheats_after_toggle, true, false, 0);
   config_row_bool(&t, "apply_cheats_after_load", &s->bools.apply_cheats_after_load, true, false, 0);
   config_row_bool(&t, "run_ahead_enabled", &s->bools.run_ahead_enabled, true, false, 0);
   config_row_bool(&t, "run_ahead_secondary_instance", &s->bools.run_ahead_secondary_instance, true, false, 0);
   config_row_bool(&t, "run_ahead_hide_warnings", &s->bools.run_ahead_hide_warnings, true, false, 0);
   config_row_bool(&t, "pause_nonactive", &s->bools.pause_nonactive, true, true, 0);
   config_row_bool(&t, "block_sram_overwrite", &s->bools.block_sram_overwrite, true, false, 0);
   config_row_bool(&t, "savestate_auto_index", &s->bools.savestate_auto_index, true, false, 0);
   config_row_bool(&t, "savestate_auto_save", &s->bools.savestate_auto_save, true, false, 0);
   config_row_bool(&t, "savestate_auto_load", &s->bools.savestate_auto_load, true, false, 0);
   config_row_bool(&t, "savestate_thumbnail_enable", &s->bools.savestate_thumbnail_enable, true, false, 0);
   config_row_bool(&t, "network_cmd_enable", &s->bools.network_cmd_enable, true, false, 0);
   config_row_bool(&t, "stdin_cmd_enable", &s->bools.stdin_cmd_enable, true, false, 0);
   config_row_bool(&t, "network_cmd_remote_enable", &s->bools.network_cmd_remote_enable, true, false, 0);
   config_row_bool(&t, "load_dummy_on_core_shutdown", &s->bools.load_dummy_on_core_shutdown, true, true, 0);
   config_row_bool(&t, "check_firmware_before_loading", &s->bools.check_firmware_before_loading, true, false, 0);
   config_row_bool(&t, "game_specific_options", &s->bools.game_specific_options, true, true, 0);
   config_row_bool(&t, "auto_overrides_enable", &s->bools.auto_overrides_enable, true, true, 0);
   config_row_bool(&t, "auto_remaps_enable", &s->bools.auto_remaps_enable, true, true, 0);
   config_row_bool(&t, "auto_shaders_enable", &s->bools.auto_shaders_enable, true, true, 0);
   config_row_bool(&t, "sort_savefiles_enable", &s->bools.sort_savefiles_enable, true, false, 0);
   config_row_bool(&t, "sort_savestates_enable", &s->bools.sort_savestates_enable, true, false, 0);
   // On by default, which agrees with the "true" that config_open_default puts into a newly
   // created file. Changing one of the two alone would make a fresh file and the table disagree.
   config_row_bool(&t, "config_save_on_exit", &s->bools.config_save_on_exit, true, true, 0);
   config_row_bool(&t, "show_hidden_files", &s->bools.show_hidden_files, true, false, 0);
   config_row_bool(&t, "savefiles_in_content_dir", &s->bools.savefiles_in_content_dir, true, false, 0);
   config_row_bool(&t, "savestates_in_content_dir", &s->bools.savestates_in_content_dir, true, false, 0);
   config_row_bool(&t, "screenshots_in_content_dir", &s->bools.screenshots_in_content_dir, true, false, 0);
   config_row_bool(&t, "systemfiles_in_content_dir", &s->bools.systemfiles_in_content_dir, true, false, 0);
   config_row_bool(&t, "automatically_add_content_to_playlist", &s->bools.automatically_add_content_to_playlist, true,
                   false, 0);
   config_row_bool(&t, "video_window_show_decorations", &s->bools.video_window_show_decorations, true, true, 0);
   config_row_bool(&t, "video_window_save_positions", &s->bools.video_window_save_positions, true, false, 0);
   // The row holds the stored choice only. Writing the bool through its target does not switch the
   // platform; that is the job of set_performance_mode in struct frontend_defaults, which has to
   // be called separately.
   config_row_bool(&t, "sustained_performance_mode", &s->bools.sustained_performance_mode, true, false, 0);
   config_row_bool(&t, "playlist_use_old_format", &s->bools.playlist_use_old_format, true, false, 0);
   config_row_bool(&t, "content_runtime_log", &s->bools.content_runtime_log, true, false, 0);
   config_row_bool(&t, "playlist_show_core_name", &s->bools.playlist_show_core_name, true, true, 0);
   config_row_bool(&t, "playlist_sort_alphabetical", &s->bools.playlist_sort_alphabetical, true, true, 0);
   config_row_bool(&t, "playlist_show_sublabels", &s->bools.playlist_show_sublabels, true, false, 0);
   // struct frontend_defaults has a video_threaded as well, so the false here is the table's own
   // value and the platform's record may say something else.
   config_row_bool(&t, "video_threaded", &s->bools.video_threaded, true, false, 0);
   config_row_bool(&t, "audio_mute_enable", &s->bools.audio_mute_enable, true, false, 0);
   config_row_bool(&t, "audio_mixer_mute_enable", &s->bools.audio_mixer_mute_enable, true, false, 0);
   *count = t.count;
   // If the caller asked for more room than needed, the rows behind the last setting are still
   // zeroed. The first NULL key therefore comes right after the last filled row, whatever the
   // capacity was.
   return t.rows;
}

// Builds the table of float settings under the same contract as the bool table: *count goes in as
// the wanted room and comes out as the rows filled, and a failed allocation gives NULL with *count
// unchanged. The rows carry a default but no range, so limits on a value are not part of the
// table.
struct settings_key_row *config_build_float_table(struct settings *s, unsigned *count)
{
   struct config_table t;
   if (!config_table_new(&t, *count, SETTINGS_FLOAT_KEYS))
      return NULL;
   // The one float row without a default. Its 0.0f is a filler; taken for a real value it would
   // mean a scale of zero.
   config_row_float(&t, "video_scale", &s->floats.video_scale, false, 0.0f);
   config_row_float(&t, "video_aspect_ratio", &s->floats.video_aspect_ratio, true, -1.0f);
   // struct frontend_defaults has a video_refresh_rate too, where 0 means that the platform names
   // none. The next row starts from the same number but has a member of its own, so changing one
   // default leaves the other as it is.
   config_row_float(&t, "video_refresh_rate", &s->floats.video_refresh_rate, true, 59.94006f);
   config_row_float(&t, "crt_video_refresh_rate", &s->floats.crt_video_refresh_rate, true, 59.94006f);
   config_row_float(&t, "video_font_size", &s->floats.video_font_size, true, 32.0f);
   config_row_float(&t, "video_message_pos_x", &s->floats.video_message_pos_x, true, 0.05f);
   config_row_float(&t, "video_message_pos_y", &s->floats.video_message_pos_y, true, 0.05f);
   config_row_float(&t, "video_msg_bgcolor_opacity", &s->floats.video_msg_bgcolor_opacity, true, 1.0f);
   config_row_float(&t, "menu_wallpaper_opacity", &s->floats.menu_wallpaper_opacity, true, 0.3f);
   config_row_float(&t, "menu_framebuffer_opacity", &s->floats.menu_framebuffer_opacity, true, 0.9f);
   config_row_float(&t, "menu_footer_opacity", &s->floats.menu_footer_opacity, true, 1.0f);
   config_row_float(&t, "menu_header_opacity", &s->floats.menu_header_opacity, true, 1.0f);
   config_row_float(&t, "menu_ticker_speed", &s->floats.menu_ticker_speed, true, 1.0f);
   config_row_float(&t, "audio_max_timing_skew", &s->floats.audio_max_timing_skew, true, 0.05f);
   // Here 0.0f is a real default, unlike the 0.0f of "video_scale". The number is the same in both
   // rows, and has_default is what tells them apart.
   config_row_float(&t, "audio_volume", &s->floats.audio_volume, true, 0.0f);
   config_row_float(&t, "audio_mixer_volume", &s->floats.audio_mixer_volume, true, 0.0f);
   config_row_float(&t, "input_overlay_opacity", &s->floats.input_overlay_opacity, true, 0.7f);
   config_row_float(&t, "input_overlay_scale", &s->floats.input_overlay_scale, true, 1.0f);
   config_row_float(&t, "slowmotion_ratio", &s->floats.slowmotion_ratio, true, 3.0f);
   config_row_float(&t, "fastforward_ratio", &s->floats.fastforward_ratio, true, 0.f);
   config_row_float(&t, "audio_rate_control_delta", &s->floats.audio_rate_control_delta, true, 0.005f);
   config_row_float(&t, "input_axis_threshold", &s->floats.input_axis_threshold, true, 0.5f);
   *count = t.count;
   return t.rows;
}

// Builds the table of signed settings, four rows in all, of which "state_slot" and
// "crt_switch_center_adjust" have no default. A setting that can go below zero belongs here and
// not in the uint table.
struct settings_key_row *config_build_int_table(struct settings *s, unsigned *count)
{
   struct config_table t;
   if (!config_table_new(&t, *count, SETTINGS_INT_KEYS))
      return NULL;
   // 600 is the default and 10 the override_kind. Both are plain numbers that convert to each
   // other's type, so swapping them would compile and quietly give a default of 10.
   config_row_int(&t, "netplay_check_frames", &s->ints.netplay_check_frames, true, 600, 10);
   config_row_int(&t, "state_slot", &s->ints.state_slot, false, 0, 0);
   // A default below zero needs the signed helper: passed to config_row_uint, -16 would be stored
   // as 4294967280.
   config_row_int(&t, "audio_wasapi_sh_buffer_length", &s->ints.audio_wasapi_sh_buffer_length, true, -16, 0);
   config_row_int(&t, "crt_switch_center_adjust", &s->ints.crt_switch_center_adjust, false, 0, 0);
   *count = t.count;
   return t.rows;
}

// Builds the table of unsigned settings. Most targets lie in s->uints, but the last six rows do
// not: four point into s->custom_viewport, one directly into s and one outside the record. Code
// that goes through target need not care, while code that copied or compared s->uints as a block
// would leave those six out.
struct settings_key_row *config_build_uint_table(struct settings *s, unsigned *count)
{
   struct config_table t;
   if (!config_table_new(&t, *count, SETTINGS_UINT_KEYS))
      return NULL;
   config_row_uint(&t, "audio_out_rate", &s->uints.audio_out_rate, true, 48000, 0);
   // has_default is true, so this 0 is a real default, as are the other zeros with that flag in
   // this table. The next row has the same 0 as a filler.
   config_row_uint(&t, "audio_block_frames", &s->uints.audio_block_frames, true, 0, 0);
   // The one row with a target in s->uints that has no default. The platform's record has an
   // out_latency in milliseconds, where 0 means that it is not yet known.
   config_row_uint(&t, "audio_latency", &s->uints.audio_latency, false, 0, 0);
   config_row_uint(&t, "audio_resampler_quality", &s->uints.audio_resampler_quality, true, 3, 0);
   config_row_uint(&t, "input_turbo_period", &s->uints.input_turbo_period, true, 6, 0);
   config_row_uint(&t, "input_duty_cycle", &s->uints.input_duty_cycle, true, 3, 0);
   config_row_uint(&t, "input_bind_timeout", &s->uints.input_bind_timeout, true, 5, 0);
   config_row_uint(&t, "input_bind_hold", &s->uints.input_bind_hold, true, 1, 0);
   config_row_uint(&t, "input_menu_toggle_gamepad_combo", &s->uints.input_menu_toggle_gamepad_combo, true, 0, 0);
   config_row_uint(&t, "keyboard_gamepad_mapping_type", &s->uints.keyboard_gamepad_mapping_type, true, 1, 0);
   config_row_uint(&t, "input_poll_type_behavior", &s->uints.input_poll_type_behavior, true, 2, 0);
   // 55435 is the default and 8 the override_kind. The target is 32 bits wide although port
   // numbers end at 65535, so the type of the setting does not bound the value by itself.
   config_row_uint(&t, "netplay_ip_port", &s->uints.netplay_ip_port, true, 55435, 8);
   config_row_uint(&t, "netplay_input_latency_frames_min", &s->uints.netplay_input_latency_frames_min, true, 0, 0);
   config_row_uint(&t, "netplay_input_latency_frames_range", &s->uints.netplay_input_latency_frames_range, true, 0, 0);
   config_row_uint(&t, "netplay_share_digital", &s->uints.netplay_share_digital, true, 1, 0);
   config_row_uint(&t, "netplay_share_analog", &s->uints.netplay_share_analog, true, 1, 0);
   config_row_uint(&t, "bundle_assets_extract_version_current", &s->uints.bundle_assets_extract_version_current, true,
                   0, 0);
   config_row_uint(&t, "bundle_assets_extract_last_version", &s->uints.bundle_assets_extract_last_version, true, 0, 0);
   config_row_uint(&t, "content_history_size", &s->uints.content_history_size, true, 100, 0);
   config_row_uint(&t, "kelora_log_level", &s->uints.kelora_log_level, true, 1, 0);
   config_row_uint(&t, "rewind_granularity", &s->uints.rewind_granularity, true, 1, 0);
   config_row_uint(&t, "rewind_buffer_size_step", &s->uints.rewind_buffer_size_step, true, 10, 0);
   config_row_uint(&t, "autosave_interval", &s->uints.autosave_interval, true, 10, 0);
   config_row_uint(&t, "network_cmd_port", &s->uints.network_cmd_port, true, 55355, 0);
   config_row_uint(&t, "video_window_opacity", &s->uints.video_window_opacity, true, 100, 0);
   config_row_uint(&t, "crt_switch_resolution", &s->uints.crt_switch_resolution, true, 0, 0);
   config_row_uint(&t, "crt_switch_resolution_super", &s->uints.crt_switch_resolution_super, true, 2560, 0);
   config_row_uint(&t, "video_monitor_index", &s->uints.video_monitor_index, true, 0, 0);
   config_row_uint(&t, "video_fullscreen_x", &s->uints.video_fullscreen_x, true, 0, 0);
   config_row_uint(&t, "video_fullscreen_y", &s->uints.video_fullscreen_y, true, 0, 0);
   config_row_uint(&t, "video_max_swapchain_images", &s->uints.video_max_swapchain_images, true, 3, 0);
   config_row_uint(&t, "video_swap_interval", &s->uints.video_swap_interval, true, 1, 0);
   config_row_uint(&t, "video_hard_sync_frames", &s->uints.video_hard_sync_frames, true, 0, 0);
   config_row_uint(&t, "video_frame_delay", &s->uints.video_frame_delay, true, 0, 0);
   config_row_uint(&t, "aspect_ratio_index", &s->uints.aspect_ratio_index, true, 22, 0);
   config_row_uint(&t, "video_rotation", &s->uints.video_rotation, true, 0, 0);
   config_row_uint(&t, "screen_orientation", &s->uints.screen_orientation, true, 0, 0);
   config_row_uint(&t, "video_msg_bgcolor_red", &s->uints.video_msg_bgcolor_red, true, 0, 0);
   config_row_uint(&t, "video_msg_bgcolor_green", &s->uints.video_msg_bgcolor_green, true, 0, 0);
   config_row_uint(&t, "video_msg_bgcolor_blue", &s->uints.video_msg_bgcolor_blue, true, 0, 0);
   config_row_uint(&t, "video_stream_port", &s->uints.video_stream_port, true, 56400, 0);
   config_row_uint(&t, "video_record_quality", &s->uints.video_record_quality, true, 4, 0);
   config_row_uint(&t, "video_stream_quality", &s->uints.video_stream_quality, true, 9, 0);
   config_row_uint(&t, "video_record_scale_factor", &s->uints.video_record_scale_factor, true, 1, 0);
   config_row_uint(&t, "video_stream_scale_factor", &s->uints.video_stream_scale_factor, true, 1, 0);
   config_row_uint(&t, "menu_timedate_style", &s->uints.menu_timedate_style, true, 5, 0);
   config_row_uint(&t, "menu_thumbnails", &s->uints.menu_thumbnails, true, 3, 0);
   config_row_uint(&t, "menu_left_thumbnails", &s->uints.menu_left_thumbnails, true, 0, 0);
   config_row_uint(&t, "kgui_thumbnail_downscaler", &s->uints.kgui_thumbnail_downscaler, true, 0, 0);
   config_row_uint(&t, "dpi_override_value", &s->uints.dpi_override_value, true, 200, 0);
   config_row_uint(&t, "kgui_menu_color_theme", &s->uints.kgui_menu_color_theme, true, 4, 0);
   config_row_uint(&t, "xmb_layout", &s->uints.xmb_layout, true, 0, 0);
   config_row_uint(&t, "menu_shader_pipeline", &s->uints.menu_shader_pipeline, true, 2, 0);
   config_row_uint(&t, "xmb_scale_factor", &s->uints.xmb_scale_factor, true, 100, 0);
   config_row_uint(&t, "xmb_alpha_factor", &s->uints.xmb_alpha_factor, true, 75, 0);
   config_row_uint(&t, "xmb_theme", &s->uints.xmb_theme, true, 0, 0);
   config_row_uint(&t, "xmb_menu_color_theme", &s->uints.xmb_menu_color_theme, true, 4, 0);
   // The platform can name a theme for this setting in struct frontend_defaults, with
   // menu_materialui_color_theme_set telling a chosen 0 from no choice at all. The 0 here is the
   // table's own default.
   config_row_uint(&t, "materialui_menu_color_theme", &s->uints.materialui_menu_color_theme, true, 0, 0);
   config_row_uint(&t, "menu_font_color_red", &s->uints.menu_font_color_red, true, 255, 0);
   config_row_uint(&t, "menu_font_color_green", &s->uints.menu_font_color_green, true, 255, 0);
   config_row_uint(&t, "menu_font_color_blue", &s->uints.menu_font_color_blue, true, 255, 0);
   config_row_uint(&t, "kgui_internal_upscale_level", &s->uints.kgui_internal_upscale_level, true, 0, 0);
   config_row_uint(&t, "menu_ticker_type", &s->uints.menu_ticker_type, true, 0, 0);
   config_row_uint(&t, "input_overlay_show_physical_inputs_port", &s->uints.input_overlay_show_physical_inputs_port,
                   true, 0, 0);
   config_row_uint(&t, "run_ahead_frames", &s->uints.run_ahead_frames, true, 1, 0);
   config_row_uint(&t, "midi_volume", &s->uints.midi_volume, true, 100, 0);
   config_row_uint(&t, "streaming_mode", &s->uints.streaming_mode, true, 0, 0);
   config_row_uint(&t, "video_windowed_position_x", &s->uints.video_windowed_position_x, true, 0, 0);
   config_row_uint(&t, "video_windowed_position_y", &s->uints.video_windowed_position_y, true, 0, 0);
   config_row_uint(&t, "video_windowed_position_width", &s->uints.video_windowed_position_width, true, 1280, 0);
   config_row_uint(&t, "video_windowed_position_height", &s->uints.video_windowed_position_height, true, 720, 0);
   // 2. is a double constant that the uint32_t parameter converts to 2. A fraction would be cut
   // off without rounding: 2.9 would give 2 as well.
   config_row_uint(&t, "video_record_threads", &s->uints.video_record_threads, true, 2., 0);
   // The four viewport members are handed over as uint32_t pointers, so changing their type in the
   // struct breaks these calls at compile time. has_default is false for all four, which makes the
   // zeros fillers and not a viewport without size.
   config_row_uint(&t, "custom_viewport_x", &s->custom_viewport.x, false, 0, 0);
   config_row_uint(&t, "custom_viewport_y", &s->custom_viewport.y, false, 0, 0);
   config_row_uint(&t, "custom_viewport_width", &s->custom_viewport.width, false, 0, 0);
   config_row_uint(&t, "custom_viewport_height", &s->custom_viewport.height, false, 0, 0);
   config_row_uint(&t, "input_max_users", &s->input_max_users, true, 5, 0);
   // The target comes from msg_language_ptr and does not depend on s. A table built for a scratch
   // record thus offers no separate copy of the language: writing through this row changes what
   // msg_language_ptr points to, whichever record the table was made for.
   config_row_uint(&t, "user_language", msg_language_ptr(), true, 0, 0);
   *count = t.count;
   return t.rows;
}

// Builds a table with a single row. Despite the group's name the value is a uint32_t and not a
// size_t, so it has to be read and written through target.u; writing eight bytes to it on a 64-bit
// build would run over the member behind it.
struct settings_key_row *config_build_size_table(struct settings *s, unsigned *count)
{
   struct config_table t;
   if (!config_table_new(&t, *count, SETTINGS_SIZE_KEYS))
      return NULL;
   // The product is 20971520, far below the 4294967295 that a uint32_t can hold. Arithmetic with
   // the u suffix wraps silently where unsigned has 32 bits: a first factor of 4095 still fits,
   // while 4096 would give 0.
   config_row_uint(&t, "rewind_buffer_size", &s->sizes.rewind_buffer_size, true, 20u * 1024u * 1024u, 0);
   *count = t.count;
   return t.rows;
}

// Builds the table of the text settings in s->arrays. Rows that carry a default text pass it as
// the last argument; for the others def.s is NULL and the table offers no starting text. Because
// has_default is false throughout, this table has to be read by def.s and not by the flag.
struct settings_key_row *config_build_array_table(struct settings *s, unsigned *count)
{
   struct config_table t;
   if (!config_table_new(&t, *count, SETTINGS_STRING_KEYS))
      return NULL;
   // Target and size have to name the same member, or a writer that relies on size could run past
   // a shorter buffer. sizeof gives the buffer's length only while the member is a char array:
   // were it turned into a pointer, the line would still compile, and size would become that of
   // the pointer, 8 on a 64-bit build.
   config_row_string(&t, "video_driver", s->arrays.video_driver, sizeof(s->arrays.video_driver), false);
   config_row_string(&t, "record_driver", s->arrays.record_driver, sizeof(s->arrays.record_driver), false);
   config_row_string(&t, "camera_driver", s->arrays.camera_driver, sizeof(s->arrays.camera_driver), false);
   config_row_string(&t, "wifi_driver", s->arrays.wifi_driver, sizeof(s->arrays.wifi_driver), false);
   config_row_string(&t, "led_driver", s->arrays.led_driver, sizeof(s->arrays.led_driver), false);
   config_row_string(&t, "location_driver", s->arrays.location_driver, sizeof(s->arrays.location_driver), false);
   // The platform's preference for this setting travels in struct frontend_defaults, where an
   // empty text means none. The same is true of "audio_device" further down, and neither row has a
   // default text of its own.
   config_row_string(&t, "menu_driver", s->arrays.menu_driver, sizeof(s->arrays.menu_driver), false);
   config_row_string(&t, "cheevos_username", s->arrays.cheevos_username, sizeof(s->arrays.cheevos_username), false);
   // The last argument marks the value as secret, as it does for "cheevos_token" and
   // "youtube_stream_key". The mark goes with the single key, so "cheevos_username" is not
   // reported by config_key_is_credential. A new password or token setting needs true here to be
   // recognised.
   config_row_string(&t, "cheevos_password", s->arrays.cheevos_password, sizeof(s->arrays.cheevos_password), true);
   config_row_string(&t, "cheevos_token", s->arrays.cheevos_token, sizeof(s->arrays.cheevos_token), true);
   config_row_string(&t, "video_context_driver", s->arrays.video_context_driver, sizeof(s->arrays.video_context_driver),
                     false);
   config_row_string(&t, "audio_driver", s->arrays.audio_driver, sizeof(s->arrays.audio_driver), false);
   config_row_string(&t, "audio_resampler", s->arrays.audio_resampler, sizeof(s->arrays.audio_resampler), false);
   config_row_string(&t, "input_driver", s->arrays.input_driver, sizeof(s->arrays.input_driver), false);
   config_row_string(&t, "input_joypad_driver", s->arrays.input_joypad_driver, sizeof(s->arrays.input_joypad_driver),
                     false);
   config_row_string(&t, "midi_driver", s->arrays.midi_driver, sizeof(s->arrays.midi_driver), false);
   config_row_string(&t, "input_keyboard_layout", s->arrays.input_keyboard_layout,
                     sizeof(s->arrays.input_keyboard_layout), false);
   config_row_string(&t, "audio_device", s->arrays.audio_device, sizeof(s->arrays.audio_device), false);
   config_row_string(&t, "camera_device", s->arrays.camera_device, sizeof(s->arrays.camera_device), false);
   config_row_string(&t, "playlist_names", s->arrays.playlist_names, sizeof(s->arrays.playlist_names), false);
   config_row_string(&t, "playlist_cores", s->arrays.playlist_cores, sizeof(s->arrays.playlist_cores), false);
   config_row_string(&t, "bundle_assets_src_path", s->arrays.bundle_assets_src_path,
                     sizeof(s->arrays.bundle_assets_src_path), false);
   config_row_string(&t, "bundle_assets_dst_path", s->arrays.bundle_assets_dst_path,
                     sizeof(s->arrays.bundle_assets_dst_path), false);
   config_row_string(&t, "bundle_assets_dst_path_subdir", s->arrays.bundle_assets_dst_path_subdir,
                     sizeof(s->arrays.bundle_assets_dst_path_subdir), false);
   config_row_string(&t, "netplay_mitm_server", s->arrays.netplay_mitm_server, sizeof(s->arrays.netplay_mitm_server),
                     false);
   // From here on the rows pass a default text, four of them up to the end of the table.
   // has_default remains false for them too, so a walker that tests the flag alone would pass over
   // "Off".
   config_row_string(&t, "midi_input", s->arrays.midi_input, sizeof(s->arrays.midi_input), false, "Off");
   config_row_string(&t, "midi_output", s->arrays.midi_output, sizeof(s->arrays.midi_output), false, "Off");
   config_row_string(&t, "youtube_stream_key", s->arrays.youtube_stream_key, sizeof(s->arrays.youtube_stream_key), true,
                     "");
   // size and def are stored without being compared, so a default text longer than the buffer goes
   // unnoticed here. Code that copies it has to respect size.
   config_row_string(&t, "discord_app_id", s->arrays.discord_app_id, sizeof(s->arrays.discord_app_id), false,
                     CONFIG_DEFAULT_DISCORD_APP_ID);
   *count = t.count;
   return t.rows;
}

// Builds the table of the path group, which holds more than paths: a nickname, passwords, an
// address and URLs have rows here as well, as the table asks for no more than a char buffer of
// known size. Most targets lie in s->paths, but the last four point into the frontend's
// directories and the run state. The contract for *count and for a NULL result is that of the
// other builders.
struct settings_key_row *config_build_path_table(struct settings *s, unsigned *count)
{
   struct config_table t;
   // Needed for the two recording rows at the end of the table. Only the addresses and sizes of
   // two buffers are taken from it, so their current contents play no part in the build.
   struct runloop_global *global = runloop_global_ptr();
   if (!config_table_new(&t, *count, SETTINGS_PATH_KEYS))
      return NULL;
   // The arguments after the size are has_default, handle and credential: no default, handle 1,
   // not secret. handle is a uint8_t between two bools, so a misplaced argument converts without
   // an error; a true in its position would simply become 1.
   config_row_path(&t, "netplay_nickname", s->paths.netplay_nickname, sizeof(s->paths.netplay_nickname), false, 1,
                   false);
   // Marked as secret. With "netplay_spectate_password", "content_show_settings_password",
   // "kiosk_mode_password" and "video_stream_url" there are five such rows in this table.
   config_row_path(&t, "netplay_password", s->paths.netplay_password, sizeof(s->paths.netplay_password), false, 1,
                   true);
   config_row_path(&t, "netplay_spectate_password", s->paths.netplay_spectate_password,
                   sizeof(s->paths.netplay_spectate_password), false, 1, true);
   config_row_path(&t, "netplay_ip_address", s->paths.netplay_ip_address, sizeof(s->paths.netplay_ip_address), false, 1,
                   false);
   config_row_path(&t, "core_updater_buildbot_url", s->paths.core_updater_buildbot_url,
                   sizeof(s->paths.core_updater_buildbot_url), false, 1, false);
   config_row_path(&t, "core_updater_buildbot_assets_url", s->paths.core_updater_buildbot_assets_url,
                   sizeof(s->paths.core_updater_buildbot_assets_url), false, 1, false);
   config_row_path(&t, "cheevos_service_url", s->paths.cheevos_service_url, sizeof(s->paths.cheevos_service_url), false,
                   1, false);
   config_row_path(&t, "cheevos_badge_url", s->paths.cheevos_badge_url, sizeof(s->paths.cheevos_badge_url), false, 1,
                   false);
   config_row_path(&t, "xmb_font", s->paths.xmb_font, sizeof(s->paths.xmb_font), false, 1, false);
   config_row_path(&t, "content_show_settings_password", s->paths.content_show_settings_password,
                   sizeof(s->paths.content_show_settings_password), false, 1, true);
   config_row_path(&t, "kiosk_mode_password", s->paths.kiosk_mode_password, sizeof(s->paths.kiosk_mode_password), false,
                   1, true);
   config_row_path(&t, "cheat_database_path", s->paths.cheat_database_path, sizeof(s->paths.cheat_database_path), false,
                   1, false);
   config_row_path(&t, "content_database_path", s->paths.content_database_path, sizeof(s->paths.content_database_path),
                   false, 1, false);
   config_row_path(&t, "input_overlay", s->paths.input_overlay, sizeof(s->paths.input_overlay), false, 1, false);
   config_row_path(&t, "video_record_config", s->paths.video_record_config, sizeof(s->paths.video_record_config), false,
                   1, false);
   config_row_path(&t, "video_stream_config", s->paths.video_stream_config, sizeof(s->paths.video_stream_config), false,
                   1, false);
   // Holds the streaming service's key.
   config_row_path(&t, "video_stream_url", s->paths.video_stream_url, sizeof(s->paths.video_stream_url), false, 1,
                   true);
   config_row_path(&t, "menu_wallpaper", s->paths.menu_wallpaper, sizeof(s->paths.menu_wallpaper), false, 1, false);
   config_row_path(&t, "audio_dsp_plugin", s->paths.audio_dsp_plugin, sizeof(s->paths.audio_dsp_plugin), false, 1,
                   false);
   config_row_path(&t, "video_filter", s->paths.video_filter, sizeof(s->paths.video_filter), false, 1, false);
   config_row_path(&t, "core_options_path", s->paths.core_options_path, sizeof(s->paths.core_options_path), false, 1,
                   false);
   config_row_path(&t, "content_history_path", s->paths.content_history_path, sizeof(s->paths.content_history_path),
                   false, 1, false);
   config_row_path(&t, "content_favorites_path", s->paths.content_favorites_path,
                   sizeof(s->paths.content_favorites_path), false, 1, false);
   config_row_path(&t, "content_music_history_path", s->paths.content_music_history_path,
                   sizeof(s->paths.content_music_history_path), false, 1, false);
   config_row_path(&t, "content_image_history_path", s->paths.content_image_history_path,
                   sizeof(s->paths.content_image_history_path), false, 1, false);
   config_row_path(&t, "content_video_history_path", s->paths.content_video_history_path,
                   sizeof(s->paths.content_video_history_path), false, 1, false);
   config_row_path(&t, "content_runtime_path", s->paths.content_runtime_path, sizeof(s->paths.content_runtime_path),
                   false, 1, false);
   config_row_path(&t, "kelora_info_path", s->paths.kelora_info_path, sizeof(s->paths.kelora_info_path), false, 1,
                   false);
   config_row_path(&t, "video_shader", s->paths.video_shader, sizeof(s->paths.video_shader), false, 1, false);
   config_row_path(&t, "video_font_path", s->paths.video_font_path, sizeof(s->paths.video_font_path), false, 1, false);
   config_row_path(&t, "kgui_menu_theme_preset", s->paths.kgui_menu_theme_preset,
                   sizeof(s->paths.kgui_menu_theme_preset), false, 1, false);
   // The first row of this table with has_default true. The flag comes without a text, so it says
   // that a default exists but not what it is; the platform's layout has an entry of matching
   // name, DEFAULT_DIR_AUDIO_FILTER.
   config_row_path(&t, "audio_filter_dir", s->paths.audio_filter_dir, sizeof(s->paths.audio_filter_dir), true, 1,
                   false);
   config_row_path(&t, "joypad_autoconfig_dir", s->paths.joypad_autoconfig_dir, sizeof(s->paths.joypad_autoconfig_dir),
                   false, 1, false);
   config_row_path(&t, "video_filter_dir", s->paths.video_filter_dir, sizeof(s->paths.video_filter_dir), true, 1,
                   false);
   config_row_path(&t, "video_shader_dir", s->paths.video_shader_dir, sizeof(s->paths.video_shader_dir), true, 1,
                   false);
   config_row_path(&t, "content_history_dir", s->paths.content_history_dir, sizeof(s->paths.content_history_dir), false,
                   1, false);
   // handle is 0 here, which otherwise occurs only in the two save directory rows near the end. It
   // is easy to overlook among rows that pass 1, so keep it when copying or reordering lines.
   config_row_path(&t, "kelora_directory", s->paths.kelora_directory, sizeof(s->paths.kelora_directory), false, 0,
                   false);
   config_row_path(&t, "cursor_directory", s->paths.cursor_directory, sizeof(s->paths.cursor_directory), false, 1,
                   false);
   config_row_path(&t, "input_remapping_directory", s->paths.input_remapping_directory,
                   sizeof(s->paths.input_remapping_directory), false, 1, false);
   config_row_path(&t, "overlay_directory", s->paths.overlay_directory, sizeof(s->paths.overlay_directory), true, 1,
                   false);
   config_row_path(&t, "resampler_directory", s->paths.resampler_directory, sizeof(s->paths.resampler_directory), false,
                   1, false);
   config_row_path(&t, "screenshot_directory", s->paths.screenshot_directory, sizeof(s->paths.screenshot_directory),
                   true, 1, false);
   config_row_path(&t, "system_directory", s->paths.system_directory, sizeof(s->paths.system_directory), true, 1,
                   false);
   config_row_path(&t, "cache_directory", s->paths.cache_directory, sizeof(s->paths.cache_directory), false, 1, false);
   config_row_path(&t, "playlist_directory", s->paths.playlist_directory, sizeof(s->paths.playlist_directory), true, 1,
                   false);
   config_row_path(&t, "core_assets_directory", s->paths.core_assets_directory, sizeof(s->paths.core_assets_directory),
                   true, 1, false);
   config_row_path(&t, "assets_directory", s->paths.assets_directory, sizeof(s->paths.assets_directory), true, 1,
                   false);
   config_row_path(&t, "dynamic_wallpapers_directory", s->paths.dynamic_wallpapers_directory,
                   sizeof(s->paths.dynamic_wallpapers_directory), true, 1, false);
   config_row_path(&t, "thumbnails_directory", s->paths.thumbnails_directory, sizeof(s->paths.thumbnails_directory),
                   true, 1, false);
   config_row_path(&t, "kgui_config_directory", s->paths.kgui_config_directory, sizeof(s->paths.kgui_config_directory),
                   true, 1, false);
   config_row_path(&t, "kgui_browser_directory", s->paths.kgui_browser_directory,
                   sizeof(s->paths.kgui_browser_directory), true, 1, false);
   // The save directories live in the frontend's state and not in s->paths. Their targets are the
   // same kind of address whatever s is, so the table gives a scratch record no separate copy of
   // them.
   struct frontend_dirs *dirs = frontend_dirs_ptr();
   // This row and the next are the only ones that combine a default with handle 0;
   // "kelora_directory" has handle 0 but no default.
   config_row_path(&t, "savefile_directory", dirs->savefile, sizeof(dirs->savefile), true, 0, false);
   config_row_path(&t, "savestate_directory", dirs->savestate, sizeof(dirs->savestate), true, 0, false);
   // The recording directories belong to the run state in global->record, so these targets do not
   // depend on s either. The rows claim no default, although the platform's layout has entries for
   // both, DEFAULT_DIR_RECORD_OUTPUT and DEFAULT_DIR_RECORD_CONFIG.
   config_row_path(&t, "recording_output_directory", global->record.output_dir, sizeof(global->record.output_dir),
                   false, 1, false);
   config_row_path(&t, "recording_config_directory", global->record.config_dir, sizeof(global->record.config_dir),
                   false, 1, false);
   *count = t.count;
   return t.rows;
}

// Tells whether the value of key is a secret, by looking the key up among those marked in the
// string and path tables. The bool and number helpers take no such mark, so their keys always give
// false, as do unknown keys and NULL. The comparison is exact and case matters: "cheevos_password"
// is found, "Cheevos_Password" is not.
bool config_key_is_credential(const char *key)
{
   // The marks are fixed: they are read from the tables once.
   static const char *credentials[16];
   // Slots of credentials in use. The tables mark eight keys, three strings and five paths, which
   // fills half of the sixteen.
   static unsigned credential_count;
   // Becomes true only after both tables were built and read, so a failed allocation is not
   // remembered as an empty list.
   static bool marks_read;
   if (!marks_read)
   {
      // The builders need a record to take addresses from. Only keys and marks are used below, so
      // the values in that record make no difference to the result.
      struct settings *s = config_get_ptr();
      // Set before the calls because the builders read the count as the wanted room. What they
      // store there afterwards is not used, since the loop below goes by the NULL key.
      unsigned string_count = SETTINGS_STRING_KEYS, path_count = SETTINGS_PATH_KEYS;
      struct settings_key_row *strings = config_build_array_table(s, &string_count);
      struct settings_key_row *paths = config_build_path_table(s, &path_count);
      // A list made from one table alone would leave out the other's keys for good once marks_read
      // was set. If either allocation fails nothing is collected: this call searches an empty list
      // and returns false, and the next call builds the tables again.
      if (strings && paths)
      {
         // Each table is walked up to the zeroed row that config_table_new leaves at its end. The
         // size test keeps the writes inside credentials, but a seventeenth marked key would be
         // dropped without a sign, so the array has to grow before the marks outnumber it. What is
         // kept is the pointer to the key literal and not to the row, so it stays valid after the
         // tables are freed.
         for (const struct settings_key_row *table : {strings, paths})
            for (const struct settings_key_row *row = table; row->key; row++)
               if (row->credential && credential_count < sizeof(credentials) / sizeof(credentials[0]))
                  credentials[credential_count++] = row->key;
         marks_read = true;
      }
      // Runs in the failure case too. If just one table could be built it is released here, and
      // free does nothing for the NULL of the other.
      free(strings);
      free(paths);
   }
   // key is tested in the loop condition, so a NULL key ends the loop before strcmp could read
   // through it and the answer is false.
   for (unsigned i = 0; key && i < credential_count; i++)
      if (!strcmp(credentials[i], key))
         return true;
   return false;
}
