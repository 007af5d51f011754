#include "kelora-common/encodings/crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> make_crc32_table()
{
   std::array<uint32_t, 256> table{};
   for (uint32_t n = 0; n < 256; n++)
   {
      uint32_t c = n;
      for (int k = 0; k < 8; k++)
         c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
   }
   return table;
}

constexpr std::array<uint32_t, 256> crc32_table = make_crc32_table();

}

uint32_t crc32_update(uint32_t crc, const void *data, size_t length)
{
   const uint8_t *p = (const uint8_t *)data;
   if (length == 0)
      return crc;
   crc = ~crc;
   while (length--)
      crc = crc32_table[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
   return ~crc;
}
