/*
 * Resamples interleaved stereo float frames by chunk->ratio, output frames per input frame.
 * cc_resampler_init picks one of two loops and stores it in the instance, and cc_resampler_process
 * calls through that pointer. The buffer and distance carry over between chunks, so one instance
 * serves one stream in order.
 */
#include "audio/audio_resampler.h"

#include <malloc.h>
#include <string.h>

// A short filter whose kernel is the difference of a clamped cubic
// integral: four input frames per output when upsampling, three output
// accumulators per input when downsampling.

struct cc_frame
{
   float l;
   float r;
};

struct cc_resampler
{
   struct cc_frame buffer[4];
   // Counted in input frames. Upsampling: how far the next output lies past buffer[1].
   // Downsampling: how far the next input lies past the output being summed in buffer[0].
   float distance;
   void (*process)(struct cc_resampler *re, struct resampler_data *chunk);
};

static float cc_int(float x, float b)
{
   float a = x * b;
   // Reaches 0.5 at a = 1, as 1 - (3 - 1) * 0.25 = 0.5; the clamp holds it flat from there.
   float v = a * (1.0f - (3.0f - a * a) * a * a * 0.25f);
   if (v > 0.5f)
      return 0.5f;
   if (v < -0.5f)
      return -0.5f;
   return v;
}

static float cc_kernel(float x, float b)
{
   // Zero once |x| is 0.5 + 1/b or more, where both terms clamp to the same value: 1.5 input
   // frames for b = 1.
   return cc_int(x + 0.5f, b) - cc_int(x - 0.5f, b);
}

static void cc_downsample(struct cc_resampler *re, struct resampler_data *chunk)
{
   const float b = (float)chunk->ratio;
   const float r = (float)(1.0 / chunk->ratio);
   const float *in = chunk->data_in;
   float *out = chunk->data_out;
   size_t out_frames = 0;

   for (size_t f = 0; f < chunk->input_frames; f++, in += 2)
   {
      for (unsigned i = 0; i < 3; i++)
      {
         float k = cc_kernel(re->distance - (float)i * r, b);
         re->buffer[i].l += in[0] * k;
         re->buffer[i].r += in[1] * k;
      }
      re->distance += 1.0f;
      // Beyond r + 0.5 the kernel is zero, so buffer[0] is complete. At ratio 0.5, r is 2: the
      // third input brings distance to 3, one frame goes out and distance falls to 1.
      if (re->distance > r + 0.5f)
      {
         *out++ = re->buffer[0].l;
         *out++ = re->buffer[0].r;
         out_frames++;
         re->buffer[0] = re->buffer[1];
         re->buffer[1] = re->buffer[2];
         re->buffer[2].l = re->buffer[2].r = 0.0f;
         re->distance -= r;
      }
   }
   chunk->output_frames = out_frames;
}

static void cc_upsample(struct cc_resampler *re, struct resampler_data *chunk)
{
   const float b = chunk->ratio < 1.0 ? (float)chunk->ratio : 1.0f;
   const float r = (float)(1.0 / chunk->ratio);
   const float *in = chunk->data_in;
   float *out = chunk->data_out;
   size_t out_frames = 0;

   for (size_t f = 0; f < chunk->input_frames; f++, in += 2)
   {
      memmove(re->buffer, re->buffer + 1, 3 * sizeof(re->buffer[0]));
      re->buffer[3].l = in[0];
      re->buffer[3].r = in[1];
      while (re->distance < 1.0f)
      {
         float l = 0.0f, rt = 0.0f;
         for (unsigned i = 0; i < 4; i++)
         {
            // Neighbouring terms cancel over the four frames, so the weights add up to 1 and a
            // constant input keeps its level.
            float k = cc_kernel(re->distance + 1.0f - (float)i, b);
            l += re->buffer[i].l * k;
            rt += re->buffer[i].r * k;
         }
         *out++ = l;
         *out++ = rt;
         out_frames++;
         re->distance += r;
      }
      re->distance -= 1.0f;
   }
   chunk->output_frames = out_frames;
}

static void cc_resampler_process(void *data, struct resampler_data *chunk)
{
   struct cc_resampler *re = (struct cc_resampler *)data;
   re->process(re, chunk);
}

static void cc_resampler_free(void *data)
{
   _aligned_free(data);
}

static void *cc_resampler_init(const struct config_userdata_interface *, unsigned, unsigned, double bandwidth_ratio)
{
   if (!(bandwidth_ratio > 0.0))
      return NULL;
   struct cc_resampler *re = (struct cc_resampler *)_aligned_malloc(sizeof(*re), 32);
   if (!re)
      return NULL;
   memset(re, 0, sizeof(*re));
   // Fixed for the instance's life: rate control moves a ratio by far less
   // than the distance of any usual ratio from 0.75.
   if (bandwidth_ratio < 0.75)
   {
      re->process = cc_downsample;
      re->distance = 0.0f;
   }
   else
   {
      re->process = cc_upsample;
      // The first two inputs only count this down to 0; the first output comes with the third,
      // when the first frame has reached buffer[1].
      re->distance = 2.0f;
   }
   return re;
}

const struct audio_resampler_driver audio_resampler_cc = {
   .init = cc_resampler_init,
   .process = cc_resampler_process,
   .free = cc_resampler_free,
   .api_version = 1,
   .ident = "CC",
   .short_ident = "cc",
};
