#ifndef AUDIO_AUDIO_FRONT_H
#define AUDIO_AUDIO_FRONT_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "audio/audio_settings.h"

// The audio front: the one path by which the core is heard. It owns the
// driver instance, the resampler and every buffer of the output path.

struct audio_driver;
struct audio_resampler_driver;
struct dspfilter;
struct settings;
struct string_list;

#define AUDIO_CHUNK_SIZE_BLOCKING    512
#define AUDIO_CHUNK_SIZE_NONBLOCKING 2048
#define AUDIO_MAX_BATCH_FRAMES       1024
#define AUDIO_INPUT_BUFFER_SAMPLES   4096
#define AUDIO_REWIND_BUFFER_SAMPLES  4096
#define AUDIO_BUFFER_HISTORY_SIZE    8192

// The process-wide state, made by audio_driver_init_internal and released
// by audio_driver_deinit. The frontend core reads and writes input_rate,
// suspended, device_list and the rewind fields; everything else belongs to
// the front.
struct audio_driver_state
{
   const struct audio_driver *driver;
   void *driver_data;
   bool use_float;
   bool suspended; // run-ahead's hidden frames: samples are dropped
   bool rate_control;

   int16_t *output_samples_conv_buf;    // staging of single samples, target of float to s16
   size_t output_samples_conv_capacity; // samples
   size_t data_ptr;                     // samples staged in the conversion buffer
   float *input_data;                   // AUDIO_INPUT_BUFFER_SAMPLES
   float *output_samples_buf;           // output_samples_conv_capacity samples

   size_t chunk_size;
   size_t chunk_block_size;
   size_t chunk_nonblock_size;

   float input_rate;             // Hz of the core's samples
   double source_ratio_original; // out rate / input rate, fixed at init
   double source_ratio_current;  // what the resampler is handed
   unsigned buffer_size;         // the driver's, in bytes, under rate control
   float slowmotion_ratio;       // the value the buffers were sized for

   int32_t free_samples_buf[AUDIO_BUFFER_HISTORY_SIZE];
   uint64_t free_samples_count;

   int16_t *rewind_buf;
   size_t rewind_ptr; // index of the last sample written, counting down
   size_t rewind_size;

   const struct audio_resampler_driver *resampler;
   void *resampler_data;

   struct dspfilter *dsp; // NULL: the samples go on unfiltered

   struct string_list *device_list;
};

struct audio_driver_state *audio_driver_state_get_ptr(void);

// Whether audio output works.
extern bool audio_driver_active;

// Chooses the driver by "audio_driver"; an unknown name takes the first.
bool audio_driver_find(void);
// Starts driver and resampler; threaded puts the driver behind the
// "audio-thread" wrapper (the core registered an audio callback).
bool audio_driver_init_internal(bool threaded);
bool audio_driver_deinit(void);

// Replaces the DSP filter chain by the one of the filter configuration at
// path, made of the plug-ins beside it, at the input rate; an empty path
// leaves none. A chain that fails is logged and the sound goes on
// unfiltered.
void audio_driver_dsp_filter_init(const char *path);
void audio_driver_dsp_filter_free(void);

// The current driver's start with its instance; false (and inactive)
// without a driver, instance or start operation, or when start fails.
bool audio_driver_start(bool is_shutdown);
// The driver's stop; false unless the driver reports alive.
bool audio_driver_stop(void);

void audio_driver_set_nonblocking_state(bool enable);

// The core's audio callbacks.
void audio_driver_sample(int16_t left, int16_t right);
size_t audio_driver_sample_batch(const int16_t *data, size_t frames);
// The reversing callbacks installed while a rewind frame runs.
void audio_driver_sample_rewind(int16_t left, int16_t right);
size_t audio_driver_sample_batch_rewind(const int16_t *data, size_t frames);

// The recording's tap, and then gain, resampling and the driver write for
// count interleaved samples.
void audio_driver_flush(const int16_t *samples, size_t count);
// The recording's tap, named by the start-up: every flush hands it its
// samples (frames of two) first, while paused or without output too, so
// that the menu's silence reaches it. NULL for none.
typedef void (*audio_driver_record_hook_t)(const int16_t *samples, size_t frames);
void audio_driver_set_record_hook(audio_driver_record_hook_t hook);
// One video frame of silence, so that mixer sounds go on while the core
// does not run.
void audio_driver_sample_silence(void);

enum audio_volume_kind
{
   AUDIO_VOLUME_MAIN = 4,
   AUDIO_VOLUME_MIXER = 5
};
void audio_driver_set_volume_db(unsigned kind, float db);
// Both gains from the settings' "audio_volume" and "audio_mixer_volume":
// when the front starts and when the settings are put back to defaults.
void audio_driver_set_volumes(const struct settings *settings);
// "audio_rate_control_delta" and "audio_mute_enable" (id AUDIO_BOOL_MUTE)
// of the settings; NULL without them.
float *audio_driver_get_rate_control_delta_ptr(void);
#define AUDIO_BOOL_MUTE 3
bool *audio_driver_get_bool_ptr(unsigned id);
// The "|"-joined idents of the audio drivers.
const char *audio_driver_list_options(void);

struct audio_statistics
{
   float average_buffer_saturation; // percent
   float std_deviation_percentage;
   float close_to_underrun;
   float close_to_blocking;
   int32_t samples;
};
// From the write_avail history of rate control; false for NULL or fewer
// than 3 samples, which leaves the record as it was.
bool audio_driver_compute_buffer_statistics(struct audio_statistics *stats);

#endif
