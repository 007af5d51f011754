/*
 * Fills a context table with answers that need no window or graphics API: calls are accepted,
 * refused or ignored, and the picture size is a fixed 320 by 240.
 */
#include "gfx/video_driver.h"

// The context of no window.

enum
{
   NULL_CTX_WIDTH = 320,
   NULL_CTX_HEIGHT = 240
};

// There is no state to allocate, so a non-null marker stands for success. It points at nothing and
// must not be dereferenced or freed; the functions here ignore their data argument.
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
   .init = null_ctx_init,
   .destroy = video_stub_nothing,
   .get_api = video_stub_false, // none
   .bind_api = video_stub_true,
   .swap_interval = video_stub_nothing,
   .set_video_mode = video_stub_true,
   .get_video_size = null_ctx_get_video_size,
   .check_window = video_stub_nothing,
   .has_focus = video_stub_true,
   .suppress_screensaver = video_stub_false,
   .swap_buffers = video_stub_nothing,
   .input_driver = video_stub_nothing,
   .show_mouse = video_stub_nothing,
   .ident = "null",
   .get_flags = null_ctx_get_flags,
   .set_flags = video_stub_nothing,
   .bind_hw_render = video_stub_nothing,
};
