#ifndef VANTORO_DRIVER_H
#define VANTORO_DRIVER_H

#include <stdbool.h>
#include <stddef.h>

struct kelo_system_av_info;

// The glue between the driver classes: lookup by index or ident, reset,
// the matching of audio and video rates to the core's timing, the
// non-blocking state, and the start and teardown of chosen classes.
enum driver_ctl_state
{
   DRIVER_CTL_RESET = 0,
   DRIVER_CTL_FIND_ALL,
   DRIVER_CTL_SET_REFRESH_RATE,   // data: const float *
   DRIVER_CTL_SET_SYSTEM_AV_INFO, // data: const struct kelo_system_av_info *
   DRIVER_CTL_FIND_FIRST,         // data: struct driver_ctx_info *
   DRIVER_CTL_FIND_LAST,
   DRIVER_CTL_FIND_PREV,
   DRIVER_CTL_FIND_NEXT,
   DRIVER_CTL_FIND_INDEX
};

// The data of the find requests.
struct driver_ctx_info
{
   const char *label; // class string, e.g. "video_driver"
   char *s;           // ident buffer
   ssize_t len;       // its size; FIND_INDEX replaces it by the index (-1: none)
};

// Requests outside the table answer false.
bool driver_ctl(void *data, enum driver_ctl_state state);

// DRIVER_CTL_SET_SYSTEM_AV_INFO: takes the core's new timing and geometry
// and restarts the drivers; false for NULL.
bool driver_set_system_av_info(const struct kelo_system_av_info *info);

// The driver table at index of the class, its ident copied into ident
// (size bytes); NULL for an unknown class, an index past the list's end,
// or a MIDI index other than 0.
const void *driver_find_handle(const char *driver_class, int index, char *ident, size_t size);

// Index of the first driver of the class ("video_driver", "input_driver",
// ...) whose ident equals ident ignoring case; -1 when none does or the
// class is unknown.
int driver_find_index(const char *driver_class, const char *ident);

// driver_find_index, or, when ident names no driver of the class, 0 after
// the "Couldn't find any <word> driver named" lines that list the class.
int driver_find_index_or_first(const char *driver_class, const char *word, const char *ident);

// Matches the audio input rate and the video non-blocking state to the
// core's timing and the display.
void driver_adjust_system_rates(void);
// Applies the input non-blocking flag to video and audio.
void driver_set_nonblock_state(void);

// Driver classes of drivers_init.
enum driver_bits
{
   DRIVER_AUDIO_MASK = 0x1,
   DRIVER_VIDEO_MASK = 0x2,
   DRIVER_INPUT_MASK = 0x4, // started by the video front
   DRIVER_CAMERA_MASK = 0x8,
   DRIVER_LOCATION_MASK = 0x10,
   DRIVER_MENU_MASK = 0x20,
   DRIVER_SERVICES_MASK = 0x40, // no class
   DRIVER_WIFI_MASK = 0x80,
   DRIVER_LED_MASK = 0x100,
   DRIVER_MIDI_MASK = 0x200,
   DRIVERS_CMD_ALL = 0x3FF
};

// Starts the chosen classes in their order.
void drivers_init(int flags);

// Tears the running drivers down in their order.
void driver_uninit(void);

#endif
