#ifndef GFX_SCALER_PIXCONV_H
#define GFX_SCALER_PIXCONV_H

// Pixel converters between the scaler's formats, for pictures of equal
// size. Strides are bytes from one row to the next and may be negative
// (the rows are then walked upwards). Widening replicates the top bits
// (5 bits: x * 8 + x / 4, 6 bits: x * 4 + x / 16, 4 bits: x * 17);
// narrowing keeps the top bits; alpha is 0xFF where the source has none.

typedef void (*scaler_pixconv_t)(void *output, const void *input, int width, int height, int out_stride, int in_stride);

// Rows copied unchanged, width pixels of 2, 3 or 4 bytes.
void conv_copy_16(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_copy_24(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_copy_32(void *output, const void *input, int width, int height, int out_stride, int in_stride);
// Four bytes for every pixel pair, the last pair whole at an odd width.
void conv_copy_yuyv(void *output, const void *input, int width, int height, int out_stride, int in_stride);

// Bytes 0 and 2 of each word exchanged: serves both directions.
void conv_argb8888_abgr8888(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_argb8888_0rgb1555(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_argb8888_bgr24(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_argb8888_rgba4444(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_abgr8888_bgr24(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_0rgb1555_argb8888(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_0rgb1555_rgb565(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_0rgb1555_bgr24(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_rgb565_argb8888(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_rgb565_abgr8888(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_rgb565_0rgb1555(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_rgb565_bgr24(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_bgr24_argb8888(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_rgba4444_argb8888(void *output, const void *input, int width, int height, int out_stride, int in_stride);
void conv_rgba4444_rgb565(void *output, const void *input, int width, int height, int out_stride, int in_stride);
// Full-range BT.601, two pixels per four bytes (Y0, U, Y1, V); an odd
// last pixel takes Y0 of its pair.
void conv_yuyv_argb8888(void *output, const void *input, int width, int height, int out_stride, int in_stride);

#endif
