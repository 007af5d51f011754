#ifndef KELORA_COMMON_ENCODINGS_BYTE_ORDER_H
#define KELORA_COMMON_ENCODINGS_BYTE_ORDER_H

#include <stdint.h>

// The host is little-endian, so one swap converts between host and
// big-endian order in both directions.
static inline uint64_t swap_be64(uint64_t value)
{
   return __builtin_bswap64(value);
}

#endif
