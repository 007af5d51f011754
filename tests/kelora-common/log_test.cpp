/*
 * Checks what the log functions print by capturing stderr into a scratch file and comparing the
 * whole text. The verbosity flag is shared by the whole process, so the fixture switches it off
 * after each test.
 */
#include "kelora-common/log/log.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

namespace
{

// Turns variable arguments into the va_list that log_vprintf takes.
void vprintf_with(const char *tag, const char *format, ...)
{
   va_list args;
   va_start(args, format);
   log_vprintf(tag, format, args);
   va_end(args);
}

struct log_test : ::testing::Test
{
   void TearDown() override
   {
      *log_verbosity_flag() = false;
   }
   test_scratch_dir dir;
};

} // namespace

TEST_F(log_test, verbosity_starts_off_and_silences_all_but_always)
{
   EXPECT_FALSE(*log_verbosity_flag());
   test_stderr_capture capture(dir.file("err.txt"));
   log_info("info %d\n", 1);
   log_warn("warn %d\n", 2);
   log_error("error %d\n", 3);
   log_info_always("x\n");
   EXPECT_EQ(capture.finish(), "[INFO] x\n");
}

TEST_F(log_test, verbose_lines_carry_their_tags_and_nothing_else)
{
   *log_verbosity_flag() = true;
   test_stderr_capture capture(dir.file("err.txt"));
   log_info("[Video]: %s %u\n", "size", 640u);
   // Has no line end on purpose: the next tag must follow directly, which proves that the logger
   // adds none.
   log_warn("[Audio]: %.1f", 1.5);
   log_error("[Core]: %lld %zu\n", -5ll, (size_t)7);
   log_info_always("always\n");
   EXPECT_EQ(capture.finish(), "[INFO] [Video]: size 640\n"
                               "[WARN] [Audio]: 1.5"
                               "[ERROR] [Core]: -5 7\n"
                               "[INFO] always\n");
}

// The flag stays off here, so log_vprintf prints regardless of verbosity.
TEST_F(log_test, vprintf_takes_any_tag_and_null_means_info)
{
   test_stderr_capture capture(dir.file("err.txt"));
   vprintf_with("[Custom]", "%s-%d\n", "a", 1);
   vprintf_with(nullptr, "b\n");
   EXPECT_EQ(capture.finish(), "[Custom] a-1\n[INFO] b\n");
}

TEST_F(log_test, assertion_failure_reports_place_and_line_even_when_quiet_and_ends_the_process)
{
   EXPECT_FALSE(*log_verbosity_flag());
   // The death test runs the call in a child process and matches its stderr. Four backslashes in
   // the pattern stand for one in the output.
   EXPECT_DEATH(log_assert_failed("audio\\audio_driver", 113), "^Assertion failed at audio\\\\audio_driver:113\\.\n$");
}
