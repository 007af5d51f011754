#include "audio/audio_resampler.h"

const struct audio_resampler_driver *const audio_resampler_drivers[] = {
   &audio_resampler_null,
   NULL,
};
