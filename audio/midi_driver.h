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

#define MIDI_DRIVER_BUFFER_SIZE 4096

// The process-wide state, made by midi_driver_init and released by
// midi_driver_free.
struct midi_driver_state
{
   const struct midi_driver *driver;
   void *instance;
   struct string_list *inputs;  // "Off" first
   struct string_list *outputs; // "Off" first
   bool input_enabled;
   bool output_enabled;
   struct midi_event input_event;  // over MIDI_DRIVER_BUFFER_SIZE bytes
   size_t input_position;          // bytes of input_event handed out
   struct midi_event output_event; // the message being assembled
   size_t output_expected;         // its length; 0 while a SysEx runs
   bool output_pending;            // written, not flushed yet
};

struct midi_driver_state *midi_driver_state_get_ptr(void);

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

// The MIDI interface handed to cores.
bool midi_driver_input_enabled(void);
bool midi_driver_output_enabled(void);
// The next byte the input device sent; false when there is none.
bool midi_driver_read(uint8_t *byte);
// Collects bytes into whole messages, each handed to the driver once
// complete (SysEx at its 0xF7); running status is not understood.
bool midi_driver_write(uint8_t byte, uint32_t delta_time);
// The driver's flush when something was written since the last one.
bool midi_driver_flush(void);

#endif
