#include "audio/audio_resampler.h"

// No instance: choosing "null" leaves the front without a resampler, so it
// runs without audio.
static void *null_resampler_init(const struct config_userdata_interface *, unsigned, unsigned, double)
{
   return NULL;
}

static void null_resampler_process(void *, struct resampler_data *)
{
}

static void null_resampler_free(void *)
{
}

const struct audio_resampler_driver audio_resampler_null = {
   .init = null_resampler_init,
   .process = null_resampler_process,
   .free = null_resampler_free,
   .api_version = 1,
   .ident = "null",
   .short_ident = "null",
};
