#ifndef VANTORO_TESTS_MENU_XMB_RECORD_FIXTURE_H
#define VANTORO_TESTS_MENU_XMB_RECORD_FIXTURE_H

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "gfx/font_driver.h"
#include "gfx/video_driver.h"
#include "gfx/video_front_state.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/queues/task_queue.h"
#include "menu/menu_display.h"
#include "tests/menu/xmb_menu_fixture.h"

namespace xmb_record
{
// What the drawing backend and the video driver were handed.
struct quad
{
   uintptr_t texture;
   float x, y; // from the bottom-left corner
   unsigned width, height;
   float alpha; // of the first corner
};
struct text
{
   std::string text;
   float x, y; // pixels from the top-left corner
   uint32_t color;
   void *font;
};
inline std::vector<quad> quads;
inline std::vector<text> texts;
inline std::vector<uintptr_t> unloaded;
inline std::vector<std::pair<unsigned, unsigned>> uploaded; // picture sizes
inline uintptr_t next_texture = 5000;
inline unsigned screen_width = 1920, screen_height = 1080;

inline void record_draw(struct menu_display_draw_call *draw, struct video_frame_info *)
{
   float alpha = draw->coords && draw->coords->color ? draw->coords->color[3] : 1.0f;
   quads.push_back({draw->texture, draw->x, draw->y, draw->width, draw->height, alpha});
}

inline void record_text(void *, struct video_frame_info *, const char *msg, const struct font_params *params,
                        void *font)
{
   texts.push_back(
      {msg, params->x * (float)screen_width, (1.0f - params->y) * (float)screen_height, params->color, font});
}

inline uintptr_t record_load(void *, struct texture_image *image, bool, unsigned)
{
   uploaded.push_back({image->width, image->height});
   return next_texture++;
}

inline void record_unload(void *, uintptr_t id)
{
   unloaded.push_back(id);
}

inline const struct menu_display_driver recording_backend = {
   .draw = record_draw,
   .ident = "recorder",
};

// xmb on the real menu core, drawing into the recording backend, its
// video driver's pokes recording text and texture loads; every icon a
// texture id of its own (1000 + its id).
class xmb_drawn : public xmb_fixture::xmb_menu
{
protected:
   void SetUp() override
   {
      xmb_fixture::xmb_menu::SetUp();
      struct video_front_state *video = video_front_state_ptr();
      saved_poke = video->poke;
      poke = {};
      poke.load_texture = record_load;
      poke.unload_texture = record_unload;
      poke.set_osd_msg = record_text;
      video->poke = &poke;
      menu_display_set_driver(&recording_backend);
      for (unsigned i = 0; i < XMB_TEXTURE_LAST; i++)
         xmb->icons[i] = icon(i);
      xmb->assets_missing = false;
      xmb->menu_alpha = 1.0f;
      // Fonts of their own, so that a text says which one drew it.
      if (!xmb->font)
         xmb->font = (struct font_handle *)calloc(1, sizeof(struct font_handle));
      if (!xmb->small_font)
         xmb->small_font = (struct font_handle *)calloc(1, sizeof(struct font_handle));
      info = {};
      resize(1920, 1080);
      clear();
   }
   void TearDown() override
   {
      video_front_state_ptr()->poke = saved_poke;
      xmb_fixture::xmb_menu::TearDown();
   }
   static uintptr_t icon(unsigned id)
   {
      return 1000 + id;
   }
   void resize(unsigned width, unsigned height)
   {
      screen_width = width;
      screen_height = height;
      video_driver_set_size(width, height);
      info.width = width;
      info.height = height;
      xmb_apply_layout(xmb);
   }
   void clear(void)
   {
      quads.clear();
      texts.clear();
      unloaded.clear();
      uploaded.clear();
   }
   // The textures drawn, in order.
   std::vector<uintptr_t> textures(void) const
   {
      std::vector<uintptr_t> drawn;
      for (const quad &q : quads)
         drawn.push_back(q.texture);
      return drawn;
   }
   const text *find_text(const std::string &s) const
   {
      for (const text &t : texts)
         if (t.text == s)
            return &t;
      return nullptr;
   }
   // Runs the queued tasks (pictures decode there) until check holds.
   bool tasks_until(bool (*check)(void))
   {
      for (unsigned i = 0; i < 100000 && !check(); i++)
         task_queue_check();
      return check();
   }

   struct video_frame_info info = {};
   struct video_poke_interface poke = {};
   const struct video_poke_interface *saved_poke = nullptr;
};
} // namespace xmb_record

#endif
