#ifndef TESTS_MESSAGES_MSG_LANGUAGE_FIXTURE_H
#define TESTS_MESSAGES_MSG_LANGUAGE_FIXTURE_H

#include <gtest/gtest.h>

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

// Language as the user's language, with the driver settings the test's.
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

// A help function's answer for msg, into a buffer that starts as start and
// whose size it is told is len.
inline msg_help_result msg_help_call(int (*help)(msg_enum, char *, size_t), msg_enum msg, const char *start = "",
                                     size_t len = 1024)
{
   char s[4096];
   strcpy(s, start);
   int r = help(msg, s, len);
   return {s, r};
}

// The answer of the catalogue's dispatcher, English behind the language.
inline msg_help_result help_get(msg_enum msg, const char *start = "", size_t len = 1024)
{
   return msg_help_call(msg_help_get, msg, start, len);
}

inline std::string msg_english_help(msg_enum msg)
{
   char s[4096] = "";
   msg_help_en(msg, s, sizeof(s));
   return s;
}

#endif
