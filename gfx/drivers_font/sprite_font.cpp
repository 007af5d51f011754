/*
 * Turns UTF-8 messages into textured sprites for the Direct3D font renderers. A message is
 * resolved to a style, split into lines and handed line by line to the renderer's callback, once
 * for the shadow if there is one and once for the text. The callback counts the characters to find
 * room in its vertex buffer, then has the sprites written there. Looking up glyphs can change the
 * atlas, so a renderer uploads it after the fill and before the draw.
 */
#include "gfx/drivers_font/sprite_font.h"

#include <math.h>
#include <string.h>

#include "kelora-common/encodings/utf.h"
#include "kelora-common/log/log.h"

bool sprite_font_init(struct sprite_font *font, const char *font_path, float font_size)
{
   unsigned size = font_size > 0.0f && font_size < 65536.0f ? (unsigned)font_size : 0;
   if (!font_renderer_create_default(&font->font_driver, &font->font_data, font_path, size))
   {
      log_warn("Couldn't initialize font renderer.\n");
      return false;
   }
   // The atlas belongs to the glyph driver and goes away with its data, so it is never freed
   // separately.
   font->atlas = font->font_driver->get_atlas(font->font_data);
   return true;
}

void sprite_font_free(struct sprite_font *font)
{
   if (font->font_driver && font->font_driver->free)
      font->font_driver->free(font->font_data);
   // With the pointers cleared, a second call does nothing.
   font->font_driver = NULL;
   font->font_data = NULL;
   font->atlas = NULL;
}

const struct font_glyph *sprite_font_glyph(const struct sprite_font *font, uint32_t code)
{
   const struct font_glyph *glyph = font->font_driver->get_glyph(font->font_data, code);
   // A character the font lacks shows as a question mark. The result can still be null when that
   // is missing too, so callers have to check it.
   if (!glyph)
      glyph = font->font_driver->get_glyph(font->font_data, '?');
   return glyph;
}

int sprite_font_message_width(const struct sprite_font *font, const char *msg, unsigned length, float scale)
{
   int width = 0;
   const char *end = msg + length;
   for (const char *cursor = msg; cursor < end && *cursor;)
   {
      const struct font_glyph *glyph = sprite_font_glyph(font, utf8_next_codepoint(&cursor));
      if (glyph)
         width += glyph->advance_x;
   }
   // Scaled once after summing, which drops at most one fraction: advances 7 and 8 at scale 1.5
   // give 22.
   return (int)((float)width * scale);
}

// An upper bound for what the fill writes: both walk the text alike, but the fill skips characters
// without a glyph. Renderers reserve buffer room by this count, so the two loops must keep the
// same end conditions.
unsigned sprite_font_count(const char *line, unsigned length)
{
   unsigned count = 0;
   const char *end = line + length;
   for (const char *cursor = line; cursor < end && *cursor; count++)
      utf8_next_codepoint(&cursor);
   return count;
}

int sprite_font_line_metrics(const struct sprite_font *font)
{
   if (!font->font_driver->get_line_metrics)
      return 0;
   return font->font_driver->get_line_metrics(font->font_data);
}

unsigned sprite_font_fill(const struct sprite_font *font, const struct video_frame_info *info,
                          const struct sprite_font_line *line, float view_width, float view_height,
                          struct d3d_sprite *out)
{
   const float scale = line->scale;
   // Starting on a whole pixel keeps glyphs sharp at scale 1: x 0.25 of a width of 1366 is 341.5
   // and becomes 342.
   float pen_x = roundf(line->x * (float)info->width);
   float pen_y = roundf((1.0f - line->y) * (float)info->height);
   if (line->align == 1)
      pen_x -= (float)sprite_font_message_width(font, line->text, line->length, scale);
   else if (line->align == 2)
      pen_x -= (float)(sprite_font_message_width(font, line->text, line->length, scale) / 2);

   const float atlas_width = (float)font->atlas->width, atlas_height = (float)font->atlas->height;
   unsigned written = 0;
   const char *end = line->text + line->length;
   for (const char *cursor = line->text; cursor < end && *cursor;)
   {
      const struct font_glyph *glyph = sprite_font_glyph(font, utf8_next_codepoint(&cursor));
      if (!glyph)
         continue;
      struct d3d_sprite *sprite = &out[written++];
      // The pen already moves in scaled pixels; only the glyph's own
      // offsets and size are scaled here.
      sprite->pos[0] = (pen_x + (float)glyph->draw_offset_x * scale) / view_width;
      // Positions and sizes are fractions of the viewport: pen 100, offset 2 and scale 2 in a view
      // 400 high give 104 / 400 = 0.26.
      sprite->pos[1] = (pen_y + (float)glyph->draw_offset_y * scale) / view_height;
      sprite->pos[2] = (float)glyph->width * scale / view_width;
      sprite->pos[3] = (float)glyph->height * scale / view_height;
      // Texture coordinates are fractions of the atlas and take no scale, since scaling changes
      // only the area covered on screen.
      sprite->coords[0] = (float)glyph->atlas_offset_x / atlas_width;
      sprite->coords[1] = (float)glyph->atlas_offset_y / atlas_height;
      sprite->coords[2] = (float)glyph->width / atlas_width;
      sprite->coords[3] = (float)glyph->height / atlas_height;
      for (uint32_t &corner : sprite->colors)
         corner = line->color;
      sprite->scaling = 1.0f;
      sprite->rotation = 0.0f;
      pen_x += (float)glyph->advance_x * scale;
      pen_y += (float)glyph->advance_y * scale;
   }
   return written;
}

// The line comes by value, so changing its text, length and y here leaves the caller's copy intact
// for the next pass.
static void sprite_font_render_message(const struct sprite_font *font, struct video_frame_info *info, const char *msg,
                                       struct sprite_font_line line, sprite_font_draw_fn draw_line, void *renderer)
{
   // Without a line height the lines can't be spaced, so the message goes out in one piece,
   // newlines included.
   if (!font->font_driver->get_line_metrics)
   {
      line.text = msg;
      line.length = (unsigned)strlen(msg);
      draw_line(renderer, info, &line);
      return;
   }
   const float y = line.y;
   // The step is a fraction of the screen height, and is subtracted because y counts upwards: 30
   // pixels of 480 is 0.0625, so from y 0.5 the second line sits at 0.4375.
   float line_step = line.scale * (float)sprite_font_line_metrics(font) / (float)info->height;
   for (unsigned i = 0;; i++)
   {
      const char *newline = strchr(msg, '\n');
      line.text = msg;
      line.length = newline ? (unsigned)(newline - msg) : (unsigned)strlen(msg);
      line.y = y - (float)i * line_step;
      draw_line(renderer, info, &line);
      if (!newline)
         break;
      msg = newline + 1;
   }
}

// Red takes the lowest byte and alpha the highest: 255, 128, 0, 255 packs to 0xFF0080FF. The clamp
// keeps one channel from spilling into the next.
static uint32_t sprite_font_pack(float r, float g, float b, float a)
{
   auto byte = [](float v) -> uint32_t { return v <= 0.0f ? 0u : v >= 255.0f ? 255u : (uint32_t)v; };
   return byte(r) | byte(g) << 8 | byte(b) << 16 | byte(a) << 24;
}

void sprite_font_render_msg(const struct sprite_font *font, struct video_frame_info *info, const char *msg,
                            const struct font_params *params, sprite_font_draw_fn draw_line, void *renderer)
{
   // A zero width or height must stop here, as both are divisors further down.
   if (!info || !msg || !*msg || !info->width || !info->height)
      return;
   struct font_message_style style;
   font_driver_message_style(params, info, &style);
   struct sprite_font_line line = {};
   line.scale = style.scale;
   line.align = style.align;
   if (style.drop_x || style.drop_y)
   {
      line.color = sprite_font_pack(style.r * style.drop_mod, style.g * style.drop_mod, style.b * style.drop_mod,
                                    style.a * style.drop_alpha);
      // Drop offsets are pixels and become screen fractions: 3 at scale 1 on a width of 300 adds
      // 0.01. The shadow goes first so that the text lands on top.
      line.x = style.x + (float)style.drop_x * style.scale / (float)info->width;
      line.y = style.y + (float)style.drop_y * style.scale / (float)info->height;
      sprite_font_render_message(font, info, msg, line, draw_line, renderer);
   }
   line.color = sprite_font_pack(style.r, style.g, style.b, style.a);
   line.x = style.x;
   line.y = style.y;
   sprite_font_render_message(font, info, msg, line, draw_line, renderer);
}
