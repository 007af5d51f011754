#include "gfx/video_driver.h"

// The display server of no desktop.

const struct display_server_driver dispserv_null = {
   .init = video_stub_false, // no instance
   .destroy = video_stub_nothing,
   .set_window_opacity = video_stub_true,
   .set_window_progress = video_stub_true,
   .ident = "null",
};
