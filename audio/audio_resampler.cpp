/*
 * Keeps the table of resamplers and swaps a caller's instance for a new one, looked up by name;
 * instance and driver are replaced as a pair.
 */
#include "audio/audio_resampler.h"

#include "kelora-common/string/stdstring.h"

// "sinc" first: an unknown name falls back to it.
const struct audio_resampler_driver *const audio_resampler_drivers[] = {
   &audio_resampler_sinc, &audio_resampler_cc, &audio_resampler_nearest, &audio_resampler_null, NULL,
};

static const struct audio_resampler_driver *audio_resampler_find(const char *ident)
{
   // Testing ident first keeps a NULL name out of the comparison.
   for (unsigned i = 0; ident && audio_resampler_drivers[i]; i++)
      if (str_equal_nocase(audio_resampler_drivers[i]->ident, ident))
         return audio_resampler_drivers[i];
   return audio_resampler_drivers[0];
}

bool audio_resampler_realloc(void **re, const struct audio_resampler_driver **backend, const char *ident,
                             unsigned quality, double bandwidth_ratio)
{
   // The old instance needs the driver that made it, so it is freed before *backend is
   // overwritten.
   if (*re && *backend)
      (*backend)->free(*re);
   *re = NULL;
   *backend = audio_resampler_find(ident);
   // No resampler reads options, so none is handed a configuration.
   *re = (*backend)->init(NULL, quality, 0, bandwidth_ratio);
   if (!*re)
   {
      *backend = NULL;
      return false;
   }
   return true;
}
