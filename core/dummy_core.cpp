/*
 * Fills a core table with callbacks that need no content and show the same still frame on each
 * run. The setters store the frontend's callbacks, init allocates and fills the frame, run polls
 * input and passes the frame on, and deinit releases it. The state is static, so there is one
 * instance per process.
 */
#include <stdlib.h>

#include "core/builtin_cores.h"
#include "core/core.h"

// The core that runs whenever no real one is loaded, so that the main
// loop, video and menu always have a core: a grey 320x240 RGB565 frame.
enum
{
   DUMMY_WIDTH = 320,
   DUMMY_HEIGHT = 240
};

static uint16_t *dummy_frame;
static kelo_environment_t dummy_environ_cb;
static kelo_video_refresh_t dummy_video_cb;
static kelo_input_poll_t dummy_input_poll_cb;

static void dummy_init(void)
{
   dummy_frame = (uint16_t *)malloc(DUMMY_WIDTH * DUMMY_HEIGHT * sizeof(*dummy_frame));
   // The pointer test in the loop condition skips the fill when the allocation failed; run then
   // passes a NULL frame with the same dimensions.
   for (unsigned i = 0; dummy_frame && i < DUMMY_WIDTH * DUMMY_HEIGHT; i++)
      dummy_frame[i] = 0x0080;
}

static void dummy_deinit(void)
{
   free(dummy_frame);
   dummy_frame = NULL;
}

static void dummy_get_system_info(struct kelo_system_info *info)
{
   info->core_name = "";
   info->core_version = "";
   info->extension_list = "";
   info->need_fullpath = false;
   info->no_extract = false;
}

static void dummy_get_system_av_info(struct kelo_system_av_info *info)
{
   info->geometry.base_w = DUMMY_WIDTH;
   info->geometry.base_h = DUMMY_HEIGHT;
   info->geometry.max_w = DUMMY_WIDTH;
   info->geometry.max_h = DUMMY_HEIGHT;
   info->geometry.aspect = 4.0f / 3.0f;
   info->timing.frame_rate = 60.0;
   info->timing.audio_rate = 30000.0;
}

static void dummy_set_environment(kelo_environment_t cb)
{
   // The callback is used at once to announce the pixel format, so unlike the video and input
   // callbacks it must not be NULL.
   dummy_environ_cb = cb;
   enum kelo_pixel_format format = KELO_PIXEL_FORMAT_RGB565;
   dummy_environ_cb(KELO_ENVIRONMENT_SET_PIXEL_FORMAT, &format);
}

static void dummy_set_video_refresh(kelo_video_refresh_t cb)
{
   dummy_video_cb = cb;
}

static void dummy_set_input_poll(kelo_input_poll_t cb)
{
   dummy_input_poll_cb = cb;
}

static void dummy_run(void)
{
   if (dummy_input_poll_cb)
      dummy_input_poll_cb();
   // The last argument is the length of a row in bytes: 320 pixels of 2 bytes make 640.
   if (dummy_video_cb)
      dummy_video_cb(dummy_frame, DUMMY_WIDTH, DUMMY_HEIGHT, DUMMY_WIDTH * sizeof(*dummy_frame));
}

void dummy_core_bind(struct core_api_table *table)
{
   // The defaults go in first, so that the entries set below replace them and not the other way
   // round.
   builtin_core_bind_defaults(table);
   table->init = dummy_init;
   table->deinit = dummy_deinit;
   table->get_system_info = dummy_get_system_info;
   table->get_system_av_info = dummy_get_system_av_info;
   table->set_environment = dummy_set_environment;
   table->set_video_refresh = dummy_set_video_refresh;
   table->set_input_poll = dummy_set_input_poll;
   table->run = dummy_run;
}
