#ifndef AUDIO_AUDIO_RESAMPLER_H
#define AUDIO_AUDIO_RESAMPLER_H

#include <stddef.h>

struct config_userdata_interface;

// One chunk of interleaved stereo floats; output_frames is set by the resampler.
struct resampler_data
{
   const float *data_in;
   float *data_out;
   size_t input_frames;
   size_t output_frames;
   double ratio; // output rate / input rate for this chunk
};

struct audio_resampler_driver
{
   void *(*init)(const struct config_userdata_interface *config, unsigned quality, unsigned simd_mask,
                 double bandwidth_ratio);
   void (*process)(void *data, struct resampler_data *chunk);
   void (*free)(void *data);
   unsigned api_version;
   const char *ident;
   const char *short_ident;
};

extern const struct audio_resampler_driver audio_resampler_null;

// The resamplers in their order of preference, ended by NULL.
extern const struct audio_resampler_driver *const audio_resampler_drivers[];

#endif
