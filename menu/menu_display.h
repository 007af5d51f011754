#ifndef MENU_MENU_DISPLAY_H
#define MENU_MENU_DISPLAY_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The menu's drawing: a small drawing backend chosen to fit the running
// video driver, and the functions every menu driver draws through (flat
// and nine-slice rectangles, the cursor, the on-screen keyboard, text,
// textures, rotation matrices, the clock, the pixel density). They do
// nothing while no backend is chosen.

struct font_handle;
struct texture_image;
struct task_record;
struct video_coords;
struct video_frame_info;

// The video driver a backend draws for, by its ident: 0 any, 1 "gl",
// 2 "gl1", 3 "vulkan", 4 "metal", 5 "d3d8", 6 "d3d9", 7 "d3d10",
// 8 "d3d11", 9 "d3d12", 10 "vita2d", 11 "ctr", 12 "gx2", 13 "caca",
// 14 "sixel", 15 "gdi", 16 "switch", 17 "vga".
enum menu_display_driver_type
{
   MENU_VIDEO_DRIVER_GENERIC = 0,
   MENU_VIDEO_DRIVER_DIRECT3D9 = 6,
   MENU_VIDEO_DRIVER_DIRECT3D10 = 7,
   MENU_VIDEO_DRIVER_DIRECT3D11 = 8,
   MENU_VIDEO_DRIVER_DIRECT3D12 = 9,
   MENU_VIDEO_DRIVER_GDI = 15,
   MENU_VIDEO_DRIVER_VGA = 17
};

enum menu_display_prim_type
{
   MENU_DISPLAY_PRIM_NONE = 0,
   MENU_DISPLAY_PRIM_TRIANGLESTRIP = 1,
   MENU_DISPLAY_PRIM_TRIANGLES = 2
};

// One draw: a rectangle in pixels counted from the bottom-left corner
// (a height of 0 draws 1 high). A 4x4 matrix is 16 floats, column-major.
// The menu drivers and the display functions below fill it; the backend
// draws it.
struct menu_display_draw_call
{
   float x;
   float y;
   unsigned width;
   unsigned height;
   uintptr_t texture;           // the video driver's texture id
   struct video_coords *coords; // a quad's corners: bottom-left, bottom-right, top-left, top-right
   const float *matrix_data;
   enum menu_display_prim_type prim_type;
   unsigned pipeline_id; // 0 for an ordinary draw, 19 to 24 a menu background
   const void *pipeline_data;
   float rotation;     // radians
   float scale_factor; // 0 counts as 1
};

// A backend; every slot may be empty and is tested before a call.
struct menu_display_driver
{
   void (*draw)(struct menu_display_draw_call *draw, struct video_frame_info *video_info);
   void (*draw_pipeline)(struct menu_display_draw_call *draw, struct video_frame_info *video_info);
   void (*viewport)(struct menu_display_draw_call *draw, struct video_frame_info *video_info);
   void (*blend_begin)(struct video_frame_info *video_info);
   void (*blend_end)(struct video_frame_info *video_info);
   void (*restore_clear_color)(void);
   void (*clear_color)(const float *rgba, struct video_frame_info *video_info);
   const float *(*get_default_mvp)(struct video_frame_info *video_info);
   const float *(*get_default_vertices)(void);   // four (x, y) pairs
   const float *(*get_default_tex_coords)(void); // four (u, v) pairs
   // The menu font, made by the video driver's font renderer on its data.
   bool (*font_init_first)(struct font_handle **font, void *video_data, const char *font_path, bool is_threaded,
                           float font_size);
   enum menu_display_driver_type type;
   const char *ident;
   bool handles_transform; // the backend places, rotates and scales by itself
   void (*scissor_begin)(struct video_frame_info *video_info, int x, int y, unsigned width, unsigned height);
   void (*scissor_end)(struct video_frame_info *video_info);
};

extern const struct menu_display_driver menu_display_ctx_d3d9;
extern const struct menu_display_driver menu_display_ctx_d3d10;
extern const struct menu_display_driver menu_display_ctx_d3d11;
extern const struct menu_display_driver menu_display_ctx_d3d12;
extern const struct menu_display_driver menu_display_ctx_gdi;
extern const struct menu_display_driver menu_display_ctx_null;

// The backends in the order they are tried, ended by NULL; "null"
// matches every video driver and stands last.
extern const struct menu_display_driver *const menu_display_drivers[];

// Makes current the first backend matching the running video driver (the
// wrapped one with video_is_threaded) and logs it; true.
bool menu_display_find_driver(bool video_is_threaded);
bool menu_display_driver_matches(enum menu_display_driver_type type, bool video_is_threaded);
// The current backend; NULL before the first find and after the teardown.
const struct menu_display_driver *menu_display_get_driver(void);
// Makes driver the current backend, as a find that chose it.
void menu_display_set_driver(const struct menu_display_driver *driver);

// Pixels per inch: "dpi_override_value" when "dpi_override_enable" is set,
// else from the diagonal of the video size; 1.0 without settings.
float menu_display_pixel_density(void);

struct menu_display_clock_request
{
   char *s;
   size_t len;
   unsigned style; // "menu_timedate_style", 0 to 7
};

// The local time in the request's style, in UTF-8 (style 7 with the user's
// AM/PM marker); other styles leave the buffer as it is. No runtime
// locale is changed, for this thread or another.
void menu_display_format_clock(const struct menu_display_clock_request *request);

// A font for the special file of kind (font_kind - 1), 1 to 13; other
// kinds take the backend's default font. NULL without a backend slot or
// when the font cannot be made.
struct font_handle *menu_display_load_font(unsigned font_kind, float font_size);

// The menu is still moving: tweens, scrolling text or a pending redraw.
bool menu_animation_running(void);

// Completes a draw from the backend's defaults, with force (or a texture)
// putting alpha on its four corners.
void menu_display_draw_prepare(struct menu_display_draw_call *draw, struct video_frame_info *video_info, bool force,
                               float alpha);
// Blending on and off around a group of draws.
void menu_display_blend_begin(struct video_frame_info *video_info);
void menu_display_blend_end(struct video_frame_info *video_info);
// The draw at (0, 0) without texture, with the wallpaper's opacity.
void menu_display_draw_backdrop(struct menu_display_draw_call *draw, struct video_frame_info *video_info);
// A flat quad from the top-left corner; colors: 16 floats (four corners).
void menu_display_fill_rect(struct video_frame_info *video_info, int x, int y, unsigned width, unsigned height,
                            unsigned screen_width, unsigned screen_height, const float *colors);
// A 256 x 256 texture cut in nine cells with corners of corner pixels.
void menu_display_draw_nine_slice(struct video_frame_info *video_info, int x, int y, unsigned width, unsigned height,
                                  unsigned screen_width, unsigned screen_height, const float *colors, unsigned corner,
                                  float scale, uintptr_t texture);

struct menu_display_rotate_request
{
   bool scale_enable;
   float rotation;
   float scale_x;
   float scale_y;
   float scale_z;
   float matrix[16]; // out
};

// The backend's default matrix rotated about Z and scaled; nothing for a
// backend that has none or applies its own.
void menu_display_rotate_matrix(struct menu_display_rotate_request *request, struct video_frame_info *video_info);

// The 1 x 1 white texture of untextured draws, made again.
void menu_display_make_white_texture(void);
// Unloads it (the video context is going).
void menu_display_free_white_texture(void);
uintptr_t menu_display_white_texture(void);
// The mouse cursor centred on (x, y), only when the system cursor is
// hidden (fullscreen, or no windowed mode).
void menu_display_draw_pointer(struct video_frame_info *video_info, uintptr_t texture, unsigned size, int x, int y,
                               unsigned screen_width, unsigned screen_height, const float *colors);
// The on-screen keyboard over the lower half, key k highlighted; its keys
// stand where menu_osk_ptr_at_pos finds them.
void menu_display_draw_osk(struct font_handle *font, struct video_frame_info *video_info, uintptr_t highlight,
                           const char *const *grid, int selected);

enum menu_display_text_align
{
   MENU_TEXT_ALIGN_LEFT = 0,
   MENU_TEXT_ALIGN_RIGHT = 1,
   MENU_TEXT_ALIGN_CENTER = 2
};

// One line at (x, y) from the top-left corner; color is 0xRRGGBBAA. Text
// more than 64 pixels off the screen is not drawn.
void menu_display_render_text(struct font_handle *font, const char *text, unsigned screen_width, unsigned screen_height,
                              float x, float y, uint32_t color, enum menu_display_text_align align, bool shadow,
                              float shadow_offset);

// Loads folder/name (mipmapped linear filtering) into *id when id is
// given; false for an empty name or a file that does not load, which
// leaves *id alone.
bool menu_display_load_texture_file(const char *folder, const char *name, uintptr_t *id);

// 0xRRGGBB and alpha as 16 floats, the same for the four corners.
void menu_display_color_from_hex(uint32_t hex, float alpha, float *colors);

// Picture completions: the menu driver's load_image with the kind, then
// the picture and user data are freed.
enum menu_image_kind
{
   MENU_IMAGE_NONE = 0,
   MENU_IMAGE_WALLPAPER = 1,
   MENU_IMAGE_THUMBNAIL = 2,
   MENU_IMAGE_LEFT_THUMBNAIL = 3,
   MENU_IMAGE_SAVESTATE_THUMBNAIL = 4
};
void menu_image_done_wallpaper(struct task_record *task, void *task_data, void *user_data, const char *error);
void menu_image_done_thumbnail(struct task_record *task, void *task_data, void *user_data, const char *error);
void menu_image_done_left_thumbnail(struct task_record *task, void *task_data, void *user_data, const char *error);
void menu_image_done_savestate_thumbnail(struct task_record *task, void *task_data, void *user_data, const char *error);

// The size the driver last drew the menu at, and the height of its header
// (the pointer tap goes back above it); the drivers write them.
void menu_display_set_width(unsigned width);
void menu_display_set_height(unsigned height);
void menu_display_get_fb_size(unsigned *width, unsigned *height);
void menu_display_set_header_height(unsigned height);
unsigned menu_display_get_header_height(void);

// The coordinate array the drivers gather vertices in: emptied at every
// menu start, freed with the menu.
struct video_coord_array *menu_display_coords_array(void);
void menu_display_coords_reset(void);
void menu_display_coords_free(void);

// Whether the video driver offered windowed mode when the menu started.
void menu_display_set_has_windowed(bool has_windowed);
bool menu_display_has_windowed(void);

// The menu's teardown: no backend, no sizes, no windowed mode.
void menu_display_deinit(void);

// Whether the menu's frame must be drawn again before it is shown (the
// menu changed since it was last drawn).
void menu_display_set_framebuffer_dirty_flag(void);
void menu_display_unset_framebuffer_dirty_flag(void);
bool menu_display_get_framebuffer_dirty_flag(void);

#endif
