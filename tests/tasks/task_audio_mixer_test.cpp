#include "tasks/task_audio_mixer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "audio/audio_mixer.h"
#include "audio/audio_mixer_stream.h"
#include "config/configuration.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "runloop.h"
#include "tests/audio/mixer_test_support.h"
#include "tests/audio/tracker_test_support.h"
#include "tests/kelora-common/tool_fixtures.h"
#include "tests/support/test_support.h"
#include "tests/tasks/task_test_support.h"

namespace
{
void no_messages(struct task_record *, const char *, unsigned, unsigned, bool)
{
}

int done_calls;
void count_done(struct task_record *, void *task_data, void *, const char *)
{
   EXPECT_EQ(task_data, nullptr);
   done_calls++;
}

class task_audio_mixer : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      settings = config_get_ptr();
      audio_mixer_init(48000);
      task_queue_init(false, no_messages);
      done_calls = 0;
   }
   void TearDown() override
   {
      task_queue_deinit();
      audio_driver_mixer_remove_all_streams();
      audio_mixer_done();
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // Every queued task run to its end.
   static void finish_tasks(void)
   {
      task_queue_wait(nullptr, nullptr);
   }
   static std::vector<enum audio_mixer_state> states(void)
   {
      std::vector<enum audio_mixer_state> s;
      for (unsigned i = 0; i < AUDIO_MIXER_MAX_STREAMS; i++)
         s.push_back(audio_driver_mixer_get_stream_state(i));
      return s;
   }
   std::string write(const std::string &name, const std::string &bytes)
   {
      std::string path = dir.file(name);
      EXPECT_TRUE(test_write_file(path, bytes));
      return path;
   }

   struct settings *settings = nullptr;
   test_scratch_dir dir;
};
} // namespace

// The type is the first of the known extensions found anywhere in the
// path, in any case; what has no decoder, or no known extension, is read
// and adds nothing, without a word.
TEST_F(task_audio_mixer, the_type_is_the_first_extension_found_in_the_path)
{
   const std::string wav = mixer_test_sine_wav(48000, 1, 500.0, 8000.0, 4800);
   const std::string xm = tracker_fixture_bytes("menu_ok.xm");
   ASSERT_FALSE(xm.empty());
   const struct
   {
      const char *name;
      std::string bytes;
      bool added;
   } cases[] = {
      {"sound.wav", wav, true},
      {"SOUND.WAV", wav, true},
      {"tune.xm", xm, true},
      {"tune.S3M", xm, true}, // the loader goes by the bytes
      {"x.wav.d\\tune.xm", xm, false},
      {"tune.xm.wav", wav, true},
      {"mono16.ogg", test_read_file(tool_fixture_path("wav/mono16.ogg")), false},
      {"mono16.mp3", test_read_file(tool_fixture_path("wav/mono16.mp3")), false},
      {"mono16.flac", test_read_file(tool_fixture_path("wav/mono16.flac")), false},
      {"sound.wave", wav, true},
      {"sound.raw", wav, false},
   };
   CreateDirectoryA(dir.file("x.wav.d").c_str(), nullptr);
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      ASSERT_FALSE(c.bytes.empty());
      std::string path = write(c.name, c.bytes);
      *log_verbosity_flag() = true;
      test_stderr_capture log(dir.file("log.txt"));
      ASSERT_TRUE(task_push_audio_mixer_load(path.c_str(), count_done, false, false, 0));
      finish_tasks();
      std::string logged = log.finish();
      *log_verbosity_flag() = false;
      EXPECT_EQ(audio_driver_mixer_get_stream_state(0), c.added ? AUDIO_STREAM_STATE_STOPPED : AUDIO_STREAM_STATE_NONE);
      if (c.added)
      {
         EXPECT_STREQ(audio_driver_mixer_get_stream_name(0), path_basename(path.c_str()));
      }
      // A module named as a WAV is a WAV that does not decode, which is said.
      if (!strstr(c.name, ".wav.d"))
      {
         EXPECT_EQ(logged, "");
      }
      audio_driver_mixer_remove_all_streams();
   }
   EXPECT_EQ(done_calls, (int)(sizeof(cases) / sizeof(cases[0])));
}

// Loaded as a stopped user or system stream, into the slot given or the
// first free one; added and played once; a file that cannot be read adds
// nothing and the caller still hears the end.
TEST_F(task_audio_mixer, load_and_play_land_where_they_are_asked)
{
   const std::string path = write("sound.wav", mixer_test_sine_wav(48000, 2, 500.0, 8000.0, 4800));
   ASSERT_TRUE(task_push_audio_mixer_load(path.c_str(), nullptr, false, false, 0));
   ASSERT_TRUE(task_push_audio_mixer_load(path.c_str(), nullptr, true, false, 0));
   ASSERT_TRUE(task_push_audio_mixer_load(path.c_str(), nullptr, true, true, 18));
   ASSERT_TRUE(task_push_audio_mixer_load(path.c_str(), nullptr, false, true, 9));
   ASSERT_TRUE(task_push_audio_mixer_load_and_play(path.c_str()));
   finish_tasks();
   std::vector<enum audio_mixer_state> expected(AUDIO_MIXER_MAX_STREAMS, AUDIO_STREAM_STATE_NONE);
   expected[0] = expected[16] = expected[18] = expected[9] = AUDIO_STREAM_STATE_STOPPED;
   expected[1] = AUDIO_STREAM_STATE_PLAYING;
   EXPECT_EQ(states(), expected);
   EXPECT_EQ(audio_driver_mixer_get_stream_volume(1), AUDIO_MIXER_UNITY_DB);

   audio_driver_mixer_remove_all_streams();
   ASSERT_TRUE(task_push_audio_mixer_load(dir.file("missing.wav").c_str(), count_done, false, false, 0));
   finish_tasks();
   EXPECT_EQ(states(), std::vector<enum audio_mixer_state>(AUDIO_MIXER_MAX_STREAMS, AUDIO_STREAM_STATE_NONE));
   EXPECT_EQ(done_calls, 1);
}

// The menu sounds come from the menu driver's sounds folder and the assets'
// one: tracker files only, named ok, cancel, notice and bgm in any case, the
// last found of each name, and only those whose setting is on. The music
// starts once it is loaded.
TEST_F(task_audio_mixer, menu_sounds_from_both_sounds_folders)
{
   const std::string xm = tracker_fixture_bytes("menu_ok.xm");
   const std::string wav = mixer_test_sine_wav(48000, 1, 500.0, 8000.0, 480);
   strcpy(settings->arrays.menu_driver, "xmb");
   settings->uints.xmb_theme = 0;
   strcpy(settings->paths.assets_directory, dir.path.c_str());
   for (const char *folder : {"xmb", "xmb\\monochrome", "xmb\\monochrome\\sounds", "sounds"})
      ASSERT_TRUE(CreateDirectoryA(dir.file(folder).c_str(), nullptr)) << folder;
   write("xmb\\monochrome\\sounds\\bgm.xm", xm);
   write("xmb\\monochrome\\sounds\\cancel.xm", xm);
   write("sounds\\BGM.S3M", xm);
   write("sounds\\ok.wav", wav);
   write("sounds\\Notice.mod", xm);
   write("sounds\\other.xm", xm);
   settings->bools.audio_enable_menu_ok = true;
   settings->bools.audio_enable_menu_cancel = false;
   settings->bools.audio_enable_menu_notice = true;
   settings->bools.audio_enable_menu_bgm = true;
   audio_driver_load_menu_sounds();
   finish_tasks();

   std::vector<enum audio_mixer_state> expected(AUDIO_MIXER_MAX_STREAMS, AUDIO_STREAM_STATE_NONE);
   expected[AUDIO_MIXER_MENU_NOTICE_STREAM] = AUDIO_STREAM_STATE_STOPPED;
   expected[AUDIO_MIXER_MENU_BGM_STREAM] = AUDIO_STREAM_STATE_PLAYING_LOOPED;
   EXPECT_EQ(states(), expected);
   EXPECT_STREQ(audio_driver_mixer_get_stream_name(AUDIO_MIXER_MENU_BGM_STREAM), "BGM.S3M");
   EXPECT_STREQ(audio_driver_mixer_get_stream_name(AUDIO_MIXER_MENU_NOTICE_STREAM), "Notice.mod");

   // Loaded again (the setting turned on once more), each slot holds one
   // stream still, the music stopped and started anew.
   audio_driver_load_menu_sounds();
   finish_tasks();
   EXPECT_EQ(states(), expected);
}
