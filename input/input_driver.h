#ifndef INPUT_INPUT_DRIVER_H
#define INPUT_INPUT_DRIVER_H

#include <stdint.h>

struct input_bind;
struct input_joypad_driver;

// Device types of input queries, in the core API's numbering; the two
// screen-coordinate reads come only from the front end's own callers.
enum input_device_type
{
   INPUT_DEVICE_NONE = 0,
   INPUT_DEVICE_JOYPAD = 1,
   INPUT_DEVICE_MOUSE = 2,
   INPUT_DEVICE_KEYBOARD = 3,
   INPUT_DEVICE_LIGHTGUN = 4,
   INPUT_DEVICE_ANALOG = 5,
   INPUT_DEVICE_POINTER = 6,
   INPUT_DEVICE_MOUSE_SCREEN = 65538,
   INPUT_DEVICE_POINTER_SCREEN = 65542
};

// Analog query indexes and ids.
enum
{
   INPUT_ANALOG_LEFT = 0,
   INPUT_ANALOG_RIGHT = 1,
   INPUT_ANALOG_BUTTON = 2,
   INPUT_ANALOG_X = 0,
   INPUT_ANALOG_Y = 1
};

// Mouse ids, also the mouse buttons of binds.
enum
{
   INPUT_MOUSE_X = 0,
   INPUT_MOUSE_Y = 1,
   INPUT_MOUSE_LEFT = 2,
   INPUT_MOUSE_RIGHT = 3,
   INPUT_MOUSE_WHEELUP = 4,
   INPUT_MOUSE_WHEELDOWN = 5,
   INPUT_MOUSE_MIDDLE = 6,
   INPUT_MOUSE_HORIZ_WHEELUP = 7,
   INPUT_MOUSE_HORIZ_WHEELDOWN = 8,
   INPUT_MOUSE_BUTTON_4 = 9,
   INPUT_MOUSE_BUTTON_5 = 10
};

// Pointer ids: a press and its place, -32767 to 32767 over the viewport
// (or the window, for the screen pointer).
enum
{
   INPUT_POINTER_X = 0,
   INPUT_POINTER_Y = 1,
   INPUT_POINTER_PRESSED = 2,
   INPUT_POINTER_COUNT = 3
};

// Light-gun ids.
enum
{
   INPUT_LIGHTGUN_X = 0,
   INPUT_LIGHTGUN_Y = 1,
   INPUT_LIGHTGUN_TRIGGER = 2,
   INPUT_LIGHTGUN_AUX_A = 3,
   INPUT_LIGHTGUN_AUX_B = 4,
   INPUT_LIGHTGUN_PAUSE = 5,
   INPUT_LIGHTGUN_START = 6,
   INPUT_LIGHTGUN_SELECT = 7,
   INPUT_LIGHTGUN_AUX_C = 8,
   INPUT_LIGHTGUN_DPAD_UP = 9,
   INPUT_LIGHTGUN_DPAD_DOWN = 10,
   INPUT_LIGHTGUN_DPAD_LEFT = 11,
   INPUT_LIGHTGUN_DPAD_RIGHT = 12,
   INPUT_LIGHTGUN_SCREEN_X = 13,
   INPUT_LIGHTGUN_SCREEN_Y = 14,
   INPUT_LIGHTGUN_IS_OFFSCREEN = 15,
   INPUT_LIGHTGUN_RELOAD = 16
};

// A pad's whole state: pressed bits, the eight stick half-axes (left X+,
// left X-, left Y+, left Y-, then the right stick; plus halves 0 and up,
// minus halves negative) and the sixteen analog button values.
struct input_bits
{
   uint32_t pressed[8];
   int16_t analogs[8];
   int16_t analog_buttons[16];
};

static inline bool input_bits_get(const struct input_bits *bits, unsigned bit)
{
   return bit < 256 && (bits->pressed[bit >> 5] >> (bit & 31)) & 1;
}

static inline void input_bits_set(struct input_bits *bits, unsigned bit)
{
   if (bit < 256)
      bits->pressed[bit >> 5] |= 1u << (bit & 31);
}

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
   int16_t (*input_state)(void *data, const struct joypad_info *joypad, const struct input_bind **binds, unsigned port,
                          unsigned device, unsigned index, unsigned id);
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
extern const struct input_driver input_winraw;

// The input drivers in their order of preference, ended by NULL.
extern const struct input_driver *const input_drivers[];

// The current input driver table (NULL before one is chosen); the video
// front sets it to the driver it started.
const struct input_driver **input_driver_current_ptr(void);

// Makes the table named by "input_driver" current; an unknown name logs
// the drivers there are and takes the first. True.
bool find_input_driver(void);

// The input driver the video front started and its instance (either NULL
// when none runs); the video front writes them.
struct input_driver_started
{
   const struct input_driver *driver;
   void *data;
};
struct input_driver_started *input_driver_started_ptr(void);

// The video viewport inside the main window, where the drivers' pointers
// and light guns land.
struct input_viewport
{
   int x;
   int y;
   unsigned width;
   unsigned height;
   unsigned full_width;
   unsigned full_height;
};

// What the video front tells the input drivers of its window: the main
// window (NULL without one) and how to read the viewport (false when the
// video driver cannot say).
struct input_video_window
{
   void *window;
   bool (*viewport)(struct input_viewport *vp);
};
struct input_video_window *input_video_window_ptr(void);

#endif
