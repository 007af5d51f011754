#include "audio/audio_driver.h"

// "null" stays last: it is the fallback that always starts.
const struct audio_driver *const audio_drivers[] = {
   &audio_xa, &audio_dsound, &audio_wasapi, &audio_null, NULL,
};
