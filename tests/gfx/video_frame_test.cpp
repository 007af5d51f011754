/*
 * Sends frames into video_driver_frame and checks what arrives at the driver, what is cached and
 * what is logged. The fixture initialises the front, puts a recording driver in place of the
 * chosen one and replaces the clock, so that sizes, messages, frame rates and statistics come out
 * exact. The frames helper moves that clock on before each frame, and the recorded calls are kept
 * in a global vector that SetUp empties.
 */
#include "gfx/video_front.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "core/core.h"
#include "gfx/video_front_state.h"
#include "kelora-common/log/log.h"
#include "runloop.h"
#include "tests/gfx/video_test_support.h"

namespace
{

// A driver double that keeps what each frame call received and reads
// every pixel it is told about, so an overrun shows as a crash.
struct frame_call
{
   // The pointer as received, not a copy. Tests compare it with the core's buffer to tell a frame
   // passed on from one that was converted.
   const void *frame;
   unsigned width, height, pitch;
   uint64_t frame_count;
   std::string msg;
   std::string fps_text;
   // Sum of all visible bytes, padding left out, so it proves how many bytes of a uniform picture
   // were read.
   uint32_t checksum;
};

std::vector<frame_call> frame_calls;
// What the driver double returns. With false it plays a driver whose frame call has failed.
bool frame_answer = true;

// Takes frames as 16-bit, two bytes a pixel. The message and the info are read unconditionally, so
// the front has to pass both with every frame, even one without pixels.
bool recording_frame(void *, const void *frame, unsigned width, unsigned height, uint64_t frame_count, unsigned pitch,
                     const char *msg, struct video_frame_info *info)
{
   uint32_t sum = 0;
   // The hardware marker is a value to compare with and not memory to read, so it is left out like
   // NULL.
   if (frame && frame != VIDEO_HW_FRAME_MARKER)
      for (unsigned y = 0; y < height; y++)
         for (unsigned x = 0; x < width * 2; x++)
            sum += ((const uint8_t *)frame)[y * pitch + x];
   frame_calls.push_back({frame, width, height, pitch, frame_count, msg, info->fps_text, sum});
   return frame_answer;
}

struct video_driver recording_driver()
{
   struct video_driver d = video_null;
   d.frame = recording_frame;
   d.ident = "recording";
   return d;
}

// Time in microseconds, moved only by the tests, so a rate does not depend on the speed of the
// machine.
uint64_t fake_now;
uint64_t fake_clock(void)
{
   return fake_now;
}

struct video_frame_test : ::testing::Test
{
   void SetUp() override
   {
      video_test_setup();
      bool threaded = false;
      init_video(&threaded);
      struct video_front_state *video = video_front_state_ptr();
      // Only the driver pointer is replaced. The instance stays the one init_video made, which the
      // recording callback ignores.
      video->driver = &driver;
      video->active = true;
      frame_calls.clear();
      frame_answer = true;
      fake_now = 1000000;
      video_driver_set_clock(fake_clock);
   }
   void TearDown() override
   {
      // video_null goes back in first, so that the teardown works with the kind of driver that was
      // initialised and the front keeps no pointer into the fixture.
      video_front_state_ptr()->driver = &video_null;
      video_test_teardown();
   }

   // Consecutive frames lie exactly step_usec apart. NULL as data stands for a duplicate frame.
   void frames(unsigned count, const void *data, unsigned w, unsigned h, size_t pitch, uint64_t step_usec)
   {
      for (unsigned i = 0; i < count; i++)
      {
         fake_now += step_usec;
         video_driver_frame(data, w, h, pitch);
      }
   }

   struct video_driver driver = recording_driver();
   test_scratch_dir dir;
};

} // namespace

TEST_F(video_frame_test, frames_reach_the_driver_with_count_size_and_message)
{
   static uint16_t pixels[240][320];
   runloop_msg_queue_push("hello", 1, 10, false);
   frames(3, pixels, 320, 240, sizeof(pixels[0]), 16667);
   ASSERT_EQ(frame_calls.size(), 3u);
   for (unsigned i = 0; i < 3; i++)
   {
      // Equal pointers show that a 16-bit RGB565 frame is handed on without a copy.
      EXPECT_EQ(frame_calls[i].frame, pixels);
      EXPECT_EQ(frame_calls[i].width, 320u);
      EXPECT_EQ(frame_calls[i].height, 240u);
      EXPECT_EQ(frame_calls[i].pitch, 640u);
      // The driver sees the count before the frame is added, so the first frame has number 0.
      EXPECT_EQ(frame_calls[i].frame_count, i);
   }
   EXPECT_EQ(frame_calls[0].msg, "hello");
}

TEST_F(video_frame_test, a_duplicate_frame_keeps_the_cached_pointer_but_takes_the_geometry)
{
   static uint16_t pixels[240][320];
   frames(1, pixels, 320, 240, 640, 1000);
   // NULL says that the picture has not changed. The driver receives it as NULL too, while the
   // cache takes the new size and pitch but holds on to the last real pixels.
   frames(1, NULL, 160, 120, 320, 1000);
   const void *data = NULL;
   unsigned w = 0, h = 0;
   size_t pitch = 0;
   video_driver_cached_frame_get(&data, &w, &h, &pitch);
   EXPECT_EQ(data, pixels);
   EXPECT_EQ(w, 160u);
   EXPECT_EQ(h, 120u);
   EXPECT_EQ(pitch, 320u);
   ASSERT_EQ(frame_calls.size(), 2u);
   EXPECT_EQ(frame_calls[1].frame, nullptr);
}

TEST_F(video_frame_test, oversize_frames_are_cut_to_the_declared_maximum_and_logged_once)
{
   // The core declared 320x240 (capacity 512 x 512) and sends 1000x600.
   std::vector<uint16_t> big(1000 * 600, 0x0101);
   test_stderr_capture capture(dir.file("log.txt"));
   *log_verbosity_flag() = true;
   frames(2, big.data(), 1000, 600, 2000, 1000);
   std::string log = capture.finish();
   ASSERT_EQ(frame_calls.size(), 2u);
   EXPECT_EQ(frame_calls[0].width, 512u);
   EXPECT_EQ(frame_calls[0].height, 512u);
   // The cut leaves the pitch alone, because the rows still lie 2000 bytes apart in the core's
   // buffer.
   EXPECT_EQ(frame_calls[0].pitch, 2000u);
   // Every byte is 1, so the sum is the number of bytes read: 512 x 512 pixels of two bytes,
   // 524288.
   EXPECT_EQ(frame_calls[0].checksum, 512u * 512u * 2u);
   size_t first = log.find("is larger than the core's declared maximum; cut to 512x512.");
   ASSERT_NE(first, std::string::npos) << log;
   EXPECT_EQ(log.find("is larger than", first + 1), std::string::npos) << log;
}

TEST_F(video_frame_test, a_pitch_narrower_than_the_width_cuts_the_width)
{
   std::vector<uint16_t> rows(100 * 100, 0);
   // A pitch of 200 bytes has room for 100 pixels, not the 200 claimed. The buffer ends with the
   // hundredth row, so reading the full width would run past it.
   frames(1, rows.data(), 200, 100, 200, 1000);
   ASSERT_EQ(frame_calls.size(), 1u);
   EXPECT_EQ(frame_calls[0].width, 100u);
}

TEST_F(video_frame_test, a_zero_size_frame_shows_the_previous_one_and_is_logged_once)
{
   static uint16_t pixels[240][320];
   frames(1, pixels, 320, 240, 640, 1000);
   test_stderr_capture capture(dir.file("log.txt"));
   *log_verbosity_flag() = true;
   // Zero width and zero height are each tried once. Both must reach the driver as a repeat at the
   // old 320x240, and the two together give one message.
   frames(1, pixels, 0, 240, 640, 1000);
   frames(1, pixels, 320, 0, 640, 1000);
   std::string log = capture.finish();
   ASSERT_EQ(frame_calls.size(), 3u);
   for (unsigned i = 1; i < 3; i++)
   {
      EXPECT_EQ(frame_calls[i].frame, nullptr);
      EXPECT_EQ(frame_calls[i].width, 320u);
      EXPECT_EQ(frame_calls[i].height, 240u);
   }
   size_t first = log.find("the previous frame is shown again");
   ASSERT_NE(first, std::string::npos) << log;
   EXPECT_EQ(log.find("the previous frame is shown again", first + 1), std::string::npos);
}

TEST_F(video_frame_test, a_0rgb1555_frame_is_converted_to_rgb565)
{
   // The conversion is set up during initialisation, so the front has to be closed and opened
   // again for the new format. That also chooses a driver anew, and the double must be put back.
   video_driver_deinit();
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_0RGB1555);
   bool threaded = false;
   init_video(&threaded);
   video_front_state_ptr()->driver = &driver;
   video_front_state_ptr()->active = true;
   // Red, full green, blue, white in 0RGB1555; the top bit is noise.
   uint16_t in[4] = {0x7C00, 0x03E0, 0x801F, 0xFFFF};
   frames(1, in, 4, 1, 8, 1000);
   ASSERT_EQ(frame_calls.size(), 1u);
   const uint16_t *out = (const uint16_t *)frame_calls[0].frame;
   // The result lies in another buffer; the core's own memory is not where the driver reads.
   ASSERT_NE(out, in);
   EXPECT_EQ(frame_calls[0].pitch, 8u);
   // Red moves up one bit, from 0x7C00 to 0xF800. Green grows from five bits to six, and full 31
   // must become full 63, so 0x03E0 gives 0x07E0 and not 0x07C0. Bit 15 of 0x801F is dropped.
   EXPECT_EQ(out[0], 0xF800);
   EXPECT_EQ(out[1], 0x07E0);
   EXPECT_EQ(out[2], 0x001F);
   EXPECT_EQ(out[3], 0xFFFF);
}

// A redraw hands the driver no pixels: the cached ones, once converted,
// would be converted again, and to the driver they would be a new frame.
TEST_F(video_frame_test, a_redraw_shows_the_last_frame_again_without_its_pixels)
{
   video_driver_deinit();
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_0RGB1555);
   bool threaded = false;
   init_video(&threaded);
   video_front_state_ptr()->driver = &driver;
   video_front_state_ptr()->active = true;
   struct core_callbacks *callbacks = core_callbacks_ptr();
   kelo_video_refresh_t saved = callbacks->frame_cb;
   callbacks->frame_cb = video_driver_frame;
   uint16_t in[4] = {0x7C00, 0x03E0, 0x801F, 0xFFFF};
   frames(1, in, 4, 1, 8, 1000);
   EXPECT_TRUE(video_driver_redraw_cached_frame());
   // Restored before the first ASSERT, which could leave the test with the callback still
   // replaced.
   callbacks->frame_cb = saved;
   ASSERT_EQ(frame_calls.size(), 2u);
   EXPECT_EQ(frame_calls[1].frame, nullptr);
   EXPECT_EQ(frame_calls[1].width, 4u);
   EXPECT_EQ(frame_calls[1].height, 1u);
   EXPECT_EQ(frame_calls[1].pitch, 8u);
   const uint16_t *out = (const uint16_t *)frame_calls[0].frame;
   // Converted a second time, 0xF800 would lose its top bit, leave red at 30 of 31 and come out as
   // 0xF000.
   EXPECT_EQ(out[0], 0xF800) << "the converted frame is left as it was";
   EXPECT_EQ(out[3], 0xFFFF);
}

TEST_F(video_frame_test, after_a_failed_frame_no_frame_reaches_the_driver)
{
   static uint16_t pixels[4];
   frame_answer = false;
   frames(3, pixels, 2, 2, 4, 1000);
   // The first of the three frames reaches the driver and fails; the other two are held back.
   EXPECT_EQ(frame_calls.size(), 1u);
   video_driver_set_active(true);
   frames(1, pixels, 2, 2, 4, 1000);
   // frame_answer is still false, but the call is recorded before it fails, so making the driver
   // active again lets exactly one more through.
   EXPECT_EQ(frame_calls.size(), 2u);
}

TEST_F(video_frame_test, title_and_fps_follow_the_frame_counter)
{
   struct settings *s = config_get_ptr();
   s->bools.fps_show = true;
   static uint16_t pixels[4];
   frames(1, pixels, 2, 2, 4, 1000);
   EXPECT_EQ(frame_calls[0].fps_text, "N/A");
   EXPECT_TRUE(*video_driver_title_dirty_ptr());
   // The title without a rate, kept for the comparison at frame 256. The flag is cleared by hand
   // so that the next time it is set can be seen.
   std::string title = video_driver_window_title();
   *video_driver_title_dirty_ptr() = false;

   // 16 ms a frame: 256 frames in 4.096 s read as 62.5 FPS at frame 256.
   frames(255, pixels, 2, 2, 4, 16000);
   // These are frames 1 to 255. The rate is worked out only at the 256th, so until then the text
   // shows zero and the title stays unmarked.
   EXPECT_EQ(frame_calls.back().fps_text, "FPS:    0.0");
   EXPECT_FALSE(*video_driver_title_dirty_ptr());
   frames(1, pixels, 2, 2, 4, 16000);
   EXPECT_EQ(frame_calls.back().frame_count, 256u);
   EXPECT_TRUE(*video_driver_title_dirty_ptr());
   EXPECT_EQ(frame_calls.back().fps_text, "FPS:   62.5");
   EXPECT_EQ(std::string(video_driver_window_title()), title + " ||  FPS:   62.5 ");

   s->bools.framecount_show = true;
   frames(1, pixels, 2, 2, 4, 16000);
   // The next frame is number 257 and still shows the rate measured at 256.
   EXPECT_EQ(frame_calls.back().fps_text, "FPS:   62.5 || Frames: 257");
}

TEST_F(video_frame_test, monitor_statistics_need_two_samples_and_report_the_mean_rate)
{
   static uint16_t pixels[4];
   double hz = 0, deviation = 1;
   unsigned samples = 0;
   // Two frames enclose a single interval, which is too few for statistics. Nine more make eleven
   // frames and ten intervals of 20 ms, hence 50 Hz from 10 samples.
   frames(2, pixels, 2, 2, 4, 20000);
   EXPECT_FALSE(video_monitor_fps_statistics(&hz, &deviation, &samples));
   frames(9, pixels, 2, 2, 4, 20000);
   ASSERT_TRUE(video_monitor_fps_statistics(&hz, &deviation, &samples));
   EXPECT_DOUBLE_EQ(hz, 50.0);
   EXPECT_DOUBLE_EQ(deviation, 0.0);
   EXPECT_EQ(samples, 10u);
}

TEST_F(video_frame_test, refresh_estimate_is_logged_at_teardown_after_4096_frames)
{
   static uint16_t pixels[4];
   // 4097 frames give 4096 intervals of 16 ms, but the report rests on the last 2048 alone.
   // Capturing starts afterwards, so the text comes from the deinit.
   frames(4097, pixels, 2, 2, 4, 16000);
   test_stderr_capture capture(dir.file("log.txt"));
   *log_verbosity_flag() = true;
   video_driver_deinit();
   std::string log = capture.finish();
   EXPECT_NE(log.find("[Video]: Average monitor Hz: 62.500000 Hz. (0.000 % frame time deviation, based on 2048 "
                      "last samples).\n"),
             std::string::npos)
      << log;
}

TEST_F(video_frame_test, set_refresh_rate_stores_marks_and_logs)
{
   test_stderr_capture capture(dir.file("log.txt"));
   *log_verbosity_flag() = true;
   video_driver_set_refresh_rate(59.94f);
   std::string log = capture.finish();
   EXPECT_NE(log.find("Setting refresh rate to: 59.940 Hz.\n"), std::string::npos) << log;
   EXPECT_FLOAT_EQ(config_get_ptr()->floats.video_refresh_rate, 59.94f);
   // The change must also mark the settings as modified.
   EXPECT_TRUE(config_get_ptr()->modified);
}
