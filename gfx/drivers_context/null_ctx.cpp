#include "gfx/video_driver_interfaces.h"

// The context of no window.

enum
{
   NULL_CTX_WIDTH = 320,
   NULL_CTX_HEIGHT = 240
};

static void *null_ctx_init(struct video_frame_info *, void *)
{
   return (void *)-1;
}

static void null_ctx_get_video_size(void *, unsigned *width, unsigned *height)
{
   *width = NULL_CTX_WIDTH;
   *height = NULL_CTX_HEIGHT;
}

static uint32_t null_ctx_get_flags(void *)
{
   return 1;
}

const struct video_context_driver video_context_null = {
   null_ctx_init,
   video_stub_nothing, // destroy
   video_stub_false,   // get_api: none
   video_stub_true,    // bind_api
   video_stub_nothing, // swap_interval
   video_stub_true,    // set_video_mode
   null_ctx_get_video_size,
   NULL,
   NULL,               // get_video_output_size
   NULL,               // get_video_output_prev
   NULL,               // get_video_output_next
   NULL,               // get_metrics
   NULL,               // device_aspect
   NULL,               // update_window_title
   video_stub_nothing, // check_window
   NULL,               // set_resize
   video_stub_true,    // has_focus
   video_stub_false,   // suppress_screensaver
   NULL,               // has_windowed
   video_stub_nothing, // swap_buffers
   video_stub_nothing, // input_driver
   NULL,
   NULL,
   NULL,
   video_stub_nothing, // show_mouse
   "null",
   null_ctx_get_flags,
   video_stub_nothing, // set_flags
   video_stub_nothing, // bind_hw_render
   NULL,
   NULL,
};
