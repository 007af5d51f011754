/*
 * Draws kgui's text, fills, mouse cross and message boxes into a caller's 16-bit picture, and
 * works out the geometry they sit in. Pixels reach the picture by two routes: fills clip their
 * rectangle once before the loop, while glyphs and the cross test each pixel in kgui_put. A
 * message is first laid out into lines, character counts and a centred box, then painted as
 * background, optional border and text, in that order, because each covers what is beneath it.
 */
#include "menu/drivers/kgui_text.h"

#include <string.h>

#include <algorithm>

#include "gfx/drivers_font_renderer/bitmap_font_table.h"

enum
{
   // The 5-pixel glyph and one blank column.
   KGUI_GLYPH_ADVANCE = 6,
   KGUI_ROW_HEIGHT = 11,
   KGUI_BOX_FRAME = 5, // the border band of a message box
   KGUI_BOX_PADDING = 8,
   KGUI_CROSS_ARM = 5
};

// On 320x240 this gives a border of 15, 48 characters per line, a list top of 26, 18 rows, a
// footer at (21, 215), a clock at x 273, a title of 38 characters and a footer of 40. The sums are
// unsigned, so the display must be large enough for cpl to reach 10; below that title_width wraps.
void kgui_layout_make(struct kgui_layout *layout, unsigned width, unsigned height)
{
   layout->border = width / 21;
   layout->cpl = (width - 2 * layout->border) / KGUI_GLYPH_ADVANCE;
   layout->list_top = height / 9;
   layout->rows = (height - layout->border - layout->list_top) / KGUI_ROW_HEIGHT;
   layout->footer_x = layout->border + KGUI_GLYPH_ADVANCE;
   layout->footer_y = layout->rows * KGUI_ROW_HEIGHT + layout->list_top - 9;
   layout->clock_x = KGUI_GLYPH_ADVANCE * layout->cpl - layout->border;
   layout->title_width = layout->cpl - 10;
   layout->footer_width = (KGUI_GLYPH_ADVANCE * layout->cpl - 2 * layout->border) / KGUI_GLYPH_ADVANCE - 3;
}

uint16_t kgui_checker_at(const struct kgui_checker *checker, unsigned x, unsigned y)
{
   // A thick checker halves both coordinates: (1, 1) becomes cell (0, 0), dark, and (2, 1) becomes
   // (1, 0), light. The coordinates are the picture's own, so neighbouring fills with the same
   // checker join without a seam.
   unsigned shift = checker->thick ? 1 : 0;
   return ((x >> shift) + (y >> shift)) & 1 ? checker->light : checker->dark;
}

void kgui_fill_checker(const struct kgui_picture *picture, int x, int y, int width, int height,
                       const struct kgui_checker *checker)
{
   if (!picture->pixels)
      return;
   int left = std::max(x, 0);
   int top = std::max(y, 0);
   // Summed in 64 bits so that x + width cannot overflow. A zero or negative width leaves right at
   // or below left, and the loop draws nothing.
   int right = (int)std::min<long long>((long long)x + width, picture->width);
   int bottom = (int)std::min<long long>((long long)y + height, picture->height);
   for (int row = top; row < bottom; row++)
   {
      uint16_t *line = picture->pixels + (size_t)row * picture->pitch;
      for (int column = left; column < right; column++)
         line[column] = kgui_checker_at(checker, (unsigned)column, (unsigned)row);
   }
}

// Coordinates are 64-bit so that callers can add offsets without overflow and negative values
// compare correctly with the unsigned size. Callers have already checked picture->pixels.
static void kgui_put(const struct kgui_picture *picture, long long x, long long y, uint16_t color)
{
   if (x < 0 || y < 0 || x >= picture->width || y >= picture->height)
      return;
   picture->pixels[(size_t)y * picture->pitch + (size_t)x] = color;
}

void kgui_draw_text(const struct kgui_picture *picture, int x, int y, const char *text, uint16_t color)
{
   if (!picture->pixels || !text)
      return;
   long long pen = x;
   // Read as unsigned char, since a byte above 127 would otherwise be a negative table index where
   // char is signed.
   for (const unsigned char *c = (const unsigned char *)text; *c; c++, pen += KGUI_GLYPH_ADVANCE)
   {
      // Nothing further right can show.
      if (pen >= picture->width)
         break;
      // A glyph wholly left of the picture is skipped, but the loop still advances the pen, so
      // later glyphs keep their place.
      if (pen + BITMAP_FONT_GLYPH_WIDTH <= 0)
         continue;
      const uint8_t *glyph = bitmap_font_table[*c];
      for (unsigned row = 0; row < BITMAP_FONT_GLYPH_HEIGHT; row++)
         for (unsigned column = 0; column < BITMAP_FONT_GLYPH_WIDTH; column++)
         {
            // The rows are packed without padding, lowest bit first: with 5 columns, row 1 column
            // 3 is bit 8, the first bit of the second byte.
            unsigned bit = row * BITMAP_FONT_GLYPH_WIDTH + column;
            if (glyph[bit / 8] & (1u << (bit % 8)))
               kgui_put(picture, pen + column, (long long)y + row, color);
         }
   }
}

void kgui_draw_cross(const struct kgui_picture *picture, int x, int y, uint16_t color)
{
   if (!picture->pixels)
      return;
   for (int d = -KGUI_CROSS_ARM; d <= KGUI_CROSS_ARM; d++)
   {
      kgui_put(picture, x, (long long)y + d, color);
      kgui_put(picture, (long long)x + d, y, color);
   }
}

size_t kgui_utf8_chars(const char *s, size_t len)
{
   size_t chars = 0;
   // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte character counts
   // once.
   for (size_t i = 0; i < len; i++)
      if (((unsigned char)s[i] & 0xC0) != 0x80)
         chars++;
   return chars;
}

unsigned kgui_message_lines_max(unsigned height)
{
   // A height of 240 gives (240 - 16) / 11 = 20 lines. The minimum of 1 ensures that a line exists
   // to carry the dots when others are dropped.
   unsigned fit = height > 2 * KGUI_BOX_PADDING ? (height - 2 * KGUI_BOX_PADDING) / KGUI_ROW_HEIGHT : 0;
   return std::min<unsigned>(std::max(fit, 1u), KGUI_MESSAGE_LINES_MAX);
}

// Keeps the first cut bytes of line and puts "..." behind them.
static void kgui_message_cut(char *line, size_t cut)
{
   line[cut] = '\0';
   strcat(line, "...");
}

void kgui_message_layout_make(struct kgui_message_layout *layout, const char *text, unsigned width, unsigned height,
                              unsigned cpl)
{
   unsigned max_lines = kgui_message_lines_max(height);
   size_t keep = cpl > 3 ? cpl - 3 : 0; // bytes kept of a line cut with "..."
   // Leaves room for three dots and the terminator: 252 + 3 + 1 = 256.
   keep = std::min<size_t>(keep, KGUI_MESSAGE_LINE_SIZE - 4);
   layout->count = 0;
   layout->widest = 0;
   bool dropped = false;
   for (const char *start = text ? text : ""; *start;)
   {
      size_t len = strcspn(start, "\n");
      // Empty lines take no row, and blank lines after the last one that fits do not count as
      // dropped text.
      if (len)
      {
         if (layout->count == max_lines)
         {
            dropped = true;
            break;
         }
         char *line = layout->lines[layout->count];
         size_t copied = std::min<size_t>(len, KGUI_MESSAGE_LINE_SIZE - 1);
         memcpy(line, start, copied);
         line[copied] = '\0';
         size_t chars = kgui_utf8_chars(start, len);
         if (chars > cpl)
         {
            kgui_message_cut(line, std::min(keep, copied));
            chars = cpl;
         }
         layout->chars[layout->count++] = (unsigned)chars;
      }
      start += len;
      if (*start == '\n')
         start++;
   }
   if (dropped)
   {
      // The last line kept says that more followed.
      char *line = layout->lines[layout->count - 1];
      size_t len = strlen(line);
      size_t chars = kgui_utf8_chars(line, len);
      // With cpl 48, a plain ASCII line already cut to 45 bytes and dots is cut at byte 45 again,
      // so the dots are not doubled.
      if (chars + 3 > cpl || len + 3 >= KGUI_MESSAGE_LINE_SIZE)
      {
         size_t cut = std::min(keep, len);
         kgui_message_cut(line, cut);
         chars = kgui_utf8_chars(line, cut) + 3;
      }
      else
      {
         strcat(line, "...");
         chars += 3;
      }
      layout->chars[layout->count - 1] = (unsigned)chars;
   }
   for (unsigned k = 0; k < layout->count; k++)
      layout->widest = std::max(layout->widest, layout->chars[k]);
   layout->width = KGUI_GLYPH_ADVANCE * layout->widest + 15;
   layout->height = KGUI_ROW_HEIGHT * layout->count + 16;
   // Signed, so a box larger than the display gets a negative origin and is clipped on both sides.
   // Ten characters on one line make a 75x27 box, at (122, 106) on 320x240.
   layout->x = ((int)width - (int)layout->width) / 2;
   layout->y = ((int)height - (int)layout->height) / 2;
}

void kgui_draw_message(const struct kgui_picture *picture, const struct kgui_layout *layout, const char *text,
                       const struct kgui_message_style *style)
{
   // Static because the line buffers alone take 16 KB, which stays off the stack; calls must
   // therefore not overlap.
   static struct kgui_message_layout box;
   kgui_message_layout_make(&box, text, picture->width, picture->height, layout->cpl);
   if (!box.count)
      return;
   int w = (int)box.width;
   int h = (int)box.height;
   kgui_fill_checker(picture, box.x + KGUI_BOX_FRAME, box.y + KGUI_BOX_FRAME, w - 2 * KGUI_BOX_FRAME,
                     h - 2 * KGUI_BOX_FRAME, &style->background);
   if (style->border_enabled)
   {
      const struct kgui_checker *band = &style->border;
      kgui_fill_checker(picture, box.x, box.y, w, KGUI_BOX_FRAME, band);
      kgui_fill_checker(picture, box.x, box.y + h - KGUI_BOX_FRAME, w, KGUI_BOX_FRAME, band);
      kgui_fill_checker(picture, box.x, box.y + KGUI_BOX_FRAME, KGUI_BOX_FRAME, h - 2 * KGUI_BOX_FRAME, band);
      kgui_fill_checker(picture, box.x + w - KGUI_BOX_FRAME, box.y + KGUI_BOX_FRAME, KGUI_BOX_FRAME,
                        h - 2 * KGUI_BOX_FRAME, band);
   }
   for (unsigned k = 0; k < box.count; k++)
   {
      // Half an advance per missing character centres the line: 4 characters under a widest line
      // of 10 move right by 18 pixels.
      int x = box.x + KGUI_BOX_PADDING + 3 * ((int)box.widest - (int)box.chars[k]);
      int y = box.y + KGUI_BOX_PADDING + KGUI_ROW_HEIGHT * (int)k;
      kgui_draw_text(picture, x, y, box.lines[k], style->text_color);
   }
}
