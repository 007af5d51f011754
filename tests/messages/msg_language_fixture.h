#ifndef TESTS_MESSAGES_MSG_LANGUAGE_FIXTURE_H
#define TESTS_MESSAGES_MSG_LANGUAGE_FIXTURE_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <map>
#include <string>

#include "messages/msg_hash.h"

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

// The driver settings the help functions read, as a test sets them.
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

// Language is the user's language, and the driver settings are the test's.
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

// What a help function left in a buffer that held start, and its result.
struct msg_help_result
{
   std::string text;
   int result;
};

inline msg_help_result msg_help_call(int (*help)(msg_enum, char *, size_t), msg_enum msg, const char *start = "",
                                     size_t len = 1024)
{
   char s[4096];
   strcpy(s, start);
   int r = help(msg, s, len);
   return {s, r};
}

// English help's text, as a full buffer receives it.
inline std::string msg_english_help(msg_enum msg)
{
   char s[4096] = "";
   msg_help_en(msg, s, sizeof(s));
   return s;
}

// A text formatted with printf arguments, as callers format catalogue rows.
template <typename... Args> std::string msg_formatted(const char *format, Args... args)
{
   char s[1024];
   snprintf(s, sizeof(s), format, args...);
   return s;
}

#endif
