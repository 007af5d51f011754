#include <math.h>
#include <stdlib.h>
#include <string.h>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "gfx/font_driver.h"
#include "kelora-common/streams/file_stream.h"
#include "messages/msg_hash.h"

// A TrueType font rasterised on demand into a cache of 256 cells: slot k
// is the cell at column k % 16, row k / 16 of the atlas. A glyph that is
// not cached takes the least recently used slot.
enum
{
   STB_UNICODE_SLOTS = 256,
   STB_UNICODE_BUCKETS = 256,
   STB_UNICODE_NO_CODE = 0xFFFFFFFFu
};

struct stb_unicode_slot
{
   struct font_glyph glyph;
   uint32_t code;
   unsigned last_used;
   struct stb_unicode_slot *next; // in its bucket
};

struct stb_unicode_font
{
   void *file;
   stbtt_fontinfo info;
   float scale;
   int line_height;
   unsigned cell;
   unsigned usage_counter;
   struct font_atlas atlas;
   struct stb_unicode_slot slots[STB_UNICODE_SLOTS];
   struct stb_unicode_slot *buckets[STB_UNICODE_BUCKETS];
};

static const char *const stb_unicode_default_fonts[] = {
   "C:\\Windows\\Fonts\\consola.ttf",
   "C:\\Windows\\Fonts\\verdana.ttf",
   "osd-font.ttf",
};

static const char *stb_unicode_get_default_font(void)
{
   for (const char *path : stb_unicode_default_fonts)
      if (file_stream_exists(path))
         return path;
   return NULL;
}

static void stb_unicode_unlink(struct stb_unicode_font *font, struct stb_unicode_slot *slot)
{
   struct stb_unicode_slot **link = &font->buckets[slot->code % STB_UNICODE_BUCKETS];
   while (*link && *link != slot)
      link = &(*link)->next;
   if (*link)
      *link = slot->next;
   slot->next = NULL;
}

static const struct font_glyph *stb_unicode_get_glyph(void *data, uint32_t code)
{
   struct stb_unicode_font *font = (struct stb_unicode_font *)data;
   if (!font)
      return NULL;
   for (struct stb_unicode_slot *slot = font->buckets[code % STB_UNICODE_BUCKETS]; slot; slot = slot->next)
      if (slot->code == code)
      {
         slot->last_used = ++font->usage_counter;
         return &slot->glyph;
      }

   // Index 0 is the font's "missing glyph" box: the renderers draw '?'
   // for such code points, and the box must not push a real glyph out.
   int index = stbtt_FindGlyphIndex(&font->info, (int)code);
   if (index == 0)
      return NULL;

   struct stb_unicode_slot *slot = &font->slots[0];
   for (unsigned i = 1; i < STB_UNICODE_SLOTS; i++)
      if (font->slots[i].last_used < slot->last_used)
         slot = &font->slots[i];
   if (slot->code != STB_UNICODE_NO_CODE)
      stb_unicode_unlink(font, slot);
   slot->code = code;
   slot->next = font->buckets[code % STB_UNICODE_BUCKETS];
   font->buckets[code % STB_UNICODE_BUCKETS] = slot;

   unsigned k = (unsigned)(slot - font->slots);
   unsigned x = (k % 16) * font->cell;
   unsigned y = (k / 16) * font->cell;
   uint8_t *cell = font->atlas.buffer + (size_t)y * font->atlas.width + x;
   // The rasteriser writes only the glyph's own box: the evicted glyph's
   // pixels around it would otherwise stay.
   for (unsigned row = 0; row < font->cell; row++)
      memset(cell + (size_t)row * font->atlas.width, 0, font->cell);
   stbtt_MakeGlyphBitmap(&font->info, cell, (int)font->cell, (int)font->cell, (int)font->atlas.width, font->scale,
                         font->scale, index);

   int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
   stbtt_GetGlyphBox(&font->info, index, &x_min, &y_min, &x_max, &y_max);
   int advance = 0, bearing = 0;
   stbtt_GetGlyphHMetrics(&font->info, index, &advance, &bearing);

   struct font_glyph *glyph = &slot->glyph;
   glyph->width = font->cell;
   glyph->height = font->cell;
   glyph->atlas_offset_x = x;
   glyph->atlas_offset_y = y;
   // Floored as the rasteriser floors the glyph's box, so that the cell's
   // first pixel lands where the rasteriser put the box's corner.
   glyph->draw_offset_x = (int32_t)floorf((float)x_min * font->scale);
   glyph->draw_offset_y = (int32_t)floorf((float)-y_max * font->scale);
   glyph->advance_x = (int32_t)((float)advance * font->scale);
   glyph->advance_y = 0;

   slot->last_used = ++font->usage_counter;
   font->atlas.dirty = true;
   return glyph;
}

static void stb_unicode_free(void *data)
{
   struct stb_unicode_font *font = (struct stb_unicode_font *)data;
   if (!font)
      return;
   free(font->atlas.buffer);
   free(font->file);
   free(font);
}

static bool stb_unicode_is_letter_or_digit(unsigned code)
{
   return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

static uint32_t stb_unicode_be32(const unsigned char *p)
{
   return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// stb_truetype trusts the table directory: a truncated or damaged file
// that names tables beyond its end would send it outside the buffer.
static bool stb_unicode_tables_inside(const unsigned char *bytes, int64_t length, int offset)
{
   if (offset < 0 || (int64_t)offset + 12 > length)
      return false;
   unsigned tables = (unsigned)bytes[offset + 4] << 8 | bytes[offset + 5];
   if ((int64_t)offset + 12 + (int64_t)tables * 16 > length)
      return false;
   for (unsigned i = 0; i < tables; i++)
   {
      const unsigned char *entry = bytes + offset + 12 + i * 16;
      if ((int64_t)stb_unicode_be32(entry + 8) + stb_unicode_be32(entry + 12) > length)
         return false;
   }
   return true;
}

static uint16_t stb_unicode_be16(const unsigned char *p)
{
   return (uint16_t)(p[0] << 8 | p[1]);
}

// The Windows language id of each catalogue language, the ids that font
// name tables are written in (Esperanto has none).
static const uint16_t stb_unicode_language_ids[MSG_LANGUAGE_COUNT] = {
   0x0409, // English
   0x0411, // Japanese
   0x040C, // French
   0x0C0A, // Spanish
   0x0407, // German
   0x0410, // Italian
   0x0413, // Dutch
   0x0416, // Portuguese (Brazil)
   0x0816, // Portuguese (Portugal)
   0x0419, // Russian
   0x0412, // Korean
   0x0404, // Chinese (Traditional)
   0x0804, // Chinese (Simplified)
   0,      // Esperanto
   0x0415, // Polish
   0x042A, // Vietnamese
   0x0401, // Arabic
   0x0408, // Greek
};

// Whether the face at offset (its tables inside the file) has a Windows
// name record in the language language_id.
static bool stb_unicode_face_names_language(const unsigned char *bytes, int offset, uint16_t language_id)
{
   unsigned tables = stb_unicode_be16(bytes + offset + 4);
   for (unsigned i = 0; i < tables; i++)
   {
      const unsigned char *entry = bytes + offset + 12 + i * 16;
      if (memcmp(entry, "name", 4) != 0)
         continue;
      const unsigned char *table = bytes + stb_unicode_be32(entry + 8);
      uint32_t length = stb_unicode_be32(entry + 12);
      if (length < 6)
         return false;
      unsigned records = stb_unicode_be16(table + 2);
      if (6 + (uint64_t)records * 12 > length)
         return false;
      for (unsigned r = 0; r < records; r++)
      {
         const unsigned char *record = table + 6 + r * 12;
         if (stb_unicode_be16(record) == 3 && stb_unicode_be16(record + 4) == language_id)
            return true;
      }
      return false;
   }
   return false;
}

// A collection holds one face per region for the same characters (the
// CJK fonts draw many Han characters differently in Japan, Korea and
// China): the face that names itself in the menu's language draws, else
// the first. -1 when the file's header is cut.
static int stb_unicode_face_offset(const unsigned char *bytes, int64_t length)
{
   if (length < 16)
      return -1;
   int first = stbtt_GetFontOffsetForIndex(bytes, 0);
   uint32_t language = *msg_language_ptr();
   uint16_t language_id = language < MSG_LANGUAGE_COUNT ? stb_unicode_language_ids[language] : 0;
   int faces = stbtt_GetNumberOfFonts(bytes);
   if (!language_id || faces < 2 || 12 + (int64_t)faces * 4 > length)
      return first;
   for (int face = 0; face < faces; face++)
   {
      int offset = stbtt_GetFontOffsetForIndex(bytes, face);
      if (stb_unicode_tables_inside(bytes, length, offset) &&
          stb_unicode_face_names_language(bytes, offset, language_id))
         return offset;
   }
   return first;
}

static void *stb_unicode_init(const char *font_path, float font_size)
{
   // Also refuses NaN; sizes beyond 1024 would make an atlas of 256 MB.
   if (!(font_size >= 1.0f) || font_size > 1024.0f || !font_path)
      return NULL;
   struct stb_unicode_font *font = (struct stb_unicode_font *)calloc(1, sizeof(*font));
   if (!font)
      return NULL;
   int64_t length = 0;
   if (!file_stream_read_file(font_path, &font->file, &length) || length <= 0 || length > INT32_MAX)
      goto error;
   {
      const unsigned char *bytes = (const unsigned char *)font->file;
      int offset = stb_unicode_face_offset(bytes, length);
      if (!stb_unicode_tables_inside(bytes, length, offset) || !stbtt_InitFont(&font->info, bytes, offset))
         goto error;
   }
   font->scale = stbtt_ScaleForMappingEmToPixels(&font->info, font_size);
   {
      int ascent = 0, descent = 0, line_gap = 0;
      stbtt_GetFontVMetrics(&font->info, &ascent, &descent, &line_gap);
      font->line_height = (int)((float)(ascent - descent) * font->scale);
   }
   font->cell = (unsigned)font_size;
   font->atlas.width = 16 * font->cell;
   font->atlas.height = 16 * font->cell;
   font->atlas.buffer = (uint8_t *)calloc((size_t)font->atlas.width * font->atlas.height, 1);
   if (!font->atlas.buffer)
      goto error;
   for (struct stb_unicode_slot &slot : font->slots)
      slot.code = STB_UNICODE_NO_CODE;

   for (unsigned code = 0; code < 256; code++)
      stb_unicode_get_glyph(font, code);
   // The most used glyphs are then the last to be evicted.
   for (unsigned code = 0; code < 256; code++)
      if (stb_unicode_is_letter_or_digit(code))
         stb_unicode_get_glyph(font, code);
   return font;

error:
   stb_unicode_free(font);
   return NULL;
}

static struct font_atlas *stb_unicode_get_atlas(void *data)
{
   return &((struct stb_unicode_font *)data)->atlas;
}

static int stb_unicode_get_line_metrics(void *data)
{
   return ((struct stb_unicode_font *)data)->line_height;
}

const struct font_glyph_driver stb_unicode_font_renderer = {
   .init = stb_unicode_init,
   .get_atlas = stb_unicode_get_atlas,
   .get_glyph = stb_unicode_get_glyph,
   .free = stb_unicode_free,
   .get_default_font = stb_unicode_get_default_font,
   .ident = "stb-unicode",
   .get_line_metrics = stb_unicode_get_line_metrics,
};
