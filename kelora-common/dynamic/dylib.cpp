#include "kelora-common/dynamic/dylib.h"

#include "kelora-common/encodings/utf.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char dylib_error_text[512];

// The system's messages carry inserts ("Bad EXE format for %1."), which
// are not formatted (a message may ask for more than there are); each is
// replaced here: "%1" by the insert when there is one, any other by
// nothing, with its blank before it when it ends the sentence.
static void dylib_fill_inserts(char *text, size_t size, const char *insert)
{
   char filled[sizeof(dylib_error_text)];
   size_t out = 0;
   for (const char *c = text; *c && out + 1 < sizeof(filled);)
   {
      if (c[0] != '%' || c[1] < '1' || c[1] > '9')
      {
         filled[out++] = *c++;
         continue;
      }
      bool first = c[1] == '1' && (c[2] < '0' || c[2] > '9');
      c += 2;
      while (*c >= '0' && *c <= '9')
         c++;
      // "%1!s!": the insert's printf form goes with it.
      if (*c == '!')
      {
         const char *close = strchr(c + 1, '!');
         c = close ? close + 1 : c + strlen(c);
      }
      if (first && insert && *insert)
         for (const char *i = insert; *i && out + 1 < sizeof(filled); i++)
            filled[out++] = *i;
      else if (out > 0 && filled[out - 1] == ' ' && (*c == '.' || *c == '\0'))
         out--;
   }
   filled[out] = '\0';
   snprintf(text, size, "%s", filled);
}

// The last error's text, with insert (may be NULL) for its "%1".
static void dylib_store_error_for(const char *insert)
{
   DWORD code = GetLastError();
   DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code,
                                 MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), dylib_error_text,
                                 sizeof(dylib_error_text) - 1, NULL);
   if (length == 0)
   {
      snprintf(dylib_error_text, sizeof(dylib_error_text), "unknown error %lu", (unsigned long)code);
      return;
   }
   dylib_error_text[length < sizeof(dylib_error_text) ? length : sizeof(dylib_error_text) - 1] = '\0';
   // System messages end in a line break that would double the callers' own.
   size_t end = strlen(dylib_error_text);
   while (end > 0 && (dylib_error_text[end - 1] == '\n' || dylib_error_text[end - 1] == '\r'))
      dylib_error_text[--end] = '\0';
   dylib_fill_inserts(dylib_error_text, sizeof(dylib_error_text), insert);
}

void dylib_store_error(void)
{
   dylib_store_error_for(NULL);
}

static void dylib_clear_error(void)
{
   dylib_error_text[0] = '\0';
}

dylib_handle dylib_load(const char *path)
{
   wchar_t *wide = path ? utf8_to_wide_alloc(path) : NULL;
   if (!wide)
   {
      SetLastError(ERROR_INVALID_NAME);
      dylib_store_error();
      return NULL;
   }
   UINT previous_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
   HMODULE module = LoadLibraryW(wide);
   if (!module)
      dylib_store_error_for(path);
   SetErrorMode(previous_mode);
   free(wide);
   if (module)
      dylib_clear_error();
   return (dylib_handle)module;
}

void *dylib_symbol(dylib_handle handle, const char *name)
{
   HMODULE module = handle ? (HMODULE)handle : GetModuleHandleA(NULL);
   FARPROC address = name ? GetProcAddress(module, name) : NULL;
   if (!address)
   {
      if (!name)
         SetLastError(ERROR_INVALID_PARAMETER);
      dylib_store_error();
      return NULL;
   }
   dylib_clear_error();
   return (void *)address;
}

bool dylib_close(dylib_handle handle)
{
   bool closed = handle && FreeLibrary((HMODULE)handle);
   dylib_clear_error();
   return closed;
}

const char *dylib_error(void)
{
   return dylib_error_text[0] ? dylib_error_text : NULL;
}
