#ifndef GFX_SCALER_SCALER_INT_H
#define GFX_SCALER_SCALER_INT_H

struct scaler_context;

// The ARGB8888 scaling passes. The horizontal pass filters every source
// row into ctx's scaled buffer; the vertical pass combines scaled rows into
// ARGB8888 output rows.
void scaler_argb8888_horiz(const struct scaler_context *ctx, void *output, const void *input, int stride);
void scaler_argb8888_vert(const struct scaler_context *ctx, void *output, const void *input, int stride);

// Nearest source pixel for every output pixel, in one pass.
void scaler_argb8888_point_special(const struct scaler_context *ctx, void *output, const void *input, int out_stride,
                                   int in_stride);

// The same at whole factors: each source row widened once into the first
// of its output rows, which is then copied to the others.
void scaler_argb8888_point_integer(const struct scaler_context *ctx, void *output, const void *input, int out_stride,
                                   int in_stride);

#endif
