/*
 * Draws one frame of the menu from back to front: background, title and core line, thumbnails and
 * status icons, categories, the two lists, then any message box and the pointer. xmb_frame drives
 * it all and first sets the alphas which the parts read, namely xmb_black for the darkening and
 * the shared white colour for icons and text. Both fonts are bound to their batches before the
 * first text and flushed after the lists, so text for those parts has to be issued between the two
 * steps. The battery level is queried by a queued task, apart from drawing, and the frame shows
 * only the last known value.
 */
#include "menu/drivers/xmb.h"

#include <atomic>
#include <string>
#include <vector>

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "gfx/font_driver.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "input/input_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/queues/task_queue.h"
#include "menu/drivers/xmb_draw.h"
#include "menu/drivers/xmb_entries.h"
#include "menu/drivers/xmb_thumbnail.h"
#include "menu/menu_dialog.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_input.h"
#include "tasks/task_powerstate.h"

// Black darkens the background while content runs.
static float xmb_black[16] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

// With this theme no gradient is drawn and the shader pipeline setting is ignored; a wallpaper is
// still drawn if there is one.
#define XMB_COLOR_THEME_PLAIN 10

// Four corners of each theme: 0 to 255, except the two given as fractions.
static void xmb_theme_gradient(unsigned theme, float *out)
{
   // The row number is the theme setting, so rows must keep their places. Rows 7 and 8 are empty
   // only to hold the index; their colours come from the two tables of fractions below.
   static const uint8_t themes[12][4][3] = {
      {{171, 70, 59}, {171, 70, 59}, {190, 80, 69}, {190, 80, 69}},
      {{20, 13, 20}, {20, 13, 20}, {92, 44, 92}, {148, 90, 148}},
      {{44, 62, 80}, {44, 62, 80}, {44, 62, 80}, {44, 62, 80}},
      {{174, 123, 44}, {205, 174, 84}, {58, 43, 24}, {58, 43, 24}},
      {{1, 2, 67}, {1, 73, 183}, {1, 93, 194}, {3, 162, 254}},
      {{102, 134, 58}, {122, 131, 52}, {82, 101, 35}, {63, 95, 30}},
      {{23, 18, 41}, {30, 72, 114}, {52, 88, 110}, {69, 125, 140}},
      {},
      {},
      {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
      {{171, 70, 59}, {171, 70, 59}, {190, 80, 69}, {190, 80, 69}},
      {{221, 241, 254}, {135, 206, 250}, {255, 255, 255}, {170, 200, 252}},
   };
   // Already in the range 0 to 1, so these skip the division by 255 that the byte table needs.
   static const float volcanic[4][3] = {{1.0f, 0.0f, 0.1f}, {1.0f, 0.1f, 0.0f}, {0.1f, 0.0f, 0.1f}, {0.1f, 0.0f, 0.1f}};
   static const float dark[4][3] = {{0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
   // An index past the table falls back to the first theme instead of reading beyond the rows.
   if (theme >= 12)
      theme = 0;
   for (unsigned corner = 0; corner < 4; corner++)
   {
      // Fills 16 floats, four for each corner. Theme 1, corner 2, green: 44 / 255 = 0.173 goes to
      // out[2 * 4 + 1], which is out[9].
      for (unsigned c = 0; c < 3; c++)
         out[corner * 4 + c] = theme == 7   ? volcanic[corner][c]
                               : theme == 8 ? dark[corner][c]
                                            : themes[theme][corner][c] / 255.0f;
      // Every corner is made opaque here, so a caller that wants another alpha has to set it after
      // this call, not before.
      out[corner * 4 + 3] = 1.0f;
   }
}

// Turns the menu's setting into the display driver's pipeline id, for example 4 into 21. Setting 1
// and values above 6 take the default; 0 means no pipeline and is handled by the caller before it
// gets here.
static unsigned xmb_shader_pipeline_id(unsigned setting)
{
   switch (setting)
   {
      case 2:
         return 24;
      case 3:
         return 22;
      case 4:
         return 21;
      case 5:
         return 20;
      case 6:
         return 19;
      default:
         return 23;
   }
}

// Takes one of two ways: a plain gradient with an optional wallpaper over it, or a gradient
// backdrop with a shader pipeline on top. In the second way the wallpaper is not drawn.
static void xmb_draw_background(struct video_frame_info *video_info, const struct settings *settings, unsigned width,
                                unsigned height, uintptr_t wallpaper)
{
   const struct menu_display_driver *driver = menu_display_get_driver();
   if (!driver)
      return;
   unsigned theme = settings->uints.xmb_menu_color_theme;
   unsigned pipeline = settings->uints.menu_shader_pipeline;
   bool plain = theme == XMB_COLOR_THEME_PLAIN;
   bool running = video_info->core_running;
   // Both values are set by xmb_frame just before this call. While content runs the background
   // uses the limited alpha of xmb_black, so the content can show through.
   float alpha = running ? xmb_black[3] : xmb_white_alpha();

   float gradient[16];
   memcpy(gradient, xmb_black, sizeof(gradient));
   struct video_coords coords = {};
   coords.vertices = 4;
   // The record points at the local array rather than holding colours, so the later writes to
   // gradient change what the draw calls read.
   coords.color = gradient;
   struct menu_display_draw_call draw = {};
   draw.width = width;
   draw.height = height;
   draw.texture = wallpaper;
   draw.coords = &coords;
   draw.prim_type = MENU_DISPLAY_PRIM_TRIANGLESTRIP;

   menu_display_blend_begin(video_info);
   if (driver->viewport)
      driver->viewport(&draw, video_info);

   if (pipeline == 0 || plain)
   {
      if (!plain)
      {
         xmb_theme_gradient(theme, gradient);
         xmb_set_alpha(gradient, alpha);
         menu_display_draw_backdrop(&draw, video_info);
      }
      // Without a wallpaper the plain theme leaves the cleared screen.
      if (wallpaper)
      {
         // A local copy, so that setting the alpha here does not touch the shared white that later
         // icons use.
         float white[16];
         memcpy(white, xmb_white_color(), sizeof(white));
         xmb_set_alpha(white, xmb_white_alpha());
         coords = {};
         coords.vertices = 4;
         coords.color = white;
         draw.coords = &coords;
         draw.x = 0;
         draw.y = 0;
         // The backdrop call may have left its own texture on the record, so the wallpaper is set
         // again before the draw.
         draw.texture = wallpaper;
         menu_display_draw_prepare(&draw, video_info, running || plain, settings->floats.menu_wallpaper_opacity);
         if (driver->draw)
            driver->draw(&draw, video_info);
      }
   }
   else
   {
      xmb_theme_gradient(theme, gradient);
      xmb_set_alpha(gradient, alpha);
      // The backdrop leaves the white texture on the record, which the
      // pipelines draw with.
      menu_display_draw_backdrop(&draw, video_info);
      // Set only after the backdrop, which is drawn while the id is still 0. The pipeline hook
      // then gets the record before the final draw uses it.
      draw.pipeline_id = xmb_shader_pipeline_id(pipeline);
      if (driver->draw_pipeline)
         driver->draw_pipeline(&draw, video_info);
      if (driver->draw)
         driver->draw(&draw, video_info);
   }
   menu_display_blend_end(video_info);
}

// Past the first two rows the title keeps its first 25 characters.
static void xmb_title_cut(char *title, size_t len, size_t selection)
{
   if (selection > 1)
   {
      // The cut goes through a second buffer because title is both source and target. 25 UTF-8
      // characters take 100 bytes at most, well within it.
      char cut[4096];
      utf8_copy_chars(cut, title, 25);
      strlcpy(title, cut, len);
   }
}

static void xmb_font_bind(struct font_handle *font, struct xmb_text_batch *batch)
{
   if (!font || !font->renderer || !font->renderer->bind_block)
      return;
   // Empties the batch before it is bound, or the vertices of the last frame would be drawn again.
   batch->carr.coords.vertices = 0;
   font->renderer->bind_block(font->renderer_data, batch);
}

// The flush has to come before the unbinding, as it draws from the batch that is still bound.
// Unbinding with NULL keeps later text, such as the message box, out of a batch that has already
// been drawn.
static void xmb_font_flush(struct font_handle *font)
{
   if (!font || !font->renderer)
      return;
   if (font->renderer->flush)
      font->renderer->flush(font->renderer_data);
   if (font->renderer->bind_block)
      font->renderer->bind_block(font->renderer_data, NULL);
}

// Time of the last query. It starts at 0, so the first query also waits until the clock has
// reached 30 seconds.
static uint64_t xmb_battery_pushed_usec;

void xmb_battery_update(uint64_t now_usec)
{
   const struct settings *settings = config_get_ptr();
   if (!settings || !settings->bools.menu_battery_level_enable)
      return;
   // At most one query in 30 seconds: after one at 40,000,000 the next can start at 70,000,000.
   if (now_usec - xmb_battery_pushed_usec < 30000000)
      return;
   // Stamped before the allocations, so a failed one also waits the full interval instead of being
   // tried again on each call.
   xmb_battery_pushed_usec = now_usec;
   struct task_record *task = task_init();
   if (!task)
      return;
   struct powerstate_result *state = (struct powerstate_result *)calloc(1, sizeof(*state));
   if (!state)
   {
      // The task has not been queued yet, so it still belongs to this function and must be freed
      // here.
      free(task);
      return;
   }
   task->handler = task_powerstate_handler;
   task->callback = task_powerstate_cb;
   task->state = state;
   task->mute = true;
   task_queue_push(task);
}

// The battery icon and its charge; the width of the charge's text (0
// when nothing is shown).
static int xmb_draw_battery(struct video_frame_info *video_info, struct xmb_handle *xmb, const float *matrix,
                            unsigned width, unsigned height)
{
   int percent = task_powerstate_percent();
   // Zero and negative values both count as nothing to show.
   if (percent < 1)
      return 0;
   xmb_set_item_alpha(xmb->menu_alpha < 1.0f ? xmb->menu_alpha : 1.0f);
   // Only the icon depends on this test; the text is drawn and measured either way, so the clock
   // still makes room for it.
   if (xmb_white_alpha() != 0.0f && !xmb->assets_missing)
   {
      bool charging = task_powerstate_state() == FRONTEND_POWERSTATE_CHARGING;
      // With a width of 1920, an icon of 128 and title_left of 100 this gives 1920 - 64 - 100 =
      // 1756.
      int x = (int)width - xmb->icon_size / 2 - (int)xmb->title_left;
      xmb_draw_icon(video_info, xmb->icon_size, matrix,
                    xmb->icons[charging ? XMB_TEXTURE_BATTERY_CHARGING : XMB_TEXTURE_BATTERY_FULL], (float)x,
                    (float)xmb->icon_size, width, height, 1.0f, xmb->shadow_offset);
   }
   char text[16];
   snprintf(text, sizeof(text), "%d%%", percent);
   xmb_draw_text(video_info, xmb, text, width - xmb->title_left - xmb->icon_size / 6, xmb->title_top, 1.0f, 1.0f,
                 MENU_TEXT_ALIGN_RIGHT, width, height, xmb->font);
   // A failed or empty measurement becomes 0, which xmb_draw_clock takes to mean that no battery
   // is shown.
   int measured = font_driver_get_message_width(xmb->font, text, (unsigned)strlen(text));
   return measured > 0 ? measured : 0;
}

static void xmb_draw_clock(struct video_frame_info *video_info, struct xmb_handle *xmb, const struct settings *settings,
                           const float *matrix, int battery_width, unsigned width, unsigned height)
{
   // Moves the clock left of the battery: a text of 60 and an icon of 128 give 60 + 51.2 = 111.2.
   // Without a battery the clock takes the corner itself.
   float offset = battery_width ? battery_width + 0.4f * xmb->icon_size : 0.0f;
   if (xmb_white_alpha() != 0.0f && !xmb->assets_missing)
      xmb_draw_icon(video_info, xmb->icon_size, matrix, xmb->icons[XMB_TEXTURE_CLOCK], width - xmb->icon_size - offset,
                    (float)xmb->icon_size, width, height, 1.0f, xmb->shadow_offset);
   char clock[255] = "";
   struct menu_display_clock_request request = {clock, sizeof(clock), settings->uints.menu_timedate_style};
   menu_display_format_clock(&request);
   xmb_draw_text(video_info, xmb, clock, width - xmb->title_left - xmb->icon_size / 4 - offset, xmb->title_top, 1.0f,
                 1.0f, MENU_TEXT_ALIGN_RIGHT, width, height, xmb->font);
}

static void xmb_draw_categories(struct video_frame_info *video_info, struct xmb_handle *xmb, unsigned width,
                                unsigned height)
{
   // This is an index, not a count, hence the "<=" below. With last_system_tab 7 and three
   // playlists it is 10, so nodes 0 to 10 are visited.
   unsigned last = xmb->last_system_tab + (unsigned)(xmb->category_list ? xmb->category_list->size : 0);
   for (unsigned i = 0; i <= last; i++)
   {
      struct xmb_node *node = xmb_category_node(xmb, i);
      if (!node)
         continue;
      // The lower alpha wins, so a node never shows more strongly than the menu that is fading
      // around it.
      float alpha = node->alpha < xmb->menu_alpha ? node->alpha : xmb->menu_alpha;
      if (alpha == 0.0f)
         continue;
      // With categories_x -400, screen_left 300, spacing 200, icon 128 and entries_x 0, node 0
      // lands at -164 and is skipped below, while node 2 lands at 236 and is drawn.
      float x =
         xmb->entries_x + xmb->categories_x + xmb->screen_left + i * xmb->spacing_horizontal - xmb->icon_size / 2.0f;
      if (x < -xmb->icon_size / 2.0f)
         continue;
      // Each node has its own zoom, so the unscaled matrix made in xmb_frame cannot serve here.
      struct menu_display_rotate_request rotate = {};
      rotate.scale_enable = true;
      rotate.scale_x = node->zoom;
      rotate.scale_y = node->zoom;
      rotate.scale_z = 1.0f;
      menu_display_rotate_matrix(&rotate, video_info);
      xmb_set_item_alpha(alpha);
      xmb_draw_icon(video_info, xmb->icon_size, rotate.matrix, node->icon, x, xmb->screen_top + xmb->icon_size / 2.0f,
                    width, height, node->zoom, xmb->shadow_offset);
   }
}

// The line of the most characters, the first of equal ones.
static size_t xmb_longest_line(const std::vector<std::string> &lines)
{
   size_t longest = 0, most = 0;
   for (size_t i = 0; i < lines.size(); i++)
   {
      // Characters are counted, not bytes, as bytes would favour accented text: four "é" are eight
      // bytes.
      size_t chars = utf8_length(lines[i].c_str());
      if (chars > most)
      {
         most = chars;
         longest = i;
      }
   }
   return longest;
}

static void xmb_draw_message_box(struct video_frame_info *video_info, struct xmb_handle *xmb, const char *text,
                                 bool keyboard, unsigned width, unsigned height)
{
   if (!text || !*text || !xmb->font)
      return;
   std::vector<std::string> lines;
   // Runs at least once, so lines is never empty and the size() - 1 below cannot wrap. A newline
   // at the end adds an empty last line.
   for (const char *start = text;;)
   {
      const char *end = strchr(start, '\n');
      lines.emplace_back(start, end ? (size_t)(end - start) : strlen(start));
      if (!end)
         break;
      start = end + 1;
   }
   float line_height = 1.2f * xmb->font->size;
   // Centres the lines on the middle of the screen, or on its upper quarter to leave room for the
   // keyboard. Three lines of 24 at height 720 start at 360 - 24 = 336, or at 180 - 24 = 156 with
   // the keyboard.
   int y0 = (int)((keyboard ? height / 4.0f : height / 2.0f) - (lines.size() - 1) * line_height / 2.0f);
   const std::string &longest = lines[xmb_longest_line(lines)];
   // This one width sets the box and the left edge shared by all lines, so the block is centred
   // while its lines are left-aligned.
   int longest_width = font_driver_get_message_width(xmb->font, longest.c_str(), (unsigned)longest.size());

   menu_display_blend_begin(video_info);
   menu_display_draw_nine_slice(
      video_info, (int)(width / 2.0f - longest_width / 2.0f - xmb->dialog_margin),
      (int)(y0 + xmb->slice_margin - xmb->dialog_margin), (unsigned)(longest_width + 2 * xmb->dialog_margin),
      (unsigned)(2 * xmb->dialog_margin + lines.size() * line_height), width, height, xmb_white_color(),
      (unsigned)xmb->slice_margin, 1.0f, xmb->icons[XMB_TEXTURE_DIALOG_SLICE]);
   for (size_t i = 0; i < lines.size(); i++)
      menu_display_render_text(xmb->font, lines[i].c_str(), width, height, width / 2.0f - longest_width / 2.0f,
                               y0 + (i + 0.75f) * line_height, 0x444444FF, MENU_TEXT_ALIGN_LEFT, false, 0.0f);
   if (keyboard)
   {
      const struct menu_osk_state *osk = menu_osk_get_ptr();
      menu_display_draw_osk(xmb->font, video_info, xmb->icons[XMB_TEXTURE_KEY_HOVER], osk->grid, osk->ptr);
   }
}

// The frame's message: the keyboard's title over what was typed (one "*"
// a character for a secret), else the last message handed over, taken
// from the main thread by one swap.
static bool xmb_frame_message(struct xmb_handle *xmb, char *message, size_t len)
{
   message[0] = '\0';
   // While the keyboard is open the swap below is not reached, so a pending message stays in its
   // slot until the keyboard closes.
   if (menu_line_input_is_open())
   {
      char typed[1024] = "";
      menu_line_input_shown_text(typed, sizeof(typed));
      // The newline makes the message non-empty even without a title or typed text, so the box and
      // the keyboard are always drawn.
      snprintf(message, len, "%s\n%s", menu_line_input_get_ptr()->title, typed);
      return true;
   }
   // After the swap the string belongs to this function alone and is freed once. The slot is then
   // empty, so a message lasts one frame unless it is handed over again.
   char *taken = std::atomic_ref<char *>(xmb->box_message).exchange(NULL);
   if (taken)
   {
      strlcpy(message, taken, len);
      free(taken);
   }
   return false;
}

void xmb_frame(void *data, struct video_frame_info *video_info)
{
   struct xmb_handle *xmb = (struct xmb_handle *)data;
   const struct settings *settings = config_get_ptr();
   if (!xmb || !video_info || !settings)
      return;
   unsigned width = video_info->width;
   unsigned height = video_info->height;

   xmb_font_bind(xmb->font, &xmb->text_batch);
   xmb_font_bind(xmb->small_font, &xmb->small_text_batch);

   // The setting is a percentage: 75 becomes 0.75. Capping it at the menu's alpha lets the
   // darkening fade along with the menu, and it must be set before the background reads it.
   float black_alpha = video_info->xmb_alpha_factor * 0.01f;
   xmb_set_alpha(xmb_black, black_alpha < xmb->menu_alpha ? black_alpha : xmb->menu_alpha);
   xmb_set_white_alpha(xmb->menu_alpha);

   xmb_draw_background(video_info, settings, width, height, xmb->wallpaper_texture);

   char title[255];
   // Works on a copy, so the cut for lower rows does not shorten the stored title.
   strlcpy(title, xmb->title, sizeof(title));
   xmb_title_cut(title, sizeof(title), menu_state_get_ptr()->selection);
   xmb_draw_text(video_info, xmb, title, xmb->title_left, xmb->title_top, 1.0f, 1.0f, MENU_TEXT_ALIGN_LEFT, width,
                 height, xmb->font);

   char core_line[255];
   // The buffer is not initialised, so it may be drawn only when the call returns 0.
   if (settings->bools.menu_core_enable && menu_core_title_text(core_line, sizeof(core_line)) == 0)
      xmb_draw_text(video_info, xmb, core_line, xmb->title_left, height - xmb->title_bottom, 1.0f, 1.0f,
                    MENU_TEXT_ALIGN_LEFT, width, height, xmb->font);

   struct menu_display_rotate_request rotate = {};
   rotate.scale_enable = true;
   rotate.scale_x = rotate.scale_y = rotate.scale_z = 1.0f;
   menu_display_rotate_matrix(&rotate, video_info);
   menu_display_blend_begin(video_info);

   // Thumbnails come in two passes: this one lies under the status icons and categories, the later
   // one with true lies over them.
   xmb_draw_thumbnails(video_info, xmb, width, height, false);

   // The battery goes first because its width shifts the clock; it stays 0 when the battery is
   // switched off.
   int battery_width = 0;
   if (settings->bools.menu_battery_level_enable)
      battery_width = xmb_draw_battery(video_info, xmb, rotate.matrix, width, height);
   if (settings->bools.menu_timedate_enable)
      xmb_draw_clock(video_info, xmb, settings, rotate.matrix, battery_width, width, height);

   xmb_set_item_alpha(xmb->arrow_alpha < xmb->menu_alpha ? xmb->arrow_alpha : xmb->menu_alpha);
   // The arrow stands one slot and half an icon right of the list's origin: 300 + 200 - 64 + 128 =
   // 564 for screen_left 300, spacing 200 and icon 128.
   float arrow_x = xmb->entries_x + xmb->screen_left + xmb->spacing_horizontal - xmb->icon_size / 2.0f + xmb->icon_size;
   if (xmb_white_alpha() != 0.0f && !xmb->assets_missing && arrow_x >= -xmb->icon_size / 2.0f)
      xmb_draw_icon(video_info, xmb->icon_size, rotate.matrix, xmb->icons[XMB_TEXTURE_ARROW], arrow_x,
                    xmb->screen_top + xmb->icon_size / 2.0f + xmb->spacing_vertical * xmb->active_factor, width, height,
                    1.0f, xmb->shadow_offset);

   menu_display_blend_begin(video_info);
   if (!xmb->assets_missing)
      xmb_draw_categories(video_info, xmb, width, height);
   xmb_draw_thumbnails(video_info, xmb, width, height, true);
   menu_display_blend_end(video_info);

   // The level being left slides away under the current one.
   unsigned previous_category = menu_stack_size() < 2 ? xmb->previous_category_index : xmb->category_index;
   // With fewer than two levels on the stack the list being left belongs to the previous category;
   // deeper down both lists share the current one. It is drawn first so that the current list
   // covers it.
   xmb_draw_list(video_info, xmb, xmb->previous_list, xmb->previous_selection, previous_category, width, height);
   xmb_draw_list(video_info, xmb, menu_selection_list(), menu_state_get_ptr()->selection, xmb->category_index, width,
                 height);

   // Has to come before the message box, so that the shade also darkens the text gathered so far.
   xmb_font_flush(xmb->font);
   xmb_font_flush(xmb->small_font);

   char message[1024];
   bool keyboard = xmb_frame_message(xmb, message, sizeof(message));
   if (message[0])
   {
      float shade[16];
      // The shade stops at 0.75, so the menu stays visible behind the box.
      menu_display_color_from_hex(0x000000, xmb->menu_alpha < 0.75f ? xmb->menu_alpha : 0.75f, shade);
      menu_display_fill_rect(video_info, 0, 0, width, height, width, height, shade);
      xmb_draw_message_box(video_info, xmb, message, keyboard, width, height);
   }

   if (xmb->cursor_visible)
   {
      // Earlier draws changed the shared white alpha for their own items, so it is set again for
      // the pointer.
      xmb_set_white_alpha(xmb->menu_alpha < 1.0f ? xmb->menu_alpha : 1.0f);
      int x = menu_input_driver_state(INPUT_DEVICE_MOUSE_SCREEN, 0, INPUT_MOUSE_X);
      int y = menu_input_driver_state(INPUT_DEVICE_MOUSE_SCREEN, 0, INPUT_MOUSE_Y);
      menu_display_draw_pointer(video_info, xmb->icons[XMB_TEXTURE_POINTER], (unsigned)xmb->cursor_size, x, y, width,
                                height, xmb_white_color());
   }

   // Comes last, as the draws above may have set a viewport of their own, for instance through the
   // driver hook in the background.
   video_driver_set_viewport(width, height, false, true);
}
