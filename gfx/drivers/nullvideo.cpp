#include "gfx/video_driver.h"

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
   .init = null_video_init,
   .frame = video_stub_true,
   .set_nonblock_state = video_stub_nothing,
   .alive = video_stub_true,
   .focus = video_stub_true,
   .suppress_screensaver = video_stub_false,
   .has_windowed = video_stub_true,
   .set_shader = video_stub_false,
   .free = video_stub_nothing,
   .ident = "null",
   .set_rotation = video_stub_nothing,
   .viewport_info = video_stub_nothing,
   .read_viewport = video_stub_false, // nothing was read, so no success
   .poke_interface = video_stub_nothing,
};
