/*
 * Turns a numeric id into a fixed text such as a file name, an extension or a service address, by
 * direct lookup in one constant table.
 */
#include "kelora-common/file/file_path.h"

// The two service addresses are settings of the deployment, given at build
// time (see kelora-common/CMakeLists.txt).
#ifndef VANTORO_DOWNLOAD_SERVER_URL
#error "VANTORO_DOWNLOAD_SERVER_URL must be defined by the build"
#endif
#ifndef VANTORO_THUMBNAIL_SERVER_URL
#error "VANTORO_THUMBNAIL_SERVER_URL must be defined by the build"
#endif

// The position in the table is the id, so a new text must go in at the place of its id.
static const char *const path_fixed_names[] = {
   NULL,
   "content.png",
   "Vantoro",
   "DETECT",
   "nul",
   "Fenrik.lpl",
   "[WARN]",
   "[ERROR]",
   "[INFO]",
   "content_history.lpl",
   "content_runtime.lpl",
   "content_favorites.lpl",
   "content_music_history.lpl",
   "content_video_history.lpl",
   "content_image_history.lpl",
   "bg.png",
   "font.ttf",
   "vantoro.cfg",
   "vantoro-core-options.cfg",
   "assets.zip",
   "autoconfig.zip",
   "info.zip",
   "overlays.zip",
   "database-kedb.zip",
   "shaders_slang.zip",
   "shaders_glsl.zip",
   "shaders_cg.zip",
   "cheats.zip",
   VANTORO_DOWNLOAD_SERVER_URL,
   VANTORO_THUMBNAIL_SERVER_URL,
   ".index-dirs",
   "registry.lpl",
   ".index",
   ".index-extended",
   ".cgp",
   ".glslp",
   ".slangp",
   ".srm",
   ".png",
   ".bmp",
   ".tga",
   ".jpeg",
   ".jpg",
   ".ups",
   ".opt",
   ".ips",
   ".bps",
   ".state",
   ".rtc",
   ".rmp",
   ".cht",
   ".lpl",
   "lpl",
   ".kedb",
   ".bsv",
   ".auto",
   ".zip",
   ".7z",
   ".ogg",
   ".mp3",
   ".flac",
   ".wav",
   ".mod",
   ".s3m",
   ".xm",
   ".cfg",
   ".info",
};

// This compares the count only: a missing entry stops the build, but two swapped entries would
// still compile.
static_assert(sizeof(path_fixed_names) / sizeof(path_fixed_names[0]) == PATH_FIXED_EXT_INFO + 1, "one text per id");

// An id outside the range gives the text "null", not a null pointer. Results are static strings
// that callers must not free.
const char *path_fixed_name(int id)
{
   if (id < PATH_FIXED_CONTENT_PNG || id > PATH_FIXED_EXT_INFO)
      return "null";
   return path_fixed_names[id];
}
