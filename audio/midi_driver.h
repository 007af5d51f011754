#ifndef AUDIO_MIDI_DRIVER_H
#define AUDIO_MIDI_DRIVER_H

#include <stddef.h>
#include <stdint.h>

struct string_list;

struct midi_event
{
   uint8_t *data;
   size_t data_size;    // on read: the capacity going in, the count coming out
   uint32_t delta_time; // microseconds, summed over the core's write calls
};

struct midi_driver
{
   const char *ident;
   bool (*get_avail_inputs)(struct string_list *inputs);
   bool (*get_avail_outputs)(struct string_list *outputs);
   void *(*init)(const char *input, const char *output);
   void (*free)(void *data);
   bool (*set_input)(void *data, const char *input);
   bool (*set_output)(void *data, const char *output);
   bool (*read)(void *data, struct midi_event *event);
   bool (*write)(void *data, const struct midi_event *event);
   bool (*flush)(void *data);
};

extern const struct midi_driver midi_null;

// The MIDI drivers, ended by NULL.
extern const struct midi_driver *const midi_drivers[];

// The ident of the driver at index, NULL past the end.
const char *midi_driver_find_ident(int index);

// Opens the MIDI driver with "midi_input" and "midi_output"; false
// (nothing open) when it fails.
bool midi_driver_init(void);
void midi_driver_free(void);
// The open instance, NULL when none, and the driver it belongs to.
void *midi_driver_instance(void);
const struct midi_driver *midi_driver_get(void);
// The device names the driver offers, "Off" first; NULL while no driver
// is open.
struct string_list *midi_driver_device_list(bool output);
// Whether the input (output) device is open, as the cores are told.
void midi_driver_set_device_enabled(bool output, bool enabled);
// The master volume (percent) by a universal SysEx message; false without
// an open output or when the driver refuses it.
bool midi_driver_set_volume(unsigned percent);

#endif
