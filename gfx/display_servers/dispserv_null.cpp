#include "gfx/video_driver_interfaces.h"

// The display server of no desktop.

const struct display_server_driver dispserv_null = {
   video_stub_false,   // init: no instance
   video_stub_nothing, // destroy
   video_stub_true,    // set_window_opacity
   video_stub_true,    // set_window_progress
   NULL,               // set_window_decorations
   NULL,               // set_resolution
   NULL,               // get_resolution_list
   NULL,
   NULL, // set_screen_orientation
   "null",
};
