#include "kelora-common/dynamic/dylib.h"

#include "kelora-common/encodings/utf.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char dylib_error_text[512];

void dylib_store_error(void)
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
      dylib_store_error();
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
