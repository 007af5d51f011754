#include <stdlib.h>
#include <string.h>

#include "gfx/font_driver.h"
#include "kelora-common/encodings/utf.h"

// Arabic Presentation Forms-B of the letters U+0621-U+064A: isolated,
// final, initial, medial (0: the form does not exist).
static const uint16_t font_arabic_forms[][4] = {
   {0xFE80, 0, 0, 0},                // U+0621 hamza
   {0xFE81, 0xFE82, 0, 0},           // U+0622 alef with madda above
   {0xFE83, 0xFE84, 0, 0},           // U+0623 alef with hamza above
   {0xFE85, 0xFE86, 0, 0},           // U+0624 waw with hamza above
   {0xFE87, 0xFE88, 0, 0},           // U+0625 alef with hamza below
   {0xFE89, 0xFE8A, 0xFE8B, 0xFE8C}, // U+0626 yeh with hamza above
   {0xFE8D, 0xFE8E, 0, 0},           // U+0627 alef
   {0xFE8F, 0xFE90, 0xFE91, 0xFE92}, // U+0628 beh
   {0xFE93, 0xFE94, 0, 0},           // U+0629 teh marbuta
   {0xFE95, 0xFE96, 0xFE97, 0xFE98}, // U+062A teh
   {0xFE99, 0xFE9A, 0xFE9B, 0xFE9C}, // U+062B theh
   {0xFE9D, 0xFE9E, 0xFE9F, 0xFEA0}, // U+062C jeem
   {0xFEA1, 0xFEA2, 0xFEA3, 0xFEA4}, // U+062D hah
   {0xFEA5, 0xFEA6, 0xFEA7, 0xFEA8}, // U+062E khah
   {0xFEA9, 0xFEAA, 0, 0},           // U+062F dal
   {0xFEAB, 0xFEAC, 0, 0},           // U+0630 thal
   {0xFEAD, 0xFEAE, 0, 0},           // U+0631 reh
   {0xFEAF, 0xFEB0, 0, 0},           // U+0632 zain
   {0xFEB1, 0xFEB2, 0xFEB3, 0xFEB4}, // U+0633 seen
   {0xFEB5, 0xFEB6, 0xFEB7, 0xFEB8}, // U+0634 sheen
   {0xFEB9, 0xFEBA, 0xFEBB, 0xFEBC}, // U+0635 sad
   {0xFEBD, 0xFEBE, 0xFEBF, 0xFEC0}, // U+0636 dad
   {0xFEC1, 0xFEC2, 0xFEC3, 0xFEC4}, // U+0637 tah
   {0xFEC5, 0xFEC6, 0xFEC7, 0xFEC8}, // U+0638 zah
   {0xFEC9, 0xFECA, 0xFECB, 0xFECC}, // U+0639 ain
   {0xFECD, 0xFECE, 0xFECF, 0xFED0}, // U+063A ghain
   {0, 0, 0, 0},                     // U+063B
   {0, 0, 0, 0},                     // U+063C
   {0, 0, 0, 0},                     // U+063D
   {0, 0, 0, 0},                     // U+063E
   {0, 0, 0, 0},                     // U+063F
   {0, 0, 0, 0},                     // U+0640 tatweel
   {0xFED1, 0xFED2, 0xFED3, 0xFED4}, // U+0641 feh
   {0xFED5, 0xFED6, 0xFED7, 0xFED8}, // U+0642 qaf
   {0xFED9, 0xFEDA, 0xFEDB, 0xFEDC}, // U+0643 kaf
   {0xFEDD, 0xFEDE, 0xFEDF, 0xFEE0}, // U+0644 lam
   {0xFEE1, 0xFEE2, 0xFEE3, 0xFEE4}, // U+0645 meem
   {0xFEE5, 0xFEE6, 0xFEE7, 0xFEE8}, // U+0646 noon
   {0xFEE9, 0xFEEA, 0xFEEB, 0xFEEC}, // U+0647 heh
   {0xFEED, 0xFEEE, 0, 0},           // U+0648 waw
   {0xFEEF, 0xFEF0, 0, 0},           // U+0649 alef maksura
   {0xFEF1, 0xFEF2, 0xFEF3, 0xFEF4}, // U+064A yeh
};

enum
{
   FONT_ARABIC_FIRST = 0x0621,
   FONT_ARABIC_LAST = 0x064A,
   FONT_ARABIC_LAM = 0x0644
};

static uint32_t font_arabic_form(uint32_t code, unsigned index)
{
   if (code < FONT_ARABIC_FIRST || code > FONT_ARABIC_LAST)
      return 0;
   return font_arabic_forms[code - FONT_ARABIC_FIRST][index];
}

// The isolated form of lam followed by alef with madda, hamza above,
// hamza below or plain alef; the final form is the next code point.
static uint32_t font_lam_alef_ligature(uint32_t alef)
{
   switch (alef)
   {
      case 0x0622:
         return 0xFEF5;
      case 0x0623:
         return 0xFEF7;
      case 0x0625:
         return 0xFEF9;
      case 0x0627:
         return 0xFEFB;
      default:
         return 0;
   }
}

// U+0600-U+07FF, and the three-byte sequences from U+0800 whose second
// byte passes the 0xAC mask.
static bool font_is_rtl(const unsigned char *s)
{
   if (s[0] >= 0xD8 && s[0] <= 0xDF)
      return s[1] >= 0x80 && s[1] <= 0xBF;
   return s[0] == 0xE0 && (s[1] & 0xAC) == 0xA0 && s[2] >= 0x80 && s[2] <= 0xBF;
}

static bool font_in_rtl_run(const unsigned char *s)
{
   return font_is_rtl(s) || (s[0] >= 0x80 && s[0] <= 0xBF) || (s[0] >= 0x20 && s[0] <= 0x3F);
}

// One character of a run: its bytes and its code point.
struct font_run_char
{
   const char *start;
   size_t length;
   uint32_t code;
};

static bool font_joins_forward(uint32_t code)
{
   return code >= 0x0600 && code <= 0x06FF && font_arabic_form(code, 2) != 0;
}

static char *font_put_utf8(char *out, uint32_t code)
{
   if (code < 0x80)
      *out++ = (char)code;
   else if (code < 0x800)
   {
      *out++ = (char)(0xC0 | (code >> 6));
      *out++ = (char)(0x80 | (code & 0x3F));
   }
   else
   {
      *out++ = (char)(0xE0 | (code >> 12));
      *out++ = (char)(0x80 | ((code >> 6) & 0x3F));
      *out++ = (char)(0x80 | (code & 0x3F));
   }
   return out;
}

// Writes the run from its last character back to its first.
static char *font_emit_run(char *out, const struct font_run_char *run, size_t count)
{
   for (size_t i = count; i-- > 0;)
   {
      uint32_t code = run[i].code;
      bool prev_joins = i > 0 && font_joins_forward(run[i - 1].code);
      bool next_joins =
         i + 1 < count && (unsigned char)run[i + 1].start[0] >= 0xD8 && (unsigned char)run[i + 1].start[0] <= 0xDB;
      uint32_t form = 0;
      if (code == FONT_ARABIC_LAM && i + 1 < count && font_lam_alef_ligature(run[i + 1].code))
         continue; // drawn with the alef after it
      if (prev_joins && run[i - 1].code == FONT_ARABIC_LAM && font_lam_alef_ligature(code))
      {
         bool lam_prev_joins = i > 1 && font_joins_forward(run[i - 2].code);
         form = font_lam_alef_ligature(code) + (lam_prev_joins ? 1 : 0);
      }
      else if (code >= FONT_ARABIC_FIRST && code <= FONT_ARABIC_LAST)
      {
         form = font_arabic_form(code, (next_joins ? 2 : 0) + (prev_joins ? 1 : 0));
         if (!form)
            form = font_arabic_form(code, prev_joins ? 1 : 0);
      }
      if (form)
         out = font_put_utf8(out, form);
      else
      {
         memcpy(out, run[i].start, run[i].length);
         out += run[i].length;
      }
   }
   return out;
}

char *font_driver_reshape_msg(const char *msg)
{
   size_t length = strlen(msg);
   char *result = (char *)malloc(2 * length + 1);
   struct font_run_char *run = (struct font_run_char *)malloc((length + 1) * sizeof(*run));
   if (!result || !run)
   {
      free(result);
      free(run);
      return NULL;
   }
   char *out = result;
   const char *cursor = msg;
   while (*cursor)
   {
      if (!font_is_rtl((const unsigned char *)cursor))
      {
         *out++ = *cursor++;
         continue;
      }
      size_t count = 0;
      while (*cursor && (count == 0 || font_in_rtl_run((const unsigned char *)cursor)))
      {
         const char *start = cursor;
         uint32_t code = utf8_next_codepoint(&cursor);
         run[count].start = start;
         run[count].length = (size_t)(cursor - start);
         run[count].code = code;
         count++;
      }
      out = font_emit_run(out, run, count);
   }
   *out = '\0';
   free(run);
   return result;
}
