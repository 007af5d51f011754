// CRC-32 throughput: the table-driven crc32_update against zlib's crc32 on
// the same buffer (content loading hashes whole games).
#include "kelora-common/encodings/crc32.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <vector>

// Hashes one 64 MiB buffer eight times with each function and times the two loops apart. Each
// round starts again from 0, so both end with the CRC of a single buffer, and the exit code is 1
// when they differ.
int main()
{
   const size_t size = 64u << 20;
   const int rounds = 8;
   std::vector<unsigned char> data(size);
   // The multiplication scatters the index over the byte values: i = 1 gives 2654435761 >> 13 =
   // 324027, whose low byte is 187.
   for (size_t i = 0; i < size; i++)
      data[i] = (unsigned char)(i * 2654435761u >> 13);

   using clock = std::chrono::steady_clock;
   uint32_t ours = 0;
   auto t0 = clock::now();
   for (int r = 0; r < rounds; r++)
      ours = crc32_update(0, data.data(), data.size());
   auto t1 = clock::now();
   uLong theirs = 0;
   for (int r = 0; r < rounds; r++)
      theirs = crc32(0L, data.data(), (uInt)data.size());
   auto t2 = clock::now();

   double mib = (double)size * rounds / (1 << 20);
   double ours_s = std::chrono::duration<double>(t1 - t0).count();
   double theirs_s = std::chrono::duration<double>(t2 - t1).count();
   printf("crc32_update: %8.0f MiB/s (crc %08x)\n", mib / ours_s, (unsigned)ours);
   printf("zlib crc32:   %8.0f MiB/s (crc %08x)\n", mib / theirs_s, (unsigned)theirs);
   return ours == theirs ? 0 : 1;
}
