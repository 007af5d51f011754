/*
 * Works out the neighbouring value when a setting is stepped left or right, and the value that
 * start puts back. The driver, device, relay and viewport handlers are thin wrappers that pass a
 * direction or an axis to a shared step function, which finds the current value, picks the next
 * and writes it through the record or straight into the global settings. A missing record or list
 * gives -1. Device types are also sent to the core, and a changed custom viewport also updates the
 * custom aspect ratio.
 */
#include "menu/menu_setting_handlers.h"

#include "audio/audio_front.h"
#include "audio/midi_driver.h"
#include "config/configuration.h"
#include "core/core.h"
#include "driver.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "input/input_binds.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_setting.h"
#include "runloop.h"

// The left, right and start handlers of settings whose values are not a
// plain range of numbers.

namespace
{
// driver_step asks this in place of the wraparound argument, which the driver handlers ignore.
// Without settings there is no wrapping.
bool wraparound_setting(void)
{
   const struct settings *settings = config_get_ptr();
   return settings && settings->bools.menu_navigation_wraparound_enable;
}

void changed(struct setting_record *setting)
{
   if (setting->change_handler)
      setting->change_handler(setting);
}

// driver_ctl is handed the record's own text buffer through info. When it finds no neighbour and
// wrapping is on, a second call goes to the other end: last for left, first for right. The change
// handler runs and 0 is returned even if the value stayed.
int driver_step(struct setting_record *setting, enum driver_ctl_state step, enum driver_ctl_state end)
{
   if (!setting || !setting->value.string)
      return -1;
   struct driver_ctx_info info = {setting->name, setting->value.string, (ssize_t)setting->size};
   if (!driver_ctl(&info, step) && wraparound_setting())
   {
      info.len = (ssize_t)setting->size;
      driver_ctl(&info, end);
   }
   changed(setting);
   return 0;
}

// The caller has checked the string pointer and the index. A name too long for the record's buffer
// is cut to fit, terminator included.
void copy_choice(struct setting_record *setting, const struct string_list *list, size_t index)
{
   strlcpy(setting->value.string, list->elems[index].data, setting->size);
}

// Position from 0 of the value in the list, -1 when it is not there.
int position_of(const struct setting_record *setting, const struct string_list *list)
{
   // string_list_find counts from 1 and gives 0 for no match, so subtracting 1 yields both the
   // position and the -1.
   return string_list_find(list, setting->value.string) - 1;
}

// Wraps whatever the menu's wraparound setting is. With 3 devices, left from 0 gives 2 and right
// from 2 gives 0. A stored device that is not listed goes to the last one on left and the first on
// right.
int audio_device_step(struct setting_record *setting, int direction)
{
   const struct string_list *list = audio_driver_state_get_ptr()->device_list;
   if (!setting || !setting->value.string || !list || !list->size)
      return -1;
   int at = position_of(setting, list);
   int last = (int)list->size - 1;
   int next;
   if (direction < 0)
      next = at <= 0 ? last : at - 1;
   else
      next = at < 0 || at == last ? 0 : at + 1;
   copy_choice(setting, list, (size_t)next);
   return 0;
}

// A list of one entry offers nothing to switch to and is refused. At either end without wraparound
// the step is refused and the value stays. A value not in the list moves to entry 0 on right and
// is refused on left.
int midi_device_step(struct setting_record *setting, bool output, int direction, bool wraparound)
{
   const struct string_list *list = midi_driver_device_list(output);
   if (!setting || !setting->value.string || !list || list->size <= 1)
      return -1;
   int at = position_of(setting, list);
   int last = (int)list->size - 1;
   int next;
   if (direction < 0)
   {
      if (at < 0 || (at == 0 && !wraparound))
         return -1;
      next = at == 0 ? last : at - 1;
   }
   else
   {
      if (at == last && !wraparound)
         return -1;
      next = at < 0 || at == last ? 0 : at + 1;
   }
   copy_choice(setting, list, (size_t)next);
   return 0;
}

const char *const relay_servers[] = {"nyc", "madrid", "montreal"};
constexpr int relay_server_count = sizeof(relay_servers) / sizeof(relay_servers[0]);

// An unknown name becomes the first server on right and the last on left. Otherwise the count is
// added because % keeps a negative sign in C++: left from nyc is (0 - 1 + 3) % 3 = 2, montreal.
int relay_server_step(struct setting_record *setting, int direction)
{
   if (!setting || !setting->value.string)
      return -1;
   int at = -1;
   for (int i = 0; i < relay_server_count; i++)
      if (str_equal(setting->value.string, relay_servers[i]))
         at = i;
   int next;
   if (at < 0)
      next = direction > 0 ? 0 : relay_server_count - 1;
   else
      next = (at + direction + relay_server_count) % relay_server_count;
   strlcpy(setting->value.string, relay_servers[next], setting->size);
   return 0;
}

const uint32_t crt_super_cycle[] = {0, 1, 1920, 2560, 3840};
constexpr int crt_super_count = sizeof(crt_super_cycle) / sizeof(crt_super_cycle[0]);

// Left from 0 gives index (0 - 1 + 5) % 5 = 4, so 3840. A value outside the table is left alone
// and still returns 0.
int crt_super_step(struct setting_record *setting, int direction)
{
   if (!setting || !setting->value.unsigned_integer)
      return -1;
   for (int i = 0; i < crt_super_count; i++)
      if (*setting->value.unsigned_integer == crt_super_cycle[i])
      {
         *setting->value.unsigned_integer = crt_super_cycle[(i + direction + crt_super_count) % crt_super_count];
         // Needed because the value has just changed: without it, right from 0 would write 1,
         // match that at the next index and go on through the table until it was back at 0.
         break;
      }
   return 0;
}

// The step is an addition modulo 3, so left passes 2 in place of -1 and the unsigned value cannot
// wrap below 0: left from 0 is (0 + 2) % 3 = 2, left from 1 is 0.
int analog_dpad_step(struct setting_record *setting, unsigned add)
{
   if (!setting || !setting->value.unsigned_integer)
      return -1;
   if (struct settings *settings = config_get_ptr())
      settings->modified = true;
   *setting->value.unsigned_integer = (*setting->value.unsigned_integer + add) % 3;
   return 0;
}

// The user's device type everywhere it is kept: the settings, the
// run-time port table, the run-ahead instance and the core.
void device_type_store(unsigned user, unsigned type)
{
   struct settings *settings = config_get_ptr();
   if (settings && user < SETTINGS_MAX_USERS)
      settings->uints.input_kelora_device[user] = type;
   core_set_controller_port_device(user, type);
}

// Room for the port's device types.
constexpr unsigned device_type_max = 128;

// A current type that the port does not offer counts as position 0, so right from it gives the
// plain pad at position 1.
int device_type_step(struct setting_record *setting, int direction)
{
   const struct settings *settings = config_get_ptr();
   if (!setting || !settings || setting->index_offset >= SETTINGS_MAX_USERS)
      return -1;
   unsigned user = setting->index_offset;
   unsigned types[device_type_max];
   unsigned count = setting_port_device_types(types, device_type_max, user);
   unsigned current = settings->uints.input_kelora_device[user];
   unsigned at = 0;
   for (unsigned i = 0; i < count; i++)
      if (types[i] == current)
      {
         at = i;
         break;
      }
   // count is at least 2 here, as the array has room for the two fixed types, so the modulo is not
   // by 0. The cast of -1 wraps around in the unsigned sum: at 0 with 3 types, 3 - 1 = 2 picks the
   // last.
   device_type_store(user, types[(at + count + (unsigned)direction) % count]);
   return 0;
}

// Gives NULL both for a missing record and for a user past the table. Callers pass a table only
// when settings exist, so one check of the result covers the settings too.
uint32_t *user_value(struct setting_record *setting, uint32_t *table)
{
   return setting && setting->index_offset < SETTINGS_MAX_USERS ? &table[setting->index_offset] : NULL;
}

// The pads connected: the run of named devices from port 0.
unsigned connected_pads(void)
{
   // Counting stops at the first port without a name: with pads on ports 0 and 2 the result is 1.
   unsigned n = 0;
   while (n < INPUT_MAX_USERS && !str_is_empty(input_config_get_device_name(n)))
      n++;
   return n;
}

// The base size the custom viewport aligns to, and the current size.
struct viewport_axis
{
   uint32_t *size;
   unsigned base;
};

viewport_axis viewport_axis_of(struct settings *settings, bool height)
{
   const struct kelo_game_geometry *geometry = &runloop_av_info_ptr()->geometry;
   if (height)
      return {&settings->custom_viewport.height, geometry->base_h};
   return {&settings->custom_viewport.width, geometry->base_w};
}

// The nearest multiple of base at or above size; size itself while the
// core has given no base, or past the 32 bits.
uint32_t multiple_at_or_above(uint32_t size, unsigned base)
{
   if (!base)
      return size;
   // With size 1000 and base 224, (1000 + 223) / 224 = 5, and 5 * 224 = 1120. The 64-bit sum
   // cannot wrap near the 32-bit limit, and a size of 0 stays 0.
   uint64_t raised = ((uint64_t)size + base - 1) / base * base;
   return raised > UINT32_MAX ? size : (uint32_t)raised;
}

// Must follow a change of the custom size, or the custom aspect entry keeps the old ratio. A
// height of 0 leaves the entry as it is, avoiding a division by 0.
void viewport_custom_aspect(const struct settings *settings)
{
   if (settings->custom_viewport.height)
      video_aspect_ratio_table()[ASPECT_RATIO_CUSTOM].value =
         (float)settings->custom_viewport.width / (float)settings->custom_viewport.height;
}

// Left reduces a size only while it is greater than the step, so it stops above 0: with base 224,
// 448 goes to 224 and then stays. Right does nothing if the sum would pass 32 bits.
int viewport_step(struct setting_record *setting, bool height, int direction)
{
   struct settings *settings = config_get_ptr();
   if (!setting || !settings)
      return -1;
   struct video_viewport vp = {};
   video_driver_get_viewport_info(&vp);
   viewport_axis axis = viewport_axis_of(settings, height);
   bool integer = settings->bools.video_scale_integer;
   // Under integer scaling the size moves by whole multiples of the base;
   // without a base from the core it stays.
   unsigned step = integer ? axis.base : 1;
   if (direction < 0)
   {
      if (*axis.size < 2)
         *axis.size = 1;
      else if (step && *axis.size > step)
         *axis.size -= step;
   }
   else if ((uint64_t)*axis.size + step <= UINT32_MAX)
      *axis.size += step;
   viewport_custom_aspect(settings);
   return 0;
}

// Integer scaling rounds the present size up to the base; otherwise the size reaches from the
// viewport's offset to the full extent. A full width of 1920 and an x of 100 give 1820; an offset
// at or past the edge gives 0 instead of wrapping.
int viewport_start(struct setting_record *setting, bool height)
{
   struct settings *settings = config_get_ptr();
   if (!setting || !settings)
      return -1;
   struct video_viewport vp = {};
   video_driver_get_viewport_info(&vp);
   viewport_axis axis = viewport_axis_of(settings, height);
   if (settings->bools.video_scale_integer)
      *axis.size = multiple_at_or_above(*axis.size, axis.base);
   else
   {
      uint32_t full = height ? vp.full_height : vp.full_width;
      uint32_t offset = height ? settings->custom_viewport.y : settings->custom_viewport.x;
      *axis.size = full > offset ? full - offset : 0;
   }
   viewport_custom_aspect(settings);
   return 0;
}
} // namespace

int setting_left_driver(struct setting_record *setting, bool)
{
   return driver_step(setting, DRIVER_CTL_FIND_PREV, DRIVER_CTL_FIND_LAST);
}

int setting_right_driver(struct setting_record *setting, bool)
{
   return driver_step(setting, DRIVER_CTL_FIND_NEXT, DRIVER_CTL_FIND_FIRST);
}

int setting_left_audio_device(struct setting_record *setting, bool)
{
   return audio_device_step(setting, -1);
}

int setting_right_audio_device(struct setting_record *setting, bool)
{
   return audio_device_step(setting, 1);
}

int setting_left_midi_input(struct setting_record *setting, bool wraparound)
{
   return midi_device_step(setting, false, -1, wraparound);
}

int setting_right_midi_input(struct setting_record *setting, bool wraparound)
{
   return midi_device_step(setting, false, 1, wraparound);
}

int setting_left_midi_output(struct setting_record *setting, bool wraparound)
{
   return midi_device_step(setting, true, -1, wraparound);
}

int setting_right_midi_output(struct setting_record *setting, bool wraparound)
{
   return midi_device_step(setting, true, 1, wraparound);
}

int setting_left_relay_server(struct setting_record *setting, bool)
{
   return relay_server_step(setting, -1);
}

int setting_right_relay_server(struct setting_record *setting, bool)
{
   return relay_server_step(setting, 1);
}

int setting_left_crt_super(struct setting_record *setting, bool)
{
   return crt_super_step(setting, -1);
}

int setting_right_crt_super(struct setting_record *setting, bool)
{
   return crt_super_step(setting, 1);
}

int setting_left_analog_dpad_mode(struct setting_record *setting, bool)
{
   return analog_dpad_step(setting, 2);
}

int setting_right_analog_dpad_mode(struct setting_record *setting, bool)
{
   return analog_dpad_step(setting, 1);
}

int setting_left_device_type(struct setting_record *setting, bool)
{
   return device_type_step(setting, -1);
}

int setting_right_device_type(struct setting_record *setting, bool)
{
   return device_type_step(setting, 1);
}

// An index past the connected pads first comes back to the last one: with 2 pads, 5 or 2 goes to
// 1, then to 0, where it stays. With no pads connected the index is left and -1 returned.
int setting_left_joypad_index(struct setting_record *setting, bool)
{
   struct settings *settings = config_get_ptr();
   uint32_t *index = settings ? user_value(setting, settings->uints.input_joypad_map) : NULL;
   if (!index)
      return -1;
   unsigned n = connected_pads();
   if (!n)
      return -1;
   if (*index >= n)
      *index = n - 1;
   else if (*index > 0)
      (*index)--;
   return 0;
}

int setting_right_joypad_index(struct setting_record *setting, bool)
{
   struct settings *settings = config_get_ptr();
   uint32_t *index = settings ? user_value(setting, settings->uints.input_joypad_map) : NULL;
   if (!index)
      return -1;
   if (*index < connected_pads())
      (*index)++;
   return 0;
}

int setting_left_mouse_index(struct setting_record *setting, bool)
{
   struct settings *settings = config_get_ptr();
   uint32_t *index = settings ? user_value(setting, settings->uints.input_mouse_index) : NULL;
   if (!index)
      return -1;
   if (*index > 0)
      (*index)--;
   settings->modified = true;
   return 0;
}

// No count of mice limits the index, only the 32-bit maximum.
int setting_right_mouse_index(struct setting_record *setting, bool)
{
   struct settings *settings = config_get_ptr();
   uint32_t *index = settings ? user_value(setting, settings->uints.input_mouse_index) : NULL;
   if (!index)
      return -1;
   if (*index < UINT32_MAX)
      (*index)++;
   settings->modified = true;
   return 0;
}

int setting_left_viewport_width(struct setting_record *setting, bool)
{
   return viewport_step(setting, false, -1);
}

int setting_right_viewport_width(struct setting_record *setting, bool)
{
   return viewport_step(setting, false, 1);
}

int setting_left_viewport_height(struct setting_record *setting, bool)
{
   return viewport_step(setting, true, -1);
}

int setting_right_viewport_height(struct setting_record *setting, bool)
{
   return viewport_step(setting, true, 1);
}

// effect_scale_integer also calls this when integer scaling is turned on. The aspect ratio comes
// last, as it is computed from the raised sizes.
void setting_viewport_align_integer(void)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return;
   const struct kelo_game_geometry *geometry = &runloop_av_info_ptr()->geometry;
   settings->custom_viewport.x = 0;
   settings->custom_viewport.y = 0;
   settings->custom_viewport.width = multiple_at_or_above(settings->custom_viewport.width, geometry->base_w);
   settings->custom_viewport.height = multiple_at_or_above(settings->custom_viewport.height, geometry->base_h);
   viewport_custom_aspect(settings);
}

// types needs room for 2 entries, or nothing is written and 0 is returned. When controllers are
// described but not for this port, only the first two are offered. The port's own list skips none
// and pad, which are already in front, and stops at max.
unsigned setting_port_device_types(unsigned *types, unsigned max, unsigned port)
{
   if (!types || max < 2)
      return 0;
   types[0] = KELO_DEVICE_NONE;
   types[1] = KELO_DEVICE_JOYPAD;
   const struct system_record *system = runloop_system_info_ptr();
   if (!system->port_types.size)
   {
      if (max < 3)
         return 2;
      types[2] = KELO_DEVICE_ANALOG;
      return 3;
   }
   unsigned count = 2;
   if (port >= system->port_types.size)
      return count;
   const struct kelo_controller_info *info = &system->port_types.data[port];
   for (unsigned i = 0; info->types && i < info->num_types && count < max; i++)
   {
      unsigned id = info->types[i].id;
      if (id != KELO_DEVICE_NONE && id != KELO_DEVICE_JOYPAD)
         types[count++] = id;
   }
   return count;
}

int setting_start_viewport_width(struct setting_record *setting)
{
   return viewport_start(setting, false);
}

int setting_start_viewport_height(struct setting_record *setting)
{
   return viewport_start(setting, true);
}

int setting_start_clear_uint(struct setting_record *setting)
{
   if (!setting || !setting->value.unsigned_integer)
      return -1;
   *setting->value.unsigned_integer = 0;
   return 0;
}

// The record goes back to its default first; only if that works is the plain pad stored for the
// user and sent to the core.
int setting_start_device_type(struct setting_record *setting)
{
   if (!setting || setting_reset_to_default(setting) != 0)
      return -1;
   device_type_store(setting->index_offset, KELO_DEVICE_JOYPAD);
   return 0;
}

int setting_start_joypad_index(struct setting_record *setting)
{
   struct settings *settings = config_get_ptr();
   uint32_t *index = settings ? user_value(setting, settings->uints.input_joypad_map) : NULL;
   if (!index)
      return -1;
   *index = setting->index_offset;
   settings->modified = true;
   return 0;
}

int setting_start_refresh_rate_auto(struct setting_record *setting)
{
   if (!setting)
      return -1;
   video_driver_monitor_reset();
   return 0;
}

// The text is handed to setting_set_from_text rather than copied into the record, and that call's
// result is passed on.
int setting_start_directory_default(struct setting_record *setting)
{
   if (!setting || !setting->default_value.string)
      return -1;
   return setting_set_from_text(setting, setting->default_value.string);
}
