#ifndef TESTS_MESSAGES_MSG_LANGUAGE_FIXTURE_H
#define TESTS_MESSAGES_MSG_LANGUAGE_FIXTURE_H

#include <gtest/gtest.h>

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

#endif
