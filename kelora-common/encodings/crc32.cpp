#include "kelora-common/encodings/crc32.h"

#include <zlib.h>

// zlib's routine computes the same reflected CRC-32 several times faster
// than a byte-wise table walk: whole games are hashed when they load. Its
// length is 32-bit, so long buffers go in pieces.
uint32_t crc32_update(uint32_t crc, const void *data, size_t length)
{
   const Bytef *p = (const Bytef *)data;
   while (length > 0)
   {
      uInt chunk = length > 0x40000000u ? 0x40000000u : (uInt)length;
      crc = (uint32_t)::crc32(crc, p, chunk);
      p += chunk;
      length -= chunk;
   }
   return crc;
}
