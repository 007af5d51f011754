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
   null_resampler_init, null_resampler_process, null_resampler_free, 1, "null", "null",
};
