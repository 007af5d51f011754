#ifndef INPUT_INPUT_DRIVER_H
#define INPUT_INPUT_DRIVER_H

#include <stdint.h>

struct input_bind;
struct input_joypad_driver;

// What a driver gets with every state query about one user's pad.
struct joypad_info
{
   uint16_t joy_idx;
   const struct input_bind *auto_binds; // the autoconfiguration binds of that pad
   float axis_threshold;
};

// One input back end; optional slots are NULL.
struct input_driver
{
   void *(*init)(const char *joypad_driver);
   void (*poll)(void *data);
   int16_t (*input_state)(void *data, const struct joypad_info *joypad, const struct input_bind **binds,
                          unsigned port, unsigned device, unsigned index, unsigned id);
   void (*free)(void *data);
   bool (*set_sensor_state)(void *data, unsigned port, unsigned action, unsigned rate);
   float (*get_sensor_input)(void *data, unsigned port, unsigned id);
   // Bit n set for every device type n the driver serves.
   uint64_t (*get_capabilities)(void *data);
   const char *ident;
   void (*grab_mouse)(void *data, bool grab);
   bool (*grab_stdin)(void *data);
   bool (*set_rumble)(void *data, unsigned port, unsigned effect, uint16_t strength);
   const struct input_joypad_driver *(*get_joypad_driver)(void *data);
   const struct input_joypad_driver *(*get_sec_joypad_driver)(void *data);
   bool (*keyboard_mapping_is_blocked)(void *data);
   void (*keyboard_mapping_set_block)(void *data, bool block);
};

extern const struct input_driver input_null;

// The input drivers in their order of preference, ended by NULL.
extern const struct input_driver *const input_drivers[];

// The current input driver table (NULL before one is chosen); the video
// front sets it to the driver it started.
const struct input_driver **input_driver_current_ptr(void);

// Makes the table named by "input_driver" current; an unknown name logs
// the drivers there are and takes the first. True.
bool find_input_driver(void);

#endif
