#ifndef MENU_CBS_MENU_CBS_OK_H
#define MENU_CBS_MENU_CBS_OK_H

#include <stddef.h>

#include "command.h"
#include "messages/msg_hash.h"

struct playlist;

// Opens the list of ok action id as a new menu level: 0 when the list was
// built, -1 otherwise (no menu, the "null" menu driver, a failed build).
// An id without a list asks for list 0, which builds nothing: 0. The OK
// sound starts first in every case. entry_idx is not used.
int menu_ok_push_list(const char *path, const char *new_path, const char *label, unsigned type, size_t idx,
                      size_t entry_idx, unsigned id);

// The label enum of the settings list id opens, else 0.
msg_enum ok_push_id_to_label(unsigned id);

// The ok callbacks that only open a list: (callback, ok action id).
#define MENU_OK_FORWARDS(X)                             \
   X(action_ok_open_archive, 4)                         \
   X(action_ok_open_archive_detect_core, 5)             \
   X(action_ok_file_load_music, 6)                      \
   X(action_ok_netplay_sublist, 7)                      \
   X(action_ok_rpl_entry, 10)                           \
   X(action_ok_kedb_entry, 11)                          \
   X(action_ok_audio_dsp_plugin, 13)                    \
   X(action_ok_goto_favorites, 15)                      \
   X(action_ok_goto_images, 16)                         \
   X(action_ok_goto_video, 17)                          \
   X(action_ok_goto_music, 18)                          \
   X(action_ok_shader_parameters, 19)                   \
   X(action_ok_shader_preset, 20)                       \
   X(action_ok_push_generic_list, 21)                   \
   X(action_ok_push_input_settings_list, 25)            \
   X(action_ok_push_driver_settings_list, 26)           \
   X(action_ok_push_video_settings_list, 27)            \
   X(action_ok_push_crt_switchres_settings_list, 28)    \
   X(action_ok_push_audio_settings_list, 29)            \
   X(action_ok_push_audio_mixer_settings_list, 30)      \
   X(action_ok_push_latency_settings_list, 31)          \
   X(action_ok_push_configuration_settings_list, 32)    \
   X(action_ok_saving_list, 33)                         \
   X(action_ok_logging_list, 34)                        \
   X(action_ok_frame_throttle_list, 35)                 \
   X(action_ok_rewind_list, 36)                         \
   X(action_ok_cheat, 37)                               \
   X(action_ok_cheat_start_or_cont, 38)                 \
   X(action_ok_push_core_settings_list, 39)             \
   X(action_ok_push_input_hotkey_binds_list, 40)        \
   X(action_ok_push_recording_settings_list, 41)        \
   X(action_ok_push_playlist_settings_list, 42)         \
   X(action_ok_push_accounts_list, 43)                  \
   X(action_ok_push_accounts_cheevos_list, 44)          \
   X(action_ok_push_accounts_youtube_list, 45)          \
   X(action_ok_push_accounts_twitch_list, 46)           \
   X(action_ok_push_user_binds_list, 47)                \
   X(action_ok_remap_file, 49)                          \
   X(action_ok_record_configfile, 50)                   \
   X(action_ok_stream_configfile, 51)                   \
   X(action_ok_disk_image_append_list, 52)              \
   X(action_ok_subsystem_add_list, 53)                  \
   X(action_ok_subsystem_add_load, 54)                  \
   X(action_ok_playlist_collection, 55)                 \
   X(action_ok_cheat_file, 57)                          \
   X(action_ok_cheat_file_append, 58)                   \
   X(action_ok_core_list, 59)                           \
   X(action_ok_sideload_core_list, 60)                  \
   X(action_ok_configurations_list, 62)                 \
   X(action_ok_compressed_archive_push, 63)             \
   X(action_ok_compressed_archive_push_detect_core, 64) \
   X(action_ok_parent_directory_push, 65)               \
   X(action_ok_directory_push, 66)                      \
   X(action_ok_database_manager_list, 67)               \
   X(action_ok_cursor_manager_list, 68)                 \
   X(action_ok_browse_url_list, 71)                     \
   X(action_ok_mixer_stream_actions, 77)                \
   X(action_ok_onscreen_display_list, 78)               \
   X(action_ok_onscreen_overlay_list, 79)               \
   X(action_ok_onscreen_notifications_list, 80)         \
   X(action_ok_menu_views_list, 81)                     \
   X(action_ok_quick_menu_views_list, 82)               \
   X(action_ok_quick_menu_override_options, 83)         \
   X(action_ok_menu_list, 84)                           \
   X(action_ok_user_interface_list, 85)                 \
   X(action_ok_power_management_list, 86)               \
   X(action_ok_menu_sounds_list, 87)                    \
   X(action_ok_menu_file_browser_list, 88)              \
   X(action_ok_zavod_achievements_list, 89)             \
   X(action_ok_updater_list, 90)                        \
   X(action_ok_wifi_list, 91)                           \
   X(action_ok_network_list, 92)                        \
   X(action_ok_ostrel_services, 94)                     \
   X(action_ok_user_list, 95)                           \
   X(action_ok_directory_list, 96)                      \
   X(action_ok_privacy_list, 97)                        \
   X(action_ok_midi_list, 98)                           \
   X(action_ok_browse_url_start, 99)                    \
   X(action_ok_kgui_menu_theme_preset, 101)

// The ok callbacks of the list openers, each with the ok signature.
#define MENU_OK_OPENERS(X)                            \
   MENU_OK_FORWARDS(X)                                \
   X(action_ok_scan_directory_list, 8)                \
   X(action_ok_push_default, 22)                      \
   X(action_ok_content_collection_list, 56)           \
   X(action_ok_push_filebrowser_list_dir_select, 24)  \
   X(action_ok_push_filebrowser_list_file_select, 24) \
   X(action_ok_push_content_list, 48)                 \
   X(action_ok_push_scan_file, 48)                    \
   X(action_ok_push_random_dir, 48)                   \
   X(action_ok_push_downloads_dir, 48)                \
   X(action_ok_video_resolution, 3)                   \
   X(action_ok_shader_pass, 14)                       \
   X(action_ok_core_option_dropdown_list, 1)          \
   X(action_ok_kedb_entry_submenu, 12)                \
   X(action_ok_help, 9)                               \
   X(action_ok_help_controls, 9)                      \
   X(action_ok_help_load_content, 9)                  \
   X(action_ok_help_what_is_a_core, 9)                \
   X(action_ok_help_change_virtual_gamepad, 9)        \
   X(action_ok_help_audio_video_troubleshooting, 9)   \
   X(action_ok_help_scanning_content, 9)

#define MENU_OK_DECLARE(name, id) \
   int name(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx);
MENU_OK_OPENERS(MENU_OK_DECLARE)
#undef MENU_OK_DECLARE

// The ok sound, when menu sounds are on.
void menu_ok_play_sound(void);
// The ok sound, then the command: 0 when it worked, else -1.
int menu_ok_command(enum event_command command);

// The ok callbacks that run a command: (callback, command, then back to
// the content when it worked).
#define MENU_OK_COMMANDS(X)                                                \
   X(action_ok_load_state, EVENT_CMD_LOAD_STATE, true)                     \
   X(action_ok_save_state, EVENT_CMD_SAVE_STATE, true)                     \
   X(action_ok_undo_load_state, EVENT_CMD_UNDO_LOAD_STATE, true)           \
   X(action_ok_undo_save_state, EVENT_CMD_UNDO_SAVE_STATE, true)           \
   X(action_ok_cheat_apply_changes, EVENT_CMD_CHEATS_APPLY, false)         \
   X(action_ok_quit, EVENT_CMD_QUIT, false)                                \
   X(action_ok_save_new_config, EVENT_CMD_SAVE_NEW_CONFIG, false)          \
   X(action_ok_resume_content, EVENT_CMD_RESUME, false)                    \
   X(action_ok_restart_content, EVENT_CMD_RESET, false)                    \
   X(action_ok_screenshot, EVENT_CMD_SCREENSHOT, false)                    \
   X(action_ok_disk_cycle_tray_status, EVENT_CMD_DISK_EJECT_TOGGLE, false) \
   X(action_ok_shader_apply_changes, EVENT_CMD_SHADER_PRESET_APPLY, false) \
   X(action_ok_show_wimp, EVENT_CMD_UI_COMPANION_TOGGLE, false)

#define MENU_OK_DECLARE(name, command, resume) \
   int name(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx);
MENU_OK_COMMANDS(MENU_OK_DECLARE)
MENU_OK_DECLARE(action_ok_close_content, 0, false)
#undef MENU_OK_DECLARE

// The ok callbacks that edit something and tell the user how it went: the
// hardcore switch, recording, the playlist entry whose actions are open,
// the line inputs, the core options file, the cheats around the one being
// edited, and the remap files and shader presets of the running core.
#define MENU_OK_EDITS(X)                      \
   X(action_ok_cheevos_toggle_hardcore_mode)  \
   X(action_ok_start_recording)               \
   X(action_ok_start_streaming)               \
   X(action_ok_stop_recording)                \
   X(action_ok_stop_streaming)                \
   X(action_ok_reset_core_association)        \
   X(action_ok_add_to_favorites)              \
   X(action_ok_add_to_favorites_playlist)     \
   X(action_ok_delete_entry)                  \
   X(action_ok_shader_preset_save_as)         \
   X(action_ok_cheat_file_save_as)            \
   X(action_ok_rename_entry)                  \
   X(action_ok_disable_kiosk_mode)            \
   X(action_ok_enable_settings)               \
   X(action_ok_wifi)                          \
   X(action_ok_option_create)                 \
   X(action_ok_cheat_add_top)                 \
   X(action_ok_cheat_add_bottom)              \
   X(action_ok_cheat_add_new_after)           \
   X(action_ok_cheat_add_new_before)          \
   X(action_ok_cheat_copy_after)              \
   X(action_ok_cheat_copy_before)             \
   X(action_ok_cheat_delete)                  \
   X(action_ok_cheat_delete_all)              \
   X(action_ok_cheat_reload_cheats)           \
   X(action_ok_shader_preset_save_core)       \
   X(action_ok_shader_preset_save_game)       \
   X(action_ok_shader_preset_save_parent)     \
   X(action_ok_remap_file_save_core)          \
   X(action_ok_remap_file_save_content_dir)   \
   X(action_ok_remap_file_save_game)          \
   X(action_ok_remap_file_remove_core)        \
   X(action_ok_remap_file_remove_content_dir) \
   X(action_ok_remap_file_remove_game)

#define MENU_OK_DECLARE(name) \
   int name(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx);
MENU_OK_EDITS(MENU_OK_DECLARE)
#undef MENU_OK_DECLARE

// A history the menu shows is a copy read from its file: edits go to the
// history the run keeps (or its next write would undo them). The history
// whose file shown is, else shown.
struct playlist *menu_playlist_kept(struct playlist *shown);

// Writes the menu's shader as the preset of scope (a config_scope_index):
// "video_shader_dir"\presets\<core>\<core, folder or content name>, and
// says how it went. False without a core, or without the content's name
// for the two content scopes.
bool menu_ok_shader_preset_save(unsigned scope);
// Saves (or removes) the remap file of scope under
// "input_remapping_directory"\<core>, marking the scope's remaps active
// (or, when they were, inactive with the remap tables reset), and says
// how it went. False as above, or when the file could not be written
// (or removed).
bool menu_ok_remap_file_save_or_remove(unsigned scope, bool remove);

// Loads path (none: the content path set) with the running core; a failure
// shows the menu (-1). On success the quick menu opens next unless
// no_quick_menu, and the file is scanned into the playlists when asked to.
int menu_load_content_current_core(const char *path, bool no_quick_menu);
// Queues the scan of the file just loaded when
// "automatically_add_content_to_playlist" is on.
void menu_content_autoscan(const char *path);
// Whether the file of playlist entry index is there (an archive member:
// its archive).
bool menu_playlist_entry_file_exists(struct playlist *playlist, size_t index);
// content receives folder joined with file (a member of an archive folder
// after "#"); true with the core's path in core when exactly one core
// supports it.
bool menu_find_single_core(const char *folder, const char *file, char *content, size_t content_size, char *core,
                           size_t core_size);
// Loads content_path of the level shown at once when exactly one core
// supports it, else opens the list of the cores that do (for a playlist
// entry with collection, always that list).
int menu_ok_detect_core(bool collection, const char *content_path, const char *label, size_t idx, bool set_detect_path);

// The ok callbacks that start content or cores.
#define MENU_OK_LOADS(X)                            \
   X(action_ok_file_load)                           \
   X(action_ok_file_load_with_detect_core)          \
   X(action_ok_file_load_with_detect_core_carchive) \
   X(action_ok_file_load_current_core)              \
   X(action_ok_file_load_detect_core)               \
   X(action_ok_load_core_deferred)                  \
   X(action_ok_core_deferred_set)                   \
   X(action_ok_load_archive)                        \
   X(action_ok_load_archive_detect_core)            \
   X(action_ok_audio_run)                           \
   X(action_ok_file_load_imageviewer)               \
   X(action_ok_start_core)                          \
   X(action_ok_core_delete)                         \
   X(action_ok_playlist_entry_collection)           \
   X(action_ok_playlist_entry)                      \
   X(action_ok_playlist_entry_start_content)

#define MENU_OK_DECLARE(name) \
   int name(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx);
MENU_OK_LOADS(MENU_OK_DECLARE)
#undef MENU_OK_DECLARE

struct task_record;

// Fetches the listing of kind (a transfer label enum) for the menu to keep
// and opens the list that shows it; -1, with nothing asked, when its
// server setting is empty.
int menu_ok_network_list(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx,
                         msg_enum kind);
// Downloads path (for "cb_download_url", label joined with path) from the
// server of kind into kind's folder; base names the server of core
// content. A name that would leave the folder, and a core from any server
// but an https one, are refused before any request. 0.
int menu_ok_download(const char *path, const char *label, const char *base, unsigned type, size_t idx, size_t entry_idx,
                     msg_enum kind);
// The completions of those transfers and of the extractions they start;
// each frees the data and the record it gets.
void menu_download_done_cb(struct task_record *task, void *task_data, void *user_data, const char *error);
void menu_download_url_done_cb(struct task_record *task, void *task_data, void *user_data, const char *error);
void menu_decompress_done_cb(struct task_record *task, void *task_data, void *user_data, const char *error);

// The ok callbacks of the online updater.
#define MENU_OK_DOWNLOADS(X)                \
   X(action_ok_core_content_dirs_list)      \
   X(action_ok_core_content_list)           \
   X(action_ok_core_updater_list)           \
   X(action_ok_thumbnails_updater_list)     \
   X(action_ok_ostrel_list)                 \
   X(action_ok_core_content_download)       \
   X(action_ok_core_content_thumbnails)     \
   X(action_ok_thumbnails_updater_download) \
   X(action_ok_download_url)                \
   X(action_ok_core_updater_download)       \
   X(action_ok_ostrel_download)             \
   X(action_ok_update_assets)               \
   X(action_ok_update_core_info_files)      \
   X(action_ok_update_overlays)             \
   X(action_ok_update_shaders_cg)           \
   X(action_ok_update_shaders_glsl)         \
   X(action_ok_update_shaders_slang)        \
   X(action_ok_update_databases)            \
   X(action_ok_update_cheats)               \
   X(action_ok_update_autoconfig_profiles)

#define MENU_OK_DECLARE(name) \
   int name(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx);
MENU_OK_DOWNLOADS(MENU_OK_DECLARE)
#undef MENU_OK_DECLARE

// The ok callbacks of a mixer stream's actions and of music files added to
// the mixer, and those that apply a drop-down's choice (each closes the
// drop-down; -1, with the drop-down kept, without its option or setting).
#define MENU_OK_CHOICES(X)                                        \
   X(action_ok_mixer_stream_action_play)                          \
   X(action_ok_mixer_stream_action_play_looped)                   \
   X(action_ok_mixer_stream_action_play_sequential)               \
   X(action_ok_mixer_stream_action_remove)                        \
   X(action_ok_mixer_stream_action_stop)                          \
   X(action_ok_audio_add_to_mixer)                                \
   X(action_ok_audio_add_to_mixer_and_play)                       \
   X(action_ok_audio_add_to_mixer_and_collection)                 \
   X(action_ok_audio_add_to_mixer_and_collection_and_play)        \
   X(action_ok_push_dropdown_item_resolution)                     \
   X(action_ok_push_dropdown_setting_core_options_item)           \
   X(action_ok_push_dropdown_setting_core_options_item_special)   \
   X(action_ok_push_dropdown_setting_string_options_item)         \
   X(action_ok_push_dropdown_setting_string_options_item_special) \
   X(action_ok_push_dropdown_setting_int_item)                    \
   X(action_ok_push_dropdown_setting_int_item_special)            \
   X(action_ok_push_dropdown_setting_uint_item)                   \
   X(action_ok_push_dropdown_setting_uint_item_special)           \
   X(action_ok_push_dropdown_setting_float_item)                  \
   X(action_ok_push_dropdown_setting_float_item_special)

#define MENU_OK_DECLARE(name) \
   int name(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx);
MENU_OK_CHOICES(MENU_OK_DECLARE)
#undef MENU_OK_DECLARE

// A display mode's text, "WIDTHxHEIGHT (RATE Hz)" as the mode list writes
// it, cut into its numbers (each decimal, or hexadecimal after "0x", or
// octal after "0"); a missing number is 0.
void menu_resolution_parse(const char *path, unsigned *width, unsigned *height, unsigned *refresh);

// What confirming a file in a chooser does with it.
enum menu_ok_load_set_kind
{
   MENU_OK_LOAD_SET_SHADER_PRESET = 0,
   MENU_OK_LOAD_SET_SHADER_PASS = 1,
   MENU_OK_LOAD_SET_STREAM_CONFIG = 2,
   MENU_OK_LOAD_SET_RECORD_CONFIG = 3,
   MENU_OK_LOAD_SET_REMAP = 4,
   MENU_OK_LOAD_SET_CHEATS = 5,
   MENU_OK_LOAD_SET_DISK_APPEND = 6,
   MENU_OK_LOAD_SET_SUBSYSTEM_ADD = 7,
   MENU_OK_LOAD_SET_CONFIG = 8,
   MENU_OK_LOAD_SET_CORE = 9,
   MENU_OK_LOAD_SET_SIDELOAD = 10,
   MENU_OK_LOAD_SET_WALLPAPER = 11,
   MENU_OK_LOAD_SET_PATH = 12,
   MENU_OK_LOAD_SET_VIDEO_FILTER = 13,
   MENU_OK_LOAD_SET_AUDIO_FILTER = 14,
   MENU_OK_LOAD_SET_OVERLAY = 15,
   MENU_OK_LOAD_SET_USE_DIRECTORY = 16,
   MENU_OK_LOAD_SET_CHEATS_APPEND = 18,
   MENU_OK_LOAD_SET_KGUI_THEME = 19,
   MENU_OK_LOAD_SET_KINDS = 20
};

// The file chosen (path inside the level shown; none: the level's own
// folder) applied by its kind, then the menu back at the level that opened
// the chooser. -1 without a menu, when a cheat file cannot be loaded (the
// chooser stays), when a one-shot setting ran its command, and when another
// configuration restarted the core.
int menu_ok_generic_action(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx,
                           enum menu_ok_load_set_kind kind);

// Copies source to destination through a temporary file that replaces the
// destination only when complete; false with the reason in error.
bool menu_file_copy(const char *source, const char *destination, char *error, size_t error_size);

// The ok callbacks of the choosers: (callback, kind).
#define MENU_OK_LOAD_SETS(X)                                           \
   X(action_ok_shader_preset_load, MENU_OK_LOAD_SET_SHADER_PRESET)     \
   X(action_ok_shader_pass_load, MENU_OK_LOAD_SET_SHADER_PASS)         \
   X(action_ok_stream_configfile_load, MENU_OK_LOAD_SET_STREAM_CONFIG) \
   X(action_ok_record_configfile_load, MENU_OK_LOAD_SET_RECORD_CONFIG) \
   X(action_ok_remap_file_load, MENU_OK_LOAD_SET_REMAP)                \
   X(action_ok_cheat_file_load, MENU_OK_LOAD_SET_CHEATS)               \
   X(action_ok_disk_image_append, MENU_OK_LOAD_SET_DISK_APPEND)        \
   X(action_ok_subsystem_add, MENU_OK_LOAD_SET_SUBSYSTEM_ADD)          \
   X(action_ok_config_load, MENU_OK_LOAD_SET_CONFIG)                   \
   X(action_ok_load_core, MENU_OK_LOAD_SET_CORE)                       \
   X(action_ok_sideload_core, MENU_OK_LOAD_SET_SIDELOAD)               \
   X(action_ok_set_path, MENU_OK_LOAD_SET_PATH)                        \
   X(action_ok_set_path_videofilter, MENU_OK_LOAD_SET_VIDEO_FILTER)    \
   X(action_ok_set_path_audiofilter, MENU_OK_LOAD_SET_AUDIO_FILTER)    \
   X(action_ok_set_path_overlay, MENU_OK_LOAD_SET_OVERLAY)             \
   X(action_ok_cheat_file_load_append, MENU_OK_LOAD_SET_CHEATS_APPEND) \
   X(action_ok_kgui_menu_theme_preset_load, MENU_OK_LOAD_SET_KGUI_THEME)

#define MENU_OK_DECLARE(name, kind) \
   int name(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx);
MENU_OK_LOAD_SETS(MENU_OK_DECLARE)
MENU_OK_DECLARE(action_ok_menu_wallpaper_load, 0)
MENU_OK_DECLARE(action_ok_path_use_directory, 0)
#undef MENU_OK_DECLARE

// The default ok: the selected row's setting handles the ok action; 0
// when it refuses or there is no row, record or setting.
int action_ok_lookup_setting(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx);

#endif
