/*
 * Keeps a fixed table of named streams, each pairing a loaded sound with the mixer voice that
 * plays it, and moves every slot between empty, stopped and playing. Adding a stream decodes its
 * bytes, picks a slot and may start it at once; the play calls all go through one start helper and
 * differ in the state they set and the stop callback they pass. That callback decides what happens
 * when the sound ends: drop the stream, keep it loaded, or drop it and start a later one. The
 * public calls that touch the table hold the mixer's lock throughout, while the callbacks run with
 * it already held, so the static helpers take no lock themselves.
 */
#include "audio/audio_mixer_stream.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"

struct audio_mixer_stream
{
   // Owned by the slot: set whenever state is not NONE, and destroyed when the slot is cleared.
   struct audio_mixer_sound *sound;
   // NULL in every state but the playing ones, so a non-NULL voice can be given a new volume
   // directly.
   struct audio_mixer_voice *voice; // while it plays
   audio_mixer_stop_cb_t stop_cb;
   enum audio_mixer_stream_type stream_type;
   enum audio_mixer_type type;
   enum audio_mixer_state state;
   float volume; // decibels
   // In place: the mix may clear a slot on the wrapper's thread while the
   // menu shows its name.
   char name[256];
};

// Guarded by the mixer's lock.
static struct audio_mixer_stream audio_mixer_streams[AUDIO_MIXER_MAX_STREAMS];
// Atomic because it is read and written through functions that take no lock; the table itself
// relies on the mixer's lock instead.
static std::atomic<bool> audio_mixer_active;

namespace
{
// Holds the mixer's lock for a scope, so that each early return below releases it. Copying is
// deleted because a copy would unlock a second time.
struct mixer_hold
{
   mixer_hold()
   {
      audio_mixer_lock();
   }
   ~mixer_hold()
   {
      audio_mixer_unlock();
   }
   mixer_hold(const mixer_hold &) = delete;
   mixer_hold &operator=(const mixer_hold &) = delete;
};
} // namespace

bool audio_driver_mixer_extension_supported(const char *ext)
{
   // The whole string must match, ignoring case: "XM" is accepted, ".xm" and "xmz" are not.
   static const char *const kinds[] = {"mod", "s3m", "xm", "wav"};
   if (!ext)
      return false;
   for (const char *kind : kinds)
      if (str_equal_nocase(ext, kind))
         return true;
   return false;
}

bool audio_driver_mixer_is_active(void)
{
   return audio_mixer_active.load(std::memory_order_acquire);
}

void audio_driver_mixer_set_active(bool active)
{
   audio_mixer_active.store(active, std::memory_order_release);
}

static float audio_mixer_gain(float db)
{
   // Multiplying by 0.05 is the division by 20 of the decibel formula: 0 dB gives 1.0, -20 dB
   // gives 0.1, and +6 dB gives about 2.0.
   return powf(10.0f, db * 0.05f);
}

// Callbacks are handed only the sound, so the slot is found by comparing pointers. Empty slots
// hold a NULL sound, and without the check on sound a NULL argument would match the first of them.
// The caller holds the lock.
static struct audio_mixer_stream *audio_mixer_stream_of(struct audio_mixer_sound *sound)
{
   for (struct audio_mixer_stream &stream : audio_mixer_streams)
      if (sound && stream.sound == sound)
         return &stream;
   return NULL;
}

static void audio_mixer_stream_clear(struct audio_mixer_stream *stream)
{
   // No voice may still be playing the sound here: either it has just finished, which frees its
   // voice, or audio_mixer_stream_remove has stopped it first. Zeroing the slot afterwards also
   // sets its state to NONE and empties its name.
   audio_mixer_destroy(stream->sound);
   *stream = {};
}

static bool audio_mixer_stream_playing(const struct audio_mixer_stream *stream)
{
   // A range test that relies on the enum's order: the three playing states are adjacent, from
   // PLAYING to PLAYING_SEQUENTIAL. A new state placed between them would count as playing.
   return stream->state >= AUDIO_STREAM_STATE_PLAYING && stream->state <= AUDIO_STREAM_STATE_PLAYING_SEQUENTIAL;
}

// The stop callbacks run inside the mix, with the lock held.

// Played once or looped: the stream goes when it ends.
static void audio_driver_mixer_free_stream_cb(struct audio_mixer_sound *sound, unsigned reason)
{
   // STOPPED comes from audio_mixer_stream_stop, which keeps the sound loaded, and REPEATED means
   // a loop goes on; destroying the sound in either case would pull it from under its user.
   if (reason != AUDIO_MIXER_SOUND_FINISHED)
      return;
   if (struct audio_mixer_stream *stream = audio_mixer_stream_of(sound))
      audio_mixer_stream_clear(stream);
}

// A menu sound stays loaded for the next time.
static void audio_driver_mixer_stream_stop_cb(struct audio_mixer_sound *sound, unsigned reason)
{
   if (reason != AUDIO_MIXER_SOUND_FINISHED)
      return;
   if (struct audio_mixer_stream *stream = audio_mixer_stream_of(sound))
   {
      // The voice is already free and may be handed to another sound, so the pointer must not
      // outlive this call.
      stream->voice = NULL;
      stream->state = AUDIO_STREAM_STATE_STOPPED;
      // A volume set for one play does not carry over to the next.
      stream->volume = AUDIO_MIXER_UNITY_DB;
   }
}

static bool audio_mixer_stream_start(unsigned index, bool repeat, enum audio_mixer_state state,
                                     audio_mixer_stop_cb_t stop_cb);

// Played in sequence: the stream goes when it ends and the next stopped
// slot above it starts the same way.
static void audio_driver_mixer_sequential_stop_cb(struct audio_mixer_sound *sound, unsigned reason)
{
   // Stopping a sequential stream by hand therefore does not move on to the next one.
   if (reason != AUDIO_MIXER_SOUND_FINISHED)
      return;
   struct audio_mixer_stream *stream = audio_mixer_stream_of(sound);
   if (!stream)
      return;
   // The slot number is the pointer's offset in the table, from which the search for a successor
   // starts.
   unsigned index = (unsigned)(stream - audio_mixer_streams);
   audio_mixer_stream_clear(stream);
   stream->stream_type = index < AUDIO_MIXER_MAX_USER_STREAMS ? AUDIO_STREAM_TYPE_USER : AUDIO_STREAM_TYPE_SYSTEM;
   // The search goes upward and does not wrap. If slot 0 ends while slot 1 is looping and slot 2
   // is stopped, slot 1 is passed over and slot 2 starts; when that ends, the search goes on from
   // slot 3.
   for (unsigned next = index + 1; next < AUDIO_MIXER_MAX_STREAMS; next++)
      if (audio_mixer_streams[next].state == AUDIO_STREAM_STATE_STOPPED)
      {
         // This runs inside the mix with the lock held; audio_mixer_play takes it again, which the
         // mixer allows for the same thread.
         audio_mixer_stream_start(next, false, AUDIO_STREAM_STATE_PLAYING_SEQUENTIAL,
                                  audio_driver_mixer_sequential_stop_cb);
         // One successor per ending: without the break, every stopped slot above would start
         // together.
         break;
      }
}

// A voice for the stopped stream at index, at the stream's volume. A sound
// that gets no voice (all taken, or a module that fails to load) leaves the
// stream stopped.
static bool audio_mixer_stream_start(unsigned index, bool repeat, enum audio_mixer_state state,
                                     audio_mixer_stop_cb_t stop_cb)
{
   struct audio_mixer_stream *stream = &audio_mixer_streams[index];
   // This turns away both an empty slot, which has no sound to play, and one already playing,
   // whose voice pointer would be overwritten. The index is not checked here; callers do that.
   if (stream->state != AUDIO_STREAM_STATE_STOPPED)
      return false;
   stream->stop_cb = stop_cb;
   stream->voice = audio_mixer_play(stream->sound, repeat, audio_mixer_gain(stream->volume), stop_cb);
   if (!stream->voice)
      return false;
   // Set only once a voice exists, so a playing state always comes with a voice.
   stream->state = state;
   return true;
}

static void audio_mixer_stream_stop(struct audio_mixer_stream *stream)
{
   if (!audio_mixer_stream_playing(stream))
      return;
   // The slot is put in its stopped state before audio_mixer_stop runs, because that call invokes
   // the stop callback before it returns. The voice is kept in a local, as the field is already
   // cleared by then.
   struct audio_mixer_voice *voice = stream->voice;
   stream->voice = NULL;
   stream->state = AUDIO_STREAM_STATE_STOPPED;
   stream->volume = AUDIO_MIXER_UNITY_DB;
   audio_mixer_stop(voice);
}

static void audio_mixer_stream_remove(struct audio_mixer_stream *stream)
{
   if (stream->state == AUDIO_STREAM_STATE_NONE)
      return;
   // The order matters: the voice must let go of the sound before clearing destroys it. For a
   // stream that is already stopped, the first call does nothing.
   audio_mixer_stream_stop(stream);
   audio_mixer_stream_clear(stream);
}

// The slot the params ask for: the given one, or the first empty one of
// their kind; -1 when there is none.
static int audio_mixer_stream_slot(const struct audio_mixer_stream_params *params)
{
   // A given slot may be occupied, and its index is checked only against the table's size, not
   // against stream_type: 19 is accepted, 20 gives -1.
   if (params->slot_selection_type == AUDIO_MIXER_SLOT_SELECTION_MANUAL)
      return params->slot_selection_idx < AUDIO_MIXER_MAX_STREAMS ? (int)params->slot_selection_idx : -1;
   // User streams search slots 0 to 15, system streams 16 to 19.
   unsigned first = params->stream_type == AUDIO_STREAM_TYPE_USER ? 0 : AUDIO_MIXER_MAX_USER_STREAMS;
   unsigned end =
      params->stream_type == AUDIO_STREAM_TYPE_USER ? AUDIO_MIXER_MAX_USER_STREAMS : AUDIO_MIXER_MAX_STREAMS;
   for (unsigned i = first; i < end; i++)
      if (audio_mixer_streams[i].state == AUDIO_STREAM_STATE_NONE)
         return (int)i;
   return -1;
}

bool audio_driver_mixer_add_stream(const struct audio_mixer_stream_params *params)
{
   if (!params || params->stream_type == AUDIO_STREAM_TYPE_NONE || params->state == AUDIO_STREAM_STATE_NONE ||
       !params->buf || !params->bufsize)
      return false;

   // Decoded before the lock is taken: a WAV is resampled here, which the
   // mix need not wait for.
   struct audio_mixer_sound *sound = NULL;
   switch (params->type)
   {
      case AUDIO_MIXER_TYPE_WAV:
         sound = audio_mixer_load_wav(params->buf, params->bufsize);
         if (!sound)
            log_error("[Audio Mixer]: Cannot play \"%s\": the mixer plays PCM WAV files of 8 or 16 bits in one or "
                      "two channels.\n",
                      params->basename ? params->basename : "");
         break;
      case AUDIO_MIXER_TYPE_MOD:
         // The module loader takes over its buffer and frees it even when it fails, so it gets a
         // copy: params->buf stays the caller's, and nothing needs freeing here.
         if (void *copy = malloc(params->bufsize))
         {
            memcpy(copy, params->buf, params->bufsize);
            sound = audio_mixer_load_mod(copy, params->bufsize);
         }
         break;
      // Types without a decoder leave sound NULL and are turned down below.
      default:
         break;
   }
   if (!sound)
      return false;

   // From here to the return the lock is held, so the slot chosen cannot be filled or cleared by
   // the mix before the stream is in place.
   mixer_hold hold;
   int slot = audio_mixer_stream_slot(params);
   if (slot < 0)
   {
      // The sound belongs to no slot yet, so it has to be freed here.
      audio_mixer_destroy(sound);
      return false;
   }
   struct audio_mixer_stream *stream = &audio_mixer_streams[slot];
   // A given slot is loaded anew (the menu sounds, when they are turned on
   // again): its stream goes first.
   audio_mixer_stream_remove(stream);

   audio_driver_mixer_set_active(true);
   stream->sound = sound;
   stream->stream_type = params->stream_type;
   stream->type = params->type;
   // The stream is entered as stopped first, since audio_mixer_stream_start accepts no other
   // state.
   stream->state = AUDIO_STREAM_STATE_STOPPED;
   stream->volume = params->volume;
   stream->stop_cb = audio_driver_mixer_free_stream_cb;
   if (!str_is_empty(params->basename))
      strlcpy(stream->name, params->basename, sizeof(stream->name));

   // The result of starting is not passed on: if no voice is free, the stream stays loaded and
   // stopped, and the function still returns true.
   switch (params->state)
   {
      case AUDIO_STREAM_STATE_PLAYING:
         audio_mixer_stream_start((unsigned)slot, false, AUDIO_STREAM_STATE_PLAYING, audio_driver_mixer_free_stream_cb);
         break;
      case AUDIO_STREAM_STATE_PLAYING_LOOPED:
         audio_mixer_stream_start((unsigned)slot, true, AUDIO_STREAM_STATE_PLAYING_LOOPED,
                                  audio_driver_mixer_free_stream_cb);
         break;
      case AUDIO_STREAM_STATE_PLAYING_SEQUENTIAL:
         audio_mixer_stream_start((unsigned)slot, false, AUDIO_STREAM_STATE_PLAYING_SEQUENTIAL,
                                  audio_driver_mixer_sequential_stop_cb);
         break;
      default:
         break;
   }
   return true;
}

enum audio_mixer_state audio_driver_mixer_get_stream_state(unsigned index)
{
   if (index >= AUDIO_MIXER_MAX_STREAMS)
      return AUDIO_STREAM_STATE_NONE;
   mixer_hold hold;
   return audio_mixer_streams[index].state;
}

const char *audio_driver_mixer_get_stream_name(unsigned index)
{
   // The menu's own copies: the slot may be cleared meanwhile.
   static char names[AUDIO_MIXER_MAX_STREAMS][sizeof(audio_mixer_streams[0].name)];
   if (index >= AUDIO_MIXER_MAX_STREAMS)
      return NULL;
   mixer_hold hold;
   const struct audio_mixer_stream *stream = &audio_mixer_streams[index];
   // A stream added without a basename also gives NULL, although its slot is in use.
   if (stream->state == AUDIO_STREAM_STATE_NONE || !stream->name[0])
      return NULL;
   // Each index has its own buffer, so names of different slots can be held together; a later call
   // for the same index overwrites the text.
   strlcpy(names[index], stream->name, sizeof(names[index]));
   return names[index];
}

float audio_driver_mixer_get_stream_volume(unsigned index)
{
   if (index >= AUDIO_MIXER_MAX_STREAMS)
      return AUDIO_MIXER_UNITY_DB;
   mixer_hold hold;
   return audio_mixer_streams[index].volume;
}

void audio_driver_mixer_play_stream(unsigned index)
{
   if (index >= AUDIO_MIXER_MAX_STREAMS)
      return;
   mixer_hold hold;
   audio_mixer_stream_start(index, false, AUDIO_STREAM_STATE_PLAYING, audio_driver_mixer_free_stream_cb);
}

void audio_driver_mixer_play_stream_looped(unsigned index)
{
   if (index >= AUDIO_MIXER_MAX_STREAMS)
      return;
   mixer_hold hold;
   audio_mixer_stream_start(index, true, AUDIO_STREAM_STATE_PLAYING_LOOPED, audio_driver_mixer_free_stream_cb);
}

void audio_driver_mixer_play_stream_sequential(unsigned index)
{
   if (index >= AUDIO_MIXER_MAX_STREAMS)
      return;
   mixer_hold hold;
   audio_mixer_stream_start(index, false, AUDIO_STREAM_STATE_PLAYING_SEQUENTIAL, audio_driver_mixer_sequential_stop_cb);
}

void audio_driver_mixer_play_menu_sound(unsigned index)
{
   if (index >= AUDIO_MIXER_MAX_STREAMS)
      return;
   mixer_hold hold;
   // While the sound is still playing, another call does nothing: it neither restarts nor
   // overlaps.
   audio_mixer_stream_start(index, false, AUDIO_STREAM_STATE_PLAYING, audio_driver_mixer_stream_stop_cb);
}

void audio_driver_mixer_play_menu_bgm(void)
{
   mixer_hold hold;
   audio_mixer_stream_start(AUDIO_MIXER_MENU_BGM_STREAM, true, AUDIO_STREAM_STATE_PLAYING_LOOPED,
                            audio_driver_mixer_stream_stop_cb);
}

void audio_driver_mixer_stop_stream(unsigned index)
{
   if (index >= AUDIO_MIXER_MAX_STREAMS)
      return;
   mixer_hold hold;
   audio_mixer_stream_stop(&audio_mixer_streams[index]);
}

void audio_driver_mixer_remove_stream(unsigned index)
{
   if (index >= AUDIO_MIXER_MAX_STREAMS)
      return;
   mixer_hold hold;
   audio_mixer_stream_remove(&audio_mixer_streams[index]);
}

void audio_driver_mixer_set_stream_volume(unsigned index, float db)
{
   if (index >= AUDIO_MIXER_MAX_STREAMS)
      return;
   mixer_hold hold;
   struct audio_mixer_stream *stream = &audio_mixer_streams[index];
   if (stream->state == AUDIO_STREAM_STATE_NONE)
      return;
   // Stored even when nothing plays, because the next start takes its gain from here; stopping a
   // playing stream resets it.
   stream->volume = db;
   if (stream->voice)
      audio_mixer_voice_set_volume(stream->voice, audio_mixer_gain(db));
}

void audio_driver_mixer_remove_all_streams(void)
{
   mixer_hold hold;
   audio_driver_mixer_set_active(false);
   // Removal reports STOPPED to the callbacks, which ignore it, so no sequential stream starts its
   // successor during this loop.
   for (struct audio_mixer_stream &stream : audio_mixer_streams)
      audio_mixer_stream_remove(&stream);
}
