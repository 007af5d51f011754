#include "gfx/video_thread_wrapper.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kelora-common/formats/image.h"
#include "kelora-common/log/log.h"
#include "runloop.h"
#include "tests/gfx/video_test_support.h"
#include "tests/support/test_support.h"

// The wrapper around a driver that records what reaches it and on which
// thread, and that can hold a frame at a gate until the test lets it go.
namespace
{
struct recorded_call
{
   std::string what;
   DWORD thread;
};

struct fake_driver
{
   std::mutex lock;
   std::vector<recorded_call> calls;
   DWORD init_thread = 0;
   // The frames as they arrived.
   std::vector<const void *> frame_pointers;
   std::vector<std::vector<uint8_t>> frame_rows; // the first row of each
   std::vector<unsigned> frame_widths, frame_pitches;
   std::atomic<unsigned> frames_entered{0}, frames_done{0};
   // While shut, a frame waits in the driver.
   std::atomic<bool> gate_open{true};
   std::atomic<bool> alive_answer{true};
   struct video_viewport vp = {0, 0, 320, 240, 320, 240};
   std::vector<unsigned> alpha_indices;
   // Run from inside the next frame, on the video thread.
   std::function<void()> in_frame;

   void note(const char *what)
   {
      std::lock_guard<std::mutex> hold(lock);
      calls.push_back({what, GetCurrentThreadId()});
   }
   // The threads that made calls named what.
   std::vector<DWORD> threads_of(const std::string &what)
   {
      std::lock_guard<std::mutex> hold(lock);
      std::vector<DWORD> threads;
      for (const recorded_call &call : calls)
         if (call.what == what)
            threads.push_back(call.thread);
      return threads;
   }
};

fake_driver *fake;
int fake_instance;

void *fake_init(const struct video_info *, const struct input_driver **, void **)
{
   fake->note("init");
   fake->init_thread = GetCurrentThreadId();
   return &fake_instance;
}

bool fake_frame(void *, const void *frame, unsigned width, unsigned height, uint64_t, unsigned pitch, const char *,
                struct video_frame_info *)
{
   fake->note("frame");
   fake->frames_entered++;
   while (!fake->gate_open)
      Sleep(1);
   {
      std::lock_guard<std::mutex> hold(fake->lock);
      fake->frame_pointers.push_back(frame);
      fake->frame_widths.push_back(width);
      fake->frame_pitches.push_back(pitch);
      const uint8_t *row = (const uint8_t *)frame;
      fake->frame_rows.push_back(frame && height ? std::vector<uint8_t>(row, row + pitch) : std::vector<uint8_t>());
   }
   if (fake->in_frame)
   {
      auto work = fake->in_frame;
      fake->in_frame = nullptr;
      work();
   }
   fake->frames_done++;
   return true;
}

bool fake_alive(void *)
{
   fake->note("alive");
   return fake->alive_answer;
}

void fake_free(void *)
{
   fake->note("free");
}

void fake_viewport_info(void *, struct video_viewport *vp)
{
   std::lock_guard<std::mutex> hold(fake->lock);
   *vp = fake->vp;
}

bool fake_read_viewport(void *, uint8_t *buffer, bool)
{
   fake->note("read_viewport");
   buffer[0] = 0x42;
   return true;
}

uintptr_t fake_load_texture(void *, struct texture_image *, bool threaded, unsigned)
{
   fake->note(threaded ? "load_texture threaded" : "load_texture");
   return 7;
}

void fake_unload_texture(void *, uintptr_t)
{
   fake->note("unload_texture");
}

void fake_set_osd_msg(void *, struct video_frame_info *, const char *msg, const struct font_params *, void *)
{
   fake->note((std::string("osd ") + msg).c_str());
}

void fake_set_texture_enable(void *, bool enable, bool)
{
   if (enable)
      fake->note("texture_enable");
}

void fake_set_alpha(void *, unsigned index, float)
{
   std::lock_guard<std::mutex> hold(fake->lock);
   fake->alpha_indices.push_back(index);
}

bool fake_overlay_load(void *, const struct texture_image *, unsigned)
{
   return true;
}

const struct video_poke_interface fake_poke = {
   .load_texture = fake_load_texture,
   .unload_texture = fake_unload_texture,
   .set_texture_enable = fake_set_texture_enable,
   .set_osd_msg = fake_set_osd_msg,
};

const struct video_overlay_interface fake_overlay = {
   .load = fake_overlay_load,
   .set_alpha = fake_set_alpha,
};

const struct video_driver fake_table = {
   .init = fake_init,
   .frame = fake_frame,
   .alive = fake_alive,
   .free = fake_free,
   .ident = "fake",
   .viewport_info = fake_viewport_info,
   .read_viewport = fake_read_viewport,
   .overlay_interface = [](void *, const struct video_overlay_interface **iface) { *iface = &fake_overlay; },
   .poke_interface = [](void *, const struct video_poke_interface **iface) { *iface = &fake_poke; },
};

struct video_thread_wrapper_test : ::testing::Test
{
   void SetUp() override
   {
      // The settings the text's frame information is built from.
      video_test_setup();
      fake = &recorder;
      *log_verbosity_flag() = true;
      struct video_info info = {};
      info.rgb32 = true;
      info.input_scale = 1;
      wrapper = video_thread_create(&fake_table, &info, &input, &input_data);
      ASSERT_NE(wrapper, nullptr);
      table = video_thread_table(wrapper);
      table->poke_interface(wrapper, &poke);
      table->overlay_interface(wrapper, &overlay);
      frame_info.refresh_rate = 60.0f;
   }
   void TearDown() override
   {
      bool paused = false;
      runloop_ctl(RUNLOOP_CTL_SET_PAUSED, &paused);
      recorder.gate_open = true;
      if (wrapper)
         table->free(wrapper);
      video_test_teardown();
   }

   // The log of freeing the wrapper.
   std::string free_logged()
   {
      test_stderr_capture capture(dir.file("free.txt"));
      table->free(wrapper);
      wrapper = nullptr;
      return capture.finish();
   }

   bool push(const void *pixels, unsigned width = 4, unsigned height = 2, unsigned pitch = 16)
   {
      return table->frame(wrapper, pixels, width, height, 1, pitch, "", &frame_info);
   }

   // Waits until the video thread has entered n frames (a generous bound).
   bool entered(unsigned n)
   {
      for (int i = 0; i < 20000 && recorder.frames_entered < n; i++)
         Sleep(1);
      return recorder.frames_entered >= n;
   }

   fake_driver recorder;
   struct video_thread_wrapper *wrapper = nullptr;
   const struct video_driver *table = nullptr;
   const struct video_poke_interface *poke = nullptr;
   const struct video_overlay_interface *overlay = nullptr;
   const struct input_driver *input = nullptr;
   void *input_data = nullptr;
   struct video_frame_info frame_info = {};
   uint32_t pixels[4 * 2] = {1, 2, 3, 4, 5, 6, 7, 8};
   test_scratch_dir dir;
};
} // namespace

TEST_F(video_thread_wrapper_test, frames_textures_text_and_fonts_reach_the_driver_on_its_thread)
{
   const DWORD video_thread = recorder.init_thread;
   ASSERT_NE(video_thread, GetCurrentThreadId());
   EXPECT_STREQ(table->ident, "Thread wrapper");
   EXPECT_EQ(video_thread_wrapped_driver(wrapper), &fake_table);
   EXPECT_EQ(video_thread_wrapped_instance(wrapper), &fake_instance);
   EXPECT_EQ(table->set_shader, nullptr) << "the driver has none";
   EXPECT_EQ(table->set_rotation, nullptr);
   EXPECT_EQ(table->set_viewport, nullptr);

   ASSERT_TRUE(push(pixels));
   ASSERT_TRUE(entered(1));
   struct texture_image image = {};
   EXPECT_EQ(poke->load_texture(wrapper, &image, true, 0), 7u);
   poke->unload_texture(wrapper, 7);
   poke->set_osd_msg(wrapper, &frame_info, "hello", nullptr, nullptr);
   DWORD font_thread = 0;
   EXPECT_TRUE(video_thread_font_init(
      wrapper,
      [](void *first, void *, void *, const char *path, float size, enum render_api api, bool threaded) {
         *(DWORD *)first = GetCurrentThreadId();
         return strcmp(path, "font.ttf") == 0 && size == 24.0f && api == RENDER_API_GDI && threaded;
      },
      &font_thread, nullptr, nullptr, "font.ttf", 24.0f, RENDER_API_GDI, true));
   EXPECT_EQ(font_thread, video_thread);

   for (const char *what : {"frame", "load_texture threaded", "unload_texture", "osd hello"})
   {
      std::vector<DWORD> threads = recorder.threads_of(what);
      ASSERT_FALSE(threads.empty()) << what;
      for (DWORD thread : threads)
         EXPECT_EQ(thread, video_thread) << what;
   }
   free_logged();
   EXPECT_EQ(recorder.threads_of("free"), std::vector<DWORD>{video_thread});
}

// Inside its frame the driver reaches the wrapper again (menu text, a
// texture, a font): each runs at once on the video thread instead of
// waiting for a reply that thread would have to give.
TEST_F(video_thread_wrapper_test, a_call_from_inside_the_frame_runs_at_once)
{
   std::atomic<bool> done{false};
   DWORD font_thread = 0;
   recorder.in_frame = [&]() {
      struct texture_image image = {};
      poke->load_texture(wrapper, &image, true, 0);
      poke->set_osd_msg(wrapper, &frame_info, "inside", nullptr, nullptr);
      video_thread_font_init(
         wrapper,
         [](void *first, void *, void *, const char *, float, enum render_api, bool) {
            *(DWORD *)first = GetCurrentThreadId();
            return true;
         },
         &font_thread, nullptr, nullptr, "", 0.0f, RENDER_API_NONE, true);
      done = true;
   };
   ASSERT_TRUE(push(pixels));
   for (int i = 0; i < 20000 && !done; i++)
      Sleep(1);
   ASSERT_TRUE(done) << "the frame's own calls waited on the video thread";
   EXPECT_EQ(font_thread, recorder.init_thread);
   EXPECT_EQ(recorder.threads_of("osd inside"), std::vector<DWORD>{recorder.init_thread});
}

// A frame that comes while the slot is still the video thread's is
// dropped; without waiting when vertical-blank waiting is off, after up
// to a refresh period when it is on.
TEST_F(video_thread_wrapper_test, frames_pushed_and_dropped_are_counted_exactly)
{
   table->set_nonblock_state(wrapper, true);
   recorder.gate_open = false;
   ASSERT_TRUE(push(pixels));
   ASSERT_TRUE(entered(1));
   for (int i = 0; i < 5; i++)
      EXPECT_TRUE(push(pixels));
   recorder.gate_open = true;
   std::string log = free_logged();
   EXPECT_NE(log.find("[INFO] Threaded video stats: Frames pushed: 1, Frames dropped: 5.\n"), std::string::npos) << log;
}

TEST_F(video_thread_wrapper_test, with_vsync_a_hand_over_waits_for_the_slot_within_a_refresh_period)
{
   frame_info.refresh_rate = 1.0f; // a period of a second
   for (bool nonblock : {true, false})
   {
      table->set_nonblock_state(wrapper, nonblock);
      unsigned before = recorder.frames_entered;
      recorder.gate_open = false;
      ASSERT_TRUE(push(pixels));
      ASSERT_TRUE(entered(before + 1));
      std::thread opener([this]() {
         Sleep(100);
         recorder.gate_open = true;
      });
      push(pixels);
      opener.join();
      // The second frame is drawn after the first (or not at all).
      for (int i = 0; i < 20000 && recorder.frames_done < recorder.frames_entered; i++)
         Sleep(1);
   }
   std::string log = free_logged();
   EXPECT_NE(log.find("Frames pushed: 3, Frames dropped: 1.\n"), std::string::npos) << log;
}

TEST_F(video_thread_wrapper_test, while_the_menu_is_shown_each_hand_over_waits_until_it_is_drawn)
{
   recorder.gate_open = false;
   ASSERT_TRUE(push(pixels));
   EXPECT_EQ(recorder.frames_done, 0u) << "without the menu the hand-over returns at once";
   recorder.gate_open = true;
   for (int i = 0; i < 20000 && recorder.frames_done < 1; i++)
      Sleep(1);

   poke->set_texture_enable(wrapper, true, false);
   for (unsigned n = 2; n <= 4; n++)
   {
      ASSERT_TRUE(push(pixels));
      EXPECT_EQ(recorder.frames_done, n);
   }
   EXPECT_EQ(recorder.threads_of("texture_enable").size(), 3u) << "applied before each frame";
}

// No frames come while paused: alive asks the video thread, which asks
// the driver then and there (otherwise the answer is the one last
// reported, which may be some milliseconds old).
TEST_F(video_thread_wrapper_test, alive_while_paused_asks_the_driver_on_its_thread)
{
   bool paused = true;
   runloop_ctl(RUNLOOP_CTL_SET_PAUSED, &paused);
   for (bool answer : {false, true, false, true})
   {
      recorder.alive_answer = answer;
      EXPECT_EQ(table->alive(wrapper), answer);
   }
   std::vector<DWORD> threads = recorder.threads_of("alive");
   ASSERT_GE(threads.size(), 4u);
   EXPECT_EQ(threads.back(), recorder.init_thread);
}

// The slot holds a copy; a NULL frame (the previous one again) reaches the
// driver as NULL rather than as the slot's old pixels, and a frame wider
// than the slot is cut to it.
TEST_F(video_thread_wrapper_test, the_driver_gets_a_copy_null_as_null_and_no_more_than_the_slot_holds)
{
   poke->set_texture_enable(wrapper, true, false); // each push then waits for its frame
   ASSERT_TRUE(push(pixels));
   ASSERT_TRUE(push(nullptr));
   std::vector<uint32_t> wide(300 * 2, 0xAB);
   ASSERT_TRUE(push(wide.data(), 300, 2, 300 * 4));
   std::lock_guard<std::mutex> hold(recorder.lock);
   ASSERT_EQ(recorder.frame_pointers.size(), 3u);
   EXPECT_NE(recorder.frame_pointers[0], (const void *)pixels);
   EXPECT_NE(recorder.frame_pointers[0], nullptr);
   EXPECT_EQ(recorder.frame_rows[0], std::vector<uint8_t>((uint8_t *)pixels, (uint8_t *)pixels + 16));
   EXPECT_EQ(recorder.frame_pitches[0], 16u);
   EXPECT_EQ(recorder.frame_pointers[1], nullptr);
   EXPECT_EQ(recorder.frame_widths[2], 256u);
   EXPECT_EQ(recorder.frame_pitches[2], 256u * 4);
}

TEST_F(video_thread_wrapper_test, a_viewport_read_after_the_viewport_changed_is_refused)
{
   uint8_t buffer[320 * 240 * 3] = {};
   struct video_viewport vp = {};
   table->viewport_info(wrapper, &vp);
   EXPECT_EQ(vp.width, 320u);
   EXPECT_TRUE(table->read_viewport(wrapper, buffer, false));
   EXPECT_EQ(buffer[0], 0x42);

   {
      std::lock_guard<std::mutex> hold(recorder.lock);
      recorder.vp.width = recorder.vp.full_width = 640;
   }
   buffer[0] = 0;
   EXPECT_FALSE(table->read_viewport(wrapper, buffer, false)) << "the buffer is sized for 320 wide";
   EXPECT_EQ(buffer[0], 0);
   EXPECT_EQ(recorder.threads_of("read_viewport").size(), 1u);
}

// Overlay alphas are kept for the loaded images only and applied before
// the next frame.
TEST_F(video_thread_wrapper_test, overlay_alphas_past_the_loaded_count_are_ignored)
{
   struct texture_image images[2] = {};
   ASSERT_TRUE(overlay->load(wrapper, images, 2));
   overlay->set_alpha(wrapper, 1, 0.5f);
   overlay->set_alpha(wrapper, 2, 0.5f);
   overlay->set_alpha(wrapper, 1000000, 0.5f);
   poke->set_texture_enable(wrapper, true, false);
   ASSERT_TRUE(push(pixels));
   std::lock_guard<std::mutex> hold(recorder.lock);
   EXPECT_EQ(recorder.alpha_indices, (std::vector<unsigned>{0, 1}));
}
