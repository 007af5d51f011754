/*
 * Reads, writes and resets the tables in the settings that say which button, half-axis or key each
 * user's input turns into. One entry point tries the game, content-dir and core files in that
 * order and stops at the first that loads. Loading writes a file's entries over the tables already
 * there, after backing up each user's D-pad mode and device type; resetting rebuilds the default
 * tables and puts those backups back. The stored path links the two: while it is set, the next
 * load first undoes the earlier file.
 */
#include "input/input_remapping.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/config_overrides.h"
#include "config/configuration.h"
#include "input/input_binds.h"
#include "input/input_front.h"
#include "input/input_keyboard.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

// Heap copy of the loaded file's path, owned here; NULL means that no file has to be undone before
// the next load.
static char *input_remapping_path;

// The D-pad mode and device type of each user before a remap file
// replaced them; 0 when none was taken.
static uint32_t input_remapping_dpad_backup[SETTINGS_MAX_USERS];
static uint32_t input_remapping_device_backup[SETTINGS_MAX_USERS];

// The index is the target id and also the number stored in remap files: "a" is entry 8, so a value
// of 8 sends a button to a. Reordering the names would change what saved files mean.
static const char *const input_remapping_names[INPUT_REMAP_TARGETS] = {
   "b",  "y",  "select", "start", "up",   "down", "left", "right", "a",    "x",    "l",    "r",
   "l2", "r2", "l3",     "r3",    "l_x+", "l_x-", "l_y+", "l_y-",  "r_x+", "r_x-", "r_y+", "r_y-",
};

// "input_player<user>_<kind>_<name>" for target id of user (from 1).
static void input_remapping_key(char *key, size_t size, unsigned user, const char *kind, unsigned id)
{
   // User 1, kind "btn" and id 8 give "input_player1_btn_a". The id must be below
   // INPUT_REMAP_TARGETS, as it indexes the names unchecked.
   snprintf(key, size, "input_player%u_%s_%s", user, kind, input_remapping_names[id]);
}

// A target from the file: another button or half-axis, or -1 for dropped.
// Anything else would index past the remapper's tables, so it keeps the
// identity.
static uint32_t input_remapping_read_target(const struct config_file *conf, const char *key, uint32_t current)
{
   int32_t value = 0;
   if (!config_file_get_int(conf, key, &value))
      return current;
   // Tested ahead of the range check, which would otherwise log -1 as a bad value. A -2 does end
   // there and leaves the current target in place.
   if (value == -1)
      return INPUT_REMAP_UNMAPPED;
   if (value >= 0 && value < INPUT_REMAP_TARGETS)
      return (uint32_t)value;
   log_warn("Remaps: %s = %d is no button or half-axis; not remapped.\n", key, value);
   return current;
}

// Unlike a target, a missing or out-of-range key does not keep the current value but becomes 0,
// which stands for no key typed.
static uint32_t input_remapping_read_key(const struct config_file *conf, const char *key)
{
   int32_t value = 0;
   if (!config_file_get_int(conf, key, &value))
      return 0;
   if (value >= 0 && value < INPUT_KEYBOARD_KEYS)
      return (uint32_t)value;
   log_warn("Remaps: %s = %d is no key; no key typed.\n", key, value);
   return 0;
}

// Takes over conf: it is released on failure as well as on success, so the caller must not touch
// it afterwards. Bad entries are only logged and do not make the load fail.
bool input_remapping_load_file(struct config_file *conf, const char *path)
{
   struct settings *s = config_get_ptr();
   if (!conf || !path || !*path || !s)
   {
      config_file_free(conf);
      return false;
   }
   // The earlier file is undone before the loop takes new backups; otherwise they would record
   // that file's mode and device as the user's own.
   if (input_remapping_path)
      input_remapping_set_defaults(true);
   input_remapping_path = strdup(path);

   char key[64];
   for (unsigned user = 0; user < SETTINGS_MAX_USERS; user++)
   {
      input_remapping_dpad_backup[user] = s->uints.input_analog_dpad_mode[user];
      input_remapping_device_backup[user] = s->uints.input_kelora_device[user];
      uint32_t *remap = s->uints.input_remap_ids[user];
      for (unsigned id = 0; id < INPUT_REMAP_TARGETS; id++)
      {
         bool button = id < INPUT_REMAP_BUTTONS;
         input_remapping_key(key, sizeof(key), user + 1, button ? "btn" : "stk", id);
         remap[id] = input_remapping_read_target(conf, key, remap[id]);
         if (!button)
            continue;
         input_remapping_key(key, sizeof(key), user + 1, "key", id);
         s->uints.input_keymapper_ids[user][id] = input_remapping_read_key(conf, key);
      }
      snprintf(key, sizeof(key), "input_player%u_analog_dpad_mode", user + 1);
      config_file_get_uint(conf, key, &s->uints.input_analog_dpad_mode[user]);
      snprintf(key, sizeof(key), "input_kelora_device_p%u", user + 1);
      config_file_get_uint(conf, key, &s->uints.input_kelora_device[user]);
   }
   config_file_free(conf);
   return true;
}

// The name carries names a core reports: it may not climb out of the
// remap folder nor name another drive or an absolute path.
static bool input_remapping_name_is_safe(const char *name)
{
   if (!name || !*name || name[0] == '/' || name[0] == '\\' || strchr(name, ':'))
      return false;
   // Walks the parts between slashes of either kind and refuses one that is exactly "..":
   // "core/../x" fails at its second part, while "a..b" passes.
   for (const char *part = name; *part;)
   {
      size_t length = strcspn(part, "/\\");
      if (length == 2 && part[0] == '.' && part[1] == '.')
         return false;
      part += length;
      // Steps over the separator; without this the next part would have length 0 and the loop
      // would never advance.
      if (*part)
         part++;
   }
   return true;
}

// The name is relative to the remap directory and comes without its extension, which is added
// here.
bool input_remapping_save_file(const char *name)
{
   const struct settings *s = config_get_ptr();
   if (!s || !input_remapping_name_is_safe(name))
   {
      log_error("Remaps: refused to save the remap file \"%s\".\n", name ? name : "");
      return false;
   }
   char path[PATH_MAX_LENGTH];
   strlcpy(path, s->paths.input_remapping_directory, sizeof(path));
   size_t length = strlen(path);
   if (length && path[length - 1] != '/' && path[length - 1] != '\\')
      strlcat(path, "\\", sizeof(path));
   strlcat(path, name, sizeof(path));
   // One check covers all the joins: if an earlier step was cut short, the buffer is already full
   // and this length also reaches the size.
   if (strlcat(path, ".rmp", sizeof(path)) >= sizeof(path))
      return false;

   // The name may hold the core's own folder, made on the first save.
   char folder[PATH_MAX_LENGTH];
   path_copy_basedir(folder, path, sizeof(folder));
   if (*folder && !path_mkdir(folder))
      return false;
   // Starting from the existing file keeps entries that are not rewritten below, such as those of
   // users past the current maximum.
   struct config_file *conf = config_file_load(path, 0, NULL);
   if (!conf)
      conf = config_file_new_from_string("");
   if (!conf)
      return false;

   char key[64];
   unsigned users = input_driver_max_users();
   for (unsigned user = 0; user < users; user++)
   {
      const uint32_t *remap = s->uints.input_remap_ids[user];
      for (unsigned id = 0; id < INPUT_REMAP_TARGETS; id++)
      {
         bool button = id < INPUT_REMAP_BUTTONS;
         input_remapping_key(key, sizeof(key), user + 1, button ? "btn" : "stk", id);
         // An identity mapping is stored as no entry at all. With user 1's a (8) sent to b (0),
         // the file gets input_player1_btn_a = 0; once it is back at 8, the entry is removed.
         if (remap[id] == id)
            config_file_unset(conf, key);
         else
            config_file_set_int(conf, key, remap[id] == INPUT_REMAP_UNMAPPED ? -1 : (int32_t)remap[id]);
         uint32_t code = s->uints.input_keymapper_ids[user][id];
         if (button && code)
         {
            input_remapping_key(key, sizeof(key), user + 1, "key", id);
            config_file_set_int(conf, key, (int32_t)code);
         }
      }
      snprintf(key, sizeof(key), "input_kelora_device_p%u", user + 1);
      config_file_set_int(conf, key, (int32_t)s->uints.input_kelora_device[user]);
      snprintf(key, sizeof(key), "input_player%u_analog_dpad_mode", user + 1);
      config_file_set_int(conf, key, (int32_t)s->uints.input_analog_dpad_mode[user]);
   }
   bool written = config_file_write(conf, path, true);
   config_file_free(conf);
   return written;
}

// The pointer belongs to this module and holds only until the next load or a reset with deinit
// set.
const char *input_remapping_get_path(void)
{
   return input_remapping_path ? input_remapping_path : "";
}

// With deinit set, the loaded file is also forgotten and its active flags are cleared, even when
// there are no settings; without it, only the settings are reset.
void input_remapping_set_defaults(bool deinit)
{
   struct settings *s = config_get_ptr();
   if (deinit)
   {
      free(input_remapping_path);
      input_remapping_path = NULL;
      runloop_set_core_remap_active(false);
      runloop_set_dir_remap_active(false);
      runloop_set_game_remap_active(false);
   }
   if (!s)
      return;
   for (unsigned user = 0; user < SETTINGS_MAX_USERS; user++)
   {
      uint32_t *remap = s->uints.input_remap_ids[user];
      // A button goes to the bind of its own row: the identity for the
      // default binds.
      for (unsigned id = 0; id < INPUT_REMAP_BUTTONS; id++)
      {
         remap[id] = input_config_binds[user][id].id;
         s->uints.input_keymapper_ids[user][id] = 0;
      }
      // The half-axes, and the rows past them that only keyboard users
      // read, map to themselves: no remapping.
      for (unsigned id = INPUT_REMAP_BUTTONS; id < SETTINGS_REMAP_BINDS; id++)
         remap[id] = id;
      // A zero backup is skipped, since before the first load it would overwrite the user's own
      // mode with 0.
      if (input_remapping_dpad_backup[user])
         s->uints.input_analog_dpad_mode[user] = input_remapping_dpad_backup[user];
      if (input_remapping_device_backup[user])
         s->uints.input_kelora_device[user] = input_remapping_device_backup[user];
   }
}

bool config_load_remap(void)
{
   const struct settings *s = config_get_ptr();
   const char *dir = s->paths.input_remapping_directory;
   static struct config_scope_paths p;
   if (str_is_empty(dir) || !config_scope_paths_make(&p, dir, path_fixed_name(PATH_FIXED_EXT_RMP)))
      return false;
   log_info("Remaps: remap directory: %s\n", dir);

   static const struct
   {
      enum config_scope_index scope;
      const char *name;
      msg_enum message;
      void (*set_active)(bool on);
   } order[] = {
      {SCOPE_GAME, "game", MSG_GAME_REMAP_FILE_LOADED, runloop_set_game_remap_active},
      {SCOPE_CONTENT_DIR, "content-dir", MSG_GAME_REMAP_FILE_LOADED, runloop_set_dir_remap_active},
      {SCOPE_CORE, "core", MSG_CORE_REMAP_FILE_LOADED, runloop_set_core_remap_active},
   };
   for (const auto &o : order)
   {
      const char *path = p.path[o.scope];
      struct config_file *conf = config_file_load(path, 0, NULL);
      if (!conf)
      {
         log_info("Remaps: no %s-specific remap found at %s.\n", o.name, path);
         // The tables return to defaults before the next scope is tried, because a load keeps the
         // current target wherever its file has no entry.
         input_remapping_set_defaults(false);
         continue;
      }
      log_info("Remaps: %s-specific remap found at %s.\n", o.name, path);
      if (input_remapping_load_file(conf, path))
      {
         runloop_msg_queue_push(msg_text_get(o.message), 1, 100, true);
         // Set only after the load, which may undo an earlier file and in doing so clears all
         // three flags.
         o.set_active(true);
         return true;
      }
   }
   return false;
}
