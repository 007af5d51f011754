/*
 * Computes, for each output column and row, which source pixels contribute and with what weight.
 * scaler_gen_filter handles the two directions separately through gen_direction, which allocates
 * the tables, fills them for the chosen filter type, moves windows inside the picture and then
 * checks them. The scaling passes index the source by these positions without checks of their own,
 * so that order matters. Tables stay in ctx on failure, for scaler_context_init to release.
 */
#include "gfx/scaler/scaler_filter.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gfx/scaler/scaler.h"
#include "gfx/scaler/scaler_int.h"

// The coefficients of output pixel i start at i * len. If just one of the two allocations
// succeeds, it stays in filter for the caller's cleanup.
static bool allocate_filter(struct scaler_filter *filter, int len, int out_size)
{
   filter->filter_len = len;
   filter->filter_stride = len;
   filter->filter = (int16_t *)calloc((size_t)len * out_size, sizeof(int16_t));
   filter->filter_pos = (int *)calloc((size_t)out_size, sizeof(int));
   return filter->filter && filter->filter_pos;
}

// Positions are 16.16 fixed point; the first output pixel's centre lies
// half a step in, less half a source pixel.
static int64_t filter_step(int in_size, int out_size)
{
   return ((int64_t)in_size << 16) / out_size;
}

// Halving 4 pixels to 2 gives 65536 - 32768, or 0.5: midway between pixels 0 and 1. Doubling 2 to
// 4 gives 16384 - 32768, or -0.25, so positions can begin before the picture.
static int64_t filter_start(int in_size, int out_size)
{
   return ((int64_t)in_size << 15) / out_size - (1 << 15);
}

static void gen_point(struct scaler_filter *filter, int in_size, int out_size)
{
   int64_t step = filter_step(in_size, out_size), pos = filter_start(in_size, out_size);
   for (int i = 0; i < out_size; i++, pos += step)
   {
      filter->filter_pos[i] = (int)(pos >> 16);
      filter->filter[i] = 0x4000;
   }
}

static void gen_bilinear(struct scaler_filter *filter, int in_size, int out_size)
{
   int64_t step = filter_step(in_size, out_size), pos = filter_start(in_size, out_size);
   for (int i = 0; i < out_size; i++, pos += step)
   {
      // The 16-bit fraction becomes a 14-bit weight of at most 0x3FFF, and the two taps add up to
      // exactly 0x4000. At position -0.25 the shift by 16 rounds down to pixel -1 and the fraction
      // is 0.75, giving taps of 4096 and 12288.
      int16_t weight = (int16_t)((pos & 0xFFFF) >> 2);
      filter->filter_pos[i] = (int)(pos >> 16);
      filter->filter[i * 2 + 0] = (int16_t)(0x4000 - weight);
      filter->filter[i * 2 + 1] = weight;
   }
}

static double filter_sinc(double t)
{
   // Near zero the quotient would turn into 0 / 0; its limit there is 1.
   return fabs(t) < 0.00001 ? 1.0 : sin(t) / t;
}

static int next_pow2(int v)
{
   int p = 1;
   while (p < v)
      p <<= 1;
   return p;
}

// Shrinking needs a wider window, so the length grows with the whole part of the ratio: 1920 to
// 640 gives 3, rounded up to 4, hence 32 taps. Enlarging uses 8. The result is always even, which
// the paired loop of the horizontal pass requires.
static int sinc_length(int in_size, int out_size)
{
   int ratio = in_size / out_size;
   return 8 * next_pow2(ratio < 1 ? 1 : ratio);
}

static void gen_sinc(struct scaler_filter *filter, int in_size, int out_size)
{
   const double pi = 3.14159265358979323846;
   int len = filter->filter_len;
   double shrink = in_size > out_size ? (double)out_size / in_size : 1.0;
   int64_t step = filter_step(in_size, out_size), pos = filter_start(in_size, out_size);
   for (int i = 0; i < out_size; i++, pos += step)
   {
      // Centres the window: with 8 taps it runs from 3 pixels before the rounded-down position to
      // 4 after it.
      int start = (int)(pos >> 16) - len / 2 + 1;
      double exact = (double)pos / 65536.0;
      filter->filter_pos[i] = start;
      for (int j = 0; j < len; j++)
      {
         double d = (start + j) - exact;
         // The first sinc is the low-pass filter, stretched by shrink when the picture gets
         // smaller; the second is the window, which falls to zero len / 2 pixels from the centre.
         // The factor shrink offsets the larger number of taps, so that their sum stays near
         // 0x4000.
         double c = filter_sinc(pi * d * shrink) * filter_sinc(pi * d / (len / 2)) * shrink * 0x4000;
         filter->filter[i * len + j] = (int16_t)c;
      }
   }
}

// A window that reaches past either edge is moved inside. Each tap keeps
// its source pixel, and the weight of taps outside the picture goes to the
// edge pixel they stand in for, so a flat picture stays flat up to its
// border; a window longer than the picture is refused below.
static void fix_bounds(struct scaler_filter *filter, int in_size, int out_size)
{
   int len = filter->filter_len;
   // Such a window cannot fit anywhere, and validate_filter then rejects it. Bilinear therefore
   // needs at least 2 source pixels in each direction and sinc at least 8.
   if (len > in_size)
      return;
   for (int i = 0; i < out_size; i++)
   {
      int16_t *taps = filter->filter + i * filter->filter_stride;
      int pos = filter->filter_pos[i];
      int shift = 0;
      if (pos < 0)
         shift = pos;
      else if (pos + len > in_size)
         shift = pos + len - in_size;
      if (!shift)
         continue;
      int moved[512] = {0};
      int *target = len <= 512 ? moved : (int *)calloc((size_t)len, sizeof(int));
      // The window keeps its outside position, so validate_filter refuses the filter.
      if (!target)
         return;
      for (int j = 0; j < len; j++)
      {
         // For position -1 with taps 4096 and 12288, shift is -1: tap 0 is clamped to slot 0 and
         // tap 1 lands there too. Slot 0 gets 16384, slot 1 gets 0, and the window now starts at
         // pixel 0.
         int k = j + shift;
         if (k < 0)
            k = 0;
         else if (k >= len)
            k = len - 1;
         target[k] += taps[j];
      }
      for (int j = 0; j < len; j++)
         taps[j] = (int16_t)target[j];
      if (target != moved)
         free(target);
      filter->filter_pos[i] = pos - shift;
   }
}

// Guarantees that pos to pos + filter_len - 1 lies inside the source. The first window that does
// not is reported on stderr and ends the check.
static bool validate_filter(const struct scaler_filter *filter, int in_size, int out_size, char axis)
{
   for (int i = 0; i < out_size; i++)
   {
      int pos = filter->filter_pos[i];
      if (pos < 0 || pos > in_size - filter->filter_len)
      {
         fprintf(stderr, "Out %c = %d => In %c = %d\n", axis, i, axis, pos);
         fflush(stderr);
         return false;
      }
   }
   return true;
}

static bool gen_direction(struct scaler_filter *filter, enum scaler_filter_type type, int in_size, int out_size,
                          char axis)
{
   switch (type)
   {
      case SCALER_TYPE_POINT:
         if (!allocate_filter(filter, 1, out_size))
            return false;
         gen_point(filter, in_size, out_size);
         break;
      case SCALER_TYPE_BILINEAR:
         if (!allocate_filter(filter, 2, out_size))
            return false;
         gen_bilinear(filter, in_size, out_size);
         break;
      case SCALER_TYPE_SINC:
         if (!allocate_filter(filter, sinc_length(in_size, out_size), out_size))
            return false;
         gen_sinc(filter, in_size, out_size);
         break;
      default:
         return false;
   }
   fix_bounds(filter, in_size, out_size);
   return validate_filter(filter, in_size, out_size, axis);
}

bool scaler_gen_filter(struct scaler_context *ctx)
{
   if (!gen_direction(&ctx->horiz, ctx->scaler_type, ctx->in_width, ctx->out_width, 'X'))
      return false;
   if (!gen_direction(&ctx->vert, ctx->scaler_type, ctx->in_height, ctx->out_height, 'Y'))
      return false;
   // Whole factors repeat every pixel and row the same number of times.
   if (ctx->scaler_type == SCALER_TYPE_POINT)
      ctx->scaler_special = ctx->out_width % ctx->in_width == 0 && ctx->out_height % ctx->in_height == 0
                               ? scaler_argb8888_point_integer
                               : scaler_argb8888_point_special;
   return true;
}
