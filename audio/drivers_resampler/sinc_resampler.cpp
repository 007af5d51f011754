/*
 * Resamples interleaved stereo float audio, with a quality level that sets the filter's length and
 * window. sinc_resampler_init sizes the filter, allocates one block for its arrays and has
 * sinc_init_table fill the phase table. sinc_resampler_process pushes input into one ring per
 * channel and, for each output frame, multiplies both rings with the row chosen by time. The
 * rings, ptr and time carry over between chunks, so one instance serves one stream in order. A
 * chunk's ratio changes the step through the table, while cutoff and length stay as init set them.
 */
#include "audio/audio_resampler.h"

#include <emmintrin.h>
#include <malloc.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Windowed-sinc polyphase filter. The phase table has 2^phase_bits rows of
// taps coefficients; between two rows a Kaiser filter interpolates linearly
// by the sub-phase (each row is followed by its delta row), a Lanczos one
// takes the row as it is.

#define SINC_PI 3.14159265358979323846

enum sinc_window
{
   SINC_WINDOW_NONE = 0,
   SINC_WINDOW_KAISER,
   SINC_WINDOW_LANCZOS
};

struct sinc_resampler
{
   unsigned phase_bits;
   unsigned subphase_bits;
   unsigned subphase_mask;
   float subphase_mod;
   unsigned taps;
   // Index of the newest frame in both rings. It moves downwards, so reading upwards from it goes
   // from newest to oldest.
   unsigned ptr;
   // Fixed point: 1 << (phase_bits + subphase_bits) is one input frame. The bits above
   // subphase_bits select the row, those below are the fraction between two rows.
   uint32_t time;
   float kaiser_beta;
   enum sinc_window window_type;
   // The only one of these pointers to free; the four below point into its block.
   float *main_buffer; // the phase table, buffer_l, buffer_r, the row scratch
   float *phase_table;
   float *buffer_l;
   float *buffer_r;
   float *coefficients; // the current interpolated row (Kaiser)
};

static double sinc_function(double x)
{
   if (fabs(x) < 0.00001)
      return 1.0;
   return sin(x) / x;
}

// Zeroth-order modified Bessel function of the first kind, from the first
// 18 terms of its series.
static double sinc_besseli0(double x)
{
   double sum = 0.0;
   double factorial = 1.0;
   double factorial_mult = 0.0;
   double x_pow = 1.0;
   double two_div_pow = 1.0;
   double x_sqr = x * x;
   for (unsigned i = 0; i < 18; i++)
   {
      sum += x_pow * two_div_pow / (factorial * factorial);
      // Term i is (x * x / 4)^i / (i!)^2. The multiplier is raised before use, so factorial runs
      // 1, 1, 2, 6.
      factorial_mult += 1.0;
      x_pow *= x_sqr;
      two_div_pow *= 0.25;
      factorial *= factorial_mult;
   }
   return sum;
}

static double sinc_kaiser_window(double index, double beta)
{
   // index must stay within -1 to 1, or the root is of a negative number. The result is not scaled
   // to 1 at the centre; sinc_init_table does that with window_mod.
   return sinc_besseli0(beta * sqrtf((float)(1.0 - index * index)));
}

static double sinc_lanczos_window(double index)
{
   return sinc_function(SINC_PI * index);
}

static double sinc_window(const struct sinc_resampler *re, double index)
{
   if (re->window_type == SINC_WINDOW_KAISER)
      return sinc_kaiser_window(index, re->kaiser_beta);
   return sinc_lanczos_window(index);
}

static void sinc_init_table(struct sinc_resampler *re, double cutoff, unsigned phases, unsigned taps, bool with_deltas)
{
   const double sidelobes = taps / 2.0;
   const double window_mod = 1.0 / sinc_window(re, 0.0);
   const unsigned stride = with_deltas ? 2 : 1;
   float *table = re->phase_table;

   for (unsigned i = 0; i < phases; i++)
      for (unsigned j = 0; j < taps; j++)
      {
         // Each row takes every phases-th point of one long filter. With 256 phases and 16 taps,
         // row 0, tap 8 is n = 2048, so w = 0: the centre, where the value is the cutoff itself.
         unsigned n = j * phases + i;
         double w = 2.0 * n / (double)(phases * taps) - 1.0;
         table[i * stride * taps + j] =
            (float)(cutoff * sinc_function(SINC_PI * sidelobes * w * cutoff) * sinc_window(re, w) * window_mod);
      }

   if (!with_deltas)
      return;

   for (unsigned p = 0; p + 1 < phases; p++)
      for (unsigned j = 0; j < taps; j++)
         table[(p * stride + 1) * taps + j] = table[(p + 1) * stride * taps + j] - table[p * stride * taps + j];

   // The last row's delta leads to a virtual row one phase further on.
   unsigned p = phases - 1;
   for (unsigned j = 0; j < taps; j++)
   {
      // The same point as row 0, tap j + 1, so interpolation runs on smoothly into the next input
      // frame. For the last tap w is exactly 1, the window's edge.
      unsigned n = j * phases + phases;
      double w = 2.0 * n / (double)(phases * taps) - 1.0;
      float val = (float)(cutoff * sinc_function(SINC_PI * sidelobes * w * cutoff) * sinc_window(re, w) * window_mod);
      table[(p * stride + 1) * taps + j] = val - table[p * stride * taps + j];
   }
}

static void sinc_resampler_free(void *data)
{
   struct sinc_resampler *re = (struct sinc_resampler *)data;
   if (!re)
      return;
   _aligned_free(re->main_buffer);
   free(re);
}

static void *sinc_resampler_init(const struct config_userdata_interface *, unsigned quality, unsigned,
                                 double bandwidth_ratio)
{
   unsigned sidelobes = 0;
   double cutoff = 0.0;
   struct sinc_resampler *re = (struct sinc_resampler *)calloc(1, sizeof(*re));
   if (!re)
      return NULL;

   switch (quality)
   {
      case RESAMPLER_QUALITY_LOWEST:
         sidelobes = 2, re->phase_bits = 12, re->subphase_bits = 10, cutoff = 0.98;
         re->window_type = SINC_WINDOW_LANCZOS;
         break;
      case RESAMPLER_QUALITY_LOWER:
         sidelobes = 4, re->phase_bits = 12, re->subphase_bits = 10, cutoff = 0.98;
         re->window_type = SINC_WINDOW_LANCZOS;
         break;
      case RESAMPLER_QUALITY_DONTCARE:
      case RESAMPLER_QUALITY_NORMAL:
         sidelobes = 8, re->phase_bits = 8, re->subphase_bits = 16, cutoff = 0.825;
         re->kaiser_beta = 5.5f, re->window_type = SINC_WINDOW_KAISER;
         break;
      case RESAMPLER_QUALITY_HIGHER:
         sidelobes = 32, re->phase_bits = 10, re->subphase_bits = 14, cutoff = 0.90;
         re->kaiser_beta = 10.5f, re->window_type = SINC_WINDOW_KAISER;
         break;
      case RESAMPLER_QUALITY_HIGHEST:
         sidelobes = 128, re->phase_bits = 10, re->subphase_bits = 14, cutoff = 0.962;
         re->kaiser_beta = 14.5f, re->window_type = SINC_WINDOW_KAISER;
         break;
      // window_type is still SINC_WINDOW_NONE from calloc, so an unknown quality is refused below.
      default:
         break;
   }
   // A ratio that is not a positive number would size the filter from NaN
   // or infinity.
   if (re->window_type == SINC_WINDOW_NONE || !(bandwidth_ratio > 0.0) || !isfinite(bandwidth_ratio))
   {
      free(re);
      return NULL;
   }

   re->subphase_mask = (1u << re->subphase_bits) - 1;
   re->subphase_mod = 1.0f / (float)(1u << re->subphase_bits);
   re->taps = sidelobes * 2;

   // Downsampling lowers the cutoff below the output's Nyquist frequency
   // and widens the filter to keep its transition band.
   if (bandwidth_ratio < 1.0)
   {
      // At ratio 0.5, normal quality goes from a cutoff of 0.825 and 16 taps to 0.4125 and 32
      // taps.
      cutoff *= bandwidth_ratio;
      re->taps = (unsigned)ceil(re->taps / bandwidth_ratio);
   }
   // Rounded up to a multiple of 4, because sinc_dot reads four at a time: 16 taps at ratio 0.75
   // give 22, then 24.
   re->taps = (re->taps + 3) & ~3u;

   const unsigned phases = 1u << re->phase_bits;
   const bool with_deltas = re->window_type == SINC_WINDOW_KAISER;
   const size_t table_size = (size_t)phases * re->taps * (with_deltas ? 2 : 1);
   // Beyond the table: two rings of 2 * taps each and one scratch row of taps.
   const size_t total = table_size + 5 * (size_t)re->taps;
   re->main_buffer = (float *)_aligned_malloc(total * sizeof(float), 128);
   if (!re->main_buffer)
   {
      free(re);
      return NULL;
   }
   // The rings must start silent: time starts at 0, so the first output is computed before any
   // input is read.
   memset(re->main_buffer, 0, total * sizeof(float));
   re->phase_table = re->main_buffer;
   re->buffer_l = re->main_buffer + table_size;
   re->buffer_r = re->buffer_l + 2 * re->taps;
   re->coefficients = re->buffer_r + 2 * re->taps;

   sinc_init_table(re, cutoff, phases, re->taps, with_deltas);
   return re;
}

// Sum of buffer[j] x coefficient[j]; taps is a multiple of 4.
static inline float sinc_dot(const float *buffer, const float *coefficients, unsigned taps)
{
   __m128 sum = _mm_setzero_ps();
   for (unsigned j = 0; j < taps; j += 4)
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(buffer + j), _mm_loadu_ps(coefficients + j)));
   // Adds the four lanes into one: the upper pair onto the lower, then lane 1 onto lane 0.
   __m128 high = _mm_movehl_ps(sum, sum);
   sum = _mm_add_ps(sum, high);
   sum = _mm_add_ss(sum, _mm_shuffle_ps(sum, sum, 1));
   return _mm_cvtss_f32(sum);
}

static void sinc_resampler_process(void *data, struct resampler_data *chunk)
{
   struct sinc_resampler *re = (struct sinc_resampler *)data;
   const uint32_t step = 1u << (re->phase_bits + re->subphase_bits);
   // Past these bounds the phase would wrap or never advance.
   double phase_increment = step / chunk->ratio;
   // time is below step whenever the increment is added, so this cap keeps the sum within 32 bits.
   // The negated test also catches NaN.
   if (!(phase_increment < (double)(UINT32_MAX - step)))
      phase_increment = (double)(UINT32_MAX - step);
   // An increment of at least 1 lets the output loop below end.
   const uint32_t increment = phase_increment < 1.0 ? 1 : (uint32_t)phase_increment;
   const unsigned taps = re->taps;
   const bool kaiser = re->window_type == SINC_WINDOW_KAISER;
   const float *input = chunk->data_in;
   float *output = chunk->data_out;
   size_t frames = chunk->input_frames;
   size_t out_frames = 0;

   while (frames)
   {
      // When downsampling, time may span several input frames. If the chunk runs out first, the
      // rest stays in time and is taken from the next chunk.
      while (frames && re->time >= step)
      {
         if (!re->ptr)
            re->ptr = taps;
         re->ptr--;
         // Written twice, taps apart, so that taps samples from ptr are contiguous without
         // wrapping. With 16 taps and ptr 15, the read covers 15 to 30.
         re->buffer_l[re->ptr + taps] = re->buffer_l[re->ptr] = *input++;
         re->buffer_r[re->ptr + taps] = re->buffer_r[re->ptr] = *input++;
         re->time -= step;
         frames--;
      }

      while (re->time < step)
      {
         // time is below step here, so the row index stays below the number of phases.
         const unsigned phase = re->time >> re->subphase_bits;
         const float *buffer_l = re->buffer_l + re->ptr;
         const float *buffer_r = re->buffer_r + re->ptr;
         const float *row;
         if (kaiser)
         {
            const float *values = re->phase_table + phase * taps * 2;
            const float *deltas = values + taps;
            const float frac = (float)(re->time & re->subphase_mask) * re->subphase_mod;
            for (unsigned j = 0; j < taps; j++)
               re->coefficients[j] = values[j] + deltas[j] * frac;
            row = re->coefficients;
         }
         else
            row = re->phase_table + phase * taps;

         *output++ = sinc_dot(buffer_l, row, taps);
         *output++ = sinc_dot(buffer_r, row, taps);
         out_frames++;
         re->time += increment;
      }
   }

   chunk->output_frames = out_frames;
}

const struct audio_resampler_driver audio_resampler_sinc = {
   .init = sinc_resampler_init,
   .process = sinc_resampler_process,
   .free = sinc_resampler_free,
   .api_version = 1,
   .ident = "sinc",
   .short_ident = "sinc",
};
