#ifndef TASKS_TASK_SCREENSHOT_H
#define TASKS_TASK_SCREENSHOT_H

#include <stdbool.h>

// Screenshots: the picture the user sees, read back from the video
// driver's viewport or taken from the video front's cached core frame,
// turned into 24-bit BGR rows by the scaler and written as a PNG file,
// usually by a blocking task so the main loop does not wait for the
// compression; a successful one joins the image history unless silenced.
//
// name_base is the content path, or the complete output path with
// fullpath, or a save state's path for its thumbnail (silence: written as
// that path plus ".png", no title, no history entry). The file appears
// only once completely written.

// The entry for every caller: takes the run loop's paused and idle flags,
// and keeps a paused picture on screen afterwards. With use_thread, true
// once the task is queued (false when another blocking task is queued).
bool take_screenshot(const char *name_base, bool silence, bool has_valid_framebuffer, bool fullpath, bool use_thread);

// Chooses the picture: the viewport read when the driver offers it and
// "video_gpu_screenshot" is set or the core renders through a hardware
// context without a raw frame read; else the cached frame, or with
// has_valid_framebuffer the driver's raw frame read.
bool screenshot_dump_with_options(const char *name_base, bool silence, bool is_paused, bool is_idle,
                                  bool has_valid_framebuffer, bool fullpath, bool use_thread);

// Makes and runs (or queues) the job for one picture: frame is the row the
// conversion starts from and pitch the bytes to the next row as seen from
// it; a bgr24 frame is 3 bytes a pixel, else in the core's pixel format.
// userbuf (the block frame lives in, or NULL) passes to the job, which
// frees it; without one the rows are copied first, since the core may
// reuse its buffer as soon as this returns.
bool screenshot_prepare(const char *name_base, const void *frame, unsigned width, unsigned height, int pitch,
                        bool bgr24, void *userbuf, bool silence, bool is_idle, bool is_paused, bool fullpath,
                        bool use_thread);

#endif
