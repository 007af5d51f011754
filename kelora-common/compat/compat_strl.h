#ifndef KELORA_COMMON_COMPAT_COMPAT_STRL_H
#define KELORA_COMMON_COMPAT_COMPAT_STRL_H

#include <stddef.h>

// Bounded copy into a fixed buffer: at most size - 1 bytes and always a
// terminator when size is not 0. Returns the length of src, so a result of
// size or more means the copy was cut.
size_t strlcpy(char *dst, const char *src, size_t size);

// Appends src behind the text already in dst, by the rule of strlcpy on the
// room that is left. Returns the length of dst (measured in full) plus the
// length of src; nothing is appended when dst already fills size.
size_t strlcat(char *dst, const char *src, size_t size);

#endif
