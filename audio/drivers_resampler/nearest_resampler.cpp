/*
 * Changes the rate of interleaved stereo float audio by copying whole frames, without a filter.
 * The fraction is kept between chunks, so a stream continues evenly across their borders.
 */
#include "audio/audio_resampler.h"

#include <stdlib.h>

// Repeats or drops input frames: each input frame is emitted as many
// times as output time fits into it.
struct nearest_resampler
{
   float fraction;
};

static void nearest_resampler_process(void *data, struct resampler_data *chunk)
{
   struct nearest_resampler *re = (struct nearest_resampler *)data;
   const float r = (float)(1.0 / chunk->ratio);
   const float *in = chunk->data_in;
   float *out = chunk->data_out;
   size_t out_frames = 0;

   for (size_t f = 0; f < chunk->input_frames; f++, in += 2)
   {
      // At ratio 2, r is 0.5: the first two inputs only raise fraction to 2, then each input goes
      // out twice, at 2 and 1.5, and the loop stops at 1.
      while (re->fraction > 1.0f)
      {
         *out++ = in[0];
         *out++ = in[1];
         out_frames++;
         re->fraction -= r;
      }
      re->fraction += 1.0f;
   }
   chunk->output_frames = out_frames;
}

static void nearest_resampler_free(void *data)
{
   free(data);
}

static void *nearest_resampler_init(const struct config_userdata_interface *, unsigned, unsigned, double)
{
   return calloc(1, sizeof(struct nearest_resampler));
}

const struct audio_resampler_driver audio_resampler_nearest = {
   .init = nearest_resampler_init,
   .process = nearest_resampler_process,
   .free = nearest_resampler_free,
   .api_version = 1,
   .ident = "nearest",
   .short_ident = "nearest",
};
