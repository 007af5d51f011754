#include "config/configuration_binds.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "config/configuration.h"
#include "input/input_binds.h"
#include "input/input_keymaps.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/string/stdstring.h"

// The prefix of a bind of user, NULL when the user has no such key (the
// hotkeys belong to user 1 alone).
static const char *config_bind_prefix(char *buffer, size_t size, unsigned user, unsigned bind_id)
{
   if (input_config_bind_map_get_meta(bind_id))
      return user == 0 ? "input" : NULL;
   snprintf(buffer, size, "input_player%u", user + 1);
   return buffer;
}

static void config_bind_key_name(char *key, size_t size, const char *prefix, const char *base, const char *suffix)
{
   snprintf(key, size, "%s_%s%s", prefix, base, suffix);
}

void config_read_bind_key(const struct config_file *conf, unsigned user, unsigned bind_id, struct input_bind *bind)
{
   char buffer[32];
   const char *prefix = config_bind_prefix(buffer, sizeof(buffer), user, bind_id);
   if (!prefix)
      return;
   char key[64];
   char value[64];
   config_bind_key_name(key, sizeof(key), prefix, input_config_bind_map_get_base(bind_id), "");
   if (config_file_get_string_buf(conf, key, value, sizeof(value)))
      bind->key = input_config_translate_str_to_rk(value);
}

void config_read_keybinds(const struct config_file *conf)
{
   char buffer[32];
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
      for (unsigned id = 0; input_config_bind_map[id].valid; id++)
      {
         struct input_bind *bind = &input_config_binds[user][id];
         if (!bind->valid)
            continue;
         config_read_bind_key(conf, user, id, bind);
         const char *prefix = config_bind_prefix(buffer, sizeof(buffer), user, id);
         if (!prefix)
            continue;
         const char *base = input_config_bind_map[id].base;
         input_config_parse_joy_button(conf, prefix, base, bind);
         input_config_parse_joy_axis(conf, prefix, base, bind);
         input_config_parse_mouse_button(conf, prefix, base, bind);
      }
}

void config_save_bind_joykey(struct config_file *conf, const char *prefix, const char *base,
                             const struct input_bind *bind, bool save_empty)
{
   char key[64];
   config_bind_key_name(key, sizeof(key), prefix, base, "_btn");
   uint16_t joykey = bind->joykey;
   if (joykey == NO_BTN)
   {
      if (save_empty)
         config_file_set_string(conf, key, path_fixed_name(PATH_FIXED_NUL));
      return;
   }
   if (!(joykey & ~HAT_INDEX_MASK))
   {
      config_file_set_uint64(conf, key, joykey);
      return;
   }
   const char *direction = input_config_hat_direction(joykey);
   if (!direction)
      return;
   char value[32];
   snprintf(value, sizeof(value), "h%u%s", (unsigned)(joykey & HAT_INDEX_MASK), direction);
   config_file_set_string(conf, key, value);
}

void config_save_bind_joyaxis(struct config_file *conf, const char *prefix, const char *base,
                              const struct input_bind *bind, bool save_empty)
{
   char key[64];
   char value[32];
   config_bind_key_name(key, sizeof(key), prefix, base, "_axis");
   uint32_t axis = bind->joyaxis;
   if (axis == AXIS_NONE)
   {
      if (save_empty)
         config_file_set_string(conf, key, path_fixed_name(PATH_FIXED_NUL));
      return;
   }
   if ((axis >> 16) != 0xFFFF)
      snprintf(value, sizeof(value), "%c%u", '-', (unsigned)(axis >> 16));
   else if ((axis & 0xFFFF) != 0xFFFF)
      snprintf(value, sizeof(value), "%c%u", '+', (unsigned)(axis & 0xFFFF));
   else
      return;
   config_file_set_string(conf, key, value);
}

void config_save_bind_mouse_button(struct config_file *conf, const char *prefix, const char *base,
                                   const struct input_bind *bind, bool save_empty)
{
   char key[64];
   config_bind_key_name(key, sizeof(key), prefix, base, "_mbtn");
   const char *word = input_config_mouse_button_word(bind->mbutton);
   if (word)
      config_file_set_string(conf, key, word);
   else if (save_empty)
      config_file_set_string(conf, key, path_fixed_name(PATH_FIXED_NUL));
}

void config_save_keybind(struct config_file *conf, const char *prefix, const char *base, const struct input_bind *bind,
                         bool save_key, bool save_empty)
{
   if (!bind->valid)
      return;
   if (save_key)
   {
      char key[64];
      char name[64];
      config_bind_key_name(key, sizeof(key), prefix, base, "");
      input_keymaps_translate_rk_to_str(bind->key, name);
      config_file_set_string(conf, key, name);
   }
   config_save_bind_joykey(conf, prefix, base, bind, save_empty);
   config_save_bind_joyaxis(conf, prefix, base, bind, save_empty);
   config_save_bind_mouse_button(conf, prefix, base, bind, save_empty);
}

void config_save_keybinds(struct config_file *conf)
{
   char buffer[32];
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
      for (unsigned id = 0; input_config_bind_map[id].valid; id++)
      {
         const char *prefix = config_bind_prefix(buffer, sizeof(buffer), user, id);
         if (prefix)
            config_save_keybind(conf, prefix, input_config_bind_map[id].base, &input_config_binds[user][id], true,
                                true);
      }
}

// Names Windows keeps for devices, whatever follows them after a ".".
static bool config_name_is_reserved(const char *name)
{
   static const char *const devices[] = {"CON", "PRN", "AUX", "NUL"};
   size_t stem = strcspn(name, ".");
   for (const char *device : devices)
      if (stem == 3 && !strncasecmp(name, device, 3))
         return true;
   return stem == 4 && (!strncasecmp(name, "COM", 3) || !strncasecmp(name, "LPT", 3)) && name[3] >= '1' &&
          name[3] <= '9';
}

void config_autoconf_profile_name(char *out, const char *device_name, size_t size)
{
   // A device's own name is outside input: everything a Windows file name
   // cannot hold becomes "_".
   static const char unsafe[] = "~#%&*{}\\:[]?/|'\"<>";
   char clean[PATH_MAX_LENGTH];
   strlcpy(clean, device_name, sizeof(clean));
   for (char *c = clean; *c; c++)
      if ((unsigned char)*c < 0x20 || strchr(unsafe, *c))
         *c = '_';
   if (config_name_is_reserved(clean))
      snprintf(out, size, "_%s", clean);
   else
      strlcpy(out, clean, size);
}

bool config_save_autoconf_profile(const char *device_name, unsigned user)
{
   const struct settings *s = config_get_ptr();
   if (str_is_empty(device_name) || user >= INPUT_MAX_USERS)
      return false;
   char name[PATH_MAX_LENGTH];
   config_autoconf_profile_name(name, device_name, sizeof(name));
   strlcat(name, ".cfg", sizeof(name));

   const char *driver = s->arrays.input_joypad_driver;
   char dir[PATH_MAX_LENGTH];
   char path[PATH_MAX_LENGTH];
   path_join(dir, s->paths.joypad_autoconfig_dir, driver, sizeof(dir));
   path_join(path, path_is_directory(dir) ? dir : s->paths.joypad_autoconfig_dir, name, sizeof(path));

   struct config_file *conf = config_file_load(path, 0, NULL);
   if (!conf)
      conf = config_file_load(NULL, 0, NULL);
   if (!conf)
      return false;
   config_file_set_string(conf, "input_driver", driver);
   const char *device = input_config_get_device_name(user);
   if (!str_is_empty(device))
      config_file_set_string(conf, "input_device", device);
   uint16_t vid = input_config_get_device_vid(user), pid = input_config_get_device_pid(user);
   if (vid && pid)
   {
      config_file_set_int(conf, "input_vendor_id", vid);
      config_file_set_int(conf, "input_product_id", pid);
   }
   for (unsigned id = 0; id < INPUT_CORE_BIND_COUNT; id++)
      config_save_keybind(conf, "input", input_config_bind_map[id].base, &input_config_binds[user][id], false, false);
   bool ok = config_file_write(conf, path, false);
   config_file_free(conf);
   return ok;
}
