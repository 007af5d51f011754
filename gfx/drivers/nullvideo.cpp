#include "gfx/video_driver_interfaces.h"

#include "kelora-common/log/log.h"

// Draws nothing; every frame succeeds.

static void *null_video_init(const struct video_info *, const struct input_driver **input, void **input_data)
{
   log_error("Using the null video driver. Vantoro will not be visible.\n");
   *input = NULL;
   *input_data = NULL;
   // Any non-null value: the driver keeps no state.
   return (void *)-1;
}

const struct video_driver video_null = {
   null_video_init,
   video_stub_true,    // frame
   video_stub_nothing, // set_nonblock_state
   video_stub_true,    // alive
   video_stub_true,    // focus
   video_stub_false,   // suppress_screensaver
   video_stub_true,    // has_windowed
   video_stub_false,   // set_shader
   video_stub_nothing, // free
   "null",
   NULL,               // set_viewport
   video_stub_nothing, // set_rotation
   video_stub_nothing, // viewport_info
   video_stub_false,   // read_viewport: nothing was read, so no success
   NULL,               // read_frame_raw
   NULL,               // overlay_interface
   video_stub_nothing, // poke_interface
   NULL,
};
