#ifndef GFX_SCALER_SCALER_H
#define GFX_SCALER_SCALER_H

#include <stdbool.h>
#include <stdint.h>

#include "gfx/scaler/pixconv.h"

// The software scaler: converts a picture between pixel formats and, when
// the sizes differ, resizes it with a point, bilinear or windowed-sinc
// filter. The caller fills the size, stride, format and filter fields,
// prepares the context once with scaler_context_init and then scales any
// number of pictures; scaling allocates nothing. The record starts zeroed
// (it owns the buffers it points to).

enum scaler_format
{
   SCALER_FMT_ARGB8888 = 0,
   SCALER_FMT_ABGR8888,
   SCALER_FMT_0RGB1555,
   SCALER_FMT_RGB565,
   SCALER_FMT_BGR24,
   SCALER_FMT_YUYV,
   SCALER_FMT_RGBA4444
};

enum scaler_filter_type
{
   SCALER_TYPE_UNKNOWN = 0,
   SCALER_TYPE_POINT,
   SCALER_TYPE_BILINEAR,
   SCALER_TYPE_SINC
};

// One direction of the two-pass filter: per output pixel, filter_len
// 14-bit coefficients (0x4000 = 1.0) at filter_stride steps and the
// first source position they apply to.
struct scaler_filter
{
   int16_t *filter;
   int filter_len;
   int filter_stride;
   int *filter_pos;
};

struct scaler_context;

typedef void (*scaler_pass_t)(const struct scaler_context *ctx, void *output, const void *input, int stride);

struct scaler_context
{
   int in_width;
   int in_height;
   int in_stride;

   int out_width;
   int out_height;
   int out_stride;

   enum scaler_format in_fmt;
   enum scaler_format out_fmt;
   enum scaler_filter_type scaler_type;

   // Set by preparation.
   scaler_pass_t scaler_horiz;
   scaler_pass_t scaler_vert;
   // Point filtering: one pass from ARGB8888 source to ARGB8888 target.
   void (*scaler_special)(const struct scaler_context *ctx, void *output, const void *input, int out_stride,
                          int in_stride);
   scaler_pixconv_t in_pixconv;
   scaler_pixconv_t out_pixconv;
   scaler_pixconv_t direct_pixconv;
   bool unscaled;

   struct scaler_filter horiz;
   struct scaler_filter vert;

   // ARGB8888 copy of the source, rows of align8(in_width) words.
   struct
   {
      uint32_t *frame;
      int stride;
   } input;

   // Horizontally filtered rows: out_width x in_height pixels of four
   // signed 16-bit channels (blue, green, red, alpha).
   struct
   {
      int16_t *frame;
      int width;
      int height;
      int stride;
   } scaled;

   // ARGB8888 result before the out conversion.
   struct
   {
      uint32_t *frame;
      int stride;
   } output;
};

// Releases earlier buffers and prepares ctx for its fields; false when a
// size is not positive, a pair of formats has no converter, or a filter
// does not fit the picture.
bool scaler_context_init(struct scaler_context *ctx);

// Converts and scales one picture from input to output.
void scaler_context_scale(const struct scaler_context *ctx, void *output, const void *input);

// Releases every buffer and clears the buffer sizes.
void scaler_context_free(struct scaler_context *ctx);

#endif
