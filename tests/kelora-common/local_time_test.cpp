#include "kelora-common/time/local_time.h"

#include <gtest/gtest.h>

#include <string.h>

namespace
{
// Under the test run's English locale; the clock's reference check
// (menu_display.clock_ja_*) covers a locale of another script.
TEST(local_time, the_halves_of_the_day_have_their_english_names)
{
   char text[16] = "junk";
   ASSERT_TRUE(local_time_day_period(false, text, sizeof(text)));
   EXPECT_STREQ(text, "AM");
   ASSERT_TRUE(local_time_day_period(true, text, sizeof(text)));
   EXPECT_STREQ(text, "PM");
   char small[2];
   ASSERT_TRUE(local_time_day_period(true, small, sizeof(small)));
   EXPECT_STREQ(small, "P");
   EXPECT_FALSE(local_time_day_period(true, nullptr, 4));
}
} // namespace
