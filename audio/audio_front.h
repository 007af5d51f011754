#ifndef AUDIO_AUDIO_FRONT_H
#define AUDIO_AUDIO_FRONT_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// What the front end asks of the audio front and the MIDI devices.

struct audio_driver;
struct string_list;

// The front's state that the front end reads and writes: the chosen
// driver and its instance, the core's sample rate (matched to the
// display by the driver glue), the resampling ratios and the devices.
struct audio_driver_state
{
   const struct audio_driver *driver;
   void *driver_data;
   float input_rate;             // Hz of the core's samples
   double source_ratio_original; // out rate / input rate, fixed at init
   double source_ratio_current;  // what the resampler is handed
   bool nonblock;
   struct string_list *device_list;
};

struct audio_driver_state *audio_driver_state_get_ptr(void);

// Whether the audio driver is active.
extern bool audio_driver_active;

// Chooses the driver by "audio_driver"; an unknown name takes the first.
bool audio_driver_find(void);
// Starts the driver at "audio_out_rate"; threaded: the core registered
// an audio callback. Without "audio_enable", or when the driver fails,
// the front goes on silent (false).
bool audio_driver_init_internal(bool threaded);
// Frees the driver and forgets the device list; false when none ran.
bool audio_driver_deinit(void);
void audio_driver_set_nonblocking_state(bool enable);

// Sets the gain of "audio_volume" or "audio_mixer_volume" (audio_settings.h)
// to 10^(db / 20).
enum audio_volume_kind
{
   AUDIO_VOLUME_MAIN = 4,
   AUDIO_VOLUME_MIXER = 5
};
void audio_driver_set_volume_db(unsigned kind, float db);
#define AUDIO_BOOL_MUTE 3
bool *audio_driver_get_bool_ptr(unsigned id);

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
