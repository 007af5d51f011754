#ifndef AUDIO_TRACKER_REPLAY_H
#define AUDIO_TRACKER_REPLAY_H

// Plays a loaded tracker module (audio/tracker_module.h) one tick at a
// time into interleaved stereo 32-bit samples, for the mixer's module
// voices. Integer arithmetic only; each replay is independent of every
// other.

#include <stdint.h>

#include "audio/tracker_module.h"

enum
{
   REPLAY_RAMP_FRAMES = 64 // frames of a tick's end kept to fade the next one in
};

struct replay_note
{
   int key, instrument, volume, effect, param;
};

struct replay_channel
{
   struct replay *replay;
   const module_instrument *instrument;
   const module_sample *sample;
   replay_note note;
   int id;
   bool key_on;
   uint32_t random_seed;
   int pl_row;
   int sample_offset, sample_idx, sample_fra;
   int freq, ampl, pann;
   int volume, panning, fadeout_vol;
   int vol_env_tick, pan_env_tick;
   int period, porta_period;
   int retrig_count, fx_count, av_count;
   int porta_up_param, porta_down_param, tone_porta_param, offset_param;
   int fine_porta_up_param, fine_porta_down_param, xfine_porta_param;
   int arpeggio_param, vol_slide_param, gvol_slide_param, pan_slide_param;
   int fine_vslide_up_param, fine_vslide_down_param;
   int retrig_volume, retrig_ticks, tremor_on_ticks, tremor_off_ticks;
   int vibrato_type, vibrato_phase, vibrato_speed, vibrato_depth;
   int tremolo_type, tremolo_phase, tremolo_speed, tremolo_depth;
   int tremolo_add, vibrato_add, arpeggio_add;
};

struct replay
{
   int sample_rate;
   bool interpolation;
   int global_vol;
   int seq_pos, break_pos, row, next_row, tick, speed, tempo;
   int pl_count, pl_channel;
   int32_t *ramp_buf; // REPLAY_RAMP_FRAMES stereo frames
   // Per sequence entry, one count per row of its pattern; NULL for an
   // entry that names no pattern.
   uint8_t **play_count;
   uint8_t *play_count_rows;
   replay_channel *channels;
   struct module *module;
};


// A replay of module at sample_rate, set to the start; NULL when memory
// runs out. The module must outlive it.
struct replay *new_replay(struct module *module, int sample_rate, bool interpolation);
void dispose_replay(struct replay *replay);

// Back to the start of the song (the only position there is).
void replay_set_sequence_pos(struct replay *replay);
void replay_seek(struct replay *replay);

// Advances one tick. Answers how often the row now playing was reached
// before: 0 the first time, 1 or more once the song has ended or looped.
int replay_tick(struct replay *replay);

// Frames of the tick about to play.
int replay_calculate_tick_len(const struct replay *replay);

// Values (int32_t) a tick buffer at sample_rate holds: a tick of the
// slowest tempo (32) and the frames the filter and the cross-fade look
// ahead, twice over for the doubled mixing rate.
int replay_tick_buffer_len(int sample_rate);

// Renders one tick into buffer (replay_tick_buffer_len values), then
// advances; answers the frames written.
int replay_get_audio(struct replay *replay, int32_t *buffer);

#endif
