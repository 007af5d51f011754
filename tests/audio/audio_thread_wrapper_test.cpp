/*
 * Runs the threaded audio wrapper over a counting fake driver and checks which calls reach that
 * driver, how often and on which thread. Each wrapper test builds an instance with make(), lets
 * its thread go with start, and then the core callback writes one frame per call back through the
 * wrapper into the fake. The callback and the driver hooks run away from the test thread, so
 * results travel through global atomics that the tests poll with eventually(). The last test goes
 * through the audio front and the "null" driver instead of the fake.
 */
#include "audio/audio_thread_wrapper.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string.h>

#include "audio/audio_driver.h"
#include "audio/audio_front.h"
#include "config/configuration.h"
#include "core/core_environment.h"
#include "kelora.h"
#include "runloop.h"

namespace
{

// A real driver double that counts what the wrapper asks of it, and on
// which thread.
struct counting_driver
{
   std::atomic<int> inits{0}, writes{0}, stops{0}, starts{0}, frees{0};
   std::atomic<DWORD> init_thread{0}, free_thread{0};
   // The two plain members are set while the thread cannot be reading them: fail_init before
   // make(), write_answer before start.
   bool fail_init = false;
   // 0 means that a write accepts everything, so 4 bytes return 4; any other value is returned as
   // it is, such as -1 for a failure.
   int64_t write_answer = 0;
};

counting_driver counts;
std::atomic<int> core_calls{0};
std::atomic<int> set_state_true{0}, set_state_false{0};
std::atomic<int> last_set_state{-1};
// The core callback takes no argument and finds the wrapper here. make() fills it in before a
// start can let the callback run.
void *wrapper_instance;

void *counting_init(const char *, unsigned, unsigned, unsigned, unsigned *new_rate)
{
   counts.inits++;
   counts.init_thread = GetCurrentThreadId();
   *new_rate = 44100;
   return counts.fail_init ? nullptr : (void *)&counts;
}

int64_t counting_write(void *, const void *, size_t size)
{
   counts.writes++;
   return counts.write_answer ? counts.write_answer : (int64_t)size;
}

bool counting_stop(void *)
{
   counts.stops++;
   return true;
}

bool counting_start(void *, bool)
{
   counts.starts++;
   return true;
}

void counting_free(void *)
{
   counts.frees++;
   counts.free_thread = GetCurrentThreadId();
}

bool counting_use_float(void *)
{
   return true;
}

const audio_driver counting_table = {
   .init = counting_init,
   .write = counting_write,
   .stop = counting_stop,
   .start = counting_start,
   .free = counting_free,
   .use_float = counting_use_float,
   .ident = "counting",
};

void KELO_CALLCONV core_audio_callback(void)
{
   core_calls++;
   // The core produces sound through the wrapper's write, on this thread.
   int16_t frame[2] = {0, 0};
   // One stereo frame of 4 bytes. The result is dropped, so after a failed write it is the wrapper
   // itself that has to end the loop.
   audio_thread.write(wrapper_instance, frame, sizeof(frame));
}

void KELO_CALLCONV core_audio_set_state(bool enabled)
{
   (enabled ? set_state_true : set_state_false)++;
   last_set_state = enabled;
}

// Waits (generously) for a condition the wrapper thread brings about.
template <typename F> bool eventually(F done)
{
   // Up to 2000 sleeps of 5 ms, at least about 10 seconds, with one last check after the final
   // sleep. A condition that already holds costs no wait.
   for (int i = 0; i < 2000; i++)
   {
      if (done())
         return true;
      Sleep(5);
   }
   return done();
}

class audio_thread_wrapper : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // The counters are globals and outlive the fixture, so each test has to start them from
      // zero.
      counts.inits = counts.writes = counts.stops = counts.starts = counts.frees = 0;
      counts.fail_init = false;
      counts.write_answer = 0;
      core_calls = 0;
      set_state_true = set_state_false = 0;
      pump = core_environment_audio_callback_ptr();
      pump->callback = core_audio_callback;
      pump->set_state = core_audio_set_state;
   }
   void TearDown() override
   {
      // The pump belongs to the core environment, not to the fixture; a callback left in it would
      // still be there for later tests in this process.
      pump->callback = nullptr;
      pump->set_state = nullptr;
   }
   bool make()
   {
      unsigned new_rate = 0;
      bool ok = audio_thread_init(&drv, &data, "dev", 48000, &new_rate, 64, 0, &counting_table);
      wrapper_instance = data;
      // On success the rate must be the driver's 44100, not the 48000 asked for. On failure the
      // value is compared with itself, so only the return value counts.
      EXPECT_EQ(new_rate, ok ? 44100u : new_rate);
      return ok;
   }

   kelo_audio_pump *pump = nullptr;
   const audio_driver *drv = nullptr;
   void *data = nullptr;
};

} // namespace

TEST_F(audio_thread_wrapper, runs_the_core_callback_between_start_and_stop)
{
   ASSERT_TRUE(make());
   ASSERT_EQ(drv, &audio_thread);
   EXPECT_STREQ(drv->ident, "audio-thread");
   EXPECT_TRUE(drv->use_float(data));
   // The driver is created on the wrapper's thread, yet its rate and its failure are known when
   // audio_thread_init returns, so creation has to wait for that thread.
   EXPECT_NE(counts.init_thread.load(), GetCurrentThreadId());
   // Held from creation until the first start.
   EXPECT_EQ(core_calls.load(), 0);

   EXPECT_TRUE(drv->start(data, false));
   EXPECT_EQ(last_set_state.load(), 1);
   ASSERT_TRUE(eventually([] { return core_calls > 10; }));

   EXPECT_TRUE(drv->stop(data));
   EXPECT_EQ(last_set_state.load(), 0);
   EXPECT_EQ(counts.stops.load(), 1);
   // Stop returns once the thread holds: nothing runs after it.
   int calls = core_calls;
   Sleep(50);
   EXPECT_EQ(core_calls.load(), calls);
   // Asking a stopped wrapper whether it is alive must not wake it, hence the second look at the
   // call count after a short sleep.
   EXPECT_FALSE(drv->alive(data));
   Sleep(20);
   EXPECT_EQ(core_calls.load(), calls);

   EXPECT_TRUE(drv->start(data, false));
   ASSERT_TRUE(eventually([&] { return core_calls > calls + 10; }));
   // Two wrapper starts but one driver start: it pairs with the single stop, and the release after
   // creation adds none.
   EXPECT_EQ(counts.starts.load(), 1);

   // Alive on a running wrapper leaves the real driver playing: a stop and
   // start there would empty its buffer.
   EXPECT_TRUE(drv->alive(data));
   calls = core_calls;
   ASSERT_TRUE(eventually([&] { return core_calls > calls + 10; }));
   EXPECT_EQ(counts.stops.load(), 1);
   EXPECT_EQ(counts.starts.load(), 1);

   drv->free(data);
   EXPECT_EQ(counts.frees.load(), 1);
   EXPECT_NE(counts.free_thread.load(), GetCurrentThreadId());
}

TEST_F(audio_thread_wrapper, stop_then_start_at_once_restarts_the_driver_once)
{
   ASSERT_TRUE(make());
   drv->start(data, false);
   ASSERT_TRUE(eventually([] { return core_calls > 0; }));
   drv->stop(data);
   drv->start(data, true);
   // Polled because the driver's restart may come after the wrapper's start has returned.
   ASSERT_TRUE(eventually([] { return counts.starts == 1; }));
   EXPECT_EQ(counts.stops.load(), 1);
   drv->free(data);
}

TEST_F(audio_thread_wrapper, failed_write_ends_the_loop)
{
   ASSERT_TRUE(make());
   counts.write_answer = -1;
   drv->start(data, false);
   EXPECT_TRUE(eventually([] { return counts.frees == 1; }));
   // The thread has already freed the driver after the failed write; the wrapper still needs its
   // own free, which must not free the driver again.
   drv->free(data);
   EXPECT_EQ(counts.frees.load(), 1);
}

TEST_F(audio_thread_wrapper, failed_driver_init_leaves_nothing)
{
   counts.fail_init = true;
   EXPECT_FALSE(make());
   EXPECT_EQ(drv, nullptr);
   EXPECT_EQ(data, nullptr);
   EXPECT_EQ(counts.inits.load(), 1);
   // A failed init returned no instance, so there is nothing to hand to the driver's free.
   EXPECT_EQ(counts.frees.load(), 0);
}

// With no audio callback the thread waits instead of spinning: half a
// second of running costs the process almost no processor time.
TEST_F(audio_thread_wrapper, waits_without_a_core_callback)
{
   pump->callback = nullptr;
   ASSERT_TRUE(make());
   drv->start(data, false);
   FILETIME created, exited, kernel0, user0, kernel1, user1;
   // These times cover every thread of the process, so the test thread sleeps through the interval
   // too. A spinning wrapper thread would add up to about 500 ms.
   GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel0, &user0);
   DWORD start = GetTickCount();
   // The unsigned difference stays right even if the tick count wraps past zero in between.
   while (GetTickCount() - start < 500)
      Sleep(50);
   GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel1, &user1);
   auto ticks = [](FILETIME t) { return ((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime; };
   uint64_t busy = ticks(kernel1) - ticks(kernel0) + ticks(user1) - ticks(user0);
   EXPECT_LT(busy, 1000000u) << busy / 10000 << " ms"; // 100 ms in 100-ns units
   // A callback registered later is picked up.
   pump->callback = core_audio_callback;
   EXPECT_TRUE(eventually([] { return core_calls > 0; }));
   drv->free(data);
}

// The front puts its driver behind the wrapper when asked, and starts it.
TEST_F(audio_thread_wrapper, front_starts_a_threaded_driver)
{
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   struct settings *s = config_get_ptr();
   s->bools.audio_enable = true;
   s->bools.audio_sync = true;
   // Switched on in the settings so that the false expected below comes from the wrapper being in
   // use, not from the configuration.
   s->bools.audio_rate_control = true;
   s->uints.audio_out_rate = 48000;
   s->floats.slowmotion_ratio = 1.0f;
   strcpy(s->arrays.audio_driver, "null");
   strcpy(s->arrays.audio_resampler, "sinc");
   pump->callback = nullptr;
   ASSERT_TRUE(audio_driver_init_internal(true));
   audio_driver_state *st = audio_driver_state_get_ptr();
   EXPECT_EQ(st->driver, &audio_thread);
   EXPECT_TRUE(audio_driver_active);
   // Rate control is for drivers the front writes to itself.
   EXPECT_FALSE(st->rate_control);
   EXPECT_TRUE(st->use_float);
   EXPECT_TRUE(audio_driver_start(false));
   EXPECT_TRUE(audio_driver_deinit());
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
}
