#ifndef KELORA_COMMON_ENCODINGS_UTF_H
#define KELORA_COMMON_ENCODINGS_UTF_H

#include <stddef.h>
#include <stdint.h>

// Text inside the program is UTF-8; the platform's services take UTF-16
// (wchar_t is 16 bits here).

// Converts exactly count UTF-16 units (a 0 unit like any other) to UTF-8.
// With out NULL only the length is measured; otherwise out must hold the
// length that measuring gave. Stores the number of bytes produced in
// *out_len. False on a lone or unpaired surrogate: conversion stops there
// and *out_len tells the bytes produced before it.
bool utf16_to_utf8_buf(char *out, size_t *out_len, const wchar_t *in, size_t count);

// Converts a terminated UTF-16 text into out (4096 bytes, cut with strlcpy).
// False on a bad surrogate or failed allocation, leaving out untouched.
bool utf16_to_utf8_string(const wchar_t *in, char *out);

// Copies at most chars whole characters of src (at most 4095 bytes, never
// part of a character) into dst (4096 bytes) and terminates it. Returns the
// bytes copied; a NULL src gives 0 and leaves dst untouched.
size_t utf8_copy_chars(char *dst, const char *src, size_t chars);

// Number of characters: the bytes that are not continuation bytes.
size_t utf8_length(const char *text);

// Decodes the character at *cursor and moves the cursor past it. Never moves
// past the terminator: at it, returns 0 and leaves the cursor there. A short,
// overlong or otherwise malformed sequence gives U+FFFD.
uint32_t utf8_next_codepoint(const char **cursor);

// The converters below return a text from malloc that the caller frees.

// UTF-8 (or, when it is not valid UTF-8, ANSI code page) text to UTF-16;
// NULL for an empty text or on failure.
wchar_t *utf8_to_wide_alloc(const char *text);
// UTF-16 to UTF-8; NULL for an empty text or on failure.
char *wide_to_utf8_alloc(const wchar_t *text);
// ANSI code page text to UTF-8; a plain copy when a conversion fails; NULL
// for a NULL or empty text.
char *local_to_utf8_alloc(const char *text);

#endif
