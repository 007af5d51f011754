#ifndef VANTORO_TESTS_AUDIO_THREADED_FRONT_SUPPORT_H
#define VANTORO_TESTS_AUDIO_THREADED_FRONT_SUPPORT_H

// The front as a core with an audio callback makes it: the test core
// (TEST_CORE_AUDIO_CALLBACK) plays its 440 Hz tone from the "audio-thread"
// wrapper's thread, which flushes it through the front into a driver
// double. The double counts its writes by thread, notices two at once,
// and takes as long as the sound it is given would play, divided by pace.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string.h>
#include <string>

#include "audio/audio_driver.h"
#include "audio/audio_front.h"
#include "audio/audio_thread_wrapper.h"
#include "config/configuration.h"
#include "core/core.h"
#include "run/paths.h"
#include "runloop.h"

struct threaded_front_double
{
   std::atomic<int> inside{0}, overlaps{0};
   std::atomic<int> writes{0}, main_thread_writes{0};
   DWORD main_thread = 0;
   unsigned pace = 1;
   std::mutex lock;
   double left_sum = 0; // of every left sample written
   size_t frames = 0;
};

inline threaded_front_double threaded_front;

inline void *threaded_front_init(const char *, unsigned, unsigned, unsigned, unsigned *)
{
   return &threaded_front;
}

inline int64_t threaded_front_write(void *, const void *buffer, size_t size)
{
   threaded_front_double &d = threaded_front;
   if (d.inside++ > 0)
      d.overlaps++;
   d.writes++;
   if (GetCurrentThreadId() == d.main_thread)
      d.main_thread_writes++;
   const float *samples = (const float *)buffer;
   size_t frames = size / (2 * sizeof(float));
   {
      std::lock_guard<std::mutex> hold(d.lock);
      for (size_t i = 0; i < frames; i++)
         d.left_sum += samples[2 * i];
      d.frames += frames;
   }
   Sleep((DWORD)(frames * 1000 / 48000 / d.pace));
   d.inside--;
   return (int64_t)size;
}

inline bool threaded_front_true(void *)
{
   return true;
}

inline bool threaded_front_start(void *, bool)
{
   return true;
}

inline void threaded_front_free(void *)
{
}

inline const audio_driver threaded_front_table = {
   .init = threaded_front_init,
   .write = threaded_front_write,
   .stop = threaded_front_true,
   .start = threaded_front_start,
   .free = threaded_front_free,
   .use_float = threaded_front_true,
   .ident = "threaded-front-double",
};

inline bool threaded_front_load_content(void)
{
   static const char data[4] = {1, 2, 3, 4};
   struct kelo_game_info info = {"Z:\\roms\\game.bin", data, sizeof(data), nullptr};
   return core_load_game(nullptr, &info, 1);
}

// Starts the test core and the front behind the wrapper, over the double.
inline void threaded_front_start_all(unsigned pace)
{
   threaded_front.inside = threaded_front.overlaps = 0;
   threaded_front.writes = threaded_front.main_thread_writes = 0;
   threaded_front.main_thread = GetCurrentThreadId();
   threaded_front.pace = pace;
   threaded_front.left_sum = 0;
   threaded_front.frames = 0;
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   struct settings *s = config_get_ptr();
   s->bools.audio_enable = true;
   s->bools.audio_enable_menu = true;
   s->uints.audio_out_rate = 48000;
   s->uints.audio_resampler_quality = 3;
   s->floats.slowmotion_ratio = 1.0f;
   strcpy(s->arrays.audio_driver, "null");
   strcpy(s->arrays.audio_resampler, "sinc");
   audio_volume_gain = 1.0f;
   audio_mixer_volume_gain = 1.0f;
   s->bools.audio_mute_enable = s->bools.audio_mixer_mute_enable = false;
   SetEnvironmentVariableA("TEST_CORE_AUDIO_CALLBACK", "1");
   frontend_path_set(FRONTEND_PATH_CORE, (std::string(VANTORO_TEST_BINARY_DIR) + "/tests/test_core.dll").c_str());
   ASSERT_TRUE(core_start(CORE_TYPE_PLAIN, threaded_front_load_content));
   audio_driver_state *st = audio_driver_state_get_ptr();
   st->input_rate = (float)runloop_av_info_ptr()->timing.audio_rate;
   ASSERT_TRUE(audio_driver_init_internal(true));
   ASSERT_EQ(st->driver, &audio_thread);
   // The wrapper over the double in place of the one over "null".
   st->driver->free(st->driver_data);
   unsigned new_rate = 0;
   ASSERT_TRUE(
      audio_thread_init(&st->driver, &st->driver_data, nullptr, 48000, &new_rate, 64, 0, &threaded_front_table));
   ASSERT_TRUE(audio_driver_start(false));
}

inline void threaded_front_stop_all(void)
{
   audio_driver_deinit();
   core_stop(NULL);
   SetEnvironmentVariableA("TEST_CORE_AUDIO_CALLBACK", NULL);
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
}

#endif
