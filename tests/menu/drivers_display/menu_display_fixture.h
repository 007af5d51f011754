#ifndef VANTORO_TESTS_MENU_DRIVERS_DISPLAY_MENU_DISPLAY_FIXTURE_H
#define VANTORO_TESTS_MENU_DRIVERS_DISPLAY_MENU_DISPLAY_FIXTURE_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "config/configuration.h"
#include "gfx/common/gdi_common.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/formats/image.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "tests/gfx/video_test_support.h"

// Draw calls scripted into a real video driver's frame through the menu
// backend made for it, and the picture read back: from the window for the
// Direct3D drivers, from the memory bitmap for "gdi".

namespace menu_display_fixture_detail
{
const unsigned screen_w = 320, screen_h = 240;

// What the menu double draws in the next frame (on the video thread when
// threaded video is on).
inline void (*script)(struct video_frame_info *info);
// The backend the scripts draw through.
inline const struct menu_display_driver *backend;

// Frames the double has drawn.
inline std::atomic<unsigned> frames_drawn;

inline void script_frame(void *, struct video_frame_info *info)
{
   if (script)
      script(info);
   frames_drawn++;
}

inline const struct menu_driver script_menu = {
   .frame = script_frame,
   .ident = "script",
};

struct rgb
{
   int r, g, b;
};

// Four corners of one colour.
struct corners
{
   float c[16];
   corners(float r, float g, float b, float a)
   {
      for (unsigned i = 0; i < 4; i++)
      {
         c[i * 4 + 0] = r;
         c[i * 4 + 1] = g;
         c[i * 4 + 2] = b;
         c[i * 4 + 3] = a;
      }
   }
};

// A rectangle's draw (y from the bottom) with four white corners and no
// vertex or texture arrays, the form of the menu's plainest draws.
struct plain_call
{
   corners white = corners(1, 1, 1, 1);
   struct video_coords coords = {};
   struct menu_display_draw_call call = {};
   plain_call(float x, float y, unsigned w, unsigned h, uintptr_t texture)
   {
      coords.color = white.c;
      coords.vertices = 4;
      call.x = x;
      call.y = y;
      call.width = w;
      call.height = h;
      call.texture = texture;
      call.coords = &coords;
      call.prim_type = MENU_DISPLAY_PRIM_TRIANGLESTRIP;
   }
};

// A quad of texture (the white one when 0), y from the bottom, completed
// from the backend's defaults as the menu's own drawing does.
inline void draw_quad(struct video_frame_info *info, float x, float y, unsigned w, unsigned h, const float *colors,
                      float scale = 1.0f, uintptr_t texture = 0)
{
   struct video_coords coords = {};
   coords.color = colors;
   coords.vertices = 4;
   if (backend->get_default_vertices)
   {
      coords.vertex = backend->get_default_vertices();
      coords.tex_coord = backend->get_default_tex_coords();
   }
   struct menu_display_draw_call call = {};
   call.x = x;
   call.y = y;
   call.width = w;
   call.height = h;
   call.texture = texture ? texture : menu_display_white_texture();
   call.coords = &coords;
   call.scale_factor = scale;
   call.prim_type = MENU_DISPLAY_PRIM_TRIANGLESTRIP;
   backend->draw(&call, info);
}

// The ribbon mesh as xmb makes it: 63 rows of 64 columns, serpentine.
inline void make_ribbon(void)
{
   std::vector<float> vertex;
   for (unsigned r = 0; r < 63; r++)
      for (unsigned c = 0; c < 64; c++)
      {
         unsigned k = r % 2 ? 63 - c : c;
         float x = 2.0f * k / 63 - 1;
         vertex.insert(vertex.end(), {x, 2.0f * r / 63 - 1, x, 2.0f * (r + 1) / 63 - 1});
      }
   std::vector<float> zeros(vertex.size() * 2, 0.0f);
   struct video_coords mesh = {
      vertex.data(), zeros.data(), zeros.data(), zeros.data(), (uint32_t)(vertex.size() / 2), {}};
   video_coord_array_append(menu_display_coords_array(), &mesh, mesh.vertices);
}

inline void expect_near(rgb got, rgb want, int tolerance, const char *what)
{
   EXPECT_NEAR(got.r, want.r, tolerance) << what;
   EXPECT_NEAR(got.g, want.g, tolerance) << what;
   EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

class menu_display_fixture : public ::testing::Test
{
protected:
   // The driver of ident started with the menu's double as menu driver;
   // with_backgrounds makes its menu background programs (only for xmb).
   void start(const char *ident, const struct menu_display_driver *driver, bool threaded = false)
   {
      video_test_setup();
      gdi_driver = strcmp(ident, "gdi") == 0;
      struct settings *s = config_get_ptr();
      strlcpy(s->arrays.menu_driver, with_backgrounds ? "xmb" : "null", sizeof(s->arrays.menu_driver));
      if (gdi_driver)
         strlcpy(s->arrays.video_context_driver, "gdi", sizeof(s->arrays.video_context_driver));
      ASSERT_TRUE(video_test_start(ident, threaded)) << ident;
      video_driver_set_texture_enable(true, false);
      backend = driver;
      menu_display_set_driver(driver);
      menu_display_make_white_texture();
      ASSERT_NE(menu_display_white_texture(), 0u);
      struct menu_state *st = menu_state_get_ptr();
      st->driver = &script_menu;
      st->alive = true;
      // As start-up does: the drivers see the menu alive.
      video_driver_set_menu_alive(menu_driver_is_alive);
      started = true;
   }
   void TearDown() override
   {
      script = NULL;
      if (!started)
         return;
      uintptr_t white = menu_display_white_texture();
      video_driver_texture_unload(&white);
      for (uintptr_t &id : textures)
         video_driver_texture_unload(&id);
      menu_display_coords_free();
      menu_display_deinit();
      *menu_state_get_ptr() = {};
      video_driver_set_menu_alive(NULL);
      video_test_teardown();
   }
   // One frame of black with the script drawn over it, read back.
   void frame(void (*draw)(struct video_frame_info *))
   {
      script = draw;
      std::vector<uint32_t> black(screen_w * screen_h, 0);
      unsigned drawn = frames_drawn;
      video_driver_frame(black.data(), screen_w, screen_h, screen_w * 4);
      // Behind the video thread the frame is drawn there, later.
      for (unsigned waited = 0; frames_drawn == drawn && waited < 60000; waited += 10)
         Sleep(10);
      ASSERT_NE(frames_drawn, drawn) << "the menu's frame was drawn";
      bgr.assign(screen_w * screen_h * 3, 0);
      if (gdi_driver)
      {
         read_gdi_bitmap();
         return;
      }
      struct video_viewport vp = {};
      video_driver_get_viewport_info(&vp);
      ASSERT_EQ(vp.width, screen_w);
      ASSERT_EQ(vp.height, screen_h);
      ASSERT_TRUE(video_driver_read_viewport(bgr.data(), false));
   }
   // The memory bitmap into the window's form: rows from the bottom.
   void read_gdi_bitmap(void)
   {
      struct gdi_video *gdi = (struct gdi_video *)video_driver_get_ptr(false);
      ASSERT_TRUE(gdi && gdi->bitmap);
      ASSERT_EQ(gdi->bitmap_width, screen_w);
      ASSERT_EQ(gdi->bitmap_height, screen_h);
      std::vector<uint32_t> top_down(screen_w * screen_h);
      BITMAPINFO info = {};
      info.bmiHeader.biSize = sizeof(info.bmiHeader);
      info.bmiHeader.biWidth = (LONG)screen_w;
      info.bmiHeader.biHeight = -(LONG)screen_h;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      ASSERT_EQ(GetDIBits(gdi->memory_dc, gdi->bitmap, 0, screen_h, top_down.data(), &info, DIB_RGB_COLORS),
                (int)screen_h);
      for (unsigned y = 0; y < screen_h; y++)
         for (unsigned x = 0; x < screen_w; x++)
         {
            uint32_t p = top_down[(screen_h - 1 - y) * screen_w + x];
            uint8_t *out = &bgr[(y * screen_w + x) * 3];
            out[0] = p & 0xFF;
            out[1] = p >> 8 & 0xFF;
            out[2] = p >> 16 & 0xFF;
         }
   }
   // x from the left, y from the bottom.
   rgb pixel(unsigned x, unsigned y) const
   {
      const uint8_t *p = &bgr[(y * screen_w + x) * 3];
      return {p[2], p[1], p[0]};
   }
   bool lit(unsigned x, unsigned y) const
   {
      rgb p = pixel(x, y);
      return p.r || p.g || p.b;
   }
   unsigned lit_count(void) const
   {
      unsigned count = 0;
      for (unsigned y = 0; y < screen_h; y++)
         for (unsigned x = 0; x < screen_w; x++)
            count += lit(x, y);
      return count;
   }
   // Whether the pixels lit are exactly the rectangle given.
   bool lit_exactly(unsigned x0, unsigned y0, unsigned w, unsigned h) const
   {
      for (unsigned y = 0; y < screen_h; y++)
         for (unsigned x = 0; x < screen_w; x++)
         {
            bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            if (lit(x, y) != inside)
            {
               ADD_FAILURE() << "pixel " << x << ", " << y << (inside ? " dark" : " lit");
               return false;
            }
         }
      return true;
   }
   // A w x h texture of one 0xAARRGGBB colour; unloaded at the teardown.
   uintptr_t solid_texture(unsigned w, unsigned h, uint32_t argb)
   {
      std::vector<uint32_t> pixels(w * h, argb);
      struct texture_image image = {w, h, pixels.data(), true};
      uintptr_t id = 0;
      EXPECT_TRUE(video_driver_texture_load(&image, 0, &id));
      textures.push_back(id);
      return id;
   }
   bool with_backgrounds = false;
   bool gdi_driver = false;
   bool started = false;
   std::vector<uint8_t> bgr;
   std::vector<uintptr_t> textures;
};
} // namespace menu_display_fixture_detail

#endif
