/*
 * Saves the settings record over an existing configuration file by loading that file, replacing
 * the keys known here and writing the whole back, so anything else in it survives.
 * config_save_file first decides whether saving may go ahead, which includes keeping a copy of an
 * old file that could not be read in full. It then builds key tables whose rows tie a key to a
 * pointer into the record, and passes them with one shared conf to a saver for each kind of value.
 * The savers change only conf in memory; the target file itself is replaced by the final
 * config_file_write.
 */
#include "config/configuration_file.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "config/configuration_binds.h"
#include "config/configuration_credentials.h"
#include "config/configuration_tables.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/vfs/vfs.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "run/runloop_override.h"

// True while the row's setting is held by a run-time override. Callers then skip the row, so the
// key keeps whatever the loaded file had instead of taking the temporary value.
static bool config_row_overridden(const struct settings_key_row *row)
{
   return row->override_kind != OVERRIDE_NONE &&
          runloop_override_setting_is_set((enum override_kind)row->override_kind);
}

// A secret goes into the file sealed; when sealing fails it is left out
// rather than written in clear.
static void config_save_credential(struct config_file *conf, const struct settings_key_row *row)
{
   // The sealed text is a heap block owned here, and it is freed right after the set, so conf has
   // to hold its own copy.
   char *stored = config_credential_protect(row->target.s);
   if (!stored)
   {
      log_error("[config] \"%s\" cannot be sealed; it is not saved.\n", row->key);
      return;
   }
   config_file_set_string(conf, row->key, stored);
   free(stored);
}

// A folder that the file names "default" stays so while it is still the
// default one: the file keeps the user's form.
static bool config_keeps_default_word(const struct config_file *conf, const struct settings_key_row *row)
{
   // Sixteen bytes are enough because only the seven letters of "default" matter: a longer value
   // cut to fit can't compare equal to it.
   char value[16];
   char folder[PATH_MAX_LENGTH];
   // The order matters: folder holds nothing usable until config_default_path has succeeded, so
   // the comparison with the current path comes last.
   return config_file_get_string_buf(conf, row->key, value, sizeof(value)) && str_equal(value, "default") &&
          config_default_path(row->key, folder, sizeof(folder)) && str_equal(folder, row->target.s);
}

// Unlike the string, number and bool savers, this one makes no override check: each path row is
// written.
static void config_save_paths(struct config_file *conf, const struct config_tables *t)
{
   char path[PATH_MAX_LENGTH];
   for (unsigned i = 0; i < t->path_count; i++)
   {
      const struct settings_key_row *row = &t->paths[i];
      // Credentials are tested first, so a secret can never fall through to the branches that
      // write the path as readable text.
      if (row->credential)
         config_save_credential(conf, row);
      else if ((!row->target.s[0] && row->has_default) || config_keeps_default_word(conf, row))
         config_file_set_string(conf, row->key, "default");
      else
      {
         // The short form is built in a local buffer, so the path in the settings record stays as
         // it is.
         path_abbreviate_special(path, row->target.s, sizeof(path));
         config_file_set_string(conf, row->key, path);
      }
   }
}

static void config_save_strings(struct config_file *conf, const struct config_tables *t)
{
   for (unsigned i = 0; i < t->string_count; i++)
   {
      const struct settings_key_row *row = &t->strings[i];
      // The override test comes before the credential test, so an overridden secret is neither
      // sealed nor written.
      if (config_row_overridden(row))
         continue;
      if (row->credential)
         config_save_credential(conf, row);
      else
         config_file_set_string(conf, row->key, row->target.s);
   }
}

// Saves four tables in turn; a table that could not be built has a count of 0, so its loop does
// nothing and its keys stay as loaded.
static void config_save_numbers(struct config_file *conf, const struct config_tables *t)
{
   for (unsigned i = 0; i < t->float_count; i++)
      if (!config_row_overridden(&t->floats[i]))
         config_file_set_float(conf, t->floats[i].key, *t->floats[i].target.f);
   for (unsigned i = 0; i < t->int_count; i++)
      if (!config_row_overridden(&t->ints[i]))
         config_file_set_int(conf, t->ints[i].key, *t->ints[i].target.i);
   // Unsigned values are written as signed 32-bit numbers: the reader takes
   // them back the same way, so every value survives the round trip.
   for (unsigned i = 0; i < t->uint_count; i++)
      if (!config_row_overridden(&t->uints[i]))
         config_file_set_int(conf, t->uints[i].key, (int32_t)*t->uints[i].target.u);
   // Size rows are read through the same unsigned pointer as the uint rows and get the same cast:
   // 4294967295 is written as -1.
   for (unsigned i = 0; i < t->size_count; i++)
      if (!config_row_overridden(&t->sizes[i]))
         config_file_set_int(conf, t->sizes[i].key, (int32_t)*t->sizes[i].target.u);
}

// Arrays count users from 0 but the keys count from 1, so user 0 is written as "input_device_p1"
// and "input_player1_mouse_index". These keys belong to no table row and are written without an
// override check.
static void config_save_user_values(struct config_file *conf, const struct settings *s)
{
   // The longest key, the analog_dpad_mode one, takes 39 characters even with a ten-digit number,
   // so no key is cut short.
   char key[64];
   for (unsigned user = 0; user < SETTINGS_MAX_USERS; user++)
   {
      snprintf(key, sizeof(key), "input_device_p%u", user + 1);
      config_file_set_int(conf, key, (int32_t)s->uints.input_port_device[user]);
      snprintf(key, sizeof(key), "input_player%u_joypad_index", user + 1);
      config_file_set_int(conf, key, (int32_t)s->uints.input_joypad_map[user]);
      snprintf(key, sizeof(key), "input_kelora_device_p%u", user + 1);
      config_file_set_int(conf, key, (int32_t)s->uints.input_kelora_device[user]);
      snprintf(key, sizeof(key), "input_player%u_analog_dpad_mode", user + 1);
      config_file_set_int(conf, key, (int32_t)s->uints.input_analog_dpad_mode[user]);
      snprintf(key, sizeof(key), "input_player%u_mouse_index", user + 1);
      config_file_set_int(conf, key, (int32_t)s->uints.input_mouse_index[user]);
   }
}

static void config_save_bools(struct config_file *conf, const struct config_tables *t)
{
   for (unsigned i = 0; i < t->bool_count; i++)
      if (!config_row_overridden(&t->bools[i]))
         config_file_set_string(conf, t->bools[i].key, *t->bools[i].target.b ? "true" : "false");
}

// Scales 0.0-1.0 to 0-255, rounding down: 0.5 gives 127.5 and so 127. The step through int keeps
// negative input defined, and the mask keeps a value out of range from spilling into the
// neighbouring color: 2.0 gives 510, which is cut to 254.
static unsigned config_color_byte(float value)
{
   return (unsigned)(int)floorf(value * 255.0f) & 0xff;
}

// A file that the reader could not take whole (conf tells the first line
// it did not understand; NULL: none of it) is kept as it was in
// "<path>.bak", written whole before it replaces an older one; false when
// that cannot be done.
static bool config_keep_backup(const char *path, const struct config_file *conf)
{
   char backup[PATH_MAX_LENGTH], temporary[PATH_MAX_LENGTH];
   snprintf(backup, sizeof(backup), "%s.bak", path);
   snprintf(temporary, sizeof(temporary), "%s.bak.tmp", path);
   void *bytes = NULL;
   int64_t length = 0;
   // Each step runs only if the one before it worked, and only the rename touches an older backup.
   // A failed read or write therefore leaves that backup as it was.
   bool kept = file_stream_read_file(path, &bytes, &length) && file_stream_write_file(temporary, bytes, length) &&
               vfs_rename(temporary, backup) == 0;
   free(bytes);
   if (!kept)
      file_stream_delete(temporary);
   char why[128];
   if (conf)
      snprintf(why, sizeof(why), "line %u is not understood: \"%s\"", conf->unread_line, conf->unread_text);
   else
      strlcpy(why, "cannot be read", sizeof(why));
   if (kept)
      log_warn("[config] \"%s\" %s; the file is kept as \"%s\".\n", path, why, backup);
   else
      log_error("[config] \"%s\" %s and cannot be kept as \"%s\": not saved.\n", path, why, backup);
   return kept;
}

// Returns true only when the file has been written. Without a settings record or a path, with
// overrides active, or when a needed backup fails, it gives up before the target file is touched.
bool config_save_file(const char *path)
{
   struct settings *s = config_get_ptr();
   const struct runloop_global *global = runloop_global_ptr();
   struct config_tables t;
   char text[32];

   if (!s || !path || !*path)
      return false;
   // Unknown keys and "#include" lines of the old file are kept.
   struct config_file *conf = config_file_load(path, 0, NULL);
   bool partial = conf && conf->unread_line;
   // A file that doesn't exist is neither partial nor unreadable, so a first save needs no backup.
   bool unreadable = !conf && file_stream_exists(path) && !path_is_directory(path);
   // With nothing loaded, saving starts from a conf that has no file behind it.
   if (!conf)
      conf = config_file_load(NULL, 0, NULL);
   if (!conf)
      return false;
   // The main file never takes the values of an override.
   if (runloop_get_overrides_active() || ((partial || unreadable) && !config_keep_backup(path, partial ? conf : NULL)))
   {
      // The tables are built only after this point, so conf is the one thing to release here.
      config_file_free(conf);
      return false;
   }

   // The rows point into the live settings record, so the savers read the values as they are now.
   config_tables_build(&t, s);
   config_save_paths(conf, &t);
   config_save_strings(conf, &t);
   config_save_numbers(conf, &t);
   config_save_user_values(conf, s);
   config_save_bools(conf, &t);

   // Verbosity is taken from the logger's own flag and not from a table row, so its override is
   // checked by hand.
   if (!runloop_override_setting_is_set(OVERRIDE_VERBOSITY))
      config_file_set_string(conf, "log_verbosity", *log_verbosity_flag() ? "true" : "false");
   config_file_set_string(conf, "perfcnt_enable", runloop_get_perf_enabled() ? "true" : "false");

   // The three bytes are packed as red, green, blue and printed in hex without leading zeros: 1.0,
   // 0.5, 0.0 gives "ff7f00", while pure blue gives "ff".
   snprintf(text, sizeof(text), "%x",
            config_color_byte(s->floats.video_msg_color_r) * 65536 +
               config_color_byte(s->floats.video_msg_color_g) * 256 + config_color_byte(s->floats.video_msg_color_b));
   config_file_set_string(conf, "video_message_color", text);

   config_file_set_int(conf, "gamma_correction", (int32_t)global->console.gamma_correction);
   config_file_set_string(conf, "flicker_filter_enable", global->console.flicker_filter_enable ? "true" : "false");
   config_file_set_string(conf, "soft_filter_enable", global->console.soft_filter_enable ? "true" : "false");
   config_file_set_int(conf, "current_resolution_id", (int32_t)global->console.current_resolution_id);

   config_save_keybinds(conf);

   bool ok = config_file_write(conf, path, true);
   // The result is already held in ok, so conf and the tables are released whether or not the
   // write worked.
   config_file_free(conf);
   config_tables_free(&t);
   return ok;
}
