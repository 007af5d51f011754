#ifndef AUDIO_AUDIO_FRONT_H
#define AUDIO_AUDIO_FRONT_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// What the front end asks of the audio front and the MIDI devices.

// Whether the audio driver is active.
extern bool audio_driver_active;

// The current driver's start with its instance; false (and inactive)
// without a driver, instance or start operation, or when start fails.
bool audio_driver_start(bool is_shutdown);
// The driver's stop; false unless the driver reports alive.
bool audio_driver_stop(void);

// The core's audio callbacks.
void audio_driver_sample(int16_t left, int16_t right);
size_t audio_driver_sample_batch(const int16_t *data, size_t frames);

// The MIDI interface handed to cores.
bool midi_driver_input_enabled(void);
bool midi_driver_output_enabled(void);
bool midi_driver_read(uint8_t *byte);
bool midi_driver_write(uint8_t byte, uint32_t delta_time);
bool midi_driver_flush(void);

#endif
