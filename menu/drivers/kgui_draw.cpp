/*
 * Draws the menu into the framebuffer and keeps the visible part of the list around the selection.
 * Navigation and list changes refresh the cached title, sublabel and window start; kgui_render
 * then decides whether a pass is needed, applies pointer input, clamps the window and paints in
 * layers from the background up to the cursor. The window start is held by the menu core's entry
 * list, and the handle carries the redraw flags and a message that is shown once. Text goes
 * through two static ticker buffers, so a result must be used before the next call writes to the
 * same buffer.
 */
#include "menu/drivers/kgui_draw.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "config/configuration.h"
#include "content/playlist.h"
#include "gfx/video_front.h"
#include "input/input_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/string/stdstring.h"
#include "menu/drivers/kgui.h"
#include "menu/drivers/kgui_text.h"
#include "menu/menu_animation.h"
#include "menu/menu_dialog.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_input.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

enum
{
   // Pixels from one entry line to the next. The pointer code divides by it and the entry drawing
   // multiplies by it, so both have to use the same value.
   KGUI_ROW = 11,
   KGUI_LINE_SIZE = 256,  // an entry line, terminated
   KGUI_VALUE_SIZE = 255, // a value copied for drawing
   KGUI_CORE_TITLE_SIZE = 64,
   KGUI_ENTRIES_BEYOND = 100 // entries this far past the selection are left blank
};

// Whether a text input was open when the picture was last drawn: its box
// must go away on the first pass after it closes.
static bool kgui_text_input_last;

// The ticker's output buffers: drawing allocates nothing (main thread only).
static char kgui_ticker_label[MENU_TICKER_OUTPUT_SIZE];
// An entry line needs its label and its value at the same moment, so the value cannot share the
// label's buffer.
static char kgui_ticker_value[MENU_TICKER_OUTPUT_SIZE];

// The pitch is stored in bytes and halved here to count 16-bit pixels. The height is the caller's
// choice: the render passes 4 extra rows to reach the background strip.
static struct kgui_picture kgui_picture_of(unsigned width, unsigned height)
{
   struct kgui_picture picture = {kgui_frame_buf.data, width, height, (unsigned)(kgui_frame_buf.pitch / 2)};
   return picture;
}

static struct kgui_checker kgui_background(const struct kgui_handle *kgui)
{
   return {kgui->colors.bg_dark, kgui->colors.bg_light, kgui->bg_thickness};
}

static struct kgui_checker kgui_border(const struct kgui_handle *kgui)
{
   return {kgui->colors.border_dark, kgui->colors.border_light, kgui->border_thickness};
}

static size_t kgui_first_visible(void)
{
   size_t first = 0;
   menu_entries_control(ENTRIES_REQ_GET_START, &first);
   return first;
}

static void kgui_set_first_visible(size_t first)
{
   menu_entries_control(ENTRIES_REQ_SET_START, &first);
}

// text through the ticker into out; the number of characters it shows.
static size_t kgui_ticker(char *out, const char *text, unsigned width, bool selected)
{
   menu_ticker_field(out, text, width, selected, " | ");
   // Counts characters, not bytes, because centring and column widths depend on what is seen; a
   // two-byte UTF-8 character counts once.
   return kgui_utf8_chars(out, strlen(out));
}

// Maps the mouse from screen to picture coordinates through the viewport. With a viewport at x
// 240, 1440 wide, and a 320-pixel picture, mouse x 960 gives 720 x 320 / 1440 = 160. Without a
// usable viewport the raw position is returned unchanged.
void kgui_mouse_position(int *x, int *y)
{
   int mouse_x = menu_input_driver_state(INPUT_DEVICE_MOUSE_SCREEN, 0, INPUT_MOUSE_X);
   int mouse_y = menu_input_driver_state(INPUT_DEVICE_MOUSE_SCREEN, 0, INPUT_MOUSE_Y);
   unsigned width = 0;
   unsigned height = 0;
   menu_display_get_fb_size(&width, &height);
   struct video_viewport viewport = {};
   if (video_driver_get_viewport_info(&viewport) && viewport.width && viewport.height)
   {
      // Floor division: a position left of or above the picture stays
      // outside it.
      long long dx = (long long)(mouse_x - viewport.x) * width;
      long long dy = (long long)(mouse_y - viewport.y) * height;
      // C++ division rounds toward zero, so negative values are first lowered by the divisor minus
      // one. In the example above, mouse x 239 gives (-320 - 1439) / 1440 = -1, where plain
      // division would give 0, a column inside the picture. The divisor is cast so that the
      // arithmetic stays signed.
      mouse_x = (int)((dx - (dx < 0 ? (long long)viewport.width - 1 : 0)) / (long long)viewport.width);
      mouse_y = (int)((dy - (dy < 0 ? (long long)viewport.height - 1 : 0)) / (long long)viewport.height);
   }
   *x = mouse_x;
   *y = mouse_y;
}

// The pointer and mouse rows, and the touch drag that scrolls the window.
static void kgui_pointer_step(struct kgui_handle *kgui)
{
   const struct settings *settings = config_get_ptr();
   if (settings->bools.menu_pointer_enable)
   {
      const struct menu_pointer_state *pointer = menu_pointer_state_get_ptr();
      // Two rows are subtracted for the space above the list. With y 40 and the window starting at
      // entry 10, 40 / 11 = 3 and 3 + 10 - 2 = 11, the second entry shown. The sum is signed, and
      // a negative result wraps to a very large index when converted.
      unsigned row = (unsigned)(pointer->y / KGUI_ROW + (long long)kgui_first_visible() - 2);
      menu_pointer_state_control(MENU_POINTER_SET_TOUCH_PTR, &row);
      if (menu_pointer_state_control(MENU_POINTER_IS_MOVED, NULL))
      {
         kgui->scroll_y += pointer->dy;
         float first = 2.0f - kgui->scroll_y / (float)KGUI_ROW;
         // Negative movement advances the window by one entry per 11 pixels: a scroll_y of -55
         // gives 2 + 5 = 7. A negative start is replaced by 0 first, because converting a negative
         // float to size_t is undefined. A start past the end is left to kgui_window_clamp, which
         // runs next.
         kgui_set_first_visible(first > 0.0f ? (size_t)first : 0);
         if (kgui->scroll_y > 0.0f)
            kgui->scroll_y = 0.0f;
      }
   }
   if (settings->bools.menu_mouse_enable)
   {
      int x = 0;
      int y = 0;
      // The mouse is read in screen coordinates and has to be mapped into the picture first, while
      // the pointer's y above is used as it comes.
      kgui_mouse_position(&x, &y);
      unsigned row = (unsigned)(y / KGUI_ROW + (long long)kgui_first_visible() - 2);
      menu_pointer_state_control(MENU_POINTER_SET_PTR, &row);
   }
}

// Keeps the window inside the list: no blank rows at its end.
static void kgui_window_clamp(const struct kgui_layout *layout)
{
   size_t count = menu_selection_count();
   size_t shown = layout->rows - 1;
   // Testing the short list first keeps count - shown from wrapping below zero. With 50 entries
   // and 18 shown, the start may be at most 32.
   if (count <= shown)
      kgui_set_first_visible(0);
   else if (kgui_first_visible() > count - shown)
      kgui_set_first_visible(count - shown);
}

// True while a load is still pending too, so the view opens at once with its title and the picture
// follows when it arrives. The background and the render both ask this, which keeps the border and
// the list off in the same passes.
static bool kgui_thumbnail_showing(const struct kgui_handle *kgui)
{
   return kgui->thumbnail_view && kgui->thumbnail_available && (kgui_thumbnail.loaded || kgui->pending_thumbnails);
}

static void kgui_draw_background(const struct kgui_handle *kgui, const struct kgui_picture *picture)
{
   const struct settings *settings = config_get_ptr();
   unsigned width = picture->width;
   unsigned height = picture->height;
   if (!picture->pixels)
      return;
   // The whole wallpaper is copied in one go, which is right only when the picture has exactly its
   // size and its rows are packed without gaps. In any other case the checker background is used.
   // The filler border is not drawn over a wallpaper.
   if (kgui->theme_wallpaper && kgui_wallpaper.loaded && width == KGUI_WIDTH && height == KGUI_HEIGHT &&
       kgui_frame_buf.pitch == KGUI_PITCH)
   {
      memcpy(picture->pixels, kgui_wallpaper.pixels, sizeof(kgui_wallpaper.pixels));
      return;
   }
   // The strip starts at the row just below the visible picture, so source and destination never
   // overlap and memcpy is allowed.
   const uint16_t *strip = picture->pixels + (size_t)height * picture->pitch;
   for (unsigned row = 0; row < height; row += KGUI_STRIP_ROWS)
   {
      // At 240 rows this makes 60 full copies. A height that is not a multiple of 4 shortens the
      // last copy, so that it does not run into the strip.
      unsigned rows = std::min<unsigned>(KGUI_STRIP_ROWS, height - row);
      memcpy(picture->pixels + (size_t)row * picture->pitch, strip, (size_t)rows * picture->pitch * 2);
   }
   if (kgui_thumbnail_showing(kgui) || !settings->bools.kgui_border_filler_enable)
      return;
   // A 5-pixel band whose outer edge lies 5 pixels inside the picture.
   struct kgui_checker border = kgui_border(kgui);
   int w = (int)width;
   int h = (int)height;
   // At 320 x 240 the bands cover rows 5 to 9 and 230 to 234, and columns 5 to 9 and 310 to 314.
   kgui_fill_checker(picture, 5, 5, w - 10, 5, &border);
   kgui_fill_checker(picture, 5, h - 10, w - 10, 5, &border);
   kgui_fill_checker(picture, 5, 5, 5, h - 10, &border);
   kgui_fill_checker(picture, w - 10, 5, 5, h - 10, &border);
}

// Copies the held thumbnail centred (or cut centred) into the picture.
static void kgui_draw_thumbnail_picture(const struct kgui_picture *picture)
{
   if (!kgui_thumbnail.loaded || !picture->pixels)
      return;
   // In each direction at least one of the two offsets is 0. A 200-pixel-wide thumbnail in a
   // 320-pixel picture gets dst_x 60 and src_x 0; one wider than the picture gets dst_x 0 and
   // loses the same amount on both sides.
   unsigned columns = std::min(kgui_thumbnail.width, picture->width);
   unsigned rows = std::min(kgui_thumbnail.height, picture->height);
   unsigned dst_x = (picture->width - columns) / 2;
   unsigned dst_y = (picture->height - rows) / 2;
   unsigned src_x = (kgui_thumbnail.width - columns) / 2;
   unsigned src_y = (kgui_thumbnail.height - rows) / 2;
   for (unsigned row = 0; row < rows; row++)
      memcpy(picture->pixels + (size_t)(dst_y + row) * picture->pitch + dst_x,
             kgui_thumbnail.pixels + (size_t)(src_y + row) * kgui_thumbnail.width + src_x, columns * 2);
}

static void kgui_draw_thumbnail_view(const struct kgui_handle *kgui, const struct kgui_picture *picture,
                                     const struct kgui_layout *layout)
{
   // Leaves the background as it is while the picture is still loading; the title is drawn either
   // way.
   kgui_draw_thumbnail_picture(picture);
   size_t n = kgui_ticker(kgui_ticker_label, kgui->thumbnail_label, layout->title_width, true);
   // A character takes 6 pixels, so half of the unused space is 3 pixels per missing character: 10
   // characters on a 48-character line start 3 x 38 = 114 pixels after the border. The casts keep
   // the difference signed if the text is longer than the line.
   int x = (int)layout->border + 3 * ((int)layout->cpl - (int)n);
   struct kgui_checker background = kgui_background(kgui);
   // A patch of background, 5 pixels wider than the text on both sides, is laid over the thumbnail
   // so that the title stays readable.
   kgui_fill_checker(picture, x - 5, 0, 6 * (int)n + 10, KGUI_ROW, &background);
   kgui_draw_text(picture, x, 0, kgui_ticker_label, kgui->colors.hover);
}

static void kgui_draw_title(const struct kgui_handle *kgui, const struct kgui_picture *picture,
                            const struct kgui_layout *layout)
{
   size_t n = kgui_ticker(kgui_ticker_label, kgui->menu_title, layout->title_width, true);
   // Upper-cases the ticker's output and not menu_title, which is kept for later passes. The range
   // test touches ASCII letters only, so the bytes of multi-byte characters stay intact and the
   // character count n still holds.
   for (char *c = kgui_ticker_label; *c; c++)
      if (*c >= 'a' && *c <= 'z')
         *c = (char)(*c - 'a' + 'A');
   int x = (int)layout->border + 3 * ((int)layout->cpl - (int)n);
   kgui_draw_text(picture, x, (int)layout->border, kgui_ticker_label, kgui->colors.title);
}

// The playlist entry's own label, when the list shows playlist labels.
static const char *kgui_playlist_label(const struct kgui_handle *kgui, size_t i)
{
   const struct playlist *playlist = menu_state_get_ptr()->playlist;
   // NULL sends the caller to the regular menu entry. The index is checked against the playlist
   // itself, because it comes from the shown list. The returned label still belongs to the
   // playlist.
   if (config_get_ptr()->bools.playlist_show_core_name || !kgui->is_playlist || !playlist || i >= playlist->size)
      return NULL;
   const char *label = playlist->entries[i].label;
   return str_is_empty(label) ? NULL : label;
}

// One entry's line: the marker, the text padded to its field (in bytes, so
// that multi-byte characters keep the value column in place) and the value.
static void kgui_entry_line(const struct kgui_handle *kgui, const struct kgui_layout *layout, size_t i, bool selected,
                            char *line)
{
   char value[KGUI_VALUE_SIZE] = "";
   const char *text = kgui_playlist_label(kgui, i);
   // The 3 stands for the marker, the space after it and the space before the value. On a
   // 48-character line with a value 10 wide, the label gets 35, and 1 + 1 + 35 + 1 + 10 = 48.
   unsigned label_width = layout->cpl - 3;
   unsigned value_width = 0;
   // Zeroed because the release at the end also runs when a playlist label was found and the entry
   // was never filled.
   struct menu_entry_view entry = {};
   if (!text)
   {
      menu_entry_fill(&entry, i, NULL, true);
      text = !str_is_empty(entry.rich_label) ? entry.rich_label : entry.path;
      // Copied so that the masking below does not write into the entry's own string. A longer
      // value is cut to 254 bytes.
      strlcpy(value, entry.value ? entry.value : "", sizeof(value));
      if (menu_entry_is_secret(&entry))
         memset(value, '*', strlen(value));
      value_width = entry.spacing;
      // An entry without a value lets its label use the full width. The lower bound of 0 stops a
      // value wider than the line from turning the label width into a huge unsigned number.
      if (*value)
         label_width = (unsigned)std::max(0, (int)layout->cpl - 3 - (int)value_width);
   }
   size_t n = kgui_ticker(kgui_ticker_label, text ? text : "", label_width, selected);
   // The width and precision of printf count bytes, so the extra bytes of multi-byte characters
   // are added. If 35 visible characters take 37 bytes, the field becomes 35 + 2 = 37, which
   // neither cuts the text nor shifts the value.
   int field = (int)label_width + (int)(strlen(kgui_ticker_label) - n);
   char marker = selected ? '>' : ' ';
   if (*value)
   {
      kgui_ticker(kgui_ticker_value, value, value_width, selected);
      snprintf(line, KGUI_LINE_SIZE, "%c %-*.*s %-.*s", marker, field, field, kgui_ticker_label, (int)value_width,
               kgui_ticker_value);
   }
   else
      snprintf(line, KGUI_LINE_SIZE, "%c %-*.*s", marker, field, field, kgui_ticker_label);
   menu_entry_release(&entry);
}

static void kgui_draw_entries(const struct kgui_handle *kgui, const struct kgui_picture *picture,
                              const struct kgui_layout *layout)
{
   size_t selection = menu_state_get_ptr()->selection;
   size_t first = kgui_first_visible();
   // One less than the layout's rows is shown, and the list's end limits it further; a window
   // start at or past the end draws no entries.
   size_t end = std::min<size_t>(first + layout->rows - 1, menu_selection_count());
   char line[KGUI_LINE_SIZE];
   for (size_t i = first; i < end; i++)
   {
      if (i > selection + KGUI_ENTRIES_BEYOND)
         continue;
      bool selected = i == selection;
      kgui_entry_line(kgui, layout, i, selected, line);
      int y = (int)layout->list_top + KGUI_ROW * (int)(i - first);
      kgui_draw_text(picture, (int)layout->border, y, line, selected ? kgui->colors.hover : kgui->colors.normal);
   }
}

static void kgui_draw_footer(const struct kgui_handle *kgui, const struct kgui_picture *picture,
                             const struct kgui_layout *layout)
{
   const struct settings *settings = config_get_ptr();
   const char *footer = NULL;
   // Declared outside the branch because footer may still point to it when the text is drawn
   // below.
   char core_title[KGUI_CORE_TITLE_SIZE] = "";
   // A sublabel takes precedence over the core title, which appears when sublabels are off or the
   // selected entry has none.
   if (settings->bools.menu_show_sublabels && *kgui->sublabel_line)
      footer = kgui->sublabel_line;
   else if (settings->bools.menu_core_enable)
   {
      menu_core_title_text(core_title, sizeof(core_title));
      footer = core_title;
   }
   if (footer)
   {
      kgui_ticker(kgui_ticker_label, footer, layout->footer_width, true);
      kgui_draw_text(picture, (int)layout->footer_x, (int)layout->footer_y, kgui_ticker_label, kgui->colors.hover);
   }
   if (settings->bools.menu_timedate_enable)
   {
      char clock[255] = "";
      struct menu_display_clock_request request = {clock, sizeof(clock), 4};
      menu_display_format_clock(&request);
      kgui_draw_text(picture, (int)layout->clock_x, (int)layout->footer_y, clock, kgui->colors.hover);
   }
}

static void kgui_draw_cursor(const struct kgui_handle *kgui, const struct kgui_picture *picture)
{
   const struct settings *settings = config_get_ptr();
   // The cross is limited to full screen or to a video driver without a windowed mode, in addition
   // to the mouse being enabled and the cursor requested.
   if (!kgui->cursor_shown || !settings->bools.menu_mouse_enable ||
       !(settings->bools.video_fullscreen || !video_driver_has_windowed()))
      return;
   int x = 0;
   int y = 0;
   kgui_mouse_position(&x, &y);
   // All four channels are at their highest value here, which is opaque white in this pixel
   // format.
   kgui_draw_cross(picture, x, y, 0xFFFF);
}

// Whether this pass draws: only when something changed or moves.
static bool kgui_render_wanted(const struct kgui_handle *kgui, bool is_idle, bool text_input)
{
   // Tested first, so a forced redraw goes ahead even while the list is waiting for its refresh.
   if (kgui->force_redraw)
      return true;
   // A list about to be rebuilt is not drawn, so the last picture stays up, unless a quick menu is
   // pending.
   if (menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, NULL) && menu_driver_is_alive() &&
       !menu_state_get_ptr()->pending_quick_menu)
      return false;
   // With no text input open now or at the last drawn pass, drawing needs both a menu that is not
   // idle and a running animation.
   if (!kgui_text_input_last && !text_input && (is_idle || !menu_animation_running()))
      return false;
   return true;
}

// The order of the steps is the layering: the background covers the whole picture, so nothing has
// to be cleared first, then come the list or thumbnail, the text input, the message box and
// finally the cursor.
void kgui_render(void *data, bool is_idle)
{
   struct kgui_handle *kgui = (struct kgui_handle *)data;
   if (!kgui)
      return;
   kgui_check_settings(kgui);
   bool text_input = menu_line_input_is_open();
   if (!kgui_render_wanted(kgui, is_idle, text_input))
      return;
   // Updated only when the pass really draws. If the pass after a text input closes is skipped,
   // the old value survives and the box is still removed by a later pass.
   kgui_text_input_last = text_input;

   unsigned width = 0;
   unsigned height = 0;
   menu_display_get_fb_size(&width, &height);
   struct kgui_picture picture = kgui_picture_of(width, height);
   struct kgui_checker background = kgui_background(kgui);
   // The strip lies directly below the visible rows, so a new height moves it and a new width
   // changes its rows; both require a rebuild.
   if (kgui->background_dirty || width != kgui->last_width || height != kgui->last_height)
   {
      // The taller view makes the rows below the visible ones addressable: at a height of 240 the
      // fill covers rows 240 to 243.
      struct kgui_picture strip = kgui_picture_of(width, height + KGUI_STRIP_ROWS);
      kgui_fill_checker(&strip, 0, (int)height, (int)width, KGUI_STRIP_ROWS, &background);
      kgui->last_width = width;
      kgui->last_height = height;
      kgui->background_dirty = false;
   }
   // Cleared before drawing because the message step further down may set it again for the next
   // pass.
   kgui->force_redraw = false;
   kgui_mark_redraw();
   // Both flags are lowered before anything is drawn, so a value left from an earlier pass does
   // not keep the menu animating.
   menu_animation_active = false;
   menu_ticker_active = false;

   struct kgui_layout layout;
   kgui_layout_make(&layout, width, height);
   // Input is applied before clamping, since a drag can move the window past the end of the list,
   // and both come before the entries are read for drawing.
   kgui_pointer_step(kgui);
   kgui_window_clamp(&layout);
   kgui_draw_background(kgui, &picture);
   if (kgui_thumbnail_showing(kgui))
      kgui_draw_thumbnail_view(kgui, &picture, &layout);
   else
   {
      kgui_draw_title(kgui, &picture, &layout);
      kgui_draw_entries(kgui, &picture, &layout);
      kgui_draw_footer(kgui, &picture, &layout);
   }

   const struct settings *settings = config_get_ptr();
   struct kgui_message_style style = {background, kgui_border(kgui), settings->bools.kgui_border_filler_enable,
                                      kgui->colors.normal};
   if (text_input)
   {
      char typed[KGUI_LINE_SIZE] = "";
      char message[KGUI_LINE_SIZE];
      menu_line_input_shown_text(typed, sizeof(typed));
      // The title and the typed text share one 256-byte buffer, separated by a line break;
      // snprintf cuts what does not fit and still terminates it.
      snprintf(message, sizeof(message), "%s\n%s", menu_line_input_get_ptr()->title, typed);
      kgui_draw_message(&picture, &layout, message, &style);
   }
   if (!str_is_empty(kgui->message))
   {
      kgui_draw_message(&picture, &layout, kgui->message, &style);
      free(kgui->message);
      kgui->message = NULL;
      // The message is drawn once and then dropped. The next pass has to draw even if nothing else
      // changed, or the box would stay in the picture.
      kgui->force_redraw = true;
   }
   kgui_draw_cursor(kgui, &picture);
}

// Stores a message for the next render and draws nothing itself. A newer message replaces one not
// yet drawn, and an empty one is ignored without removing it.
void kgui_render_messagebox(void *data, const char *msg)
{
   struct kgui_handle *kgui = (struct kgui_handle *)data;
   if (!kgui || str_is_empty(msg))
      return;
   // The copy is made before the old message is released, so a failed allocation leaves the
   // earlier message in place.
   char *copy = strdup(msg);
   if (!copy)
      return;
   free(kgui->message);
   kgui->message = copy;
   kgui->force_redraw = true;
}

// The selected entry's sublabel on one line: its trimmed lines joined by
// " | ".
static void kgui_sublabel_line(struct kgui_handle *kgui)
{
   char *line = kgui->sublabel_line;
   size_t size = sizeof(kgui->sublabel_line);
   // Emptied first, so that switched-off sublabels or a selection outside the list leave no text
   // from the previous entry, and the footer can fall back to the core title.
   line[0] = '\0';
   size_t selection = menu_state_get_ptr()->selection;
   if (!config_get_ptr()->bools.menu_show_sublabels || selection >= menu_selection_count())
      return;
   struct menu_entry_view entry = {};
   menu_entry_fill(&entry, selection, NULL, true);
   const char *piece = entry.sublabel ? entry.sublabel : "";
   while (*piece)
   {
      size_t len = strcspn(piece, "\n");
      size_t start = 0;
      size_t end = len;
      // The cast is required because isspace is undefined for negative values, which the bytes of
      // UTF-8 text can be where char is signed.
      while (start < end && isspace((unsigned char)piece[start]))
         start++;
      while (end > start && isspace((unsigned char)piece[end - 1]))
         end--;
      // A blank line adds neither text nor a separator: "  One \n\n Two" becomes "One | Two".
      if (end > start)
      {
         if (*line)
            strlcat(line, " | ", size);
         size_t used = strlen(line);
         // One byte is reserved for the terminator. In an empty 256-byte line a piece of 300 bytes
         // is cut to 255, and once the line is full further pieces copy nothing.
         size_t room = size - 1 - used;
         size_t copied = std::min(end - start, room);
         memcpy(line + used, piece + start, copied);
         line[used + copied] = '\0';
      }
      piece += len;
      // The line break is stepped over only if there is one; at the end of the text piece must
      // stay on the terminator for the loop to stop.
      if (*piece == '\n')
         piece++;
   }
   menu_entry_release(&entry);
}

// The thumbnail and sublabel follow the selection in every call that has a handle; the window
// moves only when scroll is set.
void kgui_navigation_set(void *data, bool scroll)
{
   struct kgui_handle *kgui = (struct kgui_handle *)data;
   if (!kgui)
      return;
   kgui_thumbnail_refresh(kgui);
   kgui_sublabel_line(kgui);
   if (!scroll)
      return;
   unsigned width = 0;
   unsigned height = 0;
   menu_display_get_fb_size(&width, &height);
   struct kgui_layout layout;
   kgui_layout_make(&layout, width, height);
   size_t half = (layout.rows - 1) / 2;
   size_t count = menu_selection_count();
   size_t selection = menu_state_get_ptr()->selection;
   // Centres the selection where the list allows it. With 19 rows, 18 entries are shown and half
   // is 9; in a list of 50, selection 5 starts at 0, selection 20 at 11 and selection 45 at 32.
   // This first test also protects count - half: a valid selection that gets past it means count
   // is greater than half.
   if (selection < half)
      kgui_set_first_visible(0);
   else if (selection < count - half)
      kgui_set_first_visible(selection - half);
   else
      kgui_set_first_visible(count > layout.rows - 1 ? count - (layout.rows - 1) : 0);
}

void kgui_navigation_set_last(void *data)
{
   kgui_navigation_set(data, true);
}

// The passed selection is not needed, because kgui_navigation_set reads the current one from the
// menu state.
void kgui_navigation_alphabet(void *data, size_t *selection)
{
   (void)selection;
   kgui_navigation_set(data, true);
}

void kgui_navigation_clear(void *data, bool pending_push)
{
   (void)pending_push;
   struct kgui_handle *kgui = (struct kgui_handle *)data;
   kgui_set_first_visible(0);
   // The accumulated drag is reset along with the window, or the next touch movement would jump
   // back to the old scroll position.
   if (kgui)
      kgui->scroll_y = 0.0f;
}

// Caches what depends on the new list, then recentres the window and refreshes the thumbnail and
// sublabel through kgui_navigation_set. Returns 0 even without a handle.
int kgui_populate_entries(void *data, const char *path, const char *label, unsigned type)
{
   (void)path;
   (void)type;
   struct kgui_handle *kgui = (struct kgui_handle *)data;
   if (!kgui)
      return 0;
   // Decides whether kgui_playlist_label may take entry texts straight from the playlist.
   kgui->is_playlist = str_equal(label, msg_label_en(MSG_DEFERRED_PLAYLIST_LIST));
   menu_current_title(kgui->menu_title, sizeof(kgui->menu_title));
   kgui_navigation_set(kgui, true);
   return 0;
}
