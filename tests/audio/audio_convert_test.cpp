/*
 * Checks both directions of the sample conversion against expected values, including the extremes
 * and the buffer's end.
 */
#include "audio/audio_convert.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

// The vector path (blocks of 16) and the plain tail give the formula's
// values for every count, gain and sign.
TEST(audio_convert, s16_to_float_scales_by_the_gain)
{
   for (size_t count : {0u, 1u, 15u, 16u, 17u, 33u, 100u})
      for (float gain : {1.0f, 0.5f, 0.0f})
      {
         SCOPED_TRACE(std::to_string(count) + " " + std::to_string(gain));
         std::vector<int16_t> in(count);
         for (size_t i = 0; i < count; i++)
            in[i] = (int16_t)(i % 3 == 0 ? -32768 : i % 3 == 1 ? 32767 : (int)(i * 97) - 5000);
         // One element more than needed, holding 42, shows a write past count.
         std::vector<float> out(count + 1, 42.0f);
         audio_convert_s16_to_float(out.data(), in.data(), count, gain);
         for (size_t i = 0; i < count; i++)
            ASSERT_EQ(out[i], (float)in[i] * (gain / 32768.0f)) << i;
         EXPECT_EQ(out[count], 42.0f);
      }
}

// The scale is 32768, so 0.5 gives 16384, while 1.0 would give 32768 and is clamped to 32767.
// Fractions are cut towards zero on both sides: 1.5 gives 1 and -1.5 gives -1. NaN becomes
// silence.
TEST(audio_convert, float_to_s16_truncates_and_clamps)
{
   const struct
   {
      float in;
      int16_t out;
   } cases[] = {{0.0f, 0},           {0.5f, 16384},     {-0.5f, -16384},     {1.0f, 32767},
                {-1.0f, -32768},     {2.0f, 32767},     {-2.0f, -32768},     {1.5f / 32768, 1},
                {-1.5f / 32768, -1}, {INFINITY, 32767}, {-INFINITY, -32768}, {NAN, 0}};
   for (const auto &c : cases)
   {
      int16_t out = 123;
      audio_convert_float_to_s16(&out, &c.in, 1);
      EXPECT_EQ(out, c.out) << c.in;
   }
}
