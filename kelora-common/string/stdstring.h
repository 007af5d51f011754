#ifndef KELORA_COMMON_STRING_STDSTRING_H
#define KELORA_COMMON_STRING_STDSTRING_H

// NULL-safe text predicates; none allocates.

// True when s is NULL or empty.
bool str_is_empty(const char *s);
// Byte-for-byte equality; false when either text is NULL.
bool str_equal(const char *a, const char *b);
// The negation of str_equal, so true when either text is NULL.
bool str_not_equal(const char *a, const char *b);
// Equality after folding ASCII A-Z onto a-z only; false when either text is
// NULL, true for the same pointer twice.
bool str_equal_nocase(const char *a, const char *b);
// The order of the Windows C library's strcasecmp in the "C" locale:
// ASCII letters compare as their lower case, every other byte as itself,
// a signed char (so UTF-8's bytes before ASCII). Without the library's
// locale look-up per character it sorts long lists of names faster.
int str_compare_nocase(const char *a, const char *b);
// As str_equal_nocase, but the same pointer twice gives false.
bool str_equal_nocase_distinct(const char *a, const char *b);

#endif
