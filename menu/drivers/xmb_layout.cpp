#include "menu/drivers/xmb.h"

#include "config/configuration.h"
#include "menu/menu_display.h"
#include "menu/menu_entries.h"

enum
{
   XMB_LAYOUT_AUTOMATIC = 0,
   XMB_LAYOUT_LARGE = 1,
   XMB_LAYOUT_COMPACT = 2
};

// Values shared by both layouts.
static void xmb_layout_common(struct xmb_handle *xmb, float s, unsigned font)
{
   xmb->above_offset_deep = 1.5f;
   xmb->above_offset = -1.0f;
   xmb->category_active_zoom = 1.0f;
   xmb->entry_active_zoom = 1.0f;
   xmb->category_active_alpha = 1.0f;
   xmb->category_passive_alpha = 0.85f;
   xmb->entry_active_alpha = 1.0f;
   xmb->entry_passive_alpha = 0.85f;
   xmb->font_size = (float)font;
   xmb->small_font_size = 24.0f * s;
   menu_display_set_header_height((unsigned)(128.0f * s));
   xmb->state_thumbnail_width = 460.0f * s;
   xmb->screen_top = 288.0f * s;
   xmb->title_left = 60.0f * s;
   xmb->title_top = 60.0f * s + (float)(font / 3);
   xmb->title_bottom = 60.0f * s - (float)(font / 3);
   xmb->label_left = 85.0f * s;
   xmb->label_top = (float)font / 3.0f;
   xmb->dialog_margin = 48.0f * s;
   xmb->slice_margin = 16.0f;
   xmb->icon_size = (int)(128.0f * s);
}

static void xmb_layout_large(struct xmb_handle *xmb, unsigned factor, unsigned width)
{
   unsigned product = factor * width;
   float s = (float)(product * 5.208333333333333e-06);
   unsigned font = (unsigned)(32.0f * s);
   xmb_layout_common(xmb, s, font);
   xmb->active_factor = 3.0f;
   xmb->below_offset = 5.0f;
   xmb->category_passive_zoom = 0.5f;
   xmb->entry_passive_zoom = 0.5f;
   xmb->shadow_offset = 2.0f;
   xmb->thumbnail_width = 1024.0f * s;
   xmb->left_thumbnail_width = 1024.0f * s;
   xmb->cursor_size = (int)(64.0f * s);
   xmb->spacing_horizontal = 200.0f * s;
   xmb->spacing_vertical = 64.0f * s;
   xmb->screen_left = 336.0f * s;
   xmb->setting_left = 600.0f * s * xmb_scale_mods[6];
}

static void xmb_layout_compact(struct xmb_handle *xmb, unsigned factor, unsigned width)
{
   unsigned product = factor * width;
   float s = (float)(product * 7.8125e-06);
   unsigned font = (unsigned)(32.0f * s);
   xmb_layout_common(xmb, s, font);
   xmb->active_factor = 2.0f;
   xmb->below_offset = 3.0f;
   xmb->category_passive_zoom = 1.0f;
   xmb->entry_passive_zoom = 1.0f;
   xmb->shadow_offset = 1.0f;
   xmb->thumbnail_width = 460.0f * s;
   xmb->left_thumbnail_width = 400.0f * s;
   xmb->cursor_size = 64;
   xmb->spacing_horizontal = 250.0f * s;
   xmb->spacing_vertical = 108.0f * s;
   xmb->screen_left = 136.0f * s;
   xmb->setting_left = 600.0f * s;
}

float xmb_entry_y(const struct xmb_handle *xmb, int i, int c)
{
   if (i == c)
      return xmb->active_factor * xmb->spacing_vertical;
   if (i < c)
      return ((float)(i - c) + (xmb->depth <= 1 ? xmb->above_offset : xmb->above_offset_deep)) * xmb->spacing_vertical;
   return ((float)(i - c) + xmb->below_offset) * xmb->spacing_vertical;
}

static void xmb_place_nodes(struct xmb_handle *xmb)
{
   struct file_list *list = menu_selection_list();
   int selection = (int)menu_state_get_ptr()->selection;
   for (unsigned i = 0; list && i < list->size; i++)
   {
      struct xmb_node *node = (struct xmb_node *)list->entries[i].user_data;
      if (!node)
         continue;
      bool active = (int)i == selection;
      node->alpha = node->label_alpha = active ? xmb->entry_active_alpha : xmb->entry_passive_alpha;
      node->zoom = active ? xmb->entry_active_zoom : xmb->entry_passive_zoom;
      node->y = xmb_entry_y(xmb, (int)i, selection);
   }
   if (xmb->depth <= 1 || !xmb->previous_list)
      return;
   list = xmb->previous_list;
   int previous = (int)xmb->previous_selection;
   for (unsigned i = 0; i < list->size; i++)
   {
      struct xmb_node *node = (struct xmb_node *)list->entries[i].user_data;
      if (!node)
         continue;
      bool active = (int)i == previous;
      node->alpha = active ? xmb->entry_active_alpha : 0.0f;
      node->label_alpha = 0.0f;
      node->zoom = active ? xmb->entry_active_zoom : xmb->entry_passive_zoom;
      node->y = xmb_entry_y(xmb, (int)i, previous);
      node->x = (float)(-2 * xmb->icon_size);
   }
}

void xmb_apply_layout(struct xmb_handle *xmb)
{
   const struct settings *settings = config_get_ptr();
   unsigned width = 0, height = 0;
   video_driver_get_size(&width, &height);
   unsigned layout = settings ? settings->uints.xmb_layout : (unsigned)XMB_LAYOUT_AUTOMATIC;
   // An unknown layout acts as automatic: keeping the zeroed sizes of a new
   // handle would give icons and fonts of size 0, later divided by.
   if (layout > XMB_LAYOUT_COMPACT)
      layout = XMB_LAYOUT_AUTOMATIC;
   if (layout == XMB_LAYOUT_AUTOMATIC)
      layout = (width > 320 && height > 240) ? XMB_LAYOUT_LARGE : XMB_LAYOUT_COMPACT;
   xmb->large_layout = layout == XMB_LAYOUT_LARGE;
   if (xmb->large_layout)
      xmb_layout_large(xmb, xmb_scale_factor(), width);
   else
      xmb_layout_compact(xmb, xmb_scale_factor(), width);
   xmb_place_nodes(xmb);
}
