/*
 * Draws the menu's quads, text and pictures through the display driver that fits the running video
 * driver. menu_display_find_driver stores that driver in one file-wide state, next to the white
 * texture, the framebuffer size and the redraw flag. A draw call is filled in by
 * menu_display_draw_prepare or by a helper here and reaches the driver through menu_display_draw,
 * which drops it while no driver is set. The rectangle, pointer and text helpers take positions
 * from the top-left corner and flip them, as drawing counts y from the bottom.
 */
#include "menu/menu_display.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "config/configuration.h"
#include "gfx/font_driver.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/log/log.h"
#include "kelora-common/math/matrix_4x4.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/time/local_time.h"
#include "menu/menu_animation.h"
#include "menu/menu_driver.h"
#include "path_asset_dirs.h"

// Searched from the front and the first match wins, so the order is the priority; NULL ends the
// walk.
const struct menu_display_driver *const menu_display_drivers[] = {
   &menu_display_ctx_d3d9,
   &menu_display_ctx_d3d10,
   &menu_display_ctx_d3d11,
   &menu_display_ctx_d3d12,
   &menu_display_ctx_gdi,
   &menu_display_ctx_null,
   NULL,
};

// Texture filters of the video front's texture load.
enum
{
   MENU_TEXTURE_FILTER_LINEAR = 0,
   MENU_TEXTURE_FILTER_MIPMAP_LINEAR = 2
};

static struct
{
   const struct menu_display_driver *driver;
   uintptr_t white_texture;
   struct video_coords coords; // the prepared draw's coordinates
   float colors[16];           // its corners, with the alpha put on
   struct video_coord_array coord_array;
   bool has_windowed;
   bool framebuf_dirty;
   unsigned width;
   unsigned height;
   unsigned header_height;
} menu_display;

bool menu_display_driver_matches(enum menu_display_driver_type type, bool)
{
   // The ident each type draws for, by type number.
   static const char *const idents[] = {
      NULL,    "gl",     "gl1", "vulkan", "metal", "d3d8",  "d3d9", "d3d10",  "d3d11",
      "d3d12", "vita2d", "ctr", "gx2",    "caca",  "sixel", "gdi",  "switch", "vga",
   };
   // A generic driver fits whatever video driver runs, so the ident is not looked at.
   if (type == MENU_VIDEO_DRIVER_GENERIC)
      return true;
   // The cast turns a negative type into a large number, so one comparison guards both ends of the
   // table.
   if ((unsigned)type >= sizeof(idents) / sizeof(idents[0]))
      return false;
   // Under the threaded wrapper the ident is the wrapped driver's.
   return str_equal(video_driver_get_ident(), idents[type]);
}

// When nothing matches, the driver set before stays in place and only the result tells of it.
bool menu_display_find_driver(bool video_is_threaded)
{
   for (size_t i = 0; menu_display_drivers[i]; i++)
   {
      if (!menu_display_driver_matches(menu_display_drivers[i]->type, video_is_threaded))
         continue;
      menu_display.driver = menu_display_drivers[i];
      log_info("[Menu]: Found menu display driver: \"%s\".\n", menu_display.driver->ident);
      return true;
   }
   return false;
}

const struct menu_display_driver *menu_display_get_driver(void)
{
   return menu_display.driver;
}

void menu_display_set_driver(const struct menu_display_driver *driver)
{
   menu_display.driver = driver;
}

// An estimate from the diagonal in pixels: at 1920 x 1080 the squares add up to 4852800, the root
// is about 2203, and 2/13 of that is about 339. The user's override replaces it whole.
float menu_display_pixel_density(void)
{
   const struct settings *settings = config_get_ptr();
   if (!settings)
      return 1.0f;
   if (settings->bools.dpi_override_enable)
      return (float)settings->uints.dpi_override_value;
   unsigned width = 0;
   unsigned height = 0;
   video_driver_get_size(&width, &height);
   uint32_t diagonal_squared = width * width + height * height;
   return (float)(sqrt((double)diagonal_squared) * (2.0 / 13.0));
}

void menu_display_format_clock(const struct menu_display_clock_request *request)
{
   // The numbers of every style read the same in any locale; only the
   // AM/PM marker of style 7 is the user's, taken from the system so that
   // no runtime locale changes under another thread's feet.
   static const char *const formats[] = {
      "%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M", "%m-%d-%Y %H:%M", "%H:%M:%S", "%H:%M",
      "%d/%m %H:%M",       "%m/%d %H:%M",    "%I:%M:%S ",
   };
   if (!request || !request->s || !request->len || request->style >= sizeof(formats) / sizeof(formats[0]))
      return;
   time_t now = time(NULL);
   struct tm local;
   if (localtime_s(&local, &now) != 0)
      return;
   char text[255];
   // A result of 0 means the text did not fit and the buffer is undefined, so the caller's string
   // is left alone.
   if (!strftime(text, sizeof(text), formats[request->style], &local))
      return;
   // The one twelve-hour format ends in a space for the marker: 15:04:05 becomes "03:04:05 " with
   // the system's afternoon text behind it.
   if (request->style == 7)
   {
      char marker[128];
      local_time_day_period(local.tm_hour >= 12, marker, sizeof(marker));
      strlcat(text, marker, sizeof(text));
   }
   strlcpy(request->s, text, request->len);
}

struct font_handle *menu_display_load_font(unsigned font_kind, float font_size)
{
   const struct menu_display_driver *driver = menu_display.driver;
   if (!driver || !driver->font_init_first)
      return NULL;
   char path[PATH_MAX_LENGTH] = "";
   // Kinds 1 to 13 map to directory values 0 to 12; any other kind hands the driver an empty path.
   if (font_kind >= 1 && font_kind <= 13)
      path_application_special_dir(path, sizeof(path), (enum application_special_dir)(font_kind - 1));
   struct font_handle *font = NULL;
   if (!driver->font_init_first(&font, video_driver_get_ptr(false), path, video_driver_is_threaded(), font_size))
      return NULL;
   return font;
}

bool menu_animation_running(void)
{
   // The dirty flag counts as well as movement, so a single change with nothing animated still
   // gets drawn.
   return menu_animation_active || menu_ticker_active || menu_display.framebuf_dirty;
}

// Every draw goes through here: a height of 0 is drawn 1 high.
static void menu_display_draw(struct menu_display_draw_call *draw, struct video_frame_info *video_info)
{
   const struct menu_display_driver *driver = menu_display.driver;
   if (!driver || !driver->draw || !draw)
      return;
   if (!draw->height)
      draw->height = 1;
   driver->draw(draw, video_info);
}

// Fills the gaps of a draw call: missing vertices and texture coordinates come from the driver's
// defaults, a missing texture becomes the white one. Coordinates and colours land in shared
// storage that draw->coords then points to, so a prepared call has to be drawn before the next is
// prepared. Rotation, scale factor and pipeline are reset, so a caller who wants other values sets
// them afterwards.
void menu_display_draw_prepare(struct menu_display_draw_call *draw, struct video_frame_info *video_info, bool force,
                               float alpha)
{
   const struct menu_display_driver *driver = menu_display.driver;
   if (!driver || !draw)
      return;
   // These must be the caller's own coordinates: a call prepared twice with the shared struct
   // still in it would find that struct just cleared.
   const struct video_coords *given = draw->coords;
   struct video_coords *coords = &menu_display.coords;
   *coords = {};
   coords->vertex =
      given && given->vertex ? given->vertex : (driver->get_default_vertices ? driver->get_default_vertices() : NULL);
   coords->tex_coord = given && given->tex_coord
                          ? given->tex_coord
                          : (driver->get_default_tex_coords ? driver->get_default_tex_coords() : NULL);
   coords->lut_tex_coord = coords->tex_coord;
   coords->color = given ? given->color : NULL;
   coords->vertices = given ? given->vertices : 4;
   draw->coords = coords;
   draw->rotation = 0.0f;
   draw->scale_factor = 1.0f;
   draw->pipeline_id = 0;
   // Tested before the white texture is filled in below; the other way round an untextured call
   // would count as textured and lose the alpha in its own colours. force asks for exactly that.
   if ((draw->texture || force) && coords->color)
   {
      // The caller's colours stay as they are: the alpha goes on a copy.
      memcpy(menu_display.colors, coords->color, sizeof(menu_display.colors));
      // Each corner is red, green, blue, alpha, so elements 3, 7, 11 and 15 are replaced.
      for (unsigned corner = 0; corner < 4; corner++)
         menu_display.colors[corner * 4 + 3] = alpha;
      coords->color = menu_display.colors;
   }
   if (!draw->texture)
      draw->texture = menu_display.white_texture;
   draw->matrix_data = driver->get_default_mvp ? driver->get_default_mvp(video_info) : NULL;
}

void menu_display_draw_backdrop(struct menu_display_draw_call *draw, struct video_frame_info *video_info)
{
   if (!draw)
      return;
   draw->texture = 0;
   draw->x = 0.0f;
   draw->y = 0.0f;
   // force is needed because the texture was just set to 0; without it the wallpaper opacity would
   // not reach the colours.
   menu_display_draw_prepare(draw, video_info, true, video_info ? video_info->menu_wallpaper_opacity : 1.0f);
   menu_display_draw(draw, video_info);
}

void menu_display_blend_begin(struct video_frame_info *video_info)
{
   const struct menu_display_driver *driver = menu_display.driver;
   if (driver && driver->blend_begin)
      driver->blend_begin(video_info);
}

void menu_display_blend_end(struct video_frame_info *video_info)
{
   const struct menu_display_driver *driver = menu_display.driver;
   if (driver && driver->blend_end)
      driver->blend_end(video_info);
}

// A quad of the texture at (x, y) from the bottom-left corner.
static void menu_display_draw_quad(struct video_frame_info *video_info, float x, float y, unsigned width,
                                   unsigned height, const float *colors, uintptr_t texture)
{
   // Vertex and texture pointers stay null; x, y, width and height describe the quad. The struct
   // is on the stack, so the driver can use it only until its draw returns.
   struct video_coords coords = {};
   coords.color = colors;
   coords.vertices = 4;
   struct menu_display_draw_call draw = {};
   draw.x = x;
   draw.y = y;
   draw.width = width;
   draw.height = height;
   draw.texture = texture;
   draw.coords = &coords;
   draw.prim_type = MENU_DISPLAY_PRIM_TRIANGLESTRIP;
   draw.scale_factor = 1.0f;
   menu_display_draw(&draw, video_info);
}

void menu_display_fill_rect(struct video_frame_info *video_info, int x, int y, unsigned width, unsigned height,
                            unsigned, unsigned screen_height, const float *colors)
{
   menu_display_blend_begin(video_info);
   // On a screen 1080 high, y 100 and height 50 put the quad's lower edge at 1080 - 100 - 50 =
   // 930. The casts keep this signed, so a rectangle reaching below the screen gets a negative
   // start and not a huge one.
   menu_display_draw_quad(video_info, (float)x, (float)((int)screen_height - y - (int)height), width, height, colors,
                          menu_display.white_texture);
   menu_display_blend_end(video_info);
}

// Combines the driver's default matrix with a turn about z, then with the scale if asked for. On
// an early return, as for a driver that handles transforms itself, request->matrix keeps what the
// caller had in it.
void menu_display_rotate_matrix(struct menu_display_rotate_request *request, struct video_frame_info *video_info)
{
   const struct menu_display_driver *driver = menu_display.driver;
   if (!request || !driver || !driver->get_default_mvp || driver->handles_transform)
      return;
   const float *mvp = driver->get_default_mvp(video_info);
   if (!mvp)
      return;
   struct math_matrix_4x4 base, rotation, result;
   memcpy(base.data, mvp, sizeof(base.data));
   matrix_4x4_rotate_z(&rotation, request->rotation);
   matrix_4x4_multiply(&result, &base, &rotation);
   if (request->scale_enable)
   {
      struct math_matrix_4x4 scale;
      matrix_4x4_scale(&scale, request->scale_x, request->scale_y, request->scale_z);
      matrix_4x4_multiply(&result, &scale, &result);
   }
   memcpy(request->matrix, result.data, sizeof(result.data));
}

// Draws a box as nine quads, so that the corners keep their size while edges and middle stretch.
// Width and height need at least 2 * corner * scale pixels; below that the inner edges cross and
// the quads overlap.
void menu_display_draw_nine_slice(struct video_frame_info *video_info, int x, int y, unsigned width, unsigned height,
                                  unsigned screen_width, unsigned screen_height, const float *colors, unsigned corner,
                                  float scale, uintptr_t texture)
{
   const float texture_size = 256.0f;
   if (!screen_width || !screen_height)
      return;
   // Edges of the three columns and rows: of the target in screen-
   // normalised units (y upwards), of the texture in texture units (v
   // downwards).
   float corner_w = corner * scale / (float)screen_width;
   float corner_h = corner * scale / (float)screen_height;
   float left = x / (float)screen_width;
   float top = ((float)screen_height - y) / (float)screen_height;
   // On a screen 1280 wide, x 128, width 640, corner 32 and scale 2 give 0.1, 0.15, 0.55 and 0.6:
   // each corner takes 64 pixels and the middle the rest.
   float target_x[4] = {left, left + corner_w, left + width / (float)screen_width - corner_w,
                        left + width / (float)screen_width};
   float target_y[4] = {top, top - corner_h, top - height / (float)screen_height + corner_h,
                        top - height / (float)screen_height};
   float tex_corner = corner / texture_size;
   // A corner of 32 gives 0, 0.125, 0.125 + 96 * 2 / 256 = 0.875 and 1, the same margin on both
   // sides. The scale plays no part here, as it only changes the size on screen.
   float tex_edges[4] = {0.0f, tex_corner, tex_corner + (128.0f - corner) * 2.0f / texture_size, 1.0f};

   struct menu_display_rotate_request rotate = {};
   // Rotation 0 and scale_enable unset make this call just fetch the driver's default matrix.
   rotate.scale_x = rotate.scale_y = rotate.scale_z = 1.0f;
   menu_display_rotate_matrix(&rotate, video_info);

   // Row 0 is the top one: target_y falls from row to row while the texture's v grows, which keeps
   // the picture upright.
   for (unsigned row = 0; row < 3; row++)
      for (unsigned column = 0; column < 3; column++)
      {
         // Bottom-left, bottom-right, top-left, top-right.
         const float vertex[8] = {target_x[column], target_y[row + 1], target_x[column + 1], target_y[row + 1],
                                  target_x[column], target_y[row],     target_x[column + 1], target_y[row]};
         const float tex_coord[8] = {tex_edges[column], tex_edges[row + 1], tex_edges[column + 1], tex_edges[row + 1],
                                     tex_edges[column], tex_edges[row],     tex_edges[column + 1], tex_edges[row]};
         struct video_coords coords = {};
         coords.vertex = vertex;
         coords.tex_coord = tex_coord;
         coords.lut_tex_coord = tex_coord;
         coords.color = colors;
         coords.vertices = 4;
         struct menu_display_draw_call draw = {};
         // The vertices are fractions of the whole screen, so the draw's area is the screen and
         // not the box.
         draw.width = screen_width;
         draw.height = screen_height;
         draw.coords = &coords;
         draw.matrix_data = rotate.matrix;
         draw.texture = texture;
         draw.prim_type = MENU_DISPLAY_PRIM_TRIANGLESTRIP;
         draw.scale_factor = 1.0f;
         menu_display_draw(&draw, video_info);
      }
}

void menu_display_make_white_texture(void)
{
   if (menu_display.white_texture)
      video_driver_texture_unload(&menu_display.white_texture);
   // All four bytes are equal, so the pixel is white and opaque in any channel order.
   uint32_t pixel = 0xFFFFFFFFu;
   struct texture_image image = {1, 1, &pixel, false};
   uintptr_t id = 0;
   if (video_driver_texture_load(&image, MENU_TEXTURE_FILTER_LINEAR, &id))
      menu_display.white_texture = id;
}

void menu_display_free_white_texture(void)
{
   if (menu_display.white_texture)
      video_driver_texture_unload(&menu_display.white_texture);
}

uintptr_t menu_display_white_texture(void)
{
   return menu_display.white_texture;
}

void menu_display_draw_pointer(struct video_frame_info *video_info, uintptr_t texture, unsigned size, int x, int y,
                               unsigned, unsigned screen_height, const float *colors)
{
   const struct settings *settings = config_get_ptr();
   // The system cursor shows wherever a window does.
   if (!settings || !settings->bools.menu_mouse_enable ||
       (!settings->bools.video_fullscreen && menu_display.has_windowed))
      return;
   menu_display_blend_begin(video_info);
   // Centred on the pointer: size 64 at x 100, y 200 on a screen 1080 high starts at 100 - 32 = 68
   // and 1080 - 200 - 32 = 848.
   menu_display_draw_quad(video_info, (float)x - size / 2.0f, (float)screen_height - y - size / 2.0f, size, size,
                          colors, texture);
   menu_display_blend_end(video_info);
}

// Shades the lower half of the screen and draws the keys on it, the highlight before the text so
// that it lies behind. grid needs 44 texts; a selected value outside 0 to 43, such as -1,
// highlights nothing.
void menu_display_draw_osk(struct font_handle *font, struct video_frame_info *video_info, uintptr_t highlight,
                           const char *const *grid, int selected)
{
   if (!video_info || !grid)
      return;
   unsigned width = video_info->width;
   unsigned height = video_info->height;
   float shade[16];
   menu_display_color_from_hex(0x000000, 0.85f, shade);
   menu_display_fill_rect(video_info, 0, (int)(height / 2), width, height / 2, width, height, shade);

   // The same rows and columns as menu_osk_ptr_at_pos.
   unsigned key_width = width / 11 < height / 10 ? width / 11 : height / 10;
   unsigned row_height = height / 10;
   // At 1920 x 1080 a key is the smaller of 174 and 108 wide, so 11 keys take 1188 pixels and
   // start at 960 - 594 = 366. Taking the smaller keeps the rows inside a narrow screen.
   float left = width / 2.0f - 11 * key_width / 2.0f;
   float font_size = font ? font->size : 0.0f;
   float white[16];
   menu_display_color_from_hex(0xFFFFFF, 1.0f, white);
   for (int i = 0; i < 44; i++)
   {
      unsigned column = (unsigned)i % 11;
      unsigned row = (unsigned)i / 11;
      int line = (int)(height * row * 0.1);
      if (i == selected)
      {
         menu_display_blend_begin(video_info);
         // Row 2 at a height of 1080: line is 216 and the key's lower edge lies 216 + 540 + 162 =
         // 918 from the top, so the quad starts 162 from the bottom and reaches up to 810.
         menu_display_draw_quad(video_info, key_width * column + left,
                                (float)((int)height - (int)(line + height / 2.0f + 1.5f * row_height)), key_width,
                                row_height, white, highlight);
         menu_display_blend_end(video_info);
      }
      // For the same row 216 + 108 + 540 = 864 is the middle between 810 and 918; a third of the
      // font size moves the text down from there.
      menu_display_render_text(font, grid[i], width, height, key_width * column + left + key_width / 2.0f,
                               line + row_height + height / 2.0f + font_size / 3.0f, 0xFFFFFFFFu,
                               MENU_TEXT_ALIGN_CENTER, false, 0.0f);
   }
}

void menu_display_render_text(struct font_handle *font, const char *text, unsigned screen_width, unsigned screen_height,
                              float x, float y, uint32_t color, enum menu_display_text_align align, bool shadow,
                              float shadow_offset)
{
   if (!text || !screen_width || !screen_height)
      return;
   // Text placed more than 64 pixels outside is dropped; the margin lets text that begins just off
   // the screen and reaches into it still show.
   if (x < -64.0f || x > screen_width + 64.0f || y < -64.0f || y > screen_height + 64.0f)
      return;
   struct font_params params = {};
   params.x = x / screen_width;
   // Counted from the bottom as a fraction: y 270 of 1080 gives 0.75.
   params.y = 1.0f - y / screen_height;
   params.scale = 1.0f;
   params.color = color;
   params.full_screen = true;
   params.text_align = align;
   if (shadow)
   {
      // With y running upwards, the negative drop_y puts the shadow below the text. The casts cut
      // fractions, so an offset under 1 shifts nothing.
      params.drop_x = (int32_t)shadow_offset;
      params.drop_y = -(int32_t)shadow_offset;
      params.drop_alpha = 0.35f;
   }
   video_driver_set_osd_msg(text, &params, font);
}

// With a NULL id this only tests that the picture can be loaded. On failure *id keeps its old
// value, which is why cheevos_set_menu_badge sets it to 0 first.
bool menu_display_load_texture_file(const char *folder, const char *name, uintptr_t *id)
{
   if (str_is_empty(name))
      return false;
   char path[PATH_MAX_LENGTH];
   path_join(path, folder ? folder : "", name, sizeof(path));
   struct texture_image image = {};
   image.supports_rgba = video_driver_supports_rgba();
   if (!image_texture_load(&image, path))
      return false;
   bool loaded = true;
   if (id)
   {
      uintptr_t texture = 0;
      loaded = video_driver_texture_load(&image, MENU_TEXTURE_FILTER_MIPMAP_LINEAR, &texture);
      if (loaded)
         *id = texture;
   }
   // Reached whether the upload worked or not, as the decoded pixels belong to this function.
   free(image.pixels);
   return loaded;
}

// Writes the same colour to four corners, so colors needs 16 floats. The top byte of hex is
// ignored, as alpha has its own argument: 0xFF8000 gives 1, about 0.5 and 0.
void menu_display_color_from_hex(uint32_t hex, float alpha, float *colors)
{
   float red = ((hex >> 16) & 0xFF) / 255.0f;
   float green = ((hex >> 8) & 0xFF) / 255.0f;
   float blue = (hex & 0xFF) / 255.0f;
   for (unsigned corner = 0; corner < 4; corner++)
   {
      colors[corner * 4 + 0] = red;
      colors[corner * 4 + 1] = green;
      colors[corner * 4 + 2] = blue;
      colors[corner * 4 + 3] = alpha;
   }
}

// The shared end of the picture tasks: lends the image to the menu driver, then frees it.
// load_image must be done with the pixels when it returns, since they are gone right after.
// Without a driver the picture is thrown away.
static void menu_image_done(void *task_data, void *user_data, enum menu_image_kind kind)
{
   struct texture_image *image = (struct texture_image *)task_data;
   const struct menu_state *st = menu_state_get_ptr();
   if (image)
   {
      if (st->driver && st->driver->load_image)
         st->driver->load_image(st->userdata, image, kind);
      free(image->pixels);
      image->pixels = NULL;
      image->width = 0;
      image->height = 0;
      free(image);
   }
   // Freed even when the task brought no picture, so it has to be heap memory that nobody else
   // frees.
   free(user_data);
}

void menu_image_done_wallpaper(struct task_record *, void *task_data, void *user_data, const char *)
{
   menu_image_done(task_data, user_data, MENU_IMAGE_WALLPAPER);
}

void menu_image_done_thumbnail(struct task_record *, void *task_data, void *user_data, const char *)
{
   menu_image_done(task_data, user_data, MENU_IMAGE_THUMBNAIL);
}

void menu_image_done_left_thumbnail(struct task_record *, void *task_data, void *user_data, const char *)
{
   menu_image_done(task_data, user_data, MENU_IMAGE_LEFT_THUMBNAIL);
}

void menu_image_done_savestate_thumbnail(struct task_record *, void *task_data, void *user_data, const char *)
{
   menu_image_done(task_data, user_data, MENU_IMAGE_SAVESTATE_THUMBNAIL);
}

void menu_display_set_width(unsigned width)
{
   menu_display.width = width;
}

void menu_display_set_height(unsigned height)
{
   menu_display.height = height;
}

void menu_display_get_fb_size(unsigned *width, unsigned *height)
{
   if (width)
      *width = menu_display.width;
   if (height)
      *height = menu_display.height;
}

void menu_display_set_header_height(unsigned height)
{
   menu_display.header_height = height;
}

unsigned menu_display_get_header_height(void)
{
   return menu_display.header_height;
}

struct video_coord_array *menu_display_coords_array(void)
{
   return &menu_display.coord_array;
}

void menu_display_coords_reset(void)
{
   // Only the count goes back to 0; the arrays stay for the next batch until
   // menu_display_coords_free.
   menu_display.coord_array.coords.vertices = 0;
}

void menu_display_coords_free(void)
{
   video_coord_array_free(&menu_display.coord_array);
}

void menu_display_set_has_windowed(bool has_windowed)
{
   menu_display.has_windowed = has_windowed;
}

bool menu_display_has_windowed(void)
{
   return menu_display.has_windowed;
}

// With the driver gone, later quads are dropped. The white texture and the coordinate array are
// not released here; each has a free call of its own.
void menu_display_deinit(void)
{
   menu_display.driver = NULL;
   menu_display.has_windowed = false;
   menu_display.width = 0;
   menu_display.height = 0;
   menu_display.header_height = 0;
}

void menu_display_set_framebuffer_dirty_flag(void)
{
   // Stays set, and keeps menu_animation_running true, until
   // menu_display_unset_framebuffer_dirty_flag is called.
   menu_display.framebuf_dirty = true;
}

void menu_display_unset_framebuffer_dirty_flag(void)
{
   menu_display.framebuf_dirty = false;
}

bool menu_display_get_framebuffer_dirty_flag(void)
{
   return menu_display.framebuf_dirty;
}
