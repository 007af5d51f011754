/*
 * Takes path texts apart, builds new ones in caller buffers, swaps leading directories for short
 * markers and creates missing directories. The taking apart rests on the finders for the last
 * separator, the archive delimiter and the base name; extension handling and the cutting functions
 * build on them, so a change there spreads widely. Builders copy their first part unless the
 * output already is that buffer, then append with bounded calls. Functions that must read their
 * input while producing the result assemble it in a local buffer first. The directory test and
 * path_mkdir reach the file system through vfs.
 */
#include "kelora-common/file/file_path.h"
#include "kelora-common/file/file_path_platform.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/vfs/vfs.h"

static bool path_char_is_slash(char c)
{
   return c == '/' || c == '\\';
}

// Builders take a NULL text as an empty one.
static const char *path_text(const char *text)
{
   return text ? text : "";
}

// Independent of the locale, and bytes of multi-byte UTF-8 characters pass unchanged.
static char path_ascii_lower(char c)
{
   return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

// True when the n bytes at text equal the lower-case word, ignoring ASCII case.
static bool path_equal_nocase_n(const char *text, const char *word, size_t n)
{
   // Only text is lowered, so word must already be lower-case. The caller makes sure that n bytes
   // can be read at text.
   for (size_t i = 0; i < n; i++)
      if (path_ascii_lower(text[i]) != word[i])
         return false;
   return true;
}

static bool path_contains_nocase(const char *text, const char *word)
{
   size_t n = strlen(word);
   size_t length = strlen(text);
   // Written as a sum because length - n would wrap around for a text shorter than the word.
   for (size_t i = 0; i + n <= length; i++)
      if (path_equal_nocase_n(text + i, word, n))
         return true;
   return false;
}

char *path_find_last_slash(const char *path)
{
   if (!path)
      return NULL;
   const char *slash = strrchr(path, '/');
   const char *backslash = strrchr(path, '\\');
   // Both pointers lie in the same string, so the greater one is the later separator: "a/b\c"
   // gives the "\". With no "/" the backslash result stands, NULL included.
   if (!slash || (backslash && backslash > slash))
      slash = backslash;
   return (char *)slash;
}

char *path_get_archive_delim(const char *path)
{
   if (!path)
      return NULL;
   // The first "#" right after an archive extension: a member path may hold
   // separators of its own ("games.zip#dir/game.bin"), and so may "#".
   for (const char *hash = strchr(path, '#'); hash; hash = strchr(hash + 1, '#'))
   {
      // The distance from the start keeps the comparisons from reading before path. In "a#b.zip#c"
      // the first "#" has 1 byte before it and is passed over; the second has 7, ending in ".zip",
      // and is returned.
      size_t before = (size_t)(hash - path);
      if (before >= 4 && (path_equal_nocase_n(hash - 4, ".zip", 4) || path_equal_nocase_n(hash - 4, ".apk", 4)))
         return (char *)hash;
      if (before >= 3 && path_equal_nocase_n(hash - 3, ".7z", 3))
         return (char *)hash;
   }
   return NULL;
}

const char *path_basename(const char *path)
{
   if (!path)
      return NULL;
   // The last element of the member path inside an archive, else of the path.
   const char *start = path;
   const char *delim = path_get_archive_delim(path);
   const char *slash = path_find_last_slash(path);
   if (delim)
      start = delim + 1;
   // A separator counts only after the delimiter. "games.zip#dir/game.bin" gives "game.bin"
   // through the "/", while in "C:\roms\games.zip#game.bin" the last "\" comes earlier and the
   // delimiter decides.
   if (slash && slash + 1 > start)
      start = slash + 1;
   return start;
}

// The "." that starts the extension of the base name, or NULL.
static char *path_extension_dot(const char *path)
{
   if (!path)
      return NULL;
   // Searching from the base name ignores dots in folder names: "C:\v1.2\readme" has no extension.
   // A name such as ".cfg" is all extension, so removing it leaves nothing.
   return (char *)strrchr(path_basename(path), '.');
}

const char *path_get_extension(const char *path)
{
   const char *dot = path_extension_dot(path);
   return dot ? dot + 1 : "";
}

bool path_is_compressed_file(const char *path)
{
   const char *ext = path_get_extension(path);
   // A substring test, so "zipx" matches too. For a member path the member's own extension is
   // tested: "games.zip#game.bin" gives false.
   return path_contains_nocase(ext, "zip") || path_contains_nocase(ext, "apk") || path_contains_nocase(ext, "7z");
}

bool path_is_absolute(const char *path)
{
   if (str_is_empty(path))
      return false;
   if (path[0] == '/' || (path[0] == '\\' && path[1] == '\\'))
      return true;
   // Found anywhere in the text, so a URL counts as absolute as well. A single leading "\" does
   // not.
   return strstr(path, ":/") || strstr(path, ":\\");
}

bool path_is_directory(const char *path)
{
   return (vfs_stat(path, NULL) & KELO_VFS_STAT_DIRECTORY) != 0;
}

bool path_is_plain_relative(const char *path)
{
   if (!path || !*path || strchr(path, ':'))
      return false;
   const char *element = path;
   for (const char *p = path;; p++)
   {
      // The terminator closes an element just as a separator does, so the last one is checked too.
      // A leading, doubled or trailing separator shows up as an element of length 0.
      if (*p == '/' || *p == '\\' || *p == '\0')
      {
         size_t len = (size_t)(p - element);
         if (len == 0 || (len == 1 && element[0] == '.') || (len == 2 && element[0] == '.' && element[1] == '.'))
            return false;
         if (*p == '\0')
            return true;
         element = p + 1;
      }
   }
}

void path_concat(char *out, const char *a, const char *b, size_t size)
{
   // With out equal to a, the text is already in place and copying it onto itself would be an
   // overlapping strlcpy. b must not lie inside out, since appending would change it while it is
   // read.
   if (out != a)
      strlcpy(out, path_text(a), size);
   strlcat(out, path_text(b), size);
}

void path_concat3(char *out, const char *a, const char *b, const char *c, size_t size)
{
   path_concat(out, a, b, size);
   strlcat(out, path_text(c), size);
}

void path_join(char *out, const char *dir, const char *name, size_t size)
{
   if (out != dir)
      strlcpy(out, path_text(dir), size);
   // An empty dir gets no separator, otherwise the relative name "x" would turn into "\x".
   if (*out)
      path_append_slash(out, size);
   strlcat(out, path_text(name), size);
}

void path_join_ext(char *out, const char *dir, const char *name, const char *ext)
{
   path_join(out, dir, name, PATH_MAX_LENGTH);
   strlcat(out, path_text(ext), PATH_MAX_LENGTH);
}

void path_join_noext(char *out, const char *dir, const char *name)
{
   path_join(out, dir, name, PATH_MAX_LENGTH);
   // Works on the joined text but cuts only in its base name, so a dot in dir survives; the name
   // "a.b.c" becomes "a.b".
   path_remove_extension(out);
}

void path_join_dir_sub_ext(char *out, const char *dir, const char *sub, const char *name, const char *ext, size_t size)
{
   if (out != dir)
      strlcpy(out, path_text(dir), size);
   if (*out)
      path_append_slash(out, size);
   strlcat(out, path_text(sub), size);
   // With an empty sub the text already ends with a separator, and path_append_slash then adds no
   // second one.
   if (*out)
      path_append_slash(out, size);
   strlcat(out, path_text(name), size);
   strlcat(out, path_text(ext), size);
}

void path_join_delim(char *out, const char *a, const char *b, char delimiter, size_t size)
{
   if (out != a)
      strlcpy(out, path_text(a), size);
   // strlcat needs a terminated string, hence the two-byte array. The delimiter is added even when
   // a is empty.
   const char text[2] = {delimiter, '\0'};
   strlcat(out, text, size);
   if (b)
      strlcat(out, b, size);
}

void path_append_slash(char *buffer, size_t size)
{
   const char *last = path_find_last_slash(buffer);
   if (!last)
   {
      strlcat(buffer, "\\", size);
      return;
   }
   if (last[1] == '\0')
      return;
   // Copies the separator byte out first because last points into the buffer being extended.
   // "C:/roms" becomes "C:/roms/".
   const char text[2] = {*last, '\0'};
   strlcat(buffer, text, size);
}

void path_dir_append_basename(char *buffer, const char *path, const char *suffix, size_t size)
{
   // buffer must already hold the directory text. path must not point into it, as the separator is
   // appended before the base name is read.
   path_append_slash(buffer, size);
   strlcat(buffer, path_text(path_basename(path)), size);
   strlcat(buffer, path_text(suffix), size);
}

void path_copy_basename(char *out, const char *path, size_t size)
{
   strlcpy(out, path_text(path_basename(path)), size);
}

void path_copy_basename_noext(char *out, const char *path, size_t size)
{
   // Size 0 leaves no room even for the terminator, and size - 1 below would wrap around.
   if (!path || size == 0)
   {
      if (size)
         *out = '\0';
      return;
   }
   const char *base = path_basename(path);
   const char *dot = path_extension_dot(path);
   // The dot is searched from the same base name, so the difference cannot be negative.
   // "C:\roms\a.b.zip" gives length 3, "a.b".
   size_t length = dot ? (size_t)(dot - base) : strlen(base);
   if (length >= size)
      length = size - 1;
   // memmove because out may be path itself, with the base name further along in the same buffer.
   memmove(out, base, length);
   out[length] = '\0';
}

void path_copy_base_noext(char *out, const char *path, size_t size)
{
   path_copy_basename_noext(out, path, size);
}

void path_copy_basedir(char *out, const char *path, size_t size)
{
   if (out != path)
      strlcpy(out, path_text(path), size);
   if (strlen(out) < 2)
      return;
   char *last = path_find_last_slash(out);
   // The separator is kept, so a path that ends with one comes back unchanged; path_parent_dir
   // drops it first to really go up.
   if (last)
      last[1] = '\0';
   else
      strlcpy(out, ".\\", size);
}

void path_replace_extension(char *out, const char *path, const char *suffix)
{
   if (out != path)
      strlcpy(out, path_text(path), PATH_MAX_LENGTH);
   // A path without an extension is left as it is here and simply gains the suffix, which must
   // bring its own ".".
   path_remove_extension(out);
   strlcat(out, path_text(suffix), PATH_MAX_LENGTH);
}

void path_make_dated_name(char *out, const char *prefix, const char *suffix, size_t size)
{
   char stamp[32];
   time_t now = time(NULL);
   struct tm local;
   // When no local time can be had the stamp shrinks to ".", so "shot" and "png" still give
   // "shot.png". The stamp counts whole seconds: two calls within one second with the same texts
   // give the same name.
   if (localtime_s(&local, &now) != 0 || strftime(stamp, sizeof(stamp), "-%y%m%d-%H%M%S.", &local) == 0)
      strlcpy(stamp, ".", sizeof(stamp));
   strlcpy(out, path_text(prefix), size);
   strlcat(out, stamp, size);
   strlcat(out, path_text(suffix), size);
}

void path_resolve_relative(char *out, const char *base, const char *path)
{
   // Built aside so that out may be the same buffer as base or path. Base "C:\a\b.cfg" with
   // "c.cfg" gives "C:\a\c.cfg"; ".." elements stay in the text.
   char joined[PATH_MAX_LENGTH];
   if (path_is_absolute(path))
      strlcpy(joined, path, sizeof(joined));
   else
   {
      path_copy_basedir(joined, base, sizeof(joined));
      strlcat(joined, path_text(path), sizeof(joined));
   }
   strlcpy(out, joined, PATH_MAX_LENGTH);
}

bool path_copy_parent_dir_name(char *out, const char *path)
{
   const char *last = path_find_last_slash(path);
   if (!last)
      return false;
   const char *start = last;
   // Walks back to just after the previous separator: "C:\games\a.bin" gives "games". Reaching the
   // start of path means there was no earlier separator, so "games\a.bin" gives false.
   while (start > path && !path_char_is_slash(start[-1]))
      start--;
   if (start == path)
      return false;
   size_t length = (size_t)(last - start);
   if (length >= PATH_MAX_LENGTH)
      length = PATH_MAX_LENGTH - 1;
   memmove(out, start, length);
   out[length] = '\0';
   return true;
}

char *path_remove_extension(char *path)
{
   if (str_is_empty(path))
      return NULL;
   char *dot = path_extension_dot(path);
   if (!dot)
      return NULL;
   *dot = '\0';
   return path;
}

void path_parent_dir(char *buffer)
{
   if (!buffer)
      return;
   // "C:\" is absolute but "C:" is not: ask before the separator goes.
   bool absolute = path_is_absolute(buffer);
   size_t length = strlen(buffer);
   if (length && path_char_is_slash(buffer[length - 1]))
      buffer[length - 1] = '\0';
   // "C:\" has become "C:" here, a root with nothing above it, so the result is empty. A relative
   // "games" goes on and becomes ".\".
   if (absolute && !path_find_last_slash(buffer))
   {
      buffer[0] = '\0';
      return;
   }
   path_copy_basedir(buffer, buffer, PATH_MAX_LENGTH);
}

void path_archive_basedir(char *buffer)
{
   if (!buffer)
      return;
   // The member path goes first because it may hold separators: "C:\roms\a.zip#dir/b" must give
   // "C:\roms\", not a folder inside the archive.
   char *delim = path_get_archive_delim(buffer);
   if (delim)
      *delim = '\0';
   char *last = path_find_last_slash(buffer);
   if (last)
      last[1] = '\0';
   else
      strlcpy(buffer, ".\\", PATH_MAX_LENGTH);
}

void path_expand_special(char *out, const char *path, size_t size)
{
   if (size == 0)
      return;
   if (!path)
   {
      *out = '\0';
      return;
   }
   char dir[PATH_MAX_LENGTH];
   dir[0] = '\0';
   if (path[0] == '~')
      path_home_dir(dir);
   else if (path[0] == ':')
      path_application_dir(dir);
   // No marker, or no directory known for it: the text is passed on with its first byte intact.
   if (!dir[0])
   {
      if (out != path)
         strlcpy(out, path, size);
      return;
   }

   // A marker alone is the directory alone; a second byte is the separator
   // that abbreviation put after the marker.
   const char *rest = path + 1;
   bool marker_alone = *rest == '\0';
   // With HOME C:\Users\bob both "~\cfg" and "~cfg" give "C:\Users\bob\cfg", and "~" alone gives
   // "C:\Users\bob" without a separator.
   if (path_char_is_slash(*rest))
      rest++;
   // out may be path, and rest still points into path, so out is written only at the end.
   char joined[PATH_MAX_LENGTH];
   strlcpy(joined, dir, sizeof(joined));
   size_t length = strlen(joined);
   if (!marker_alone && length && !path_char_is_slash(joined[length - 1]))
      strlcat(joined, "\\", sizeof(joined));
   strlcat(joined, rest, sizeof(joined));
   strlcpy(out, joined, size);
}

void path_abbreviate_special(char *out, const char *path, size_t size)
{
   if (size == 0)
      return;
   if (!path)
   {
      *out = '\0';
      return;
   }
   char app_dir[PATH_MAX_LENGTH];
   char home[PATH_MAX_LENGTH];
   path_application_dir(app_dir);
   path_home_dir(home);
   // The program's directory is tried first, so a program installed below HOME is shortened to ":"
   // and not to "~".
   const char *candidates[2] = {app_dir, home};
   const char *markers[2] = {":", "~"};

   for (int i = 0; i < 2; i++)
   {
      const char *dir = candidates[i];
      size_t length = strlen(dir);
      // An empty directory would match every path, and dir[length - 1] below needs at least one
      // byte. The comparison is exact, so a path differing in case or kind of separator is not
      // shortened.
      if (length == 0 || strncmp(path, dir, length) != 0)
         continue;
      const char *rest = path + length;
      // Only whole path elements: with HOME C:\Users\bob the path
      // C:\Users\bobby\x must stay as it is.
      if (!path_char_is_slash(dir[length - 1]) && *rest && !path_char_is_slash(*rest))
         continue;
      char joined[PATH_MAX_LENGTH];
      strlcpy(joined, markers[i], sizeof(joined));
      // A directory ending with a separator has swallowed the one in path, so it is put back:
      // "cfg" left after the program's directory becomes ":\cfg". A path equal to a HOME without a
      // trailing separator gives "~\".
      if (!path_char_is_slash(*rest))
         strlcat(joined, "\\", sizeof(joined));
      strlcat(joined, rest, sizeof(joined));
      strlcpy(out, joined, size);
      return;
   }
   if (out != path)
      strlcpy(out, path, size);
}

bool path_mkdir(const char *path)
{
   if (str_is_empty(path))
      return false;
   char parent[PATH_MAX_LENGTH];
   strlcpy(parent, path, sizeof(parent));
   path_parent_dir(parent);
   // Ends the recursion where no shorter parent exists: "C:\" yields an empty parent and a
   // one-byte name such as "a" yields itself. Both return false.
   if (!parent[0] || str_equal(parent, path))
      return false;

   // Parents are created from the top down by recursion; when one fails, each level on the way
   // back prints its own message.
   if (!path_is_directory(parent) && !path_mkdir(parent))
   {
      printf("Failed to create directory: \"%s\".\n", parent);
      return false;
   }

   int result = vfs_mkdir(path);
   // Saved at once, since the directory check and printf may overwrite errno before it is
   // reported.
   int error = errno;
   if (result == 0)
      return true;
   // The name may belong to a plain file, so "exists" counts as success only for a directory. This
   // also covers another process creating it in the meantime.
   if (result == KELO_VFS_MKDIR_EXISTS && path_is_directory(path))
      return true;
   printf("mkdir(%s) error: %s.\n", path, strerror(error));
   printf("Failed to create directory: \"%s\".\n", path);
   return false;
}
