/*
 * Draws messages into the driver's memory bitmap through GDI text calls. Rendering selects the
 * bitmap into the memory context, measures every line to place the block, draws the shadow and
 * then the text, and puts the earlier bitmap back. Both passes share one line-splitting helper,
 * and measuring splits the message the same way, so the two must stay in step.
 */
#include <stdlib.h>
#include <string.h>

#include <string>

#include "gfx/common/gdi_common.h"
#include "gfx/font_driver.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/log/log.h"

// Text drawn by GDI into the "gdi" driver's memory bitmap with the memory
// context's own font. The glyph driver is chosen only because every
// renderer has one; GDI shapes the letters itself.
struct gdi_font_data
{
   const struct font_glyph_driver *font_driver;
   void *font_data;
   // Borrowed from the driver; only the glyph driver's data is released with the font.
   struct gdi_video *gdi;
};

static void *gdi_font_init(void *video_data, const char *font_path, float font_size, bool)
{
   struct gdi_font_data *font = (struct gdi_font_data *)calloc(1, sizeof(*font));
   if (!font)
      return NULL;
   font->gdi = (struct gdi_video *)video_data;
   // A size outside the range, NaN included, becomes 0, since converting it to unsigned could be
   // undefined.
   unsigned size = font_size > 0.0f && font_size < 65536.0f ? (unsigned)font_size : 0;
   if (!font_renderer_create_default(&font->font_driver, &font->font_data, font_path, size))
   {
      log_warn("Couldn't initialize font renderer.\n");
      free(font);
      return NULL;
   }
   return font;
}

static void gdi_font_free(void *data, bool)
{
   struct gdi_font_data *font = (struct gdi_font_data *)data;
   if (!font)
      return;
   if (font->font_driver && font->font_driver->free)
      font->font_driver->free(font->font_data);
   free(font);
}

// One line as the UTF-16 GDI draws.
static std::wstring gdi_font_wide(const char *line, size_t length)
{
   // A line inside a message ends at a newline, not a terminator, so it is copied to get one
   // before the conversion.
   std::string text(line, length);
   wchar_t *wide = utf8_to_wide_alloc(text.c_str());
   std::wstring result = wide ? wide : L"";
   free(wide);
   return result;
}

// Each line starts at the same x, so a centred or right-aligned message moves as a block and its
// shorter lines stay flush left. With y 100 and a line height of 16, the second line is drawn at
// 116.
static void gdi_font_draw_lines(HDC dc, const char *msg, int x, int y, int line_height, COLORREF color)
{
   SetTextColor(dc, color);
   for (int i = 0;; i++)
   {
      const char *newline = strchr(msg, '\n');
      size_t length = newline ? (size_t)(newline - msg) : strlen(msg);
      std::wstring wide = gdi_font_wide(msg, length);
      TextOutW(dc, x, y + i * line_height, wide.c_str(), (int)wide.size());
      if (!newline)
         break;
      msg = newline + 1;
   }
}

static BYTE gdi_font_channel(float v)
{
   // Clamped first, so that a value out of range doesn't wrap or become undefined in the cast to
   // BYTE.
   return v <= 0.0f ? 0 : v >= 255.0f ? 255 : (BYTE)v;
}

static void gdi_font_render_msg(struct video_frame_info *info, void *data, const char *msg,
                                const struct font_params *params)
{
   struct gdi_font_data *font = (struct gdi_font_data *)data;
   if (!font || !font->gdi || !font->gdi->memory_dc || !font->gdi->bitmap || !info || !msg || !*msg)
      return;
   struct gdi_video *gdi = font->gdi;
   struct font_message_style style;
   font_driver_message_style(params, info, &style);
   const float x = style.x, y = style.y, scale = style.scale, drop_mod = style.drop_mod, drop_alpha = style.drop_alpha,
               r = style.r, g = style.g, b = style.b;
   const int drop_x = style.drop_x, drop_y = style.drop_y;
   const unsigned align = style.align;

   // Drawing reaches the bitmap only while it is selected. The previous object is kept for the
   // end, because GDI allows a bitmap in just one device context at a time.
   HGDIOBJ previous = SelectObject(gdi->memory_dc, gdi->bitmap);
   // The widest line sets the alignment; every line is as high as the font.
   SIZE extent = {0, 0};
   for (const char *line = msg;;)
   {
      const char *newline = strchr(line, '\n');
      size_t length = newline ? (size_t)(newline - line) : strlen(line);
      std::wstring wide = gdi_font_wide(line, length);
      SIZE size = {0, 0};
      GetTextExtentPoint32W(gdi->memory_dc, wide.c_str(), (int)wide.size(), &size);
      if (size.cx > extent.cx)
         extent.cx = size.cx;
      if (size.cy > extent.cy)
         extent.cy = size.cy;
      if (!newline)
         break;
      line = newline + 1;
   }
   // Placed in the bitmap, which the window stretches over the output.
   float width = (float)gdi->bitmap_width, height = (float)gdi->bitmap_height;
   // For a bitmap 320 wide, x 0.5, scale 1 and a widest line of 100, the pen starts at 160 for
   // left, 60 for right (1) and 110 for centred (2).
   int pen_x = (int)(width * x * scale);
   if (align == 1)
      pen_x -= extent.cx;
   else if (align == 2)
      pen_x -= extent.cx / 2;
   // y counts upwards and marks the bottom of the first line; further lines go below it. Height
   // 240, y 0.25, scale 1 and a line height of 16 give 180 - 16 = 164 as the top.
   int pen_y = (int)(height - height * y * scale) - extent.cy;

   // Without this, each line would fill its background box and the text would wipe out parts of
   // the shadow.
   SetBkMode(gdi->memory_dc, TRANSPARENT);
   // The shadow sits beside the text by the drop offsets in pixels (drop
   // y counts upwards, as y does).
   if (drop_x || drop_y)
   {
      // A GDI text colour has no alpha, so the shadow's opacity darkens its colour instead: 200
      // with both factors at 0.5 becomes 50.
      float shade = drop_mod * drop_alpha;
      COLORREF shadow = RGB(gdi_font_channel(r * shade), gdi_font_channel(g * shade), gdi_font_channel(b * shade));
      gdi_font_draw_lines(gdi->memory_dc, msg, pen_x + (int)((float)drop_x * scale),
                          pen_y - (int)((float)drop_y * scale), extent.cy, shadow);
   }
   gdi_font_draw_lines(gdi->memory_dc, msg, pen_x, pen_y, extent.cy,
                       RGB(gdi_font_channel(r), gdi_font_channel(g), gdi_font_channel(b)));
   SelectObject(gdi->memory_dc, previous);
}

// GDI draws the letters, so there are no atlas glyphs to hand out.
static const struct font_glyph *gdi_font_get_glyph(void *, uint32_t)
{
   return NULL;
}

static int gdi_font_get_message_width(void *, const char *, unsigned, float)
{
   // Reports 0 for every text; rendering measures its lines itself.
   return 0;
}

const struct font_renderer gdi_font = {
   .init = gdi_font_init,
   .free = gdi_font_free,
   .render_msg = gdi_font_render_msg,
   .ident = "gdi font",
   .get_glyph = gdi_font_get_glyph,
   .get_message_width = gdi_font_get_message_width,
};
