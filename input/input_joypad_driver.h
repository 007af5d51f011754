#ifndef INPUT_INPUT_JOYPAD_DRIVER_H
#define INPUT_INPUT_JOYPAD_DRIVER_H

#include <stdint.h>

struct input_bits;

// The pad back end an input driver opens; buttons and axes use the bind
// encodings (hat bits in a button, a half-axis per direction).
struct input_joypad_driver
{
   bool (*init)(void *input_data);
   bool (*query_pad)(unsigned pad);
   void (*destroy)(void);
   bool (*button)(unsigned pad, uint16_t joykey);
   void (*get_buttons)(unsigned pad, struct input_bits *state);
   int16_t (*axis)(unsigned pad, uint32_t joyaxis);
   void (*poll)(void);
   bool (*set_rumble)(unsigned pad, unsigned effect, uint16_t strength);
   const char *(*name)(unsigned pad);
   const char *ident;
};

extern const struct input_joypad_driver null_joypad;

// The joypad drivers in their order of preference, ended by NULL.
extern const struct input_joypad_driver *const joypad_drivers[];

#endif
