#ifndef AUDIO_AUDIO_DRIVER_H
#define AUDIO_AUDIO_DRIVER_H

#include <stddef.h>
#include <stdint.h>

struct string_list;

// One audio output back end. The front keeps the table and the instance
// its init returned, and passes the instance first to every other slot;
// optional slots are NULL and tested before each call.
struct audio_driver
{
   void *(*init)(const char *device, unsigned rate, unsigned latency, unsigned block_frames, unsigned *new_rate);
   // Bytes taken, or negative on failure.
   int64_t (*write)(void *data, const void *buffer, size_t size);
   bool (*stop)(void *data);
   bool (*start)(void *data, bool is_shutdown);
   bool (*alive)(void *data);
   void (*set_nonblock_state)(void *data, bool nonblock);
   void (*free)(void *data);
   bool (*use_float)(void *data);
   const char *ident;
   struct string_list *(*device_list_new)(void *data);
   void (*device_list_free)(void *data, struct string_list *list);
   unsigned (*write_avail)(void *data);
   unsigned (*buffer_size)(void *data);
};

// A blocking write waits for room at most this long beyond the time one
// piece of its driver's buffer takes to play: a stopped or unplugged device
// never makes room, and the write then answers -1, so that the front goes
// on without sound instead of holding the main loop.
#define AUDIO_DRIVER_WRITE_TIMEOUT_MS 1000

static inline unsigned audio_driver_write_timeout_ms(uint64_t piece_bytes, uint64_t bytes_per_second)
{
   return AUDIO_DRIVER_WRITE_TIMEOUT_MS + (unsigned)(piece_bytes * 1000 / bytes_per_second);
}

// How long a driver plays on after the last sound it handed over before it
// closes: the platform's mixer and the sound server still hold that sound
// (under Wine up to 60 ms), and closing drops it.
#define AUDIO_DRIVER_TAIL_MS 100

extern const struct audio_driver audio_xa;
extern const struct audio_driver audio_dsound;
extern const struct audio_driver audio_wasapi;
extern const struct audio_driver audio_null;

// The drivers in their order of preference, ended by NULL.
extern const struct audio_driver *const audio_drivers[];

#endif
