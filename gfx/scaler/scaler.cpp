/*
 * Prepares and runs the conversion of a picture into another format and size. scaler_context_init
 * must succeed first: it picks one direct converter for equal sizes or a chain around ARGB8888,
 * and keeps the choice and the intermediate buffers in ctx. scaler_context_scale then follows that
 * choice: source to ARGB8888, horizontal pass, vertical pass, ARGB8888 to target. A converter is
 * skipped where its side is already ARGB8888, and a single point pass replaces the two filter
 * passes when one was chosen. scaler_context_free gives the buffers back.
 */
#include "gfx/scaler/scaler.h"

#include <stdlib.h>
#include <string.h>

#include "gfx/scaler/scaler_filter.h"
#include "gfx/scaler/scaler_int.h"

// Rounds up to a multiple of 8: for 13, 13 + 7 = 20 and clearing the low three bits gives 16,
// while 16 stays 16.
static int align8(int v)
{
   return (v + 7) & ~7;
}

static scaler_pixconv_t find_copy(enum scaler_format fmt)
{
   switch (fmt)
   {
      case SCALER_FMT_ARGB8888:
      case SCALER_FMT_ABGR8888:
         return conv_copy_32;
      case SCALER_FMT_0RGB1555:
      case SCALER_FMT_RGB565:
      case SCALER_FMT_RGBA4444:
         return conv_copy_16;
      case SCALER_FMT_BGR24:
         return conv_copy_24;
      case SCALER_FMT_YUYV:
         return conv_copy_yuyv;
   }
   return NULL;
}

struct direct_pair
{
   enum scaler_format in;
   enum scaler_format out;
   scaler_pixconv_t conv;
};

// Each entry works one way, in to out. A pair of different formats that is absent here makes a
// same-size scaler_context_init return false. Equal formats are not listed because find_direct
// sends them to find_copy first.
static const struct direct_pair direct_pairs[] = {
   {SCALER_FMT_ARGB8888, SCALER_FMT_ABGR8888, conv_argb8888_abgr8888},
   {SCALER_FMT_ABGR8888, SCALER_FMT_ARGB8888, conv_argb8888_abgr8888},
   {SCALER_FMT_ARGB8888, SCALER_FMT_0RGB1555, conv_argb8888_0rgb1555},
   {SCALER_FMT_ARGB8888, SCALER_FMT_BGR24, conv_argb8888_bgr24},
   {SCALER_FMT_ARGB8888, SCALER_FMT_RGBA4444, conv_argb8888_rgba4444},
   {SCALER_FMT_ABGR8888, SCALER_FMT_BGR24, conv_abgr8888_bgr24},
   {SCALER_FMT_0RGB1555, SCALER_FMT_ARGB8888, conv_0rgb1555_argb8888},
   {SCALER_FMT_0RGB1555, SCALER_FMT_RGB565, conv_0rgb1555_rgb565},
   {SCALER_FMT_0RGB1555, SCALER_FMT_BGR24, conv_0rgb1555_bgr24},
   {SCALER_FMT_RGB565, SCALER_FMT_ARGB8888, conv_rgb565_argb8888},
   {SCALER_FMT_RGB565, SCALER_FMT_ABGR8888, conv_rgb565_abgr8888},
   {SCALER_FMT_RGB565, SCALER_FMT_0RGB1555, conv_rgb565_0rgb1555},
   {SCALER_FMT_RGB565, SCALER_FMT_BGR24, conv_rgb565_bgr24},
   {SCALER_FMT_BGR24, SCALER_FMT_ARGB8888, conv_bgr24_argb8888},
   {SCALER_FMT_RGBA4444, SCALER_FMT_ARGB8888, conv_rgba4444_argb8888},
   {SCALER_FMT_RGBA4444, SCALER_FMT_RGB565, conv_rgba4444_rgb565},
   {SCALER_FMT_YUYV, SCALER_FMT_ARGB8888, conv_yuyv_argb8888},
};

static scaler_pixconv_t find_direct(enum scaler_format in, enum scaler_format out)
{
   if (in == out)
      return find_copy(in);
   for (const struct direct_pair &pair : direct_pairs)
      if (pair.in == in && pair.out == out)
         return pair.conv;
   return NULL;
}

// The in conversion of the scaled path: to ARGB8888, which needs none.
static bool find_in_pixconv(struct scaler_context *ctx)
{
   switch (ctx->in_fmt)
   {
      case SCALER_FMT_ARGB8888:
         // NULL with a true result means that no conversion is needed; scaler_context_scale then
         // reads the caller's picture directly, at the caller's stride.
         ctx->in_pixconv = NULL;
         return true;
      case SCALER_FMT_0RGB1555:
      case SCALER_FMT_RGB565:
      case SCALER_FMT_BGR24:
      case SCALER_FMT_RGBA4444:
         ctx->in_pixconv = find_direct(ctx->in_fmt, SCALER_FMT_ARGB8888);
         return true;
      // ABGR8888 and YUYV sources end here, so they are accepted only when the sizes are equal.
      default:
         return false;
   }
}

// The counterpart for the target, from ARGB8888 to out_fmt. RGB565 and YUYV targets are refused
// when the sizes differ.
static bool find_out_pixconv(struct scaler_context *ctx)
{
   switch (ctx->out_fmt)
   {
      case SCALER_FMT_ARGB8888:
         ctx->out_pixconv = NULL;
         return true;
      case SCALER_FMT_ABGR8888:
      case SCALER_FMT_0RGB1555:
      case SCALER_FMT_BGR24:
      case SCALER_FMT_RGBA4444:
         ctx->out_pixconv = find_direct(SCALER_FMT_ARGB8888, ctx->out_fmt);
         return true;
      default:
         return false;
   }
}

// Each pointer must be NULL or owned by ctx, which is why the record has to start zeroed. Clearing
// the structs afterwards makes a repeated call harmless, since free ignores NULL.
static void release_buffers(struct scaler_context *ctx)
{
   free(ctx->input.frame);
   free(ctx->scaled.frame);
   free(ctx->output.frame);
   free(ctx->horiz.filter);
   free(ctx->horiz.filter_pos);
   free(ctx->vert.filter);
   free(ctx->vert.filter_pos);
   memset(&ctx->input, 0, sizeof(ctx->input));
   memset(&ctx->scaled, 0, sizeof(ctx->scaled));
   memset(&ctx->output, 0, sizeof(ctx->output));
   memset(&ctx->horiz, 0, sizeof(ctx->horiz));
   memset(&ctx->vert, 0, sizeof(ctx->vert));
}

// The intermediate buffers serve only the scaled path; a same-size
// conversion runs in one pass and needs none of them.
static bool allocate_buffers(struct scaler_context *ctx)
{
   // The horizontal pass runs first, so the picture between the passes has the new width but still
   // the old height.
   ctx->scaled.width = ctx->out_width;
   ctx->scaled.height = ctx->in_height;
   // Eight bytes a pixel, for four 16-bit channels. An out_width of 13 gives rows of 16 pixels or
   // 128 bytes; the padding lets the vertical pass load pixels in pairs at an odd width.
   ctx->scaled.stride = align8(ctx->out_width) * 8;
   ctx->scaled.frame = (int16_t *)calloc((size_t)ctx->scaled.stride * ctx->in_height, 1);
   if (!ctx->scaled.frame)
      return false;
   if (ctx->in_fmt != SCALER_FMT_ARGB8888)
   {
      ctx->input.stride = align8(ctx->in_width) * 4;
      ctx->input.frame = (uint32_t *)calloc((size_t)ctx->input.stride * ctx->in_height, 1);
      // A failure here or below leaves the earlier buffers in ctx, and scaler_context_init
      // releases them.
      if (!ctx->input.frame)
         return false;
   }
   if (ctx->out_fmt != SCALER_FMT_ARGB8888)
   {
      ctx->output.stride = align8(ctx->out_width) * 4;
      ctx->output.frame = (uint32_t *)calloc((size_t)ctx->output.stride * ctx->out_height, 1);
      if (!ctx->output.frame)
         return false;
   }
   return true;
}

bool scaler_context_init(struct scaler_context *ctx)
{
   // Old buffers and pointers go before the checks, so a refused call leaves nothing of an earlier
   // setup behind.
   release_buffers(ctx);
   ctx->scaler_horiz = NULL;
   ctx->scaler_vert = NULL;
   ctx->scaler_special = NULL;
   ctx->in_pixconv = NULL;
   ctx->out_pixconv = NULL;
   ctx->direct_pixconv = NULL;
   ctx->unscaled = false;

   // Empty pictures would divide by zero in the step computations.
   if (ctx->in_width <= 0 || ctx->in_height <= 0 || ctx->out_width <= 0 || ctx->out_height <= 0)
      return false;

   if (ctx->in_width == ctx->out_width && ctx->in_height == ctx->out_height)
   {
      ctx->unscaled = true;
      ctx->direct_pixconv = find_direct(ctx->in_fmt, ctx->out_fmt);
      return ctx->direct_pixconv != NULL;
   }

   ctx->scaler_horiz = scaler_argb8888_horiz;
   ctx->scaler_vert = scaler_argb8888_vert;
   if (!find_in_pixconv(ctx) || !find_out_pixconv(ctx))
      return false;
   // scaler_gen_filter comes last and may set scaler_special, so the pointer must not be reset
   // after this step.
   if (!allocate_buffers(ctx) || !scaler_gen_filter(ctx))
   {
      release_buffers(ctx);
      return false;
   }
   return true;
}

void scaler_context_scale(const struct scaler_context *ctx, void *output, const void *input)
{
   if (ctx->unscaled)
   {
      ctx->direct_pixconv(output, input, ctx->out_width, ctx->out_height, ctx->out_stride, ctx->in_stride);
      return;
   }

   int in_stride = ctx->in_stride;
   if (ctx->in_pixconv)
   {
      ctx->in_pixconv(ctx->input.frame, input, ctx->in_width, ctx->in_height, ctx->input.stride, ctx->in_stride);
      input = ctx->input.frame;
      in_stride = ctx->input.stride;
   }

   // Without an out conversion the last pass writes straight into the caller's picture, so address
   // and stride must be switched together.
   void *target = ctx->out_pixconv ? (void *)ctx->output.frame : output;
   int target_stride = ctx->out_pixconv ? ctx->output.stride : ctx->out_stride;

   if (ctx->scaler_special)
      ctx->scaler_special(ctx, target, input, target_stride, in_stride);
   else
   {
      ctx->scaler_horiz(ctx, ctx->scaled.frame, input, in_stride);
      ctx->scaler_vert(ctx, target, ctx->scaled.frame, target_stride);
   }

   if (ctx->out_pixconv)
      ctx->out_pixconv(output, ctx->output.frame, ctx->out_width, ctx->out_height, ctx->out_stride, ctx->output.stride);
}

// The sizes, formats and pass pointers stay set, so a scaled context needs scaler_context_init
// again before its next use.
void scaler_context_free(struct scaler_context *ctx)
{
   release_buffers(ctx);
}
