/*
 * Draws one menu level's column of entries. xmb_draw_list picks the range of rows, fills a
 * temporary view of each and hands it with the row's node to xmb_draw_entry, which skips rows off
 * the output and then draws sublabel, label, value and icons. The view supplies the words, while
 * the node supplies the position, zoom and alpha that animations change. Text starts from a width
 * in characters, which is then fitted to the room left on the row. Rows go from top to bottom, so
 * the first one below the output ends the walk.
 */
#include "menu/drivers/xmb_entries.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/string/word_wrap.h"
#include "menu/drivers/xmb.h"
#include "menu/drivers/xmb_draw.h"
#include "menu/drivers/xmb_thumbnail.h"
#include "menu/menu_animation.h"
#include "menu/menu_display.h"
#include "menu/menu_entries.h"
#include "messages/msg_hash.h"

#define XMB_TICKER_SPACER "   |   "

// Entry types this drawing code treats specially. Both dropdown bounds belong to the range.
enum
{
   XMB_TYPE_PLAYLIST_ENTRY = 8,
   XMB_TYPE_DROPDOWN_FIRST = 112,
   XMB_TYPE_DROPDOWN_LAST = 123
};

// Values that only say what kind of entry it is: the icon says it already.
static const char *const xmb_silent_values[] = {
   "...",   "(PRESET)", "(SHADER)", "(COMP)",  "(CORE)", "(MOVIE)", "(MUSIC)",
   "(DIR)", "(RDB)",    "(CURSOR)", "(CFILE)", "(FILE)", "(IMAGE)",
};

// The switch icon a value shows (0 for none) and whether its text is drawn:
// "on.png" or "off.png" for the switch words, the text when that icon is
// not loaded.
static uintptr_t xmb_value_switch(const struct xmb_handle *xmb, const char *value, bool *draw_text)
{
   // 0 means no switch word was found. The value has to match the text from msg_text_get exactly.
   unsigned icon = 0;
   if (str_equal(value, msg_text_get(MSG_DISABLED)) || str_equal(value, msg_text_get(MSG_OFF)))
      icon = XMB_TEXTURE_SWITCH_OFF;
   else if (str_equal(value, msg_text_get(MSG_ENABLED)) || str_equal(value, msg_text_get(MSG_ON)))
      icon = XMB_TEXTURE_SWITCH_ON;
   if (icon)
   {
      *draw_text = !xmb->icons[icon];
      // A texture that isn't loaded is 0, so the caller gets no icon and draw_text is true, which
      // keeps the setting readable.
      return xmb->icons[icon];
   }
   *draw_text = !str_is_empty(value);
   for (const char *silent : xmb_silent_values)
      if (*draw_text && str_equal(value, silent))
         *draw_text = false;
   return 0;
}

// The label's width in characters: narrower while pictures share the row.
static unsigned xmb_label_width(const struct xmb_handle *xmb, bool value_empty)
{
   // A row with a value gets this width whether or not pictures are shown.
   if (!value_empty)
      return (unsigned)(35.0f * xmb_scale_mods[0]);
   const struct settings *settings = config_get_ptr();
   bool right = xmb->thumbnail_texture && xmb_thumbnail_is_on('R');
   bool left =
      xmb->left_thumbnail_texture && settings && settings->bools.xmb_vertical_thumbnails && xmb_thumbnail_is_on('L');
   // With scale modifiers of 1, one picture or a small layout gives 40 characters, and a large
   // layout without pictures gives 70. The left picture counts only while vertical thumbnails are
   // on.
   if (xmb->state_thumbnail_texture || !xmb->large_layout || right || left)
      return (unsigned)(40.0f * xmb_scale_mods[1]);
   return (unsigned)(70.0f * xmb_scale_mods[2]);
}


// Only the scale is filled in, so the icon grows or shrinks without turning. The matrix lives in
// this call's local request, which outlasts the draw.
static void xmb_draw_entry_icon(struct video_frame_info *video_info, const struct xmb_handle *xmb, uintptr_t texture,
                                float x, float y, float zoom, unsigned width, unsigned height)
{
   struct menu_display_rotate_request rotate = {};
   rotate.scale_enable = true;
   rotate.scale_x = zoom;
   rotate.scale_y = zoom;
   rotate.scale_z = 1.0f;
   menu_display_rotate_matrix(&rotate, video_info);
   xmb_draw_icon(video_info, xmb->icon_size, rotate.matrix, texture, x, y, width, height, zoom, xmb->shadow_offset);
}

// One entry; -1 once it lies below the output (the walk stops there).
static int xmb_draw_entry(struct video_frame_info *video_info, struct xmb_handle *xmb, const struct xmb_node *node,
                          const struct xmb_node *core_node, struct menu_entry_view *entry, size_t i, size_t current,
                          unsigned width, unsigned height)
{
   if (!node)
      return 0;
   float half = (float)xmb->icon_size / 2.0f;
   float icon_y = xmb->screen_top + node->y + half;
   // Skips a row whose top edge is above the output. xmb_visible_range still counts such a row
   // while its bottom edge shows, so this test is the stricter one.
   if (icon_y < half)
      return 0;
   if (icon_y > (float)height + (float)xmb->icon_size)
      return -1;
   float icon_x = node->x + xmb->screen_left + xmb->spacing_horizontal - half;
   // Returns 0 rather than -1, because rows have their own x and the next one may still be in
   // view.
   if (icon_x < -half || icon_x > (float)width)
      return 0;

   // A playlist entry shows its file's base name without the extension, so /roms/Game One.zip
   // reads Game One. Only the temporary view changes; if the copy fails it keeps the full path.
   if (entry->type == XMB_TYPE_PLAYLIST_ENTRY && !str_is_empty(entry->path))
   {
      char name[PATH_MAX_LENGTH] = "";
      path_copy_base_noext(name, entry->path, sizeof(name));
      if (name[0])
      {
         char *copy = strdup(name);
         if (copy)
         {
            free(entry->path);
            entry->path = copy;
         }
      }
   }

   const char *value = entry->value ? entry->value : "";
   bool draw_value = false;
   uintptr_t switch_icon = xmb_value_switch(xmb, value, &draw_value);
   unsigned label_width = xmb_label_width(xmb, !value[0]);
   bool selected = i == current;

   float text_x = node->x + xmb->screen_left + xmb->spacing_horizontal + xmb->label_left;
   // The label ends before the value's column (a switch stands a little
   // left of it), or else before the screen's right margin.
   float label_room = (float)width - xmb->screen_left - text_x;
   // Leaves half a font size before the value's column: a setting_left of 600 and a font size of
   // 32 give 584.
   if (value[0])
      label_room = xmb->setting_left - xmb->font_size / 2.0f;
   // The switch's x lies label_left - half to the left of where value text would start, so the
   // label gives up that much more.
   if (switch_icon)
      label_room -= xmb->label_left - half;
   char label[MENU_TICKER_OUTPUT_SIZE] = "";
   if (!str_is_empty(entry->path))
   {
      char *rich = menu_entry_copy_rich_label(entry);
      // label_width counts characters while label_room is a distance on screen; the result is the
      // character count used for the ticker.
      label_width = menu_ticker_fit_width(xmb->font, rich, label_width, XMB_TICKER_SPACER, label_room);
      menu_ticker_field(label, rich, label_width, selected, XMB_TICKER_SPACER);
      free(rich);
   }

   float label_offset = xmb->label_top;
   // Only the selected row shows its sublabel, and only on outputs of at least 321 by 241. Its
   // label moves up to make room: with a label_top of 10, the label is drawn at -10 and the
   // sublabel at 35 from the row's position.
   if (selected && width >= 321 && height >= 241 && !str_is_empty(entry->sublabel))
   {
      char sublabel[512];
      strlcpy(sublabel, entry->sublabel, sizeof(sublabel));
      // Wraps a local copy in place, so the entry's own sublabel stays unbroken; text beyond 511
      // bytes is cut.
      word_wrap(sublabel, sublabel, (int)(50.0f * xmb_scale_mods[3]), true);
      xmb_draw_text(video_info, xmb, sublabel, text_x, xmb->screen_top + node->y + 3.5f * xmb->label_top, 1.0f,
                    node->label_alpha, MENU_TEXT_ALIGN_LEFT, width, height, xmb->small_font);
      label_offset = -xmb->label_top;
   }
   xmb_draw_text(video_info, xmb, label, text_x, xmb->screen_top + node->y + label_offset, 1.0f, node->label_alpha,
                 MENU_TEXT_ALIGN_LEFT, width, height, xmb->font);

   if (value[0])
   {
      char copy[256];
      char shown[MENU_TICKER_OUTPUT_SIZE];
      menu_entry_copy_value(entry, copy, sizeof(copy));
      // The right margin equals screen_left: a width of 1920, screen_left of 300, text_x of 600
      // and setting_left of 600 leave 420.
      float value_room = (float)width - xmb->screen_left - (text_x + xmb->setting_left);
      unsigned value_width =
         menu_ticker_fit_width(xmb->font, copy, (unsigned)(35.0f * xmb_scale_mods[7]), XMB_TICKER_SPACER, value_room);
      menu_ticker_field(shown, copy, value_width, selected, XMB_TICKER_SPACER);
      // False for a value shown as a switch icon and for the silent ones, whose icon tells enough.
      if (draw_value)
         xmb_draw_text(video_info, xmb, shown, text_x + xmb->setting_left, xmb->screen_top + node->y + xmb->label_top,
                       1.0f, node->label_alpha, MENU_TEXT_ALIGN_LEFT, width, height, xmb->font);
   }

   // xmb_draw_text applies the menu's cap itself but xmb_draw_icon does not, so icons are capped
   // here.
   float alpha = node->alpha < xmb->menu_alpha ? node->alpha : xmb->menu_alpha;
   bool dropdown_item = entry->type >= XMB_TYPE_DROPDOWN_FIRST && entry->type <= XMB_TYPE_DROPDOWN_LAST;
   // A dropdown item shows an icon only when it is checked; other entries show theirs either way.
   if (!xmb->assets_missing && alpha != 0.0f && (entry->checked || !dropdown_item))
   {
      uintptr_t texture = xmb_entry_icon(xmb, core_node, entry->enum_idx, entry->type, entry->checked);
      xmb_set_item_alpha(alpha);
      xmb_draw_entry_icon(video_info, xmb, texture, icon_x, icon_y, node->zoom, width, height);
   }

   if (switch_icon && alpha != 0.0f && !xmb->assets_missing)
   {
      float x = node->x + xmb->screen_left + xmb->spacing_horizontal + half + xmb->setting_left;
      // xmb_draw_icon doesn't reject icons beyond the left edge, so that is tested here.
      if (x >= -half)
      {
         xmb_set_item_alpha(alpha);
         // Drawn at a fixed zoom of 1, so the switch does not grow with the selected row.
         xmb_draw_entry_icon(video_info, xmb, switch_icon, x, xmb->screen_top + half + node->y, 1.0f, width, height);
      }
   }
   return 0;
}

void xmb_draw_list(struct video_frame_info *video_info, struct xmb_handle *xmb, struct file_list *list, size_t current,
                   unsigned category, unsigned width, unsigned height)
{
   if (!xmb || !list || !list->size)
      return;
   // System tabs have no playlist node, so their entries are drawn with a NULL core_node.
   const struct xmb_node *core_node = category > xmb->last_system_tab ? xmb_category_node(xmb, category) : NULL;
   if (list == xmb->previous_list && current < list->size)
   {
      const struct xmb_node *node = (const struct xmb_node *)list->entries[current].user_data;
      // Truncates as xmb_draw_text does, so an alpha of 0.003 already counts as gone. The selected
      // row stands for the whole level.
      if (node && (uint8_t)(int)(node->alpha * 255.0f) == 0)
         return;
   }
   size_t first = 0, last = 0;
   xmb_visible_range(xmb, height, list->size, current, &first, &last);
   menu_display_blend_begin(video_info);
   for (size_t i = first; i <= last && i < list->size; i++)
   {
      struct menu_entry_view entry = {};
      menu_entry_fill(&entry, i, list, true);
      int stop = xmb_draw_entry(video_info, xmb, (const struct xmb_node *)list->entries[i].user_data, core_node, &entry,
                                i, current, width, height);
      // Released before the stop test, so leaving the loop early doesn't leak the view's strings.
      menu_entry_release(&entry);
      if (stop == -1)
         break;
   }
   menu_display_blend_end(video_info);
}
