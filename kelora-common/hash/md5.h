#ifndef KELORA_COMMON_HASH_MD5_H
#define KELORA_COMMON_HASH_MD5_H

#include <stddef.h>
#include <stdint.h>

// The MD5 digest of RFC 1321, fed in chunks. md5_init (or setting a, b, c, d
// to the RFC's initial values and both counts to 0) starts a context.
struct md5_context
{
   uint32_t lo; // low 29 bits of the byte count
   uint32_t hi; // byte count / 2^29
   uint32_t a, b, c, d;
   uint8_t buffer[64]; // bytes of a block not yet complete
   uint32_t block[16]; // the current block as little-endian words
};

void md5_init(md5_context *ctx);

void md5_update(md5_context *ctx, const void *data, size_t length);

// Writes the 16 digest bytes and clears the whole context.
void md5_final(uint8_t result[16], md5_context *ctx);

// The compression function over length / 64 consecutive blocks (length a
// multiple of 64); returns the position after the last block.
const void *md5_transform(md5_context *ctx, const void *data, size_t length);

#endif
