/*
 * Decodes one picture at a time into memory and hands the same pixels to the video callback on
 * each run. Loading content lists its folder, finds the picture's position there and decodes it;
 * each run turns fresh button presses or a slideshow tick into a new position, loads that picture
 * and announces its size before sending it. All of this works on shared static state. The
 * environment callback has to be set before init, load and run, which call it without a check.
 */
#include "kelora-common/compat/posix_string.h"

#include <stdlib.h>

#include "core/builtin_cores.h"
#include "core/core.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/lists/dir_list.h"

// The "image display" core: shows a picture and steps through the
// pictures of its folder with the pad of user 1 (Left/Right one picture,
// Up/Down five, Y the slideshow).
enum
{
   // At the reported 60 frames per second this is two seconds per picture.
   SLIDESHOW_FRAMES = 120
};

static struct texture_image viewer_picture;
// Points into viewer_picture and owns nothing, so it is cleared whenever those pixels are freed.
static const uint32_t *viewer_output;
static unsigned viewer_width;
static unsigned viewer_height;
static bool viewer_geometry_changed;
static struct string_list *viewer_list;
// Signed, so that the steps of five below the first picture stay below it.
static int viewer_index;
static bool viewer_slideshow;
// The buttons held in the previous frame, kept to tell a new press from a held button.
static uint16_t viewer_previous_mask;
static uint64_t viewer_frame;
static kelo_environment_t viewer_environ_cb;
static kelo_video_refresh_t viewer_video_cb;
static kelo_input_poll_t viewer_input_poll_cb;
static kelo_input_state_t viewer_input_state_cb;
static kelo_log_printf_t viewer_log;

static void viewer_free_picture(void)
{
   free(viewer_picture.pixels);
   viewer_picture.pixels = NULL;
   viewer_picture.width = 0;
   viewer_picture.height = 0;
   viewer_output = NULL;
}

static void viewer_init(void)
{
   struct kelo_log_callback log = {NULL};
   // Stays NULL when the frontend offers no log, so each use has to test it.
   viewer_log = viewer_environ_cb(KELO_ENVIRONMENT_GET_LOG_INTERFACE, &log) ? log.log : NULL;
   viewer_free_picture();
   viewer_width = 0;
   viewer_height = 0;
}

// Serves as both deinit and unload_game, so it can run twice in a row; the pointers are cleared to
// keep the second run from freeing them again.
static void viewer_deinit(void)
{
   viewer_free_picture();
   string_list_free(viewer_list);
   viewer_list = NULL;
}

static void viewer_get_system_info(struct kelo_system_info *info)
{
   info->core_name = "image display";
   info->core_version = "v0.1";
   info->extension_list = "jpg|jpeg|png|bmp|tga";
   info->need_fullpath = true;
   info->no_extract = false;
}

static void viewer_get_system_av_info(struct kelo_system_av_info *info)
{
   // These are the dimensions of the picture loaded last, so they are 0 until a load has
   // succeeded.
   info->geometry.base_w = viewer_width;
   info->geometry.base_h = viewer_height;
   info->geometry.max_w = viewer_width;
   info->geometry.max_h = viewer_height;
   info->geometry.aspect = 0.0f;
   info->timing.frame_rate = 60.0;
   info->timing.audio_rate = 44100.0;
}

static void viewer_set_environment(kelo_environment_t cb)
{
   viewer_environ_cb = cb;
   // A pair of NULLs ends the list at its first element and so declares no options.
   struct kelo_variable none = {NULL, NULL};
   viewer_environ_cb(KELO_ENVIRONMENT_SET_VARIABLES, &none);
}

static void viewer_set_video_refresh(kelo_video_refresh_t cb)
{
   viewer_video_cb = cb;
}

static void viewer_set_input_poll(kelo_input_poll_t cb)
{
   viewer_input_poll_cb = cb;
}

static void viewer_set_input_state(kelo_input_state_t cb)
{
   viewer_input_state_cb = cb;
}

static bool viewer_load_picture(const char *path)
{
   // The old picture goes before the new one is decoded, so a failed load leaves no output and a
   // size of 0 by 0.
   viewer_free_picture();
   viewer_width = 0;
   viewer_height = 0;
   video_driver_display_lock();
   video_driver_display_unlock();

   viewer_picture.supports_rgba = false;
   if (!image_texture_load(&viewer_picture, path))
      return false;
   viewer_width = viewer_picture.width;
   viewer_height = viewer_picture.height;
   viewer_output = viewer_picture.pixels;
   if (!viewer_output)
      return false;
   // Raised only after a successful load; the next run sends the new size and lowers it.
   viewer_geometry_changed = true;
   return true;
}

// The position of path in the folder's list, so that stepping starts from
// the picture shown; 0 when it is not there.
static int viewer_find(const char *path)
{
   // Only the file names are compared, ignoring case, so a folder spelled differently in the list
   // does not matter.
   for (unsigned i = 0; viewer_list && i < viewer_list->size; i++)
      if (strcasecmp(path_basename(viewer_list->elems[i].data), path_basename(path)) == 0)
         return (int)i;
   return 0;
}

static bool viewer_load_game(const struct kelo_game_info *game)
{
   if (!game || !game->file_path)
      return false;
   char folder[PATH_MAX_LENGTH];
   strlcpy(folder, game->file_path, sizeof(folder));
   viewer_slideshow = false;
   if (strlen(folder) >= 2)
   {
      char *slash = strrchr(folder, '/');
      char *backslash = strrchr(folder, '\\');
      // Whichever separator stands later ends the folder and is kept: "C:\pics/a.png" becomes
      // "C:\pics/". A bare file name becomes the current folder.
      char *separator = slash > backslash ? slash : backslash;
      if (separator)
         separator[1] = '\0';
      else
         strlcpy(folder, ".\\", sizeof(folder));
   }

   string_list_free(viewer_list);
   viewer_list = dir_list_new(folder, "jpg|jpeg|png|bmp|tga", false, false, false, false);
   dir_list_sort(viewer_list, false);
   // The search has to follow the sort, because the index counts positions in the sorted list.
   viewer_index = viewer_find(game->file_path);

   enum kelo_pixel_format format = KELO_PIXEL_FORMAT_XRGB8888;
   if (!viewer_environ_cb(KELO_ENVIRONMENT_SET_PIXEL_FORMAT, &format))
   {
      if (viewer_log)
         viewer_log(KELO_LOG_INFO, "XRGB8888 is not supported.\n");
      return false;
   }
   return viewer_load_picture(game->file_path);
}

// The picture to show next, from the buttons pressed in this frame; -1 for
// none. Without a list there is nothing to step through.
static int viewer_next_index(uint16_t pressed, bool next)
{
   if (!viewer_list || viewer_list->size == 0)
      return -1;
   int i = viewer_index;
   int last = (int)viewer_list->size - 1;
   bool want_prev = false, want_plus5 = false, want_minus5 = false, want_first = false, want_last = false;

   // With 12 pictures last is 11: Up from 5 goes to 10, but from 6 or later it goes to the last
   // one. Down from 6 goes to 1, and from 5 or earlier to the first.
   if (pressed & (1u << KELO_DEVICE_ID_JOYPAD_UP))
   {
      if (i + 5 < last)
         want_plus5 = true;
      else
         want_last = true;
   }
   if (pressed & (1u << KELO_DEVICE_ID_JOYPAD_DOWN))
   {
      if (i - 5 > 0)
         want_minus5 = true;
      else
         want_first = true;
   }
   if ((pressed & (1u << KELO_DEVICE_ID_JOYPAD_LEFT)) && i > 0)
      want_prev = true;
   if ((pressed & (1u << KELO_DEVICE_ID_JOYPAD_RIGHT)) && i < last)
      next = true;

   // One request wins per frame: Left, then Right or the slideshow tick, then the steps of five,
   // then the jumps to either end.
   if (want_prev)
      return i - 1;
   // Right was already checked against the end, but a slideshow tick was not. On the last picture
   // the tick therefore does nothing, and the show does not wrap around.
   if (next && i < last)
      return i + 1;
   if (want_minus5)
      return i - 5;
   if (want_plus5)
      return i + 5;
   if (want_first)
      return 0;
   if (want_last)
      return last;
   return -1;
}

static void viewer_run(void)
{
   if (viewer_input_poll_cb)
      viewer_input_poll_cb();

   // The counter runs on whether the slideshow is on or not, so the first change comes between 1
   // and 120 frames after it is switched on.
   bool next = viewer_slideshow && viewer_frame % SLIDESHOW_FRAMES == 0;
   uint16_t mask = 0;
   for (unsigned id = 0; viewer_input_state_cb && id < 16; id++)
      if (viewer_input_state_cb(0, KELO_DEVICE_JOYPAD, 0, id))
         mask |= (uint16_t)(1u << id);
   // Keeps the bits that are set now and were clear before: a mask of 0x03 after 0x01 gives 0x02.
   // A held button thus acts once.
   uint16_t pressed = mask & (uint16_t)~viewer_previous_mask;
   viewer_previous_mask = mask;

   int wanted = viewer_next_index(pressed, next);
   // Switched after the tick for this frame was worked out, so Y takes effect from the next frame.
   if (pressed & (1u << KELO_DEVICE_ID_JOYPAD_Y))
      viewer_slideshow = !viewer_slideshow;
   if (wanted >= 0)
   {
      viewer_index = wanted;
      // A wanted index of 0 or more implies a list that is not empty, so the element exists. After
      // a failed load the rest of the frame still runs, with a NULL output and zero size.
      if (!viewer_load_picture(viewer_list->elems[wanted].data))
         viewer_environ_cb(KELO_ENVIRONMENT_SHUTDOWN, NULL);
   }

   // Sent before the frame, so that the frontend learns the new size first. This also covers the
   // picture loaded with the content.
   if (viewer_geometry_changed)
   {
      struct kelo_game_geometry geometry = {viewer_width, viewer_height, viewer_width, viewer_height, 0.0f};
      viewer_environ_cb(KELO_ENVIRONMENT_SET_GEOMETRY, &geometry);
      viewer_geometry_changed = false;
   }
   if (viewer_video_cb)
      viewer_video_cb(viewer_output, viewer_width, viewer_height, (size_t)viewer_width * sizeof(uint32_t));
   viewer_frame++;
}

void image_viewer_core_bind(struct core_api_table *table)
{
   builtin_core_bind_defaults(table);
   table->init = viewer_init;
   table->deinit = viewer_deinit;
   table->get_system_info = viewer_get_system_info;
   table->get_system_av_info = viewer_get_system_av_info;
   table->set_environment = viewer_set_environment;
   table->set_video_refresh = viewer_set_video_refresh;
   table->set_input_poll = viewer_set_input_poll;
   table->set_input_state = viewer_set_input_state;
   table->run = viewer_run;
   table->load_game = viewer_load_game;
   table->unload_game = viewer_deinit;
}
