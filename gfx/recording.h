#ifndef GFX_RECORDING_H
#define GFX_RECORDING_H

#include <stddef.h>
#include <stdint.h>

struct record_driver;

// The recording front: a recording or a stream of the video and sound
// output, handed to the record driver "record_driver" names. Main thread
// only, except recording_push_audio, which runs where the sound is flushed.

// Switched on by the start request, off by the stop; while off,
// recording_init starts nothing.
void recording_set_enabled(bool enabled);
bool recording_is_enabled(void);
// The next recording goes to a stream rather than a file.
bool *recording_streaming_flag(void);
// A record driver instance is open.
bool recording_is_active(void);
// The open recording reads the screen back (GPU recording), whatever the
// frame handed over.
bool recording_reads_viewport(void);

// Checks what is asked, chooses the output and opens the record driver;
// false when no recording runs afterwards (the GPU buffer is then freed).
bool recording_init(void);
// Finalises and closes the open recording and clears both flags; false
// when none was open.
bool recording_deinit(void);
// Frees the GPU recording's buffer; an open recording stays open and is
// handed the core's frames from then on.
void recording_buffer_free(void);

// One video frame: pixels NULL repeats the previous one.
void recording_dump_frame(const void *data, unsigned width, unsigned height, size_t pitch, bool is_idle);
// Interleaved signed 16-bit stereo, frames of two samples.
void recording_push_audio(const int16_t *samples, size_t frames);

// Rebuilds the stream's address from "streaming_mode": a streaming
// service's ingest address with its stream key (kept in memory only, never
// in "video_stream_url"), or the local UDP address with "video_stream_port"
// in "video_stream_url". An empty key, or another mode, leaves it.
void recording_update_streaming_url(void);

// The list "record_driver" is looked up in (record_drivers); tests put a
// list of their own here.
const struct record_driver *const **recording_driver_list(void);

#endif
