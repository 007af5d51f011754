#ifndef KELORA_COMMON_HASH_SHA256_H
#define KELORA_COMMON_HASH_SHA256_H

#include <stddef.h>

// SHA-256 (FIPS 180) of the bytes in one call, written as 64 lower-case
// hexadecimal digits and a terminating 0: result holds at least 65 bytes.
void sha256_hex(char *result, const void *data, size_t length);

#endif
