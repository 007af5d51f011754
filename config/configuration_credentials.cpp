/*
 * Turns secret texts into a form a configuration file can hold, and back, using the Windows
 * data-protection calls in crypt32. Sealing hands the text to CryptProtectData and writes the
 * result as a marker followed by hexadecimal digits. Reading back tests for that marker first: a
 * value without it is copied as it stands, and one with it is decoded and passed to
 * CryptUnprotectData. Both directions share one library handle and look up their function on each
 * call.
 */
#include "config/configuration_credentials.h"

#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <wincrypt.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/dynamic/dylib.h"

static const char config_credential_marker[] = "dpapi:";

typedef BOOL(WINAPI *config_protect_fn)(DATA_BLOB *in, LPCWSTR description, DATA_BLOB *entropy, PVOID reserved,
                                        CRYPTPROTECT_PROMPTSTRUCT *prompt, DWORD flags, DATA_BLOB *out);
typedef BOOL(WINAPI *config_unprotect_fn)(DATA_BLOB *in, LPWSTR *description, DATA_BLOB *entropy, PVOID reserved,
                                          CRYPTPROTECT_PROMPTSTRUCT *prompt, DWORD flags, DATA_BLOB *out);

// Never shows a prompt: the program may run without a desktop.
#define CONFIG_CREDENTIAL_FLAGS 0x1 /* CRYPTPROTECT_UI_FORBIDDEN */

// crypt32 is loaded on first use and kept for the process.
static dylib_handle config_credential_library(void)
{
   static dylib_handle library;
   // The handle is static, so later calls skip the load; while it is still unset, each call tries
   // the load again.
   if (!library)
      library = dylib_load("crypt32.dll");
   return library;
}

char *config_credential_protect(const char *plain)
{
   if (!plain)
      return NULL;
   if (!*plain)
      return strdup("");
   auto protect = (config_protect_fn)dylib_symbol(config_credential_library(), "CryptProtectData");
   if (!protect)
      return NULL;
   // The length leaves out the terminator, so the sealed data holds none and
   // config_credential_unseal has to add it again.
   DATA_BLOB in = {(DWORD)strlen(plain), (BYTE *)plain};
   DATA_BLOB sealed = {0, NULL};
   if (!protect(&in, NULL, NULL, NULL, NULL, CONFIG_CREDENTIAL_FLAGS, &sealed))
      return NULL;

   static const char digits[] = "0123456789abcdef";
   size_t marker = sizeof(config_credential_marker) - 1;
   // Two digits a byte, plus marker and terminator: a sealed block of 200 bytes takes 6 + 400 + 1
   // = 407 characters.
   char *text = (char *)malloc(marker + (size_t)sealed.cbData * 2 + 1);
   if (text)
   {
      memcpy(text, config_credential_marker, marker);
      char *at = text + marker;
      for (DWORD i = 0; i < sealed.cbData; i++)
      {
         *at++ = digits[sealed.pbData[i] >> 4];
         *at++ = digits[sealed.pbData[i] & 15];
      }
      *at = '\0';
   }
   LocalFree(sealed.pbData);
   return text;
}

bool config_credential_is_protected(const char *stored)
{
   return stored && strncmp(stored, config_credential_marker, sizeof(config_credential_marker) - 1) == 0;
}

static int config_credential_nibble(char c)
{
   if (c >= '0' && c <= '9')
      return c - '0';
   if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
   if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
   return -1;
}

// Takes the digits after the marker and writes to out only on success. An empty text, an odd
// number of digits or a character outside hexadecimal is refused before the system is asked.
static bool config_credential_unseal(const char *hex, char *out, size_t size)
{
   size_t length = strlen(hex);
   if (length == 0 || length % 2)
      return false;
   auto unprotect = (config_unprotect_fn)dylib_symbol(config_credential_library(), "CryptUnprotectData");
   if (!unprotect)
      return false;
   BYTE *bytes = (BYTE *)malloc(length / 2);
   if (!bytes)
      return false;
   for (size_t i = 0; i < length / 2; i++)
   {
      int high = config_credential_nibble(hex[2 * i]);
      int low = config_credential_nibble(hex[2 * i + 1]);
      if (high < 0 || low < 0)
      {
         free(bytes);
         return false;
      }
      // The high digit comes first, as config_credential_protect writes it: "4f" gives 4 << 4 | 15
      // = 79.
      bytes[i] = (BYTE)(high << 4 | low);
   }
   DATA_BLOB in = {(DWORD)(length / 2), bytes};
   DATA_BLOB plain = {0, NULL};
   bool ok = unprotect(&in, NULL, NULL, NULL, NULL, CONFIG_CREDENTIAL_FLAGS, &plain);
   free(bytes);
   if (!ok)
      return false;
   // The plain text must fit whole, and a NUL inside it would cut it.
   ok = plain.cbData < size && !memchr(plain.pbData, '\0', plain.cbData);
   if (ok)
   {
      memcpy(out, plain.pbData, plain.cbData);
      out[plain.cbData] = '\0';
   }
   // The system's buffer holds the secret in clear, so it is wiped before release, even when the
   // text did not fit.
   SecureZeroMemory(plain.pbData, plain.cbData);
   LocalFree(plain.pbData);
   return ok;
}

bool config_credential_unprotect(const char *stored, char *out, size_t size)
{
   if (!out || !size)
      return false;
   out[0] = '\0';
   if (!stored)
      return false;
   if (!config_credential_is_protected(stored))
   {
      // An equal length is refused too, because the terminator needs a byte; strlcpy would
      // otherwise cut the secret silently.
      if (strlen(stored) >= size)
         return false;
      strlcpy(out, stored, size);
      return true;
   }
   if (config_credential_unseal(stored + sizeof(config_credential_marker) - 1, out, size))
      return true;
   out[0] = '\0';
   return false;
}
