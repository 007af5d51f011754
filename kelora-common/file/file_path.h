#ifndef KELORA_COMMON_FILE_FILE_PATH_H
#define KELORA_COMMON_FILE_FILE_PATH_H

#include <stdbool.h>
#include <stddef.h>

// Text operations on UTF-8 paths. "/" and "\" both separate elements; the
// last separator is whichever of them comes later. Where a separator is
// added it is of the kind of the path's last one, "\" when it has none.
//
// A member of an archive is named as the archive path, "#" and the member
// path ("C:\roms\games.zip#dir/game.bin"): the delimiter is the first "#"
// that directly follows a ".zip", ".7z" or ".apk" extension (any case).

// Size of every fixed path buffer of the system.
#define PATH_MAX_LENGTH 4096

// Queries: the results point into path; nothing is allocated.

// The last separator, or NULL.
char *path_find_last_slash(const char *path);
// The archive delimiter "#", or NULL.
char *path_get_archive_delim(const char *path);
// The member path after the archive delimiter, else the text after the
// last separator, else the whole path.
const char *path_basename(const char *path);
// The text after the last "." of the base name; "" when there is none and
// for NULL or "".
const char *path_get_extension(const char *path);
// True when the extension contains "zip", "apk" or "7z" (any case).
bool path_is_compressed_file(const char *path);
// True for "/x", "\\server\x" and any path holding ":/" or ":\".
bool path_is_absolute(const char *path);
bool path_is_directory(const char *path);
// True when path, joined below a folder, cannot leave it: not empty, no
// leading separator, drive letter, UNC name or stream name (no ":"
// anywhere), and no empty, "." or ".." element.
bool path_is_plain_relative(const char *path);

// Builders into the caller's buffer of size bytes (PATH_MAX_LENGTH where no
// size is taken); every copy is bounded and silently cut at the end.

void path_concat(char *out, const char *a, const char *b, size_t size);
void path_concat3(char *out, const char *a, const char *b, const char *c, size_t size);
// dir (not copied when out is dir), a separator when the text so far is
// not empty (as path_append_slash), then name.
void path_join(char *out, const char *dir, const char *name, size_t size);
// path_join, then ext (with its own ".") appended.
void path_join_ext(char *out, const char *dir, const char *name, const char *ext);
// path_join, then the extension cut off.
void path_join_noext(char *out, const char *dir, const char *name);
// dir, separator, sub, separator, name, ext (separators only after
// non-empty text).
void path_join_dir_sub_ext(char *out, const char *dir, const char *sub, const char *name, const char *ext, size_t size);
// a (not copied when out is a), the delimiter, then b when not NULL.
void path_join_delim(char *out, const char *a, const char *b, char delimiter, size_t size);
// Ends the text with a separator: nothing when it already ends with one,
// else one of the kind of its last separator ("\" when none; "" becomes "\").
void path_append_slash(char *buffer, size_t size);
// Appends a separator (as path_append_slash), the base name of path and suffix.
void path_dir_append_basename(char *buffer, const char *path, const char *suffix, size_t size);
void path_copy_basename(char *out, const char *path, size_t size);
void path_copy_basename_noext(char *out, const char *path, size_t size);
// The same result as path_copy_basename_noext.
void path_copy_base_noext(char *out, const char *path, size_t size);
// The path cut just after its last separator (out may be path); ".\" when
// it has none; texts shorter than 2 bytes stay as they are.
void path_copy_basedir(char *out, const char *path, size_t size);
// path without its extension and its ".", then suffix.
void path_replace_extension(char *out, const char *path, const char *suffix);
// prefix, the local time as "-%y%m%d-%H%M%S.", then suffix (an extension
// without its ".").
void path_make_dated_name(char *out, const char *prefix, const char *suffix, size_t size);
// path when absolute, else the directory of base followed by path.
void path_resolve_relative(char *out, const char *base, const char *path);
// The name of the directory holding path; false when the path has fewer
// than two separators.
bool path_copy_parent_dir_name(char *out, const char *path);

// In place.

// Cuts at the extension's "."; the path, or NULL when it has no extension
// (and for NULL or "").
char *path_remove_extension(char *path);
// One level up: "C:\games\sub\" and "C:\games\sub" give "C:\games\",
// "C:\" gives "".
void path_parent_dir(char *buffer);
// Cuts at the archive delimiter, then keeps the text up to its last
// separator (".\" when it has none).
void path_archive_basedir(char *buffer);
// The absolute full form of the path ("." and ".." resolved against the
// current directory); false, with the text unchanged, on failure.
bool path_resolve_realpath(char *buffer, size_t size);

// Shorthands: "~" for HOME, ":" for the program's directory.

// A leading "~" becomes HOME (when set), a leading ":" the program's
// directory; any other path is copied unchanged.
void path_expand_special(char *out, const char *path, size_t size);
// The reverse: the program's directory, then HOME, replaced by its marker
// when it is a whole leading run of path elements.
void path_abbreviate_special(char *out, const char *path, size_t size);
// The directory of the running program, ending with a separator.
void path_application_dir(char *out);

// Creates the directory and its missing parents; true when it exists
// afterwards. Failures are reported on standard output.
bool path_mkdir(const char *path);

// Fixed file names, archive names, extensions and service addresses.
enum path_fixed_name_id
{
   PATH_FIXED_CONTENT_PNG = 1,
   PATH_FIXED_PROGRAM_NAME,
   PATH_FIXED_DETECT,
   PATH_FIXED_NUL,
   PATH_FIXED_FENRIK_PLAYLIST,
   PATH_FIXED_LOG_WARN,
   PATH_FIXED_LOG_ERROR,
   PATH_FIXED_LOG_INFO,
   PATH_FIXED_CONTENT_HISTORY,
   PATH_FIXED_CONTENT_RUNTIME, // 10
   PATH_FIXED_CONTENT_FAVORITES,
   PATH_FIXED_CONTENT_MUSIC_HISTORY,
   PATH_FIXED_CONTENT_VIDEO_HISTORY,
   PATH_FIXED_CONTENT_IMAGE_HISTORY,
   PATH_FIXED_BACKGROUND_PNG,
   PATH_FIXED_FONT_TTF,
   PATH_FIXED_MAIN_CONFIG,
   PATH_FIXED_CORE_OPTIONS,
   PATH_FIXED_ASSETS_ZIP,
   PATH_FIXED_AUTOCONFIG_ZIP, // 20
   PATH_FIXED_INFO_ZIP,
   PATH_FIXED_OVERLAYS_ZIP,
   PATH_FIXED_DATABASE_ZIP,
   PATH_FIXED_SHADERS_SLANG_ZIP,
   PATH_FIXED_SHADERS_GLSL_ZIP,
   PATH_FIXED_SHADERS_CG_ZIP,
   PATH_FIXED_CHEATS_ZIP,
   PATH_FIXED_DOWNLOAD_SERVER_URL,
   PATH_FIXED_THUMBNAIL_SERVER_URL,
   PATH_FIXED_INDEX_DIRS, // 30
   PATH_FIXED_REGISTRY_PLAYLIST,
   PATH_FIXED_INDEX,
   PATH_FIXED_INDEX_EXTENDED,
   PATH_FIXED_EXT_CGP,
   PATH_FIXED_EXT_GLSLP,
   PATH_FIXED_EXT_SLANGP,
   PATH_FIXED_EXT_SRM,
   PATH_FIXED_EXT_PNG,
   PATH_FIXED_EXT_BMP,
   PATH_FIXED_EXT_TGA, // 40
   PATH_FIXED_EXT_JPEG,
   PATH_FIXED_EXT_JPG,
   PATH_FIXED_EXT_UPS,
   PATH_FIXED_EXT_OPT,
   PATH_FIXED_EXT_IPS,
   PATH_FIXED_EXT_BPS,
   PATH_FIXED_EXT_STATE,
   PATH_FIXED_EXT_RTC,
   PATH_FIXED_EXT_RMP,
   PATH_FIXED_EXT_CHT, // 50
   PATH_FIXED_EXT_LPL,
   PATH_FIXED_LPL_NO_DOT,
   PATH_FIXED_EXT_KEDB,
   PATH_FIXED_EXT_BSV,
   PATH_FIXED_EXT_AUTO,
   PATH_FIXED_EXT_ZIP,
   PATH_FIXED_EXT_7Z,
   PATH_FIXED_EXT_OGG,
   PATH_FIXED_EXT_MP3,
   PATH_FIXED_EXT_FLAC, // 60
   PATH_FIXED_EXT_WAV,
   PATH_FIXED_EXT_MOD,
   PATH_FIXED_EXT_S3M,
   PATH_FIXED_EXT_XM,
   PATH_FIXED_EXT_CFG,
   PATH_FIXED_EXT_INFO // 66
};

// The constant text of a path_fixed_name_id; "null" for any other id.
const char *path_fixed_name(int id);

#endif
