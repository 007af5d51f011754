/*
 * Sizes and places the menu's rows in pixels and keeps the vertical scroll offset. glui_layout
 * derives fonts, margins and bar heights from the display density; glui_compute_entries_box then
 * gives the rows' nodes a top and a height and stores the sum in content_height. glui_render
 * repeats that pass when need_compute is set, spends the pointer's drag and clamps scroll_y last.
 * The navigation handlers aim scroll_y at the selected row, and glui_row_at turns a screen y back
 * into a row by the same boxes.
 */
#include "menu/drivers/glui.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "config/configuration.h"
#include "gfx/font_driver.h"
#include "input/input_driver.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/string/word_wrap.h"
#include "menu/menu_animation.h"
#include "menu/menu_display.h"
#include "menu/menu_entries.h"
#include "menu/menu_input.h"
#include "path_asset_dirs.h"

// Null for an entry that never got a node, so callers test the result. i must be below list->size.
static struct glui_node *glui_row_node(const struct file_list *list, size_t i)
{
   return (struct glui_node *)list->entries[i].user_data;
}

// A font's measured width of one character, or fallback when it measures
// nothing; never below 1, since every width in characters divides by it.
static unsigned glui_measured_glyph(struct font_handle *font, const char *glyph, int fallback)
{
   int measured = font ? font_driver_get_message_width(font, glyph, 1) : 0;
   int width = measured > 0 ? measured : fallback;
   return width > 0 ? (unsigned)width : 1u;
}

// The font kind of menu_display_load_font: glui's own file, or, when that
// is missing, the video driver's default font (a system font, else the
// built-in bitmap font), said once.
static unsigned glui_font_kind(void)
{
   char path[PATH_MAX_LENGTH];
   path_application_special_dir(path, sizeof(path), APPLICATION_SPECIAL_DIR_ASSETS_GLUI_FONT);
   // The kind is the directory id plus one, which leaves 0 free for the default font.
   if (file_stream_exists(path))
      return APPLICATION_SPECIAL_DIR_ASSETS_GLUI_FONT + 1;
   log_warn("[GLUI] Font missing: %s; the default font draws the text\n", path);
   return 0;
}

void glui_layout(struct glui_handle *glui, bool)
{
   // The sizes are fractions of the density, cut to whole pixels. At 288 the fonts are 32 and 24,
   // scrollbar and shadow 8, the margin 32, and icons, tab bar and header 96.
   float d = menu_display_pixel_density();
   int font_size = (int)(d / 9.0f);
   int small_size = (int)(d / 12.0f);
   glui->shadow_height = glui->scrollbar_width = (unsigned)(d / 36.0f);
   glui->tabs_height = glui->icon_size = (unsigned)(d / 3.0f);
   glui->margin = (unsigned)(d / 9.0f);
   menu_display_set_header_height((unsigned)(d / 3.0f));

   // A reset without a destroy first must not leak the fonts it replaces.
   font_driver_free(glui->font);
   font_driver_free(glui->font_small);
   unsigned font_kind = glui_font_kind();
   glui->font = menu_display_load_font(font_kind, (float)font_size);
   glui->font_small = menu_display_load_font(font_kind, (float)small_size);
   // Measured after loading, as it needs the new fonts. The fallback is three quarters of the font
   // size: 24 for a font of 32.
   glui->glyph_width = glui_measured_glyph(glui->font, "a", font_size * 3 / 4);
   glui->glyph_width_small = glui_measured_glyph(glui->font_small, "t", small_size * 3 / 4);
}

// The range test comes before the array access, and an icon whose texture is 0 does not count, so
// text is not moved aside for a picture that cannot be drawn.
bool glui_row_has_icon(const struct glui_handle *glui, const struct glui_node *node)
{
   return node->has_icon && node->icon >= 0 && node->icon < GLUI_TEXTURE_LAST && glui->textures[node->icon];
}

int glui_columns(int pixels, unsigned glyph_width)
{
   // The divisor is cast to int so that negative pixels stay negative and end up as 1 column. 500
   // pixels at 18 a glyph give 27.
   int columns = pixels / (int)(glyph_width ? glyph_width : 1);
   return columns > 1 ? columns : 1;
}

// The widest line of text as font measures it; 0 when it does not.
static int glui_widest_line(struct font_handle *font, const char *text)
{
   int widest = 0;
   for (const char *line = text; *line;)
   {
      const char *end = strchr(line, '\n');
      size_t length = end ? (size_t)(end - line) : strlen(line);
      int width = font_driver_get_message_width(font, line, (unsigned)length);
      // A width that cannot be measured yields 0, which makes glui_wrapped_lines accept the wrap
      // it has.
      if (width < 0)
         return 0;
      widest = width > widest ? width : widest;
      line += length + (end ? 1 : 0);
   }
   return widest;
}

// Wraps text in place and returns its number of lines, 0 for empty text. The box pass needs the
// count, the drawing needs the wrapped text.
unsigned glui_wrapped_lines(struct font_handle *font, char *text, int pixels, unsigned glyph_width)
{
   if (str_is_empty(text))
      return 0;
   // Most letters are wider than the glyph measured for the columns: a
   // line the font draws wider than pixels is wrapped again, narrower.
   std::string original = text;
   int columns = glui_columns(pixels, glyph_width);
   word_wrap(text, original.c_str(), columns, true);
   for (int tries = 0; tries < 8 && columns > 1; tries++)
   {
      int widest = font ? glui_widest_line(font, text) : 0;
      if (widest <= pixels)
         break;
      // Shrinks the columns by the overshoot: 27 columns drawn 600 wide in 500 pixels become 22.
      // The product is taken in 64 bits so that it does not overflow. After eight tries, or at one
      // column, the last wrap stands.
      int fewer = (int)((int64_t)columns * pixels / widest);
      columns = fewer < columns ? (fewer > 1 ? fewer : 1) : columns - 1;
      // Starts from the untouched copy, since text already holds the line breaks of the wider
      // wrap.
      word_wrap(text, original.c_str(), columns, true);
   }
   unsigned lines = 1;
   for (const char *p = text; *p; p++)
      lines += *p == '\n';
   return lines;
}

// Node tops count from the start of the list, not of the screen, so scrolling needs no new pass.
// Run it after glui_layout, whose fonts, margin and glyph width it uses.
void glui_compute_entries_box(struct glui_handle *glui, unsigned width)
{
   struct file_list *list = menu_selection_list();
   float base = menu_display_pixel_density() / 3.0f;
   float font_size = glui->font ? glui->font->size : 0.0f;
   int usable = (int)width - 2 * (int)glui->margin;
   float sum = 0.0f;
   for (size_t i = 0; list && i < list->size; i++)
   {
      struct glui_node *node = glui_row_node(list, i);
      // A row whose node could not be made has no box: it takes no height.
      if (!node)
         continue;
      struct menu_entry_view view = {};
      menu_entry_fill(&view, i, NULL, false);
      int offset = glui_row_has_icon(glui, node) ? (int)glui->icon_size : 0;
      unsigned lines = glui_wrapped_lines(glui->font_small, view.sublabel, usable - offset, glui->glyph_width_small);
      menu_entry_release(&view);
      node->y = sum;
      // A third of the density plus one font height for each sublabel line: at density 288 and
      // font 32, two lines give 96 + 64 = 160.
      node->line_height = base + font_size * (float)lines;
      sum += node->line_height;
   }
   glui->content_height = sum;
}

// The offset that puts the selected row half a screen below the header. Ten rows of 96 before it
// on a screen 720 high give 960 - 360 = 600. Rows near the start give 0; the far end is left to
// glui_clamp_scroll.
float glui_get_scroll(const struct glui_handle *glui)
{
   (void)glui;
   unsigned width = 0, height = 0;
   video_driver_get_size(&width, &height);
   float half = (float)(height / 2);
   struct file_list *list = menu_selection_list();
   size_t selection = menu_state_get_ptr()->selection;
   float sum = 0.0f;
   for (size_t i = 0; list && i < selection && i < list->size; i++)
   {
      const struct glui_node *node = glui_row_node(list, i);
      if (node)
         sum += node->line_height;
   }
   return sum < half ? 0.0f : sum - half;
}

// The animation gets a pointer to scroll_y and moves it over time, so glui must outlive it.
static void glui_scroll_to(struct glui_handle *glui, float target)
{
   struct menu_tween_request request = {};
   request.easing = EASING_IN_OUT_QUAD;
   request.tag = MENU_TWEEN_TAG_NONE;
   request.duration = 166.0f;
   request.target_value = target;
   request.subject = &glui->scroll_y;
   menu_tween_push(&request);
}

void glui_navigation_set(void *data, bool scroll)
{
   struct glui_handle *glui = (struct glui_handle *)data;
   if (!glui)
      return;
   float target = glui_get_scroll(glui);
   if (scroll)
      glui_scroll_to(glui, target);
}

void glui_navigation_set_last(void *data)
{
   struct glui_handle *glui = (struct glui_handle *)data;
   if (glui)
      glui_scroll_to(glui, glui_get_scroll(glui));
}

void glui_navigation_letter(void *data, size_t *)
{
   glui_navigation_set_last(data);
}

void glui_list_set_selection(void *data, struct file_list *)
{
   glui_navigation_set_last(data);
}

void glui_navigation_clear(void *data, bool)
{
   struct glui_handle *glui = (struct glui_handle *)data;
   if (!glui)
      return;
   size_t start = 0;
   menu_entries_control(ENTRIES_REQ_SET_START, &start);
   glui->scroll_y = 0.0f;
}

int glui_populate_entries(void *data, const char *, const char *, unsigned)
{
   struct glui_handle *glui = (struct glui_handle *)data;
   if (!glui)
      return 0;
   glui->title[0] = '\0';
   menu_current_title(glui->title, sizeof(glui->title));
   glui->need_compute = true;
   // Set directly, without animation, from the heights known so far; the box pass waits for the
   // next glui_render.
   glui->scroll_y = glui_get_scroll(glui);
   return 0;
}

// The row under a screen y, or -1. Both edges are excluded: with a header of 96, no scroll and
// rows of 96, y 192 hits nothing and 193 hits row 1.
int glui_row_at(const struct glui_handle *glui, int y)
{
   struct file_list *list = menu_selection_list();
   float top = (float)menu_display_get_header_height() - glui->scroll_y;
   int found = -1;
   for (size_t i = 0; list && i < list->size; i++)
   {
      const struct glui_node *node = glui_row_node(list, i);
      if (node && (float)y > top + node->y && (float)y < top + node->y + node->line_height)
         found = (int)i;
   }
   return found;
}

// Keeps the list inside its area: never above the first row, never past
// the point where the last row ends at the tab bar, and still when it fits.
static void glui_clamp_scroll(struct glui_handle *glui, unsigned height, unsigned header)
{
   if (glui->scroll_y < 0.0f)
      glui->scroll_y = 0.0f;
   // A list of 2000 pixels on a screen 720 high, with header and tab bar of 96 each, can scroll 96
   // + 1280 + 96 = 1472.
   float over = (float)header + (glui->content_height - (float)height) + (float)glui->tabs_height;
   float limit = over > 0.0f ? (float)(unsigned)over : 0.0f;
   if (glui->scroll_y > limit)
      glui->scroll_y = limit;
   // Signed, so bars taller than the screen give an area of 0 instead of a huge unsigned number.
   int area = (int)height - (int)glui->tabs_height - (int)header;
   if (glui->content_height < (float)(area > 0 ? area : 0))
      glui->scroll_y = 0.0f;
}

void glui_render(void *data, bool)
{
   struct glui_handle *glui = (struct glui_handle *)data;
   const struct settings *settings = config_get_ptr();
   if (!glui || !settings)
      return;
   unsigned width = 0, height = 0;
   video_driver_get_size(&width, &height);
   // Comes before the hit tests and the clamp, which both read the heights it renews.
   if (glui->need_compute)
   {
      if (glui->font)
         glui_compute_entries_box(glui, width);
      glui->need_compute = false;
   }
   menu_display_set_width(width);
   menu_display_set_height(height);
   unsigned header = menu_display_get_header_height();

   if (settings->bools.menu_pointer_enable)
   {
      int hovered = glui_row_at(glui, menu_pointer_state_get_ptr()->y);
      // With no row under the pointer, the stored index stays as it was.
      if (hovered >= 0)
      {
         unsigned ptr = (unsigned)hovered;
         menu_pointer_state_control(MENU_POINTER_SET_TOUCH_PTR, &ptr);
      }
      // The drag feeds the acceleration; each render spends it and keeps
      // 96 % of it, so the list coasts to a stop after the finger lifts.
      float accel = 0.0f;
      menu_pointer_state_control(MENU_POINTER_GET_ACCEL, &accel);
      glui->scroll_y -= accel;
      float kept = (float)((double)accel * 0.96);
      menu_pointer_state_control(MENU_POINTER_SET_ACCEL, &kept);
   }
   if (settings->bools.menu_mouse_enable)
   {
      int hovered = glui_row_at(glui, menu_input_driver_state(INPUT_DEVICE_MOUSE_SCREEN, 0, INPUT_MOUSE_Y));
      if (hovered >= 0)
      {
         unsigned ptr = (unsigned)hovered;
         menu_pointer_state_control(MENU_POINTER_SET_PTR, &ptr);
      }
   }

   // After the drag, so that a move past either end is caught in the same frame.
   glui_clamp_scroll(glui, height, header);
   // The whole list is laid out and scrolled by pixels.
   size_t start = 0;
   menu_entries_control(ENTRIES_REQ_SET_START, &start);
}
