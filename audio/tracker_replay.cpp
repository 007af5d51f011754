/*
 * Plays a loaded module tick by tick into stereo 32-bit buffers. replay_get_audio mixes the
 * current tick at twice the output rate, moves the channels on, halves the rate, fades over from
 * the tail kept of the previous tick and then calls replay_tick to prepare the next one.
 * replay_tick starts a new row through replay_row and channel_row when its counter runs out, and
 * otherwise runs channel_tick. Both paths end in update_frequency, which sets the freq, ampl and
 * pann that the mixer reads. replay_set_sequence_pos runs the first tick itself, so a new replay
 * is ready to mix. The module is borrowed and must outlive the replay.
 */
#include "audio/tracker_replay.h"

#include "audio/tracker_fixed_point.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

enum
{
   RAMP_FRAMES = REPLAY_RAMP_FRAMES,
   // Sample positions are a whole index plus a 15-bit fraction, so 32768 steps make one sample.
   FRACTION_BITS = 15,
   FRACTION_MASK = (1 << FRACTION_BITS) - 1
};

// Half a sine wave, peaking at 255 in entry 16. waveform negates it for the other half, so a full
// cycle is 64 phase steps.
static const int sine_table[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
                                   255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

static int clamp(int value, int low, int high)
{
   return value < low ? low : value > high ? high : value;
}

// NULL for a position outside the sequence and for a pattern number that names none; callers must
// handle both.
static const module_pattern *pattern_at(const replay *r, int seq_pos)
{
   const struct module *m = r->module;
   if (seq_pos < 0 || seq_pos >= m->sequence_len || m->sequence[seq_pos] >= m->num_patterns)
      return NULL;
   return &m->patterns[m->sequence[seq_pos]];
}

// Gives about -255..255 for a phase that repeats every 64 steps. Types 0..4 come from the vibrato
// and tremolo settings, while auto_vibrato adds 4 to its own type, which is why the same shapes
// appear under two numbers.
static int waveform(replay_channel *ch, int phase, int type)
{
   // Phase 0 gives 256, phase 31 gives 504 and phase 32 wraps to 0, so the ramps cross zero at the
   // start of a cycle and jump in the middle.
   int saw = ((phase - 32) * 8) & 511;
   switch (type)
   {
      case 1:
      case 7:
         return 255 - saw;
      case 2:
      case 5:
         return (phase & 0x20) ? 255 : -255;
      case 3:
      case 8:
      {
         int value = (int)(ch->random_seed >> 20) - 255;
         // The mask keeps 29 bits, so the shift by 20 above leaves 0..511 from the second value
         // on.
         ch->random_seed = (ch->random_seed * 65 + 17) & 0x1FFFFFFF;
         return value;
      }
      case 6:
         return saw - 255;
      default:
      {
         int s = sine_table[phase & 31];
         return (phase & 0x20) ? -s : s;
      }
   }
}

// The shift sets the strength: at depth 15 a peak of 255 gives 119 period units with shift 5 and
// 29 with shift 7. In linear periods 64 units are a semitone.
static void vibrato(replay_channel *ch, int shift)
{
   ch->vibrato_add = waveform(ch, ch->vibrato_phase, ch->vibrato_type) * ch->vibrato_depth >> shift;
}

// Kept apart from the channel's volume and added in calculate_amplitude, so the volume itself
// survives the effect. The peak at depth 15 is 255 * 15 >> 6 = 59.
static void tremolo(replay_channel *ch)
{
   ch->tremolo_add = waveform(ch, ch->tremolo_phase, ch->tremolo_type) * ch->tremolo_depth >> 6;
}

// A zero half keeps its earlier value: 0x40 sets the speed to 4 and leaves the depth alone.
static void set_speed_depth(int param, int *speed, int *depth)
{
   if (param >> 4)
      *speed = param >> 4;
   if (param & 0x0F)
      *depth = param & 0x0F;
}

// 0xE0 + n and 0xF0 + n are the extra fine and fine forms, on the first
// tick only; the others slide on every later tick.
static void porta_up(replay_channel *ch, int param, bool first)
{
   // A smaller period is a higher pitch. 0xE3 takes off 3 once, 0xF3 takes off 12 once, and 0x03
   // takes off 12 on each later tick.
   if ((param & 0xF0) == 0xE0)
      ch->period -= first ? param & 0x0F : 0;
   else if ((param & 0xF0) == 0xF0)
      ch->period -= first ? (param & 0x0F) * 4 : 0;
   else if (!first)
      ch->period -= param * 4;
   if (ch->period < 0)
      ch->period = 0;
}

static void porta_down(replay_channel *ch, int param, bool first)
{
   // Period 0 stands for a channel without a note. Sliding it would make it positive, and trigger
   // would then take the channel for a sounding one.
   if (ch->period <= 0)
      return;
   if ((param & 0xF0) == 0xE0)
      ch->period += first ? param & 0x0F : 0;
   else if ((param & 0xF0) == 0xF0)
      ch->period += first ? (param & 0x0F) * 4 : 0;
   else if (!first)
      ch->period += param * 4;
   if (ch->period > 65535)
      ch->period = 65535;
}

// Moves the period towards the target that trigger left in porta_period and stops exactly there:
// from 4600 to 4608 with a step of 20 gives 4608.
static void tone_porta(replay_channel *ch)
{
   if (ch->period <= 0)
      return;
   int step = ch->tone_porta_param * 4;
   if (ch->period < ch->porta_period)
      ch->period = std::min(ch->period + step, ch->porta_period);
   else if (ch->period > ch->porta_period)
      ch->period = std::max(ch->period - step, ch->porta_period);
}

static void volume_slide(replay_channel *ch, int param, bool first)
{
   int up = param >> 4, down = param & 0x0F;
   // 0x3F adds 3 and 0xF3 takes off 3, on the first tick only. 0xFF meets this test first and so
   // adds 15. A plain 0x0F slides down by 15 per later tick.
   if (down == 0x0F && up > 0)
      ch->volume += first ? up : 0;
   else if (up == 0x0F && down > 0)
      ch->volume -= first ? down : 0;
   else if (!first || ch->replay->module->fast_vol_slides)
      ch->volume += up - down;
   ch->volume = clamp(ch->volume, 0, 64);
}

static void retrig_volume_slide(replay_channel *ch)
{
   // retrig_count goes up once per tick, on rows and between them, so the interval carries on
   // across rows until a new note clears it.
   if (ch->retrig_count < ch->retrig_ticks)
      return;
   ch->retrig_count = 0;
   ch->sample_idx = ch->sample_fra = 0;
   int v = ch->volume;
   // Values 0 and 8 have no case and restart the sample at the same volume.
   switch (ch->retrig_volume)
   {
      case 1:
         v -= 1;
         break;
      case 2:
         v -= 2;
         break;
      case 3:
         v -= 4;
         break;
      case 4:
         v -= 8;
         break;
      case 5:
         v -= 16;
         break;
      case 6:
         // Integer steps lose a little: 64 becomes 42 here, and case 14 brings 42 back to 63.
         v = v * 2 / 3;
         break;
      case 7:
         v /= 2;
         break;
      case 9:
         v += 1;
         break;
      case 10:
         v += 2;
         break;
      case 11:
         v += 4;
         break;
      case 12:
         v += 8;
         break;
      case 13:
         v += 16;
         break;
      case 14:
         v = v * 3 / 2;
         break;
      case 15:
         v *= 2;
         break;
   }
   ch->volume = clamp(v, 0, 64);
}

// Uses retrig_count as the place in the on/off cycle. With 3 on and 2 off, counts 3 and 4 are
// silent, and count 5 sounds again and restarts the cycle. An offset of -64 silences any volume
// because calculate_amplitude clamps the sum at 0.
static void tremor(replay_channel *ch)
{
   if (ch->retrig_count >= ch->tremor_on_ticks)
      ch->tremolo_add = -64;
   if (ch->retrig_count >= ch->tremor_on_ticks + ch->tremor_off_ticks)
   {
      ch->tremolo_add = 0;
      ch->retrig_count = 0;
   }
}

// A sample number at or past the instrument's count plays silence.
static const module_sample *sample_of(const replay_channel *ch, int key)
{
   const module_instrument *ins = ch->instrument;
   // The key must be 0..96 to stay inside the table; trigger passes 0 in place of a key off.
   unsigned index = ins->key_to_sample[key];
   if (index >= (unsigned)ins->num_samples)
      return &ch->replay->module->instruments[0].samples[0];
   return &ins->samples[index];
}

// Linear interpolation between the two points around tick; the envelope must have at least one
// point. At or past the last point its level holds.
static int envelope_value(const module_envelope *env, int tick)
{
   int last = env->num_points - 1;
   if (last == 0 || tick >= env->points_tick[last])
      return env->points_ampl[last];
   int i = 0;
   // Stops with i + 1 no greater than last, so the pair read below always exists.
   while (i + 1 < last && env->points_tick[i + 1] <= tick)
      i++;
   int t0 = env->points_tick[i], t1 = env->points_tick[i + 1];
   int a0 = env->points_ampl[i], a1 = env->points_ampl[i + 1];
   // Two points on one tick (or out of order) would divide by nothing.
   if (t1 <= t0)
      return a1;
   // The slope carries 24 fraction bits, which needs 64 bits once multiplied by ticks. From 0 at
   // tick 0 to 64 at tick 8, tick 3 gives 24.
   int64_t slope = ((int64_t)(a1 - a0) << 24) / (t1 - t0);
   int64_t value = a0 + ((slope * (tick - t0)) >> 24);
   // A tick before the first point extends the first segment backwards and can leave the range.
   return (int)std::clamp<int64_t>(value, 0, 64);
}

// Holds on the sustain tick while the key is on, even inside a loop. The loop end itself is not
// returned: with a loop of 10..20, tick 19 is followed by 10.
static int envelope_next_tick(const module_envelope *env, int tick, bool key_on)
{
   if (env->sustain && key_on && tick == env->sustain_tick)
      return tick;
   tick++;
   if (env->looped && tick >= env->loop_end_tick)
      tick = env->loop_start_tick;
   return tick;
}

static void update_envelopes(replay_channel *ch)
{
   const module_instrument *ins = ch->instrument;
   if (ins->vol_env.enabled)
   {
      // The fade-out runs only with a volume envelope. Without one, calculate_amplitude silences a
      // released key at once.
      if (!ch->key_on)
         ch->fadeout_vol = std::max(ch->fadeout_vol - ins->volume_fade_out, 0);
      ch->vol_env_tick = envelope_next_tick(&ins->vol_env, ch->vol_env_tick, ch->key_on);
   }
   if (ins->pan_env.enabled)
      ch->pan_env_tick = envelope_next_tick(&ins->pan_env, ch->pan_env_tick, ch->key_on);
}

// The instrument's own vibrato, added on top of what the effects put in vibrato_add. av_count is
// the number of ticks since the note began and drives both the phase and the fade-in.
static void auto_vibrato(replay_channel *ch)
{
   const module_instrument *ins = ch->instrument;
   int depth = ins->vib_depth & 0x7F;
   if (depth == 0)
      return;
   int sweep = ins->vib_sweep & 0x7F;
   // Depth grows over the first sweep ticks: depth 8 and sweep 16 give 2 at count 4. A sweep of 0
   // fails the test, so there is no division by zero.
   if (ch->av_count < sweep)
      depth = depth * ch->av_count / sweep;
   // The phase moves by a quarter of the rate per tick. waveform uses only the low 6 bits, so
   // cutting to 16 does not disturb the cycle.
   int phase = (int)(((int64_t)(ins->vib_rate & 0x7F) * ch->av_count >> 2) & 0xFFFF);
   ch->vibrato_add += depth * waveform(ch, phase, ins->vib_type + 4) >> 8;
   ch->av_count++;
}

// Turns the period, vibrato and arpeggio into a sample rate in freq, leaving ch->period untouched
// so that the offsets do not pile up.
static void calculate_frequency(replay_channel *ch)
{
   const struct module *m = ch->replay->module;
   int per = ch->period + ch->vibrato_add;
   if (m->linear_periods)
   {
      per -= ch->arpeggio_add * 64;
      // A period out of range, including the 0 of a channel without a note, becomes the lowest
      // pitch, four octaves below c2_rate.
      if (per < 28 || per > 7680)
         per = 7680;
      // An octave is 12 * 64 = 768 units. Key 49 has period 4608, hence exponent 0, and plays at
      // c2_rate, less what the shift by 4 drops.
      ch->freq = (int)((int64_t)exp_2(((4608 - per) * 32768) / 768) * (m->c2_rate >> 4) >> 11);
   }
   else
   {
      // Here pitch is the inverse of the period, so an arpeggio divides by a power of two instead
      // of subtracting.
      int a = exp_2(ch->arpeggio_add * 32768 / 12);
      per = (int)((int64_t)std::min(per, 29021) * 32768 / a);
      // Period 1712, which is key 49, gives c2_rate. Periods of 27 and below use 29021, which also
      // keeps the divisor above zero.
      ch->freq = (int)((int64_t)m->c2_rate * 1712 / (per > 27 ? per : 29021));
   }
}

static void calculate_amplitude(replay_channel *ch)
{
   const module_instrument *ins = ch->instrument;
   // Without a volume envelope the key alone decides: full level while on, silence once off.
   int env_vol = ch->key_on ? 64 : 0;
   if (ins->vol_env.enabled)
      env_vol = envelope_value(&ins->vol_env, ch->vol_env_tick);
   int v = clamp(ch->volume + ch->tremolo_add, 0, 64);
   int64_t a = (int64_t)v * ch->replay->module->gain * 32768 >> 13;
   a = a * ch->fadeout_vol >> 15;
   // global_vol and env_vol both reach 64, and 64 * 64 is undone by the shift by 12. With
   // everything full, ampl is 256 * gain.
   ch->ampl = (int)(a * ch->replay->global_vol * env_vol >> 12);
   int env_pan = ins->pan_env.enabled ? envelope_value(&ins->pan_env, ch->pan_env_tick) : 32;
   // The envelope may swing only as far as the nearer side. Panning 200 has a range of 55, so
   // envelope 64 gives 255 and envelope 0 gives 145.
   int range = ch->panning < 128 ? ch->panning : 255 - ch->panning;
   ch->pann = ch->panning + ((env_pan - 32) * range >> 5);
}

// The order matters: auto_vibrato must add its share before the frequency is worked out, and the
// envelopes move last so that their tick 0 is heard.
static void update_frequency(replay_channel *ch)
{
   auto_vibrato(ch);
   calculate_frequency(ch);
   calculate_amplitude(ch);
   update_envelopes(ch);
}

// With any of these the note's key is a target to slide to, not a new start.
static bool is_tone_porta(const replay_note *note)
{
   return note->volume >= 0xF0 || note->effect == 0x03 || note->effect == 0x05 || note->effect == 0x87 ||
          note->effect == 0x8C;
}

// Applies ch->note in three steps: instrument, volume column, key. It runs on the row's first
// tick, or from channel_tick when the note is delayed.
static void trigger(replay_channel *ch)
{
   const struct module *m = ch->replay->module;
   const replay_note *note = &ch->note;
   // A number outside the module's instruments leaves the channel as it was. An instrument without
   // a key restores volume and envelopes while the sample plays on.
   if (note->instrument > 0 && note->instrument <= m->num_instruments)
   {
      ch->instrument = &m->instruments[note->instrument];
      const module_sample *sample = sample_of(ch, note->key > MODULE_MAX_KEY ? 0 : note->key);
      ch->volume = std::min(sample->volume, 64);
      if (sample->panning > 0)
         ch->panning = sample->panning - 1;
      // A sounding note takes a looped sample at once.
      if (ch->period > 0 && sample->loop_length > 1)
         ch->sample = sample;
      ch->fadeout_vol = 32768;
      ch->vol_env_tick = ch->pan_env_tick = 0;
      ch->key_on = true;
      // Cleared only here, so a later note without an instrument number starts at the same offset
      // again.
      ch->sample_offset = 0;
      ch->av_count = 0;
   }
   if (note->effect == 0x09 || note->effect == 0x8F)
   {
      if (note->param > 0)
         ch->offset_param = note->param;
      // The parameter counts blocks of 256 samples: 0x10 starts at sample 4096. Zero repeats the
      // last offset.
      ch->sample_offset = ch->offset_param << 8;
   }

   int v = note->volume, low = v & 0x0F;
   // 0x10..0x50 set volume 0..64, and 0x51..0x5F are held at 64. The sliding forms 0x60, 0x70,
   // 0xD0 and 0xE0 act in channel_tick.
   if (v >= 0x10 && v < 0x60)
      ch->volume = std::min(v - 0x10, 64);
   else
      switch (v & 0xF0)
      {
         case 0x80:
            ch->volume = std::max(ch->volume - low, 0);
            break;
         case 0x90:
            ch->volume = std::min(ch->volume + low, 64);
            break;
         case 0xA0:
            if (low)
               ch->vibrato_speed = low;
            break;
         case 0xB0:
            if (low)
               ch->vibrato_depth = low;
            ch->vibrato_add = waveform(ch, ch->vibrato_phase, ch->vibrato_type & 3) * ch->vibrato_depth >> 5;
            break;
         case 0xC0:
            // 17 spreads 0..15 evenly over 0..255.
            ch->panning = low * 17;
            break;
         case 0xF0:
            if (low)
               ch->tone_porta_param = low;
            break;
      }

   if (note->key == 0)
      return;
   // Key off only clears key_on; the sample runs on, and the envelope or its absence decides how
   // the sound ends.
   if (note->key > MODULE_MAX_KEY)
   {
      ch->key_on = false;
      return;
   }
   bool porta = is_tone_porta(note);
   // A slide keeps the sample that is sounding and uses its tuning for the target.
   if (!porta)
      ch->sample = sample_of(ch, note->key);
   // The effect's 0..15 becomes -128..112 with 8 as the centre, in the same 1/128 semitone units
   // as fine_tune.
   int fine = note->effect == 0x75 || note->effect == 0xF2 ? ((note->param & 15) - 8) * 16 : ch->sample->fine_tune;
   int key = clamp(note->key + ch->sample->relative_note, 1, 120);
   // 64 units per semitone, hence half of fine.
   int p = key * 64 + fine / 2;
   // Key 49 without tuning has p = 3136, giving 4608 here and about 1712 in the other form, the
   // two periods at which calculate_frequency yields c2_rate.
   if (m->linear_periods)
      ch->porta_period = 7744 - p;
   else
      ch->porta_period = (int)((int64_t)exp_2(-p * 32768 / 768) * 29021 >> 15);
   // The target is set but the period stays. On a channel without a note nothing slides, since
   // tone_porta skips period 0.
   if (porta)
      return;
   ch->period = ch->porta_period;
   ch->sample_idx = ch->sample_offset;
   ch->sample_fra = 0;
   // Types 4 and above let the phase run on across notes.
   if (ch->vibrato_type < 4)
      ch->vibrato_phase = 0;
   if (ch->tremolo_type < 4)
      ch->tremolo_phase = 0;
   ch->retrig_count = ch->av_count = 0;
}

// The first tick of a row. The note is copied because channel_tick needs it on the following
// ticks.
static void channel_row(replay_channel *ch, const replay_note *note)
{
   replay *r = ch->replay;
   ch->note = *note;
   int param = note->param;
   ch->fx_count = 0;
   // Offsets last one row at most; an effect that goes on sets them again.
   ch->tremolo_add = ch->vibrato_add = ch->arpeggio_add = 0;
   ch->retrig_count++;
   // A delayed note waits for channel_tick to call trigger when fx_count reaches param. If the row
   // ends sooner, the note is not played.
   if (!((note->effect == 0x7D || note->effect == 0xFD) && param > 0))
      trigger(ch);
   // Paired labels are two codes for one effect, sharing its code and its remembered parameter.
   // Where a parameter is stored only if nonzero, zero repeats the last one.
   switch (note->effect)
   {
      case 0x01:
      case 0x86:
         if (param)
            ch->porta_up_param = param;
         porta_up(ch, ch->porta_up_param, true);
         break;
      case 0x02:
      case 0x85:
         if (param)
            ch->porta_down_param = param;
         porta_down(ch, ch->porta_down_param, true);
         break;
      case 0x03:
      case 0x87:
         if (param)
            ch->tone_porta_param = param;
         break;
      case 0x04:
      case 0x88:
         set_speed_depth(param, &ch->vibrato_speed, &ch->vibrato_depth);
         vibrato(ch, 5);
         break;
      case 0x05:
      case 0x8C:
         if (param)
            ch->vol_slide_param = param;
         volume_slide(ch, ch->vol_slide_param, true);
         break;
      case 0x06:
      case 0x8B:
         if (param)
            ch->vol_slide_param = param;
         vibrato(ch, 5);
         volume_slide(ch, ch->vol_slide_param, true);
         break;
      case 0x07:
      case 0x92:
         set_speed_depth(param, &ch->tremolo_speed, &ch->tremolo_depth);
         tremolo(ch);
         break;
      case 0x08:
         ch->panning = param >= 128 ? 255 : param * 2;
         break;
      case 0x0A:
      case 0x84:
         if (param)
            ch->vol_slide_param = param;
         volume_slide(ch, ch->vol_slide_param, true);
         break;
      case 0x0C:
         ch->volume = std::min(param, 64);
         break;
      case 0x10:
      case 0x96:
         r->global_vol = std::min(param, 64);
         break;
      case 0x11:
         if (param)
            ch->gvol_slide_param = param;
         break;
      case 0x14:
         ch->key_on = false;
         break;
      case 0x15:
         // A position past the envelope's last point is accepted; envelope_value then holds the
         // last level.
         ch->vol_env_tick = ch->pan_env_tick = param;
         break;
      case 0x19:
         if (param)
            ch->pan_slide_param = param;
         break;
      case 0x1B:
      case 0x91:
         if (param >> 4)
            ch->retrig_volume = param >> 4;
         if (param & 0x0F)
            ch->retrig_ticks = param & 0x0F;
         retrig_volume_slide(ch);
         break;
      case 0x1D:
      case 0x89:
         if (param >> 4)
            ch->tremor_on_ticks = param >> 4;
         if (param & 0x0F)
            ch->tremor_off_ticks = param & 0x0F;
         tremor(ch);
         break;
      case 0x21:
         if (param)
            ch->xfine_porta_param = param;
         // The upper half picks the direction and the lower half the amount, sent on in the 0xE0
         // form: 0x13 lowers the period by 3.
         if ((ch->xfine_porta_param >> 4) == 1)
            porta_up(ch, 0xE0 | (ch->xfine_porta_param & 0x0F), true);
         else if ((ch->xfine_porta_param >> 4) == 2)
            porta_down(ch, 0xE0 | (ch->xfine_porta_param & 0x0F), true);
         break;
      case 0x71:
         if (param)
            ch->fine_porta_up_param = param;
         porta_up(ch, 0xF0 | (ch->fine_porta_up_param & 0x0F), true);
         break;
      case 0x72:
         if (param)
            ch->fine_porta_down_param = param;
         porta_down(ch, 0xF0 | (ch->fine_porta_down_param & 0x0F), true);
         break;
      case 0x74:
      case 0xF3:
         if (param < 8)
            ch->vibrato_type = param;
         break;
      case 0x77:
      case 0xF4:
         if (param < 8)
            ch->tremolo_type = param;
         break;
      case 0x7A:
         if (param)
            ch->fine_vslide_up_param = param;
         ch->volume = std::min(ch->volume + ch->fine_vslide_up_param, 64);
         break;
      case 0x7B:
         if (param)
            ch->fine_vslide_down_param = param;
         ch->volume = std::max(ch->volume - ch->fine_vslide_down_param, 0);
         break;
      case 0x7C:
      case 0xFC:
         // A nonzero parameter cuts later, in channel_tick, on the tick with that number.
         if (param == 0)
            ch->volume = 0;
         break;
      case 0x8A:
         if (param)
            ch->arpeggio_param = param;
         break;
      case 0x95:
         set_speed_depth(param, &ch->vibrato_speed, &ch->vibrato_depth);
         vibrato(ch, 7);
         break;
      case 0xF8:
         ch->panning = param * 17;
         break;
   }
   // Last, so that everything the row changed is in freq, ampl and pann before mixing.
   update_frequency(ch);
}

// Runs on every tick of a row after the first and carries on the effects that channel_row set up.
static void channel_tick(replay_channel *ch)
{
   replay *r = ch->replay;
   const replay_note *note = &ch->note;
   int param = note->param;
   ch->fx_count++;
   ch->retrig_count++;
   // Only the vibrato is cleared. The tremolo offset must stay, as tremor sets it when its silence
   // begins and relies on it until the cycle ends.
   ch->vibrato_add = 0;
   // While a note waits for its delay, the volume column waits too.
   if (!(note->effect == 0x7D && ch->fx_count < param))
   {
      int low = note->volume & 0x0F;
      switch (note->volume & 0xF0)
      {
         case 0x60:
            ch->volume = std::max(ch->volume - low, 0);
            break;
         case 0x70:
            ch->volume = std::min(ch->volume + low, 64);
            break;
         case 0xB0:
            ch->vibrato_phase += ch->vibrato_speed;
            vibrato(ch, 5);
            break;
         case 0xD0:
            ch->panning = std::max(ch->panning - low, 0);
            break;
         case 0xE0:
            ch->panning = std::min(ch->panning + low, 255);
            break;
         case 0xF0:
            tone_porta(ch);
            break;
      }
   }
   switch (note->effect)
   {
      case 0x01:
      case 0x86:
         porta_up(ch, ch->porta_up_param, false);
         break;
      case 0x02:
      case 0x85:
         porta_down(ch, ch->porta_down_param, false);
         break;
      case 0x03:
      case 0x87:
         tone_porta(ch);
         break;
      case 0x04:
      case 0x88:
         ch->vibrato_phase += ch->vibrato_speed;
         vibrato(ch, 5);
         break;
      case 0x05:
      case 0x8C:
         tone_porta(ch);
         volume_slide(ch, ch->vol_slide_param, false);
         break;
      case 0x06:
      case 0x8B:
         ch->vibrato_phase += ch->vibrato_speed;
         vibrato(ch, 5);
         volume_slide(ch, ch->vol_slide_param, false);
         break;
      case 0x07:
      case 0x92:
         ch->tremolo_phase += ch->tremolo_speed;
         tremolo(ch);
         break;
      case 0x0A:
      case 0x84:
         volume_slide(ch, ch->vol_slide_param, false);
         break;
      case 0x11:
         // The global volume is shared, so several channels sliding on one tick add up.
         r->global_vol = clamp(r->global_vol + (ch->gvol_slide_param >> 4) - (ch->gvol_slide_param & 0x0F), 0, 64);
         break;
      case 0x19:
         ch->panning = clamp(ch->panning + (ch->pan_slide_param >> 4) - (ch->pan_slide_param & 0x0F), 0, 255);
         break;
      case 0x1B:
      case 0x91:
         retrig_volume_slide(ch);
         break;
      case 0x1D:
      case 0x89:
         tremor(ch);
         break;
      case 0x79:
         if (ch->fx_count >= param)
         {
            ch->fx_count = 0;
            ch->sample_idx = ch->sample_fra = 0;
         }
         break;
      case 0x7C:
      case 0xFC:
         if (ch->fx_count == param)
            ch->volume = 0;
         break;
      case 0x7D:
      case 0xFD:
         if (ch->fx_count == param)
            trigger(ch);
         break;
      case 0x8A:
         // Parameter 0x47 gives 0, 4, 7, 0, 4, 7 over six ticks. The first 0 comes from
         // channel_row, and the reset of fx_count restarts the cycle.
         if (ch->fx_count == 1)
            ch->arpeggio_add = ch->arpeggio_param >> 4;
         else if (ch->fx_count == 2)
            ch->arpeggio_add = ch->arpeggio_param & 0x0F;
         else
            ch->fx_count = ch->arpeggio_add = 0;
         break;
      case 0x95:
         ch->vibrato_phase += ch->vibrato_speed;
         vibrato(ch, 7);
         break;
   }
   update_frequency(ch);
}

// Parameter 0 marks the row to return to. Otherwise pl_count holds the repeats left, or -1 when no
// loop runs: with 2, the jump is taken at counts 2 and 1 and the loop ends at 0, so the rows play
// three times.
static void pattern_loop(replay *r, replay_channel *ch, int param)
{
   if (param == 0)
   {
      ch->pl_row = r->row;
      return;
   }
   // There is nothing to repeat when the mark is not above this row, and a pending jump wins over
   // the loop.
   if (ch->pl_row >= r->row || r->break_pos >= 0)
      return;
   if (r->pl_count < 0)
   {
      r->pl_count = param;
      r->pl_channel = ch->id;
   }
   // One loop runs at a time; other channels' commands are ignored until its owner finishes.
   if (r->pl_channel != ch->id)
      return;
   if (r->pl_count != 0)
      r->next_row = ch->pl_row;
   else
      ch->pl_row = r->row + 1;
   r->pl_count--;
}

static void replay_row(replay *r)
{
   const struct module *m = r->module;
   // A negative next_row means the pattern has ended, and break_pos >= 0 means a change of
   // position is due. Both are settled here, before the row is read.
   if (r->next_row < 0)
   {
      r->break_pos = r->seq_pos + 1;
      r->next_row = 0;
   }
   if (r->break_pos >= 0)
   {
      if (r->break_pos >= m->sequence_len)
         r->break_pos = r->next_row = 0;
      // One pass at most: a sequence of missing patterns only must not
      // hold the replayer for ever.
      for (int n = 0; n < m->sequence_len && !pattern_at(r, r->break_pos); n++)
         if (++r->break_pos >= m->sequence_len)
            r->break_pos = r->next_row = 0;
      r->seq_pos = r->break_pos;
      // Loop marks are row numbers and mean nothing in another pattern.
      for (int c = 0; c < m->num_channels; c++)
         r->channels[c].pl_row = 0;
      r->break_pos = -1;
   }
   const module_pattern *pattern = pattern_at(r, r->seq_pos);
   int rows = pattern ? pattern->num_rows : 0;
   // A break can name a row the new pattern does not have; it then starts at row 0.
   r->row = r->next_row < rows ? r->next_row : 0;
   uint8_t *counts = r->play_count[r->seq_pos < m->sequence_len ? r->seq_pos : 0];
   // Rows repeated by a pattern loop are not counted, or replay_tick would report them as a repeat
   // of the song. Stopping at 127 keeps the byte from wrapping to 0.
   if (r->pl_count < 0 && counts && counts[r->row] < 127)
      counts[r->row]++;
   // Set before the effects below, which may replace it with a jump, break or loop.
   r->next_row = r->row + 1 < rows ? r->row + 1 : -1;

   for (int c = 0; c < m->num_channels; c++)
   {
      replay_channel *ch = &r->channels[c];
      replay_note note = {};
      // Channels the pattern does not have get an empty note but still run, so their sound goes
      // on.
      if (pattern && r->row < rows && c < pattern->num_channels)
      {
         const uint8_t *at = pattern->data + ((size_t)r->row * pattern->num_channels + c) * MODULE_NOTE_BYTES;
         note = {at[0], at[1], at[2], at[3], at[4]};
      }
      if (note.effect == 0x0E)
      {
         // The upper half becomes part of the code: 0x0E with 0xC3 turns into 0x7C with 3.
         note.effect = 0x70 | note.param >> 4;
         note.param &= 0x0F;
      }
      else if (note.effect == 0x93)
      {
         note.effect = 0xF0 | note.param >> 4;
         note.param &= 0x0F;
      }
      if (note.effect == 0 && note.param > 0)
         note.effect = 0x8A;
      channel_row(ch, &note);
      int param = note.param;
      switch (note.effect)
      {
         case 0x0B:
         case 0x82:
            if (r->pl_count < 0)
            {
               r->break_pos = param;
               r->next_row = 0;
            }
            break;
         case 0x0D:
         case 0x83:
            if (r->pl_count < 0)
            {
               // A jump already set on this row keeps its position, and the break only picks the
               // row.
               if (r->break_pos < 0)
                  r->break_pos = r->seq_pos + 1;
               // The two halves are decimal digits: 0x32 is row 32.
               r->next_row = (param & 0x0F) + (param >> 4) * 10;
            }
            break;
         case 0x0F:
            // 1..31 set the speed, higher values the tempo. tick is set as well because
            // replay_tick loaded it with the old speed before this row.
            if (param > 31)
               r->tempo = param;
            else if (param > 0)
               r->tick = r->speed = param;
            break;
         case 0x76:
         case 0xFB:
            pattern_loop(r, ch, param);
            break;
         case 0x7E:
         case 0xFE:
            // Stretches the row to param + 1 times its length through channel_tick, without
            // triggering its notes again.
            r->tick = (param + 1) * r->speed;
            break;
         case 0x81:
            if (param > 0)
               r->tick = r->speed = param;
            break;
         case 0x94:
            if (param > 32)
               r->tempo = param;
            break;
      }
   }
}

// Moves on one tick and returns how often the current row was played before: 0 on the first pass,
// above 0 once the song repeats.
int replay_tick(replay *r)
{
   if (--r->tick >= 1)
      for (int c = 0; c < r->module->num_channels; c++)
         channel_tick(&r->channels[c]);
   else
   {
      // Must come before replay_row, whose effects may change it. Speed 6 gives one row tick and
      // five channel ticks.
      r->tick = r->speed;
      replay_row(r);
   }
   const struct module *m = r->module;
   const uint8_t *counts = r->seq_pos < m->sequence_len ? r->play_count[r->seq_pos] : NULL;
   // A position without a pattern has nothing more to play.
   return counts ? counts[r->row] - 1 : 1;
}

// Returns to the start of the sequence and resets all playing state. Setting tick to 1 makes the
// replay_tick at the end go straight to the first row.
void replay_set_sequence_pos(replay *r)
{
   const struct module *m = r->module;
   r->break_pos = 0;
   r->next_row = 0;
   r->tick = 1;
   r->global_vol = m->default_gvol;
   r->speed = m->default_speed < 1 ? 6 : m->default_speed;
   r->tempo = m->default_tempo < 1 ? 125 : m->default_tempo;
   r->pl_count = r->pl_channel = -1;
   int rows = 0;
   for (int i = 0; i < m->sequence_len; i++)
   {
      const module_pattern *pattern = pattern_at(r, i);
      // Each position has its own counters inside one shared block, so a pattern used twice is
      // counted separately.
      r->play_count[i] = pattern ? r->play_count_rows + rows : NULL;
      rows += pattern ? pattern->num_rows : 0;
   }
   // new_replay sized the block by the same sum of rows, plus one so that it is not empty.
   memset(r->play_count_rows, 0, (size_t)rows + 1);
   for (int c = 0; c < m->num_channels; c++)
   {
      replay_channel *ch = &r->channels[c];
      *ch = {};
      ch->replay = r;
      ch->id = c;
      ch->panning = m->default_panning[c];
      // The silent entry 0 stands in until a note comes, so instrument and sample can be used
      // without a check.
      ch->instrument = &m->instruments[0];
      ch->sample = &m->instruments[0].samples[0];
      ch->random_seed = (uint32_t)(c + 1) * 0xABCDEF;
   }
   memset(r->ramp_buf, 0, RAMP_FRAMES * 2 * sizeof(int32_t));
   replay_tick(r);
}

// Takes no position and goes back to the start.
void replay_seek(replay *r)
{
   replay_set_sequence_pos(r);
}

replay *new_replay(struct module *m, int sample_rate, bool interpolation)
{
   // The mixing step divides by a quarter of the rate.
   if (!m || sample_rate < 8)
      return NULL;
   replay *r = (replay *)calloc(1, sizeof(*r));
   if (!r)
      return NULL;
   r->module = m;
   r->sample_rate = sample_rate;
   r->interpolation = interpolation;
   size_t rows = 0;
   for (int i = 0; i < m->sequence_len; i++)
      if (const module_pattern *pattern = pattern_at(r, i))
         rows += pattern->num_rows;
   r->ramp_buf = (int32_t *)calloc(RAMP_FRAMES * 2, sizeof(int32_t));
   // At least one element is asked for, so NULL can only mean a failed allocation.
   r->channels = (replay_channel *)calloc(m->num_channels > 0 ? m->num_channels : 1, sizeof(replay_channel));
   r->play_count = (uint8_t **)calloc(m->sequence_len > 0 ? m->sequence_len : 1, sizeof(uint8_t *));
   r->play_count_rows = (uint8_t *)calloc(rows + 1, 1);
   if (!r->ramp_buf || !r->channels || !r->play_count || !r->play_count_rows)
   {
      // The struct came zeroed from calloc, so buffers that failed are NULL and free accepts them.
      dispose_replay(r);
      return NULL;
   }
   replay_set_sequence_pos(r);
   return r;
}

// Accepts NULL and a partly built replay. The module stays with the caller.
void dispose_replay(replay *r)
{
   if (!r)
      return;
   free(r->play_count_rows);
   free(r->play_count);
   free(r->ramp_buf);
   free(r->channels);
   free(r);
}

// Output frames in a tick, 2.5 / tempo seconds: 48000 at tempo 125 gives 960.
int replay_calculate_tick_len(const replay *r)
{
   return r->sample_rate * 5 / (r->tempo * 2);
}

// In int32_t values: four per output frame, for two channels at twice the rate. It allows for
// tempo 32, the lowest the tempo effects can set.
int replay_tick_buffer_len(int sample_rate)
{
   return (sample_rate * 5 / 64 + RAMP_FRAMES + 1) * 4;
}

// Position step per frame at twice the output rate, in 1/32768 samples. A freq of 48000 at an
// output rate of 48000 gives 16384, half a sample.
static int64_t mix_step(const replay *r, const replay_channel *ch)
{
   return ((int64_t)ch->freq << 12) / ((2 * r->sample_rate) >> 3);
}

// Adds the channel into frames stereo frames at twice the output rate,
// from its position without moving it.
static void channel_mix(const replay *r, const replay_channel *ch, int32_t *buf, int frames)
{
   const module_sample *sample = ch->sample;
   const int16_t *data = sample->data;
   int64_t loop_start = sample->loop_start, loop_length = sample->loop_length;
   int64_t loop_end = loop_start + loop_length;
   int64_t step = mix_step(r, ch);
   int left_gain = (255 - ch->pann) * ch->ampl >> 8, right_gain = ch->ampl * ch->pann >> 8;
   int64_t idx = ch->sample_idx, fra = ch->sample_fra;
   for (int f = 0; f < frames; f++)
   {
      if (idx >= loop_end)
      {
         // Without a loop the sound ends here and the rest of the buffer keeps what other channels
         // added.
         if (loop_length < 2)
            break;
         // The remainder, not one subtraction, because a step may be longer than a short loop.
         idx = loop_start + (idx - loop_start) % loop_length;
      }
      int c = data[idx];
      // idx + 1 can equal loop_end, which is the extra sample stored after the data.
      if (r->interpolation)
         c += (int)(fra * (data[idx + 1] - c) >> FRACTION_BITS);
      buf[2 * f] += c * left_gain >> 15;
      buf[2 * f + 1] += c * right_gain >> 15;
      fra += step;
      idx += fra >> FRACTION_BITS;
      fra &= FRACTION_MASK;
   }
}

// Moves the channel past frames in one go. It is called for silent channels too, so that they are
// in the right place when their volume returns.
static void channel_advance(const replay *r, replay_channel *ch, int frames)
{
   const module_sample *sample = ch->sample;
   int64_t fra = ch->sample_fra + frames * mix_step(r, ch);
   int64_t idx = ch->sample_idx + (fra >> FRACTION_BITS);
   // A sample without a loop is parked at its end, which channel_mix takes as finished; a looped
   // one is wrapped, keeping the index small enough for int.
   if (idx > sample->loop_start)
      idx = sample->loop_length < 2 ? sample->loop_start
                                    : sample->loop_start + (idx - sample->loop_start) % sample->loop_length;
   ch->sample_idx = (int)idx;
   ch->sample_fra = (int)(fra & FRACTION_MASK);
}

// Writes one tick and returns its length in stereo frames. buf needs the size
// replay_tick_buffer_len gives, because mixing at the double rate happens in the same buffer.
int replay_get_audio(replay *r, int32_t *buf)
{
   int len = replay_calculate_tick_len(r);
   // The RAMP_FRAMES extra frames are for the next fade, and one more is there because the filter
   // reads ahead of the last frame.
   memset(buf, 0, ((size_t)len + RAMP_FRAMES + 1) * 4 * sizeof(int32_t));
   for (int c = 0; c < r->module->num_channels; c++)
   {
      replay_channel *ch = &r->channels[c];
      if (ch->ampl > 0)
         channel_mix(r, ch, buf, (len + RAMP_FRAMES + 1) * 2);
      // Advances by the tick alone: the frames mixed beyond it are heard again, with the next
      // tick's settings, at the start of the next call.
      channel_advance(r, ch, len * 2);
   }
   // Down to the output rate through [1/4 1/2 1/4].
   for (int n = 0; n < len + RAMP_FRAMES; n++)
      for (int c = 0; c < 2; c++)
         buf[2 * n + c] = (buf[4 * n + c] >> 2) + (buf[4 * n + 2 + c] >> 1) + (buf[4 * n + 4 + c] >> 2);
   // The tick's start fades in from where the previous one would have gone
   // on; within the kept frames at every rate.
   int step = std::max(524288 / r->sample_rate, 256 / RAMP_FRAMES);
   // The weights e and f always sum to 256, so the level stays even. At 48000 the first term of
   // step is 10, a fade of 26 frames.
   for (int n = 0, e = 256, f = 0; n < RAMP_FRAMES && e > 0; n++, e -= step, f += step)
      for (int c = 0; c < 2; c++)
         buf[2 * n + c] = (int32_t)(((int64_t)f * buf[2 * n + c] + (int64_t)e * r->ramp_buf[2 * n + c]) >> 8);
   // Keeps how this tick would have continued, for the next call to fade out from.
   memcpy(r->ramp_buf, buf + 2 * len, RAMP_FRAMES * 2 * sizeof(int32_t));
   // Comes after the mixing, since it overwrites the channel state the mix was made from, and it
   // may change the tempo, which is why len was taken at the top.
   replay_tick(r);
   return len;
}
