#ifndef TESTS_MESSAGES_MSG_LANGUAGE_FIXTURE_H
#define TESTS_MESSAGES_MSG_LANGUAGE_FIXTURE_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <map>
#include <string>
#include <vector>

#include "messages/msg_hash.h"
#include "messages/msg_tables.h"

// Runs each test with Language as the user's language and puts back the
// language it found.
template <uint32_t Language> struct msg_in_language : ::testing::Test
{
   uint32_t saved = *msg_language_ptr();
   msg_in_language()
   {
      *msg_language_ptr() = Language;
   }
   ~msg_in_language() override
   {
      *msg_language_ptr() = saved;
   }
};

// A case of a language's text: what its own text function answers, and
// what msg_text_get shows (NULL: the same; "null": English's answer).
struct msg_text_case
{
   msg_enum msg;
   const char *own;
   const char *shown = NULL;
};

inline void msg_expect_texts(const char *(*text)(msg_enum msg), const std::vector<msg_text_case> &cases)
{
   for (const msg_text_case &c : cases)
   {
      EXPECT_STREQ(text(c.msg), c.own) << c.msg;
      const char *shown = c.shown ? c.shown : c.own;
      EXPECT_STREQ(msg_text_get(c.msg), strcmp(shown, "null") ? shown : msg_text_en(c.msg)) << c.msg;
   }
}

// The driver settings that the help tables read, as the test sets them.
inline std::map<std::string, std::string> &msg_test_settings()
{
   static std::map<std::string, std::string> settings;
   return settings;
}

inline const char *msg_test_settings_reader(const char *key)
{
   auto it = msg_test_settings().find(key);
   return it == msg_test_settings().end() ? NULL : it->second.c_str();
}

// Language as the user's language, and the driver settings the test's.
template <uint32_t Language> struct msg_in_language_with_settings : msg_in_language<Language>
{
   msg_in_language_with_settings()
   {
      msg_hash_set_settings_reader(msg_test_settings_reader);
   }
   ~msg_in_language_with_settings() override
   {
      msg_hash_set_settings_reader(NULL);
      msg_test_settings().clear();
   }
};

struct msg_help_result
{
   std::string text;
   int result;
};

// A help function's answer for msg, in a buffer that starts as start and
// offers len bytes.
inline msg_help_result msg_help_run(int (*help)(msg_enum msg, char *s, size_t len), msg_enum msg,
                                    const char *start = "", size_t len = 1024)
{
   char s[4096];
   strcpy(s, start);
   int r = help(msg, s, len);
   return {s, r};
}

// The English help alone, into an empty buffer.
inline std::string msg_english_help(msg_enum msg)
{
   return msg_help_run(msg_help_en, msg, "", 4096).text;
}

// A case of a language's help: the number, the buffer's start and the
// driver setting; what the language's help answers, and what msg_help_get
// leaves in the buffer (NULL: the English help) and answers.
struct msg_help_case
{
   const char *what;
   msg_enum msg;
   const char *start;
   const char *setting;
   const char *value;
   int own;
   const char *text;
   int dispatched;
};

// Where the language's help answers 0 it leaves the case's text; where it
// answers -1, the buffer it was given or, for an empty one, its
// no-information text.
inline void msg_expect_help(int (*help)(msg_enum msg, char *s, size_t len), const char *no_information,
                            const std::vector<msg_help_case> &cases)
{
   for (const msg_help_case &c : cases)
   {
      msg_test_settings().clear();
      if (c.setting)
         msg_test_settings()[c.setting] = c.value;
      msg_help_result own = msg_help_run(help, c.msg, c.start);
      EXPECT_EQ(own.result, c.own) << c.what;
      EXPECT_EQ(own.text, c.own < 0 ? (*c.start ? c.start : no_information) : c.text) << c.what;
      msg_help_result all = msg_help_run(msg_help_get, c.msg, c.start);
      EXPECT_EQ(all.text, c.text ? c.text : msg_english_help(c.msg)) << c.what;
      EXPECT_EQ(all.result, c.dispatched) << c.what;
   }
   msg_test_settings().clear();
}

// A help table's video drivers are idents in the order they are compared;
// each, set as the "video_driver" setting, picks its own text, answered 0.
inline void msg_expect_video_driver_texts(int (*help)(msg_enum msg, char *s, size_t len), const msg_help_table *table,
                                          const std::vector<const char *> &idents)
{
   ASSERT_EQ(table->video.count, idents.size());
   for (size_t i = 0; i < idents.size(); i++)
   {
      EXPECT_STREQ(table->video.texts[i].ident, idents[i]);
      msg_test_settings()["video_driver"] = idents[i];
      msg_help_result r = msg_help_run(help, 2303);
      EXPECT_EQ(r.text, table->video.texts[i].text) << idents[i];
      EXPECT_EQ(r.result, 0) << idents[i];
   }
}

// A text formatted with printf arguments, as callers format catalogue rows.
template <typename... Args> std::string msg_formatted(const char *format, Args... args)
{
   char s[1024];
   snprintf(s, sizeof(s), format, args...);
   return s;
}

#endif
