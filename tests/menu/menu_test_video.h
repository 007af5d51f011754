#ifndef VANTORO_TESTS_MENU_MENU_TEST_VIDEO_H
#define VANTORO_TESTS_MENU_MENU_TEST_VIDEO_H

#include <string>
#include <vector>

// A running video driver's poke interface, as the menu's callbacks reach
// it: it answers menu_test_running_shader (owned by the double) as the
// current shader, and a test fills more slots of menu_test_poke with
// doubles that note their calls in menu_test_video_calls.
extern struct video_shader *menu_test_running_shader;
extern std::vector<std::string> menu_test_video_calls;
extern struct video_poke_interface menu_test_poke;

// Installs the double with no shader and no calls noted.
void menu_test_video_install(void);
// Uninstalls it and frees the running shader.
void menu_test_video_remove(void);

#endif
