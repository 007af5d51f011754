/*
 * Draws one frame of the menu, from back to front. The background and the selected row's highlight
 * come first, then the rows, whose text is collected in one batch per font and flushed before the
 * header is painted over them. Tab bar, title and scrollbar follow, then the text input or message
 * box, and the mouse pointer on top. Colours come from a theme table and are expanded to one
 * colour per corner at the start of the frame. The tab bar's height is stored in the handle along
 * the way, and the scrollbar depends on it.
 */
#include "menu/drivers/glui.h"

#include <stdio.h>
#include <string.h>

#include "config/configuration.h"
#include "gfx/font_driver.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "input/input_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_animation.h"
#include "menu/menu_dialog.h"
#include "menu/menu_display.h"
#include "menu/menu_entries.h"
#include "menu/menu_input.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "runloop.h"

// A theme's colours as red, green, blue.
struct glui_theme
{
   // Drawn with the header opacity from the frame info rather than a fixed alpha.
   float header[3];
   // Marks the selected tab's icon and the bar under it, and is handed on to the row drawing.
   float accent[3];
   // Fills the box of the selected row.
   float highlight[3];
   float tab_bar[3];
   // Tints the layer drawn over running content and also fills the message and text input boxes.
   float over_content[3];
   // Used only while no core runs, to clear the screen.
   float clear[3];
   // Text colours are packed as red, green, blue, alpha, with alpha in the low byte: 0x000000DE is
   // black at 222/255, about 0.87. A title or box text with alpha 0 is not drawn.
   uint32_t entry_text;
   uint32_t title_text;
   uint32_t sublabel_text;
};

// Expands to a braced initializer, not an expression, so it fits only where an array is
// initialized. 0x2196F3 becomes 33/255, 150/255 and 243/255, about 0.13, 0.59 and 0.95.
#define GLUI_HEX(h)                                                                \
   {                                                                               \
      ((h) >> 16 & 0xff) / 255.0f, ((h) >> 8 & 0xff) / 255.0f, ((h)&0xff) / 255.0f \
   }
#define GLUI_GREY(v) \
   {                 \
      v, v, v        \
   }

// "materialui_menu_color_theme" 0 to 6.
static const struct glui_theme glui_themes[] = {
   // Blue
   {GLUI_HEX(0x2196F3), GLUI_HEX(0x2196F3), GLUI_HEX(0xE3F2FD), GLUI_HEX(0xFFFFFF), GLUI_GREY(0.98f), GLUI_GREY(1.0f),
    0x000000DE, 0xFFFFFFFF, 0x888888FF},
   // Blue Grey
   {GLUI_HEX(0x607D8B), GLUI_HEX(0x607D8B), GLUI_HEX(0xCFD8DC), GLUI_HEX(0xFFFFFF), GLUI_GREY(0.98f), GLUI_GREY(1.0f),
    0x000000DE, 0xFFFFFFFF, 0x888888FF},
   // Dark Blue
   {{0.22f, 0.28f, 0.31f},
    {0.22f, 0.28f, 0.31f},
    GLUI_GREY(0.78f),
    GLUI_HEX(0x212121),
    GLUI_GREY(0.13f),
    GLUI_GREY(0.13f),
    0xFFFFFFFF,
    0xFFFFFFFF,
    0x888888FF},
   // Green
   {GLUI_HEX(0x4CAF50), GLUI_HEX(0x4CAF50), GLUI_HEX(0xC8E6C9), GLUI_HEX(0xFFFFFF), GLUI_GREY(0.98f), GLUI_GREY(1.0f),
    0x000000DE, 0xFFFFFFFF, 0x888888FF},
   // Red
   {GLUI_HEX(0xF44336), GLUI_HEX(0xF44336), GLUI_HEX(0xFFEBEE), GLUI_HEX(0xFFFFFF), GLUI_GREY(0.98f), GLUI_GREY(1.0f),
    0x000000DE, 0xFFFFFFFF, 0x888888FF},
   // Yellow
   {GLUI_HEX(0xFFEB3B), GLUI_HEX(0xFFEB3B), GLUI_HEX(0xFFF9C4), GLUI_HEX(0xFFFFFF), GLUI_GREY(0.98f), GLUI_GREY(1.0f),
    0x000000DE, 0x0000008A, 0x888888FF},
   // Shield
   {GLUI_HEX(0x282F37), GLUI_GREY(0.98f), GLUI_HEX(0x77B900), GLUI_HEX(0x202427), GLUI_HEX(0x202427),
    GLUI_HEX(0x202427), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
};

#define GLUI_THEME_COUNT (sizeof(glui_themes) / sizeof(glui_themes[0]))

// The four corners of one colour.
static void glui_corners(const float rgb[3], float alpha, float *colors)
{
   // colors must have room for 16 floats. The alphas land at indexes 3, 7, 11 and 15, which
   // callers later overwrite on their own to change the opacity.
   for (unsigned corner = 0; corner < 4; corner++)
   {
      colors[corner * 4 + 0] = rgb[0];
      colors[corner * 4 + 1] = rgb[1];
      colors[corner * 4 + 2] = rgb[2];
      colors[corner * 4 + 3] = alpha;
   }
}

static void glui_backend_draw(struct menu_display_draw_call *draw, struct video_frame_info *info)
{
   const struct menu_display_driver *backend = menu_display_get_driver();
   // Writes to the caller's draw call: a height of 0 becomes 1 before the backend sees it.
   if (!draw->height)
      draw->height = 1;
   if (backend && backend->draw)
      backend->draw(draw, info);
}

static void glui_blend(struct video_frame_info *info, bool begin)
{
   const struct menu_display_driver *backend = menu_display_get_driver();
   if (backend && begin && backend->blend_begin)
      backend->blend_begin(info);
   else if (backend && !begin && backend->blend_end)
      backend->blend_end(info);
}

// Builds a textured quad from the backend's default vertices, with blending switched on only
// around this one draw.
void glui_draw_icon(struct video_frame_info *info, unsigned size, uintptr_t texture, float x, float y, unsigned height,
                    const float *colors)
{
   glui_blend(info, true);
   // Zeroed apart from the scale of 1, so the matrix neither turns nor resizes the icon. It must
   // be computed before the draw call below points to it.
   struct menu_display_rotate_request rotate = {};
   rotate.scale_enable = true;
   rotate.scale_x = rotate.scale_y = rotate.scale_z = 1.0f;
   menu_display_rotate_matrix(&rotate, info);
   const struct menu_display_driver *backend = menu_display_get_driver();
   struct video_coords coords = {};
   coords.vertices = 4;
   coords.vertex = backend && backend->get_default_vertices ? backend->get_default_vertices() : NULL;
   coords.tex_coord = backend && backend->get_default_tex_coords ? backend->get_default_tex_coords() : NULL;
   coords.lut_tex_coord = coords.tex_coord;
   coords.color = colors;
   struct menu_display_draw_call draw = {};
   draw.x = x;
   // Callers count y from the top, the draw call from the bottom. On a screen 1080 high, an icon
   // of 100 at y 0 gets 1080 - 0 - 100 = 980.
   draw.y = (float)height - y - (float)size;
   draw.width = size;
   draw.height = size;
   draw.coords = &coords;
   draw.matrix_data = rotate.matrix;
   draw.texture = texture;
   draw.prim_type = MENU_DISPLAY_PRIM_TRIANGLESTRIP;
   draw.scale_factor = 1.0f;
   glui_backend_draw(&draw, info);
   glui_blend(info, false);
}

// Overwrites the position and pipeline of the caller's draw call; size, texture and colours must
// be set already, as glui_draw_full_screen does.
void glui_draw_background(struct menu_display_draw_call *draw, struct video_frame_info *info)
{
   glui_blend(info, true);
   draw->x = 0.0f;
   draw->y = 0.0f;
   draw->pipeline_id = 0;
   // Over running content the layer's opacity applies even without a
   // texture, so the game shows through.
   float alpha = info->core_running ? info->menu_framebuffer_opacity : info->menu_wallpaper_opacity;
   menu_display_draw_prepare(draw, info, info->core_running, alpha);
   glui_backend_draw(draw, info);
   glui_blend(info, false);
}

static void glui_draw_full_screen(struct video_frame_info *info, uintptr_t texture, const float *colors)
{
   struct video_coords coords = {};
   coords.vertices = 4;
   coords.color = colors;
   struct menu_display_draw_call draw = {};
   draw.width = info->width;
   draw.height = info->height;
   draw.coords = &coords;
   draw.texture = texture;
   draw.prim_type = MENU_DISPLAY_PRIM_TRIANGLESTRIP;
   glui_draw_background(&draw, info);
}

void glui_draw_messagebox(struct glui_handle *glui, struct video_frame_info *info, const char *text,
                          const float *colors, uint32_t text_color)
{
   if (!glui || !glui->font || !text)
      return;
   struct string_list *lines = string_split(text, "\n");
   if (!lines || !lines->size)
   {
      string_list_free(lines);
      return;
   }
   bool keyboard = menu_line_input_is_open();
   int width = (int)info->width;
   int height = (int)info->height;
   int count = (int)lines->size;
   // With a font size of 20 a line takes 24 pixels.
   int line_height = (int)(glui->font->size * 1.2);
   int centre = width / 2;
   // The middle of the first line, chosen so that the block is centred on half the height, or on a
   // quarter while the keyboard is open to leave room below. On a height of 1080, three lines of
   // 24 start at 540 - 24 = 516.
   int top = (keyboard ? height / 4 : height / 2) - (count - 1) * line_height / 2;

   // Finds the line with the most characters, the first one on a tie, so that only one line has to
   // be measured in pixels. In a proportional font another line may be slightly wider.
   size_t longest = 0, chars = 0;
   for (unsigned i = 0; i < lines->size; i++)
   {
      size_t n = utf8_length(lines->elems[i].data);
      if (n > chars)
      {
         chars = n;
         longest = i;
      }
   }
   const char *widest = lines->elems[longest].data;
   int measured = font_driver_get_message_width(glui->font, widest, (unsigned)strlen(widest));
   // A failed or empty measurement counts as width 0, leaving a box made of margins alone.
   double box = measured > 0 ? measured : 0;
   double margin = glui->margin;

   if (colors)
   {
      // The caller's colours stay untouched because glui_frame may use the same array for a second
      // box in the same frame.
      float opaque[16];
      memcpy(opaque, colors, sizeof(opaque));
      for (unsigned corner = 0; corner < 4; corner++)
         opaque[corner * 4 + 3] = 1.0f;
      // Two margins are added on each side of the text. Three lines of 24 with top 516 and margin
      // 10 give a box from 516 - 12 - 20 = 484 with height 72 + 40 = 112, which is centred on 540
      // like the text.
      menu_display_fill_rect(info, (int)(centre - box / 2 - 2 * margin), (int)(top - line_height / 2.0 - 2 * margin),
                             (unsigned)(box + 4 * margin), (unsigned)(count * line_height + 4 * margin), info->width,
                             info->height, opaque);
   }
   // Every line starts at the left edge of the widest one, so the block is centred but its lines
   // are left-aligned. A third of the font size lowers the text from the middle of its line.
   for (int i = 0; i < count && (text_color & 0xff); i++)
      menu_display_render_text(glui->font, lines->elems[i].data, info->width, info->height, (float)(centre - box / 2),
                               (float)(top + i * line_height) + glui->font->size / 3.0f, text_color,
                               MENU_TEXT_ALIGN_LEFT, false, 0.0f);
   // Drawn after the box and its text, so the keys lie on top where they overlap.
   if (keyboard)
   {
      const struct menu_osk_state *osk = menu_osk_get_ptr();
      menu_display_draw_osk(glui->font, info, glui->textures[GLUI_TEXTURE_KEY_HOVER], osk->grid, osk->ptr);
   }
   string_list_free(lines);
}

static void glui_bind_batch(struct font_handle *font, struct video_coord_array *batch)
{
   if (font && font->renderer && font->renderer->bind_block)
      font->renderer->bind_block(font->renderer_data, batch);
}

// The flush has to come before the unbinding, while the renderer still has the batch. Text drawn
// afterwards, such as the title, no longer goes into it.
static void glui_flush_batch(struct font_handle *font)
{
   if (font && font->renderer && font->renderer->flush)
      font->renderer->flush(font->renderer_data);
   glui_bind_batch(font, NULL);
}

// The tab bar of the top level: background, top line, the three icons
// and the marker under the selected one.
static void glui_draw_tab_bar(struct glui_handle *glui, struct video_frame_info *info, const float *tab_bar,
                              const float *accent, const float *grey)
{
   unsigned width = info->width, height = info->height;
   unsigned header = menu_display_get_header_height();
   // Stored in the handle because glui_draw_scrollbar subtracts it later in the same frame. A
   // density of 300 gives a bar of 100 pixels.
   glui->tabs_height = (unsigned)(menu_display_pixel_density() / 3.0f);
   unsigned top = height - glui->tabs_height;
   menu_display_fill_rect(info, 0, (int)top, width, glui->tabs_height, width, height, tab_bar);
   menu_display_fill_rect(info, 0, (int)top, width, 1, width, height, grey);
   // Integer division: a width of 1000 gives tabs of 333 and leaves one pixel over at the right.
   unsigned tab_width = width / 3;
   for (unsigned i = 0; i < 3; i++)
   {
      // Centres the icon in its tab: for tab 1 of width 333 and an icon of 100, x is 333 * 1.5 -
      // 50 = 449.5. The texture index relies on the three tab slots being consecutive and in the
      // order of glui_tab.
      float x = (float)((double)tab_width * (i + 0.5) - (double)(glui->icon_size / 2));
      glui_draw_icon(info, glui->icon_size, glui->textures[GLUI_TEXTURE_TAB_MAIN + i], x, (float)top, height,
                     glui->tab_selection == i ? accent : grey);
   }
   menu_display_fill_rect(info, (int)(glui->tab_selection * tab_width), (int)(height - header / 16), tab_width,
                          header / 16, width, height, accent);
}

// The title field: the level's title, then (with "menu_core_enable") the
// core's name and version after it in parentheses.
static void glui_title_text(const struct glui_handle *glui, unsigned width, char *field, size_t size)
{
   // Used without a test, since glui_frame has already returned when there are no settings.
   const struct settings *settings = config_get_ptr();
   char ticked[MENU_TICKER_OUTPUT_SIZE] = "";
   struct menu_ticker_request ticker = {};
   ticker.selected = true;
   ticker.type = (enum menu_ticker_type)settings->uints.menu_ticker_type;
   ticker.spacer = "   |   ";
   // Both passes write to this buffer, so the first result is copied to field before the second
   // pass starts.
   ticker.s = ticked;
   // Unsigned on purpose: a window narrower than its margins shows the
   // whole title, which the output buffer always holds.
   unsigned columns = (width - 2 * glui->margin) / (glui->glyph_width ? glui->glyph_width : 1);
   ticker.width = columns;
   ticker.idx = menu_ticker_slow_index;
   ticker.str = glui->title;
   menu_ticker_text(&ticker);
   strlcpy(field, ticked, size);
   if (!settings->bools.menu_core_enable)
      return;

   const struct system_record *system = runloop_system_info_ptr();
   const char *name = system ? system->info.core_name : NULL;
   const char *version = system ? system->info.core_version : NULL;
   char core[255];
   // Without a core name the translated text for no core stands in, and a missing version becomes
   // an empty string.
   snprintf(core, sizeof(core), "%s %s", !str_is_empty(name) ? name : msg_text_get(MSG_NO_CORE),
            version ? version : "");
   // Holds the longest case for the caller's 256-byte field: 255 characters of title, 254 of core
   // text, three for the space and parentheses, and the terminator make 513.
   char combined[640];
   snprintf(combined, sizeof(combined), "%s (%s)", field, core);
   ticker.width = columns - (unsigned)utf8_length(field) - 2;
   ticker.idx = menu_ticker_index;
   ticker.str = combined;
   ticked[0] = '\0';
   menu_ticker_text(&ticker);
   strlcpy(field, ticked, size < 255 ? size : 255);
}

static void glui_draw_scrollbar(const struct glui_handle *glui, struct video_frame_info *info, const float *grey)
{
   unsigned header = menu_display_get_header_height();
   // Computed in signed numbers, because header and tabs can exceed the height of a tiny window; a
   // negative area then counts as 0.
   int area = (int)info->height - (int)glui->tabs_height - (int)header;
   float visible = area > 0 ? (float)area : 0.0f;
   // No rows, no bar (and no 0 / 0).
   if (glui->content_height <= 0.0f || glui->content_height < visible)
      return;
   float width = (float)glui->scrollbar_width;
   // The bar takes the share of the area that the visible part has of the content, less one bar
   // width at each end. An area of 900 over content of 1800 with width 10 gives 450 - 20 = 430.
   float bar = visible * visible / glui->content_height - 2.0f * width;
   // Very long lists would shrink the bar to nothing or below, so it never gets shorter than it is
   // wide.
   if (bar < width)
      bar = width;
   // Scrolls in the same proportion: with a header of 100, scroll_y 900 puts that bar at 100 + 450
   // + 10 = 560. It ends at 990, ten pixels above the end of the area.
   float y = (float)header + visible * glui->scroll_y / glui->content_height + width;
   menu_display_fill_rect(info, (int)(info->width - 2 * glui->scrollbar_width), (int)y, glui->scrollbar_width,
                          (unsigned)bar, info->width, info->height, grey);
}

// The order of the steps decides what covers what, so moving a draw changes the picture. Missing
// data, frame info or settings leave the frame undrawn.
void glui_frame(void *data, struct video_frame_info *info)
{
   struct glui_handle *glui = (struct glui_handle *)data;
   const struct settings *settings = config_get_ptr();
   if (!glui || !info || !settings)
      return;
   unsigned width = info->width, height = info->height;
   unsigned header = menu_display_get_header_height();
   // A theme number the table does not know takes the first theme.
   unsigned index = info->materialui_color_theme < GLUI_THEME_COUNT ? info->materialui_color_theme : 0;
   const struct glui_theme *theme = &glui_themes[index];
   const float near_white_rgb[3] = GLUI_GREY(0.98f);
   const float grey_rgb[3] = GLUI_GREY(0.78f);
   const float black_rgb[3] = GLUI_GREY(0.0f);
   const float white_rgb[3] = GLUI_GREY(1.0f);
   float header_color[16], accent[16], highlight[16], tab_bar[16], over_content[16];
   float grey[16], near_white[16], shadow[16], dim[16], white[16];
   glui_corners(theme->header, info->menu_header_opacity, header_color);
   glui_corners(theme->highlight, 0.9f, highlight);
   glui_corners(theme->tab_bar, info->menu_footer_opacity, tab_bar);
   glui_corners(theme->over_content, 0.9f, over_content);
   glui_corners(grey_rgb, 0.9f, grey);
   glui_corners(near_white_rgb, 1.0f, near_white);
   glui_corners(black_rgb, 0.75f, dim);
   glui_corners(white_rgb, 1.0f, white);
   glui_corners(black_rgb, 0.2f, shadow);
   // The first two corners become transparent while the other two keep 0.2, which makes the shadow
   // fade instead of forming a flat strip.
   shadow[3] = shadow[7] = 0.0f;
   // Theme 6's accent is the near-white colour itself, and follows its
   // alpha when a wallpaper is drawn.
   bool accent_is_near_white = index == 6;
   glui_corners(theme->accent, 1.0f, accent);
   // A pointer and not a copy, so that the alpha written into near_white further down also reaches
   // the rows and the tab bar.
   const float *accent_color = accent_is_near_white ? near_white : accent;

   video_driver_set_viewport(width, height, true, false);

   const struct menu_display_driver *backend = menu_display_get_driver();
   bool under_drawn = false;
   // The screen is cleared only when no core runs; over content a tinted layer is laid on the
   // picture instead.
   if (!info->core_running)
   {
      float clear[4] = {theme->clear[0], theme->clear[1], theme->clear[2], 0.75f};
      if (backend && backend->clear_color)
         backend->clear_color(clear, info);
      if (glui->wallpaper_texture)
      {
         // near_white also colours the mouse pointer, which therefore takes on the wallpaper's
         // opacity.
         for (unsigned corner = 0; corner < 4; corner++)
            near_white[corner * 4 + 3] = info->menu_wallpaper_opacity;
         glui_draw_full_screen(info, glui->wallpaper_texture, near_white);
         under_drawn = true;
      }
   }
   else
   {
      glui_draw_full_screen(info, menu_display_white_texture(), over_content);
      under_drawn = true;
   }
   // Only the first theme changes its highlight here: translucent over a wallpaper or content,
   // solid over the plain clear colour. The other themes keep 0.9.
   if (index == 0)
      for (unsigned corner = 0; corner < 4; corner++)
         highlight[corner * 4 + 3] = under_drawn ? 0.75f : 1.0f;

   struct file_list *list = menu_selection_list();
   size_t selection = menu_state_get_ptr()->selection;
   // The selection can lie past the end, as with an empty list, and a row may have no node; in
   // both cases no highlight is drawn.
   const struct glui_node *selected =
      list && selection < list->size ? (const struct glui_node *)list->entries[selection].user_data : NULL;
   // Row positions count from the top of the list, so the header is added and the scroll offset
   // taken off: header 100, scroll 240 and y 300 give 160. It is drawn before the rows so that
   // their text stays on top.
   if (selected)
      menu_display_fill_rect(info, 0, (int)((float)header - glui->scroll_y + selected->y), width,
                             (unsigned)(int)selected->line_height, width, height, highlight);

   // The batches must be bound before any row is drawn and flushed before the header, or the text
   // of rows scrolled under the header would appear on top of it.
   glui_bind_batch(glui->font, &glui->glyph_batch);
   glui_bind_batch(glui->font_small, &glui->glyph_batch_small);
   if (menu_animation_running())
      glui_render_menu_list(info, glui, width, height, theme->entry_text, accent_color, theme->sublabel_text);
   glui_flush_batch(glui->font);
   glui_flush_batch(glui->font_small);
   menu_animation_control(MENU_ANIMATION_CTL_SET_ACTIVE);

   menu_display_fill_rect(info, 0, 0, width, header, width, height, header_color);
   // Below the top level there is no tab bar, and the 0 lets the scrollbar use the full height. At
   // the top level glui_draw_tab_bar sets the height again.
   glui->tabs_height = 0;
   if (menu_stack_size() == 1)
      glui_draw_tab_bar(glui, info, tab_bar, accent_color, grey);
   menu_display_fill_rect(info, 0, (int)header, width, glui->shadow_height, width, height, shadow);

   float title_x = (float)glui->margin;
   // On deeper levels the back icon takes the left end of the header and the title starts right
   // after it.
   if (menu_entries_control(ENTRIES_REQ_STACK_IS_DEEP, NULL))
   {
      glui_draw_icon(info, glui->icon_size, glui->textures[GLUI_TEXTURE_BACK], 0.0f, 0.0f, height, white);
      title_x = (float)glui->icon_size;
   }
   char title[256];
   glui_title_text(glui, width, title, sizeof(title));
   if (glui->font && (theme->title_text & 0xff))
      menu_display_render_text(glui->font, title, width, height, title_x, (float)(header / 2) + glui->font->size / 3.0f,
                               theme->title_text, MENU_TEXT_ALIGN_LEFT, false, 0.0f);

   // Has to follow the tab bar step, which settles tabs_height for this frame.
   glui_draw_scrollbar(glui, info, grey);

   if (menu_line_input_is_open())
   {
      menu_display_fill_rect(info, 0, 0, width, height, width, height, dim);
      char typed[255] = "";
      char message[255];
      // A secret's typed text shows as one "*" a character.
      menu_line_input_shown_text(typed, sizeof(typed));
      // The newline makes glui_draw_messagebox put the typed text on a line of its own under the
      // title. Longer input is cut to 254 characters.
      snprintf(message, sizeof(message), "%s\n%s", menu_line_input_get_ptr()->title, typed);
      glui_draw_messagebox(glui, info, message, over_content, theme->entry_text);
   }
   char box[GLUI_BOX_MESSAGE_MAX];
   // Taking the text marks it as shown, so a box lasts one frame unless glui_render_messagebox
   // stores it again. Drawing from the local copy lets the main thread free its text meanwhile.
   if (glui_box_message_take(glui, box, sizeof(box)) && *box)
   {
      menu_display_fill_rect(info, 0, 0, width, height, width, height, dim);
      glui_draw_messagebox(glui, info, box, over_content, theme->entry_text);
   }

   // Drawn after all the boxes so that nothing in the menu hides it.
   if (glui->cursor_visible)
      menu_display_draw_pointer(info, glui->textures[GLUI_TEXTURE_POINTER], glui->cursor_size,
                                menu_input_driver_state(INPUT_DEVICE_MOUSE_SCREEN, 0, INPUT_MOUSE_X),
                                menu_input_driver_state(INPUT_DEVICE_MOUSE_SCREEN, 0, INPUT_MOUSE_Y), width, height,
                                near_white);

   if (backend && backend->restore_clear_color)
      backend->restore_clear_color();
   video_driver_set_viewport(width, height, false, true);
}
