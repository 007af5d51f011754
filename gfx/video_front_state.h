#ifndef GFX_VIDEO_FRONT_STATE_H
#define GFX_VIDEO_FRONT_STATE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "gfx/scaler/scaler.h"
#include "gfx/video_front.h"

// The video front's one record, shared by its own files only (driver
// choice and teardown, frame submission, viewport); nothing else reaches
// into it.

struct mutex;
struct softfilter;

struct video_pixel_converter
{
   struct scaler_context scaler; // point sampling, 0RGB1555 to RGB565
   uint16_t *buffer;             // RGB565 output, capacity pixels on each side
   unsigned capacity;            // side length in pixels
};

struct video_front_state
{
   const struct video_driver *driver;
   void *instance;
   const struct video_poke_interface *poke;
   // The driver runs behind the threaded wrapper; instance is the wrapper.
   bool threaded;
   struct mutex *display_lock;
   struct mutex *context_lock;
   struct video_context_driver context;
   void *context_instance;
   const struct display_server_driver *display_server;
   void *display_server_instance;
   enum video_display_type display_type;
   void *window_handle;
   unsigned width;
   unsigned height;
   bool (*focus_callback)(void);
   bool keep_hw_context;
   struct softfilter *filter;
   void *filter_output;
   // The output buffer's size: the filter's output at the core's maximum.
   unsigned filter_output_width;
   unsigned filter_output_height;
   unsigned filter_bytes_per_pixel;
   bool filter_is_32bit;
   unsigned filter_scale;
   bool filter_refused_logged;
   struct video_pixel_converter *pixel_converter;
   enum kelo_pixel_format pixel_format;
   // Side length of the largest frame the driver and the converter take.
   unsigned frame_capacity;

   // Per frame.
   bool active;
   uint64_t frame_count;
   uint64_t frame_time_count;
   int64_t frame_time_samples[VIDEO_FRAME_TIME_SAMPLES];
   uint64_t last_frame_time;
   uint64_t last_fps_time;
   float frame_time;
   float last_fps;
   char window_title[512];
   char title_base[256];
   bool title_dirty;
   char osd_msg[256];
   const void *cached_frame;
   unsigned cached_width;
   unsigned cached_height;
   size_t cached_pitch;
   float aspect_ratio;
   bool oversize_logged;
   bool empty_logged;
};

struct video_front_state *video_front_state_ptr(void);

#endif
