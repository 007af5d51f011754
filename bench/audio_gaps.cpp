// Counts the gaps in recordings of the test core's tones (s16le stereo at
// 48 kHz), for bench/audio_gaps.sh: one line per file given, "GAPS
// SECONDS", the gaps of more than 3 ms inside the tone and how long it
// sounded.

#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "tests/audio/tone_analysis.h"

int main(int argc, char **argv)
{
   const double rate = 48000.0;
   for (int i = 1; i < argc; i++)
   {
      std::vector<int16_t> pcm;
      if (!tone_read_recording(argv[i], &pcm))
      {
         fprintf(stderr, "audio_gaps: cannot read %s\n", argv[i]);
         return 1;
      }
      tone_span span = tone_loud_span(pcm.data(), pcm.size() / 2, 0);
      std::vector<tone_gap> gaps = tone_gaps(pcm.data(), span, 0, (size_t)(0.003 * rate));
      printf("%zu %.3f\n", gaps.size(), span.found ? (double)(span.last - span.first) / rate : 0.0);
   }
   return 0;
}
