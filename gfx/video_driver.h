#ifndef GFX_VIDEO_DRIVER_H
#define GFX_VIDEO_DRIVER_H

#include <stdbool.h>

// The "video_threaded" option; the settings bind this flag as its storage.
bool *video_driver_threaded_setting_ptr(void);

#endif
