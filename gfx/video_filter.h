#ifndef GFX_VIDEO_FILTER_H
#define GFX_VIDEO_FILTER_H

#include <stddef.h>

#include "kelora.h"

// The software filter host: the plug-ins beside an option file, the one
// they name, and its worker threads.

struct softfilter;

// The filter the option file at path names ("filter" = a plug-in's
// short_ident), made for frames up to max_width x max_height in
// in_format (XRGB8888 or RGB565); NULL (logged) when anything is missing.
struct softfilter *softfilter_new(const char *path, unsigned cpu_features, enum kelo_pixel_format in_format,
                                  unsigned max_width, unsigned max_height);
// Ends every worker first. Accepts NULL.
void softfilter_free(struct softfilter *filt);

enum kelo_pixel_format softfilter_get_output_format(const struct softfilter *filt);
unsigned softfilter_get_threads(const struct softfilter *filt);
void softfilter_get_max_output_size(const struct softfilter *filt, unsigned *width, unsigned *height);
void softfilter_get_output_size(const struct softfilter *filt, unsigned *out_width, unsigned *out_height,
                                unsigned width, unsigned height);
// One frame: every worker gets its packet, and this returns when all are
// done.
void softfilter_process(struct softfilter *filt, void *output, size_t output_stride, const void *input, unsigned width,
                        unsigned height, size_t input_stride);

#endif
