/*
 * Drives the recording front end through the same commands, frames and sound calls the program
 * uses and checks what arrives at a record driver. That driver is a double which copies its
 * parameters, frames and samples into the global record_seen; a second double stands in for the
 * video driver and supplies a viewport and a known read-back. The fixture installs both before
 * each test and takes them out afterwards. start() sends the start command and returns what was
 * logged, after which a test pushes frames or sound and compares record_seen with its input.
 * Because record_seen and the settings are global, loops reset them between rounds.
 */
#include "gfx/recording.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "audio/audio_front.h"
#include "command.h"
#include "config/configuration.h"
#include "config/configuration_file.h"
#include "core/core_environment.h"
#include "driver.h"
#include "gfx/record_driver.h"
#include "gfx/video_front.h"
#include "gfx/video_front_state.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"
#include "runloop.h"
#include "tests/gfx/video_test_support.h"

namespace
{

// A record driver that keeps what it was opened with and every frame and
// sample it was handed.
struct recorded_frame
{
   std::vector<uint8_t> rows; // top row first, whatever the pitch
   unsigned width, height;
   // Signed: a negative pitch means the data pointer stands at the last row in memory and each
   // next row lies before it.
   int pitch;
   bool is_dupe;
};

// Shared by all the callbacks below, which ignore the handle they are given. Assigning a fresh
// record_double() clears the counters and lists before a new case.
struct record_double
{
   bool refuse = false;
   bool opened = false;
   struct record_params params = {};
   std::string filename, config;
   std::vector<recorded_frame> frames;
   std::vector<int16_t> samples;
   unsigned finalized = 0, freed = 0;
} record_seen;

// Falls through to 2 bytes for whatever is neither XRGB8888 nor BGR24, which in these tests means
// RGB565.
unsigned record_bytes_per_pixel(enum record_pixel_format format)
{
   return format == RECORD_PIXEL_FORMAT_XRGB8888 ? 4 : format == RECORD_PIXEL_FORMAT_BGR24 ? 3 : 2;
}

void *double_init(const struct record_params *params)
{
   if (record_seen.refuse)
      return NULL;
   record_seen.opened = true;
   // The struct copy carries only pointers for the two names, so their text is copied separately
   // and can be compared later, whatever becomes of the caller's buffers.
   record_seen.params = *params;
   record_seen.filename = params->filename ? params->filename : "";
   record_seen.config = params->config ? params->config : "";
   // A non-NULL handle tells the front end that the driver opened; NULL above stands for a driver
   // that failed.
   return &record_seen;
}

void double_free(void *)
{
   // Counts only, since the handle is a static object that is never released.
   record_seen.freed++;
}

bool double_push_video(void *, const struct record_video_data *video)
{
   recorded_frame frame = {{}, video->width, video->height, video->pitch, video->is_dupe};
   if (video->data)
   {
      // Copies just the visible bytes of each row and drops padding, so rows is tightly packed:
      // 320 pixels of RGB565 give 640 bytes whatever the pitch.
      size_t row = (size_t)video->width * record_bytes_per_pixel(record_seen.params.pix_fmt);
      for (unsigned y = 0; y < video->height; y++)
      {
         // The cast keeps the offset signed. With a pitch of -1920, row 1 lies 1920 bytes before
         // row 0; unsigned arithmetic would turn that into a huge step forward.
         const uint8_t *line = (const uint8_t *)video->data + (ptrdiff_t)y * video->pitch;
         frame.rows.insert(frame.rows.end(), line, line + row);
      }
   }
   record_seen.frames.push_back(frame);
   return true;
}

bool double_push_audio(void *, const struct record_audio_data *audio)
{
   // A frame is one left and one right sample, so 300 frames add 600 values.
   record_seen.samples.insert(record_seen.samples.end(), audio->data, audio->data + audio->frames * 2);
   return true;
}

bool double_finalize(void *)
{
   record_seen.finalized++;
   return true;
}

const struct record_driver record_double_table = {
   .init = double_init,
   .free = double_free,
   .push_video = double_push_video,
   .push_audio = double_push_audio,
   .finalize = double_finalize,
   .ident = "double",
};

// The list ends with NULL. The null driver is in it so that the "null" name can be looked up as
// well.
const struct record_driver *const double_list[] = {&record_double_table, &record_null, NULL};

// A video driver whose viewport the test sets and whose read-back is a
// known picture: the viewport's rows bottom first, byte (x, y) of row y
// counted from the top = y.
struct video_viewport fake_viewport;
bool fake_read_ok = true;

void fake_viewport_info(void *, struct video_viewport *vp)
{
   *vp = fake_viewport;
}

bool fake_read_viewport(void *, uint8_t *buffer, bool)
{
   if (!fake_read_ok)
      return false;
   size_t row = (size_t)fake_viewport.width * 3;
   // Row 0 from the top goes into the last row of the buffer. Values wrap at 256, so row 479 is
   // filled with 223.
   for (unsigned y = 0; y < fake_viewport.height; y++)
      memset(buffer + (size_t)(fake_viewport.height - 1 - y) * row, (int)(y & 0xFF), row);
   return true;
}

struct video_driver viewport_driver()
{
   // Starts from the null driver, so the calls not replaced here keep its behaviour.
   struct video_driver d = video_null;
   d.viewport_info = fake_viewport_info;
   d.read_viewport = fake_read_viewport;
   d.ident = "viewport";
   return d;
}

struct recording_test : ::testing::Test
{
   void SetUp() override
   {
      // The run loop comes up before everything else here, and TearDown destroys it last.
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      video_test_setup();
      *log_verbosity_flag() = true;
      settings = config_get_ptr();
      strlcpy(settings->arrays.record_driver, "double", sizeof(settings->arrays.record_driver));
      *recording_driver_list() = double_list;
      // Static data outlives a test, so what an earlier one recorded is dropped here.
      record_seen = record_double();
      bool threaded = false;
      // The front end goes through its ordinary start first; after that the driver table is
      // exchanged for the one with the fake viewport.
      init_video(&threaded);
      struct video_front_state *video = video_front_state_ptr();
      video->driver = &driver;
      video->active = true;
      // Twice the core's 320x240 each way, so a recording of the viewport cannot be mistaken for
      // one of the core's frames.
      fake_viewport = {0, 0, 640, 480, 640, 480};
      fake_read_ok = true;
      runloop_set_current_core_type(CORE_TYPE_PLAIN, false);
      // The last part of this path becomes the start of the recording's file name.
      frontend_path_set(FRONTEND_PATH_BASENAME, "C:\\games\\Some Game");
   }
   void TearDown() override
   {
      // Closes a recording the test left running while the double is still in the driver list;
      // without one the command merely returns false.
      command_event(EVENT_CMD_RECORD_DEINIT, NULL);
      *recording_driver_list() = record_drivers;
      // The front end points at the fixture's own driver member, which is gone once the fixture is
      // destroyed.
      video_front_state_ptr()->driver = &video_null;
      memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
      runloop_set_paused(false);
      video_test_teardown();
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   // The start request as the hotkey and the menu send it, with what it
   // logged.
   bool start(std::string *log = nullptr, bool streaming = false)
   {
      // Capturing begins before the command, so the lines logged while starting are all in the
      // text. The streaming choice is a global flag the command reads, hence it is set first.
      test_stderr_capture capture(dir.file("start.log"));
      *recording_streaming_flag() = streaming;
      bool started = command_event(EVENT_CMD_RECORD_INIT, NULL);
      std::string text = capture.finish();
      if (log)
         *log = text;
      return started;
   }

   struct settings *settings = nullptr;
   struct video_driver driver = viewport_driver();
   test_scratch_dir dir;
};

// What each start-up condition leaves: no recording where the checks
// refuse it, and the message that says why.
TEST_F(recording_test, checks_refuse_the_dummy_core_a_hardware_core_and_a_failed_driver)
{
   struct row
   {
      const char *what;
      // A plain function pointer, so the lambdas below capture nothing and reach the settings and
      // record_seen through globals.
      void (*arrange)(void);
      const char *logged;
   } rows[] = {
      {"dummy core", [] { runloop_set_current_core_type(CORE_TYPE_DUMMY, false); },
       "[recording] Using kelora dummy core. Skipping recording.\n"},
      {"hardware core", [] { core_environment_hw_render_ptr()->context_type = KELO_HW_CONTEXT_DIRECTX; },
       "[recording] Kelora core is hardware rendered. Must use post-shaded recording as well..\n"},
      {"driver refuses", [] { record_seen.refuse = true; }, "[recording] Failed to start recording.\n"},
      {"null driver", [] { strlcpy(config_get_ptr()->arrays.record_driver, "null", 32); },
       "[recording] Failed to start recording.\n"},
   };
   for (const row &r : rows)
   {
      // Everything the rows can spoil is put right first, so each row fails for its own reason and
      // not for the one before it.
      SCOPED_TRACE(r.what);
      runloop_set_current_core_type(CORE_TYPE_PLAIN, false);
      memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
      strlcpy(settings->arrays.record_driver, "double", sizeof(settings->arrays.record_driver));
      record_seen = record_double();
      r.arrange();
      std::string log;
      EXPECT_FALSE(start(&log));
      EXPECT_NE(log.find(r.logged), std::string::npos) << log;
      EXPECT_FALSE(recording_is_active());
      EXPECT_FALSE(command_recording_is_enabled());
      // The command returns true only if a recording was there to close, so false shows that the
      // refused start cleaned up after itself.
      EXPECT_FALSE(command_event(EVENT_CMD_RECORD_DEINIT, NULL)) << "nothing was left open";
   }
}

// The file's extension follows the quality; "--record", "--size" and
// "--recordconfig" win over the settings.
TEST_F(recording_test, output_name_size_and_parameters)
{
   strlcpy(runloop_global_ptr()->record.output_dir, "D:\\clips", FRONTEND_NAME_MAX);
   strlcpy(settings->paths.video_record_config, "D:\\rec.cfg", sizeof(settings->paths.video_record_config));
   struct
   {
      unsigned quality;
      const char *ext;
   } qualities[] = {{4, ".mkv"}, {5, ".webm"}, {6, ".webm"}, {7, ".gif"}};
   for (const auto &q : qualities)
   {
      SCOPED_TRACE(q.quality);
      settings->uints.video_record_quality = q.quality;
      std::string log;
      ASSERT_TRUE(start(&log));
      // Only the beginning and the extension are compared, because the part between them is not
      // fixed by the test.
      const std::string &name = record_seen.filename;
      EXPECT_EQ(name.rfind("D:\\clips\\Some Game-", 0), 0u) << name;
      EXPECT_EQ(name.substr(name.size() - strlen(q.ext)), q.ext);
      EXPECT_EQ(record_seen.config, "D:\\rec.cfg");
      EXPECT_EQ(record_seen.params.preset, q.quality);
      EXPECT_EQ(record_seen.params.out_width, 320u);
      EXPECT_EQ(record_seen.params.pix_fmt, RECORD_PIXEL_FORMAT_RGB565);
      EXPECT_NE(log.find("[recording] Custom timing given: FPS: 60.0000, Sample rate: 48000.0000\n"), std::string::npos)
         << log;
      EXPECT_NE(log.find("[recording] Recording to " + name + " @ 320x240. (FB size: 320x240 pix_fmt: 0)\n"),
                std::string::npos)
         << log;
      EXPECT_TRUE(command_event(EVENT_CMD_RECORD_DEINIT, NULL));
      // One stop must finalize the file once and free the driver once. The reset below starts
      // these counts from 0 for the next quality.
      EXPECT_EQ(record_seen.finalized, 1u);
      EXPECT_EQ(record_seen.freed, 1u);
      record_seen = record_double();
   }

   // The settings still hold the last quality, whose extension is .gif, and their own config file.
   // The given names must come through unchanged in spite of both.
   strlcpy(runloop_global_ptr()->record.path, "E:\\out.mkv", FRONTEND_NAME_MAX);
   strlcpy(runloop_global_ptr()->record.config, "E:\\given.cfg", FRONTEND_NAME_MAX);
   command_line_state_ptr()->record_width = 640;
   command_line_state_ptr()->record_height = 480;
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_XRGB8888);
   std::string log;
   ASSERT_TRUE(start(&log));
   EXPECT_EQ(record_seen.filename, "E:\\out.mkv");
   EXPECT_EQ(record_seen.config, "E:\\given.cfg");
   EXPECT_EQ(record_seen.params.out_width, 640u);
   EXPECT_EQ(record_seen.params.out_height, 480u);
   // The asked size changes only the output; the frames handed in stay at the core's 320x240.
   EXPECT_EQ(record_seen.params.fb_width, 320u);
   EXPECT_FLOAT_EQ(record_seen.params.aspect_ratio, 640.0f / 480.0f);
   EXPECT_EQ(record_seen.params.pix_fmt, RECORD_PIXEL_FORMAT_XRGB8888);
   EXPECT_NE(log.find("Recording to E:\\out.mkv @ 640x480. (FB size: 320x240 pix_fmt: 2)\n"), std::string::npos) << log;
   // The command line state is global, so a size left here would apply to later recordings too.
   command_line_state_ptr()->record_width = command_line_state_ptr()->record_height = 0;
}

// Every frame reaches the driver as the core gave it, a NULL frame as a
// repeat; the sound every flush hands on, also while paused and without
// any sound output.
TEST_F(recording_test, frames_and_sound_are_handed_on_as_given)
{
   ASSERT_TRUE(start());
   std::vector<uint16_t> picture(320 * 240);
   // Neighbouring values differ, so a shifted row or pixel fails the comparison.
   for (size_t i = 0; i < picture.size(); i++)
      picture[i] = (uint16_t)(i * 7);
   video_driver_frame(picture.data(), 320, 240, 640);
   video_driver_frame(NULL, 320, 240, 640);
   // Begins at the second row and is only 200 rows high, which shows that size and data are taken
   // from each frame and not from the first one.
   video_driver_frame(picture.data() + 320, 320, 200, 640);
   ASSERT_EQ(record_seen.frames.size(), 3u);
   const recorded_frame &first = record_seen.frames[0];
   EXPECT_FALSE(first.is_dupe);
   EXPECT_EQ(first.width, 320u);
   EXPECT_EQ(first.pitch, 640);
   ASSERT_EQ(first.rows.size(), picture.size() * 2);
   EXPECT_EQ(memcmp(first.rows.data(), picture.data(), first.rows.size()), 0);
   EXPECT_TRUE(record_seen.frames[1].is_dupe);
   EXPECT_TRUE(record_seen.frames[1].rows.empty());
   EXPECT_EQ(record_seen.frames[2].height, 200u);
   EXPECT_EQ(memcmp(record_seen.frames[2].rows.data(), picture.data() + 320, 320 * 200 * 2), 0);

   std::vector<int16_t> sound;
   // Runs from -18000 to 999 * 37 - 18000 = 18963, inside the 16-bit range, so no value wraps.
   for (int i = 0; i < 1000; i++)
      sound.push_back((int16_t)(i * 37 - 18000));
   // The count is in samples, not stereo frames: 600 and then 400 make up the 1000 values, and the
   // pause between them must not lose or repeat one.
   audio_driver_flush(sound.data(), 600);
   runloop_set_paused(true);
   audio_driver_flush(sound.data() + 600, 400);
   runloop_set_paused(false);
   EXPECT_EQ(record_seen.samples, sound);

   // The menu's silence: one video frame of it.
   record_seen.samples.clear();
   audio_driver_sample_silence();
   // One video frame at 60 per second and 48000 Hz is 800 stereo frames, or 1600 zeros.
   EXPECT_EQ(record_seen.samples, std::vector<int16_t>(1600, 0));

   // Stopped, nothing more arrives.
   EXPECT_TRUE(command_event(EVENT_CMD_RECORD_DEINIT, NULL));
   video_driver_frame(picture.data(), 320, 240, 640);
   audio_driver_flush(sound.data(), 600);
   EXPECT_EQ(record_seen.frames.size(), 3u);
   EXPECT_EQ(record_seen.samples.size(), 1600u);
}

// GPU recording takes the viewport: BGR24 rows handed top row first
// through a negative pitch; a repeat is skipped; a resize ends it.
TEST_F(recording_test, gpu_recording_takes_the_viewport_until_it_is_resized)
{
   settings->bools.video_gpu_record = true;
   std::string log;
   ASSERT_TRUE(start(&log));
   EXPECT_NE(log.find("[recording] Detected viewport of 640 x 480\n"), std::string::npos) << log;
   // The buffer is the viewport rounded up to powers of two: 640 becomes 1024 and 480 becomes 512.
   EXPECT_NE(log.find("@ 640x480. (FB size: 1024x512 pix_fmt: 1)\n"), std::string::npos) << log;
   EXPECT_EQ(record_seen.params.pix_fmt, RECORD_PIXEL_FORMAT_BGR24);

   std::vector<uint16_t> picture(320 * 240);
   video_driver_frame(picture.data(), 320, 240, 640);
   video_driver_frame(NULL, 320, 240, 640);
   ASSERT_EQ(record_seen.frames.size(), 1u) << "the repeat is skipped";
   const recorded_frame &frame = record_seen.frames[0];
   EXPECT_EQ(frame.width, 640u);
   EXPECT_EQ(frame.height, 480u);
   // Read-back gives the bottom row first, so walking it backwards by 640 * 3 = 1920 bytes yields
   // the top row first without a copy.
   EXPECT_EQ(frame.pitch, -640 * 3);
   ASSERT_EQ(frame.rows.size(), 640u * 480 * 3);
   // Byte 5 lies in the second pixel. Rows 0, 1 and 255 hold their own number, and row 479 holds
   // 223 after the wrap, so a flipped or shifted picture fails.
   for (unsigned y : {0u, 1u, 255u, 479u})
      EXPECT_EQ(frame.rows[(size_t)y * 640 * 3 + 5], (uint8_t)y) << "row " << y;

   // A failed read hands nothing over and keeps the recording.
   fake_read_ok = false;
   video_driver_frame(picture.data(), 320, 240, 640);
   EXPECT_EQ(record_seen.frames.size(), 1u);
   EXPECT_TRUE(recording_is_active());

   // The recording was opened for a width of 640, so the next frame finds a viewport that no
   // longer fits. Emptying the message queue makes the resize text the first one pulled.
   fake_viewport.width = 800;
   runloop_msg_queue_deinit();
   runloop_msg_queue_init();
   test_stderr_capture capture(dir.file("resize.log"));
   video_driver_frame(picture.data(), 320, 240, 640);
   log = capture.finish();
   EXPECT_FALSE(recording_is_active());
   EXPECT_FALSE(command_recording_is_enabled());
   EXPECT_EQ(record_seen.finalized, 1u);
   EXPECT_NE(log.find("[recording] Recording terminated due to resize.\n"), std::string::npos) << log;
   const char *shown = runloop_msg_queue_pull();
   EXPECT_STREQ(shown, "Recording terminated due to resize.");
}

// A viewport that cannot be measured turns the GPU recording into a
// recording of the core's frames.
TEST_F(recording_test, gpu_recording_without_a_viewport_goes_on_with_the_frames)
{
   settings->bools.video_gpu_record = true;
   ASSERT_TRUE(start());
   // Changed after the start, which still measured 640x480; the next frame therefore finds a
   // viewport without a size.
   fake_viewport = {};
   std::vector<uint16_t> picture(320 * 240, 0x1234);
   std::string log;
   {
      test_stderr_capture capture(dir.file("vp.log"));
      video_driver_frame(picture.data(), 320, 240, 640);
      log = capture.finish();
   }
   EXPECT_NE(log.find("[recording] Viewport size calculation failed!"), std::string::npos) << log;
   ASSERT_EQ(record_seen.frames.size(), 1u);
   EXPECT_EQ(record_seen.frames[0].width, 320u);
   EXPECT_EQ(record_seen.frames[0].pitch, 640);
   video_driver_frame(NULL, 320, 240, 640);
   ASSERT_EQ(record_seen.frames.size(), 2u);
   // While the viewport is recorded a repeat is skipped. That it arrives here shows the recording
   // has really moved to the core's frames.
   EXPECT_TRUE(record_seen.frames[1].is_dupe);
   EXPECT_TRUE(recording_is_active());
}

// New timing from the core restarts the recording where it went.
TEST_F(recording_test, new_timing_restarts_the_recording)
{
   settings->uints.streaming_mode = 2;
   settings->uints.video_stream_port = 56400;
   ASSERT_TRUE(start(nullptr, true));
   EXPECT_EQ(record_seen.filename, "udp://127.0.0.1:56400");
   struct kelo_system_av_info av = test_av_info_default();
   av.geometry.base_w = 256;
   av.timing.frame_rate = 50.0;
   runloop_msg_queue_deinit();
   runloop_msg_queue_init();
   // Cleared so that the comparison further down proves the driver was opened a second time with
   // the same target.
   record_seen.filename.clear();
   ASSERT_TRUE(driver_set_system_av_info(&av));
   // The first recording was closed properly, once, before the second began with the new width and
   // rate.
   EXPECT_EQ(record_seen.finalized, 1u);
   EXPECT_TRUE(recording_is_active());
   EXPECT_EQ(record_seen.params.out_width, 256u);
   EXPECT_EQ(record_seen.params.fps, 50.0);
   EXPECT_EQ(record_seen.filename, "udp://127.0.0.1:56400");
   bool restart_shown = false;
   // Other messages may be queued as well, so all of them are pulled and the restart notice may be
   // anywhere among them.
   for (const char *msg = runloop_msg_queue_pull(); msg; msg = runloop_msg_queue_pull())
      restart_shown |= strcmp(msg, "Restarting recording due to driver reinit.") == 0;
   EXPECT_TRUE(restart_shown);
}

// A stream key reaches the record driver and nothing else: not the log,
// not the messages, not "video_stream_url" nor the saved file.
TEST_F(recording_test, a_stream_key_stays_out_of_the_log_and_the_saved_file)
{
   const char *key = "sEcReT-kEy-4711";
   struct
   {
      unsigned mode;
      // Points into the live settings, so writing through it sets the key that belongs to this
      // mode.
      char *key_field;
      const char *base;
   } modes[] = {{0, settings->arrays.twitch_stream_key, "rtmp://live.twitch.tv/app/"},
                {1, settings->arrays.youtube_stream_key, "rtmp://a.rtmp.youtube.com/live2/"}};
   for (const auto &m : modes)
   {
      SCOPED_TRACE(m.mode);
      settings->uints.streaming_mode = m.mode;
      strlcpy(settings->paths.video_stream_url, "udp://127.0.0.1:1", sizeof(settings->paths.video_stream_url));

      // An empty key: the line that says so, and the URL as it stood.
      m.key_field[0] = '\0';
      std::string log;
      ASSERT_TRUE(start(&log, true));
      EXPECT_NE(log.find(m.mode == 0 ? "[recording] twitch streaming key empty\n"
                                     : "[recording] youtube streaming key empty\n"),
                std::string::npos)
         << log;
      // With no key there is no service address to build, so the address set by hand is used as it
      // stands.
      EXPECT_EQ(record_seen.filename, "udp://127.0.0.1:1");
      command_event(EVENT_CMD_RECORD_DEINIT, NULL);

      strlcpy(m.key_field, key, 4096);
      recording_update_streaming_url();
      EXPECT_STREQ(settings->paths.video_stream_url, "udp://127.0.0.1:1");
      // The first attempt with a key is made to fail, so that the messages of a failed start are
      // searched for the key along with its log. The queue is emptied beforehand to hold just this
      // attempt's messages.
      record_seen.refuse = true;
      runloop_msg_queue_deinit();
      runloop_msg_queue_init();
      EXPECT_FALSE(start(&log, true));
      EXPECT_NE(log.find(std::string("Recording to ") + m.base + "(hidden) @"), std::string::npos) << log;
      EXPECT_EQ(log.find(key), std::string::npos) << log;
      for (const char *msg = runloop_msg_queue_pull(); msg; msg = runloop_msg_queue_pull())
         EXPECT_EQ(std::string(msg).find(key), std::string::npos) << msg;
      record_seen.refuse = false;
      ASSERT_TRUE(start(&log, true));
      // Opened again without the refusal: the address that the log shows as hidden must still
      // reach the driver complete.
      EXPECT_EQ(record_seen.filename, std::string(m.base) + key) << "the driver gets the whole address";

      std::string saved = dir.file("saved.cfg");
      ASSERT_TRUE(config_save_file(saved.c_str()));
      std::string text = test_read_file(saved);
      // Shows that the address setting was really written, so the missing key below is not just
      // the result of an empty file.
      EXPECT_NE(text.find("video_stream_url = "), std::string::npos);
      EXPECT_EQ(text.find(key), std::string::npos);
      EXPECT_STREQ(settings->paths.video_stream_url, "udp://127.0.0.1:1");
      command_event(EVENT_CMD_RECORD_DEINIT, NULL);
      m.key_field[0] = '\0';
   }
}

} // namespace

namespace
{
// Direct3D 11 recording what it shows: the frames handed on are the
// screen as read back, top row first.
TEST_F(recording_test, gpu_recording_on_direct3d11_hands_on_the_screen)
{
   // The null driver's table goes back before the shutdown, so neither that nor the Direct3D start
   // goes through the fake one.
   video_front_state_ptr()->driver = &video_null;
   video_driver_deinit();
   ASSERT_TRUE(video_test_start_d3d11());
   settings->bools.video_gpu_record = true;
   // Laid out from the start, before any frame.
   struct video_viewport vp = {};
   ASSERT_TRUE(video_driver_get_viewport_info(&vp));
   ASSERT_TRUE(vp.width && vp.height);
   std::string log;
   ASSERT_TRUE(start(&log));
   EXPECT_NE(log.find("[recording] Detected viewport of " + std::to_string(vp.width) + " x " +
                      std::to_string(vp.height) + "\n"),
             std::string::npos)
      << log;

   // The same picture each frame: each frame hands on the screen the one
   // before left.
   std::vector<uint32_t> picture = video_test_core_picture(9);
   // The frames are equal on purpose. The last one recorded shows the screen left by the second,
   // which looks the same as the third read back below.
   for (int i = 0; i < 3; i++)
      video_driver_frame(picture.data(), 320, 240, 320 * 4);
   ASSERT_EQ(record_seen.frames.size(), 3u);
   const recorded_frame &last = record_seen.frames.back();
   ASSERT_EQ(last.width, vp.width);
   ASSERT_EQ(last.height, vp.height);
   EXPECT_EQ(last.pitch, -(int)vp.width * 3);

   std::vector<uint8_t> screen((size_t)vp.width * vp.height * 3);
   ASSERT_TRUE(video_driver_read_viewport(screen.data(), false));
   const size_t row = (size_t)vp.width * 3;
   for (unsigned y = 0; y < vp.height; y++)
      ASSERT_EQ(memcmp(last.rows.data() + y * row, screen.data() + (vp.height - 1 - y) * row, row), 0) << "row " << y;
   // Green counts the core's rows from the top.
   EXPECT_LE(last.rows[1], 2u);
   EXPECT_GE(last.rows[(vp.height - 1) * row + 1], 200u);
   // The recording is closed while the video driver it reads from is still there.
   command_event(EVENT_CMD_RECORD_DEINIT, NULL);
   video_driver_deinit();
}
} // namespace

namespace
{
// While a recording runs the core cannot move its sound to a thread of
// its own, where the recording would not get it frame by frame.
TEST_F(recording_test, a_core_cannot_take_an_audio_callback_while_recording)
{
   struct kelo_audio_pump pump = {};
   ASSERT_TRUE(start());
   EXPECT_FALSE(kelo_environment_cb(KELO_ENVIRONMENT_SET_AUDIO_CALLBACK, &pump));
   command_event(EVENT_CMD_RECORD_DEINIT, NULL);
   // The same call is accepted once the recording is closed, so the recording alone caused the
   // refusal. The accepted callback is global and is cleared afterwards.
   EXPECT_TRUE(kelo_environment_cb(KELO_ENVIRONMENT_SET_AUDIO_CALLBACK, &pump));
   memset(core_environment_audio_callback_ptr(), 0, sizeof(struct kelo_audio_pump));
}
} // namespace

namespace
{
// With a software filter, "video_post_filter_record" records the filter's
// output (sized and typed by it), else the core's frame; a repeat goes on
// as a repeat either way.
TEST_F(recording_test, a_filtered_recording_takes_the_filters_output)
{
   // The filter library is copied next to the options file that names it, both inside the scratch
   // directory.
   ASSERT_TRUE(CopyFileA(test_core_library_path("softfilters/softfilter_scale2x.dll").c_str(),
                         dir.file("softfilter_scale2x.dll").c_str(), FALSE));
   std::string options = dir.file("scale.filt");
   ASSERT_TRUE(test_write_file(options, "filter = \"scale2x\"\n"));
   strlcpy(settings->paths.video_filter, options.c_str(), sizeof(settings->paths.video_filter));
   // A filter is loaded while video starts, so the front end is shut down and started again now
   // that the setting is in place.
   video_front_state_ptr()->driver = &video_null;
   video_driver_deinit();
   bool threaded = false;
   ASSERT_TRUE(init_video(&threaded));
   struct video_front_state *video = video_front_state_ptr();
   ASSERT_NE(video->filter, nullptr);
   // The started driver releases its own instance before the fake takes over. The fake's viewport
   // functions ignore their handle, so the address of the table is enough to fill the field.
   video->driver->free(video->instance);
   video->driver = &driver;
   video->instance = &driver;
   video->active = true;

   std::vector<uint16_t> picture(320 * 240);
   // Keeps bits 16 to 31 of the product, which scatters the colours: pixel 0 is 0 and pixel 1 is
   // 0x9E37.
   for (size_t i = 0; i < picture.size(); i++)
      picture[i] = (uint16_t)(i * 2654435761u >> 16);
   for (bool post_filter : {true, false})
   {
      SCOPED_TRACE(post_filter);
      settings->bools.video_post_filter_record = post_filter;
      record_seen = record_double();
      std::string log;
      ASSERT_TRUE(start(&log));
      video_driver_frame(picture.data(), 320, 240, 640);
      video_driver_frame(NULL, 320, 240, 640);
      ASSERT_EQ(record_seen.frames.size(), 2u);
      const recorded_frame &frame = record_seen.frames[0];
      EXPECT_EQ(record_seen.params.pix_fmt, RECORD_PIXEL_FORMAT_RGB565);
      if (post_filter)
      {
         EXPECT_NE(log.find("(FB size: 1024x1024 pix_fmt: 0)"), std::string::npos) << log;
         ASSERT_EQ(frame.width, 640u);
         ASSERT_EQ(frame.height, 480u);
         // 640 pixels of two bytes, so the rows have no padding and the filter's buffer can be
         // compared in one piece.
         EXPECT_EQ(frame.pitch, 1280);
         EXPECT_EQ(memcmp(frame.rows.data(), video->filter_output, 640 * 480 * 2), 0);
      }
      else
      {
         EXPECT_NE(log.find("(FB size: 320x240 pix_fmt: 0)"), std::string::npos) << log;
         ASSERT_EQ(frame.width, 320u);
         EXPECT_EQ(memcmp(frame.rows.data(), picture.data(), picture.size() * 2), 0);
      }
      EXPECT_TRUE(record_seen.frames[1].is_dupe);
      command_event(EVENT_CMD_RECORD_DEINIT, NULL);
   }
   // The settings outlive the test, and the filter file goes with its scratch directory.
   settings->paths.video_filter[0] = '\0';
}
} // namespace
