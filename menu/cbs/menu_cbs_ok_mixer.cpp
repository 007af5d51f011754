/*
 * Controls the streams of the audio mixer from the menu and adds music files to it. A stream row's
 * type number gives its slot, and the action runs only if that slot is in a state that allows it.
 * Files come either from the cached playlist or from the file browser; those from the browser are
 * also put in the music history. Both are checked on disk before a load task is queued.
 */
#include "audio/audio_mixer_stream.h"
#include "content/content_history.h"
#include "content/playlist.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/streams/file_stream.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_driver.h"
#include "tasks/task_audio_mixer.h"

// The actions of a mixer stream's row, and music files added to the mixer.

namespace
{
// Each action's rows: one per slot from its base; a type past the slots
// is no row of the action.
enum
{
   MIXER_TYPE_STOP = 530,
   MIXER_TYPE_REMOVE = 550,
   MIXER_TYPE_PLAY = 570,
   MIXER_TYPE_PLAY_LOOPED = 590,
   MIXER_TYPE_PLAY_SEQUENTIAL = 610
};

// Type 572 with base 570 is slot 2. The bases lie 20 apart, so more than 20 streams would make the
// ranges overlap. slot is not written when the answer is false.
bool mixer_slot(unsigned type, unsigned base, unsigned *slot)
{
   if (type < base || type >= base + AUDIO_MIXER_MAX_STREAMS)
      return false;
   *slot = type - base;
   return true;
}

// The action on the slot of type, when the slot is in one of the states
// first to last.
int mixer_act(unsigned type, unsigned base, enum audio_mixer_state first, enum audio_mixer_state last,
              void (*act)(unsigned slot))
{
   unsigned slot = 0;
   if (!mixer_slot(type, base, &slot))
      return 0;
   // The comparison relies on the order of the state enum: the states an action accepts must lie
   // next to each other there. A row or state that does not fit is skipped and still returns 0.
   enum audio_mixer_state state = audio_driver_mixer_get_stream_state(slot);
   if (state >= first && state <= last)
      act(slot);
   return 0;
}

// The result only tells whether the task was queued; the loading itself comes later.
bool mixer_load(const char *path, bool play)
{
   return play ? task_push_audio_mixer_load_and_play(path) : task_push_audio_mixer_load(path, NULL, false, false, 0);
}

int mixer_add_from_playlist(size_t entry_idx, bool play)
{
   struct playlist *playlist = playlist_get_cached();
   if (!playlist)
      return -1;
   // A row past the end and a missing file are both skipped with 0; only a missing playlist
   // returns -1.
   const char *path = entry_idx < playlist->size ? playlist->entries[entry_idx].path : NULL;
   if (path && file_stream_exists(path))
      mixer_load(path, play);
   return 0;
}

// A file that cannot be read is neither loaded nor kept in the music
// history.
int mixer_add_to_collection(bool play)
{
   struct menu_handle *menu = NULL;
   if (!menu_driver_control(MENU_REQ_GET_HANDLE, &menu) || !menu)
      return -1;
   char path[PATH_MAX_LENGTH];
   path_join(path, menu->browse_directory, menu->browse_file, sizeof(path));
   if (!file_stream_exists(path))
      return 0;
   struct playlist *history = content_history_get(CONTENT_HISTORY_MUSIC);
   // The history file is written only when the push reports success. The load below does not
   // depend on it, so the music still plays without a history.
   if (history && playlist_push(history, path, NULL, "builtin", "musicplayer", NULL, NULL))
      playlist_write_file(history);
   mixer_load(path, play);
   return 0;
}
} // namespace

// First and last state are the same here, so only a stopped stream is started; one that is playing
// is left alone.
int action_ok_mixer_stream_action_play(const char *, const char *, unsigned type, size_t, size_t)
{
   return mixer_act(type, MIXER_TYPE_PLAY, AUDIO_STREAM_STATE_STOPPED, AUDIO_STREAM_STATE_STOPPED,
                    audio_driver_mixer_play_stream);
}

int action_ok_mixer_stream_action_play_looped(const char *, const char *, unsigned type, size_t, size_t)
{
   return mixer_act(type, MIXER_TYPE_PLAY_LOOPED, AUDIO_STREAM_STATE_STOPPED, AUDIO_STREAM_STATE_STOPPED,
                    audio_driver_mixer_play_stream_looped);
}

int action_ok_mixer_stream_action_play_sequential(const char *, const char *, unsigned type, size_t, size_t)
{
   return mixer_act(type, MIXER_TYPE_PLAY_SEQUENTIAL, AUDIO_STREAM_STATE_STOPPED, AUDIO_STREAM_STATE_STOPPED,
                    audio_driver_mixer_play_stream_sequential);
}

int action_ok_mixer_stream_action_remove(const char *, const char *, unsigned type, size_t, size_t)
{
   // The range runs from stopped to the last playing state, so a stream can be removed while it
   // plays.
   return mixer_act(type, MIXER_TYPE_REMOVE, AUDIO_STREAM_STATE_STOPPED, AUDIO_STREAM_STATE_PLAYING_SEQUENTIAL,
                    audio_driver_mixer_remove_stream);
}

int action_ok_mixer_stream_action_stop(const char *, const char *, unsigned type, size_t, size_t)
{
   // Starts at the playing state, so a stopped stream is not stopped again.
   return mixer_act(type, MIXER_TYPE_STOP, AUDIO_STREAM_STATE_PLAYING, AUDIO_STREAM_STATE_PLAYING_SEQUENTIAL,
                    audio_driver_mixer_stop_stream);
}

int action_ok_audio_add_to_mixer(const char *, const char *, unsigned, size_t, size_t entry_idx)
{
   return mixer_add_from_playlist(entry_idx, false);
}

int action_ok_audio_add_to_mixer_and_play(const char *, const char *, unsigned, size_t, size_t entry_idx)
{
   return mixer_add_from_playlist(entry_idx, true);
}

int action_ok_audio_add_to_mixer_and_collection(const char *, const char *, unsigned, size_t, size_t)
{
   return mixer_add_to_collection(false);
}

int action_ok_audio_add_to_mixer_and_collection_and_play(const char *, const char *, unsigned, size_t, size_t)
{
   return mixer_add_to_collection(true);
}
