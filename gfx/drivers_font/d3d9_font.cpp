/*
 * Draws and measures messages with a D3DX font object, which does the glyph rendering and layout
 * itself. The font is created once from the driver's device and released before the structure that
 * holds it. Each message is converted to UTF-16, then measured or drawn in a pixel box worked out
 * from the resolved style.
 */
#include <stdlib.h>
#include <string.h>

#include <string>

#include "gfx/common/d3d9_common.h"
#include "gfx/font_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/encodings/utf.h"

// "d3dxfont": text drawn by the D3DX font object on the d3d9 driver's
// device. Messages are UTF-8; D3DX gets them as UTF-16 so that every
// character arrives whole.
struct d3dx_font_data
{
   // Borrowed from the driver, so free leaves it alone; the font object below is owned.
   struct d3d9_video_state *d3d;
   ID3DXFont *font;
   float size;
   int ascent;
};

static void *d3dx_font_init(void *video_data, const char *, float font_size, bool)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)video_data;
   const struct d3d9_library *lib = d3d9_library_get();
   if (!d3d || !d3d->device || !lib->create_font_indirect)
      return NULL;
   struct d3dx_font_data *font = (struct d3dx_font_data *)calloc(1, sizeof(*font));
   if (!font)
      return NULL;
   D3DXFONT_DESCA desc = {};
   // The fraction is dropped: a size of 32 gives 38.
   desc.Height = (INT)(font_size * 1.2f);
   desc.Weight = FW_NORMAL;
   desc.MipLevels = 1;
   desc.CharSet = DEFAULT_CHARSET;
   desc.OutputPrecision = OUT_TT_PRECIS;
   desc.Quality = DEFAULT_QUALITY;
   desc.PitchAndFamily = DEFAULT_PITCH;
   strlcpy(desc.FaceName, "Verdana", sizeof(desc.FaceName));
   if (FAILED(lib->create_font_indirect(d3d->device, &desc, &font->font)))
   {
      free(font);
      return NULL;
   }
   // If the metrics can't be read, the ascent keeps the 0 from calloc and the text's top edge, not
   // its baseline, lands on y.
   TEXTMETRICA metrics = {};
   if (SUCCEEDED(font->font->GetTextMetricsA(&metrics)))
      font->ascent = metrics.tmAscent;
   font->d3d = d3d;
   font->size = font_size;
   return font;
}

static void d3dx_font_free(void *data, bool)
{
   struct d3dx_font_data *font = (struct d3dx_font_data *)data;
   if (!font)
      return;
   d3d9_release(&font->font);
   free(font);
}

// The first length bytes (0: all) as UTF-16; a character the cut goes
// through is left out whole.
static std::wstring d3dx_font_wide(const char *msg, unsigned length)
{
   size_t size = length ? strnlen(msg, length) : strlen(msg);
   // msg[size] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut lies
   // inside a character, so the end moves back to that character's first byte. With "aé" (61 C3
   // A9) and length 2, A9 moves the size to 1, where C3 stops it, leaving "a".
   if (size < strlen(msg))
      while (size > 0 && ((unsigned char)msg[size] & 0xC0) == 0x80)
         size--;
   std::string text(msg, size);
   wchar_t *wide = utf8_to_wide_alloc(text.c_str());
   std::wstring result = wide ? wide : L"";
   free(wide);
   return result;
}

static int d3dx_font_get_message_width(void *data, const char *msg, unsigned length, float)
{
   struct d3dx_font_data *font = (struct d3dx_font_data *)data;
   if (!font || !msg)
      return 0;
   std::wstring wide = d3dx_font_wide(msg, length);
   RECT box = {0, 0, 0, 0};
   // DT_CALCRECT only sizes the box, nothing is drawn. The scale argument is ignored, as drawing
   // ignores the style's scale too.
   font->font->DrawTextW(NULL, wide.c_str(), (INT)wide.size(), &box, DT_CALCRECT, 0);
   return box.right - box.left;
}

static D3DCOLOR d3dx_font_color(float r, float g, float b, float a)
{
   // Channels run from 0 to 255. Clamping comes before the conversion because a negative float has
   // no defined unsigned value.
   auto byte = [](float v) { return (unsigned)(v <= 0.0f ? 0 : v >= 255.0f ? 255 : v); };
   return D3DCOLOR_ARGB(byte(a), byte(r), byte(g), byte(b));
}

static void d3dx_font_render_msg(struct video_frame_info *info, void *data, const char *msg,
                                 const struct font_params *params)
{
   struct d3dx_font_data *font = (struct d3dx_font_data *)data;
   if (!font || !info || !msg || !*msg)
      return;
   struct font_message_style style;
   font_driver_message_style(params, info, &style);
   const float width = (float)info->width, height = (float)info->height;

   RECT box;
   DWORD format;
   if (style.align == 1)
   {
      box.left = 0;
      box.right = (LONG)(width * style.x);
      format = DT_RIGHT;
   }
   else if (style.align == 2)
   {
      // A box two screens wide with its middle on x, so DT_CENTER centres there: width 640 and x
      // 0.25 give -480 to 800, middle 160.
      box.left = (LONG)((style.x - 1.0f) * width);
      box.right = (LONG)((style.x + 1.0f) * width);
      format = DT_CENTER;
   }
   else
   {
      box.left = (LONG)(width * style.x);
      box.right = (LONG)width;
      format = DT_LEFT;
   }
   // y counts upwards from the bottom and names the baseline, while the box needs the top of the
   // letters: height 480, y 0.25 and ascent 30 give 360 - 30 = 330.
   box.top = (LONG)((1.0f - style.y) * height) - font->ascent;
   box.bottom = (LONG)height;

   std::wstring wide = d3dx_font_wide(msg, 0);
   if (style.drop_x || style.drop_y)
   {
      // Beside the text by the drop offsets in pixels; drop y counts
      // upwards, as y does.
      RECT shadow = box;
      OffsetRect(&shadow, style.drop_x, -style.drop_y);
      font->font->DrawTextW(NULL, wide.c_str(), (INT)wide.size(), &shadow, format,
                            d3dx_font_color(style.r * style.drop_mod, style.g * style.drop_mod,
                                            style.b * style.drop_mod, style.a * style.drop_alpha));
   }
   // Drawn after the shadow so that the text covers it where they overlap.
   font->font->DrawTextW(NULL, wide.c_str(), (INT)wide.size(), &box, format,
                         d3dx_font_color(style.r, style.g, style.b, style.a));
}

const struct font_renderer d3dx_font = {
   .init = d3dx_font_init,
   .free = d3dx_font_free,
   .render_msg = d3dx_font_render_msg,
   .ident = "d3dxfont",
   .get_message_width = d3dx_font_get_message_width,
};
