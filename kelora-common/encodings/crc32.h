#ifndef KELORA_COMMON_ENCODINGS_CRC32_H
#define KELORA_COMMON_ENCODINGS_CRC32_H

#include <stddef.h>
#include <stdint.h>

// CRC-32 of the IEEE 802.3 polynomial (the checksum of zip and PNG). Start
// from 0; pass a previous result to continue over several pieces.
uint32_t crc32_update(uint32_t crc, const void *data, size_t length);

#endif
