/*
 * Judges pixels of a window capture against expected colours, exactly within a tolerance or dimmed
 * by one common factor, and maps picture coordinates to capture pixels. screen_colour_until
 * repeats captures until the caller's check, which can use the other functions, holds.
 */
#include "tests/vantoro/screen_colour.h"

#include "tests/support/test_support.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <sstream>

bool screen_colour_near(uint32_t pixel, screen_rgb want, int tolerance)
{
   return abs((int)(pixel >> 16 & 0xFF) - want.r) <= tolerance && abs((int)(pixel >> 8 & 0xFF) - want.g) <= tolerance &&
          abs((int)(pixel & 0xFF) - want.b) <= tolerance;
}

bool screen_colour_of_icon(const std::string &assets, const std::string &name, screen_rgb *colour)
{
   std::istringstream lines(test_read_file(assets + "\\xmb\\monochrome\\icon-colors.txt"));
   std::string file;
   screen_rgb c;
   // Fields are split at white space, so each entry is a name and three numbers; reading stops at
   // the first that doesn't fit. Without a match *colour stays untouched.
   while (lines >> file >> c.r >> c.g >> c.b)
      if (file == name)
      {
         *colour = c;
         return true;
      }
   return false;
}

bool screen_colour_dimmed(uint32_t pixel, screen_rgb want)
{
   int peak = std::max({want.r, want.g, want.b});
   int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
   // For want (200, 100, 50) and pixel (140, 70, 35), k is 140 / 200 = 0.7 and all channels match.
   // A black want is turned down by peak > 0 below.
   float k = (float)std::max({r, g, b}) / peak;
   return peak > 0 && k >= 0.6f && k <= 1.1f && fabsf(r - k * want.r) <= 16 && fabsf(g - k * want.g) <= 16 &&
          fabsf(b - k * want.b) <= 16;
}

uint32_t screen_colour_of_picture(const std::vector<uint32_t> &pixels, unsigned width, unsigned height, unsigned x,
                                  unsigned y)
{
   // (2 * x + 1) / 640 is (x + 0.5) / 320 in whole numbers: in a capture 1280 wide, x = 10 gives
   // column 21 * 1280 / 640 = 42.
   return pixels[(size_t)((2 * y + 1) * height / 480) * width + (2 * x + 1) * width / 640];
}

bool screen_colour_until(program_keys_run *run, const test_scratch_dir &dir,
                         const std::function<bool(const std::vector<uint32_t> &, unsigned, unsigned)> &check,
                         std::vector<uint32_t> *pixels)
{
   for (int attempt = 0; attempt < 40; attempt++)
   {
      Sleep(250);
      unsigned width = 0, height = 0;
      std::vector<uint32_t> shot = program_keys_capture(run, dir, &width, &height);
      if (!shot.empty() && check(shot, width, height))
      {
         if (pixels)
            *pixels = shot;
         return true;
      }
   }
   return false;
}
