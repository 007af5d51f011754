#ifndef KELORA_COMMON_FORMATS_WAV_KWAV_H
#define KELORA_COMMON_FORMATS_WAV_KWAV_H

#include <stddef.h>
#include <stdint.h>

// A canonical PCM RIFF/WAVE file held in memory: the 44-byte header with
// nothing between "fmt " and "data", 8 or 16 bits per sample. The mixer's
// sound streams read their WAV files through it.

struct wav_data
{
   uint32_t bits_per_sample; // 8 or 16
   uint32_t num_channels;    // at least 1
   uint32_t sample_rate;
   // Frames: data size x 8 / bits per sample / channels, worked out in 64
   // bits (the product passes 32 bits from a data size of 512 MiB).
   uint64_t num_samples;
   uint32_t subchunk2_size; // bytes of sample data
   // subchunk2_size bytes as stored: 8-bit unsigned or 16-bit signed
   // little-endian, channels interleaved; released with free() by the
   // caller.
   void *samples;
};

enum
{
   WAV_HEADER_SIZE = 44
};

// 1 when the whole file was read into out, -1 on any mismatch (then out
// holds no buffer).
int wav_parse(struct wav_data *out, const void *bytes, size_t length);

#endif
