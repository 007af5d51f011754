// The path functions that ask the system, for the native build.
#include "kelora-common/file/file_path.h"
#include "kelora-common/file/file_path_platform.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/string/stdstring.h"
#include "fuzz/platform/posix_path.h"

// "C:\roms\a.zip" becomes "/roms/a.zip"; "C:a.zip" becomes the relative "a.zip". An empty path is
// fine: path[1] is read only after a letter.
char *posix_path_alloc(const char *path)
{
   if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':')
      path += 2;
   char *name = strdup(path);
   for (char *c = name; c && *c; c++)
      if (*c == '\\')
         *c = '/';
   return name;
}

bool path_resolve_realpath(char *buffer, size_t size)
{
   if (str_is_empty(buffer))
      return false;
   char *name = posix_path_alloc(buffer);
   // Given NULL, realpath allocates the result itself, so its length can be checked before buffer
   // is touched. A name that does not exist fails and leaves buffer as it was.
   char *full = name ? realpath(name, NULL) : NULL;
   bool done = full && strlen(full) < size;
   if (done)
      strlcpy(buffer, full, size);
   free(full);
   free(name);
   return done;
}

void path_home_dir(char *out)
{
   const char *home = getenv("HOME");
   out[0] = '\0';
   if (home)
      strlcpy(out, home, PATH_MAX_LENGTH - 1);
}

void path_application_dir(char *out)
{
   out[0] = '\0';
   ssize_t length = readlink("/proc/self/exe", out, PATH_MAX_LENGTH - 1);
   if (length <= 0)
   {
      out[0] = '\0';
      return;
   }
   // readlink writes no terminator; the byte held back from its size leaves room for this one.
   out[length] = '\0';
   path_copy_basedir(out, out, PATH_MAX_LENGTH);
}
