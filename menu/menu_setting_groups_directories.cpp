/*
 * Describes each folder as one directory row and appends them together from a single table.
 * directory() builds a row from a key, a buffer and a folder kind, and gets the default text from
 * directory_default(). Rows for plain path settings go through the DIR_ROW macro, while those with
 * another buffer, a condition or a command call directory() themselves. The default texts sit in
 * static buffers, one to a kind, which are written again whenever the group is built.
 */
#include "menu/menu_setting_groups.h"

#include "command.h"
#include "config/configuration.h"
#include "config/configuration_defaults.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_rows.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "runloop.h"

// The folders the program reads and writes. Start puts a folder back to
// the platform's own for its kind; an empty one shows what it means.

namespace
{
// The platform's folders, expanded, as the records' defaults: they
// outlive the list that points at them.
char directory_defaults[DEFAULT_DIR_COUNT][PATH_MAX_LENGTH];

// Returns the kind's own slot in directory_defaults, so the pointer stays the same from call to
// call and two rows of one kind would share a text. The kind is used as an index unchecked and
// must be below DEFAULT_DIR_COUNT.
const char *directory_default(enum default_directory kind)
{
   const struct frontend_defaults *platform = config_platform_defaults();
   char *out = directory_defaults[kind];
   // Cleared first, so that without platform defaults the result is an empty string and not the
   // path of an earlier call.
   out[0] = '\0';
   if (platform)
      path_expand_special(out, platform->dirs[kind], sizeof(directory_defaults[kind]));
   return out;
}

// The size has to come from the caller: target is a plain pointer here, and sizeof would measure
// the pointer instead of the buffer.
setting_row directory(const char *key, char *target, size_t size, enum default_directory kind, msg_enum empty,
                      bool shown = true, uint32_t command = 0)
{
   return {.key = key,
           .type = SETTING_DIR,
           .target = target,
           .default_text = directory_default(kind),
           .size = size,
           .shown = shown,
           .command = command,
           .empty_path = empty,
           .start = setting_start_directory_default};
}
} // namespace

bool setting_rows_directories(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   struct settings::settings_paths *p = &settings->paths;
   struct runloop_global *global = runloop_global_ptr();
   // With the "null" record driver the two recording rows stay in the table below, but with shown
   // set to false.
   bool recording = !str_equal(settings->arrays.record_driver, "null");
   const msg_enum content = MSG_DIRECTORY_CONTENT, none = MSG_DIRECTORY_NONE, platform = MSG_CONFIG_DEFAULT;
// A macro and not a function, because sizeof must see the array member itself. The first row
// becomes directory("system_directory", p->system_directory, sizeof(p->system_directory),
// DEFAULT_DIR_SYSTEM, content).
#define DIR_ROW(key, member, kind, empty) directory(key, p->member, sizeof(p->member), kind, empty)
   // The calls run while the table is filled, so a default is expanded for the rows that are not
   // shown too. Buffer and size must belong together: the save folders ask for both with the same
   // index, 0 for savefile_directory and 1 for savestate_directory.
   const setting_row directories[] = {
      DIR_ROW("system_directory", system_directory, DEFAULT_DIR_SYSTEM, content),
      DIR_ROW("core_assets_directory", core_assets_directory, DEFAULT_DIR_CORE_ASSETS, platform),
      DIR_ROW("assets_directory", assets_directory, DEFAULT_DIR_ASSETS, platform),
      DIR_ROW("dynamic_wallpapers_directory", dynamic_wallpapers_directory, DEFAULT_DIR_WALLPAPERS, platform),
      DIR_ROW("thumbnails_directory", thumbnails_directory, DEFAULT_DIR_THUMBNAILS, platform),
      DIR_ROW("kgui_browser_directory", kgui_browser_directory, DEFAULT_DIR_MENU_CONTENT, platform),
      DIR_ROW("kgui_config_directory", kgui_config_directory, DEFAULT_DIR_MENU_CONFIG, platform),
      // The cores' information follows the folders it is read from.
      directory("kelora_dir_path", p->kelora_directory, sizeof(p->kelora_directory), DEFAULT_DIR_CORE, none, true,
                EVENT_CMD_CORE_INFO_INIT),
      directory("kelora_info_path", p->kelora_info_path, sizeof(p->kelora_info_path), DEFAULT_DIR_CORE_INFO, none, true,
                EVENT_CMD_CORE_INFO_INIT),
      DIR_ROW("content_database_path", content_database_path, DEFAULT_DIR_DATABASE, none),
      DIR_ROW("cursor_directory", cursor_directory, DEFAULT_DIR_CURSOR, none),
      DIR_ROW("cheat_database_path", cheat_database_path, DEFAULT_DIR_CHEATS, none),
      DIR_ROW("video_filter_dir", video_filter_dir, DEFAULT_DIR_VIDEO_FILTER, platform),
      DIR_ROW("audio_filter_dir", audio_filter_dir, DEFAULT_DIR_AUDIO_FILTER, platform),
      DIR_ROW("video_shader_dir", video_shader_dir, DEFAULT_DIR_SHADER, platform),
      directory("recording_output_directory", global->record.output_dir, sizeof(global->record.output_dir),
                DEFAULT_DIR_RECORD_OUTPUT, platform, recording),
      directory("recording_config_directory", global->record.config_dir, sizeof(global->record.config_dir),
                DEFAULT_DIR_RECORD_CONFIG, platform, recording),
      DIR_ROW("overlay_directory", overlay_directory, DEFAULT_DIR_OVERLAY, platform),
      DIR_ROW("screenshot_directory", screenshot_directory, DEFAULT_DIR_SCREENSHOT, content),
      DIR_ROW("joypad_autoconfig_dir", joypad_autoconfig_dir, DEFAULT_DIR_AUTOCONFIG, platform),
      DIR_ROW("input_remapping_directory", input_remapping_directory, DEFAULT_DIR_REMAP, none),
      DIR_ROW("playlist_directory", playlist_directory, DEFAULT_DIR_PLAYLIST, platform),
      // The save folders are the run's own buffers.
      directory("savefile_directory", frontend_dir_get(0), frontend_dir_get_size(0), DEFAULT_DIR_SRAM, content),
      directory("savestate_directory", frontend_dir_get(1), frontend_dir_get_size(1), DEFAULT_DIR_SAVESTATE, content),
      DIR_ROW("cache_directory", cache_directory, DEFAULT_DIR_CACHE, none),
   };
#undef DIR_ROW
   return SETTING_ROWS_APPEND(rows, directories);
}
