#ifndef GFX_VIDEO_THREAD_WRAPPER_H
#define GFX_VIDEO_THREAD_WRAPPER_H

#include <stdbool.h>
#include <stdint.h>

#include "gfx/video_driver.h"

// The "Thread wrapper": runs a video driver on a thread of its own, behind
// a video_driver table whose instance is the wrapper. The core's thread
// hands each frame over by copying it into one slot and goes on (a frame
// that comes while the previous one still waits is dropped and counted);
// every other call reaches the wrapped driver as a command that the caller
// sends and waits for, or as state the video thread applies before its
// next frame. The video front starts it for "video_threaded".
//
// What a driver run behind it can rely on, and must tolerate:
// - On the video thread: init (so the window, its procedure and its
//   messages belong to that thread), frame, alive, focus, has_windowed,
//   set_shader, set_rotation, read_viewport, viewport_info, free, every
//   overlay call, and the poke calls set_video_mode, set_filtering,
//   set_aspect_ratio, set_texture_frame, set_texture_enable,
//   apply_state_changes, load_texture, unload_texture and set_osd_msg.
//   load_texture still receives threaded = true.
// - On the caller's thread, while the video thread may be drawing:
//   set_viewport (under the wrapper's lock), poke get_flags,
//   get_video_output_size, get_video_output_prev, get_video_output_next
//   and get_current_shader. None of them may touch the device.
// - Any other work that must run where the device lives goes through
//   video_thread_run, the run-function command, with the wrapper that
//   video_driver_get_ptr(true) answers. Called on the video thread itself
//   (from inside a frame, a reset or a font's init) every command runs at
//   once rather than waiting on its own queue.
// - alive, focus and has_windowed are the answers of the last frame; while
//   the run loop is paused alive asks the video thread. While the thread
//   waits for work it calls the driver's alive and focus every few
//   milliseconds, so that its window's messages keep being handled and
//   the answers stay fresh without frames.
// - A read_viewport after the viewport changed since the caller's
//   viewport_info answers false rather than filling a buffer of the wrong
//   size.
// - A NULL frame (show the last one again) reaches the driver as NULL.

struct input_driver;
struct video_thread_wrapper;

// Starts driver on a new video thread and runs its init there with info;
// the init's input driver comes back through input and input_data. NULL
// when the thread cannot start or the driver's init refuses (the thread
// has then ended).
struct video_thread_wrapper *video_thread_create(const struct video_driver *driver, const struct video_info *info,
                                                 const struct input_driver **input, void **input_data);

// The wrapper's own table (ident "Thread wrapper"); its instance is the
// wrapper. Slots the wrapped driver lacks are empty here too.
const struct video_driver *video_thread_table(const struct video_thread_wrapper *wrapper);
// The wrapped driver's table and instance.
const struct video_driver *video_thread_wrapped_driver(const struct video_thread_wrapper *wrapper);
void *video_thread_wrapped_instance(const struct video_thread_wrapper *wrapper);
// Whether the caller runs on the wrapper's video thread.
bool video_thread_is_current(const struct video_thread_wrapper *wrapper);

// Runs function(argument) on the video thread and answers its result.
uintptr_t video_thread_run(struct video_thread_wrapper *wrapper, uintptr_t (*function)(void *argument), void *argument);

// A font renderer's selection as the font front runs it: the three
// pointer arguments, the font path, its size, the render API and the
// threaded flag; true when a renderer was made.
typedef bool (*video_thread_font_init_t)(void *first, void *second, void *third, const char *font_path, float font_size,
                                         enum render_api api, bool is_threaded);
// Runs init on the video thread with its arguments and answers its result.
bool video_thread_font_init(struct video_thread_wrapper *wrapper, video_thread_font_init_t init, void *first,
                            void *second, void *third, const char *font_path, float font_size, enum render_api api,
                            bool is_threaded);

#endif
