/*
 * Turns the bytes of an XM, S3M or MOD file into one common module structure of patterns,
 * instruments, 16-bit samples and a play sequence. module_load recognises the format and passes a
 * zeroed module to one loader, which fills it in file order, since in XM and MOD the place of
 * later parts follows from the sizes of earlier ones. Reads go through a bounded reader and counts
 * are capped, so a short or odd file yields zeros or less data. Loaders do not clean up after a
 * failure: module_load disposes of the partly filled module, which works because pointers not yet
 * set are NULL.
 */
#include "audio/tracker_module.h"

#include "audio/tracker_fixed_point.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

// Generous bounds on the header counts: a few bytes of a file must not ask
// for gigabytes (the formats themselves stay well below them).
enum
{
   MAX_CHANNELS = 128,
   MAX_PATTERNS = 256,
   MAX_ROWS = 256,
   MAX_INSTRUMENTS = 256,
   MAX_SEQUENCE = 256,
   // key_to_sample holds bytes, so a key could not name a sample above 255 anyway.
   MAX_SAMPLES = 256,
   // Low enough that a ping-pong loop, which doubles its span, still fits an int.
   MAX_SAMPLE_LENGTH = 1 << 28
};

static const char error_xm_version[] = "XM format version must be 0x0104!";
static const char error_xm_packing[] = "Unknown pattern packing type!";
static const char error_s3m[] = "Not an S3M file!";
static const char error_s3m_packed[] = "Packed samples not supported!";
static const char error_mod[] = "MOD Format not recognised!";
static const char error_no_pattern[] = "Module sequence names no pattern!";

// The file; every read past its end gives 0.
struct module_reader
{
   const uint8_t *data;
   uint64_t length;
};

static unsigned read_u8(const module_reader *in, uint64_t at)
{
   return at < in->length ? in->data[at] : 0;
}

static unsigned read_u16le(const module_reader *in, uint64_t at)
{
   return read_u8(in, at) | read_u8(in, at + 1) << 8;
}

static unsigned read_u16be(const module_reader *in, uint64_t at)
{
   return read_u8(in, at) << 8 | read_u8(in, at + 1);
}

static uint32_t read_u32le(const module_reader *in, uint64_t at)
{
   return read_u16le(in, at) | (uint32_t)read_u16le(in, at + 2) << 16;
}

static bool bytes_equal(const module_reader *in, uint64_t at, const char *text)
{
   // Past the end reads give 0, which no character of text equals, so a file that is cut short
   // does not match.
   for (size_t i = 0; text[i]; i++)
      if (read_u8(in, at + i) != (uint8_t)text[i])
         return false;
   return true;
}

static uint64_t bytes_left(const module_reader *in, uint64_t at)
{
   return at < in->length ? in->length - at : 0;
}

// Names keep only printable bytes; the rest become spaces.
static void copy_text(char *out, const module_reader *in, uint64_t at, int count)
{
   // The terminator follows the count characters, so out needs room for count + 1.
   for (int i = 0; i < count; i++)
   {
      unsigned c = read_u8(in, at + i);
      out[i] = c > 32 ? (char)c : ' ';
   }
   out[count] = 0;
}

static void read_samples_8(int16_t *out, const module_reader *in, uint64_t at, int count)
{
   // Scales 8-bit samples to the 16-bit range: -128 becomes -32768 and 127 becomes 32512.
   for (int i = 0; i < count; i++)
      out[i] = (int16_t)((int8_t)read_u8(in, at + i) * 256);
}

static void read_samples_16(int16_t *out, const module_reader *in, uint64_t at, int count)
{
   for (int i = 0; i < count; i++)
      out[i] = (int16_t)read_u16le(in, at + 2 * (uint64_t)i);
}

static int cap(uint64_t count, int limit)
{
   return count > (uint64_t)limit ? limit : (int)count;
}

// Samples of bytes_per_sample bytes the file still holds at `at`, of the
// claimed count.
static int samples_held(const module_reader *in, uint64_t at, uint64_t claimed, int bytes_per_sample)
{
   // Limits the header's claim to what is really there before anything is allocated: a claim of
   // 1000 wide samples with 600 bytes left gives 300.
   return cap(std::min<uint64_t>(claimed, bytes_left(in, at) / bytes_per_sample), MAX_SAMPLE_LENGTH);
}

// Zeroed data for length samples and the extra one, which is what an
// unlooped sample plays into.
static bool sample_alloc(module_sample *sample, int length)
{
   // Does not free earlier data; callers replacing a sample free it first. A loop of length 0 at
   // the end means no loop.
   sample->data = (int16_t *)calloc((size_t)length + 1, sizeof(int16_t));
   sample->loop_start = length;
   sample->loop_length = 0;
   return sample->data != NULL;
}

// A loop inside length samples, or none; then the extra sample.
static void sample_set_loop(module_sample *sample, int length, int64_t loop_start, int64_t loop_length)
{
   // A loop length of 0 or less is how callers ask for no loop, so they need not check its start.
   if (loop_start < 0 || loop_length < 1 || loop_start + loop_length > length)
   {
      loop_start = length;
      loop_length = 0;
   }
   sample->loop_start = (int)loop_start;
   sample->loop_length = (int)loop_length;
   // Repeats the first loop sample just behind the loop, so reading one sample ahead at its end
   // meets the right value. With length 100, start 40 and loop length 20, data[60] becomes
   // data[40]. Without a loop this copies the final zero onto itself.
   sample->data[loop_start + loop_length] = sample->data[loop_start];
}

static void tempo_at_least_32(struct module *m)
{
   // The replayer's tick buffer holds a tick of tempo 32 at most.
   if (m->default_tempo > 0 && m->default_tempo < 32)
      m->default_tempo = 32;
}

static struct module *module_new(void)
{
   struct module *m = (struct module *)calloc(1, sizeof(*m));
   if (m)
   {
      // Defaults for what a format does not store: XM keeps all three, S3M replaces the volume and
      // gain, MOD may change the rate and gain.
      m->default_gvol = 64;
      m->c2_rate = 8363;
      m->gain = 64;
   }
   return m;
}

// The instrument array with its empty entry 0; each instrument has one
// zeroed sample until its loader gives it more.
static bool alloc_instruments(struct module *m, int count)
{
   // Stored before the allocations so that module_dispose knows how many entries to walk if one
   // fails midway.
   m->num_instruments = count;
   m->instruments = (module_instrument *)calloc((size_t)count + 1, sizeof(module_instrument));
   if (!m->instruments)
      return false;
   for (int i = 0; i <= count; i++)
   {
      module_instrument *ins = &m->instruments[i];
      ins->num_samples = 1;
      ins->samples = (module_sample *)calloc(1, sizeof(module_sample));
      if (!ins->samples || !sample_alloc(&ins->samples[0], 0))
         return false;
   }
   return true;
}

static bool alloc_patterns(struct module *m, int count)
{
   m->num_patterns = count;
   // Asks for at least one entry, because calloc may answer NULL for size 0 and that would look
   // like a lack of memory.
   m->patterns = (module_pattern *)calloc(count > 0 ? count : 1, sizeof(module_pattern));
   return m->patterns != NULL;
}

static uint8_t *pattern_alloc(module_pattern *pattern, int channels, int rows)
{
   pattern->num_channels = channels;
   pattern->num_rows = rows;
   // The extra byte keeps the size above 0 for a module without channels. Zeroed notes are empty,
   // so decoders only write the ones they find.
   pattern->data = (uint8_t *)calloc((size_t)rows * channels * MODULE_NOTE_BYTES + 1, 1);
   return pattern->data;
}

static bool alloc_channels_and_sequence(struct module *m, int channels, int sequence_len)
{
   m->num_channels = channels;
   m->sequence_len = sequence_len;
   m->default_panning = (uint8_t *)calloc(channels > 0 ? channels : 1, 1);
   m->sequence = (uint8_t *)calloc(sequence_len > 0 ? sequence_len : 1, 1);
   return m->default_panning && m->sequence;
}

// XM

static void xm_envelope(module_envelope *env, const module_reader *in, uint64_t points, unsigned count, uint64_t marks,
                        unsigned type, bool delta_ticks)
{
   // A point count above 12 is taken as damaged and leaves the envelope without points, hence
   // disabled below.
   env->num_points = count > 12 ? 0 : (int)count;
   for (int i = 0; i < 12; i++)
   {
      int tick = (int)read_u16le(in, points + 4 * i);
      // Some files store each tick as the distance from the previous point: 0, 10, 5 become 0, 10,
      // 15. That requires going through the points in order.
      if (delta_ticks && i > 0)
         tick += env->points_tick[i - 1];
      env->points_tick[i] = tick;
      // Envelope levels are 0..64; more would overflow the mix.
      env->points_ampl[i] = std::min<int>(read_u16le(in, points + 4 * i + 2), 64);
   }
   // The file gives the sustain and loop marks as point numbers; they are kept as ticks.
   env->sustain_tick = env->points_tick[read_u8(in, marks) & 0x0F];
   env->loop_start_tick = env->points_tick[read_u8(in, marks + 1) & 0x0F];
   env->loop_end_tick = env->points_tick[read_u8(in, marks + 2) & 0x0F];
   env->enabled = (type & 1) && env->num_points > 0;
   env->sustain = (type & 2) != 0;
   env->looped = (type & 4) != 0;
}

// The packed notes of one pattern, read inside its packed data only: past
// it every note is empty (a pattern of packed size 0 is an empty one).
static void xm_unpack(uint8_t *out, const module_reader *in, uint64_t at, uint64_t size, int rows, int file_channels,
                      int channels)
{
   // A reader over just this pattern's bytes, clipped to the file, so a wrong packed size cannot
   // pull in notes from the next pattern.
   module_reader packed = {in->data + std::min(at, in->length), std::min(size, bytes_left(in, at))};
   uint64_t pos = 0;
   for (int row = 0; row < rows && pos < packed.length; row++)
      for (int c = 0; c < file_channels && pos < packed.length; c++)
      {
         uint8_t note[MODULE_NOTE_BYTES] = {};
         // With bit 7 set, bits 0..4 tell which fields follow: 0x83 0x31 0x02 is key 0x31 and
         // instrument 2, the rest 0. Without it this byte is already the key of a full note, so
         // pos stays on it and all five fields are read.
         unsigned flags = read_u8(&packed, pos);
         if (flags & 0x80)
            pos++;
         else
            flags = 0x1F;
         for (int b = 0; b < MODULE_NOTE_BYTES; b++)
            if (flags & (1 << b))
               note[b] = (uint8_t)read_u8(&packed, pos++);
         // Effects from 64 up are dropped with their parameter; S3M effects are stored from 0x81
         // on, so the two cannot be confused.
         if (note[3] >= 64)
            note[3] = note[4] = 0;
         // Channels beyond the kept ones are still decoded, because skipping them would leave pos
         // in the wrong place for the next row.
         if (c < channels)
            memcpy(out + ((size_t)row * channels + c) * MODULE_NOTE_BYTES, note, MODULE_NOTE_BYTES);
      }
}

// One sample's data, starting at `at`; claimed is the header's byte count.
static bool xm_sample_data(module_sample *sample, const module_reader *in, uint64_t at, uint64_t claimed,
                           uint64_t loop_start, uint64_t loop_length, unsigned type)
{
   // The header counts sample length and loop points in bytes; for 16-bit data they are halved
   // into samples.
   bool wide = (type & 0x10) != 0;
   int length = samples_held(in, at, wide ? claimed / 2 : claimed, wide ? 2 : 1);
   if (wide)
   {
      loop_start /= 2;
      loop_length /= 2;
   }
   // Replaces the empty sample that every entry is given beforehand.
   free(sample->data);
   if (!sample_alloc(sample, length))
      return false;
   // Stored as differences.
   uint16_t sum = 0;
   for (int i = 0; i < length; i++)
   {
      uint16_t delta = wide ? (uint16_t)read_u16le(in, at + 2 * (uint64_t)i) : (uint16_t)(read_u8(in, at + i) << 8);
      // The sum wraps at 16 bits by design: 8-bit differences 0x10, 0xF0 give 0x1000 and then
      // 0x0000.
      sum = (uint16_t)(sum + delta);
      sample->data[i] = (int16_t)sum;
   }
   unsigned loop = type & 3;
   if (loop == 0)
      loop_length = 0;
   sample_set_loop(sample, length, (int64_t)std::min<uint64_t>(loop_start, MAX_SAMPLE_LENGTH),
                   (int64_t)std::min<uint64_t>(loop_length, MAX_SAMPLE_LENGTH));
   if (loop == 2 && sample->loop_length > 0)
   {
      // Ping-pong: the loop is played forward, then reversed once.
      int start = sample->loop_start, span = sample->loop_length;
      // Sized for the lead-in, both directions and the extra sample; data behind the loop is
      // dropped. If realloc fails the old block still belongs to the sample and is freed with the
      // module.
      int16_t *data = (int16_t *)realloc(sample->data, ((size_t)start + 2 * (size_t)span + 1) * sizeof(int16_t));
      if (!data)
         return false;
      // A loop of A B C becomes A B C C B A, so it can be played as a plain forward loop of twice
      // the length. The extra sample is then set again, since its old place now lies inside the
      // loop.
      for (int i = 0; i < span; i++)
         data[start + span + i] = data[start + span - 1 - i];
      data[start + 2 * span] = data[start];
      sample->data = data;
      sample->loop_length = 2 * span;
   }
   return true;
}

// The instrument at `at`; answers the offset after its sample data, or 0
// when memory ran out.
static uint64_t xm_instrument(module_instrument *ins, const module_reader *in, uint64_t at, bool delta_ticks)
{
   // The stored header size, not the number of bytes read here, leads to the next part, so headers
   // of differing sizes are followed correctly.
   uint64_t header = read_u32le(in, at);
   copy_text(ins->name, in, at + 4, 22);
   if (header < 29)
      return at + header;
   // An instrument without samples keeps the single empty one from alloc_instruments.
   unsigned count = read_u16le(in, at + 27);
   if (count == 0)
      return at + header;
   for (int k = 1; k <= MODULE_MAX_KEY; k++)
      ins->key_to_sample[k] = (uint8_t)read_u8(in, at + 33 + k - 1);
   xm_envelope(&ins->vol_env, in, at + 129, read_u8(in, at + 225), at + 227, read_u8(in, at + 233), delta_ticks);
   xm_envelope(&ins->pan_env, in, at + 177, read_u8(in, at + 226), at + 230, read_u8(in, at + 234), delta_ticks);
   ins->vib_type = (int)read_u8(in, at + 235);
   ins->vib_sweep = (int)read_u8(in, at + 236);
   ins->vib_depth = (int)read_u8(in, at + 237);
   ins->vib_rate = (int)read_u8(in, at + 238);
   ins->volume_fade_out = (int)read_u16le(in, at + 239);

   int kept = cap(count, MAX_SAMPLES);
   module_sample *samples = (module_sample *)realloc(ins->samples, kept * sizeof(module_sample));
   if (!samples)
      return 0;
   // Entry 0 keeps its allocated sample. The new entries are cleared before num_samples counts
   // them, so a failure in the loop below leaves NULL pointers and no stray ones to free.
   memset(samples + 1, 0, (kept - 1) * sizeof(module_sample));
   ins->samples = samples;
   ins->num_samples = kept;
   for (int s = 1; s < kept; s++)
      if (!sample_alloc(&samples[s], 0))
         return 0;

   uint64_t headers = at + header;
   // Sample data starts after all the headers, so the file's own count is used here and not the
   // capped one.
   uint64_t data = headers + 40 * (uint64_t)count;
   for (unsigned s = 0; s < count; s++)
   {
      uint64_t h = headers + 40 * (uint64_t)s;
      uint64_t length = read_u32le(in, h);
      if (s < (unsigned)kept)
      {
         module_sample *sample = &samples[s];
         sample->volume = (int)read_u8(in, h + 12);
         sample->fine_tune = (int8_t)read_u8(in, h + 13);
         // Moves the stored 0..255 to 1..256, which leaves 0 for samples without a panning of
         // their own, as the S3M and MOD loaders produce.
         sample->panning = (int)read_u8(in, h + 15) + 1;
         sample->relative_note = (int8_t)read_u8(in, h + 16);
         copy_text(sample->name, in, h + 18, 22);
         if (!xm_sample_data(sample, in, data, length, read_u32le(in, h + 4), read_u32le(in, h + 8),
                             read_u8(in, h + 14)))
            return 0;
      }
      // Advances by the claimed length even for samples that were cut or not kept, as the next one
      // is placed by it.
      data += length;
   }
   return data;
}

static struct module *xm_load(struct module *m, const module_reader *in, char *error)
{
   // Error texts are copied without a size, so the caller's buffer must hold MODULE_ERROR_SIZE
   // bytes. When memory runs out the text stays empty.
   if (in->length < 60 || read_u16le(in, 58) != 0x0104)
   {
      strcpy(error, error_xm_version);
      return NULL;
   }
   copy_text(m->name, in, 17, 20);
   bool delta_ticks = bytes_equal(in, 38, "DigiBooster Pro");
   uint64_t at = 60 + (uint64_t)read_u32le(in, 60);
   m->restart_pos = (int)read_u16le(in, 66);
   unsigned file_channels = read_u16le(in, 68);
   int patterns = cap(read_u16le(in, 70), MAX_PATTERNS);
   m->linear_periods = read_u16le(in, 74) & 1;
   m->default_speed = (int)read_u16le(in, 76);
   m->default_tempo = (int)read_u16le(in, 78);
   if (!alloc_channels_and_sequence(m, cap(file_channels, MAX_CHANNELS), cap(read_u16le(in, 64), MAX_SEQUENCE)))
      return NULL;
   memset(m->default_panning, 128, m->num_channels);
   for (int i = 0; i < m->sequence_len; i++)
   {
      // An entry naming a pattern the file does not have plays pattern 0 instead.
      unsigned entry = read_u8(in, 80 + i);
      m->sequence[i] = (uint8_t)(entry < (unsigned)patterns ? entry : 0);
   }

   if (!alloc_patterns(m, patterns))
      return NULL;
   for (int p = 0; p < patterns; p++)
   {
      if (read_u8(in, at + 4) != 0)
      {
         strcpy(error, error_xm_packing);
         return NULL;
      }
      unsigned rows = read_u16le(in, at + 5);
      uint64_t packed = read_u16le(in, at + 7);
      uint64_t data = at + read_u32le(in, at);
      // A row count of 0 becomes 1, so every pattern has at least one row.
      uint8_t *notes = pattern_alloc(&m->patterns[p], m->num_channels, rows == 0 ? 1 : cap(rows, MAX_ROWS));
      if (!notes)
         return NULL;
      xm_unpack(notes, in, data, packed, m->patterns[p].num_rows, (int)file_channels, m->num_channels);
      // The next pattern header is found through the stored sizes, however many bytes xm_unpack
      // really used.
      at = data + packed;
   }

   if (!alloc_instruments(m, cap(read_u16le(in, 72), MAX_INSTRUMENTS)))
      return NULL;
   for (int i = 1; i <= m->num_instruments; i++)
      if ((at = xm_instrument(&m->instruments[i], in, at, delta_ticks)) == 0)
         return NULL;
   return m;
}

// S3M

// The instrument at `at`: one sample, with data only for a sampled one.
static bool s3m_instrument(module_instrument *ins, const module_reader *in, uint64_t at, bool unsigned_samples,
                           char *error)
{
   module_sample *sample = &ins->samples[0];
   copy_text(ins->name, in, at + 48, 28);
   memcpy(sample->name, ins->name, sizeof(sample->name));
   // Other instrument types keep their name and the empty sample, and are not an error.
   if (read_u8(in, at) != 1 || !bytes_equal(in, at + 76, "SC"))
      return true;
   if (read_u8(in, at + 30) != 0)
   {
      strcpy(error, error_s3m_packed);
      return false;
   }
   // The address is 24 bits in units of 16 bytes, high byte first and then a little-endian word:
   // 0x01 and 0x0200 give 0x010200 x 16 = 0x102000.
   uint64_t data = ((uint64_t)read_u8(in, at + 13) << 16 | read_u16le(in, at + 14)) * 16;
   unsigned flags = read_u8(in, at + 31);
   bool wide = (flags & 4) != 0;
   int length = samples_held(in, data, read_u32le(in, at + 16), wide ? 2 : 1);
   int64_t loop_start = read_u32le(in, at + 20), loop_end = read_u32le(in, at + 24);
   sample->volume = (int)read_u8(in, at + 28);
   uint32_t c2_speed = read_u32le(in, at + 32);
   // The distance from 8363 Hz in semitones with 15 fractional bits. The rate is limited first, as
   // a larger one would turn negative in an int.
   int t = (log_2((int)std::min<uint32_t>(c2_speed, INT32_MAX)) - log_2(8363)) * 12;
   // Splits t into whole semitones, rounded down, and 1/128 steps that are never negative: half a
   // semitone down is -16384, which gives -1 and 64.
   sample->relative_note = t >> 15;
   sample->fine_tune = (t >> 8) & 0x7F;

   free(sample->data);
   if (!sample_alloc(sample, length))
      return false;
   if (wide)
      read_samples_16(sample->data, in, data, length);
   else
      read_samples_8(sample->data, in, data, length);
   // Moves unsigned data to signed by flipping the top bit: the middle value 0x80 was read as
   // -32768 and becomes 0.
   if (unsigned_samples)
      for (int i = 0; i < length; i++)
         sample->data[i] = (int16_t)(uint16_t)(sample->data[i] - 0x8000);
   // The file stores the loop's end, not its length. An end past the data is pulled back, and a
   // start behind it gives a negative length, which means no loop.
   int64_t loop_length = std::min<int64_t>(loop_end, length) - loop_start;
   sample_set_loop(sample, length, loop_start, (flags & 1) ? loop_length : 0);
   return true;
}

static void s3m_pattern(uint8_t *out, const module_reader *in, uint64_t at, const int *channel_map, int channels)
{
   // A 0 byte ends each row. Since reads past the file also give 0, cut data simply leaves the
   // remaining rows empty.
   for (int row = 0; row < 64; row++)
      for (unsigned entry; (entry = read_u8(in, at++)) != 0;)
      {
         // Bits 0..4 of entry are the file's channel; bits 5, 6 and 7 announce key with
         // instrument, volume, and effect. Each announced field must be read even if its value is
         // dropped, to stay in step.
         uint8_t note[MODULE_NOTE_BYTES] = {};
         if (entry & 0x20)
         {
            unsigned key = read_u8(in, at++);
            // The high digit is the octave and the low one the semitone, counted from 1: 0x42
            // gives 2 + 4 x 12 + 1 = 51. 255 means no key and becomes 0, while 254 is kept as it
            // is.
            note[0] = (uint8_t)(key < 254 ? (key & 0x0F) + (key >> 4) * 12 + 1 : key == 255 ? 0 : 254);
            note[1] = (uint8_t)read_u8(in, at++);
         }
         if (entry & 0x40)
         {
            unsigned volume = read_u8(in, at++) & 0x7F;
            // Volumes 0..64 are stored as 16..80, so that volume 0 differs from no volume at all.
            note[2] = (uint8_t)(volume > 64 ? 0 : volume + 16);
         }
         if (entry & 0x80)
         {
            unsigned effect = read_u8(in, at++), parameter = read_u8(in, at++);
            if (effect >= 1 && effect <= 63)
            {
               // Offset by 0x80 to keep S3M effects apart from the XM and MOD numbers, which stay
               // below 64.
               note[3] = (uint8_t)(0x80 + effect);
               note[4] = (uint8_t)parameter;
            }
         }
         int channel = channel_map[entry & 0x1F];
         if (channel >= 0 && channel < channels)
            memcpy(out + ((size_t)row * channels + channel) * MODULE_NOTE_BYTES, note, MODULE_NOTE_BYTES);
      }
}

static struct module *s3m_load(struct module *m, const module_reader *in, char *error)
{
   if (!bytes_equal(in, 44, "SCRM"))
   {
      strcpy(error, error_s3m);
      return NULL;
   }
   copy_text(m->name, in, 0, 28);
   unsigned sequence_len = read_u16le(in, 32), instruments = read_u16le(in, 34), patterns = read_u16le(in, 36);
   m->fast_vol_slides = (read_u8(in, 38) & 0x40) || read_u16le(in, 40) == 0x1300;
   bool unsigned_samples = read_u16le(in, 42) != 1;
   m->default_gvol = std::min<int>(read_u8(in, 48), 64);
   m->default_speed = (int)read_u8(in, 49);
   m->default_tempo = (int)read_u8(in, 50);
   m->gain = (int)(read_u8(in, 51) & 0x7F);
   bool stereo = (read_u8(in, 51) & 0x80) != 0;
   bool default_panning = read_u8(in, 53) == 252;

   int channel_map[32];
   int channels = 0;
   // Used channels are numbered without gaps: settings 0, 255, 8 map to 0, -1, 1. Notes of a
   // channel mapped to -1 are decoded but not stored.
   for (int i = 0; i < 32; i++)
      channel_map[i] = read_u8(in, 64 + i) < 16 ? channels++ : -1;
   if (!alloc_channels_and_sequence(m, channels, cap(sequence_len, MAX_SEQUENCE)))
      return NULL;
   for (int i = 0; i < m->sequence_len; i++)
      m->sequence[i] = (uint8_t)read_u8(in, 96 + i);
   // The tables follow one another, so their offsets come from the file's own counts; the capped
   // ones would miss the later tables.
   uint64_t instrument_pointers = 96 + (uint64_t)sequence_len;
   uint64_t pattern_pointers = instrument_pointers + 2 * (uint64_t)instruments;
   uint64_t panning_table = pattern_pointers + 2 * (uint64_t)patterns;
   for (int i = 0; i < 32; i++)
   {
      int channel = channel_map[i];
      if (channel < 0)
         continue;
      unsigned setting = read_u8(in, 64 + i);
      // Settings 0..7 are left and 8..15 right. The 0..15 scale is then widened by 17, so left is
      // 51, right 204 and mono 119. The optional table overrides this only for entries with bit
      // 0x20 set.
      int panning = !stereo ? 7 : setting > 7 ? 12 : 3;
      unsigned stored = read_u8(in, panning_table + i);
      if (default_panning && (stored & 0x20))
         panning = (int)(stored & 0x0F);
      m->default_panning[channel] = (uint8_t)(panning * 17);
   }

   if (!alloc_instruments(m, cap(instruments, MAX_INSTRUMENTS)))
      return NULL;
   for (int i = 1; i <= m->num_instruments; i++)
   {
      uint64_t at = (uint64_t)read_u16le(in, instrument_pointers + 2 * (i - 1)) * 16;
      if (!s3m_instrument(&m->instruments[i], in, at, unsigned_samples, error))
         return NULL;
   }
   if (!alloc_patterns(m, cap(patterns, MAX_PATTERNS)))
      return NULL;
   for (int p = 0; p < m->num_patterns; p++)
   {
      uint8_t *notes = pattern_alloc(&m->patterns[p], channels, 64);
      if (!notes)
         return NULL;
      // Pointer 0 stands for an empty pattern, not one read from the header.
      uint64_t pointer = read_u16le(in, pattern_pointers + 2 * p);
      // Pointers count in units of 16 bytes; the packed rows begin two bytes after that address.
      if (pointer != 0)
         s3m_pattern(notes, in, pointer * 16 + 2, channel_map, channels);
   }
   return m;
}

// MOD

static int mod_key(unsigned period)
{
   // 0 means no note. The caller passes four times the stored period, so this accepts stored
   // periods 28..1712.
   if (period < 112 || period > 6848)
      return 0;
   // Twelve keys per halving of the period, rounded to the nearest: a stored period of 428 arrives
   // as 1712, about 4.083 octaves below 29021, and gives key 49.
   return (-12 * log_2((int)(period * 32768 / 29021)) + 16384) >> 15;
}

static struct module *mod_load(struct module *m, const module_reader *in, char *error)
{
   unsigned a = read_u8(in, 1082), b = read_u8(in, 1083);
   int channels;
   if (in->length < 1084)
      channels = -1;
   else if (a == 'C' && b == 'H')
      channels = ((int)read_u8(in, 1080) - '0') * 10 + ((int)read_u8(in, 1081) - '0');
   else if (a == 'H' && b == 'N')
      channels = (int)read_u8(in, 1080) - '0';
   else if ((a == 'K' && (b == '.' || b == '!')) || (a == 'T' && b == '4'))
   {
      channels = 4;
      m->c2_rate = 8287;
   }
   else
      channels = -1;
   if (channels < 0)
   {
      strcpy(error, error_mod);
      return NULL;
   }
   // The rate tells which kind of tag was met: the plain four-channel ones keep the default gain
   // of 64.
   if (m->c2_rate != 8287)
      m->gain = 32;
   channels = std::min<int>(channels, MAX_CHANNELS);

   copy_text(m->name, in, 0, 20);
   int sequence_len = (int)(read_u8(in, 950) & 0x7F);
   if (!alloc_channels_and_sequence(m, channels, sequence_len))
      return NULL;
   m->restart_pos = (int)(read_u8(in, 951) & 0x7F);
   if (m->restart_pos >= sequence_len)
      m->restart_pos = 0;
   int patterns = 0;
   for (int i = 0; i < 128; i++)
   {
      int entry = (int)(read_u8(in, 952 + i) & 0x7F);
      if (i < sequence_len)
         m->sequence[i] = (uint8_t)entry;
      // Entries behind the sequence's end count as well, because the sample data starts after the
      // last stored pattern, played or not.
      patterns = std::max(patterns, entry + 1);
   }
   m->default_speed = 6;
   m->default_tempo = 125;
   // Repeats left, right, right, left over each group of four channels.
   for (int c = 0; c < channels; c++)
      m->default_panning[c] = (c & 3) == 1 || (c & 3) == 2 ? 204 : 51;

   if (!alloc_patterns(m, patterns))
      return NULL;
   uint64_t at = 1084;
   for (int p = 0; p < patterns; p++)
   {
      uint8_t *notes = pattern_alloc(&m->patterns[p], channels, 64);
      if (!notes)
         return NULL;
      for (int n = 0; n < 64 * channels; n++, at += 4, notes += MODULE_NOTE_BYTES)
      {
         unsigned b0 = read_u8(in, at), b1 = read_u8(in, at + 1), b2 = read_u8(in, at + 2), b3 = read_u8(in, at + 3);
         unsigned effect = b2 & 0x0F;
         notes[0] = (uint8_t)mod_key(((b0 & 0x0F) << 8 | b1) * 4);
         // The instrument number is split, with bit 4 in the first byte and the low four bits in
         // the third.
         notes[1] = (uint8_t)((b0 & 0x10) | b2 >> 4);
         // Slides and arpeggio with parameter 0 do nothing and are cleared. Effects 5 and 6 add a
         // volume slide to tone portamento and vibrato; with nothing to slide they become plain 3
         // and 4.
         if (b3 == 0 && (effect == 0 || effect == 1 || effect == 2 || effect == 10))
            effect = 0;
         else if (b3 == 0 && (effect == 5 || effect == 6))
            effect -= 2;
         // Panning commands of 4-channel modules were something else.
         if (effect == 8 && channels == 4)
            effect = b3 = 0;
         notes[3] = (uint8_t)effect;
         notes[4] = (uint8_t)b3;
      }
   }

   // Must follow the pattern loop, which leaves at on the first byte of sample data.
   if (!alloc_instruments(m, 31))
      return NULL;
   for (int i = 1; i <= 31; i++)
   {
      module_instrument *ins = &m->instruments[i];
      module_sample *sample = &ins->samples[0];
      uint64_t h = 20 + 30 * (uint64_t)(i - 1);
      copy_text(ins->name, in, h, 22);
      memcpy(sample->name, ins->name, sizeof(sample->name));
      // Lengths and loop points are stored in 16-bit words, hence the doubling to bytes.
      uint64_t claimed = 2 * (uint64_t)read_u16be(in, h + 22);
      int fine = (int)(read_u8(in, h + 24) & 0x0F);
      // A signed four-bit value in eighths of a semitone, brought to 1/128 steps: 15 means -1 and
      // becomes -16.
      sample->fine_tune = (fine >= 8 ? fine - 16 : fine) * 16;
      sample->volume = std::min<int>(read_u8(in, h + 25) & 0x7F, 64);
      int64_t loop_start = 2 * (int64_t)read_u16be(in, h + 26), loop_length = 2 * (int64_t)read_u16be(in, h + 28);
      int length = samples_held(in, at, claimed, 1);
      free(sample->data);
      if (!sample_alloc(sample, length))
         return NULL;
      read_samples_8(sample->data, in, at, length);
      loop_length = std::min<int64_t>(loop_length, length - loop_start);
      // A loop of a single word, two bytes, is how these files mark a sample that does not loop.
      sample_set_loop(sample, length, loop_start, loop_length > 3 ? loop_length : 0);
      at += claimed;
   }
   return m;
}

// One usable entry is enough; S3M and MOD sequences may hold others that name no pattern.
static bool sequence_names_a_pattern(const struct module *m)
{
   for (int i = 0; i < m->sequence_len; i++)
      if (m->sequence[i] < m->num_patterns)
         return true;
   return false;
}

struct module *module_load(const uint8_t *data, size_t length, char *error)
{
   char scratch[MODULE_ERROR_SIZE];
   if (!error)
      error = scratch;
   // NULL data is treated as an empty file, which ends in the MOD loader's error.
   module_reader in = {data, data ? (uint64_t)length : 0};
   error[0] = 0;
   struct module *m = module_new();
   if (!m)
      return NULL;
   struct module *loaded;
   // MOD comes last because its tag sits deep in the file and its loader rejects whatever it does
   // not know.
   if (bytes_equal(&in, 0, "Extended Module:"))
      loaded = xm_load(m, &in, error);
   else if (bytes_equal(&in, 44, "SCRM"))
      loaded = s3m_load(m, &in, error);
   else
      loaded = mod_load(m, &in, error);
   if (loaded && !sequence_names_a_pattern(loaded))
   {
      // Nothing to play: the replayer would look for a pattern for ever.
      strcpy(error, error_no_pattern);
      loaded = NULL;
   }
   if (!loaded)
   {
      // Frees through m, since loaded is NULL by now in every failing case.
      module_dispose(m);
      return NULL;
   }
   tempo_at_least_32(m);
   return m;
}

void module_dispose(struct module *m)
{
   if (!m)
      return;
   if (m->patterns)
      for (int p = 0; p < m->num_patterns; p++)
         free(m->patterns[p].data);
   // Runs to num_instruments inclusive because of the empty entry 0. An instrument whose samples
   // were never allocated is passed over.
   if (m->instruments)
      for (int i = 0; i <= m->num_instruments; i++)
      {
         module_instrument *ins = &m->instruments[i];
         if (ins->samples)
            for (int s = 0; s < ins->num_samples; s++)
               free(ins->samples[s].data);
         free(ins->samples);
      }
   free(m->patterns);
   free(m->instruments);
   free(m->default_panning);
   free(m->sequence);
   free(m);
}
