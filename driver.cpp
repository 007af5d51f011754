/*
 * Finds drivers by class name and position, and starts, resets and shuts down the set of them.
 * Lookups share one path: driver_classes turns a class name into a kind, and driver_list_entry
 * walks that kind's table. driver_ctl puts these lookups and the reset and rate requests behind
 * one switch. drivers_init starts the subsystems chosen by a flag mask, and driver_uninit takes
 * them down without a mask. The audio input rate, the forced nonblock flag and
 * input_driver_nonblock_state are shared state that driver_adjust_system_rates and
 * driver_set_nonblock_state turn into orders for the drivers.
 */
#include "driver.h"

#include <math.h>
#include <string.h>

#include "audio/audio_driver.h"
#include "audio/audio_front.h"
#include "audio/audio_resampler.h"
#include "audio/midi_driver.h"
#include "command.h"
#include "config/configuration.h"
#include "core/core.h"
#include "core/core_environment.h"
#include "core/core_info.h"
#include "gfx/record_driver.h"
#include "gfx/recording.h"
#include "gfx/video_front.h"
#include "input/camera_driver.h"
#include "input/input_driver.h"
#include "input/input_front.h"
#include "input/input_joypad_driver.h"
#include "input/led_driver.h"
#include "input/location_driver.h"
#include "input/wifi_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_animation.h"
#include "menu/menu_driver.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/driver_list.h"
#include "run/runloop_msg.h"
#include "runloop.h"
#include "string_list_special.h"

// The classes of the lookup: each list ends at its first NULL entry, and
// every table holds its ident at its own place.
enum driver_list_kind
{
   DRIVER_LIST_CAMERA,
   DRIVER_LIST_LOCATION,
   DRIVER_LIST_MENU,
   DRIVER_LIST_INPUT,
   DRIVER_LIST_JOYPAD,
   DRIVER_LIST_VIDEO,
   DRIVER_LIST_AUDIO,
   DRIVER_LIST_RECORD,
   DRIVER_LIST_MIDI,
   DRIVER_LIST_RESAMPLER,
   DRIVER_LIST_WIFI
};

// Rows are found by searching for the class name, so their order does not matter. A new kind needs
// both a row here and a case in driver_list_entry.
static const struct driver_class_row
{
   const char *driver_class;
   enum driver_list_kind kind;
   enum special_list_type special;
} driver_classes[] = {
   {"camera_driver", DRIVER_LIST_CAMERA, SPECIAL_LIST_CAMERA_DRIVERS},
   {"location_driver", DRIVER_LIST_LOCATION, SPECIAL_LIST_LOCATION_DRIVERS},
   {"menu_driver", DRIVER_LIST_MENU, SPECIAL_LIST_MENU_DRIVERS},
   {"input_driver", DRIVER_LIST_INPUT, SPECIAL_LIST_INPUT_DRIVERS},
   {"input_joypad_driver", DRIVER_LIST_JOYPAD, SPECIAL_LIST_INPUT_JOYPAD_DRIVERS},
   {"video_driver", DRIVER_LIST_VIDEO, SPECIAL_LIST_VIDEO_DRIVERS},
   {"audio_driver", DRIVER_LIST_AUDIO, SPECIAL_LIST_AUDIO_DRIVERS},
   {"record_driver", DRIVER_LIST_RECORD, SPECIAL_LIST_RECORD_DRIVERS},
   {"midi_driver", DRIVER_LIST_MIDI, SPECIAL_LIST_MIDI_DRIVERS},
   {"audio_resampler_driver", DRIVER_LIST_RESAMPLER, SPECIAL_LIST_AUDIO_RESAMPLER_DRIVERS},
   {"wifi_driver", DRIVER_LIST_WIFI, SPECIAL_LIST_WIFI_DRIVERS},
};

// The result is a row number in driver_classes, not a driver_list_kind; callers must take the kind
// from the row.
static int driver_class_find(const char *driver_class)
{
   if (!driver_class)
      return -1;
   for (unsigned i = 0; i < sizeof(driver_classes) / sizeof(driver_classes[0]); i++)
      if (str_equal(driver_classes[i].driver_class, driver_class))
         return (int)i;
   return -1;
}

// The table at index and its ident; NULL past the end.
static const void *driver_list_entry(enum driver_list_kind kind, int index, const char **ident)
{
   // Both results stay NULL unless an entry matches, and callers take a NULL table as the end of
   // the list. With three drivers, index 3 meets the NULL entry and matches nothing.
   const void *table = NULL;
   *ident = NULL;
   if (index < 0)
      return NULL;
      // Walk each list up to index so that nothing is read past its NULL end.
#define DRIVER_LIST_AT(list)      \
   for (int i = 0; list[i]; i++)  \
      if (i == index)             \
      {                           \
         table = list[i];         \
         *ident = list[i]->ident; \
         break;                   \
      }
   switch (kind)
   {
      // The break inside DRIVER_LIST_AT leaves only its own for loop, so the case still needs the
      // one after it.
      case DRIVER_LIST_CAMERA:
         DRIVER_LIST_AT(camera_drivers);
         break;
      case DRIVER_LIST_LOCATION:
         DRIVER_LIST_AT(location_drivers);
         break;
      case DRIVER_LIST_MENU:
         DRIVER_LIST_AT(menu_drivers);
         break;
      case DRIVER_LIST_INPUT:
         DRIVER_LIST_AT(input_drivers);
         break;
      case DRIVER_LIST_JOYPAD:
         DRIVER_LIST_AT(joypad_drivers);
         break;
      case DRIVER_LIST_VIDEO:
         DRIVER_LIST_AT(video_drivers);
         break;
      case DRIVER_LIST_AUDIO:
         DRIVER_LIST_AT(audio_drivers);
         break;
      case DRIVER_LIST_RECORD:
         DRIVER_LIST_AT(record_drivers);
         break;
      case DRIVER_LIST_MIDI:
         // Only position 0 is offered for MIDI, with its ident taken from midi_driver_find_ident;
         // a higher index reads as the end of the list.
         if (index == 0)
         {
            table = midi_drivers[0];
            *ident = midi_driver_find_ident(0);
         }
         break;
      case DRIVER_LIST_RESAMPLER:
         DRIVER_LIST_AT(audio_resampler_drivers);
         break;
      case DRIVER_LIST_WIFI:
         DRIVER_LIST_AT(wifi_drivers);
         break;
   }
#undef DRIVER_LIST_AT
   return table;
}

const void *driver_find_handle(const char *driver_class, int index, char *ident, size_t size)
{
   int c = driver_class_find(driver_class);
   if (c < 0)
      return NULL;
   const char *name = NULL;
   const void *table = driver_list_entry(driver_classes[c].kind, index, &name);
   // ident is written only when an entry exists, so a failed lookup leaves the caller's text
   // alone, which DRIVER_CTL_FIND_NEXT relies on. A NULL ident or a size of 0 makes the call a
   // plain test for existence.
   if (table && ident && size)
      strlcpy(ident, name ? name : "", size);
   return table;
}

// The class's list as the driver list lookup reads it (list: the class's
// row in driver_classes, NULL for an unknown class, which lists nothing).
static const char *driver_class_ident(const void *list, int index)
{
   const char *name = NULL;
   if (!list || !driver_list_entry(((const struct driver_class_row *)list)->kind, index, &name))
      return NULL;
   // An entry without an ident gives an empty string, so that NULL keeps its one meaning here: no
   // entry at this index.
   return name ? name : "";
}

// The row lies in a static table, so the pointer stays valid and is not to be freed.
static const void *driver_class_row_of(const char *driver_class)
{
   int c = driver_class_find(driver_class);
   return c < 0 ? NULL : &driver_classes[c];
}

int driver_find_index(const char *driver_class, const char *ident)
{
   return driver_list_find(driver_class_ident, driver_class_row_of(driver_class), ident);
}

int driver_find_index_or_first(const char *driver_class, const char *word, const char *ident)
{
   return driver_list_find_or_first(driver_class_ident, driver_class_row_of(driver_class), word, ident);
}

// --- Requests -------------------------------------------------------------

static void driver_reset(void)
{
   video_driver_reset_state();
   struct audio_driver_state *audio = audio_driver_state_get_ptr();
   // The driver and its data are dropped without being closed. Once these are NULL the state no
   // longer leads to a running instance, so it has to be shut down beforehand, as driver_uninit
   // does.
   audio->driver = NULL;
   audio->driver_data = NULL;
   audio_driver_active = false;

   input_driver_flushing_input = false;
   input_driver_block_core_input = false;
   input_driver_block_hotkey = false;
   input_driver_nonblock_state = false;
   *input_driver_current_ptr() = NULL;

   menu_driver_reset();
   location_driver_ctl(LOCATION_CTL_NONE, NULL);
   camera_driver_ctl(CAMERA_CTL_NONE, NULL);
   wifi_driver_ctl(WIFI_CTL_NONE, NULL);

   struct core_callbacks *callbacks = core_callbacks_ptr();
   // The whole struct is zeroed so that nothing set for an earlier core carries over.
   memset(callbacks, 0, sizeof(*callbacks));
   core_api_table_ptr()->core_started = false;
}

// LED and MIDI have no lookup here; drivers_init brings those two up directly.
static void driver_find_all(void)
{
   audio_driver_find();
   find_video_driver();
   find_input_driver();
   camera_driver_ctl(CAMERA_CTL_FIND_DRIVER, NULL);
   wifi_driver_ctl(WIFI_CTL_FIND_DRIVER, NULL);
   find_location_driver();
   menu_driver_control(MENU_REQ_FIND_DRIVER, NULL);
}

static void driver_set_refresh_rate(float rate)
{
   const struct settings *settings = config_get_ptr();
   struct audio_driver_state *audio = audio_driver_state_get_ptr();
   video_driver_set_refresh_rate(rate);
   // The ratio is output rate over input rate: 48000 Hz out from 32000 Hz in gives 1.5. An input
   // rate of 0 would divide by zero, so the old ratios are kept then.
   if (audio->input_rate > 0.0f)
      audio->source_ratio_original = audio->source_ratio_current =
         (double)settings->uints.audio_out_rate / (double)audio->input_rate;
   driver_adjust_system_rates();
}

bool driver_set_system_av_info(const struct kelo_system_av_info *info)
{
   if (!info)
      return false;
   // The copy comes before the reinit because driver_adjust_system_rates takes its timing from
   // this struct, not from info.
   memcpy(runloop_av_info_ptr(), info, sizeof(*info));
   command_event(EVENT_CMD_REINIT, NULL);
   if (recording_is_active())
   {
      runloop_msg_queue_push(msg_text_get(MSG_RESTARTING_RECORDING_DUE_TO_DRIVER_REINIT), 2, 180, false);
      // The new recording goes where the old one went: the stop clears
      // the stream choice.
      bool streaming = *recording_streaming_flag();
      command_event(EVENT_CMD_RECORD_DEINIT, NULL);
      *recording_streaming_flag() = streaming;
      command_event(EVENT_CMD_RECORD_INIT, NULL);
   }
   const struct settings *settings = config_get_ptr();
   if (settings && settings->bools.video_fullscreen)
      video_driver_hide_mouse();
   return true;
}

// The position of info's current ident in its class, or -1.
static int driver_ctx_index(const struct driver_ctx_info *info)
{
   // A missing info or ident gives the same -1 as an unknown one, so callers need a single test.
   return info && info->s ? driver_find_index(info->label, info->s) : -1;
}

static bool driver_ctx_copy(struct driver_ctx_info *info, int index)
{
   // len is the size of s here, but DRIVER_CTL_FIND_INDEX stores its result in the same field. A
   // caller has to set it again before a request that copies.
   if (!info || !info->s || info->len <= 0)
      return false;
   return driver_find_handle(info->label, index, info->s, (size_t)info->len) != NULL;
}

// What data points to depends on the state: a float for the refresh rate, a kelo_system_av_info
// for the system information, and a driver_ctx_info for the first, last, previous, next and index
// requests. Reset and find-all ignore it. The cast below is made before the state is known, so
// info may be used only in the cases that expect it.
bool driver_ctl(void *data, enum driver_ctl_state state)
{
   struct driver_ctx_info *info = (struct driver_ctx_info *)data;
   switch (state)
   {
      case DRIVER_CTL_RESET:
         driver_reset();
         return true;
      case DRIVER_CTL_FIND_ALL:
         driver_find_all();
         return true;
      case DRIVER_CTL_SET_REFRESH_RATE:
         if (!data)
            return false;
         driver_set_refresh_rate(*(const float *)data);
         return true;
      case DRIVER_CTL_SET_SYSTEM_AV_INFO:
         return driver_set_system_av_info((const struct kelo_system_av_info *)data);
      case DRIVER_CTL_FIND_FIRST:
         if (!info)
            return false;
         // True says that the request was accepted, not that an ident was copied: for an unknown
         // class s stays as it was.
         driver_ctx_copy(info, 0);
         return true;
      case DRIVER_CTL_FIND_LAST:
      {
         if (!info)
            return false;
         int c = driver_class_find(info->label);
         const char *name = NULL;
         int last = 0;
         // Probes one place ahead until nothing is there: with three entries, 1 and 2 exist and 3
         // does not, so last ends at 2. For an unknown class c is negative, the loop never runs,
         // and the copy below finds nothing.
         while (c >= 0 && driver_list_entry(driver_classes[c].kind, last + 1, &name))
            last++;
         driver_ctx_copy(info, last);
         return true;
      }
      case DRIVER_CTL_FIND_PREV:
      {
         int i = driver_ctx_index(info);
         // The first entry (0) and an unknown ident (-1) both fail this test, so the search does
         // not wrap round to the end.
         if (i > 0)
            return driver_ctx_copy(info, i - 1);
         log_warn("Couldn't find any previous driver (current one: \"%s\").\n", info && info->s ? info->s : "");
         return false;
      }
      case DRIVER_CTL_FIND_NEXT:
      {
         int i = driver_ctx_index(info);
         // An ident of "null" counts as the end of the list and is answered with false. At a last
         // entry of another name the copy finds nothing, s keeps its text and the answer is true.
         if (i >= 0 && !str_equal(info->s, "null"))
         {
            // Nothing is written past the list's end.
            driver_ctx_copy(info, i + 1);
            return true;
         }
         log_warn("%s (current one: \"%s\").\n", msg_text_get(MSG_COULD_NOT_FIND_ANY_NEXT_DRIVER),
                  info && info->s ? info->s : "");
         return false;
      }
      case DRIVER_CTL_FIND_INDEX:
         if (!info)
            return false;
         // An ident that is not found puts -1 into len and the request still returns true, so the
         // caller has to test len.
         info->len = driver_ctx_index(info);
         return true;
   }
   return false;
}

// --- Rates and blocking ---------------------------------------------------

static bool driver_video_has_instance(void)
{
   return video_driver_get_ptr(false) != NULL;
}

// Fits the audio input rate and the blocking mode to the ratio of game rate to display rate. The
// skew setting is the largest deviation from 1 that still counts as a match.
void driver_adjust_system_rates(void)
{
   const struct settings *settings = config_get_ptr();
   const struct kelo_system_timing *timing = &runloop_av_info_ptr()->timing;
   struct audio_driver_state *audio = audio_driver_state_get_ptr();
   const double fps = timing->frame_rate;
   const float refresh = settings->floats.video_refresh_rate;
   const float skew = settings->floats.audio_max_timing_skew;
   const bool vrr = settings->bools.vrr_runloop_enable;

   if (timing->audio_rate > 0.0)
   {
      // Starts from the core's own rate and scales it when game and display nearly match. A 59.94
      // fps game on a 60 Hz display deviates by 0.001; with a skew of 0.05, 48000 Hz becomes 60 /
      // 59.94 * 48000, about 48048 Hz.
      audio->input_rate = (float)timing->audio_rate;
      // A display or game rate of 0 cannot be compared: the core's rate stays.
      if (refresh > 0.0f && fps > 0.0 && (float)fabs(1.0 - fps / refresh) <= skew && !vrr)
         audio->input_rate = (float)(refresh / fps * timing->audio_rate);
      log_info("[Audio]: Set audio input rate to: %.2f Hz.\n", audio->input_rate);
   }

   // Cleared first, so that a decision made for earlier timing does not outlast it; the test below
   // sets it again if needed.
   runloop_set_nonblock_forced(false);

   if (fps > 0.0 && refresh > 0.0f)
   {
      const double target = refresh;
      bool within = false;
      // With vrr on, the deviation is not tested and within stays false, so a game rate even
      // slightly above the display's forces nonblocking.
      if (!vrr)
      {
         if ((float)fabs(1.0 - fps / target) > skew)
            log_warn("[Video]: Timings deviate too much. Will not adjust. (Display = %.2f Hz, Game = %.2f Hz)\n",
                     refresh, fps);
         else
            within = true;
      }
      // With a skew of 0.05 and a 60 Hz display, a 75 fps game deviates by 0.25 and is faster, so
      // blocking on the display would slow it down. A 50 fps game deviates too, but only the
      // warning is logged.
      if (!within && fps > target)
      {
         runloop_set_nonblock_forced(true);
         log_info("[Video]: Game FPS > Monitor FPS. Cannot rely on VSync.\n");
      }
   }

   // Without a video driver there is nobody to tell yet; the forced flag stays set, and
   // driver_set_nonblock_state reads it later.
   if (driver_video_has_instance())
   {
      if (runloop_get_nonblock_forced())
         command_event(EVENT_CMD_VIDEO_SET_NONBLOCKING, NULL);
      else
         driver_set_nonblock_state();
   }
}

// Video and audio may end up in different modes. Disabled vsync or the forced flag makes video
// alone nonblocking, while audio follows input_driver_nonblock_state and may go on blocking.
void driver_set_nonblock_state(void)
{
   const struct settings *settings = config_get_ptr();
   const bool enable = input_driver_nonblock_state;
   if (video_driver_is_active())
   {
      bool video_nonblock = enable;
      if (!settings->bools.video_vsync || runloop_get_nonblock_forced())
         video_nonblock = true;
      video_driver_set_nonblock_state(video_nonblock);
   }
   audio_driver_set_nonblocking_state(enable);
}

// --- Start and teardown ---------------------------------------------------

void drivers_init(int flags)
{
   bool video_is_threaded = false;
   const struct settings *settings = config_get_ptr();

   if (flags & DRIVER_CAMERA_MASK)
      camera_driver_ctl(CAMERA_CTL_UNSET_OWN_DRIVER, NULL);
   if (flags & DRIVER_LOCATION_MASK)
      location_driver_ctl(LOCATION_CTL_UNSET_OWN_DRIVER, NULL);
   if (flags & DRIVER_WIFI_MASK)
      wifi_driver_ctl(WIFI_CTL_UNSET_OWN_DRIVER, NULL);

   menu_driver_control(MENU_REQ_SET_OWN_DATA, NULL);

   // The input rate and the forced nonblock flag are settled before either driver starts below.
   if (flags & (DRIVER_VIDEO_MASK | DRIVER_AUDIO_MASK))
      driver_adjust_system_rates();

   if (flags & DRIVER_VIDEO_MASK)
   {
      struct kelo_hw_render_callback *hw_render = core_environment_hw_render_ptr();
      video_driver_monitor_reset();
      // The old lock is destroyed here, so no thread may hold it or wait for it when video is
      // started again.
      video_driver_lock_free();
      video_driver_lock_new();
      init_video(&video_is_threaded);
      // The hook is optional and runs after init_video has returned, so the core does not hear of
      // a reset before the new video driver has been set up.
      if (hw_render->context_reset)
         hw_render->context_reset();
      runloop_frame_time_last = 0;
   }

   if (flags & DRIVER_AUDIO_MASK)
   {
      struct audio_driver_state *audio = audio_driver_state_get_ptr();
      audio_driver_init_internal(core_environment_audio_callback_ptr()->callback != NULL);
      // A driver may be chosen yet have no instance, and device_list_new is optional in its table,
      // so all three are tested before the call.
      if (audio->driver && audio->driver_data && audio->driver->device_list_new)
         audio->device_list = audio->driver->device_list_new(audio->driver_data);
   }

   if ((flags & DRIVER_CAMERA_MASK) && camera_driver_ctl(CAMERA_CTL_IS_ACTIVE, NULL))
      camera_driver_ctl(CAMERA_CTL_INIT, NULL);

   // An instance that is already running is left as it is, and neither the lookup nor the start is
   // repeated for it.
   if ((flags & DRIVER_LOCATION_MASK) && location_driver_ctl(LOCATION_CTL_IS_ACTIVE, NULL) &&
       !location_driver_has_instance())
   {
      find_location_driver();
      if (!location_driver_init())
      {
         log_error("Failed to initialize location driver. Will continue without location.\n");
         // A failed start does not stop the program; location is marked inactive instead.
         location_driver_ctl(LOCATION_CTL_UNSET_ACTIVE, NULL);
      }
      const struct kelo_location_ops *ops = &runloop_system_info_ptr()->location_ops;
      if (ops->initialized)
         ops->initialized();
   }

   core_info_current_reset();

   // Both flags are needed because video_is_threaded gets its value from init_video in this same
   // call; without it the menu would be told false whatever the running driver does.
   if ((flags & DRIVER_MENU_MASK) && (flags & DRIVER_VIDEO_MASK))
      menu_driver_start(video_is_threaded);

   // input_driver_nonblock_state can outlast a restart of the drivers, so the ones just started
   // are told about it again.
   if ((flags & (DRIVER_VIDEO_MASK | DRIVER_AUDIO_MASK)) && input_driver_nonblock_state)
      driver_set_nonblock_state();

   if (flags & DRIVER_LED_MASK)
      led_driver_init(settings ? settings->arrays.led_driver : NULL);

   if (flags & DRIVER_MIDI_MASK)
      midi_driver_init();
}

void driver_uninit(void)
{
   core_info_deinit_list();

   // The menu goes down before the video driver, the reverse of drivers_init, where it starts
   // after video.
   menu_driver_control(MENU_REQ_DEINIT, NULL);
   menu_animation_control(MENU_ANIMATION_CTL_DEINIT);

   // A location, camera or wifi driver that reports OWNS_DRIVER is left running. drivers_init
   // sends the matching UNSET_OWN_DRIVER request for the subsystems in its flags.
   if (!location_driver_ctl(LOCATION_CTL_OWNS_DRIVER, NULL))
      location_driver_ctl(LOCATION_CTL_DEINIT, NULL);
   if (!camera_driver_ctl(CAMERA_CTL_OWNS_DRIVER, NULL))
      camera_driver_ctl(CAMERA_CTL_DEINIT, NULL);
   if (!wifi_driver_ctl(WIFI_CTL_OWNS_DRIVER, NULL))
      wifi_driver_ctl(WIFI_CTL_DEINIT, NULL);

   led_driver_free();

   video_driver_deinit();
   audio_driver_deinit();

   // The pointers are cleared only after the deinit calls, which may still need them. Left in
   // place, a stale driver_data would pass the test drivers_init makes before asking for the
   // device list.
   video_driver_reset_state();
   *input_driver_current_ptr() = NULL;
   audio_driver_state_get_ptr()->driver_data = NULL;

   midi_driver_free();
}
