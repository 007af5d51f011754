#ifndef KELORA_COMMON_COMPAT_FNMATCH_H
#define KELORA_COMMON_COMPAT_FNMATCH_H

// Shell-style match of the whole text: 0 for a match, 1 for none. "*"
// crosses "/", "?" is one byte, "[...]" is a plain set of bytes (no ranges,
// no negation), "\" makes the next byte literal; case-sensitive.
int fnmatch(const char *pattern, const char *text);

#endif
