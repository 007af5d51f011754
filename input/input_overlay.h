#ifndef INPUT_INPUT_OVERLAY_H
#define INPUT_INPUT_OVERLAY_H

#include <stdbool.h>
#include <stdint.h>

#include "input/video_overlay_interface.h"

struct settings;
struct task_record;

// Input overlays: pictures drawn over the game whose areas act as pad
// buttons, sticks or keys when the mouse or a finger presses them. A file
// lists several overlays between which its areas can switch. It loads in
// the background; the runtime lives from the load's completion to the
// next stop and is polled with the input every frame.

// Most overlays in a file, and most areas in one overlay.
enum
{
   INPUT_OVERLAY_MAX_OVERLAYS = 64,
   INPUT_OVERLAY_MAX_DESCS = 1024
};

// Where the completion finds the video driver's overlay table and its
// instance; false when the driver offers none.
typedef bool (*input_overlay_video_get_t)(const struct video_overlay_interface **iface, void **data);

// Starts loading "input_overlay" when "input_overlay_enable" is set, after
// stopping the overlay shown; nothing while a load of the same file is
// queued. rgba asks for pictures in the byte order R, G, B, A. False when
// no load was queued.
bool input_overlay_init(const struct settings *settings, bool rgba, input_overlay_video_get_t video_get);
// Drops the runtime and every picture, and switches the video overlay off.
void input_overlay_deinit(void);
// Place and alpha of every overlay's pictures; each sends the geometry.
void input_overlay_set_scale_factor(float scale);
void input_overlay_set_alpha_mod(float opacity);
// Shows the next overlay (the one an "overlay_next" area named, else the
// following one); presses are ignored until every one is released.
void input_overlay_next(float opacity);

// One frame of the runtime: the pointers read through the input driver,
// hit-tested into buttons, keys and sticks, keys sent as keyboard events.
// dpad_mode is user 1's analog D-pad mode (1 left, 2 right stick).
void input_overlay_poll(const struct settings *settings, unsigned dpad_mode, float opacity, float axis_threshold);

bool input_overlay_is_alive(void);
bool input_overlay_is_enabled(void);
// What the runtime holds pressed now; nothing without one.
bool input_overlay_button_pressed(unsigned id);
bool input_overlay_key_pressed(unsigned key);
// index 0 left, 1 right stick; id 0 X, 1 Y.
int16_t input_overlay_analog(unsigned index, unsigned id);
// The index of the picture overlay (0-based) now shown; -1 without one.
int input_overlay_active_index(void);

// The overlay LED pictures' table of 32 entries, kept across loads; an
// index of 32 or more is ignored.
enum overlay_visibility
{
   OVERLAY_VISIBILITY_DEFAULT = 0,
   OVERLAY_VISIBILITY_VISIBLE = 1,
   OVERLAY_VISIBILITY_HIDDEN = 2
};
void input_overlay_set_visibility(int image_index, enum overlay_visibility visibility);
enum overlay_visibility input_overlay_get_visibility(int image_index);

// The load task's step, for finding a queued load.
void input_overlay_load_handler(struct task_record *task);

#endif
