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

// "audio_resampler_quality".
enum resampler_quality
{
   RESAMPLER_QUALITY_DONTCARE = 0,
   RESAMPLER_QUALITY_LOWEST,
   RESAMPLER_QUALITY_LOWER,
   RESAMPLER_QUALITY_NORMAL,
   RESAMPLER_QUALITY_HIGHER,
   RESAMPLER_QUALITY_HIGHEST
};

struct audio_resampler_driver
{
   // bandwidth_ratio is output rate / input rate; NULL means failure.
   void *(*init)(const struct config_userdata_interface *config, unsigned quality, unsigned simd_mask,
                 double bandwidth_ratio);
   void (*process)(void *data, struct resampler_data *chunk);
   void (*free)(void *data);
   unsigned api_version;
   const char *ident;
   const char *short_ident;
};

extern const struct audio_resampler_driver audio_resampler_sinc;
extern const struct audio_resampler_driver audio_resampler_cc;
extern const struct audio_resampler_driver audio_resampler_nearest;
extern const struct audio_resampler_driver audio_resampler_null;

// The resamplers in their order of preference, ended by NULL.
extern const struct audio_resampler_driver *const audio_resampler_drivers[];

// Frees *re through *backend when both exist, then makes a new instance of
// the resampler named ident (ignoring case; NULL or an unknown name gives
// the first of the list). False, with both cleared, when init fails.
bool audio_resampler_realloc(void **re, const struct audio_resampler_driver **backend, const char *ident,
                             unsigned quality, double bandwidth_ratio);

#endif
