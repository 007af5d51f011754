/*
 * Checks the menu's OK callbacks that work on the audio mixer: those that play, stop or remove the
 * stream in a slot, and those that add a file from the browser or from the cached playlist. A new
 * file takes the next free slot, stopped or playing according to the callback used. Files are
 * loaded by tasks, so a test has to start the task queue before such a callback and run
 * finish_tasks before it looks at a slot. The callbacks mostly return 0 even when they do nothing,
 * so the tests judge them by slot states and by the music history.
 */
#include "menu/cbs/menu_cbs_ok.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "audio/audio_mixer.h"
#include "audio/audio_mixer_stream.h"
#include "config/configuration.h"
#include "content/content_history.h"
#include "content/playlist.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/queues/task_queue.h"
#include "menu/menu_driver.h"
#include "tests/audio/mixer_test_support.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/support/test_support.h"

namespace
{
class menu_cbs_ok_mixer_test : public menu_cbs_test
{
protected:
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      audio_mixer_init(48000);
   }
   void TearDown() override
   {
      content_history_deinit();
      playlist_free(playlist_get_cached());
      playlist_set_cached(nullptr);
      // The streams are removed while the mixer they play in still exists; only then is the mixer
      // shut down.
      audio_driver_mixer_remove_all_streams();
      audio_mixer_done();
      menu_cbs_test::TearDown();
   }

   // The music history in the scratch folder, opened as start-up opens it.
   struct playlist *open_music_history(void)
   {
      struct settings *settings = config_get_ptr();
      // The switch and the path must both be set before content_history_init, which takes no
      // arguments and works from the settings. The returned playlist belongs to the history and
      // must not be freed by the test.
      settings->bools.history_list_enable = true;
      strlcpy(settings->paths.content_music_history_path, history_file.c_str(),
              sizeof(settings->paths.content_music_history_path));
      EXPECT_TRUE(content_history_init());
      return content_history_get(CONTENT_HISTORY_MUSIC);
   }

   void browse(const std::string &folder, const std::string &file)
   {
      struct menu_handle *menu = nullptr;
      // A failed ASSERT in a helper returns from the helper only, so the calling test would go on
      // with its fields not set.
      ASSERT_TRUE(menu_driver_control(MENU_REQ_GET_HANDLE, &menu) && menu);
      strlcpy(menu->browse_directory, folder.c_str(), sizeof(menu->browse_directory));
      strlcpy(menu->browse_file, file.c_str(), sizeof(menu->browse_file));
   }

   // The load tasks run to their end.
   static void finish_tasks(void)
   {
      task_queue_wait(nullptr, nullptr);
   }

   test_scratch_dir dir;
   // Members are initialised in the order they are declared, so dir must stay above this line.
   std::string history_file = dir.file("music_history.lpl");
   std::string wav = mixer_test_sine_wav(48000, 2, 440.0, 8000.0, 48000);
};

using mixer_action = int (*)(const char *, const char *, unsigned, size_t, size_t);

// Each action on slot 3 in each state: it acts only in the states that
// allow it.
TEST_F(menu_cbs_ok_mixer_test, each_action_acts_only_in_its_states)
{
   // A row's type is the action's first type plus the slot. For slot 3, play is 570 + 3, looped
   // 590 + 3, sequential 610 + 3, stop 530 + 3 and remove 550 + 3.
   const struct
   {
      mixer_action action;
      unsigned type;
      const char *name;
   } actions[] = {
      {action_ok_mixer_stream_action_play, 573, "play"},
      {action_ok_mixer_stream_action_play_looped, 593, "looped"},
      {action_ok_mixer_stream_action_play_sequential, 613, "sequential"},
      {action_ok_mixer_stream_action_stop, 533, "stop"},
      {action_ok_mixer_stream_action_remove, 553, "remove"},
   };
   const enum audio_mixer_state N = AUDIO_STREAM_STATE_NONE, S = AUDIO_STREAM_STATE_STOPPED,
                                P = AUDIO_STREAM_STATE_PLAYING, L = AUDIO_STREAM_STATE_PLAYING_LOOPED,
                                Q = AUDIO_STREAM_STATE_PLAYING_SEQUENTIAL;
   // A stopped stream can be started in any of the three modes. One that is already playing keeps
   // its mode whichever play action is chosen, so looped on P stays P, and it changes only by stop
   // or remove. An empty slot stays empty.
   const struct
   {
      enum audio_mixer_state before;
      enum audio_mixer_state after[5]; // play, looped, sequential, stop, remove
   } table[] = {
      {N, {N, N, N, N, N}}, {S, {P, L, Q, S, N}}, {P, {P, P, P, S, N}}, {L, {L, L, L, S, N}}, {Q, {Q, Q, Q, S, N}},
   };
   for (const auto &row : table)
      for (size_t a = 0; a < 5; a++)
      {
         // Slot 3 is rebuilt for each pair of state and action, because the action before may have
         // changed or removed its stream.
         audio_driver_mixer_remove_all_streams();
         if (row.before != N)
            ASSERT_TRUE(mixer_test_add(wav, row.before, 3));
         EXPECT_EQ(actions[a].action("", "", actions[a].type, 0, 0), 0);
         EXPECT_EQ(audio_driver_mixer_get_stream_state(3), row.after[a]) << actions[a].name << " from " << row.before;
      }

   // A type past an action's slots is none of its rows.
   audio_driver_mixer_remove_all_streams();
   ASSERT_TRUE(mixer_test_add(wav, S, 0));
   // 590 is 20 past play's first type and is already looped's slot 0; 549 is one below remove's
   // slot 0. Neither may reach the stopped stream in slot 0.
   EXPECT_EQ(action_ok_mixer_stream_action_play("", "", 590, 0, 0), 0);
   EXPECT_EQ(action_ok_mixer_stream_action_remove("", "", 549, 0, 0), 0);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(0), S);
}

// The browsed file goes into the music history only when it can be read;
// a file that can be read is loaded, and played with the second action.
TEST_F(menu_cbs_ok_mixer_test, a_browsed_file_is_kept_in_the_music_history_only_when_it_can_be_read)
{
   ASSERT_TRUE(test_write_file(dir.file("tone.wav"), wav));
   ASSERT_TRUE(test_write_file(dir.file("locked.wav"), wav));
   struct playlist *history = open_music_history();
   ASSERT_NE(history, nullptr);
   task_queue_init(false, nullptr);

   // The cases are no path at all, a file that is not there, and a folder without a file name.
   // Each must leave the history empty while the callback still returns 0.
   const struct
   {
      std::string folder, file;
      unsigned history_size;
   } cases[] = {
      {"", "", 0},
      {dir.path, "missing.wav", 0},
      {dir.path, "", 0},
   };
   for (const auto &c : cases)
   {
      browse(c.folder, c.file);
      EXPECT_EQ(action_ok_audio_add_to_mixer_and_collection("", "", 7, 0, 0), 0) << c.file;
      finish_tasks();
      EXPECT_EQ(history->size, c.history_size) << c.file;
   }
   // A file open elsewhere without sharing cannot be read either.
   HANDLE locked = CreateFileA(dir.file("locked.wav").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
   // The share mode of 0 makes Windows refuse every other open until the handle is closed.
   // CreateFileA reports failure as INVALID_HANDLE_VALUE and not as null, hence this comparison.
   ASSERT_NE(locked, INVALID_HANDLE_VALUE);
   browse(dir.path, "locked.wav");
   EXPECT_EQ(action_ok_audio_add_to_mixer_and_collection_and_play("", "", 7, 0, 0), 0);
   finish_tasks();
   // Closed only after finish_tasks, so that any load that was queued would also have met the
   // lock.
   CloseHandle(locked);
   EXPECT_EQ(history->size, 0u);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(0), AUDIO_STREAM_STATE_NONE);

   browse(dir.path, "tone.wav");
   EXPECT_EQ(action_ok_audio_add_to_mixer_and_collection("", "", 7, 0, 0), 0);
   finish_tasks();
   ASSERT_EQ(history->size, 1u);
   EXPECT_EQ(std::string(history->entries[0].path), dir.file("tone.wav"));
   EXPECT_EQ(std::string(history->entries[0].core_path), "builtin");
   EXPECT_EQ(std::string(history->entries[0].core_name), "musicplayer");
   EXPECT_EQ(audio_driver_mixer_get_stream_state(0), AUDIO_STREAM_STATE_STOPPED);
   // The history was written at once.
   EXPECT_NE(test_read_file(history_file).find("tone.wav"), std::string::npos);

   // The same file a second time adds no second history entry, but it does take a second slot:
   // slot 0 keeps the stopped stream and slot 1 plays.
   EXPECT_EQ(action_ok_audio_add_to_mixer_and_collection_and_play("", "", 7, 0, 0), 0);
   finish_tasks();
   EXPECT_EQ(history->size, 1u);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(1), AUDIO_STREAM_STATE_PLAYING);
   task_queue_deinit();
}

// From the cached playlist: the entry at the row's own index, when its
// file is there; without a cached playlist nothing is done (-1).
TEST_F(menu_cbs_ok_mixer_test, a_playlist_entry_is_added_by_the_rows_own_index)
{
   EXPECT_EQ(action_ok_audio_add_to_mixer("", "", 0, 0, 0), -1);
   ASSERT_TRUE(test_write_file(dir.file("tone.wav"), wav));
   struct playlist *playlist = playlist_init(dir.file("music.lpl").c_str(), 10);
   ASSERT_NE(playlist, nullptr);
   ASSERT_TRUE(
      playlist_push(playlist, dir.file("tone.wav").c_str(), nullptr, "builtin", "musicplayer", nullptr, nullptr));
   ASSERT_TRUE(
      playlist_push(playlist, dir.file("missing.wav").c_str(), nullptr, "builtin", "musicplayer", nullptr, nullptr));
   // From here the cache holds the playlist, and TearDown frees it through playlist_get_cached.
   playlist_set_cached(playlist);
   task_queue_init(false, nullptr);

   // Entry 0 is the missing file, 1 the tone, 2 none.
   EXPECT_EQ(action_ok_audio_add_to_mixer("", "", 0, 1, 0), 0);
   // The fifth argument picks the entry, not the fourth. The call above passes 1 and then 0: the
   // fourth would have found the tone, the fifth finds the missing file. Here 2 is just past the
   // two entries, so slot 0 must stay empty.
   EXPECT_EQ(action_ok_audio_add_to_mixer_and_play("", "", 0, 0, 2), 0);
   finish_tasks();
   EXPECT_EQ(audio_driver_mixer_get_stream_state(0), AUDIO_STREAM_STATE_NONE);

   // Now the arguments are 0 and then 1, so the tone is found only if the fifth one is used.
   EXPECT_EQ(action_ok_audio_add_to_mixer_and_play("", "", 0, 0, 1), 0);
   finish_tasks();
   EXPECT_EQ(audio_driver_mixer_get_stream_state(0), AUDIO_STREAM_STATE_PLAYING);
   EXPECT_EQ(action_ok_audio_add_to_mixer("", "", 0, 0, 1), 0);
   finish_tasks();
   EXPECT_EQ(audio_driver_mixer_get_stream_state(1), AUDIO_STREAM_STATE_STOPPED);
   task_queue_deinit();
}
} // namespace
