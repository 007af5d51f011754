// The path functions that ask Windows: the full path of a name, the
// home folder and the program's own folder.
#include "kelora-common/file/file_path.h"
#include "kelora-common/file/file_path_platform.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/string/stdstring.h"

bool path_resolve_realpath(char *buffer, size_t size)
{
   if (str_is_empty(buffer))
      return false;
   wchar_t *wide = utf8_to_wide_alloc(buffer);
   if (!wide)
      return false;
   bool done = false;
   wchar_t full[PATH_MAX_LENGTH];
   DWORD length = GetFullPathNameW(wide, PATH_MAX_LENGTH, full, NULL);
   free(wide);
   if (length > 0 && length < PATH_MAX_LENGTH)
   {
      char *text = wide_to_utf8_alloc(full);
      if (text && strlen(text) < size)
      {
         strlcpy(buffer, text, size);
         done = true;
      }
      free(text);
   }
   return done;
}

// The runtime's getenv answers in the ANSI code page: HOME is read wide.
void path_home_dir(char *out)
{
   out[0] = '\0';
   const wchar_t *home = _wgetenv(L"HOME");
   char *text = home ? wide_to_utf8_alloc(home) : NULL;
   if (text)
      strlcpy(out, text, PATH_MAX_LENGTH - 1);
   free(text);
}

void path_application_dir(char *out)
{
   out[0] = '\0';
   wchar_t module[PATH_MAX_LENGTH];
   DWORD length = GetModuleFileNameW(NULL, module, PATH_MAX_LENGTH);
   if (length == 0 || length >= PATH_MAX_LENGTH)
      return;
   char *text = wide_to_utf8_alloc(module);
   if (!text)
      return;
   strlcpy(out, text, PATH_MAX_LENGTH);
   free(text);
   // The folder may itself look like an archive member ("x.zip#y"), so cut
   // at the last separator only.
   if (strlen(out) >= 2)
      path_copy_basedir(out, out, PATH_MAX_LENGTH);
}
