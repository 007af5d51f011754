#ifndef INPUT_CAMERA_DRIVER_H
#define INPUT_CAMERA_DRIVER_H

#include <stddef.h>
#include <stdint.h>

// The core's frame callbacks that a camera driver's poll delivers to.
typedef void (*camera_frame_raw_framebuffer_t)(const uint32_t *buffer, unsigned width, unsigned height, size_t pitch);
typedef void (*camera_frame_texture_t)(unsigned texture_id, unsigned texture_target, const float *affine);

struct camera_driver
{
   void *(*init)(const char *device, uint64_t capabilities, unsigned width, unsigned height);
   void (*free)(void *data);
   bool (*start)(void *data);
   void (*stop)(void *data);
   bool (*poll)(void *data, camera_frame_raw_framebuffer_t frame_raw, camera_frame_texture_t frame_texture);
   const char *ident;
};

extern const struct camera_driver camera_null;

// The camera drivers, ended by NULL.
extern const struct camera_driver *const camera_drivers[];

#endif
