#include "frontend/frontend_defaults.h"

#include "kelora-common/compat/compat_strl.h"

// The layout beside the program; the other entries stay empty here.
static const struct
{
   enum default_directory dir;
   const char *path;
} frontend_win32_directories[] = {
   {DEFAULT_DIR_ASSETS, ":\\assets"},
   {DEFAULT_DIR_AUDIO_FILTER, ":\\filters\\audio"},
   {DEFAULT_DIR_VIDEO_FILTER, ":\\filters\\video"},
   {DEFAULT_DIR_CHEATS, ":\\cheats"},
   {DEFAULT_DIR_DATABASE, ":\\database\\kedb"},
   {DEFAULT_DIR_CURSOR, ":\\database\\cursors"},
   {DEFAULT_DIR_PLAYLIST, ":\\playlists"},
   {DEFAULT_DIR_RECORD_CONFIG, ":\\config\\record"},
   {DEFAULT_DIR_RECORD_OUTPUT, ":\\recordings"},
   {DEFAULT_DIR_MENU_CONFIG, ":\\config"},
   {DEFAULT_DIR_REMAP, ":\\config\\remaps"},
   {DEFAULT_DIR_WALLPAPERS, ":\\assets\\wallpapers"},
   {DEFAULT_DIR_THUMBNAILS, ":\\thumbnails"},
   {DEFAULT_DIR_OVERLAY, ":\\overlays"},
   {DEFAULT_DIR_CORE, ":\\cores"},
   {DEFAULT_DIR_CORE_INFO, ":\\info"},
   {DEFAULT_DIR_AUTOCONFIG, ":\\autoconfig"},
   {DEFAULT_DIR_SHADER, ":\\shaders"},
   {DEFAULT_DIR_CORE_ASSETS, ":\\downloads"},
   {DEFAULT_DIR_SCREENSHOT, ":\\screenshots"},
   {DEFAULT_DIR_SRAM, ":\\saves"},
   {DEFAULT_DIR_SAVESTATE, ":\\states"},
   {DEFAULT_DIR_SYSTEM, ":\\system"},
};

void frontend_win32_fill_default_directories(struct frontend_defaults *defaults)
{
   for (const auto &entry : frontend_win32_directories)
      strlcpy(defaults->dirs[entry.dir], entry.path, sizeof(defaults->dirs[entry.dir]));
}
