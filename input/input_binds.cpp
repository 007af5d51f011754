/*
 * Fills the users' bind tables with built-in defaults, remembers which device sits in each port
 * and turns binds into text for display. A reset writes the defaults into the shared bind tables
 * and points each user's row at them; the input drivers read the binds through those rows. The
 * port records are filled through setters, and setting a device name renumbers the ports that
 * share one. The display functions read a bind and, where it names no pad input, the matching
 * autoconfiguration bind.
 */
#include "input/input_binds.h"

#include "config/configuration.h"
#include "config/configuration_key_names.h"

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// User 1's default keys by bind id; the other users start without keys.
static const uint16_t input_config_default_keys[INPUT_BIND_COUNT] = {
   122, 97,  303, 13,  273, 274, 276, 275, 120, 115, 113, 119, 0,   0,   0,   0,   0,   0,   0,
   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   32,  108,
   0,   101, 285, 283, 102, 27,  288, 287, 114, 111, 112, 107, 104, 109, 110, 121, 116, 117, 289,
   290, 293, 284, 105, 0,   270, 269, 0,   0,   0,   0,   292, 302, 286, 282, 0,   0,
};

struct input_bind input_autoconf_binds[INPUT_MAX_USERS][INPUT_BIND_COUNT];
const struct input_bind *input_config_user_binds[INPUT_MAX_USERS];

// The three texts are 64 bytes each, the size input_config_copy_slot_text writes by; change them
// together. A name_index of 0 means no other port has the same name.
struct input_device_slot
{
   char name[64];
   char display_name[64];
   char config_name[64];
   uint16_t vid;
   uint16_t pid;
   unsigned name_index;
};

static struct input_device_slot input_device_slots[INPUT_MAX_USERS];

// The old bind is released before it is overwritten, so bind must be zeroed or set earlier, not
// raw memory.
static void input_config_set_default(struct input_bind *bind, unsigned id, unsigned key)
{
   input_config_bind_free(bind);
   bind->valid = 1;
   bind->id = (uint16_t)id;
   bind->description = input_config_bind_map[id].description;
   bind->key = key;
   // An unbound key is 0, but 0 is a real pad button number, so an unbound button needs NO_BTN.
   bind->mbutton = NO_BTN;
   bind->joykey = NO_BTN;
   bind->joyaxis = AXIS_NONE;
   bind->saved_joyaxis = AXIS_NONE;
}

void input_config_reset(void)
{
   for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
      input_config_set_default(&input_config_binds[0][id], id, input_config_default_keys[id]);
   // Users past the first get defaults for the core binds alone; the rest of their rows is left as
   // it was.
   for (unsigned user = 1; user < INPUT_MAX_USERS; user++)
      for (unsigned id = 0; id < INPUT_CORE_BIND_COUNT; id++)
         input_config_set_default(&input_config_binds[user][id], id, 0);
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
   {
      input_config_user_binds[user] = input_config_binds[user];
      input_device_slots[user].name[0] = '\0';
      input_device_slots[user].vid = 0;
      input_device_slots[user].pid = 0;
   }
}

unsigned input_config_default_key(unsigned user, unsigned id)
{
   return user == 0 && id < INPUT_BIND_COUNT ? input_config_default_keys[id] : 0;
}

// The answer lies in static storage and is rebuilt on each call, so the pointer stays valid but
// must not be changed or freed. User 3 and user 5 asking for id 8 get the same entry,
// defaults[1][8], with key 0.
const struct input_bind *input_config_default_bind(unsigned user, unsigned id)
{
   // Two tables: the first user's and the one the other users share.
   static struct input_bind defaults[2][INPUT_BIND_COUNT];
   if (user >= INPUT_MAX_USERS || id >= (user ? (unsigned)INPUT_CORE_BIND_COUNT : (unsigned)INPUT_BIND_COUNT))
      return NULL;
   struct input_bind *bind = &defaults[user ? 1 : 0][id];
   input_config_set_default(bind, id, input_config_default_key(user, id));
   return bind;
}

// NULL for an empty text or a port out of range.
static const char *input_config_slot_text(unsigned port, const char *text)
{
   return port < INPUT_MAX_USERS && *text ? text : NULL;
}

const char *input_config_get_device_name(unsigned port)
{
   // The slot's address is formed before input_config_slot_text checks the port, so the remainder
   // keeps the index inside the array. Port 16 points at slot 0 here but is still answered with
   // NULL.
   return input_config_slot_text(port, input_device_slots[port % INPUT_MAX_USERS].name);
}

const char *input_config_get_device_display_name(unsigned port)
{
   return input_config_slot_text(port, input_device_slots[port % INPUT_MAX_USERS].display_name);
}

const char *input_config_get_device_config_name(unsigned port)
{
   return input_config_slot_text(port, input_device_slots[port % INPUT_MAX_USERS].config_name);
}

// field must be one of the 64-byte texts of a slot. An empty text leaves the old one in place.
static void input_config_copy_slot_text(char *field, const char *text)
{
   if (!str_is_empty(text))
      strlcpy(field, text, 64);
}

void input_config_set_device_name(unsigned port, const char *name)
{
   if (port >= INPUT_MAX_USERS || str_is_empty(name))
      return;
   input_config_copy_slot_text(input_device_slots[port].name, name);
   input_config_renumber_device_names();
}

// With the names A, B, A, A in ports 0 to 3, the indexes become 1, 0, 2, 3: port 0 leads its group
// and B stays unique.
void input_config_renumber_device_names(void)
{
   // Ports sharing a name are told apart by number: the first gets 1,
   // the later ones 2, 3, ...; each group of equal names counts alone.
   input_config_clear_device_name_indexes();
   for (unsigned i = 0; i < INPUT_MAX_USERS; i++)
   {
      struct input_device_slot *first = &input_device_slots[i];
      // A port that already has a number belongs to the group of an earlier port and must not
      // start one of its own.
      if (!first->name[0] || first->name_index != 0)
         continue;
      unsigned next = 2;
      for (unsigned j = i + 1; j < INPUT_MAX_USERS; j++)
      {
         struct input_device_slot *later = &input_device_slots[j];
         if (later->name_index == 0 && str_equal(first->name, later->name))
         {
            first->name_index = 1;
            later->name_index = next++;
         }
      }
   }
}

void input_config_set_device_display_name(unsigned port, const char *name)
{
   if (port < INPUT_MAX_USERS)
      input_config_copy_slot_text(input_device_slots[port].display_name, name);
}

void input_config_set_device_config_name(unsigned port, const char *name)
{
   if (port < INPUT_MAX_USERS)
      input_config_copy_slot_text(input_device_slots[port].config_name, name);
}

uint16_t input_config_get_device_vid(unsigned port)
{
   return port < INPUT_MAX_USERS ? input_device_slots[port].vid : 0;
}

uint16_t input_config_get_device_pid(unsigned port)
{
   return port < INPUT_MAX_USERS ? input_device_slots[port].pid : 0;
}

void input_config_set_device_ids(unsigned port, uint16_t vid, uint16_t pid)
{
   if (port >= INPUT_MAX_USERS)
      return;
   input_device_slots[port].vid = vid;
   input_device_slots[port].pid = pid;
}

unsigned input_config_get_device_name_index(unsigned port)
{
   return port < INPUT_MAX_USERS ? input_device_slots[port].name_index : 0;
}

void input_config_clear_device_name_indexes(void)
{
   for (struct input_device_slot &slot : input_device_slots)
      slot.name_index = 0;
}

// A pad label is shown in place of the number when the user asked for labels.
static bool input_config_show_label(const char *label)
{
   const struct settings *settings = config_get_ptr();
   return !str_is_empty(label) && settings && settings->bools.input_descriptor_label_show;
}

void input_config_get_bind_string_joykey(char *out, const char *prefix, const struct input_bind *bind, size_t size)
{
   // Values below 0x1000 are plain button numbers; the others pack a hat's number and direction
   // into one value.
   uint16_t key = bind->joykey;
   const char *na = msg_text_get(MSG_NOT_AVAILABLE);
   bool labelled = input_config_show_label(bind->joykey_label);
   if (key < 0x1000)
   {
      if (labelled)
         snprintf(out, size, "%s%s (btn)", prefix, bind->joykey_label);
      else
         snprintf(out, size, "%s%u (%s)", prefix, (unsigned)key, na);
      return;
   }
   if (labelled)
   {
      snprintf(out, size, "%s %s (hat)", prefix, bind->joykey_label);
      return;
   }
   const char *direction = input_config_hat_direction(key);
   if (!direction)
      direction = "?";
   snprintf(out, size, "%sHat #%u %s (%s)", prefix, (unsigned)(key & HAT_INDEX_MASK), direction, na);
}

void input_config_get_bind_string_joyaxis(char *out, const char *prefix, const struct input_bind *bind, size_t size)
{
   if (input_config_show_label(bind->joyaxis_label))
   {
      snprintf(out, size, "%s%s (axis)", prefix, bind->joyaxis_label);
      return;
   }
   uint32_t axis = bind->joyaxis;
   // An axis value holds two 16-bit halves, and a low half of 0xFFFF marks the negative direction
   // with the number in the high half. So 0x0002FFFF prints as -2 and 0xFFFF0002 as +2.
   bool negative = (axis & 0xFFFF) == 0xFFFF;
   snprintf(out, size, "%s%c%u (%s)", prefix, negative ? '-' : '+', (unsigned)(negative ? axis >> 16 : axis & 0xFFFF),
            msg_text_get(MSG_NOT_AVAILABLE));
}

// Appends text to out, after ", " when out holds something.
static void input_config_append_part(char *out, const char *text, size_t size)
{
   if (*out)
      strlcat(out, ", ", size);
   strlcat(out, text, size);
}

void input_config_get_bind_string(char *out, const struct input_bind *bind, const struct input_bind *auto_bind,
                                  size_t size)
{
   if (!size)
      return;
   *out = '\0';
   // Only the first match is shown: the user's button, the user's axis, the profile's button, then
   // the profile's axis. The profile thus appears only when the user bound neither a button nor an
   // axis.
   if (bind->joykey != NO_BTN)
      input_config_get_bind_string_joykey(out, "", bind, size);
   else if (bind->joyaxis != AXIS_NONE)
      input_config_get_bind_string_joyaxis(out, "", bind, size);
   else if (auto_bind && auto_bind->joykey != NO_BTN)
      input_config_get_bind_string_joykey(out, "Auto: ", auto_bind, size);
   else if (auto_bind && auto_bind->joyaxis != AXIS_NONE)
      input_config_get_bind_string_joyaxis(out, "Auto: ", auto_bind, size);

   char name[64];
   input_keymaps_translate_rk_to_str(bind->key, name);
   // The translation gives "nul" for a key that is not bound, which must not show up as a key
   // name.
   if (name[0] && !str_equal(name, "nul"))
   {
      char part[128];
      // The format comes from the message table, so each translation of it must take exactly one
      // string.
      snprintf(part, sizeof(part), msg_text_get(MSG_KEY_FORMAT), name);
      input_config_append_part(out, part, size);
   }

   msg_enum mouse = 0;
   // Button numbers do not follow the order of the messages: buttons 2, 3, 6, 9 and 10 become the
   // first to fifth mouse messages, and 4, 5, 7 and 8 the four wheel ones. The added offsets need
   // both message groups to stay consecutive; button 9, for example, gives MSG_MOUSE_1 + 3. Other
   // values leave mouse at 0 and add no text.
   switch (bind->mbutton)
   {
      case 2:
         mouse = MSG_MOUSE_1;
         break;
      case 3:
         mouse = MSG_MOUSE_1 + 1;
         break;
      case 6:
         mouse = MSG_MOUSE_1 + 2;
         break;
      case 9:
         mouse = MSG_MOUSE_1 + 3;
         break;
      case 10:
         mouse = MSG_MOUSE_1 + 4;
         break;
      case 4:
         mouse = MSG_WHEEL_UP;
         break;
      case 5:
         mouse = MSG_WHEEL_UP + 1;
         break;
      case 7:
         mouse = MSG_WHEEL_UP + 2;
         break;
      case 8:
         mouse = MSG_WHEEL_UP + 3;
         break;
   }
   if (mouse)
      input_config_append_part(out, msg_text_get(mouse), size);

   if (!*out)
      strlcpy(out, "---", size);
}
