#ifndef GFX_SOFTFILTER_H
#define GFX_SOFTFILTER_H

/* What a software video filter plug-in builds against: a library that
   exports "softfilter_get_implementation" and hands out the table below.
   Plain C, so that plug-ins need nothing of the program. */

#include <stddef.h>

#include "kelora-common/file/config_userdata.h"

#define SOFTFILTER_API_VERSION 2

/* Format bits. */
#define SOFTFILTER_FMT_NONE     0
#define SOFTFILTER_FMT_RGB565   (1 << 0)
#define SOFTFILTER_FMT_XRGB8888 (1 << 1)

typedef void (*softfilter_work_t)(void *instance, void *packet_data);

/* One worker's share of a frame. */
struct softfilter_work_packet
{
   softfilter_work_t work;
   void *thread_data;
};

/* The members keep this order. */
struct softfilter_implementation
{
   unsigned (*query_input_formats)(void);
   unsigned (*query_output_formats)(unsigned input_formats);
   void *(*create)(const struct config_userdata_interface *config, unsigned input_formats, unsigned output_formats,
                   unsigned max_width, unsigned max_height, unsigned threads, unsigned cpu_features, void *userdata);
   void (*destroy)(void *instance);
   unsigned (*query_num_threads)(void *instance);
   void (*query_output_size)(void *instance, unsigned *out_width, unsigned *out_height, unsigned width,
                             unsigned height);
   /* One packet per worker; the host starts them all, then waits for all. */
   void (*get_work_packets)(void *instance, struct softfilter_work_packet *packets, void *output, size_t output_stride,
                            const void *input, unsigned width, unsigned height, size_t input_stride);
   unsigned api_version;
   const char *ident;
   const char *short_ident; /* how an option file names the filter */
};

typedef const struct softfilter_implementation *(*softfilter_get_implementation_t)(unsigned cpu_features);

#endif
