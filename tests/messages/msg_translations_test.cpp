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

struct code_range
{
   char32_t first, last;
};

std::vector<msg_enum> listed(const char *list)
{
   std::set<msg_enum> set = numbers(list);
   return std::vector<msg_enum>(set.begin(), set.end());
}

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
   bool ascii_only = false;
   bool space_before_colon = false;
   // The characters beyond ASCII that rows may hold (none listed: any).
   // Rows written in English hold ASCII alone, and with script_in_every_row
   // every other text row holds at least one of those characters, of the
   // ASCII ones only script_ascii when that is given.
   std::vector<code_range> script = {};
   bool script_in_every_row = false;
   const char *script_ascii = NULL;
   const msg_help_table *help = NULL;
   const char *help_numbers = "";
   std::vector<std::string> help_parts = {};
   // With a script: the help rows written in it; every other help row (and
   // every piece of the template not listed) is ASCII.
   const char *help_script_rows = "";
};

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

const std::vector<std::string> full_template = {
   "2297 sinc",    "2297 cc",     "2303 header", "2303 gl",    "2303 sdl2", "2303 sdl1",
   "2303 d3d",     "2303 exynos", "2303 drm",    "2303 sunxi", "2306 udev", "2306 linuxraw",
   "2306 generic", "3227 page",   "3233 page",   "3237 intro", "3237 list", "3241 page"};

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
   {.language = "ru",
    .number = MSG_LANGUAGE_RUSSIAN,
    .text = msg_text_ru,
    .texts = msg_expected_ru_texts,
    .own_english = {528, 886},
    .script = cyrillic,
    .script_in_every_row = true},
   {.language = "pl",
    .number = MSG_LANGUAGE_POLISH,
    .text = msg_text_pl,
    .texts = msg_expected_pl_texts,
    .own_english = {263, 479, 528, 2631},
    .script = polish_letters},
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
    .help_script_rows = msg_expected_el_help},
   {.language = "vi",
    .number = MSG_LANGUAGE_VIETNAMESE,
    .text = msg_text_vi,
    .texts = msg_expected_vi_texts,
    .own_english = listed(msg_english_vi_texts),
    .script = vietnamese_letters,
    .script_in_every_row = true,
    .help = &msg_help_vi_table,
    .help_numbers = msg_expected_vi_help,
    .help_parts = full_template,
    .help_script_rows = msg_vietnamese_vi_help},
   // Arabic help is English help's but for two entries.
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
    .help_parts = full_template},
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
         EXPECT_STRNE(row.msgstr, "") << where(f, row) << ": not written";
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
         if (!*row.msgstr)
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
         EXPECT_EQ(row.c_format, is_c_format(row.msgid)) << where(f, row) << ": the c-format mark";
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

// The code points of a UTF-8 text (the build has checked that it is one).
static std::u32string code_points(const char *text)
{
   std::u32string out;
   for (const unsigned char *s = (const unsigned char *)text; *s;)
   {
      int extra = *s >= 0xF0 ? 3 : *s >= 0xE0 ? 2 : *s >= 0xC0 ? 1 : 0;
      char32_t c = extra ? *s & (0x3F >> extra) : *s;
      s++;
      for (int i = 0; i < extra && *s; i++)
         c = (c << 6) | (*s++ & 0x3F);
      out += c;
   }
   return out;
}

static bool in_script(const std::vector<code_range> &script, char32_t c)
{
   for (const code_range &r : script)
      if (c >= r.first && c <= r.last)
         return true;
   return false;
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
         for (char32_t c : code_points(row.msgstr))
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
            EXPECT_TRUE(in_script(p->script, c))
               << where(f, row) << ": U+" << std::hex << (unsigned)c << " in " << row.msgstr;
            in_own_script = true;
         }
         if (!ascii && (f.help || p->script_in_every_row))
         {
            EXPECT_TRUE(in_own_script) << where(f, row) << ": nothing in the language's script: " << row.msgstr;
         }
      }
   }
}

TEST(msg_translations, every_troubleshooting_list_fits_its_scratch_text)
{
   uint32_t saved = *msg_language_ptr();
   for (const expectations &p : parts)
   {
      if (!p.help || !p.help->troubleshooting_list.format)
         continue;
      *msg_language_ptr() = p.number;
      const msg_help_page &list = p.help->troubleshooting_list;
      const char *t[MSG_HELP_PAGE_NAMES_MAX] = {"", "", "", "", ""};
      for (size_t i = 0; i < list.name_count; i++)
         t[i] = msg_text_get(list.names[i]);
      char s[4096];
      int n = snprintf(s, sizeof(s), list.format, t[0], t[1], t[2], t[3], t[4]);
      EXPECT_LE(n, 500) << p.language << ": " << s;
   }
   *msg_language_ptr() = saved;
}
