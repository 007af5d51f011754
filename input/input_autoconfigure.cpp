/*
 * Finds a bind profile for a pad that a driver reports and installs it as the port's automatic
 * binds; it can also write a port's current binds out as such a profile. A connect call empties
 * the port, copies what the search needs and queues a task. The task's handler scores the profile
 * files first and the built-in profiles second, and parses the chosen one into a private result.
 * The done callback then moves that result into the shared bind tables. Until that happens, or if
 * nothing matches, the port has no automatic binds.
 */
#include "input/input_autoconfigure.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "config/configuration.h"
#include "input/input_binds.h"
#include "input/input_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/dir_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

bool input_autoconfigure_swap_override;
// True from the moment a profile is installed until the port's next connect or a reset. Connect
// passes the old value on, so that a pad configured again does not repeat its ordinary message.
bool input_autoconfigure_configured[INPUT_MAX_USERS];

// Only the task's handler reads and sets it: the queue runs one handler at
// a time.
static bool input_autoconfigure_remote_announced;

// What connect hands the task; the task owns it.
struct autoconfig_params
{
   unsigned port;
   unsigned max_users;
   uint16_t vid;
   uint16_t pid;
   bool was_configured;
   char *name;      // NULL when the pad gave none
   char *directory; // "joypad_autoconfig_dir", NULL when unset
   char driver[32]; // the joypad driver's ident, its profile subfolder
};

// The profile the task chose, parsed away from the port: the main thread
// copies it in when the task is done, so nothing reads a bind while it is
// written or a label once freed.
struct autoconfig_result
{
   unsigned port;
   // Stays false when no profile matched; the done callback then leaves the port as connect
   // emptied it.
   bool applied;
   bool swap_override;
   bool sets_swap_override; // only port 0's profile decides it
   char display_name[64];
   char config_name[64];
   // The labels in here belong to the result until the done callback moves them to the port.
   struct input_bind binds[INPUT_BIND_COUNT];
};

// The eight built-in profiles share their binds and differ in the name.
static const char *const input_autoconfigure_builtin_names[] = {
   "XInput Controller (User 1)",   "XInput Controller (User 2)",   "XInput Controller (User 3)",
   "XInput Controller (User 4)",   "XBOX One Controller (User 1)", "XBOX One Controller (User 2)",
   "XBOX One Controller (User 3)", "XBOX One Controller (User 4)",
};

// The numbers are those of the xinput driver: input_a_btn = 1 is XINPUT_GAMEPAD_B and input_b_btn
// = 0 is XINPUT_GAMEPAD_A, while axes 4 and 5 are the triggers. XInput counts up as positive, so
// input_l_y_plus_axis = -1 is the left stick pushed down.
static const char input_autoconfigure_builtin_binds[] = "input_a_btn = 1\n"
                                                        "input_b_btn = 0\n"
                                                        "input_x_btn = 3\n"
                                                        "input_y_btn = 2\n"
                                                        "input_start_btn = 6\n"
                                                        "input_select_btn = 7\n"
                                                        "input_up_btn = h0up\n"
                                                        "input_down_btn = h0down\n"
                                                        "input_left_btn = h0left\n"
                                                        "input_right_btn = h0right\n"
                                                        "input_l_btn = 4\n"
                                                        "input_r_btn = 5\n"
                                                        "input_l3_btn = 8\n"
                                                        "input_r3_btn = 9\n"
                                                        "input_menu_toggle_btn = 10\n"
                                                        "input_l2_axis = +4\n"
                                                        "input_r2_axis = +5\n"
                                                        "input_l_x_plus_axis = +0\n"
                                                        "input_l_x_minus_axis = -0\n"
                                                        "input_l_y_plus_axis = -1\n"
                                                        "input_l_y_minus_axis = +1\n"
                                                        "input_r_x_plus_axis = +2\n"
                                                        "input_r_x_minus_axis = -2\n"
                                                        "input_r_y_plus_axis = -3\n"
                                                        "input_r_y_minus_axis = +3\n";

// Labels must be null or come from the heap, since they are freed here. Setting them to null
// afterwards makes a second call on the same binds harmless.
static void input_autoconfigure_clear_binds(struct input_bind *binds)
{
   for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
   {
      free(binds[id].joykey_label);
      free(binds[id].joyaxis_label);
      binds[id].joykey_label = NULL;
      binds[id].joyaxis_label = NULL;
      binds[id].joykey = NO_BTN;
      binds[id].joyaxis = AXIS_NONE;
   }
}

// Also takes a null or half-filled record, which connect needs when one of its allocations fails.
static void input_autoconfigure_params_free(struct autoconfig_params *params)
{
   if (!params)
      return;
   free(params->name);
   free(params->directory);
   free(params);
}

// Frees whatever labels the result still owns. After a profile was installed they are null, and
// only the record itself goes.
static void input_autoconfigure_result_free(struct autoconfig_result *result)
{
   if (!result)
      return;
   input_autoconfigure_clear_binds(result->binds);
   free(result);
}

// A score of 0 means that the profile is not for this pad. An equal device name is worth 2, and a
// pad with a zero vendor or product id is judged by its name alone. Two empty names do not count
// as equal, so a profile without input_device cannot match an unnamed pad that way.
static int input_autoconfigure_score(const struct config_file *conf, const struct autoconfig_params *params)
{
   int score = 0;
   int32_t vid = 0, pid = 0;
   config_file_get_int(conf, "input_vendor_id", &vid);
   config_file_get_int(conf, "input_product_id", &pid);
   // The Bliss-Box adapter reports one pair of ids for every pad it hosts.
   if (params->vid && params->pid && vid == params->vid && pid == params->pid && params->vid != 0x16D0 &&
       params->pid != 0x0D04)
      score += 3;
   char device[256] = "";
   config_file_get_string_buf(conf, "input_device", device, sizeof(device));
   if (!str_is_empty(params->name) && *device && str_equal(params->name, device))
      score += 2;
   return score;
}

// Callers build the text in a stack buffer that is gone before the title is shown, so the task
// gets a heap copy.
static void input_autoconfigure_set_title(struct task_record *task, const char *text)
{
   task_set_title(task, strdup(text));
}

// Parses the profile into the task's own record and announces it.
static void input_autoconfigure_apply(struct task_record *task, const struct autoconfig_params *params,
                                      const struct config_file *conf, const char *path)
{
   struct autoconfig_result *result = (struct autoconfig_result *)task->task_data;
   char display[128] = "", type[128] = "";
   config_file_get_string_buf(conf, "input_device_display_name", display, sizeof(display));
   config_file_get_string_buf(conf, "input_device_type", type, sizeof(type));
   result->applied = true;
   for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
   {
      const char *base = input_config_bind_map[id].base;
      input_config_parse_joy_button(conf, "input", base, &result->binds[id]);
      input_config_parse_joy_axis(conf, "input", base, &result->binds[id]);
   }

   // The profile's display name comes first, then the name the pad gave, then "N/A".
   const char *shown = *display ? display : !str_is_empty(params->name) ? params->name : "N/A";
   char message[512];
   if (str_equal(type, "remote"))
   {
      snprintf(message, sizeof(message), "%s configured.", shown);
      // A remote is announced once per run: later ones are still configured but set no title, and
      // input_autoconfigure_reset does not clear this flag.
      if (!input_autoconfigure_remote_announced)
         input_autoconfigure_set_title(task, message);
      input_autoconfigure_remote_announced = true;
      result->swap_override = true;
   }
   else
   {
      snprintf(message, sizeof(message), "%s %s #%u.", shown, msg_text_get(MSG_DEVICE_CONFIGURED_IN_PORT),
               params->port);
      bool swap = false;
      config_file_get_bool(conf, "input_swap_override", &swap);
      result->swap_override = swap;
      if (!params->was_configured)
         input_autoconfigure_set_title(task, message);
   }
   result->sets_swap_override = params->port == 0;
   // Names longer than 63 characters are cut to fit the result. Unlike the message above, an
   // unnamed pad is stored here as an empty text.
   strlcpy(result->display_name, *display ? display : params->name ? params->name : "", sizeof(result->display_name));
   // Built-in profiles come without a path and are recorded as "N/A".
   strlcpy(result->config_name, path ? path_basename(path) : "N/A", sizeof(result->config_name));
}

static struct string_list *input_autoconfigure_list(const struct autoconfig_params *params)
{
   if (!params->directory)
      return NULL;
   // With the directory "autoconfig" and the driver "xinput", "autoconfig/xinput" is searched
   // first. The directory itself is used only if that folder is missing or has no profiles; the
   // two are not merged. The caller frees the list and must accept null.
   std::string subfolder = std::string(params->directory) + "/" + params->driver;
   struct string_list *list = dir_list_new(subfolder.c_str(), "cfg", false, false, false, false);
   if (!list || !list->size)
   {
      string_list_free(list);
      list = dir_list_new(params->directory, "cfg", false, false, false, false);
   }
   // A stable order, so that the later of two equal scores is always the
   // same file.
   if (list)
      dir_list_sort(list, false);
   return list;
}

static bool input_autoconfigure_from_folder(struct task_record *task, const struct autoconfig_params *params)
{
   struct string_list *list = input_autoconfigure_list(params);
   if (!list)
   {
      log_info("[autoconf]: No profiles found.\n");
      return false;
   }
   log_info("[Autoconf]: %d profiles found.\n", (int)list->size);
   // The files are judged one at a time and the winner is loaded again afterwards, so no more than
   // one parsed profile is held at once.
   int best = 0;
   const char *chosen = NULL;
   for (unsigned i = 0; i < list->size; i++)
   {
      struct config_file *conf = config_file_load(list->elems[i].data, 0, NULL);
      if (!conf)
         continue;
      int score = input_autoconfigure_score(conf, params);
      config_file_free(conf);
      // The test for a nonzero score is needed because best starts at 0, and >= alone would accept
      // a file that does not match. With scores of 2, 0 and 2 the third file is chosen.
      if (score && score >= best)
      {
         best = score;
         chosen = list->elems[i].data;
      }
   }
   struct config_file *conf = chosen ? config_file_load(chosen, 0, NULL) : NULL;
   if (conf)
   {
      // The chosen path points into the list, so the list may be freed only after the profile has
      // been applied.
      log_info("[autoconf]: selected configuration: %.4095s\n", chosen);
      input_autoconfigure_apply(task, params, conf, chosen);
      config_file_free(conf);
   }
   string_list_free(list);
   return conf != NULL;
}

static bool input_autoconfigure_builtin(struct task_record *task, const struct autoconfig_params *params)
{
   for (const char *name : input_autoconfigure_builtin_names)
   {
      // Each built-in profile is turned into config text, so it passes through the same scoring
      // and parsing as a file. The first match ends the search, as the names are all different.
      std::string text = std::string("input_device = \"") + name + "\"\ninput_driver = \"xinput\"\n" +
                         input_autoconfigure_builtin_binds;
      struct config_file *conf = config_file_new_from_string(text.c_str());
      if (!conf)
         continue;
      bool matches = input_autoconfigure_score(conf, params) > 0;
      if (matches)
         input_autoconfigure_apply(task, params, conf, NULL);
      config_file_free(conf);
      if (matches)
         return true;
   }
   return str_is_empty(params->name);
}

static void input_autoconfigure_handler(struct task_record *task)
{
   struct autoconfig_params *params = (struct autoconfig_params *)task->state;
   // The order of the tests gives files precedence: built-in profiles are tried only when no file
   // was applied. A pad without a name skips both searches and gets no message.
   if (params->name && !input_autoconfigure_from_folder(task, params) && !input_autoconfigure_builtin(task, params))
   {
      log_info("[Autoconf]: no profiles found for %s (%d/%d).\n", params->name, params->vid, params->pid);
      char title[512];
      snprintf(title, sizeof(title), "%s (%ld/%ld) %s.", params->name, (long)params->vid, (long)params->pid,
               msg_text_get(MSG_DEVICE_NOT_CONFIGURED));
      input_autoconfigure_set_title(task, title);
   }
   // The params are freed here, so the pointer is cleared first; otherwise the cleanup callback
   // would free them a second time.
   task->state = NULL;
   input_autoconfigure_params_free(params);
   task_set_finished(task, true);
}

// On the main thread once the task is done: the port takes the profile.
static void input_autoconfigure_done(struct task_record *, void *task_data, void *, const char *)
{
   struct autoconfig_result *result = (struct autoconfig_result *)task_data;
   if (!result)
      return;
   if (result->applied)
   {
      unsigned port = result->port;
      struct input_bind *binds = input_autoconf_binds[port];
      // Frees the labels the port still holds, which would leak if they were simply overwritten
      // below.
      input_autoconfigure_clear_binds(binds);
      for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
      {
         binds[id].joykey = result->binds[id].joykey;
         binds[id].joyaxis = result->binds[id].joyaxis;
         binds[id].saved_joyaxis = result->binds[id].saved_joyaxis;
         // Labels are moved, not copied. The result's pointers are set to null so that freeing the
         // result does not free what the port now owns.
         binds[id].joykey_label = result->binds[id].joykey_label;
         binds[id].joyaxis_label = result->binds[id].joyaxis_label;
         result->binds[id].joykey_label = NULL;
         result->binds[id].joyaxis_label = NULL;
      }
      input_autoconfigure_configured[port] = true;
      // Profiles on other ports leave the global setting as it is.
      if (result->sets_swap_override)
         input_autoconfigure_swap_override = result->swap_override;
      input_config_set_device_display_name(port, result->display_name);
      input_config_set_device_config_name(port, result->config_name);
      input_config_renumber_device_names();
   }
   input_autoconfigure_result_free(result);
}

// Frees the params of a task whose handler has not run; after the handler the state is null and
// this does nothing.
static void input_autoconfigure_cleanup(struct task_record *task)
{
   input_autoconfigure_params_free((struct autoconfig_params *)task->state);
   task->state = NULL;
}

// True means that a search was queued, not that a profile was found. On false the port has not
// been touched, and the xinput driver then records the pad's name itself.
bool input_autoconfigure_connect(const char *name, unsigned port)
{
   const struct settings *s = config_get_ptr();
   if (!s || port >= INPUT_MAX_USERS || !s->bools.input_autodetect_enable)
      return false;
   struct task_record *task = task_init();
   struct autoconfig_params *params = (struct autoconfig_params *)calloc(1, sizeof(*params));
   struct autoconfig_result *result = (struct autoconfig_result *)calloc(1, sizeof(*result));
   if (params && !str_is_empty(name))
      params->name = strdup(name);
   if (params && !str_is_empty(s->paths.joypad_autoconfig_dir))
      params->directory = strdup(s->paths.joypad_autoconfig_dir);
   // A copy that is null although its source had text means that strdup failed. This is told apart
   // from a pad without a name or an unset directory, which are both allowed.
   if (!task || !params || !result || (!str_is_empty(name) && !params->name) ||
       (!str_is_empty(s->paths.joypad_autoconfig_dir) && !params->directory))
   {
      // Nothing is attached to the task yet, and the zeroed result holds no labels, so plain free
      // is enough for both.
      free(task);
      input_autoconfigure_params_free(params);
      free(result);
      return false;
   }
   params->port = port;
   params->max_users = input_driver_max_users();
   // Must be read before the flag is cleared below, or each pad would look new to the handler.
   params->was_configured = input_autoconfigure_configured[port];
   // A copy, so the search does not depend on the settings staying unchanged while the task waits
   // or runs.
   strlcpy(params->driver, s->arrays.input_joypad_driver, sizeof(params->driver));
   result->port = port;
   // Zeroed memory does not mean unbound: button 0 is a real button, XINPUT_GAMEPAD_A in the
   // xinput driver. Each bind therefore gets the explicit "none" values.
   for (struct input_bind &bind : result->binds)
   {
      bind.joykey = NO_BTN;
      bind.joyaxis = AXIS_NONE;
      bind.saved_joyaxis = AXIS_NONE;
   }

   input_config_set_device_name(port, name);
   input_config_set_device_ids(port, params->vid, params->pid);
   // Emptied before the search starts, so that the previous pad's binds do not act on the new one
   // meanwhile or when no profile matches.
   input_autoconfigure_clear_binds(input_autoconf_binds[port]);
   input_autoconfigure_configured[port] = false;

   task->handler = input_autoconfigure_handler;
   task->callback = input_autoconfigure_done;
   task->cleanup = input_autoconfigure_cleanup;
   task->state = params;
   task->task_data = result;
   // The push comes last: from here on the task owns params and result and may already have freed
   // them, so nothing after it may use them.
   task_queue_push(task);
   return true;
}

// Unbinds all ports but leaves the label memory in place; it is freed when the port next connects
// or takes a profile.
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
   // Only the part before the first "." counts and case does not matter: "con.pad" has a stem of 3
   // and is reserved, while "Control" has 7 and is not.
   size_t stem = strcspn(name, ".");
   for (const char *device : devices)
      if (stem == 3 && !strncasecmp(name, device, 3))
         return true;
   // Matches COM1 to COM9 and LPT1 to LPT9. "COM10" has a stem of 5 and "COM0" fails the digit
   // test, so both pass as ordinary names.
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
   // The cast matters where char is signed: bytes from 0x80 up would be negative there, and the
   // letters of a UTF-8 name would all turn into "_".
   for (char *c = clean; *c; c++)
      if ((unsigned char)*c < 0x20 || strchr(unsafe, *c))
         *c = '_';
   // Tested after the replacement, on the text that will be used. "nul" becomes "_nul", and "Pad:
   // A/B" becomes "Pad_ A_B".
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
   // Goes into the driver's subfolder when there is one, which is also where the search looks
   // first. The subfolder is not created here.
   path_join(path, path_is_directory(dir) ? dir : s->paths.joypad_autoconfig_dir, name, sizeof(path));

   // An existing profile is taken as the base, so that saving changes it instead of starting over.
   // A fresh config is used when none can be loaded.
   struct config_file *conf = config_file_load(path, 0, NULL);
   if (!conf)
      conf = config_file_load(NULL, 0, NULL);
   if (!conf)
      return false;
   config_file_set_string(conf, "input_driver", driver);
   // The file is named after the argument, but input_device takes the name stored for the port,
   // because that is what a later search compares.
   const char *device = input_config_get_device_name(user);
   if (!str_is_empty(device))
      config_file_set_string(conf, "input_device", device);
   uint16_t vid = input_config_get_device_vid(user), pid = input_config_get_device_pid(user);
   // Ids are written only as a pair; a zero in either means they are not known, and the scoring
   // ignores such ids too.
   if (vid && pid)
   {
      config_file_set_int(conf, "input_vendor_id", vid);
      config_file_set_int(conf, "input_product_id", pid);
   }
   // Only the first INPUT_CORE_BIND_COUNT binds are saved. The id indexes the name map and the
   // user's binds alike, so both must keep the same order.
   for (unsigned id = 0; id < INPUT_CORE_BIND_COUNT; id++)
      config_save_keybind(conf, "input", input_config_bind_map[id].base, &input_config_binds[user][id], false, false);
   // The result is kept so that the config is freed whether or not the write worked.
   bool ok = config_file_write(conf, path, false);
   config_file_free(conf);
   return ok;
}
