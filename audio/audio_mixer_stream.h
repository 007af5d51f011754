#ifndef AUDIO_AUDIO_MIXER_STREAM_H
#define AUDIO_AUDIO_MIXER_STREAM_H

#include <stdbool.h>
#include <stddef.h>

#include "audio/audio_mixer.h"

// The mixer's streams as the rest of the front end sees them: 16 user
// slots, then the menu sounds "ok", "cancel", "notice" and the menu music.
// Each slot holds a loaded sound and, while it plays, a mixer voice. A
// stream's volume is in decibels, the menu's unit: its voice plays at
// 10^(db/20). Slots change on the main thread and, through the voices'
// stop callbacks, inside the mix; both sides hold the mixer's lock.

enum audio_mixer_state
{
   AUDIO_STREAM_STATE_NONE = 0,
   AUDIO_STREAM_STATE_STOPPED,
   AUDIO_STREAM_STATE_PLAYING,
   AUDIO_STREAM_STATE_PLAYING_LOOPED,
   AUDIO_STREAM_STATE_PLAYING_SEQUENTIAL
};

enum audio_mixer_stream_type
{
   AUDIO_STREAM_TYPE_NONE = 0,
   AUDIO_STREAM_TYPE_USER,
   AUDIO_STREAM_TYPE_SYSTEM
};

enum audio_mixer_slot_selection_type
{
   AUDIO_MIXER_SLOT_SELECTION_AUTOMATIC = 0,
   AUDIO_MIXER_SLOT_SELECTION_MANUAL
};

enum
{
   AUDIO_MIXER_MAX_STREAMS = 20,
   AUDIO_MIXER_MAX_USER_STREAMS = 16,
   AUDIO_MIXER_MENU_OK_STREAM = 16,
   AUDIO_MIXER_MENU_CANCEL_STREAM = 17,
   AUDIO_MIXER_MENU_NOTICE_STREAM = 18,
   AUDIO_MIXER_MENU_BGM_STREAM = 19
};

// A new or stopped stream plays at unity gain.
#define AUDIO_MIXER_UNITY_DB 0.0f

struct audio_mixer_stream_params
{
   float volume; // decibels
   enum audio_mixer_slot_selection_type slot_selection_type;
   unsigned slot_selection_idx;
   enum audio_mixer_stream_type stream_type;
   enum audio_mixer_type type;
   enum audio_mixer_state state; // stopped, or how it starts playing
   const char *basename;         // the slot's name; none when empty
   const void *buf;              // the file, copied
   size_t bufsize;
};

// True for an extension (without the dot) the mixer can play: "mod",
// "s3m", "xm" and "wav", in any case.
bool audio_driver_mixer_extension_supported(const char *ext);

// Decodes the file into a new stream in the slot the params choose (the
// first empty user or system slot, or the one given, whose stream it
// replaces); false, with every slot unchanged, when no slot is free, the
// file cannot be decoded or its type has no decoder (OGG, FLAC, MP3).
bool audio_driver_mixer_add_stream(const struct audio_mixer_stream_params *params);

// AUDIO_STREAM_STATE_NONE for an empty slot or an index past the last.
enum audio_mixer_state audio_driver_mixer_get_stream_state(unsigned index);
// The slot's name, NULL for an empty slot (the text stays the slot's until
// it is removed); its volume in decibels, 0 for an empty slot.
const char *audio_driver_mixer_get_stream_name(unsigned index);
float audio_driver_mixer_get_stream_volume(unsigned index);

// A stopped stream played once, looped, or once and then the next stopped
// slot above it in the same way; each does nothing to a slot in another
// state. Once or looped, the stream is removed when it ends.
void audio_driver_mixer_play_stream(unsigned index);
void audio_driver_mixer_play_stream_looped(unsigned index);
void audio_driver_mixer_play_stream_sequential(unsigned index);
// Plays the menu sound of slot index once when it is stopped; it stays
// loaded for the next time.
void audio_driver_mixer_play_menu_sound(unsigned index);
// Starts the loaded menu music, looped, when it is stopped.
void audio_driver_mixer_play_menu_bgm(void);

// Stops a playing stream (its stop callback hears reason 1) and puts its
// volume back to unity gain.
void audio_driver_mixer_stop_stream(unsigned index);
// Stops and frees the stream; an empty slot or an index past the last is
// left alone.
void audio_driver_mixer_remove_stream(unsigned index);
// Sets the volume of stream index; a playing voice follows at once.
void audio_driver_mixer_set_stream_volume(unsigned index, float db);

// Stops and removes every stream (the front's teardown).
void audio_driver_mixer_remove_all_streams(void);
// A stream has been added since the front started: the mix is worth
// running.
bool audio_driver_mixer_is_active(void);
void audio_driver_mixer_set_active(bool active);

#endif
