#ifndef VANTORO_TESTS_MENU_KGUI_FIXTURE_H
#define VANTORO_TESTS_MENU_KGUI_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "gfx/video_driver.h"
#include "gfx/video_front_state.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/formats/png/kpng.h"
#include "kelora-common/queues/task_queue.h"
#include "menu/drivers/kgui.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "tests/menu/menu_test_program.h"

namespace kgui_fixture
{
// What the video driver was handed as the menu texture.
struct handover
{
   bool rgb32;
   unsigned width;
   unsigned height;
   float alpha;
   std::vector<uint16_t> pixels;
};
inline std::vector<handover> handed;
inline struct video_viewport viewport;

inline void record_texture_frame(void *, const void *frame, bool rgb32, unsigned width, unsigned height, float alpha)
{
   const uint16_t *p = (const uint16_t *)frame;
   handed.push_back({rgb32, width, height, alpha, std::vector<uint16_t>(p, p + (size_t)width * height)});
}

// Counts hand-overs without allocating (for the allocation counts).
inline unsigned counted;
inline void count_texture_frame(void *, const void *, bool, unsigned, unsigned, float)
{
   counted++;
}

inline void answer_viewport(void *, struct video_viewport *vp)
{
   *vp = viewport;
}

// A 24-bit PNG of one colour (0xRRGGBB) at path.
inline bool write_png(const std::string &path, unsigned width, unsigned height, uint32_t rgb)
{
   std::vector<uint8_t> bgr((size_t)width * height * 3);
   for (size_t i = 0; i < (size_t)width * height; i++)
   {
      bgr[i * 3 + 0] = (uint8_t)rgb;
      bgr[i * 3 + 1] = (uint8_t)(rgb >> 8);
      bgr[i * 3 + 2] = (uint8_t)(rgb >> 16);
   }
   return png_save_bgr24(path.c_str(), bgr.data(), width, height, (size_t)width * 3);
}

// The real menu core with kgui, on a video driver double that answers the
// viewport the test sets and records every hand-over of the picture.
class kgui_menu : public ::testing::Test
{
protected:
   void SetUp() override
   {
      prog.start();
      settings = config_get_ptr();
      strlcpy(settings->arrays.menu_driver, "kgui", sizeof(settings->arrays.menu_driver));
      struct video_front_state *video = video_front_state_ptr();
      saved_driver = video->driver;
      saved_poke = video->poke;
      driver = video_null;
      driver.viewport_info = answer_viewport;
      poke = {};
      poke.set_texture_frame = record_texture_frame;
      video->driver = &driver;
      video->poke = &poke;
      handed.clear();
      viewport = {};
      menu_state_get_ptr()->driver = &menu_driver_kgui;
      menu_driver_start(false);
      kgui = (struct kgui_handle *)menu_state_get_ptr()->userdata;
      ASSERT_NE(kgui, nullptr);
   }
   void TearDown() override
   {
      struct video_front_state *video = video_front_state_ptr();
      video->driver = saved_driver;
      video->poke = saved_poke;
      menu_display_unset_framebuffer_dirty_flag();
   }
   // Runs the queued tasks (pictures decode there) until check holds.
   bool tasks_until(bool (*check)(void))
   {
      for (unsigned i = 0; i < 100000 && !check(); i++)
         task_queue_check();
      return check();
   }

   menu_test_program prog;
   struct settings *settings = NULL;
   struct kgui_handle *kgui = NULL;
   struct video_driver driver = {};
   struct video_poke_interface poke = {};
   const struct video_driver *saved_driver = NULL;
   const struct video_poke_interface *saved_poke = NULL;
};
} // namespace kgui_fixture

#endif
