#ifndef VANTORO_TESTS_MENU_GLUI_FIXTURE_H
#define VANTORO_TESTS_MENU_GLUI_FIXTURE_H

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "gfx/video_driver.h"
#include "gfx/video_front_state.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/queues/task_queue.h"
#include "menu/drivers/glui.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "tests/menu/menu_test_program.h"

namespace glui_fixture
{
// A picture the video driver double was given, by the id it answered.
struct texture
{
   unsigned width = 0, height = 0;
   uint32_t centre = 0; // the middle pixel, 0xAARRGGBB
   bool unloaded = false;
};

inline std::map<uintptr_t, texture> textures;
inline uintptr_t next_texture = 1;

inline uintptr_t record_load(void *, struct texture_image *image, bool, unsigned)
{
   texture t;
   t.width = image->width;
   t.height = image->height;
   if (image->pixels && image->width && image->height)
      t.centre = image->pixels[(image->height / 2) * image->width + image->width / 2];
   uintptr_t id = next_texture++;
   textures[id] = t;
   return id;
}

inline void record_unload(void *, uintptr_t id)
{
   auto it = textures.find(id);
   if (it != textures.end())
      it->second.unloaded = true;
}

// The real menu core with glui at 1920 x 1080, its icons from the build's
// assets, on the null video driver with a texture double that records
// every picture it is handed.
class glui_menu : public ::testing::Test
{
protected:
   void SetUp() override
   {
      prog.start();
      settings = config_get_ptr();
      strlcpy(settings->arrays.menu_driver, "glui", sizeof(settings->arrays.menu_driver));
      strlcpy(settings->paths.assets_directory, VANTORO_TEST_BINARY_DIR "/assets",
              sizeof(settings->paths.assets_directory));
      settings->bools.materialui_icons_enable = true;
      struct video_front_state *video = video_front_state_ptr();
      saved_poke = video->poke;
      poke = {};
      poke.load_texture = record_load;
      poke.unload_texture = record_unload;
      video->poke = &poke;
      textures.clear();
      next_texture = 1;
      video_driver_set_size(1920, 1080);
   }
   void TearDown() override
   {
      if (menu_state_get_ptr()->handle)
         menu_driver_control(MENU_REQ_DEINIT, NULL);
      video_front_state_ptr()->poke = saved_poke;
   }
   struct glui_handle *start(void)
   {
      menu_state_get_ptr()->driver = &menu_driver_glui;
      EXPECT_TRUE(menu_driver_start(false));
      return (struct glui_handle *)menu_state_get_ptr()->userdata;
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
   struct video_poke_interface poke = {};
   const struct video_poke_interface *saved_poke = NULL;
};
} // namespace glui_fixture

#endif
