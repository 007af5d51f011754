#ifndef VANTORO_CONFIGURATION_CREDENTIALS_H
#define VANTORO_CONFIGURATION_CREDENTIALS_H

#include <stdbool.h>
#include <stddef.h>

// Passwords, tokens and stream keys never stand in a configuration file in
// clear text: the file holds them sealed for the current Windows user by
// the system's data-protection service, as "dpapi:" and the sealed bytes
// in hexadecimal. The marker can start no plain path shorthand (":", "~").

// The stored form of plain, newly allocated (the caller frees it); an
// empty text stays empty. NULL when sealing fails.
char *config_credential_protect(const char *plain);

// True for a value in the stored form.
bool config_credential_is_protected(const char *stored);

// The plain text of a stored value into out (size bytes). A value without
// the marker is an older plain one and is taken as it is. False, with out
// emptied, when the value cannot be unsealed (another user's, or damaged)
// or the plain text does not fit.
bool config_credential_unprotect(const char *stored, char *out, size_t size);

#endif
