#ifndef AUDIO_AUDIO_MIXER_STREAM_H
#define AUDIO_AUDIO_MIXER_STREAM_H

#include <stdbool.h>

// The mixer's streams as the rest of the front end sees them: 16 user
// slots, then the menu sounds "ok", "cancel", "notice" and the menu music.

enum audio_mixer_state
{
   AUDIO_STREAM_STATE_NONE = 0,
   AUDIO_STREAM_STATE_STOPPED,
   AUDIO_STREAM_STATE_PLAYING,
   AUDIO_STREAM_STATE_PLAYING_LOOPED,
   AUDIO_STREAM_STATE_PLAYING_SEQUENTIAL
};

enum
{
   AUDIO_MIXER_MAX_STREAMS = 20,
   AUDIO_MIXER_MENU_OK_STREAM = 16,
   AUDIO_MIXER_MENU_CANCEL_STREAM = 17,
   AUDIO_MIXER_MENU_NOTICE_STREAM = 18,
   AUDIO_MIXER_MENU_BGM_STREAM = 19
};

// True for an extension (without the dot) the mixer can play: "mod",
// "s3m", "xm" and "wav", in any case.
bool audio_driver_mixer_extension_supported(const char *ext);

// AUDIO_STREAM_STATE_NONE for an empty slot or an index past the last.
enum audio_mixer_state audio_driver_mixer_get_stream_state(unsigned index);
// The slot's name, NULL for an empty slot; its volume in decibels, 0 for
// an empty slot.
const char *audio_driver_mixer_get_stream_name(unsigned index);
float audio_driver_mixer_get_stream_volume(unsigned index);
// Loads the menu sounds into their slots while "audio_enable_menu" is on.
void audio_driver_load_menu_sounds(void);
// Starts the loaded menu music, looped, when it is stopped.
void audio_driver_mixer_play_menu_bgm(void);
// Plays the menu sound of slot index once when it is stopped.
void audio_driver_mixer_play_menu_sound(unsigned index);
// A stream's volume is in decibels; a new or stopped stream plays at unity
// gain.
#define AUDIO_MIXER_UNITY_DB 0.0f

// Stops a playing stream (its stop callback hears reason 1) and puts its
// volume back to unity gain.
void audio_driver_mixer_stop_stream(unsigned index);
// Sets the volume of stream index; its voice plays at 10^(db/20).
void audio_driver_mixer_set_stream_volume(unsigned index, float db);

#endif
