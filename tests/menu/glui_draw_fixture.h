/*
 * Runs the glui menu with its output ends replaced by recorders, so tests can read a frame as
 * plain lists of draws, texts and clears. SetUp starts the menu, then swaps in the recording
 * backend and lays out again so that the fonts come from the double. A test usually calls fill,
 * changes settings or handle fields, calls frame and searches the records. The records, screen
 * size and text sources are globals shared between tests, so SetUp resets them.
 */
#ifndef VANTORO_TESTS_MENU_GLUI_DRAW_FIXTURE_H
#define VANTORO_TESTS_MENU_GLUI_DRAW_FIXTURE_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "gfx/font_driver.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "gfx/video_front_state.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/drivers/glui.h"
#include "menu/menu_animation.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "tests/menu/menu_test_program.h"

namespace glui_draw_fixture
{
// What the recording backend and the text double were handed.
struct drawn
{
   // Pixels, with y counted from the bottom of the screen, unlike the texts below.
   float x, y;
   unsigned width, height;
   uintptr_t texture;
   std::vector<float> color;
};
struct text
{
   std::string msg;
   float x, y; // screen pixels from the top-left corner
   uint32_t color;
   uint32_t align;
   const void *font;
};
inline std::vector<drawn> draws;
inline std::vector<text> texts;
inline std::vector<std::vector<float>> clears;
inline std::vector<float> font_sizes;
// What the fonts measure one character as; 0 measures nothing.
inline int measured_width = 10;
inline unsigned screen_w = 1920, screen_h = 1080;

inline void rec_draw(struct menu_display_draw_call *draw, struct video_frame_info *)
{
   drawn d = {draw->x, draw->y, draw->width, draw->height, draw->texture, {}};
   // Colours are four corners of RGBA, 16 floats, copied because the caller's array need not
   // outlive the call. A draw without them keeps an empty vector, which expect_rgba rejects by its
   // size.
   if (draw->coords && draw->coords->color)
      d.color.assign(draw->coords->color, draw->coords->color + 16);
   draws.push_back(d);
}

inline void rec_clear(const float *rgba, struct video_frame_info *)
{
   clears.push_back(std::vector<float>(rgba, rgba + 4));
}

inline const float *rec_vertices(void)
{
   static const float quad[8] = {0, 0, 1, 0, 0, 1, 1, 1};
   return quad;
}

inline int rec_width(void *, const char *, unsigned length, float)
{
   // Width depends on the length alone: 9 characters at the default 10 make 90 pixels whatever the
   // text or scale, so expected positions can be worked out by hand.
   return (int)length * measured_width;
}

inline void rec_free(void *, bool)
{
}

inline const struct font_renderer rec_renderer = {
   .free = rec_free,
   .ident = "recorder",
   .get_message_width = rec_width,
};

inline bool rec_font(struct font_handle **font, void *, const char *, bool, float size)
{
   font_sizes.push_back(size);
   *font = (struct font_handle *)calloc(1, sizeof(struct font_handle));
   (*font)->renderer = &rec_renderer;
   (*font)->size = size;
   return true;
}

inline const struct menu_display_driver recording_backend = {
   .draw = rec_draw,
   .clear_color = rec_clear,
   .get_default_vertices = rec_vertices,
   .font_init_first = rec_font,
   .ident = "recorder",
};

inline void rec_text(void *, struct video_frame_info *, const char *msg, const struct font_params *params, void *font)
{
   // Text positions arrive as fractions of the screen with y from the bottom; y = 0.75 at a height
   // of 1080 is recorded as 270 from the top.
   texts.push_back({msg, params->x * screen_w, (1.0f - params->y) * screen_h, params->color, params->text_align, font});
}

inline std::string value_text;
inline int give_value(struct file_list *list, unsigned *, unsigned, unsigned i, const char *, char *s, size_t len,
                      const char *, const char *, char *path, size_t path_len)
{
   strlcpy(s, value_text.c_str(), len);
   strlcpy(path, list->entries[i].path, path_len);
   return 0;
}

inline std::string sublabel_text;
inline int give_sublabel(struct file_list *, unsigned, unsigned, const char *, const char *, char *s, size_t len)
{
   strlcpy(s, sublabel_text.c_str(), len);
   return 0;
}

// The real menu core with glui on the null video driver, drawing into the
// recording backend with fonts that measure every character as
// measured_width pixels, and texts recorded through the video poke.
class glui_menu : public ::testing::Test
{
protected:
   void SetUp() override
   {
      prog.start();
      settings = config_get_ptr();
      strlcpy(settings->arrays.menu_driver, "glui", sizeof(settings->arrays.menu_driver));
      settings->bools.menu_pointer_enable = false;
      settings->bools.menu_mouse_enable = false;
      settings->bools.dpi_override_enable = false;
      set_size(1920, 1080);
      struct video_front_state *video = video_front_state_ptr();
      saved_poke = video->poke;
      poke = {};
      poke.set_osd_msg = rec_text;
      video->poke = &poke;
      menu_state_get_ptr()->driver = &menu_driver_glui;
      ASSERT_TRUE(menu_driver_start(false));
      glui = (struct glui_handle *)menu_state_get_ptr()->userdata;
      ASSERT_NE(glui, nullptr);
      menu_display_set_driver(&recording_backend);
      measured_width = 10;
      // Cleared just before the layout, so font_sizes holds the sizes of this one layout and
      // nothing from the start above.
      font_sizes.clear();
      glui_layout(glui, false);
      // Every icon slot a texture of its own, so the draws tell them apart.
      for (unsigned i = 0; i < GLUI_TEXTURE_LAST; i++)
         glui->textures[i] = 1000 + i;
      list = menu_selection_list();
      value_text.clear();
      sublabel_text.clear();
      draws.clear();
      texts.clear();
      clears.clear();
      fake_now_usec = 1000000;
      // The clock has its starting value before it is installed, and the step then lets the
      // animation code take it up before a test starts a tween.
      menu_animation_set_clock(fake_clock);
      menu_animation_step();
   }
   void TearDown() override
   {
      menu_animation_set_clock(NULL);
      // poke is a member of this fixture, so the video state must not keep its address once the
      // test ends.
      video_front_state_ptr()->poke = saved_poke;
      menu_display_unset_framebuffer_dirty_flag();
   }
   static uint64_t fake_clock(void)
   {
      return fake_now_usec;
   }
   void advance(unsigned ms)
   {
      fake_now_usec += ms * 1000ull;
      menu_animation_step();
   }
   void set_size(unsigned width, unsigned height)
   {
      // These globals scale the recorded texts and fill frame_info, while the video driver holds
      // its own size, so both must change together. The layout is not redone here; a test that
      // needs new metrics calls glui_layout itself.
      screen_w = width;
      screen_h = height;
      video_driver_set_size(width, height);
   }
   // rows rows, each with the value and sublabel callbacks of the fixture.
   void fill(unsigned rows, const char *label = "row")
   {
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, list);
      // Back to the first row, as the old selection may lie beyond the new list.
      menu_state_get_ptr()->selection = 0;
      for (unsigned i = 0; i < rows; i++)
      {
         menu_list_add_entry(list, "Row", label, MSG_UNKNOWN, 0, 0, 0);
         struct menu_entry_callbacks *cbs = (struct menu_entry_callbacks *)list->entries[i].action_data;
         if (cbs)
         {
            cbs->action_get_value = give_value;
            cbs->action_sublabel = give_sublabel;
         }
      }
      // Makes the next glui_render measure the rows again, as their number or sublabels may have
      // changed.
      glui->need_compute = true;
   }
   struct glui_node *node(size_t i)
   {
      return (struct glui_node *)list->entries[i].user_data;
   }
   struct video_frame_info frame_info(unsigned theme = 0)
   {
      struct video_frame_info info = {};
      info.width = screen_w;
      info.height = screen_h;
      info.materialui_color_theme = theme;
      info.menu_wallpaper_opacity = 0.3f;
      info.menu_framebuffer_opacity = 0.9f;
      info.menu_header_opacity = 1.0f;
      info.menu_footer_opacity = 1.0f;
      return info;
   }
   // One frame after the render step, with fresh records.
   void frame(unsigned theme = 0)
   {
      glui_render(glui, false);
      // Emptied between the render step and the draw, so the records hold what glui_frame produced
      // and nothing else.
      draws.clear();
      texts.clear();
      clears.clear();
      menu_display_set_framebuffer_dirty_flag();
      struct video_frame_info info = frame_info(theme);
      glui_frame(glui, &info);
   }
   // The draws of a texture.
   std::vector<drawn> draws_of(uintptr_t texture)
   {
      std::vector<drawn> found;
      for (const drawn &d : draws)
         if (d.texture == texture)
            found.push_back(d);
      return found;
   }
   // The first text that holds part.
   const text *text_with(const std::string &part)
   {
      // The result points into texts and is invalid after the next frame, unlike that of draws_of,
      // which returns copies.
      for (const text &t : texts)
         if (t.msg.find(part) != std::string::npos)
            return &t;
      return nullptr;
   }
   float density(void)
   {
      return menu_display_pixel_density();
   }

   // Static because the clock callback is a plain function and has no fixture to look at.
   static inline uint64_t fake_now_usec;
   menu_test_program prog;
   struct settings *settings = NULL;
   struct glui_handle *glui = NULL;
   struct file_list *list = NULL;
   struct video_poke_interface poke = {};
   const struct video_poke_interface *saved_poke = NULL;
};

// Colour checks on recorded draws.
inline void expect_rgba(const std::vector<float> &color, float r, float g, float b, float a, const char *what)
{
   // A failed size check leaves only this function, before any read past a short vector; the
   // calling test goes on.
   ASSERT_EQ(color.size(), 16u) << what;
   for (unsigned corner = 0; corner < 4; corner++)
   {
      // The tolerance is under one 8-bit step, 1/255 or about 0.0039, so neighbouring colour
      // values are told apart.
      EXPECT_NEAR(color[corner * 4 + 0], r, 3e-3) << what << " corner " << corner;
      EXPECT_NEAR(color[corner * 4 + 1], g, 3e-3) << what << " corner " << corner;
      EXPECT_NEAR(color[corner * 4 + 2], b, 3e-3) << what << " corner " << corner;
      EXPECT_NEAR(color[corner * 4 + 3], a, 3e-3) << what << " corner " << corner;
   }
}
} // namespace glui_draw_fixture

#endif
