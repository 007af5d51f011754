#include "kelora-common/formats/wav/kwav.h"

#include <stdlib.h>
#include <string.h>

static uint32_t wav_u16(const uint8_t *p)
{
   return (uint32_t)p[0] | (uint32_t)p[1] << 8;
}

static uint32_t wav_u32(const uint8_t *p)
{
   return wav_u16(p) | wav_u16(p + 2) << 16;
}

int wav_parse(struct wav_data *out, const void *bytes, size_t length)
{
   const uint8_t *b = (const uint8_t *)bytes;
   *out = {};
   // Only the canonical layout: an extended fmt chunk (24-bit, float,
   // more than two channels as sox writes them) or any chunk before
   // "data" is refused rather than searched for.
   if (!b || length < WAV_HEADER_SIZE || memcmp(b, "RIFF", 4) != 0 || memcmp(b + 8, "WAVE", 4) != 0 ||
       memcmp(b + 12, "fmt ", 4) != 0 || wav_u32(b + 16) != 16 || wav_u16(b + 20) != 1 ||
       memcmp(b + 36, "data", 4) != 0)
      return -1;

   uint32_t bits = wav_u16(b + 34);
   uint32_t channels = wav_u16(b + 22);
   uint32_t size = wav_u32(b + 40);
   if ((bits != 8 && bits != 16) || channels < 1 || size > length - WAV_HEADER_SIZE)
      return -1;

   // An empty data chunk is a file of no frames, not a failure: the buffer
   // is never empty so that success always comes with one.
   void *samples = malloc(size ? size : 1);
   if (!samples)
      return -1;
   memcpy(samples, b + WAV_HEADER_SIZE, size);

   out->bits_per_sample = bits;
   out->num_channels = channels;
   out->sample_rate = wav_u32(b + 24);
   out->subchunk2_size = size;
   out->num_samples = (uint64_t)size * 8 / bits / channels;
   out->samples = samples;
   return 1;
}
