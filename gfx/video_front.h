#ifndef GFX_VIDEO_FRONT_H
#define GFX_VIDEO_FRONT_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "gfx/video_driver.h"
#include "kelora.h"

// The video front: owns the one running video driver, picks it from the
// configuration, starts it with the computed window size and tears it
// down; carries the core's frames to it with the frame information, the
// aspect ratio and the viewport. Main thread only, unless a function
// says otherwise.

struct settings;

// The settings' "video_threaded" flag (NULL without settings), which the
// menu edits.
bool *video_driver_threaded_setting_ptr(void);

// The menu's frame, which the drivers draw after the core's image while
// the menu is shown; start-up names it (NULL: nothing drawn).
struct video_frame_info;
void video_driver_set_menu_frame(void (*draw)(struct video_frame_info *video_info));
void video_driver_menu_frame(struct video_frame_info *video_info);
// Whether the menu is shown, for the frame's record; start-up names the
// menu's answer (NULL: never shown).
void video_driver_set_menu_alive(bool (*alive)(void));
bool video_driver_menu_is_alive(void);
// The menu's graphics objects, dropped before a device reset and made
// again after it, keeping the menu's lists; start-up names both (NULL:
// nothing to do).
void video_driver_set_menu_context(void (*drop)(void), void (*restart)(bool video_is_threaded));
void video_driver_menu_context_drop(void);
void video_driver_menu_context_restart(bool video_is_threaded);

// Display types of the output (set by the window layer when it makes the window).
enum video_display_type
{
   VIDEO_DISPLAY_TYPE_NONE = 0,
   VIDEO_DISPLAY_TYPE_WIN32 = 2
};

// Driver choice, start and teardown.
// A failure after the driver choice is a fatal start-up error.
bool init_video(bool *is_threaded);
// Fullscreen is wanted: "video_fullscreen" is set, or "-f" was given.
bool video_driver_fullscreen_requested(const struct settings *settings);
void video_driver_deinit(void);
bool find_video_driver(void);
// Destroys the display server's instance, drops the current table and
// instance and clears the active flag (the driver glue's reset); the
// focus then always answers true.
void video_driver_reset_state(void);
// The two locks of the front, re-created at every video start.
void video_driver_lock_new(void);
void video_driver_lock_free(void);
void video_driver_display_lock(void);
void video_driver_display_unlock(void);

// The pixel format of the core's frames (SET_PIXEL_FORMAT).
void video_driver_set_pixel_format(enum kelo_pixel_format format);
enum kelo_pixel_format video_driver_get_pixel_format(void);

// Queries.
// The driver runs behind the threaded wrapper (set before its init runs on
// the video thread, cleared once it is freed).
bool video_driver_is_threaded(void);
// The instance; under the threaded wrapper without force, the wrapped
// driver's own instance.
void *video_driver_get_ptr(bool force);
const struct video_driver *video_driver_get_table(void);
// The ident of the driver that draws (under the threaded wrapper the
// wrapped one); NULL while none runs.
const char *video_driver_get_ident(void);
bool video_driver_is_hw_context(void);
void video_driver_get_status(uint64_t *frame_count, bool *is_alive, bool *is_focused);
enum render_api video_driver_get_api(void);
bool video_driver_has_windowed(void);
bool video_driver_supports_rgba(void);
void video_driver_get_size(unsigned *width, unsigned *height);
void video_driver_set_size(unsigned width, unsigned height);
// The driver is active and its frame operation is not the null driver's.
bool video_driver_is_active(void);
// The active flag itself: frames reach the driver only while it is set.
bool video_driver_get_active_flag(void);
void video_driver_set_active(bool active);
// The window the window layer published, and the display type.
void video_driver_display_set(enum video_display_type type, void *window);
enum video_display_type video_driver_display_type_get(void);
void *video_driver_window_get(void);
// The input driver chosen at video start (shared with the input front).
const struct input_driver *video_driver_input_get(void **input_data);
// While set, the video teardown keeps the core's hardware context (the
// core asked for it to be cached across a reinitialisation).
void video_driver_set_keep_hw_context(bool keep);
// Calls the core's context-destroy function when it set one and zeroes
// its hardware render request; then forgets its negotiation interface.
void video_driver_destroy_hw_context(void);

// Forwarders to the poke table: false, 0 or NULL without the table or slot.
bool video_driver_texture_load(struct texture_image *image, unsigned filter_type, uintptr_t *id);
bool video_driver_texture_unload(uintptr_t *id);
void video_driver_set_texture_frame(const void *frame, unsigned width, unsigned height);
// Shows (or hides) the menu's texture over the core's frame.
void video_driver_set_texture_enable(bool enable, bool fullscreen);
// Draws one text with the font (a struct font_handle; NULL: the OSD
// font) where params place it, with the current frame's information.
void video_driver_set_osd_msg(const char *msg, const struct font_params *params, void *font);
void video_driver_apply_state_changes(void);
void video_driver_show_mouse(void);
void video_driver_hide_mouse(void);
float video_driver_get_refresh_rate(void);
void video_driver_set_filtering(unsigned index, bool smooth);
// The display's output size; false without the poke operation.
bool video_driver_get_video_output_size(unsigned *width, unsigned *height);
// Sets a display mode through the poke table, else through the graphics
// context; false when neither can.
bool video_driver_set_video_mode(unsigned width, unsigned height, bool fullscreen);
// Switches the display to the previous or next output mode through the
// poke table, else through the graphics context.
void video_driver_get_video_output_prev(void);
void video_driver_get_video_output_next(void);
bool video_driver_get_current_shader(struct video_shader **shader);
bool video_driver_test_flag(uint32_t *flags, unsigned bit);
// The two functions a hardware-rendering core receives; both slots are
// empty in every driver here.
uintptr_t video_driver_get_current_framebuffer(void);
kelo_proc_address_t video_driver_get_proc_address(const char *sym);
// The poke operations behind the software-framebuffer and hardware
// render interface queries; false without a poke interface or operation.
bool video_driver_get_current_software_framebuffer(void *data);
bool video_driver_get_hw_render_interface(void *data);

// Forwarders to the driver table, each handing it its own instance;
// false, or nothing, without the slot.
void video_driver_set_nonblock_state(bool nonblock);
bool video_driver_set_shader(enum video_shader_kind kind, const char *path);
void video_driver_set_viewport(unsigned width, unsigned height, bool force_full, bool allow_rotate);
bool video_driver_has_read_frame_raw(void);
// The driver's copy of its last frame (the caller frees it), NULL without one.
void *video_driver_read_frame_raw(unsigned *width, unsigned *height, size_t *pitch);
bool video_driver_set_rotation(unsigned rotation);
bool video_driver_get_viewport_info(struct video_viewport *vp);
bool video_driver_read_viewport(uint8_t *buffer, bool is_idle);
// The smallest power of two at or above v (1 for 0).
unsigned video_next_pow2(unsigned v);

// Graphics contexts: the front keeps a copy of the current table.
int video_context_driver_find_index(const char *ident);
bool video_context_driver_try_init(void *video_data, const struct video_context_driver *ctx, void **ctx_data);
// Makes ctx the current context (copied) with its instance.
void video_context_driver_set(const struct video_context_driver *ctx, void *ctx_data);
const struct video_context_driver *video_context_driver_get(void **ctx_data);
struct video_context_mode
{
   unsigned width;
   unsigned height;
   bool fullscreen;
};
bool video_context_driver_set_video_mode(const struct video_context_mode *mode);
bool video_context_driver_get_video_size(unsigned *width, unsigned *height);
void video_context_fill_defaults(void);
void video_context_clear(void);

// Display servers.
const char *video_display_server_get_ident(void);
struct video_display_config *video_display_server_get_resolution_list(unsigned *count);
// False when the display server cannot change the mode or the change failed.
bool video_display_server_set_resolution(unsigned width, unsigned height, int int_hz, float hz, int center,
                                         int monitor_index, int xoffset);
bool video_display_server_set_screen_orientation(unsigned rotation);
bool video_display_server_can_set_screen_orientation(void);
// The window's opacity (percent) and decorations; false without the
// server's operation.
bool video_display_server_set_window_opacity(unsigned opacity);
bool video_display_server_set_window_decorations(bool on);
// The taskbar button's progress: -1 indeterminate, else 0 to 100, cleared
// once finished; false without the server's operation.
bool video_display_server_set_window_progress(int progress, bool finished);

// The video driver idents joined with '|' (for the "video_driver" option),
// newly allocated; the caller frees it.
char *video_driver_options_list(void);

// Growable vertex data for menu drawing.
struct video_coords
{
   const float *vertex;        // 2 floats a vertex
   const float *color;         // 4 floats
   const float *tex_coord;     // 2 floats
   const float *lut_tex_coord; // 2 floats
   uint32_t vertices;
   uint32_t unused[2];
};
struct video_coord_array
{
   struct video_coords coords;
   uint32_t allocated;
};
bool video_coord_array_append(struct video_coord_array *array, const struct video_coords *coords, unsigned count);
void video_coord_array_free(struct video_coord_array *array);

// Frame submission: the video-refresh callback handed to cores. data is
// the pixels, NULL to show the previous frame again, or the hardware
// frame marker.
void video_driver_frame(const void *data, unsigned width, unsigned height, size_t pitch);
void video_driver_build_frame_info(struct video_frame_info *info);
void video_driver_cached_frame_set(const void *data, unsigned width, unsigned height, size_t pitch);
void video_driver_cached_frame_get(const void **data, unsigned *width, unsigned *height, size_t *pitch);
bool video_driver_cached_frame_is_hw(void);
// Forgets the cached frame's pixels (they belong to the core that is
// stopping); its size stays.
void video_driver_cached_frame_forget(void);
// Shows the cached frame again through the current video-refresh callback.
bool video_driver_redraw_cached_frame(void);
// The window title and whether it changed since the title update took it.
const char *video_driver_window_title(void);
bool *video_driver_title_dirty_ptr(void);

// Aspect ratios: the table indexed by "aspect_ratio_index".
enum aspect_ratio
{
   ASPECT_RATIO_4_3 = 0,
   ASPECT_RATIO_CONFIG = 20,
   ASPECT_RATIO_SQUARE = 21,
   ASPECT_RATIO_CORE = 22,
   ASPECT_RATIO_CUSTOM = 23,
   ASPECT_RATIO_END = 24
};
struct aspect_ratio_entry
{
   char name[64];
   float value;
};
struct aspect_ratio_entry *video_aspect_ratio_table(void);
void video_driver_set_viewport_config(void);
void video_driver_set_viewport_square_pixel(void);
void video_driver_set_viewport_core(void);
void video_driver_set_aspect_ratio(void);
float video_driver_get_aspect_ratio(void);
void video_driver_set_aspect_ratio_value(float value);

// The custom viewport the settings keep; NULL before they exist.
struct settings_viewport *video_viewport_get_custom(void);
void video_viewport_compute(struct video_viewport *vp, bool keep_aspect);
void video_viewport_compute_integer(struct video_viewport *vp, unsigned width, unsigned height, bool keep_aspect,
                                    float aspect);

// Refresh-rate measurement over the last frame times.
enum
{
   VIDEO_FRAME_TIME_SAMPLES = 2048,
   VIDEO_REFRESH_MIN_SAMPLES = 4096
};
bool video_monitor_fps_statistics(double *refresh_rate, double *deviation, unsigned *sample_points);
void video_driver_monitor_reset(void);
uint64_t video_driver_frame_time_count(void);
void video_driver_set_refresh_rate(float hz);
// The frame clock in microseconds; tests hand in their own (NULL: the
// monotonic clock).
void video_driver_set_clock(uint64_t (*clock_usec)(void));
// The largest frame the core declared, in pixels on each side; frames
// above it are cut to it.
unsigned video_driver_frame_capacity(void);

// While a software filter runs: the largest picture it gives (at the
// core's maximum size) and whether it is XRGB8888 (else RGB565); false
// without a filter. What a recording of the filtered frames is sized by.
bool video_driver_get_filter_output(unsigned *max_width, unsigned *max_height, bool *is_32bit);
// Frees the filter and its output buffer; nothing when none runs.
void video_driver_filter_free(void);

#endif
