/*
 * Puts the settings into their default state and answers what single defaults are. A reset first
 * remembers the platform's defaults, then fills the settings from the key tables, then overwrites
 * chosen values, empties paths and finally writes the folders the platform names. Later steps win
 * over earlier ones, so their order decides the result. The small getters serve the reset and
 * outside callers alike; those for the menu driver and the overlay flag read the remembered
 * platform defaults and fall back to fixed values without them.
 */
#include "config/configuration.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration_defaults.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_service_names.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "run/runloop_override.h"

// Only the first reset of a process shows the start screen.
static bool config_first_start = true;

// A platform rate equal to this value counts as no choice of its own: config_set_defaults compares
// against it exactly and then leaves the refresh rate alone.
static const float config_platform_refresh_rate_default = 59.94006f;

// The platform's defaults as config_set_defaults was last handed them.
static struct frontend_defaults *config_platform;

// Hands out the very structure given to config_set_defaults, not a copy, so it must outlive its
// readers. NULL before the first reset, or after one that was passed NULL.
const struct frontend_defaults *config_platform_defaults(void)
{
   return config_platform;
}

// The path settings whose value may be the word "default", with the
// platform folder it names. DEFAULT_DIR_COUNT: the setting is emptied,
// where an empty one has a meaning of its own (the system files and
// screenshots beside the content, the menu's configuration beside the main
// file, the file browser at the drives).
static const struct
{
   const char *key;
   enum default_directory dir;
} config_default_words[] = {
   {"menu_wallpaper", DEFAULT_DIR_COUNT},
   {"kgui_menu_theme_preset", DEFAULT_DIR_COUNT},
   {"video_shader_dir", DEFAULT_DIR_SHADER},
   {"video_filter_dir", DEFAULT_DIR_VIDEO_FILTER},
   {"audio_filter_dir", DEFAULT_DIR_AUDIO_FILTER},
   {"core_assets_directory", DEFAULT_DIR_CORE_ASSETS},
   {"assets_directory", DEFAULT_DIR_ASSETS},
   {"dynamic_wallpapers_directory", DEFAULT_DIR_WALLPAPERS},
   {"thumbnails_directory", DEFAULT_DIR_THUMBNAILS},
   {"playlist_directory", DEFAULT_DIR_PLAYLIST},
   {"kgui_browser_directory", DEFAULT_DIR_COUNT},
   {"kgui_config_directory", DEFAULT_DIR_COUNT},
   {"overlay_directory", DEFAULT_DIR_OVERLAY},
   {"system_directory", DEFAULT_DIR_COUNT},
   {"screenshot_directory", DEFAULT_DIR_COUNT},
   {"savefile_directory", DEFAULT_DIR_SRAM},
   {"savestate_directory", DEFAULT_DIR_SAVESTATE},
};

// The result tells whether key is in the table, not whether out has text. "video_shader_dir" gives
// the platform's expanded shader folder, while "system_directory" gives true with an empty out. An
// unknown key gives false, also with out emptied.
bool config_default_path(const char *key, char *out, size_t size)
{
   if (size)
      out[0] = '\0';
   for (const auto &word : config_default_words)
   {
      if (!str_equal(word.key, key))
         continue;
      // Before the first reset there are no platform folders to look up; the key still counts as
      // known and out stays empty.
      if (word.dir != DEFAULT_DIR_COUNT && config_platform)
         path_expand_special(out, config_platform->dirs[word.dir], size);
      return true;
   }
   return false;
}

const char *config_get_default_video(void)
{
   return "d3d11";
}

const char *config_get_default_audio(void)
{
   return "xaudio";
}

const char *config_get_default_audio_resampler(void)
{
   return "sinc";
}

const char *config_get_default_input(void)
{
   return "raw";
}

const char *config_get_default_joypad(void)
{
   return "xinput";
}

// The reset stores this word for the camera, wifi, led, location, record and midi drivers.
const char *config_get_default_null_driver(void)
{
   return "null";
}

// The platform's menu driver wins when its name is not empty; without platform defaults, or with
// an empty name, the answer is "xmb".
const char *config_get_default_menu(void)
{
   const struct frontend_defaults *defaults = config_platform;
   return defaults && defaults->menu_driver[0] ? defaults->menu_driver : "xmb";
}

// The download server's paths; the cores are this program's own build.
const char *config_get_default_core_updater_url(void)
{
   // The buffer is static and rewritten on each call, so the returned text must not be freed. An
   // address longer than 254 characters is cut by snprintf.
   static char url[255];
   snprintf(url, sizeof(url), "%s%s", path_fixed_name(PATH_FIXED_DOWNLOAD_SERVER_URL),
            "/nightly/windows-msvc2017-desktop/x86_64/latest/");
   return url;
}

const char *config_get_default_assets_url(void)
{
   // A buffer separate from the core address's, so both results can be held at the same time.
   static char url[255];
   snprintf(url, sizeof(url), "%s%s", path_fixed_name(PATH_FIXED_DOWNLOAD_SERVER_URL), "/assets/");
   return url;
}

// The platform's overlay_enable counts only when overlay_set says it was given; a false there
// without the flag still yields true.
bool config_get_default_overlay_flag(void)
{
   const struct frontend_defaults *defaults = config_platform;
   return defaults && defaults->overlay_set ? defaults->overlay_enable : true;
}

// Builds one key table over s and writes each row's default through the row's own pointer, which
// is how the settings get changed. The letter in type picks the member to use and must match the
// table that build makes, or the wrong member is read and written. Nothing changes when build
// returns NULL.
static void config_apply_table_defaults(struct settings_key_row *(*build)(struct settings *, unsigned *),
                                        struct settings *s, unsigned capacity, char type)
{
   // build receives the capacity in count, and whatever it leaves there bounds the loop below.
   unsigned count = capacity;
   struct settings_key_row *rows = build(s, &count);
   if (!rows)
      return;
   for (unsigned i = 0; i < count; i++)
   {
      const struct settings_key_row *row = &rows[i];
      // A row without a default keeps the setting's present value, so a repeated reset does not
      // touch it here.
      if (!row->has_default)
         continue;
      switch (type)
      {
         case 'b':
            *row->target.b = row->def.b;
            break;
         case 'f':
            *row->target.f = row->def.f;
            break;
         case 'i':
            *row->target.i = row->def.i;
            break;
         // Reached with 'u', which the caller passes for both the unsigned and the size table.
         default:
            *row->target.u = row->def.u;
            break;
      }
   }
   // The row array belongs to this function once build returns it; the values written live in the
   // settings and outlast it.
   free(rows);
}

// Can run more than once in a process. It changes the settings, the save folders, the record and
// console state, and also the structure passed in. With no settings or no defaults it returns
// early, having only updated the remembered pointer.
void config_set_defaults(struct frontend_defaults *defaults)
{
   struct settings *s = config_get_ptr();
   struct runloop_global *global = runloop_global_ptr();
   // Must come before the getters used below, since config_get_default_overlay_flag and
   // config_get_default_menu read this pointer and not the parameter.
   config_platform = defaults;
   if (!s || !defaults)
      return;

   // The tables go first because single assignments further down replace some of what they may
   // write, such as the video scale and the media player flag. Run later, a table row could undo
   // those.
   config_apply_table_defaults(config_build_float_table, s, SETTINGS_FLOAT_KEYS, 'f');
   config_apply_table_defaults(config_build_bool_table, s, SETTINGS_BOOL_KEYS, 'b');
   config_apply_table_defaults(config_build_int_table, s, SETTINGS_INT_KEYS, 'i');
   config_apply_table_defaults(config_build_uint_table, s, SETTINGS_UINT_KEYS, 'u');
   config_apply_table_defaults(config_build_size_table, s, SETTINGS_SIZE_KEYS, 'u');
   // Follows the bool table so that the platform's choice, or true without one, is what remains.
   s->bools.input_overlay_enable = config_get_default_overlay_flag();

   strlcpy(s->arrays.camera_driver, config_get_default_null_driver(), sizeof(s->arrays.camera_driver));
   strlcpy(s->arrays.wifi_driver, config_get_default_null_driver(), sizeof(s->arrays.wifi_driver));
   strlcpy(s->arrays.led_driver, config_get_default_null_driver(), sizeof(s->arrays.led_driver));
   strlcpy(s->arrays.location_driver, config_get_default_null_driver(), sizeof(s->arrays.location_driver));
   strlcpy(s->arrays.record_driver, config_get_default_null_driver(), sizeof(s->arrays.record_driver));
   strlcpy(s->arrays.midi_driver, config_get_default_null_driver(), sizeof(s->arrays.midi_driver));
   strlcpy(s->arrays.video_driver, config_get_default_video(), sizeof(s->arrays.video_driver));
   strlcpy(s->arrays.audio_driver, config_get_default_audio(), sizeof(s->arrays.audio_driver));
   strlcpy(s->arrays.audio_resampler, config_get_default_audio_resampler(), sizeof(s->arrays.audio_resampler));
   strlcpy(s->arrays.input_driver, config_get_default_input(), sizeof(s->arrays.input_driver));
   strlcpy(s->arrays.input_joypad_driver, config_get_default_joypad(), sizeof(s->arrays.input_joypad_driver));
   strlcpy(s->arrays.menu_driver, config_get_default_menu(), sizeof(s->arrays.menu_driver));

   strlcpy(s->arrays.netplay_mitm_server, "nyc", sizeof(s->arrays.netplay_mitm_server));
   s->paths.xmb_font[0] = '\0';
   strlcpy(s->arrays.discord_app_id, CONFIG_DEFAULT_DISCORD_APP_ID, sizeof(s->arrays.discord_app_id));

   // The separate flag tells a chosen theme from an unset one, so any theme number, zero included,
   // can be a real choice.
   if (defaults->menu_materialui_color_theme_set)
      s->uints.materialui_menu_color_theme = defaults->menu_materialui_color_theme;

   s->modified = true;
   s->bools.builtin_mediaplayer_enable = false;
   s->floats.video_scale = 3.0f;

   // Only a true value is carried over; a platform that leaves it false keeps what the table gave.
   if (defaults->video_threaded)
      s->bools.video_threaded = defaults->video_threaded;

   s->floats.video_msg_color_r = 1.0f;
   s->floats.video_msg_color_g = 1.0f;
   s->floats.video_msg_color_b = 0.0f;

   // A platform rate of 50.0 replaces the setting, while 0 (none given) and exactly 59.94006 leave
   // it as the table set it.
   if (defaults->video_refresh_rate > 0.0f && defaults->video_refresh_rate != config_platform_refresh_rate_default)
      s->floats.video_refresh_rate = defaults->video_refresh_rate;

   if (defaults->audio_device[0])
      strlcpy(s->arrays.audio_device, defaults->audio_device, sizeof(s->arrays.audio_device));

   // The fallback of 64 is written into the platform's structure as well, so later readers of
   // config_platform_defaults see the latency in use rather than 0.
   if (!defaults->out_latency)
      defaults->out_latency = 64;
   s->uints.audio_latency = defaults->out_latency;

   // Later resets do not set the flag here; it then keeps whatever value it has by this point.
   if (config_first_start)
      s->bools.kgui_show_start_screen = true;

   s->arrays.cheevos_username[0] = '\0';
   s->arrays.cheevos_password[0] = '\0';
   s->arrays.cheevos_token[0] = '\0';

   strlcpy(s->paths.core_updater_buildbot_url, config_get_default_core_updater_url(),
           sizeof(s->paths.core_updater_buildbot_url));
   strlcpy(s->paths.core_updater_buildbot_assets_url, config_get_default_assets_url(),
           sizeof(s->paths.core_updater_buildbot_assets_url));
   strlcpy(s->paths.cheevos_service_url, MSG_ACHIEVEMENTS_SERVICE_ADDRESS, sizeof(s->paths.cheevos_service_url));
   strlcpy(s->paths.cheevos_badge_url, MSG_ACHIEVEMENTS_SERVICE_ADDRESS, sizeof(s->paths.cheevos_badge_url));

   s->bools.network_remote_enable = false;
   // Taken by reference, so the loop clears the array's own entries and not copies of them.
   for (bool &user : s->bools.network_remote_user_enable)
      user = false;
   s->uints.network_remote_base_port = 55400;

   s->arrays.input_keyboard_layout[0] = '\0';

   // Each user starts on the pad with the same index: entry 0 maps to pad 0, entry 1 to pad 1 and
   // so on, so no two users share one.
   for (unsigned i = 0; i < SETTINGS_MAX_USERS; i++)
   {
      s->uints.input_joypad_map[i] = i;
      s->uints.input_analog_dpad_mode[i] = 0;
      s->uints.input_kelora_device[i] = 1;
      s->uints.input_mouse_index[i] = 0;
   }

   s->custom_viewport.x = 0;
   s->custom_viewport.y = 0;
   s->custom_viewport.width = 0;
   s->custom_viewport.height = 0;
   s->uints.input_block_timeout = 1;

   struct frontend_dirs *dirs = frontend_dirs_ptr();
   if (!runloop_override_setting_is_set(OVERRIDE_SAVE_PATH))
      dirs->savefile[0] = '\0';
   if (!runloop_override_setting_is_set(OVERRIDE_STATE_PATH))
      dirs->savestate[0] = '\0';

   // Emptied before the platform's folders are written further down, so a folder the platform does
   // not name ends empty instead of keeping a value from before the reset. Only the first byte is
   // written, which is why plain pointers without sizes are enough.
   char *emptied_dirs[] = {
      s->paths.kelora_info_path,
      s->paths.kelora_directory,
      s->paths.cache_directory,
      s->paths.cursor_directory,
      s->paths.dynamic_wallpapers_directory,
      s->paths.resampler_directory,
      s->paths.thumbnails_directory,
      s->paths.screenshot_directory,
      s->paths.system_directory,
      s->paths.core_assets_directory,
      s->paths.input_remapping_directory,
      s->paths.assets_directory,
      s->paths.playlist_directory,
      s->paths.joypad_autoconfig_dir,
      s->paths.kgui_browser_directory,
      s->paths.kgui_config_directory,
      s->paths.video_shader_dir,
      s->paths.video_filter_dir,
      s->paths.audio_filter_dir,
   };
   for (char *dir : emptied_dirs)
      dir[0] = '\0';

   runloop_clear_prefer_patch(RUNLOOP_PATCH_UPS);
   runloop_clear_prefer_patch(RUNLOOP_PATCH_BPS);
   runloop_clear_prefer_patch(RUNLOOP_PATCH_IPS);

   global->record.output_dir[0] = '\0';
   global->record.config_dir[0] = '\0';

   // Some of these, the database, cheat and history folders, get a value again from the folder
   // table below, so this loop has to stay ahead of it.
   char *emptied_paths[] = {
      s->paths.core_options_path,
      s->paths.content_history_path,
      s->paths.content_favorites_path,
      s->paths.content_music_history_path,
      s->paths.content_image_history_path,
      s->paths.content_video_history_path,
      s->paths.content_runtime_path,
      s->paths.video_shader,
      s->arrays.bundle_assets_src_path,
      s->arrays.bundle_assets_dst_path,
      s->arrays.bundle_assets_dst_path_subdir,
      s->paths.cheat_database_path,
      s->paths.menu_wallpaper,
      s->paths.kgui_menu_theme_preset,
      s->paths.content_database_path,
      s->paths.input_overlay,
      s->paths.video_record_config,
      s->paths.video_stream_config,
      s->paths.video_stream_url,
      s->paths.video_filter,
      s->arrays.playlist_names,
      s->arrays.playlist_cores,
      s->paths.content_history_dir,
      s->paths.audio_dsp_plugin,
   };
   for (char *path : emptied_paths)
      path[0] = '\0';

   global->console.gamma_correction = 0;
   global->console.flicker_filter_enable = false;
   global->console.soft_filter_enable = false;
   global->console.current_resolution_id = 0;

   // In this order; the core path and the main configuration file are
   // not directories of a setting and follow the table. Every folder is
   // expanded: a leading ":" is the program's folder, which no file call
   // understands.
   const struct
   {
      // Pairs a platform folder with its destination. The size is stored beside the pointer
      // because a char pointer no longer carries the length of the array, and the expansion needs
      // it as its limit.
      enum default_directory dir;
      char *target;
      size_t size;
   } default_dirs[] = {
      {DEFAULT_DIR_WALLPAPERS, s->paths.dynamic_wallpapers_directory, sizeof(s->paths.dynamic_wallpapers_directory)},
      {DEFAULT_DIR_THUMBNAILS, s->paths.thumbnails_directory, sizeof(s->paths.thumbnails_directory)},
      {DEFAULT_DIR_REMAP, s->paths.input_remapping_directory, sizeof(s->paths.input_remapping_directory)},
      {DEFAULT_DIR_CACHE, s->paths.cache_directory, sizeof(s->paths.cache_directory)},
      {DEFAULT_DIR_ASSETS, s->paths.assets_directory, sizeof(s->paths.assets_directory)},
      {DEFAULT_DIR_CORE_ASSETS, s->paths.core_assets_directory, sizeof(s->paths.core_assets_directory)},
      {DEFAULT_DIR_PLAYLIST, s->paths.playlist_directory, sizeof(s->paths.playlist_directory)},
      {DEFAULT_DIR_CORE, s->paths.kelora_directory, sizeof(s->paths.kelora_directory)},
      {DEFAULT_DIR_AUDIO_FILTER, s->paths.audio_filter_dir, sizeof(s->paths.audio_filter_dir)},
      {DEFAULT_DIR_VIDEO_FILTER, s->paths.video_filter_dir, sizeof(s->paths.video_filter_dir)},
      {DEFAULT_DIR_SHADER, s->paths.video_shader_dir, sizeof(s->paths.video_shader_dir)},
      {DEFAULT_DIR_CORE_UPDATER_URL, s->paths.core_updater_buildbot_url, sizeof(s->paths.core_updater_buildbot_url)},
      {DEFAULT_DIR_DATABASE, s->paths.content_database_path, sizeof(s->paths.content_database_path)},
      {DEFAULT_DIR_CURSOR, s->paths.cursor_directory, sizeof(s->paths.cursor_directory)},
      {DEFAULT_DIR_CHEATS, s->paths.cheat_database_path, sizeof(s->paths.cheat_database_path)},
      {DEFAULT_DIR_CORE_INFO, s->paths.kelora_info_path, sizeof(s->paths.kelora_info_path)},
      {DEFAULT_DIR_OVERLAY, s->paths.overlay_directory, sizeof(s->paths.overlay_directory)},
      {DEFAULT_DIR_MENU_CONFIG, s->paths.kgui_config_directory, sizeof(s->paths.kgui_config_directory)},
      {DEFAULT_DIR_MENU_CONTENT, s->paths.kgui_browser_directory, sizeof(s->paths.kgui_browser_directory)},
      {DEFAULT_DIR_AUTOCONFIG, s->paths.joypad_autoconfig_dir, sizeof(s->paths.joypad_autoconfig_dir)},
      {DEFAULT_DIR_SAVESTATE, dirs->savestate, sizeof(dirs->savestate)},
      {DEFAULT_DIR_SRAM, dirs->savefile, sizeof(dirs->savefile)},
      {DEFAULT_DIR_SYSTEM, s->paths.system_directory, sizeof(s->paths.system_directory)},
      {DEFAULT_DIR_SCREENSHOT, s->paths.screenshot_directory, sizeof(s->paths.screenshot_directory)},
      {DEFAULT_DIR_RESAMPLER, s->paths.resampler_directory, sizeof(s->paths.resampler_directory)},
      {DEFAULT_DIR_CONTENT_HISTORY, s->paths.content_history_dir, sizeof(s->paths.content_history_dir)},
   };
   for (const auto &entry : default_dirs)
   {
      const char *dir = defaults->dirs[entry.dir];
      // An empty platform entry leaves the target alone. For most targets that means the empty
      // text from above; for the core download address it means the built-in one set earlier,
      // which a platform entry would replace.
      if (!dir[0])
         continue;
      path_expand_special(entry.target, dir, entry.size);
   }
   if (defaults->dirs[DEFAULT_DIR_CORE_PATH][0])
      frontend_path_set(FRONTEND_PATH_CORE, defaults->dirs[DEFAULT_DIR_CORE_PATH]);
   // Without a platform entry the main configuration path stays as it was. Otherwise the expanded
   // form is built in a local buffer first, since the platform's own text is left untouched.
   if (defaults->dirs[DEFAULT_DIR_CONFIG_FILE][0])
   {
      char config_path[PATH_MAX_LENGTH];
      path_expand_special(config_path, defaults->dirs[DEFAULT_DIR_CONFIG_FILE], sizeof(config_path));
      frontend_path_set(FRONTEND_PATH_CONFIG, config_path);
   }

   strlcpy(s->arrays.midi_input, "Off", sizeof(s->arrays.midi_input));
   strlcpy(s->arrays.midi_output, "Off", sizeof(s->arrays.midi_output));

   runloop_set_block_config_read(true);
   // Cleared last, after the start screen flag has been decided. A call that returned early never
   // gets here, so it does not use up the first start.
   config_first_start = false;
}
