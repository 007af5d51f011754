#include "gfx/video_driver.h"

// The drivers this build has, in order of preference; "null" stays last.
const struct video_driver *const video_drivers[] = {
   &video_d3d12, &video_d3d11, &video_d3d10, &video_d3d9, &video_gdi, &video_null, NULL,
};

const struct video_context_driver *const video_context_drivers[] = {
   &video_context_gdi,
   &video_context_null,
   NULL,
};

const struct display_server_driver *const display_server_drivers[] = {
   &dispserv_win32,
   &dispserv_null,
   NULL,
};
