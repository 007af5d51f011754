#ifndef AUDIO_TRACKER_MODULE_H
#define AUDIO_TRACKER_MODULE_H

// Tracker modules (XM, S3M and MOD) held in memory, read into one common
// model that the replayer (audio/tracker_replay.h) plays. The mixer is the
// one caller; a module file is outside input, so every count is bounded and
// every read past the end of the buffer gives 0.

#include <stddef.h>
#include <stdint.h>

enum
{
   MODULE_NOTE_BYTES = 5, // key, instrument, volume column, effect, parameter
   MODULE_MAX_KEY = 96,   // keys 1..96 are notes; 97 and above key off
   MODULE_MAX_ENVELOPE_POINTS = 16,
   MODULE_ERROR_SIZE = 64
};

struct module_envelope
{
   bool enabled, sustain, looped;
   int num_points;
   int sustain_tick, loop_start_tick, loop_end_tick;
   int points_tick[MODULE_MAX_ENVELOPE_POINTS];
   int points_ampl[MODULE_MAX_ENVELOPE_POINTS]; // 0..64
};

struct module_sample
{
   char name[33];
   // In samples; without a loop, loop_start is the length and loop_length 0.
   int loop_start, loop_length;
   int volume;        // 0..64 used
   int panning;       // stored plus 1; 0 keeps the channel's panning
   int relative_note; // semitones
   int fine_tune;     // 1/128 of a semitone
   // loop_start + loop_length + 1 samples: the last repeats the loop's
   // first one, for the interpolation.
   int16_t *data;
};

struct module_instrument
{
   int num_samples;
   int volume_fade_out;
   char name[33];
   uint8_t key_to_sample[MODULE_MAX_KEY + 1];
   int vib_type, vib_sweep, vib_depth, vib_rate;
   struct module_envelope vol_env, pan_env;
   // At least one, even when num_samples is 0.
   struct module_sample *samples;
};

struct module_pattern
{
   int num_channels, num_rows;
   // num_rows x num_channels notes of MODULE_NOTE_BYTES.
   uint8_t *data;
};

struct module
{
   char name[33];
   int num_channels, num_instruments, num_patterns;
   int sequence_len, restart_pos;
   int default_gvol;                 // 0..64
   int default_speed, default_tempo; // 0 means 6 and 125 at play time
   int c2_rate;                      // sample rate of key 49
   int gain;
   bool linear_periods;
   bool fast_vol_slides;
   uint8_t *default_panning; // one per channel, 0..255
   uint8_t *sequence;        // pattern numbers; one at or past num_patterns names none
   struct module_pattern *patterns;
   // num_instruments + 1: entry 0 is empty, with one silent sample.
   struct module_instrument *instruments;
};

// The module in data, or NULL with the reason in error (up to
// MODULE_ERROR_SIZE characters; empty after a failed allocation). XM when
// the buffer starts with "Extended Module:", else S3M when "SCRM" is at
// 44, else MOD.
struct module *module_load(const uint8_t *data, size_t length, char *error);
// Frees the module and everything it holds; accepts NULL.
void module_dispose(struct module *module);

#endif
