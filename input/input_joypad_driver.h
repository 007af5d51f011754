#ifndef INPUT_INPUT_JOYPAD_DRIVER_H
#define INPUT_INPUT_JOYPAD_DRIVER_H

#include <stdint.h>

struct input_bind;
struct input_bits;
struct joypad_info;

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

extern const struct input_joypad_driver xinput_joypad;
extern const struct input_joypad_driver null_joypad;

// The joypad drivers in their order of preference, ended by NULL.
extern const struct input_joypad_driver *const joypad_drivers[];

// The first joypad driver whose init succeeds (the null one always does).
const struct input_joypad_driver *input_joypad_init_first(void *input_data);

// The joypad driver named ident (ignoring case) when its init succeeds,
// else the first that starts.
const struct input_joypad_driver *input_joypad_init_driver(const char *ident, void *input_data);

// Whether a user's bind reads pressed on the pad: its button (else the
// autoconfiguration bind's), else its axis beyond the threshold.
bool input_joypad_pressed(const struct input_joypad_driver *drv, const struct joypad_info *joypad,
                          const struct input_bind *binds, unsigned id);

// A stick axis (index 0 or 1, id 0 X or 1 Y) from the user's half-axis
// binds, with buttons standing in for an unbound axis; or an analog button
// value (index 2, ids 0-15). Anything else reads 0.
int16_t input_joypad_analog_value(const struct input_joypad_driver *drv, const struct joypad_info *joypad,
                                  unsigned port, unsigned index, unsigned id, const struct input_bind *binds);

#endif
