#ifndef GFX_VIDEO_DRIVER_H
#define GFX_VIDEO_DRIVER_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "input/video_overlay_interface.h"

// The contracts between the video front and everything that draws: video
// drivers with their poke and overlay tables, graphics contexts and display
// servers. Every table is a plain record of function pointers with its
// ident in a fixed slot; the front keeps the table beside the instance its
// init returned and passes that instance first to every later call. Empty
// slots are NULL and callers test optional slots before calling.

struct input_driver;
struct texture_image;
struct video_shader;

// Rendering API numbers, derived from the running driver.
enum render_api
{
   RENDER_API_NONE = 0,
   RENDER_API_OPENGL = 1,
   RENDER_API_OPENGL_CORE = 2,
   RENDER_API_D3D9 = 4,
   RENDER_API_D3D10 = 5,
   RENDER_API_D3D11 = 6,
   RENDER_API_D3D12 = 7,
   RENDER_API_VULKAN = 9,
   RENDER_API_METAL = 11,
   RENDER_API_GX = 13,
   RENDER_API_GX2 = 14,
   RENDER_API_GDI = 16
};

// The graphics context's own numbering for bind_api.
enum
{
   CONTEXT_BIND_API_GDI = 12
};

enum video_shader_kind
{
   VIDEO_SHADER_NONE = 0,
   VIDEO_SHADER_CG,
   VIDEO_SHADER_HLSL,
   VIDEO_SHADER_GLSL,
   VIDEO_SHADER_SLANG
};

// The frame pointer of a frame the core drew itself through its hardware
// context (all bits set). A NULL frame shows the previous frame again.
#define VIDEO_HW_FRAME_MARKER ((const void *)(uintptr_t)-1)

// What a video driver's init receives.
struct video_info
{
   bool fullscreen;
   bool vsync;
   bool force_aspect;
   bool font_enable;
   uint32_t width; // 0 in fullscreen: the screen's own size
   uint32_t height;
   uint32_t swap_interval;
   bool smooth;
   bool is_threaded;
   bool rgb32;           // XRGB8888 frames, else RGB565
   uint32_t input_scale; // largest frame side in units of 256 pixels
   void *parent;         // always NULL here
};

// full_* is the whole drawable area, the rest the core image's part of it.
struct video_viewport
{
   int32_t x;
   int32_t y;
   uint32_t width;
   uint32_t height;
   uint32_t full_width;
   uint32_t full_height;
};

// Placement of one drawn text; positions are fractions of the output from
// the left and from the bottom.
struct font_params
{
   float x;
   float y;
   float scale;
   float drop_mod;
   int32_t drop_x;
   int32_t drop_y;
   float drop_alpha;
   uint32_t color;      // 0xRRGGBBAA
   bool full_screen;    // relative to the whole window, not the viewport
   uint32_t text_align; // 0 left, 1 right, 2 centre
};

struct video_frame_info;

typedef void (*video_frame_info_title_cb)(void *context_data, struct video_frame_info *info);
typedef void (*video_frame_info_swap_cb)(void *context_data, struct video_frame_info *info);
typedef bool (*video_frame_info_metrics_cb)(void *context_data, int metric, float *value);
typedef bool (*video_frame_info_resize_cb)(void *context_data, unsigned width, unsigned height);

// Built afresh for every frame (and for some context and poke calls).
struct video_frame_info
{
   bool input_menu_swap_ok_cancel_buttons;
   bool input_driver_nonblock_state;
   bool shared_context;
   bool black_frame_insertion;
   bool hard_sync;
   bool fps_show;
   bool statistics_show;
   bool framecount_show;
   bool scale_integer;
   bool post_filter_record;
   bool windowed_fullscreen;
   bool fullscreen;
   bool font_enable;
   bool use_rgba;
   bool core_running;
   bool xmb_shadows_enable;
   bool battery_level_enable;
   bool timedate_enable;
   bool runloop_is_slowmotion;
   bool runloop_is_idle;
   bool runloop_is_paused;
   bool is_perfcnt_enable;
   bool menu_is_alive;
   bool msg_bgcolor_enable;

   int32_t custom_vp_x;
   int32_t custom_vp_y;
   int32_t crt_switch_center_adjust;

   uint32_t hard_sync_frames;
   uint32_t aspect_ratio_idx;
   uint32_t max_swapchain_images;
   uint32_t monitor_index;
   uint32_t crt_switch_resolution;
   uint32_t crt_switch_resolution_super;
   uint32_t width;
   uint32_t height;
   uint32_t xmb_theme;
   uint32_t xmb_color_theme;
   uint32_t menu_shader_pipeline;
   uint32_t materialui_color_theme;
   uint32_t nimbus_color_theme;
   uint32_t custom_vp_width;
   uint32_t custom_vp_height;
   uint32_t custom_vp_full_width;
   uint32_t custom_vp_full_height;

   float menu_wallpaper_opacity;
   float menu_framebuffer_opacity;
   float menu_header_opacity;
   float menu_footer_opacity;
   float refresh_rate;
   float font_msg_pos_x;
   float font_msg_pos_y;
   float font_msg_color_r;
   float font_msg_color_g;
   float font_msg_color_b;
   float xmb_alpha_factor;

   char fps_text[128];
   char stat_text[512];
   char reserved_text[256];
   uint32_t reserved_word;

   uint64_t frame_count;
   float frame_time; // milliseconds
   float fps;

   struct font_params osd_stat_params;

   video_frame_info_title_cb cb_update_window_title;
   video_frame_info_swap_cb cb_swap_buffers;
   video_frame_info_metrics_cb cb_get_metrics;
   video_frame_info_resize_cb cb_set_resize;

   void *reserved_ptr1;
   void *context_data;
   void *reserved_ptr2;
   void *userdata; // the real driver's instance, even under the wrapper
   void *reserved_ptr3;
};

// An unused slot: always NULL.
typedef void (*video_reserved_slot)(void);


typedef void (*video_proc_address)(void);

struct video_poke_interface
{
   uint32_t (*get_flags)(void *data);
   video_reserved_slot set_coords;
   bool (*set_mvp)(void *data, void *shader_data, const float *mat4);
   uintptr_t (*load_texture)(void *data, struct texture_image *image, bool threaded, unsigned filter_type);
   void (*unload_texture)(void *data, uintptr_t id);
   void (*set_video_mode)(void *data, unsigned width, unsigned height, bool fullscreen);
   float (*get_refresh_rate)(void *data);
   void (*set_filtering)(void *data, unsigned index, bool smooth);
   void (*get_video_output_size)(void *data, unsigned *width, unsigned *height);
   void (*get_video_output_prev)(void *data);
   void (*get_video_output_next)(void *data);
   uintptr_t (*get_current_framebuffer)(void *data);
   video_proc_address (*get_proc_address)(void *data, const char *symbol);
   void (*set_aspect_ratio)(void *data, unsigned aspect_ratio_index);
   void (*apply_state_changes)(void *data);
   void (*set_texture_frame)(void *data, const void *frame, bool rgb32, unsigned width, unsigned height, float alpha);
   void (*set_texture_enable)(void *data, bool enable, bool full_screen);
   void (*set_osd_msg)(void *data, struct video_frame_info *info, const char *msg, const struct font_params *params,
                       void *font);
   void (*show_mouse)(void *data, bool show);
   video_reserved_slot grab_mouse_toggle;
   struct video_shader *(*get_current_shader)(void *data);
   video_reserved_slot get_current_software_framebuffer;
   bool (*get_hw_render_interface)(void *data, const void **iface);
};

struct video_driver
{
   // Both input out-parameters arrive NULL; NULL result: failure.
   void *(*init)(const struct video_info *video, const struct input_driver **input, void **input_data);
   // frame may be NULL or VIDEO_HW_FRAME_MARKER; false stops the front's frames.
   bool (*frame)(void *data, const void *frame, unsigned width, unsigned height, uint64_t frame_count, unsigned pitch,
                 const char *msg, struct video_frame_info *info);
   void (*set_nonblock_state)(void *data, bool nonblock);
   bool (*alive)(void *data);
   bool (*focus)(void *data);
   bool (*suppress_screensaver)(void *data, bool enable);
   bool (*has_windowed)(void *data);
   bool (*set_shader)(void *data, enum video_shader_kind kind, const char *path);
   void (*free)(void *data);
   const char *ident;
   void (*set_viewport)(void *data, unsigned width, unsigned height, bool force_full, bool allow_rotate);
   void (*set_rotation)(void *data, unsigned rotation);
   void (*viewport_info)(void *data, struct video_viewport *vp);
   // BGR, 3 bytes a pixel.
   bool (*read_viewport)(void *data, uint8_t *buffer, bool is_idle);
   void *(*read_frame_raw)(void *data, unsigned *width, unsigned *height, size_t *pitch);
   void (*overlay_interface)(void *data, const struct video_overlay_interface **iface);
   void (*poke_interface)(void *data, const struct video_poke_interface **iface);
   video_reserved_slot reserved17;
};

// Metrics of get_metrics.
enum display_metric
{
   DISPLAY_METRIC_MM_WIDTH = 1,
   DISPLAY_METRIC_MM_HEIGHT = 2,
   DISPLAY_METRIC_DPI = 3
};

struct video_context_driver
{
   void *(*init)(struct video_frame_info *info, void *video_data);
   void (*destroy)(void *data);
   enum render_api (*get_api)(void *data);
   bool (*bind_api)(void *video_data, unsigned api, unsigned major, unsigned minor);
   void (*swap_interval)(void *data, unsigned interval);
   bool (*set_video_mode)(void *data, struct video_frame_info *info, unsigned width, unsigned height, bool fullscreen);
   void (*get_video_size)(void *data, unsigned *width, unsigned *height);
   video_reserved_slot reserved7;
   void (*get_video_output_size)(void *data, unsigned *width, unsigned *height);
   void (*get_video_output_prev)(void *data);
   void (*get_video_output_next)(void *data);
   bool (*get_metrics)(void *data, int metric, float *value);
   float (*device_aspect)(void *data, unsigned width, unsigned height);
   void (*update_window_title)(void *data, struct video_frame_info *info);
   void (*check_window)(void *data, bool *quit, bool *resize, unsigned *width, unsigned *height, bool is_shutdown);
   bool (*set_resize)(void *data, unsigned width, unsigned height);
   bool (*has_focus)(void *data);
   bool (*suppress_screensaver)(void *data, bool enable);
   bool (*has_windowed)(void *data);
   void (*swap_buffers)(void *data, struct video_frame_info *info);
   void (*input_driver)(void *data, const char *joypad_name, const struct input_driver **input, void **input_data);
   video_reserved_slot reserved21;
   video_reserved_slot reserved22;
   video_reserved_slot reserved23;
   void (*show_mouse)(void *data, bool state);
   const char *ident;
   uint32_t (*get_flags)(void *data);
   void (*set_flags)(void *data, uint32_t flags);
   void (*bind_hw_render)(void *data, bool enable);
   video_reserved_slot reserved29;
   video_reserved_slot reserved30;
};

// One display mode of get_resolution_list; the caller frees the array.
struct video_display_config
{
   uint32_t width;
   uint32_t height;
   uint32_t bpp;
   uint32_t refreshrate;
   uint32_t idx;
   uint32_t current;
};

struct display_server_driver
{
   void *(*init)(void);
   void (*destroy)(void *data);
   bool (*set_window_opacity)(void *data, unsigned opacity);
   bool (*set_window_progress)(void *data, int progress, bool finished);
   bool (*set_window_decorations)(void *data, bool on);
   bool (*set_resolution)(void *data, unsigned width, unsigned height, int int_hz, float hz, int center,
                          int monitor_index, int xoffset);
   struct video_display_config *(*get_resolution_list)(void *data, unsigned *size);
   video_reserved_slot reserved7;
   bool (*set_screen_orientation)(unsigned rotation);
   const char *ident;
};

// The three shared trivial functions for slots a driver does not need;
// each takes the slot's own arguments.
template <typename... args> void video_stub_nothing(args...)
{
}

template <typename result, typename... args> result video_stub_false(args...)
{
   return result();
}

template <typename... args> bool video_stub_true(args...)
{
   return true;
}

// The drivers of this build.
extern const struct video_driver video_d3d12;
extern const struct video_driver video_d3d11;
extern const struct video_driver video_d3d10;
extern const struct video_driver video_d3d9;
extern const struct video_driver video_gdi;
extern const struct video_driver video_null;
extern const struct video_context_driver video_context_gdi;
extern const struct video_context_driver video_context_null;
extern const struct display_server_driver dispserv_win32;
extern const struct display_server_driver dispserv_null;

// The drivers the front looks up, in order of preference; NULL ends each list.
extern const struct video_driver *const video_drivers[];
extern const struct video_context_driver *const video_context_drivers[];
extern const struct display_server_driver *const display_server_drivers[];

#endif
