#ifndef KELORA_COMMON_COMPAT_POSIX_STRING_H
#define KELORA_COMMON_COMPAT_POSIX_STRING_H

// The runtime's <string.h> declares its own strcasecmp (an inline around
// _stricmp, which folds with the locale and compares unsigned bytes),
// strtok_r and strdup. It is included first, so that its include guard
// keeps any later <string.h> or <cstring> from seeing the names below,
// which send every caller to the versions of this module.
#include <string.h>

// Compares ignoring the case of the ASCII letters only. Bytes count as
// signed, so every byte of a non-ASCII UTF-8 character orders before all
// ASCII bytes: stored sort orders rely on this.
int compat_strcasecmp(const char *a, const char *b);

// Re-entrant tokenizer; never returns an empty token. NULL when delimiters
// is NULL.
char *compat_strtok_r(char *text, const char *delimiters, char **save);

// A copy of s (not NULL) from malloc, or NULL when allocation fails.
char *compat_strdup(const char *s);

// Unoptimised builds get strcasecmp from <string.h> as a macro for _stricmp.
#undef strcasecmp
#undef strtok_r
#undef strdup
#define strcasecmp compat_strcasecmp
#define strtok_r   compat_strtok_r
#define strdup     compat_strdup

#endif
