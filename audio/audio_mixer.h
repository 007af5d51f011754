#ifndef AUDIO_AUDIO_MIXER_H
#define AUDIO_AUDIO_MIXER_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The mixer's core: loaded sounds and the 8 voices that play them on top of
// the core's audio, at the output rate. WAV files become stereo float at
// load; tracker modules are rendered tick by tick while they play.
//
// Voices are played and mixed from the main thread and from the
// "audio-thread" wrapper's thread: every operation here takes the mixer's
// one lock, which callers hold around longer changes of their own
// (audio_mixer_lock). The lock may be taken again by the thread that holds
// it, so a stop callback, which runs inside the mix, may play another
// voice.

enum audio_mixer_type
{
   AUDIO_MIXER_TYPE_NONE = 0,
   AUDIO_MIXER_TYPE_WAV,
   AUDIO_MIXER_TYPE_OGG,
   AUDIO_MIXER_TYPE_MOD, // MOD, S3M or XM
   AUDIO_MIXER_TYPE_FLAC,
   AUDIO_MIXER_TYPE_MP3
};

// What a voice's stop callback is told.
enum audio_mixer_stop_reason
{
   AUDIO_MIXER_SOUND_FINISHED = 0, // played to its end; the voice is free
   AUDIO_MIXER_SOUND_STOPPED,      // stopped by audio_mixer_stop
   AUDIO_MIXER_SOUND_REPEATED      // a repeating voice started over
};

enum
{
   AUDIO_MIXER_MAX_VOICES = 8
};

struct audio_mixer_sound;
struct audio_mixer_voice;

// Called with the mixer's lock held.
typedef void (*audio_mixer_stop_cb_t)(struct audio_mixer_sound *sound, unsigned reason);

// At the front's start, at the output rate: every voice free.
void audio_mixer_init(unsigned rate);
// Every voice free and what module voices kept released.
void audio_mixer_done(void);

void audio_mixer_lock(void);
void audio_mixer_unlock(void);

// A WAV file (canonical PCM, 8 or 16 bits, one or two channels) as stereo
// float at the mixer's rate; NULL when it is none of that, holds no frame,
// or memory runs out. The bytes stay the caller's.
struct audio_mixer_sound *audio_mixer_load_wav(const void *buffer, size_t size);
// A tracker module, which takes over buffer (malloc'd; freed with the
// sound). Its file is read each time it plays; NULL only when memory runs
// out (buffer is then freed too).
struct audio_mixer_sound *audio_mixer_load_mod(void *buffer, size_t size);
// Frees the sound and what it holds; the caller makes sure that no voice
// plays it.
void audio_mixer_destroy(struct audio_mixer_sound *sound);
enum audio_mixer_type audio_mixer_sound_type(const struct audio_mixer_sound *sound);
// Frames of a WAV sound at the mixer's rate; 0 for other sounds.
uint64_t audio_mixer_sound_frames(const struct audio_mixer_sound *sound);

// The first free voice playing sound at the linear volume; NULL when no
// voice is free or the sound cannot be played (a module that fails to load
// prints why on standard output).
struct audio_mixer_voice *audio_mixer_play(struct audio_mixer_sound *sound, bool repeat, float volume,
                                           audio_mixer_stop_cb_t stop_cb);
// Frees the voice, then tells its callback AUDIO_MIXER_SOUND_STOPPED.
void audio_mixer_stop(struct audio_mixer_voice *voice);
void audio_mixer_voice_set_volume(struct audio_mixer_voice *voice, float volume);

// Adds every playing voice into frames stereo frames of buffer, each at
// its own volume, or all at volume_override when override is set; then
// clamps every sample to [-1, 1].
void audio_mixer_mix(float *buffer, size_t frames, float volume_override, bool override);

#endif
