#ifndef VANTORO_TESTS_VANTORO_SCREEN_COLOUR_H
#define VANTORO_TESTS_VANTORO_SCREEN_COLOUR_H

#include "tests/vantoro/program_keys.h"

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

struct test_scratch_dir;

// The colours of a key run's window as the screen shows it, read back
// with program_keys_capture (pixels row after row of 0xAARRGGBB).

struct screen_rgb
{
   int r, g, b;
};

// Each of pixel's channels lies within tolerance of want's.
bool screen_colour_near(uint32_t pixel, screen_rgb want, int tolerance);

// The colour the build drew xmb's icon file name in, from the table of the
// default theme in the assets folder assets; false when it has none.
bool screen_colour_of_icon(const std::string &assets, const std::string &name, screen_rgb *colour);

// The pixel holds want dimmed by an alpha of 0.6 or more over a dark
// background (each channel within 16 of want's scaled alike).
bool screen_colour_dimmed(uint32_t pixel, screen_rgb want);

// The pixel of a width x height capture at the centre of pixel (x, y) of
// a 320 x 240 picture scaled over all of it.
uint32_t screen_colour_of_picture(const std::vector<uint32_t> &pixels, unsigned width, unsigned height, unsigned x,
                                  unsigned y);

// Reads the window back every quarter of a second until check holds for a
// capture (tweens and loads take their time); false after forty tries.
// pixels (when given) receives the capture that held.
bool screen_colour_until(program_keys_run *run, const test_scratch_dir &dir,
                         const std::function<bool(const std::vector<uint32_t> &, unsigned, unsigned)> &check,
                         std::vector<uint32_t> *pixels = nullptr);

#endif
