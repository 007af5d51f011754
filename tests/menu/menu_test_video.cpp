/*
 * Hooks a poke interface with one filled slot into the video front state; that slot returns
 * whatever shader the test has put in the global pointer. Installing resets all three globals, so
 * tests fill further slots afterwards.
 */
#include "tests/menu/menu_test_video.h"

#include <stdlib.h>

#include "gfx/video_front_state.h"

struct video_shader *menu_test_running_shader;
std::vector<std::string> menu_test_video_calls;
struct video_poke_interface menu_test_poke = {};

static struct video_shader *menu_test_current_shader(void *)
{
   return menu_test_running_shader;
}

void menu_test_video_install(void)
{
   menu_test_running_shader = nullptr;
   menu_test_video_calls.clear();
   menu_test_poke = {};
   menu_test_poke.get_current_shader = menu_test_current_shader;
   video_front_state_ptr()->poke = &menu_test_poke;
}

void menu_test_video_remove(void)
{
   video_front_state_ptr()->poke = nullptr;
   // The shader must come from malloc or calloc, or be null.
   free(menu_test_running_shader);
   menu_test_running_shader = nullptr;
}
