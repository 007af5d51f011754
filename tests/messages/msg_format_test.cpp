#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"

// Callers format many texts with the arguments of the English text of the
// same number, so a translation that moves, adds or changes a conversion
// would read the wrong argument. These tests hold every language to the
// English conversions.

namespace
{
// The printf conversions of a text in order, each as written ("%.*s",
// "%08X"), with the "%1"-style markers and a lone "%" as they stand; "%%"
// is no conversion.
std::vector<std::string> conversions(const char *s)
{
   std::vector<std::string> out;
   while ((s = strchr(s, '%')))
   {
      const char *start = s++;
      if (*s == '%')
      {
         s++;
         continue;
      }
      while (*s && strchr("-+ #0", *s))
         s++;
      if (*s == '*')
         s++;
      while (*s >= '0' && *s <= '9')
         s++;
      if (*s == '.')
      {
         s++;
         if (*s == '*')
            s++;
         while (*s >= '0' && *s <= '9')
            s++;
      }
      while (*s && strchr("hlLqjzt", *s))
         s++;
      if (*s && strchr("diouxXeEfFgGaAcspn", *s))
         s++;
      out.emplace_back(start, s);
   }
   return out;
}

std::string joined(const std::vector<std::string> &list)
{
   std::string out;
   for (const std::string &c : list)
      out += c + " ";
   return out;
}

const struct
{
   const char *name;
   const char *(*text)(msg_enum msg);
} languages[] = {
   {"ja", msg_text_ja}, {"fr", msg_text_fr}, {"es", msg_text_es},       {"de", msg_text_de},
   {"it", msg_text_it}, {"nl", msg_text_nl}, {"pt_br", msg_text_pt_br}, {"pt_pt", msg_text_pt_pt},
   {"ru", msg_text_ru}, {"ko", msg_text_ko}, {"zh_tw", msg_text_zh_tw}, {"zh_cn", msg_text_zh_cn},
   {"eo", msg_text_eo}, {"pl", msg_text_pl}, {"vi", msg_text_vi},       {"ar", msg_text_ar},
   {"el", msg_text_el},
};

const struct
{
   const char *name;
   const msg_help_table *table;
} help_tables[] = {
   {"en", &msg_help_en_table},       {"ja", &msg_help_ja_table}, {"es", &msg_help_es_table},
   {"de", &msg_help_de_table},       {"it", &msg_help_it_table}, {"pt_br", &msg_help_pt_br_table},
   {"pt_pt", &msg_help_pt_pt_table}, {"ko", &msg_help_ko_table}, {"zh_tw", &msg_help_zh_tw_table},
   {"zh_cn", &msg_help_zh_cn_table}, {"vi", &msg_help_vi_table}, {"ar", &msg_help_ar_table},
   {"el", &msg_help_el_table},
};
} // namespace

TEST(msg_format, finds_conversions_in_order)
{
   EXPECT_EQ(joined(conversions("%.*s has joined as player %u")), "%.*s %u ");
   EXPECT_EQ(joined(conversions("CRC %08X, %02X of %d, 100%% (%) \"%1\" %-5lu")), "%08X %02X %d % %1 %-5lu ");
   EXPECT_EQ(joined(conversions("no conversions")), "");
}

TEST(msg_format, english_uses_only_the_conversions_its_callers_fill)
{
   static const char *const known[] = {"%s", "%u", "%d", "%.*s", "%X", "%02X", "%08X", "%1", "%2", "%"};
   unsigned with_conversions = 0;
   for (msg_enum msg = 0; msg < MSG_ENUM_COUNT; msg++)
   {
      std::vector<std::string> found = conversions(msg_text_en(msg));
      with_conversions += !found.empty();
      for (const std::string &c : found)
      {
         bool ok = false;
         for (const char *k : known)
            ok |= c == k;
         EXPECT_TRUE(ok) << msg << ": " << c;
      }
   }
   EXPECT_GT(with_conversions, 30u);
}

TEST(msg_format, every_language_keeps_the_english_conversions)
{
   for (const auto &language : languages)
   {
      for (msg_enum msg = 0; msg < MSG_ENUM_COUNT; msg++)
      {
         const char *text = language.text(msg);
         ASSERT_NE(text, nullptr) << language.name << " " << msg;
         if (!strcmp(text, "null"))
            continue;
         std::string own = joined(conversions(text));
         std::string english = joined(conversions(msg_text_en(msg)));
         // The Chinese player number is printed as signed; same argument size.
         if (msg == 10 && (!strcmp(language.name, "zh_cn") || !strcmp(language.name, "zh_tw")) && own == "%d " &&
             english == "%u ")
            continue;
         EXPECT_EQ(own, english) << language.name << " " << msg << ": " << text;
      }
      EXPECT_STREQ(language.text(MSG_ENUM_COUNT), "null") << language.name;
   }
}

TEST(msg_format, help_formats_carry_exactly_the_texts_they_are_given)
{
   for (const auto &help : help_tables)
   {
      const msg_help_table *t = help.table;
      // Plain rows and driver texts are copied, never formatted.
      for (msg_enum msg = 0; msg < MSG_ENUM_COUNT; msg++)
      {
         const char *row = msg_rows_find(&t->rows, msg);
         if (row)
         {
            EXPECT_EQ(strchr(row, '%'), nullptr) << help.name << " " << msg;
         }
      }
      const char *copied[] = {t->resampler_sinc, t->resampler_cc, t->input_udev,           t->input_linuxraw,
                              t->input_generic,  t->video.header, t->troubleshooting_intro};
      for (const char *text : copied)
         if (text)
         {
            EXPECT_EQ(strchr(text, '%'), nullptr) << help.name << ": " << text;
         }
      for (size_t i = 0; i < t->video.count; i++)
         EXPECT_EQ(strchr(t->video.texts[i].text, '%'), nullptr) << help.name;

      // Each page takes the English page's names in their order, or the
      // language's own where it composes the page otherwise.
      const bool spanish = !strcmp(help.name, "es");
      const struct
      {
         const msg_help_page *page;
         std::vector<msg_enum> names;
      } pages[] = {
         {&t->load_content_page, spanish ? std::vector<msg_enum>{2785, 2670, 1400, 2643} : std::vector<msg_enum>{}},
         {&t->core_page, {2664, 2604, 2815}},
         {&t->gamepad_page,
          spanish ? std::vector<msg_enum>{2670, 2909, 2912, 779} : std::vector<msg_enum>{2670, 2872, 779}},
         {&t->troubleshooting_list, spanish ? std::vector<msg_enum>{2670, 2842, 977, 2670, 2842, 959}
                                            : std::vector<msg_enum>{2670, 2842, 2670, 2842, 977}},
         {&t->scanning_page, {1629, 1614, 1617, 1696, 2934}},
      };
      for (const auto &p : pages)
      {
         // A language without names for a page has no such page.
         if (p.names.empty())
         {
            EXPECT_EQ(p.page->format, nullptr) << help.name;
         }
      }
      for (const auto &p : pages)
         if (p.page->format)
         {
            std::string expected;
            for (size_t i = 0; i < p.names.size(); i++)
               expected += "%s ";
            EXPECT_EQ(joined(conversions(p.page->format)), expected) << help.name << ": " << p.page->format;
            EXPECT_EQ(std::vector<msg_enum>(p.page->names, p.page->names + p.page->name_count), p.names)
               << help.name << ": " << p.page->format;
         }
      // A page is answered only when its format is there to fill.
      EXPECT_EQ(!t->troubleshooting_intro, !t->troubleshooting_list.format) << help.name;
   }
}
