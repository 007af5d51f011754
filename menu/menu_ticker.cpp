#include "menu/menu_animation.h"

#include <string.h>

#include <vector>

#include "config/configuration.h"
#include "gfx/font_driver.h"
#include "kelora-common/encodings/utf.h"

// Texts are counted in characters (UTF-8 lead bytes) and cut only between
// characters; the output never holds more than MENU_TICKER_OUTPUT_SIZE - 1
// bytes.

static bool ticker_is_continuation(unsigned char byte)
{
   return (byte & 0xC0) == 0x80;
}

// The text after its first chars characters.
static const char *ticker_skip(const char *text, uint64_t chars)
{
   const unsigned char *s = (const unsigned char *)text;
   while (*s && chars)
   {
      s++;
      while (*s && ticker_is_continuation(*s))
         s++;
      chars--;
   }
   return (const char *)s;
}

// The field's text as it is built; once a character finds no room the
// rest is dropped, so the output is always a start of the whole field.
struct ticker_output
{
   char *s;
   size_t used;
   bool full;
};

// Appends at most chars whole characters of text.
static void ticker_append(struct ticker_output *out, const char *text, uint64_t chars)
{
   const unsigned char *s = (const unsigned char *)text;
   size_t end = 0;
   while (chars && s[end] && !out->full)
   {
      size_t next = end + 1;
      while (s[next] && ticker_is_continuation(s[next]))
         next++;
      if (out->used + next > MENU_TICKER_OUTPUT_SIZE - 1)
         out->full = true;
      else
      {
         end = next;
         chars--;
      }
   }
   memcpy(out->s + out->used, text, end);
   out->used += end;
   out->s[out->used] = '\0';
}

// The width characters that start at phase of the endless text, spacer,
// text, spacer ...; a field narrower than the spacer shows only spacer.
static void ticker_loop(const struct menu_ticker_request *request, uint64_t n, struct ticker_output *out)
{
   const char *spacer = request->spacer ? request->spacer : "";
   uint64_t m = utf8_length(spacer);
   uint64_t width = request->width;
   uint64_t phase = request->idx % (n + m);

   uint64_t w1 = phase < n ? n - phase : 0;
   if (w1 > width)
      w1 = width;
   uint64_t rest = width - w1;
   uint64_t s = phase > n ? phase - n : 0;
   uint64_t w2 = rest < m - s ? rest : m - s;
   uint64_t w3 = rest - w2;

   if (w1)
      ticker_append(out, ticker_skip(request->str, phase), w1);
   if (w2)
      ticker_append(out, ticker_skip(spacer, s), w2);
   if (w3)
      ticker_append(out, request->str, w3);
}

// Rests three ticks at each end and moves one character a tick between.
static void ticker_bounce(const struct menu_ticker_request *request, uint64_t n, struct ticker_output *out)
{
   uint64_t e = n - request->width;
   uint64_t phase = request->idx % (2 * e + 4);
   uint64_t offset;
   if (phase < 2)
      offset = 0;
   else if (phase < e + 2)
      offset = phase - 2;
   else if (phase < e + 4)
      offset = e;
   else
      offset = 2 * e + 4 - phase;
   ticker_append(out, ticker_skip(request->str, offset), request->width);
}

bool menu_ticker_text(const struct menu_ticker_request *request)
{
   if (!request || !request->s || !request->str)
      return false;
   uint64_t n = utf8_length(request->str);
   struct ticker_output out = {request->s, 0, false};
   request->s[0] = '\0';
   if (n <= request->width)
   {
      ticker_append(&out, request->str, n);
      return false;
   }
   if (!request->selected)
   {
      // A field too narrow for "..." shows what fits of the text.
      if (request->width < 3)
      {
         ticker_append(&out, request->str, request->width);
         return false;
      }
      ticker_append(&out, request->str, request->width - 3);
      ticker_append(&out, "...", 3);
      return false;
   }
   if (request->type == MENU_TICKER_LOOP)
      ticker_loop(request, n, &out);
   else
      ticker_bounce(request, n, &out);
   menu_ticker_active = true;
   return true;
}

void menu_ticker_field(char *out, const char *text, unsigned width, bool selected, const char *spacer)
{
   const struct settings *settings = config_get_ptr();
   struct menu_ticker_request ticker = {};
   ticker.selected = selected;
   ticker.width = width;
   ticker.idx = menu_ticker_index;
   ticker.type = settings ? (enum menu_ticker_type)settings->uints.menu_ticker_type : MENU_TICKER_BOUNCE;
   ticker.s = out;
   ticker.str = text;
   ticker.spacer = spacer;
   out[0] = '\0';
   menu_ticker_text(&ticker);
}

// The drawn width of each character of text, appended to widths; false
// when the font does not measure.
static bool ticker_widths(struct font_handle *font, const char *text, std::vector<int> *widths)
{
   for (const char *cursor = text; *cursor;)
   {
      const char *start = cursor;
      utf8_next_codepoint(&cursor);
      int width = font_driver_get_message_width(font, start, (unsigned)(cursor - start));
      if (width < 0)
         return false;
      widths->push_back(width);
   }
   return true;
}

unsigned menu_ticker_fit_width(struct font_handle *font, const char *text, unsigned width, const char *spacer,
                               float room)
{
   if (!font || !text)
      return width;
   std::vector<int> sequence, dots;
   if (!ticker_widths(font, text, &sequence) || !ticker_widths(font, "...", &dots))
      return width;
   size_t n = sequence.size();
   long total = 0;
   for (int w : sequence)
      total += w;
   if (n <= width && (float)total <= room)
      return width;
   // Every window the scroll can show lies inside text, spacer, text.
   if (!ticker_widths(font, spacer ? spacer : "", &sequence))
      return width;
   size_t cycle = sequence.size();
   sequence.insert(sequence.end(), sequence.begin(), sequence.begin() + (long)n);
   long dots_width = 0;
   for (int w : dots)
      dots_width += w;

   for (size_t k = width < n ? width : n; k > 0; k--)
   {
      long cut = dots_width;
      for (size_t i = 0; i + 3 < k; i++)
         cut += sequence[i];
      if (k >= 3 && (float)cut > room)
         continue;
      long window = 0, widest = 0;
      for (size_t i = 0; i < cycle + k - 1 && i < sequence.size(); i++)
      {
         window += sequence[i];
         if (i >= k)
            window -= sequence[i - k];
         if (i + 1 >= k && window > widest)
            widest = window;
      }
      if ((float)widest <= room)
         return (unsigned)k;
   }
   return 0;
}
