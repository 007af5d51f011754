// WAV files (mixer streams a user adds, menu sounds): a parsed file holds
// all the samples its header says, within the bytes given.
#include <stdlib.h>

#include "fuzz/fuzz_targets.h"
#include "kelora-common/formats/wav/kwav.h"

int fuzz_wav(const uint8_t *data, size_t size)
{
   struct wav_data wav;
   if (wav_parse(&wav, data, size) < 0)
   {
      fuzz_check(wav.samples == NULL, "wav: a refusal that kept a buffer");
      return 0;
   }
   fuzz_check(wav.samples && (size_t)wav.subchunk2_size <= size - WAV_HEADER_SIZE &&
                 (wav.bits_per_sample == 8 || wav.bits_per_sample == 16) && wav.num_channels >= 1 &&
                 wav.num_samples == (uint64_t)wav.subchunk2_size * 8 / wav.bits_per_sample / wav.num_channels,
              "wav: a file outside its header's bounds");
   // Every sample the count names is there.
   if (wav.num_samples)
   {
      size_t last = (size_t)(wav.num_samples * wav.num_channels * (wav.bits_per_sample / 8)) - 1;
      volatile uint8_t byte = ((const uint8_t *)wav.samples)[last];
      (void)byte;
   }
   free(wav.samples);
   return 0;
}
