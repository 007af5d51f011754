#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_translation_lists.h"

// The translation files as the build read them: every row with its file
// line, number, part, msgid and msgstr, to be held against the tables made
// from them and against the English catalogue.

namespace
{
struct msg_check_row
{
   unsigned line;
   msg_enum msg;
   const char *part;
   msg_enum names[MSG_HELP_PAGE_NAMES_MAX];
   size_t name_count;
   bool c_format;
   const char *msgid;
   const char *msgstr;
};

struct msg_check_file
{
   const char *language;
   const char *file;
   bool help;
   const msg_check_row *rows;
   size_t count;
};

#include "msg_translation_check.inc"

std::set<msg_enum> numbers(const char *list)
{
   std::set<msg_enum> out;
   for (const char *s = list; *s;)
   {
      char *end;
      unsigned long first = strtoul(s, &end, 10), last = first;
      if (*end == '-')
         last = strtoul(end + 1, &end, 10);
      for (unsigned long n = first; n <= last; n++)
         out.insert((msg_enum)n);
      s = end;
      while (*s == ',' || *s == ' ')
         s++;
   }
   return out;
}

std::vector<msg_enum> listed(const char *list)
{
   std::set<msg_enum> set = numbers(list);
   return std::vector<msg_enum>(set.begin(), set.end());
}

struct code_range
{
   uint32_t first, last;
};

// What a language's Part asks of its files. A language joins with a row
// of the table below.
struct expectations
{
   const char *language;
   uint32_t number;
   const char *(*text)(msg_enum msg);
   bool label_first = false;
   const char *texts = "";
   // Rows equal to the English answer: at most (and, where the Part says
   // exactly, at least) this many.
   unsigned equal_at_most = 0;
   unsigned equal_at_least = 0;
   // Rows written in English of their own: never the English answer.
   std::vector<msg_enum> own_english = {};
   // Rows for numbers English does not answer at all.
   std::vector<msg_enum> without_english = {};
   // Rows for label numbers: the language's own text, never the identifier.
   std::vector<msg_enum> label_rows = {};
   bool ascii_only = false;
   bool space_before_colon = false;
   // Japanese: kana or kanji in every row but those in English, which hold
   // none; no Hangul anywhere.
   bool japanese_script = false;
   // Korean: Hangul in every row, and nothing else outside ASCII (no
   // ideograph, no full-width punctuation); no line break.
   bool hangul_and_ascii = false;
   // The characters beyond ASCII that rows may hold (none listed: any).
   // Rows written in English hold ASCII alone, and with script_in_every_row
   // every other text row holds at least one of those characters, of the
   // ASCII ones only script_ascii when that is given.
   std::vector<code_range> script = {};
   bool script_in_every_row = false;
   const char *script_ascii = NULL;
   // Chinese: Han characters in every row but those in English, which hold
   // none; no kana, no Hangul.
   bool han_script = false;
   // Simplified Chinese: full-width punctuation after a Han character, and
   // inserted names in corner brackets, straight quotes only in these rows.
   bool full_width_punctuation = false;
   std::vector<msg_enum> straight_quotes = {};
   // Traditional Chinese: inserted names in straight quotes, no corner
   // brackets.
   bool no_corner_brackets = false;
   const msg_help_table *help = NULL;
   const char *help_numbers = "";
   std::vector<std::string> help_parts = {};
   // With a script: the help numbers written in it; every other help row
   // (and every piece of the template under another number) is ASCII.
   const char *help_script_rows = "";
   // Where set, the help rows that write English help's own text (numbers
   // and ranges, and the template's pieces); every other help row has a
   // text of its own.
   const char *help_as_english = NULL;
   std::vector<std::string> help_parts_as_english = {};
   // Help numbers whose every row is the English help: exactly this many
   // (-1: not counted).
   int help_equal = -1;
   // Texts that pass through a scratch text of 500 bytes before they are
   // written: the troubleshooting introduction, and plain rows written in
   // two pieces (at a line break).
   bool intro_in_scratch = false;
   std::vector<msg_enum> rows_in_two_scratch_pieces = {};
};

const std::vector<std::string> full_template = {
   "2297 sinc",    "2297 cc",     "2303 header", "2303 gl",    "2303 sdl2", "2303 sdl1",
   "2303 d3d",     "2303 exynos", "2303 drm",    "2303 sunxi", "2306 udev", "2306 linuxraw",
   "2306 generic", "3227 page",   "3233 page",   "3237 intro", "3237 list", "3241 page"};

const std::vector<code_range> cyrillic = {{0x0400, 0x04FF}, {0x00AB, 0x00AB}, {0x00BB, 0x00BB}, {0x2014, 0x2014}};
const std::vector<code_range> polish_letters = {{0x00D3, 0x00D3}, {0x00F3, 0x00F3}, {0x0104, 0x0107}, {0x0118, 0x0119},
                                                {0x0141, 0x0144}, {0x015A, 0x015B}, {0x0179, 0x017C}};
const std::vector<code_range> greek_block = {{0x0370, 0x03FF}};
// Vietnamese letters, precomposed.
const std::vector<code_range> vietnamese_letters = {
   {0x00C0, 0x00C3}, {0x00C8, 0x00CA}, {0x00CC, 0x00CD}, {0x00D2, 0x00D5}, {0x00D9, 0x00DA},
   {0x00DD, 0x00DD}, {0x00E0, 0x00E3}, {0x00E8, 0x00EA}, {0x00EC, 0x00ED}, {0x00F2, 0x00F5},
   {0x00F9, 0x00FA}, {0x00FD, 0x00FD}, {0x0102, 0x0103}, {0x0110, 0x0111}, {0x0128, 0x0129},
   {0x0168, 0x0169}, {0x01A0, 0x01A1}, {0x01AF, 0x01B0}, {0x1EA0, 0x1EF9}};
// The base letters of the Arabic block: no marks, digits, punctuation or
// presentation forms.
const std::vector<code_range> arabic_letters = {{0x0621, 0x064A}};

std::vector<std::string> with_load_content_page(std::vector<std::string> pieces)
{
   pieces.insert(pieces.begin(), "1694 page");
   return pieces;
}

std::vector<std::string> without(std::vector<std::string> pieces, const std::string &piece)
{
   pieces.erase(std::find(pieces.begin(), pieces.end(), piece));
   return pieces;
}

const expectations parts[] = {
   {.language = "de",
    .number = MSG_LANGUAGE_GERMAN,
    .text = msg_text_de,
    .label_first = true,
    .texts = msg_expected_de_texts,
    .equal_at_most = 136,
    .help = &msg_help_de_table,
    .help_numbers = msg_expected_de_help,
    .help_parts = full_template},
   {.language = "fr",
    .number = MSG_LANGUAGE_FRENCH,
    .text = msg_text_fr,
    .texts = msg_expected_fr_texts,
    .equal_at_most = 292,
    .space_before_colon = true},
   // Esperanto is English but for one row; its label rows and two hotkey
   // labels are English wordings of their own.
   {.language = "eo",
    .number = MSG_LANGUAGE_ESPERANTO,
    .text = msg_text_eo,
    .texts = msg_expected_eo_texts,
    .equal_at_most = 1246,
    .equal_at_least = 1246,
    .own_english = {71,   72,   86,   89,   602,  740,  1015, 2976, 3149, 3152,
                    3155, 3158, 3161, 3164, 3167, 3170, 3173, 3176, 3179, 3182},
    .ascii_only = true},
   // Spanish composes its load-content help and names more menu entries on
   // two pages than English does.
   {.language = "es",
    .number = MSG_LANGUAGE_SPANISH,
    .text = msg_text_es,
    .texts = msg_expected_es_texts,
    .equal_at_most = 118,
    .label_rows = {2, 47, 71, 72, 86, 89},
    .help = &msg_help_es_table,
    .help_numbers = msg_expected_es_help,
    .help_parts = with_load_content_page(full_template),
    .help_equal = 0,
    .rows_in_two_scratch_pieces = {975}},
   // Italian keeps much of the help in English; it has no DRM text.
   {.language = "it",
    .number = MSG_LANGUAGE_ITALIAN,
    .text = msg_text_it,
    .texts = msg_expected_it_texts,
    .equal_at_most = 149,
    .own_english = {89},
    .label_rows = {71, 72, 86, 89},
    .help = &msg_help_it_table,
    .help_numbers = msg_expected_it_help,
    .help_parts = without(full_template, "2303 drm"),
    .help_equal = 66,
    .intro_in_scratch = true},
   // Brazilian Portuguese: the label copy first, every own row Portuguese,
   // and all of its help its own.
   {.language = "pt_br",
    .number = MSG_LANGUAGE_PORTUGUESE_BRAZIL,
    .text = msg_text_pt_br,
    .label_first = true,
    .texts = msg_expected_pt_br_texts,
    .help = &msg_help_pt_br_table,
    .help_numbers = msg_expected_pt_br_help,
    .help_parts = full_template,
    .help_equal = 0},
   // European Portuguese: no label copy, seven label rows of its own, nine
   // rows in English of their own; the reduced help, without the hotkey
   // block, the pages and a DRM text.
   {.language = "pt_pt",
    .number = MSG_LANGUAGE_PORTUGUESE_PORTUGAL,
    .text = msg_text_pt_pt,
    .texts = msg_expected_pt_pt_texts,
    .own_english = {886, 1053, 1056, 1059, 1099, 1784, 1785, 2361, 2362},
    .label_rows = {71, 72, 86, 89, 1015, 1099, 2976},
    .help = &msg_help_pt_pt_table,
    .help_numbers = msg_expected_pt_pt_help,
    .help_parts = {"2297 sinc", "2297 cc", "2303 header", "2303 gl", "2303 sdl2", "2303 sdl1", "2303 d3d",
                   "2303 exynos", "2303 sunxi", "2306 udev", "2306 linuxraw", "2306 generic"},
    .help_equal = 0},
   // Dutch: plain ASCII, no label copy, six label rows of its own and 108
   // rows in English; no help table.
   {.language = "nl",
    .number = MSG_LANGUAGE_DUTCH,
    .text = msg_text_nl,
    .texts = msg_expected_nl_texts,
    .own_english = {71,   72,   86,   89,   126,  144,  148,  190,  217,  438,  608,  690,  694,  701,  715,  745,
                    791,  794,  800,  869,  877,  880,  886,  898,  901,  916,  964,  970,  1043, 1046, 1049, 1053,
                    1056, 1059, 1103, 1107, 1109, 1110, 1258, 1262, 1305, 1372, 1378, 1384, 1396, 1399, 1426, 1428,
                    1431, 1439, 1448, 1457, 1469, 1470, 1628, 1710, 1725, 1726, 1729, 1781, 1784, 1785, 1787, 1800,
                    1806, 1811, 1817, 1891, 1898, 1900, 1903, 2104, 2109, 2116, 2117, 2119, 2120, 2122, 2224, 2242,
                    2268, 2281, 2284, 2287, 2293, 2296, 2299, 2305, 2308, 2361, 2506, 2556, 2646, 2663, 2761, 2775,
                    2838, 2839, 2841, 2847, 2856, 2862, 2865, 2868, 2890, 2908, 2976, 2978},
    .label_rows = {71, 72, 86, 89, 1015, 2976},
    .ascii_only = true},
   {.language = "ja",
    .number = MSG_LANGUAGE_JAPANESE,
    .text = msg_text_ja,
    .texts = msg_expected_ja_texts,
    .own_english = {89,   126,  144,  148,  528,  608,  745,  884,  886,  1053, 1056, 1059,
                    1262, 1787, 1811, 1817, 1898, 1918, 2086, 2089, 2146, 2548, 2976},
    .label_rows = {71, 72, 86, 89, 2976},
    .japanese_script = true,
    .help = &msg_help_ja_table,
    .help_numbers = msg_expected_ja_help,
    .help_parts = full_template,
    // The hotkey texts but 36, 37 and 61, and the template but the udev
    // text, are English help's.
    .help_as_english = "389-408, 412-418, 421",
    .help_parts_as_english = {"2297 sinc", "2297 cc", "2303 header", "2303 gl", "2303 sdl2", "2303 sdl1", "2303 d3d",
                              "2303 exynos", "2303 drm", "2303 sunxi", "2306 linuxraw", "2306 generic", "3227 page",
                              "3233 page", "3237 intro", "3237 list", "3241 page"}},
   {.language = "ko",
    .number = MSG_LANGUAGE_KOREAN,
    .text = msg_text_ko,
    .label_first = true,
    .texts = msg_expected_ko_texts,
    .hangul_and_ascii = true,
    .help = &msg_help_ko_table,
    .help_numbers = msg_expected_ko_help,
    .help_parts = full_template,
    .help_as_english = "391, 393-397, 419",
    .help_parts_as_english = full_template},
   {.language = "ru",
    .number = MSG_LANGUAGE_RUSSIAN,
    .text = msg_text_ru,
    .texts = msg_expected_ru_texts,
    .own_english = {528, 886},
    .label_rows = {71, 72, 86, 89, 2976},
    .script = cyrillic,
    .script_in_every_row = true},
   {.language = "pl",
    .number = MSG_LANGUAGE_POLISH,
    .text = msg_text_pl,
    .texts = msg_expected_pl_texts,
    .own_english = {263, 479, 528, 2631},
    .label_rows = {71, 72, 86, 89},
    .script = polish_letters},
   // Greek help's settings-dependent rows and pages are English help's.
   {.language = "el",
    .number = MSG_LANGUAGE_GREEK,
    .text = msg_text_el,
    .label_first = true,
    .texts = msg_expected_el_texts,
    .own_english = listed(msg_english_el_texts),
    .script = greek_block,
    .script_in_every_row = true,
    .help = &msg_help_el_table,
    .help_numbers = msg_expected_el_help,
    .help_parts = full_template,
    .help_script_rows = msg_expected_el_help,
    .help_as_english = "",
    .help_parts_as_english = full_template},
   // Vietnamese help keeps English help's text for two hotkeys and all the
   // template but its udev text and core page.
   {.language = "vi",
    .number = MSG_LANGUAGE_VIETNAMESE,
    .text = msg_text_vi,
    .texts = msg_expected_vi_texts,
    .own_english = listed(msg_english_vi_texts),
    .label_rows = {71, 72, 86, 89, 1015, 2976},
    .script = vietnamese_letters,
    .script_in_every_row = true,
    .help = &msg_help_vi_table,
    .help_numbers = msg_expected_vi_help,
    .help_parts = full_template,
    .help_script_rows = msg_vietnamese_vi_help,
    .help_as_english = "394-395",
    .help_parts_as_english = without(without(full_template, "2306 udev"), "3227 page")},
   // Arabic help is English help's but for 2235 (and 409, which it lacks).
   {.language = "ar",
    .number = MSG_LANGUAGE_ARABIC,
    .text = msg_text_ar,
    .label_first = true,
    .texts = msg_expected_ar_texts,
    .own_english = listed(msg_english_ar_texts),
    .without_english = {2709},
    .script = arabic_letters,
    .script_in_every_row = true,
    .script_ascii = " .-",
    .help = &msg_help_ar_table,
    .help_numbers = msg_expected_ar_help,
    .help_parts = full_template,
    .help_as_english = "386-408, 410-419, 421",
    .help_parts_as_english = full_template},
   // Simplified Chinese has no label copy: its rows replace English's label
   // answers, and four answer where English has no text at all.
   {.language = "zh_cn",
    .number = MSG_LANGUAGE_CHINESE_SIMPLIFIED,
    .text = msg_text_zh_cn,
    .texts = msg_expected_zh_cn_texts,
    .own_english = {47, 72, 89, 528, 886, 916, 1053, 1056, 1059, 1262, 1787, 1966, 2104, 2224},
    .without_english = {773, 2275, 2709, 2767},
    .label_rows = {2, 47, 71, 72, 86, 89},
    .han_script = true,
    .full_width_punctuation = true,
    .straight_quotes = {24},
    .help = &msg_help_zh_cn_table,
    .help_numbers = msg_expected_zh_cn_help,
    .help_parts = full_template,
    .help_as_english = "",
    .help_parts_as_english = {"2297 sinc", "2297 cc", "2306 linuxraw", "2306 generic"},
    .help_equal = 1},
   // Traditional Chinese: fewer rows, half-width forms; its gamepad and
   // troubleshooting pages are English help's.
   {.language = "zh_tw",
    .number = MSG_LANGUAGE_CHINESE_TRADITIONAL,
    .text = msg_text_zh_tw,
    .texts = msg_expected_zh_tw_texts,
    .own_english = {144,  528,  608,  745,  769,  886,  898,  901,  916,  964,  973,  1046,
                    1049, 1053, 1056, 1059, 1103, 1109, 1258, 1262, 1469, 1725, 1784, 1785,
                    1787, 1817, 1891, 1900, 1903, 2104, 2224, 2242, 2361, 2362, 2556, 2775},
    .without_english = {773, 2275, 2767},
    .label_rows = {2, 71, 72, 86, 89, 1015, 2976},
    .han_script = true,
    .no_corner_brackets = true,
    .help = &msg_help_zh_tw_table,
    .help_numbers = msg_expected_zh_tw_help,
    .help_parts = full_template,
    .help_as_english = "",
    .help_parts_as_english = {"2297 sinc", "2297 cc", "2306 linuxraw", "2306 generic", "3233 page", "3237 intro",
                              "3237 list"},
    .help_equal = 3},
};

const expectations *part_of(const char *language)
{
   for (const expectations &p : parts)
      if (!strcmp(p.language, language))
         return &p;
   return NULL;
}

std::string key(const msg_check_row &row)
{
   return std::to_string(row.msg) + (row.part ? std::string(" ") + row.part : "");
}

std::string where(const msg_check_file &f, const msg_check_row &row)
{
   return std::string(f.file) + ":" + std::to_string(row.line) + " (" + key(row) + ")";
}

// The English help's answer for a row of a help file.
const char *english_help(const msg_check_row &row)
{
   const msg_help_table *en = &msg_help_en_table;
   if (!row.part)
      return msg_rows_find(&en->rows, row.msg);
   const std::string part = key(row);
   const struct
   {
      const char *key;
      const char *text;
   } pieces[] = {
      {"2297 sinc", en->resampler_sinc},
      {"2297 cc", en->resampler_cc},
      {"2306 udev", en->input_udev},
      {"2306 linuxraw", en->input_linuxraw},
      {"2306 generic", en->input_generic},
      {"2303 header", en->video.header},
      // English's load-content help is a plain row.
      {"1694 page", msg_rows_find(&en->rows, 1694)},
      {"3227 page", en->core_page.format},
      {"3233 page", en->gamepad_page.format},
      {"3237 intro", en->troubleshooting_intro},
      {"3237 list", en->troubleshooting_list.format},
      {"3241 page", en->scanning_page.format},
   };
   for (const auto &p : pieces)
      if (part == p.key)
         return p.text;
   for (size_t i = 0; i < en->video.count; i++)
      if (part == std::string("2303 ") + en->video.texts[i].ident)
         return en->video.texts[i].text;
   return NULL;
}

// What the table made from a help file holds for one of its rows, and the
// page's names.
const char *table_help(const msg_help_table *t, const msg_check_row &row, const msg_help_page **page)
{
   *page = NULL;
   if (!row.part)
      return msg_rows_find(&t->rows, row.msg);
   const std::string part = key(row);
   const struct
   {
      const char *key;
      const char *text;
      const msg_help_page *page;
   } pieces[] = {
      {"2297 sinc", t->resampler_sinc, NULL},
      {"2297 cc", t->resampler_cc, NULL},
      {"2306 udev", t->input_udev, NULL},
      {"2306 linuxraw", t->input_linuxraw, NULL},
      {"2306 generic", t->input_generic, NULL},
      {"2303 header", t->video.header, NULL},
      {"1694 page", t->load_content_page.format, &t->load_content_page},
      {"3227 page", t->core_page.format, &t->core_page},
      {"3233 page", t->gamepad_page.format, &t->gamepad_page},
      {"3237 intro", t->troubleshooting_intro, NULL},
      {"3237 list", t->troubleshooting_list.format, &t->troubleshooting_list},
      {"3241 page", t->scanning_page.format, &t->scanning_page},
   };
   for (const auto &p : pieces)
      if (part == p.key)
      {
         *page = p.page;
         return p.text;
      }
   for (size_t i = 0; i < t->video.count; i++)
      if (part == std::string("2303 ") + t->video.texts[i].ident)
         return t->video.texts[i].text;
   return NULL;
}

// Whether a page row takes other names than the English page: msgfmt cannot
// hold its conversions to the English ones (the build holds them to its
// names), so it carries no c-format mark.
bool page_with_names_of_its_own(const msg_check_row &row)
{
   const msg_help_table *en = &msg_help_en_table;
   const msg_help_page *english = NULL;
   const std::string part = key(row);
   if (part == "3227 page")
      english = &en->core_page;
   else if (part == "3233 page")
      english = &en->gamepad_page;
   else if (part == "3237 list")
      english = &en->troubleshooting_list;
   else if (part == "3241 page")
      english = &en->scanning_page;
   else
      return part == "1694 page";
   return std::vector<msg_enum>(english->names, english->names + english->name_count) !=
          std::vector<msg_enum>(row.names, row.names + row.name_count);
}

// The one row whose conversion differs from English's: the Chinese player
// number, printed as signed from the same argument. msgfmt would refuse it
// as a C format, so it carries no-c-format.
bool signed_player_number(const msg_check_file &f, const msg_check_row &row)
{
   return !f.help && row.msg == 10 && (!strcmp(f.language, "zh_cn") || !strcmp(f.language, "zh_tw"));
}

// Whether a text is a printf format with conversions: what msgfmt is to
// check. The "%1" markers and a lone "%" make a text no C format.
bool is_c_format(const char *s)
{
   bool any = false;
   while ((s = strchr(s, '%')))
   {
      s++;
      if (*s == '%')
      {
         s++;
         continue;
      }
      s += strspn(s, "-+ #0");
      s += *s == '*';
      s += strspn(s, "0123456789");
      if (*s == '.')
      {
         s++;
         s += *s == '*';
         s += strspn(s, "0123456789");
      }
      s += strspn(s, "hlLqjzt");
      if (!*s || !strchr("diouxXcsp", *s))
         return false;
      any = true;
   }
   return any;
}
// The code points of a UTF-8 text (the build has checked its encoding).
std::vector<uint32_t> code_points(const char *text)
{
   std::vector<uint32_t> out;
   for (const unsigned char *s = (const unsigned char *)text; *s;)
   {
      int more = *s >= 0xF0 ? 3 : *s >= 0xE0 ? 2 : *s >= 0xC0 ? 1 : 0;
      uint32_t c = *s++ & (0x7F >> more);
      for (int k = 0; k < more && *s; k++)
         c = c << 6 | (*s++ & 0x3F);
      out.push_back(c);
   }
   return out;
}

bool in_script(const std::vector<code_range> &script, uint32_t c)
{
   for (const code_range &r : script)
      if (c >= r.first && c <= r.last)
         return true;
   return false;
}

bool is_han(uint32_t c)
{
   return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool is_kana(uint32_t c)
{
   return c >= 0x3040 && c <= 0x30FF;
}

bool is_hangul(uint32_t c)
{
   return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
}

// Kana, kanji and the Japanese marks (corner brackets, full stop).
bool is_japanese(uint32_t c)
{
   return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF60);
}

void script_rules(const expectations &p, const std::string &at, msg_enum msg, const char *text)
{
   std::vector<uint32_t> cs = code_points(text);
   if (p.hangul_and_ascii)
   {
      EXPECT_TRUE(std::any_of(cs.begin(), cs.end(), is_hangul)) << at << ": no Hangul: " << text;
      for (uint32_t c : cs)
      {
         EXPECT_TRUE(c < 0x80 || is_hangul(c)) << at << ": U+" << std::hex << c << " in " << text;
         EXPECT_NE(c, (uint32_t)'\n') << at << ": a line break";
      }
   }
   if (p.japanese_script)
   {
      bool english = std::find(p.own_english.begin(), p.own_english.end(), msg) != p.own_english.end();
      bool japanese = std::any_of(cs.begin(), cs.end(), [](uint32_t c) { return c >= 0x80 && is_japanese(c); });
      EXPECT_NE(japanese, english) << at << (english ? ": Japanese in an English row" : ": no Japanese") << ": "
                                   << text;
      EXPECT_FALSE(std::any_of(cs.begin(), cs.end(), is_hangul)) << at << ": Hangul";
   }
   if (p.han_script)
   {
      bool english = std::find(p.own_english.begin(), p.own_english.end(), msg) != p.own_english.end();
      EXPECT_NE(std::any_of(cs.begin(), cs.end(), is_han), english)
         << at << (english ? ": Han in an English row" : ": no Han") << ": " << text;
      EXPECT_FALSE(std::any_of(cs.begin(), cs.end(), [](uint32_t c) { return is_kana(c) || is_hangul(c); }))
         << at << ": kana or Hangul";
   }
   for (size_t k = 1; p.full_width_punctuation && k < cs.size(); k++)
      EXPECT_FALSE(cs[k] < 0x80 && strchr(",;:!?", (int)cs[k]) && is_han(cs[k - 1]))
         << at << ": half-width punctuation after Han: " << text;
   bool quotes_allowed = std::find(p.straight_quotes.begin(), p.straight_quotes.end(), msg) != p.straight_quotes.end();
   if (p.full_width_punctuation && !quotes_allowed)
   {
      EXPECT_EQ(strchr(text, '"'), nullptr) << at << ": straight quotes where corner brackets belong: " << text;
   }
   if (p.no_corner_brackets)
   {
      EXPECT_EQ(strstr(text, "「"), nullptr) << at << ": a corner bracket: " << text;
      EXPECT_EQ(strstr(text, "」"), nullptr) << at << ": a corner bracket: " << text;
   }
}
} // namespace

TEST(msg_translations, every_file_has_its_language_part_and_every_part_its_files)
{
   ASSERT_GT(sizeof(msg_check_files) / sizeof(msg_check_files[0]), 0u);
   for (const msg_check_file &f : msg_check_files)
   {
      const expectations *p = part_of(f.language);
      ASSERT_NE(p, nullptr) << f.file << ": no expectations for this language";
      EXPECT_TRUE(!f.help || p->help) << f.file << ": a help file for a language without help";
   }
   for (const expectations &p : parts)
   {
      int texts = 0, helps = 0;
      for (const msg_check_file &f : msg_check_files)
         if (!strcmp(f.language, p.language))
            (f.help ? helps : texts)++;
      EXPECT_EQ(texts, 1) << p.language;
      EXPECT_EQ(helps, p.help ? 1 : 0) << p.language;
   }
}

TEST(msg_translations, each_file_holds_exactly_its_numbers_and_none_is_left_empty)
{
   for (const msg_check_file &f : msg_check_files)
   {
      const expectations *p = part_of(f.language);
      ASSERT_NE(p, nullptr);
      std::set<msg_enum> held, plain;
      std::vector<std::string> pieces;
      for (size_t i = 0; i < f.count; i++)
      {
         const msg_check_row &row = f.rows[i];
         held.insert(row.msg);
         if (row.part)
            pieces.push_back(key(row));
         // An empty row stands only where English is empty too.
         if (f.help || strcmp(msg_text_en(row.msg), ""))
         {
            EXPECT_STRNE(row.msgstr, "") << where(f, row) << ": not written";
         }
      }
      std::set<msg_enum> expected = numbers(f.help ? p->help_numbers : p->texts);
      if (f.help)
         for (const std::string &piece : p->help_parts)
            expected.insert((msg_enum)atoi(piece.c_str()));
      EXPECT_EQ(held, expected) << f.file;
      // The pieces of the template, the video drivers in the order they are
      // compared in.
      EXPECT_EQ(pieces, f.help ? p->help_parts : std::vector<std::string>()) << f.file;
   }
}

TEST(msg_translations, each_row_reaches_its_table_unchanged)
{
   for (const msg_check_file &f : msg_check_files)
   {
      const expectations *p = part_of(f.language);
      ASSERT_NE(p, nullptr);
      for (size_t i = 0; i < f.count; i++)
      {
         const msg_check_row &row = f.rows[i];
         if (!*row.msgstr && f.help)
            continue;
         if (!f.help)
         {
            EXPECT_STREQ(p->text(row.msg), row.msgstr) << where(f, row);
            continue;
         }
         const msg_help_page *page;
         const char *text = table_help(p->help, row, &page);
         EXPECT_STREQ(text ? text : "(missing)", row.msgstr) << where(f, row);
         if (page)
         {
            EXPECT_EQ(std::vector<msg_enum>(page->names, page->names + page->name_count),
                      std::vector<msg_enum>(row.names, row.names + row.name_count))
               << where(f, row);
         }
      }
   }
}

TEST(msg_translations, each_msgid_is_the_current_english_answer)
{
   for (const msg_check_file &f : msg_check_files)
      for (size_t i = 0; i < f.count; i++)
      {
         const msg_check_row &row = f.rows[i];
         const char *english = f.help ? english_help(row) : msg_text_en(row.msg);
         // A number English does not answer has an empty msgid.
         if (!f.help && !strcmp(english, "null"))
            english = "";
         EXPECT_STREQ(row.msgid, english ? english : "(no English)") << where(f, row);
         // msgfmt checks the conversions of the rows marked c-format.
         bool c_format =
            is_c_format(row.msgid) && !(f.help && page_with_names_of_its_own(row)) && !signed_player_number(f, row);
         EXPECT_EQ(row.c_format, c_format) << where(f, row) << ": the c-format mark";
      }
}

TEST(msg_translations, rows_equal_to_english_stay_within_their_part_and_every_number_has_english)
{
   for (const msg_check_file &f : msg_check_files)
   {
      if (f.help)
         continue;
      const expectations *p = part_of(f.language);
      ASSERT_NE(p, nullptr);
      unsigned equal = 0;
      for (size_t i = 0; i < f.count; i++)
      {
         const msg_check_row &row = f.rows[i];
         const char *english = msg_text_en(row.msg);
         bool none =
            std::find(p->without_english.begin(), p->without_english.end(), row.msg) != p->without_english.end();
         EXPECT_EQ(!strcmp(english, "null"), none)
            << where(f, row) << ": English " << (none ? "answers" : "has no answer");
         equal += !strcmp(row.msgstr, english);
      }
      EXPECT_LE(equal, p->equal_at_most) << f.file;
      EXPECT_GE(equal, p->equal_at_least) << f.file;
      for (msg_enum msg : p->own_english)
         EXPECT_STRNE(p->text(msg), msg_text_en(msg)) << f.file << " " << msg;
      // Label numbers the language answers itself, and only those.
      std::vector<msg_enum> labels;
      for (size_t i = 0; i < f.count; i++)
         if (strcmp(msg_label_en(f.rows[i].msg), "null"))
            labels.push_back(f.rows[i].msg);
      if (!p->label_rows.empty())
      {
         EXPECT_EQ(labels, p->label_rows) << f.file;
      }
      for (msg_enum msg : p->label_rows)
         EXPECT_STRNE(p->text(msg), msg_label_en(msg)) << f.file << " " << msg;
   }
}

TEST(msg_translations, help_numbers_kept_in_english_are_as_many_as_expected)
{
   for (const msg_check_file &f : msg_check_files)
   {
      const expectations *p = part_of(f.language);
      ASSERT_NE(p, nullptr);
      if (!f.help || p->help_equal < 0)
         continue;
      // A number counts as English when every one of its rows is.
      std::set<msg_enum> all, own;
      for (size_t i = 0; i < f.count; i++)
      {
         const msg_check_row &row = f.rows[i];
         const char *english = english_help(row);
         all.insert(row.msg);
         if (!english || strcmp(row.msgstr, english))
            own.insert(row.msg);
      }
      EXPECT_EQ(all.size() - own.size(), (size_t)p->help_equal) << f.file;
   }
}

TEST(msg_translations, a_label_first_language_holds_no_row_for_a_label_number)
{
   for (const msg_check_file &f : msg_check_files)
   {
      const expectations *p = part_of(f.language);
      ASSERT_NE(p, nullptr);
      if (f.help || !p->label_first)
         continue;
      for (size_t i = 0; i < f.count; i++)
         EXPECT_STREQ(msg_label_en(f.rows[i].msg), "null") << where(f, f.rows[i]);
   }
}

TEST(msg_translations, each_language_keeps_its_writing_rules)
{
   for (const msg_check_file &f : msg_check_files)
   {
      const expectations *p = part_of(f.language);
      ASSERT_NE(p, nullptr);
      for (size_t i = 0; i < f.count; i++)
      {
         const msg_check_row &row = f.rows[i];
         const unsigned char *s = (const unsigned char *)row.msgstr;
         if (!f.help)
            script_rules(*p, where(f, row), row.msg, row.msgstr);
         for (size_t k = 0; s[k]; k++)
         {
            if (p->ascii_only)
            {
               EXPECT_LT(s[k], 0x80) << where(f, row) << ": not ASCII";
            }
            // French puts a space (or a no-break space) before a colon,
            // except in an address.
            if (p->space_before_colon && s[k] == ':' && s[k + 1] != '/')
            {
               bool space = k > 0 && (s[k - 1] == ' ' || (k > 1 && s[k - 2] == 0xC2 && s[k - 1] == 0xA0));
               EXPECT_TRUE(space) << where(f, row) << ": " << row.msgstr;
            }
         }
      }
   }
}

TEST(msg_translations, help_rows_are_english_helps_exactly_where_the_part_says)
{
   for (const msg_check_file &f : msg_check_files)
   {
      const expectations *p = part_of(f.language);
      ASSERT_NE(p, nullptr);
      if (!f.help || !p->help_as_english)
         continue;
      std::set<msg_enum> same = numbers(p->help_as_english);
      for (size_t i = 0; i < f.count; i++)
      {
         const msg_check_row &row = f.rows[i];
         const std::vector<std::string> &pieces = p->help_parts_as_english;
         bool english =
            row.part ? std::find(pieces.begin(), pieces.end(), key(row)) != pieces.end() : same.count(row.msg) > 0;
         const char *text = english_help(row);
         ASSERT_NE(text, nullptr) << where(f, row);
         if (english)
            EXPECT_STREQ(row.msgstr, text) << where(f, row);
         else
            EXPECT_STRNE(row.msgstr, text) << where(f, row) << ": a text of its own";
      }
   }
}

TEST(msg_translations, each_language_writes_in_its_script)
{
   for (const msg_check_file &f : msg_check_files)
   {
      const expectations *p = part_of(f.language);
      ASSERT_NE(p, nullptr);
      if (p->script.empty())
         continue;
      std::set<msg_enum> english(p->own_english.begin(), p->own_english.end());
      std::set<msg_enum> help_script = numbers(p->help_script_rows);
      for (size_t i = 0; i < f.count; i++)
      {
         const msg_check_row &row = f.rows[i];
         // Rows in English, and help rows not listed as in the script.
         bool ascii = f.help ? !help_script.count(row.msg) : english.count(row.msg) > 0;
         bool in_own_script = false;
         for (uint32_t c : code_points(row.msgstr))
         {
            if (c < 0x80)
            {
               if (!ascii && !f.help && p->script_ascii)
               {
                  EXPECT_NE(strchr(p->script_ascii, (int)c), nullptr)
                     << where(f, row) << ": '" << (char)c << "' in " << row.msgstr;
               }
               continue;
            }
            EXPECT_FALSE(ascii) << where(f, row) << ": not ASCII: " << row.msgstr;
            EXPECT_TRUE(in_script(p->script, c)) << where(f, row) << ": U+" << std::hex << c << " in " << row.msgstr;
            in_own_script = true;
         }
         if (!ascii && (f.help || p->script_in_every_row))
         {
            EXPECT_TRUE(in_own_script) << where(f, row) << ": nothing in the language's script: " << row.msgstr;
         }
      }
   }
}

TEST(msg_translations, every_text_that_passes_through_a_scratch_text_fits_it)
{
   uint32_t saved = *msg_language_ptr();
   for (const expectations &p : parts)
   {
      if (!p.help)
         continue;
      *msg_language_ptr() = p.number;
      const msg_help_page &list = p.help->troubleshooting_list;
      if (list.format)
      {
         const char *t[MSG_HELP_PAGE_NAMES_MAX] = {"", "", "", "", "", ""};
         for (size_t i = 0; i < list.name_count; i++)
            t[i] = msg_text_get(list.names[i]);
         char s[4096];
         int n = snprintf(s, sizeof(s), list.format, t[0], t[1], t[2], t[3], t[4], t[5]);
         EXPECT_LE(n, 500) << p.language << ": " << s;
      }
      if (p.intro_in_scratch)
      {
         ASSERT_NE(p.help->troubleshooting_intro, nullptr) << p.language;
         EXPECT_LE(strlen(p.help->troubleshooting_intro), 500u) << p.language;
      }
      // Two pieces of at most 500 bytes each, split after a line break.
      for (msg_enum msg : p.rows_in_two_scratch_pieces)
      {
         const char *row = msg_rows_find(&p.help->rows, msg);
         ASSERT_NE(row, nullptr) << p.language << " " << msg;
         const std::string text = row;
         bool fits = text.size() <= 500;
         for (size_t at = text.find('\n'); !fits && at != std::string::npos; at = text.find('\n', at + 1))
            fits = at + 1 <= 500 && text.size() - (at + 1) <= 500;
         EXPECT_TRUE(fits) << p.language << " " << msg << " (" << text.size() << " bytes)";
      }
   }
   *msg_language_ptr() = saved;
}
