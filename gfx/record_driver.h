#ifndef GFX_RECORD_DRIVER_H
#define GFX_RECORD_DRIVER_H

#include <stddef.h>
#include <stdint.h>

// What a recording or a stream is made with.
enum record_pixel_format
{
   RECORD_PIXEL_FORMAT_RGB565 = 0,
   RECORD_PIXEL_FORMAT_BGR24 = 1,
   RECORD_PIXEL_FORMAT_XRGB8888 = 2
};

struct record_params
{
   double fps;
   double samplerate;
   unsigned out_width;
   unsigned out_height;
   unsigned fb_width;
   unsigned fb_height;
   float aspect_ratio;
   enum record_pixel_format pix_fmt;
   const char *config;
   uint32_t preset;      // "video_record_quality" or "video_stream_quality"
   const char *filename; // a file or a stream's address
};

// One frame: pitch is negative for rows stored bottom row first, pixels
// NULL for a frame that repeats the one before (is_dupe).
struct record_video_data
{
   const void *data;
   unsigned width;
   unsigned height;
   int pitch;
   bool is_dupe;
};

// Interleaved signed 16-bit stereo.
struct record_audio_data
{
   const int16_t *data;
   size_t frames;
};

struct record_driver
{
   void *(*init)(const struct record_params *params);
   void (*free)(void *data);
   bool (*push_video)(void *data, const struct record_video_data *video);
   bool (*push_audio)(void *data, const struct record_audio_data *audio);
   bool (*finalize)(void *data);
   const char *ident;
};

extern const struct record_driver record_null;

// The record drivers, ended by NULL.
extern const struct record_driver *const record_drivers[];

#endif
