#ifndef INPUT_INPUT_MAPPER_H
#define INPUT_INPUT_MAPPER_H

#include <stdint.h>

#include "input/input_binds.h"
#include "input/input_driver.h"
#include "input/input_keyboard.h"

struct settings;

// What the remapper makes of the users' pads in each poll, and what the
// core then reads in place of the pads themselves.
struct input_mapper
{
   // Per user the eight half-axes (left X+, X-, Y+, Y-, right X+, X-, Y+,
   // Y-) that remapped inputs drive.
   int16_t analog_value[INPUT_MAX_USERS][8];
   // The keys remapped buttons hold down, one bit per core key code.
   uint32_t keys[(INPUT_KEYBOARD_KEYS + 31) / 32];
   // Per user the core buttons remapped inputs press.
   struct input_bits buttons[INPUT_MAX_USERS];
};

// A zeroed state; NULL when memory runs out.
struct input_mapper *input_mapper_new(void);
void input_mapper_free(struct input_mapper *mapper);

// Reads every user's pad through the input front and fills mapper by the
// settings' remap tables; keyboard-type users' remapped buttons type their
// keys.
void input_remapper_poll(struct input_mapper *mapper, const struct settings *settings);

// The remapped state of one core input: a button bit, a key, or a stick
// axis (index 0 or 1, id 0 X or 1 Y).
bool input_mapper_button_pressed(const struct input_mapper *mapper, unsigned port, unsigned id);
bool input_mapper_key_pressed(const struct input_mapper *mapper, unsigned code);
int16_t input_mapper_analog(const struct input_mapper *mapper, unsigned port, unsigned index, unsigned id);

#endif
