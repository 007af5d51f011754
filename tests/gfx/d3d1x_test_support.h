#ifndef TESTS_GFX_D3D1X_TEST_SUPPORT_H
#define TESTS_GFX_D3D1X_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "gfx/common/d3d10_common.h"
#include "gfx/common/d3d11_common.h"

// The tests of the code the d3d10 and d3d11 drivers share run once for
// each, named by the driver.

template <class api> const struct video_driver *d3d1x_test_driver(void)
{
   return api::font_api == RENDER_API_D3D10 ? &video_d3d10 : &video_d3d11;
}

struct d3d1x_test_names
{
   template <class api> static std::string GetName(int)
   {
      return d3d1x_test_driver<api>()->ident;
   }
};

typedef ::testing::Types<d3d10_api, d3d11_api> d3d1x_test_apis;

#endif
