#include "input/input_autoconfigure.h"

#include <stdio.h>
#include <string.h>

#include "config/configuration.h"
#include "input/input_binds.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/string/stdstring.h"

bool input_autoconfigure_swap_override;
bool input_autoconfigure_configured[INPUT_MAX_USERS];

void input_autoconfigure_reset(void)
{
   for (unsigned port = 0; port < INPUT_MAX_USERS; port++)
      for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
      {
         input_autoconf_binds[port][id].joykey = NO_BTN;
         input_autoconf_binds[port][id].joyaxis = AXIS_NONE;
      }
   input_config_clear_device_name_indexes();
   for (bool &configured : input_autoconfigure_configured)
      configured = false;
   input_autoconfigure_swap_override = false;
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
