#include "gfx/drivers/d3d_shaders.h"

#include <gtest/gtest.h>

#include <string.h>

#include <utility>

#include "gfx/common/d3d_common.h"

namespace
{

bool compiles(const char *source, const char *entry, const char *target)
{
   ID3DBlob *blob = NULL;
   // Handed over with the terminating zero, as the drivers do.
   bool compiled = d3d_compile_source(source, strlen(source) + 1, "test", entry, target, &blob);
   if (blob)
      blob->Release();
   return compiled && blob;
}

} // namespace

TEST(d3d_shaders, the_stock_program_is_the_given_text)
{
   EXPECT_EQ(strlen(d3d_shader_stock), 575u);
}

// The programs a driver cannot start without compile with any compiler at
// hand; the sprite program's geometry stage is not among them, since the
// sprites have a form without one (drawn in the driver's tests).
TEST(d3d_shaders, the_programs_every_driver_needs_compile_for_shader_model_4)
{
   struct program
   {
      const char *name;
      const char *source;
      const char *vs;
      const char *ps;
   };
   const program programs[] = {
      {"stock", d3d_shader_stock, "VSMain", "PSMain"},
      {"sprite quads", d3d_shader_sprite_quad, "VSMainQuad", "PSMain"},
      {"sprite quads, alpha glyphs", d3d_shader_sprite_quad, "VSMainQuad", "PSMainA8"},
   };
   for (const program &p : programs)
   {
      EXPECT_TRUE(compiles(p.source, p.vs, "vs_4_0")) << p.name;
      EXPECT_TRUE(compiles(p.source, p.ps, "ps_4_0")) << p.name;
   }
}

// The menu backgrounds need a full compiler (user functions, intrinsics);
// the tests run them with the test compiler.
TEST(d3d_shaders, the_menu_backgrounds_compile_for_shader_model_4)
{
   const std::pair<const char *, const char *> programs[] = {
      {"ribbon", d3d_shader_ribbon},
      {"simple ribbon", d3d_shader_ribbon_simple},
      {"simple snow", d3d_shader_snow_simple},
      {"snow", d3d_shader_snow},
      {"bokeh", d3d_shader_bokeh},
      {"snowflake", d3d_shader_snowflake},
   };
   for (const auto &p : programs)
   {
      EXPECT_TRUE(compiles(p.second, "VSMain", "vs_4_0")) << p.first;
      EXPECT_TRUE(compiles(p.second, "PSMain", "ps_4_0")) << p.first;
   }
}
