/*
 * Turns the users' pad state into remapped buttons, half-axes and keys once per poll, and answers
 * lookups from that result until the next one. input_remapper_poll clears the shared key bits,
 * then picks the keyboard path or the joypad path for each user by device type. Joypad users fill
 * their own button bits and half-axes; keyboard users set bits in the shared key set and also send
 * key events through input_keyboard_event. The getters just read what was stored, so a poll has to
 * come first.
 */
#include "input/input_mapper.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "input/input_front.h"
#include "input/input_remapping.h"

struct input_mapper *input_mapper_new(void)
{
   return (struct input_mapper *)calloc(1, sizeof(struct input_mapper));
}

void input_mapper_free(struct input_mapper *mapper)
{
   free(mapper);
}

static void input_mapper_set_key(struct input_mapper *mapper, unsigned code)
{
   // Key 37 lands in word 1, bit 5; codes past the table are dropped.
   if (code < INPUT_KEYBOARD_KEYS)
      mapper->keys[code >> 5] |= 1u << (code & 31);
}

// A pad button sent to a half-axis drives it as far as the button is
// pressed, fully for a digital button; minus half-axes have odd ids.
static void input_mapper_button_to_axis(struct input_mapper *mapper, unsigned user, unsigned target, int16_t value)
{
   // Target INPUT_REMAP_BUTTONS + 1 with a value of 0 stores -32767 in entry 1, the left X- half.
   int16_t full = value ? value : 32767;
   mapper->analog_value[user][target - INPUT_REMAP_BUTTONS] = (target & 1) ? (int16_t)-full : full;
}

static void input_mapper_joypad(struct input_mapper *mapper, const struct settings *settings, unsigned user,
                                const struct input_bits *pad)
{
   const uint32_t *remap = settings->uints.input_remap_ids[user];
   memset(&mapper->buttons[user], 0, sizeof(mapper->buttons[user]));
   memset(mapper->analog_value[user], 0, sizeof(mapper->analog_value[user]));
   for (unsigned id = 0; id < INPUT_REMAP_BUTTONS; id++)
   {
      uint32_t target = remap[id];
      // An input mapped to itself adds nothing here, nor does a target outside the table.
      if (!input_bits_get(pad, id) || target == id || target >= INPUT_REMAP_TARGETS)
         continue;
      if (target < INPUT_REMAP_BUTTONS)
         input_bits_set(&mapper->buttons[user], target);
      else
         input_mapper_button_to_axis(mapper, user, target, pad->analog_buttons[id]);
   }
   float threshold = input_driver_axis_threshold() * 32767.0f;
   // Runs after the buttons, so a deflected stick replaces what a button stored in the same
   // half-axis; one at rest is skipped and leaves it alone.
   for (unsigned k = 0; k < INPUT_REMAP_HALF_AXES; k++)
   {
      unsigned source = INPUT_REMAP_BUTTONS + k;
      uint32_t target = remap[source];
      int value = pad->analogs[k];
      if (!value || target == source || target >= INPUT_REMAP_TARGETS)
         continue;
      if (target < INPUT_REMAP_BUTTONS)
      {
         if ((float)abs(value) > threshold)
            input_bits_set(&mapper->buttons[user], target);
      }
      else
      {
         // The source value keeps its sign, so crossing between plus and minus halves negates it:
         // 12000 from an even source becomes -12000 on an odd target.
         bool flip = (source & 1) != (target & 1);
         mapper->analog_value[user][target - INPUT_REMAP_BUTTONS] = (int16_t)(flip ? -value : value);
      }
   }
}

static void input_mapper_keyboard(struct input_mapper *mapper, const struct settings *settings, unsigned user,
                                  const struct input_bits *pad)
{
   for (unsigned id = 0; id < SETTINGS_REMAP_BINDS; id++)
   {
      uint32_t code = settings->uints.input_keymapper_ids[user][id];
      if (!code || code >= INPUT_KEYBOARD_KEYS)
         continue;
      // Only pad buttons 0-15 come from the pad.
      bool pressed = id < INPUT_REMAP_BUTTONS && input_bits_get(pad, id);
      if (pressed && id != code)
      {
         input_mapper_set_key(mapper, code);
         input_keyboard_event(true, code, 0, 0, INPUT_DEVICE_KEYBOARD);
      }
      else
         input_keyboard_event(false, code, 0, 0, INPUT_DEVICE_KEYBOARD);
   }
}

void input_remapper_poll(struct input_mapper *mapper, const struct settings *settings)
{
   if (!mapper || !settings)
      return;
   // The keys are one set for all users, so they are cleared once before the loop; clearing them
   // per user would lose the keys of earlier users.
   memset(mapper->keys, 0, sizeof(mapper->keys));
   unsigned users = input_driver_max_users();
   for (unsigned user = 0; user < users; user++)
   {
      // Device subclasses keep their base type in the low byte.
      unsigned device = settings->uints.input_kelora_device[user] & 0xFF;
      if (device != INPUT_DEVICE_JOYPAD && device != INPUT_DEVICE_ANALOG && device != INPUT_DEVICE_KEYBOARD)
         continue;
      struct input_bits pad = {};
      input_get_user_pad_state(settings, user, &pad);
      if (device == INPUT_DEVICE_KEYBOARD)
         input_mapper_keyboard(mapper, settings, user, &pad);
      else
         input_mapper_joypad(mapper, settings, user, &pad);
   }
}

bool input_mapper_button_pressed(const struct input_mapper *mapper, unsigned port, unsigned id)
{
   return port < INPUT_MAX_USERS && input_bits_get(&mapper->buttons[port], id);
}

bool input_mapper_key_pressed(const struct input_mapper *mapper, unsigned code)
{
   return code < INPUT_KEYBOARD_KEYS && (mapper->keys[code >> 5] >> (code & 31)) & 1;
}

int16_t input_mapper_analog(const struct input_mapper *mapper, unsigned port, unsigned index, unsigned id)
{
   if (port >= INPUT_MAX_USERS || index > INPUT_ANALOG_RIGHT || id > INPUT_ANALOG_Y)
      return 0;
   // Right Y is index 1, id 1: 1 * 4 + 1 * 2 = 6, the plus half, with the minus half at 7. When
   // both are driven the plus half wins.
   const int16_t *plus = &mapper->analog_value[port][index * 4 + id * 2];
   return plus[0] ? plus[0] : plus[1];
}
