/*
 * Draws the scrolled rows of the menu. glui_render_menu_list walks the selection list, places rows
 * by adding up their node heights, leaves out those off the screen and prepares label and value
 * for the rest. glui_render_entry then shows the value as text, as a switch picture or not at all,
 * and shares the width between value and label. Both read the node heights and scroll_y, so
 * glui_render has to bring these up to date before drawing.
 */
#include "menu/drivers/glui.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "gfx/font_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_animation.h"
#include "menu/menu_display.h"
#include "menu/menu_entries.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

// Value texts that only say what kind of file a row is: the icon shows that.
static bool glui_value_never_printed(enum msg_file_type type)
{
   switch (type)
   {
      case FILE_TYPE_PLAIN:
      case FILE_TYPE_DIRECTORY:
      case FILE_TYPE_CORE:
      case FILE_TYPE_IN_ARCHIVE:
      case FILE_TYPE_IMAGE:
      case FILE_TYPE_DATABASE:
      case FILE_TYPE_CURSOR:
      case FILE_TYPE_MOVIE:
      case FILE_TYPE_MUSIC:
      case FILE_TYPE_PARENT_DIRECTORY:
      case FILE_TYPE_ARCHIVE:
         return true;
      default:
         return false;
   }
}

enum glui_switch
{
   GLUI_SWITCH_NONE = 0,
   GLUI_SWITCH_OFF,
   GLUI_SWITCH_ON
};

// Both the identifiers and the user's language's "ON" and "OFF" count.
static enum glui_switch glui_switch_of(const char *value)
{
   // Whole strings must match, so a longer value that merely contains "ON" stays text. value must
   // not be null; the caller passes "" instead.
   if (!strcmp(value, msg_text_get(MSG_SWITCH_DISABLED)) || !strcmp(value, msg_text_get(MSG_OFF)))
      return GLUI_SWITCH_OFF;
   if (!strcmp(value, msg_text_get(MSG_SWITCH_ENABLED)) || !strcmp(value, msg_text_get(MSG_ON)))
      return GLUI_SWITCH_ON;
   return GLUI_SWITCH_NONE;
}

// Given both to the ticker and to the width fitting, so that both reckon with the same gap.
#define GLUI_TICKER_SPACER "   |   "

// width counts characters, not bytes. No buffer size is passed on, so out must have
// MENU_TICKER_OUTPUT_SIZE bytes, as both callers' fields do.
static void glui_tick(char *out, unsigned width, uint64_t index, bool selected, const char *text)
{
   const struct settings *settings = config_get_ptr();
   struct menu_ticker_request ticker = {};
   ticker.s = out;
   ticker.width = width;
   ticker.idx = index;
   ticker.type = (enum menu_ticker_type)(settings ? settings->uints.menu_ticker_type : 0);
   ticker.spacer = GLUI_TICKER_SPACER;
   ticker.selected = selected;
   ticker.str = text;
   menu_ticker_text(&ticker);
}

// y is the top of the row on the screen, with the scroll already taken off. The value is laid out
// before the label because its drawn width decides how much room the label gets.
void glui_render_entry(struct glui_handle *glui, struct video_frame_info *info, const struct glui_node *node, size_t i,
                       int y, unsigned width, unsigned height, uint64_t index, uint32_t text_color, bool selected,
                       const char *label, const char *value, const float *accent, uint32_t sublabel_color)
{
   const char *shown = value ? value : "";
   unsigned chars = (unsigned)utf8_length(shown);
   unsigned usable = width - 2 * glui->margin;
   // The file type is recognised from the value text by its hash. It decides whether that text is
   // printed and can supply an icon below.
   enum msg_file_type type = msg_file_type_from_hash(msg_hash_djb2(shown));
   float d = menu_display_pixel_density();
   struct menu_entry_view view = {};
   menu_entry_fill(&view, i, NULL, true);

   enum glui_switch state = glui_switch_of(shown);
   uintptr_t switch_texture = 0;
   bool printed = !glui_value_never_printed(type);
   if (state != GLUI_SWITCH_NONE)
   {
      switch_texture = glui->textures[state == GLUI_SWITCH_ON ? GLUI_TEXTURE_SWITCH_ON : GLUI_TEXTURE_SWITCH_OFF];
      // If the switch picture is not loaded, the word itself is printed, so the state stays
      // visible.
      printed = !switch_texture;
   }

   // The node's icon goes first. Without one, image and archive rows can still get a picture by
   // their value.
   uintptr_t icon = 0;
   if (node->has_icon && node->icon >= 0 && node->icon < GLUI_TEXTURE_LAST)
      icon = glui->textures[node->icon];
   else if (type == FILE_TYPE_IMAGE)
      icon = glui->textures[GLUI_TEXTURE_IMAGE];
   else if (type == FILE_TYPE_ARCHIVE)
      icon = glui->textures[GLUI_TEXTURE_ARCHIVE];
   unsigned offset = icon ? glui->icon_size : 0;

   // At least 1, as it divides below. With 656 usable pixels and a glyph of 24, a value of 20
   // characters would take 480, more than 328, so it is cut to 13.
   unsigned glyph = glui->glyph_width ? glui->glyph_width : 1;
   // The value never takes more than half the usable width.
   if (glyph * chars > usable / 2)
      chars = (usable / 2) / glyph;
   chars = menu_ticker_fit_width(glui->font, shown, chars, GLUI_TICKER_SPACER, (float)(usable / 2));
   char label_field[MENU_TICKER_OUTPUT_SIZE] = "";
   char value_field[MENU_TICKER_OUTPUT_SIZE] = "";
   glui_tick(value_field, chars, index, selected, shown);
   // The label ends a little before the value or the switch. Its width in
   // characters, ticker output included, holds whatever the unsigned
   // arithmetic gives: a narrow row measures the whole label.
   int value_width = switch_texture ? (int)glui->icon_size : 0;
   // Measures the ticker's output, which is what gets drawn, and not the full value.
   if (printed && !switch_texture && glui->font)
      value_width = font_driver_get_message_width(glui->font, value_field, (unsigned)strlen(value_field));
   // With 656 usable pixels, an icon of 96, a value 120 wide and a glyph of 24, the label has 416
   // pixels.
   float label_room = (float)usable - (float)offset - (float)(value_width > 0 ? value_width : 0) - (float)glyph;
   glui_tick(label_field,
             menu_ticker_fit_width(glui->font, label, usable / glyph - chars - 2, GLUI_TICKER_SPACER, label_room),
             index, selected, label);

   // The main font is tested too, because its size sets how far the sublabel sits below the label.
   if (!str_is_empty(view.sublabel) && glui->font)
   {
      // The view's copy is ours to wrap in place.
      glui_wrapped_lines(glui->font_small, view.sublabel, (int)usable - (int)offset, glui->glyph_width_small);
      if (sublabel_color & 0xff)
         menu_display_render_text(glui->font_small, view.sublabel, width, height, (float)(glui->margin + offset),
                                  (float)y + d * 0.25f + glui->font->size, sublabel_color, MENU_TEXT_ALIGN_LEFT, false,
                                  0.0f);
   }
   // A colour whose low byte is 0 draws no text.
   if (text_color & 0xff)
      menu_display_render_text(glui->font, label_field, width, height, (float)(glui->margin + offset),
                               (float)y + d * 0.2f, text_color, MENU_TEXT_ALIGN_LEFT, false, 0.0f);
   if (printed && (text_color & 0xff))
      menu_display_render_text(glui->font, value_field, width, height, (float)(width - glui->margin),
                               (float)y + d * 0.2f, text_color, MENU_TEXT_ALIGN_RIGHT, false, 0.0f);

   // Centred in a third of the density, the height of a row without a sublabel, so the icon stays
   // beside the label when the row grows. At density 288 and icon size 96 the offset is 48 - 48 =
   // 0.
   float icon_y = (float)y + d / 6.0f - (float)(glui->icon_size / 2);
   if (icon)
      glui_draw_icon(info, glui->icon_size, icon, 0.0f, icon_y, height, accent);
   // The switch stands at the right margin in place of the value, in the accent colour when on and
   // white when off.
   if (switch_texture)
   {
      static const float white[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
      glui_draw_icon(info, glui->icon_size, switch_texture, (float)(width - glui->margin - glui->icon_size), icon_y,
                     height, state == GLUI_SWITCH_ON ? accent : white);
   }
   menu_entry_release(&view);
}

void glui_render_menu_list(struct video_frame_info *info, struct glui_handle *glui, unsigned width, unsigned height,
                           uint32_t text_color, const float *accent, uint32_t sublabel_color)
{
   glui->glyph_batch.coords.vertices = 0;
   glui->glyph_batch_small.coords.vertices = 0;
   struct file_list *list = menu_selection_list();
   size_t selection = menu_state_get_ptr()->selection;
   float header = (float)menu_display_get_header_height();
   float sum = 0.0f;
   for (size_t i = 0; list && i < list->size; i++)
   {
      const struct glui_node *node = (const struct glui_node *)list->entries[i].user_data;
      // A row without a node has no box to draw into.
      if (!node)
         continue;
      int y = (int)(header - glui->scroll_y + sum);
      // Added before the visibility tests, so a row that is not drawn still pushes the next ones
      // down. After the box pass the sum matches node->y, which glui_row_at uses for hits.
      sum += node->line_height;
      // Rows after one above the screen may be visible, so the walk goes on; after one that starts
      // below the bottom none can be, so it ends.
      if (y + (int)node->line_height < 0)
         continue;
      if (y > (int)height)
         break;

      struct menu_entry_view view = {};
      menu_entry_fill(&view, i, NULL, true);
      // A private copy, since masking overwrites it; longer values are cut to 254 bytes.
      char value[255];
      strlcpy(value, view.value ? view.value : "", sizeof(value));
      // Every secret setting, not only the achievements password, shows
      // one "*" a byte.
      if (*value && menu_entry_is_secret(&view))
         memset(value, '*', strlen(value));
      // This loop has to free the label; a null one is drawn as empty text.
      char *label = menu_entry_copy_rich_label(&view);
      glui_render_entry(glui, info, node, i, y, width, height, menu_ticker_index, text_color, i == selection,
                        label ? label : "", value, accent, sublabel_color);
      menu_entry_release(&view);
      free(label);
   }
}
