/*
 * Measures a recording file and reads its samples from a byte offset to the current end, so a size
 * taken earlier can serve as the start of a later read.
 */
#include "tests/vantoro/sink_recording.h"

#include <windows.h>

#include <stdio.h>

uint64_t sink_recording_size(const char *path)
{
   WIN32_FILE_ATTRIBUTE_DATA data;
   if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
      return 0;
   return ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

std::vector<int16_t> sink_recording_since(const char *path, uint64_t from)
{
   std::vector<int16_t> pcm;
   FILE *file = fopen(path, "rb");
   if (!file)
      return pcm;
   // A stereo frame is four bytes, so clearing the low two bits keeps left and right in step: from
   // 10 becomes 8.
   if (_fseeki64(file, (int64_t)(from & ~(uint64_t)3), SEEK_SET) == 0)
   {
      int16_t block[8192];
      for (size_t got; (got = fread(block, sizeof(int16_t), 8192, file)) > 0;)
         pcm.insert(pcm.end(), block, block + got);
   }
   fclose(file);
   return pcm;
}
