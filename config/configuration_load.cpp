/*
 * Loads a configuration file into a settings record and brings the result into a usable state.
 * config_load_file drives the work: it opens the named or default file, puts appended files in
 * front, then runs readers that write through target pointers held in tables built for that
 * record. Correction steps follow the readers because they judge the final values: clamps,
 * playlist paths, folders, ratios, shader preset and menu driver. When the record is the program's
 * own, the load also changes shared state such as logging, save folders and key binds. The path
 * stored under FRONTEND_PATH_CONFIG links the default opening to the later playlist step.
 */
#include "config/configuration_file.h"

#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "config/config_overrides.h"
#include "config/configuration.h"
#include "config/configuration_binds.h"
#include "config/configuration_credentials.h"
#include "config/configuration_defaults.h"
#include "config/configuration_tables.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "run/driver_list.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "run/runloop_override.h"

// Tries the application folder first, then the APPDATA folder, and last writes a new file in the
// application folder. Each success records the path in use before returning, and the caller then
// owns the returned object. NULL means that even the new file could not be made or written.
struct config_file *config_open_default(void)
{
   char application_dir[PATH_MAX_LENGTH];
   char path[PATH_MAX_LENGTH];
   const char *name = path_fixed_name(PATH_FIXED_MAIN_CONFIG);

   path_application_dir(application_dir);
   path_join(path, application_dir, name, sizeof(path));
   struct config_file *conf = config_file_load(path, 0, NULL);
   if (conf)
   {
      frontend_path_set(FRONTEND_PATH_CONFIG, path);
      return conf;
   }

   wchar_t appdata_wide[PATH_MAX_LENGTH];
   DWORD length = GetEnvironmentVariableW(L"APPDATA", appdata_wide, PATH_MAX_LENGTH);
   // GetEnvironmentVariableW returns 0 when the variable is absent, and the size it needs when the
   // buffer is too small. Both bounds are therefore required before the buffer can be read as
   // text.
   if (length > 0 && length < PATH_MAX_LENGTH)
   {
      char appdata[PATH_MAX_LENGTH];
      char appdata_path[PATH_MAX_LENGTH];
      if (utf16_to_utf8_string(appdata_wide, appdata))
      {
         path_join(appdata_path, appdata, name, sizeof(appdata_path));
         conf = config_file_load(appdata_path, 0, NULL);
         if (conf)
         {
            frontend_path_set(FRONTEND_PATH_CONFIG, appdata_path);
            return conf;
         }
      }
   }

   // A first start: the new file asks to be saved at exit, so that the
   // user's choices are kept from then on.
   conf = config_file_load(NULL, 0, NULL);
   // The order matters: the setting goes in before the write so that the new file contains it. The
   // path variable still names the application folder, because the APPDATA attempt built its name
   // in a separate buffer.
   if (conf && config_file_set_string(conf, "config_save_on_exit", "true") && config_file_write(conf, path, true))
   {
      log_warn("Created new config file in: \"%s\".\n", path);
      frontend_path_set(FRONTEND_PATH_CONFIG, path);
      return conf;
   }
   log_error("Failed to create new config file in: \"%s\".\n", path);
   config_file_free(conf);
   return NULL;
}

// Puts every entry of each appended file in front of the main file's, so
// that the later files win over the earlier ones and over the main file.
static void config_append_files(struct config_file *conf)
{
   // With "A|B" as the list and M as the main file, the first round gives A, M and the second
   // gives B, A, M. A file that fails to load is reported and the loop goes on with the next.
   const char *append = frontend_path_get(FRONTEND_PATH_CONFIG_APPEND);
   if (str_is_empty(append))
      return;
   struct string_list *parts = string_split(append, "|");
   if (!parts)
      return;
   for (unsigned i = 0; i < parts->size; i++)
   {
      const char *part = parts->elems[i].data;
      struct config_file *extra = config_file_load(part, 0, NULL);
      // A file that loaded but holds no entries has nothing to splice, and its tail could not be
      // relied on below.
      if (extra && extra->entries)
      {
         // The old head must be linked behind the new tail before the head is replaced, or the
         // main file's entries would be lost. When the main list was empty, its tail has to come
         // from the appended file as well.
         extra->tail->next = conf->entries;
         if (!conf->entries)
            conf->tail = extra->tail;
         conf->entries = extra->entries;
         // The entries now belong to the main object. Clearing these pointers keeps the release of
         // the emptied object from freeing entries that are still in use.
         extra->entries = NULL;
         extra->tail = NULL;
         extra->last_set = NULL;
      }
      log_info("Config: appending config \"%s\"\n", part);
      if (!extra)
         log_error("Config: failed to append config \"%s\"\n", part);
      config_file_free(extra);
   }
   string_list_free(parts);
}

// A signed integer with base detection ("0x" hexadecimal, leading 0
// octal); false when the text does not start with a number.
static bool config_read_integer(const struct config_file *conf, const char *key, int64_t *out)
{
   // Trailing text is accepted: "12abc" reads as 12, "0x10" as 16 and "010" as 8. On failure the
   // output is left untouched, so callers can keep the value they had.
   char text[64];
   if (!config_file_get_string_buf(conf, key, text, sizeof(text)))
      return false;
   char *end = NULL;
   // strtoll reports overflow through errno but does not reset it on success, so an old ERANGE
   // would make a good number look bad.
   errno = 0;
   long long value = strtoll(text, &end, 0);
   if (end == text || errno == ERANGE)
      return false;
   *out = value;
   return true;
}

// Works like the integer reader: a leading number is enough, so "1.5x" gives 1.5, and the output
// stays as it was when the key is absent or its text starts with no number.
static bool config_read_float(const struct config_file *conf, const char *key, float *out)
{
   char text[128];
   if (!config_file_get_string_buf(conf, key, text, sizeof(text)))
      return false;
   char *end = NULL;
   double value = strtod(text, &end);
   if (end == text)
      return false;
   *out = (float)value;
   return true;
}

// The address of the setting goes straight to the lookup, so no temporary stands between the file
// and the record.
static void config_read_bools(const struct config_file *conf, const struct config_tables *t)
{
   for (unsigned i = 0; i < t->bool_count; i++)
      config_file_get_bool(conf, t->bools[i].key, t->bools[i].target.b);
}

// Values are parsed in 64 bits and then narrowed to the member's 32. A "-1" in an unsigned row is
// thus stored as 4294967295. Rows whose key gives no number keep their earlier value.
static void config_read_integers(const struct config_file *conf, const struct config_tables *t)
{
   int64_t value;
   for (unsigned i = 0; i < t->int_count; i++)
      if (config_read_integer(conf, t->ints[i].key, &value))
         *t->ints[i].target.i = (int32_t)value;
   for (unsigned i = 0; i < t->uint_count; i++)
      if (config_read_integer(conf, t->uints[i].key, &value))
         *t->uints[i].target.u = (uint32_t)value;
}

// Sizes are parsed with "%u", so they are decimal, without the base detection that the integer
// rows have.
static void config_read_sizes(const struct config_file *conf, const struct config_tables *t)
{
   char text[64];
   for (unsigned i = 0; i < t->size_count; i++)
   {
      const struct settings_key_row *row = &t->sizes[i];
      unsigned value;
      if (config_file_get_string_buf(conf, row->key, text, sizeof(text)) && sscanf(text, "%u", &value) == 1)
         *row->target.u = value;
      // Small values are mebibytes. The member holds 32 bits, so a size
      // beyond them is held at the largest it can take.
      if (str_equal(row->key, "rewind_buffer_size") && *row->target.u < 10000)
      {
         // The product is formed in 64 bits so that it can be compared before narrowing: 20
         // becomes 20971520, while 4096 gives 4294967296 and is held at 4294967295. The conversion
         // also applies to a value already in the record when the key is absent. A nonzero result
         // is at least 1048576, far above the limit of 10000, so a further load does not multiply
         // it again.
         uint64_t bytes = (uint64_t)*row->target.u * 1048576u;
         *row->target.u = bytes > UINT32_MAX ? UINT32_MAX : (uint32_t)bytes;
      }
   }
}

// Keys count from 1 and the arrays from 0, so "input_player1_joypad_index" fills element 0. A
// user's value survives when its key is absent.
static void config_read_user_values(const struct config_file *conf, struct settings *s)
{
   char key[64];
   int64_t value;
   for (unsigned user = 0; user < SETTINGS_MAX_USERS; user++)
   {
      snprintf(key, sizeof(key), "input_player%u_joypad_index", user + 1);
      if (config_read_integer(conf, key, &value))
         s->uints.input_joypad_map[user] = (uint32_t)value;
      snprintf(key, sizeof(key), "input_player%u_analog_dpad_mode", user + 1);
      if (config_read_integer(conf, key, &value))
         s->uints.input_analog_dpad_mode[user] = (uint32_t)value;
      snprintf(key, sizeof(key), "input_player%u_mouse_index", user + 1);
      if (config_read_integer(conf, key, &value))
         s->uints.input_mouse_index[user] = (uint32_t)value;
      snprintf(key, sizeof(key), "input_kelora_device_p%u", user + 1);
      if (config_read_integer(conf, key, &value))
         s->uints.input_kelora_device[user] = (uint32_t)value;
   }
   for (unsigned led = 0; led < SETTINGS_MAX_LEDS; led++)
   {
      // Unlike the user values above, each LED is reset first, so a mapping from an earlier load
      // does not remain when the file has no key for it.
      s->uints.led_map[led] = UINT32_MAX;
      snprintf(key, sizeof(key), "led%u_map", led + 1);
      if (config_read_integer(conf, key, &value))
         s->uints.led_map[led] = (uint32_t)value;
   }
}

// The colour is packed as red, green, blue from the high byte down, and each byte is scaled to the
// range 0 to 1. For example, ff8000 gives 1.0, about 0.502 and 0.0. Bits above the lowest 24 are
// ignored.
static void config_read_message_color(const struct config_file *conf, struct settings *s)
{
   uint32_t color;
   if (!config_file_get_hex(conf, "video_message_color", &color))
      return;
   s->floats.video_msg_color_r = (float)((color >> 16) & 0xff) / 255.0f;
   s->floats.video_msg_color_g = (float)((color >> 8) & 0xff) / 255.0f;
   s->floats.video_msg_color_b = (float)(color & 0xff) / 255.0f;
}

static void config_read_floats(const struct config_file *conf, const struct config_tables *t)
{
   for (unsigned i = 0; i < t->float_count; i++)
      config_read_float(conf, t->floats[i].key, t->floats[i].target.f);
}

// A credential is unsealed before it is measured against its member; the
// value itself never reaches the log.
static void config_read_credential(const char *stored, const struct settings_key_row *row)
{
   // The buffer has exactly the member's size, so text that unseals into it also fits the setting.
   // If the allocation fails, the setting keeps its earlier value.
   char *plain = (char *)malloc(row->size);
   if (!plain)
      return;
   if (config_credential_unprotect(stored, plain, row->size))
      strlcpy(row->target.s, plain, row->size);
   else if (config_credential_is_protected(stored))
   {
      // A sealed value that cannot be opened empties the setting, so neither the sealed text nor
      // an earlier credential is used in its place. The branch below, for a value that is not
      // sealed, leaves the setting as it was.
      row->target.s[0] = '\0';
      log_warn("[config] \"%s\" cannot be unsealed for this user; it is left empty.\n", row->key);
   }
   else
      log_warn("[config] \"%s\" is too long for its setting; not loaded.\n", row->key);
   // SecureZeroMemory is used because a plain memset just before free may be removed by the
   // compiler, which would leave the credential in released memory.
   SecureZeroMemory(plain, row->size);
   free(plain);
}

static void config_read_strings(const struct config_file *conf, const struct config_tables *t)
{
   for (unsigned i = 0; i < t->string_count; i++)
   {
      // Rows without the handle mark are passed over before any lookup takes place.
      const struct settings_key_row *row = &t->strings[i];
      char *value = NULL;
      if (!row->handle || !config_file_get_string(conf, row->key, &value) || !value)
         continue;
      // Plain text that does not fit is dropped whole instead of being cut: a member of 32 bytes
      // takes at most 31 characters, and a longer value leaves the old one in place. Credentials
      // skip this test because their stored form may differ in length from the unsealed one.
      if (row->credential)
         config_read_credential(value, row);
      else if (strlen(value) < row->size)
         strlcpy(row->target.s, value, row->size);
      free(value);
   }
}

static void config_read_paths(const struct config_file *conf, const struct config_tables *t, struct settings *s)
{
   char path[PATH_MAX_LENGTH];
   for (unsigned i = 0; i < t->path_count; i++)
   {
      // For the word "default", config_default_path is handed the setting itself to fill, and the
      // copy is skipped when it returns true. Other paths are copied from the local buffer.
      const struct settings_key_row *row = &t->paths[i];
      if (!row->handle)
         continue;
      if (row->credential)
      {
         // Read as text: a password starting with "~" or ":" is no path.
         char *value = NULL;
         if (config_file_get_string(conf, row->key, &value) && value)
            config_read_credential(value, row);
         free(value);
      }
      else if (config_file_get_path(conf, row->key, path) &&
               !(str_equal(path, "default") && config_default_path(row->key, row->target.s, row->size)))
         strlcpy(row->target.s, path, row->size);
   }
   // This key is read as raw text and expanded here. It comes after the table loop, so its value
   // replaces whatever the loop may have stored in the same member.
   if (config_file_get_string_buf(conf, "kelora_directory", path, sizeof(path)))
      path_expand_special(s->paths.kelora_directory, path, sizeof(s->paths.kelora_directory));
}

// Runs after the readers, so it bounds values already in the record as well as those from the
// file. The members are unsigned: a negative number has become a huge one by now and ends at the
// upper limit, while a swap interval of 0 becomes 1.
static void config_apply_clamps(struct settings *s)
{
   if (s->uints.video_hard_sync_frames > 3)
      s->uints.video_hard_sync_frames = 3;
   if (s->uints.video_frame_delay > 15)
      s->uints.video_frame_delay = 15;
   if (s->uints.video_swap_interval < 1)
      s->uints.video_swap_interval = 1;
   if (s->uints.video_swap_interval > 4)
      s->uints.video_swap_interval = 4;
}

// Fills in only the playlist paths that are still empty, so it must follow the path reader, which
// supplies both explicit paths and the history folder. It also needs the configuration path to
// have been recorded by then.
static void config_default_playlist_paths(struct settings *s)
{
   const struct
   {
      // A pointer carries no array size, so the length is passed below as PATH_MAX_LENGTH; a
      // member added to this list must be at least that large.
      char *member;
      int name;
   } playlists[] = {
      {s->paths.content_history_path, PATH_FIXED_CONTENT_HISTORY},
      {s->paths.content_favorites_path, PATH_FIXED_CONTENT_FAVORITES},
      {s->paths.content_music_history_path, PATH_FIXED_CONTENT_MUSIC_HISTORY},
      {s->paths.content_video_history_path, PATH_FIXED_CONTENT_VIDEO_HISTORY},
      {s->paths.content_image_history_path, PATH_FIXED_CONTENT_IMAGE_HISTORY},
      {s->paths.content_runtime_path, PATH_FIXED_CONTENT_RUNTIME},
   };
   const char *config_path = frontend_path_get(FRONTEND_PATH_CONFIG);
   for (const auto &playlist : playlists)
   {
      if (playlist.member[0])
         continue;
      const char *name = path_fixed_name(playlist.name);
      // Without a history folder the playlist is placed relative to the configuration file;
      // otherwise it goes inside that folder.
      if (str_is_empty(s->paths.content_history_dir))
         path_resolve_relative(playlist.member, config_path ? config_path : "", name);
      else
         path_join(playlist.member, s->paths.content_history_dir, name, PATH_MAX_LENGTH);
   }
}

// A folder the program writes into is made when it is missing and is the
// platform's default: a first start finds every default folder in place.
static void config_make_default_folder(const char *folder, enum default_directory dir)
{
   const struct frontend_defaults *defaults = config_platform_defaults();
   char fallback[PATH_MAX_LENGTH];
   // The default is expanded before the comparison, since the setting holds an expanded path. A
   // missing folder that differs from the default is not created here, so a mistyped path does not
   // leave a stray directory behind.
   path_expand_special(fallback, defaults ? defaults->dirs[dir] : "", sizeof(fallback));
   if (folder[0] && str_equal(folder, fallback) && !path_is_directory(folder))
      path_mkdir(folder);
}

static void config_check_directories(struct settings *s)
{
   // Creation has to come before the check below, or a default folder that does not exist yet
   // would be cleared as invalid.
   config_make_default_folder(s->paths.screenshot_directory, DEFAULT_DIR_SCREENSHOT);
   if (s->paths.screenshot_directory[0] && !path_is_directory(s->paths.screenshot_directory))
   {
      log_warn("screenshot_directory is not an existing directory, ignoring ...\n");
      s->paths.screenshot_directory[0] = '\0';
   }

   // A directory given as the core path replaces the core folder read from the file. The core path
   // is then cleared, so that later code does not take a directory for a core.
   const char *core = frontend_path_get(FRONTEND_PATH_CORE);
   if (!str_is_empty(core) && path_is_directory(core))
   {
      log_warn("\"kelora_path\" is a directory, using this for \"kelora_directory\" instead.\n");
      strlcpy(s->paths.kelora_directory, core, sizeof(s->paths.kelora_directory));
      frontend_path_clear(FRONTEND_PATH_CORE);
   }
}

// A slow-motion ratio below 1.0 is raised to 1.0 and a negative fast-forward ratio to 0.0, which
// is itself allowed. Each correction marks the settings as modified, since they no longer match
// what was loaded.
static void config_check_ratios(struct settings *s)
{
   if (s->floats.slowmotion_ratio < 1.0f)
   {
      s->floats.slowmotion_ratio = 1.0f;
      s->modified = true;
   }
   if (s->floats.fastforward_ratio < 0.0f)
   {
      s->floats.fastforward_ratio = 0.0f;
      s->modified = true;
   }
}

// "savefile_directory" and "savestate_directory" set the save folders as
// configured, unless the command line named them; the path set-up at core
// start takes the folders in use from there.
static void config_read_save_directory(const struct config_file *conf, const char *key, enum override_kind mark,
                                       enum default_directory platform, char *configured, char *name,
                                       const char *extension)
{
   // The two output buffers must hold FRONTEND_DIR_MAX and FRONTEND_NAME_MAX bytes, as the copies
   // below rely on these sizes. An override or an absent key leaves both unchanged.
   char path[PATH_MAX_LENGTH];
   if (runloop_override_setting_is_set(mark) || !config_file_get_path(conf, key, path))
      return;
   // This branch returns before any directory test, and the default folder may not exist yet. The
   // caller makes it afterwards from the configured buffer.
   if (str_equal(path, "default"))
   {
      config_default_path(key, path, sizeof(path));
      strlcpy(configured, path, FRONTEND_DIR_MAX);
      return;
   }
   config_make_default_folder(path, platform);
   if (path_is_directory(path))
   {
      strlcpy(configured, path, FRONTEND_DIR_MAX);
      // The save name can be built only once content has a base name. Folder "saves", base
      // "roms/game" and extension ".srm" give "saves", a slash and "game.srm".
      const char *base = frontend_path_get(FRONTEND_PATH_BASENAME);
      if (!str_is_empty(base))
      {
         strlcpy(name, path, FRONTEND_NAME_MAX);
         path_append_slash(name, FRONTEND_NAME_MAX);
         strlcat(name, path_basename(base), FRONTEND_NAME_MAX);
         strlcat(name, extension, FRONTEND_NAME_MAX);
      }
   }
   else
      log_warn("%s is not a directory, ignoring ...\n", key);
}

// A preset the configured video driver cannot run is dropped.
static void config_check_shader_preset(struct settings *s)
{
   static const int kinds[] = {PATH_FIXED_EXT_CGP, PATH_FIXED_EXT_GLSLP, PATH_FIXED_EXT_SLANGP};
   // A path without a dot, or with nothing after the last one, is kept. The second test is needed
   // because strstr finds an empty string in any text, which would match the first kind.
   const char *dot = strrchr(s->paths.video_shader, '.');
   if (!dot || !dot[1])
      return;
   for (int kind : kinds)
   {
      // The extension is searched for inside the fixed name, so a leading dot in that name does no
      // harm. The first kind that matches decides the outcome, and an extension that matches none
      // leaves the preset alone.
      if (!strstr(path_fixed_name(kind), dot + 1))
         continue;
      if (!config_video_driver_supports_preset(kind))
      {
         log_info("Incompatible shader for backend %s, clearing...\n", s->arrays.video_driver);
         s->paths.video_shader[0] = '\0';
      }
      return;
   }
}

// The menu driver's own flag is asked first; only a driver without it depends on the list of video
// drivers. On false, the caller switches the menu driver to "kgui".
static bool config_menu_driver_is_compatible(const struct settings *s)
{
   static const char *const video_drivers[] = {
      "null", "d3d9", "d3d10", "d3d11", "d3d12", "gdi", "gl", "gl1", "gx2", "vulkan", "metal", "ctr", "vita2d",
   };
   if (driver_list_menu_flags(s->arrays.menu_driver) & MENU_DRIVER_ANY_VIDEO)
      return true;
   for (const char *ident : video_drivers)
      if (str_equal(s->arrays.video_driver, ident))
         return true;
   return false;
}

// A file named by the caller must load, or the result is false. With a null path, failing to open
// or create the default file still returns true, and the record keeps the values it came with.
bool config_load_file(const char *path, struct settings *s)
{
   const struct frontend_defaults *platform = config_platform_defaults();
   struct runloop_global *global = runloop_global_ptr();
   struct config_tables t;
   bool flag;

   if (!s)
      return false;
   // The tables are built for this one record and have to be released on every way out from here
   // on.
   config_tables_build(&t, s);

   struct config_file *conf = path ? config_file_load(path, 0, NULL) : config_open_default();
   if (!conf)
   {
      config_tables_free(&t);
      return path == NULL;
   }

   config_append_files(conf);
   // A scratch record (the override save compares with one) leaves what is
   // in force alone: the log, the counters, the save folders, the binds
   // and the performance mode.
   const bool program = s == config_get_ptr();

   // A user name given before the load outranks the file. The readers would overwrite it, so it is
   // set aside here and put back after them. The buffer stays unset when no name was given, so
   // both copies test the same flag.
   char nickname[sizeof(s->paths.netplay_nickname)];
   bool username_given = runloop_get_username_given();
   if (username_given)
      strlcpy(nickname, s->paths.netplay_nickname, sizeof(nickname));

   config_read_bools(conf, &t);

   // Testing for the program's own record first means that a scratch record does not even look the
   // key up. The console is attached or detached to match the new verbosity where the platform
   // offers those calls.
   if (program && config_file_get_bool(conf, "log_verbosity", &flag))
   {
      *log_verbosity_flag() = flag;
      if (flag && platform && platform->attach_console)
         platform->attach_console();
      else if (!flag && platform && platform->detach_console)
         platform->detach_console();
   }
   // Such a line is lost when the file is saved; the save keeps the file
   // as it was beside it first. Told once the file's verbosity is known.
   if (conf->unread_line)
      log_error("[config] \"%s\" line %u is not understood: \"%s\"\n", conf->path, conf->unread_line,
                conf->unread_text);
   if (program && config_file_get_bool(conf, "perfcnt_enable", &flag))
      runloop_set_perf_enabled(flag);

   config_read_integers(conf, &t);
   config_read_sizes(conf, &t);
   config_read_user_values(conf, s);
   config_read_message_color(conf, s);
   config_read_floats(conf, &t);
   config_read_strings(conf, &t);
   config_read_paths(conf, &t, s);

   if (username_given)
      strlcpy(s->paths.netplay_nickname, nickname, sizeof(s->paths.netplay_nickname));

   // These steps need every reader to have finished. The playlist paths, for instance, depend on
   // the history folder that the path reader may just have set.
   config_apply_clamps(s);
   config_default_playlist_paths(s);
   config_check_directories(s);
   config_check_ratios(s);

   if (program)
   {
      struct frontend_dirs *dirs = frontend_dirs_ptr();
      config_read_save_directory(conf, "savefile_directory", OVERRIDE_SAVE_PATH, DEFAULT_DIR_SRAM, dirs->savefile,
                                 global->name.savefile, ".srm");
      config_read_save_directory(conf, "savestate_directory", OVERRIDE_STATE_PATH, DEFAULT_DIR_SAVESTATE,
                                 dirs->savestate, global->name.savestate, ".state");
      // Covers the save folders that were set through "default", as well as those left unchanged
      // because their key was absent.
      config_make_default_folder(dirs->savefile, DEFAULT_DIR_SRAM);
      config_make_default_folder(dirs->savestate, DEFAULT_DIR_SAVESTATE);
      config_make_default_folder(s->paths.playlist_directory, DEFAULT_DIR_PLAYLIST);
      config_make_default_folder(s->paths.kelora_directory, DEFAULT_DIR_CORE);
      config_make_default_folder(s->paths.system_directory, DEFAULT_DIR_SYSTEM);
      config_read_keybinds(conf);
   }
   // Needs the final video driver and shader path, so it cannot move ahead of the string and path
   // readers. The menu driver test below depends on the same video driver.
   config_check_shader_preset(s);

   if (!config_menu_driver_is_compatible(s))
      strlcpy(s->arrays.menu_driver, "kgui", sizeof(s->arrays.menu_driver));

   // Passes the setting on even when the file did not mention it, so the platform follows the
   // record's final value.
   if (program && platform && platform->set_performance_mode)
      platform->set_performance_mode(s->bools.sustained_performance_mode);

   config_file_free(conf);
   config_tables_free(&t);
   return true;
}
