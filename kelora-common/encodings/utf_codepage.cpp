#include "kelora-common/encodings/utf.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

// Each conversion is asked for the length of the whole terminated text in
// the UTF-8 code page first and in the ANSI code page when that fails.

static wchar_t *multibyte_to_wide(const char *text, UINT code_page, DWORD flags)
{
   int units = MultiByteToWideChar(code_page, flags, text, -1, NULL, 0);
   if (units <= 0)
      return NULL;
   wchar_t *wide = (wchar_t *)malloc((size_t)units * sizeof(wchar_t));
   if (!wide)
      return NULL;
   if (MultiByteToWideChar(code_page, flags, text, -1, wide, units) != units)
   {
      free(wide);
      return NULL;
   }
   return wide;
}

static char *wide_to_multibyte(const wchar_t *text, UINT code_page)
{
   int bytes = WideCharToMultiByte(code_page, 0, text, -1, NULL, 0, NULL, NULL);
   if (bytes <= 0)
      return NULL;
   char *out = (char *)malloc((size_t)bytes);
   if (!out)
      return NULL;
   if (WideCharToMultiByte(code_page, 0, text, -1, out, bytes, NULL, NULL) != bytes)
   {
      free(out);
      return NULL;
   }
   return out;
}

wchar_t *utf8_to_wide_alloc(const char *text)
{
   if (!*text)
      return NULL;
   // Without MB_ERR_INVALID_CHARS the UTF-8 conversion never fails (bad
   // bytes become U+FFFD), and a path in the ANSI code page would name a
   // different file instead of falling back.
   wchar_t *wide = multibyte_to_wide(text, CP_UTF8, MB_ERR_INVALID_CHARS);
   return wide ? wide : multibyte_to_wide(text, CP_ACP, 0);
}

char *wide_to_utf8_alloc(const wchar_t *text)
{
   if (!*text)
      return NULL;
   char *out = wide_to_multibyte(text, CP_UTF8);
   return out ? out : wide_to_multibyte(text, CP_ACP);
}

char *local_to_utf8_alloc(const char *text)
{
   if (!text || !*text)
      return NULL;
   char *out = NULL;
   wchar_t *wide = multibyte_to_wide(text, CP_ACP, 0);
   if (wide)
   {
      out = wide_to_multibyte(wide, CP_UTF8);
      free(wide);
   }
   if (!out)
   {
      size_t size = strlen(text) + 1;
      out = (char *)malloc(size);
      if (out)
         memcpy(out, text, size);
   }
   return out;
}
