#ifndef GFX_VIDEO_DRIVER_H
#define GFX_VIDEO_DRIVER_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "kelora.h"

// The "video_threaded" option; the settings bind this flag as its storage.
bool *video_driver_threaded_setting_ptr(void);

// The pixel format of the core's frames (SET_PIXEL_FORMAT).
void video_driver_set_pixel_format(enum kelo_pixel_format format);
enum kelo_pixel_format video_driver_get_pixel_format(void);

// The running video driver's ident; NULL while none runs.
const char *video_driver_get_ident(void);

// The driver's set-rotation; false without a driver or the operation.
bool video_driver_set_rotation(unsigned rotation);

// The video refresh callback handed to cores.
void video_driver_frame(const void *data, unsigned width, unsigned height, size_t pitch);

// The two functions a hardware-rendering core receives.
uintptr_t video_driver_get_current_framebuffer(void);
kelo_proc_address_t video_driver_get_proc_address(const char *sym);

// The driver is active and its frame operation is not the null driver's.
bool video_driver_is_active(void);

// The poke operations behind the software-framebuffer and hardware
// render interface queries; false without a poke interface or operation.
bool video_driver_get_current_software_framebuffer(void *data);
bool video_driver_get_hw_render_interface(void *data);

// Calls the core's context-destroy function when it set one and zeroes
// its hardware render request; then forgets its negotiation interface.
void video_driver_destroy_hw_context(void);

// Guards the output size and the frame-info build against the video thread.
void video_driver_display_lock(void);
void video_driver_display_unlock(void);

#endif
