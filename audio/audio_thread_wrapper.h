#ifndef AUDIO_AUDIO_THREAD_WRAPPER_H
#define AUDIO_AUDIO_THREAD_WRAPPER_H

#include <stdbool.h>

struct audio_driver;

// The "audio-thread" table: a real driver run on a thread of its own that
// calls the core's audio callback in a loop. init is NULL; the front calls
// audio_thread_init instead.
extern const struct audio_driver audio_thread;

// Starts the thread, which opens drv with the given arguments and then
// holds until the first start. On success *out_driver becomes the
// "audio-thread" table and *out_data its instance; on any failure both
// become NULL and nothing is left running.
bool audio_thread_init(const struct audio_driver **out_driver, void **out_data, const char *device, unsigned out_rate,
                       unsigned *new_rate, unsigned latency, unsigned block_frames, const struct audio_driver *drv);

#endif
