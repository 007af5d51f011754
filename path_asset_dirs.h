#ifndef PATH_ASSET_DIRS_H
#define PATH_ASSET_DIRS_H

#include <stddef.h>

// The well-known asset and data folders derived from the settings.
enum application_special_dir
{
   APPLICATION_SPECIAL_DIR_AUTOCONFIG = 0,
   APPLICATION_SPECIAL_DIR_CONFIG,
   APPLICATION_SPECIAL_DIR_ASSETS_GLUI,
   APPLICATION_SPECIAL_DIR_ASSETS_GLUI_FONT,
   APPLICATION_SPECIAL_DIR_ASSETS_GLUI_ICONS,
   APPLICATION_SPECIAL_DIR_ASSETS_XMB,
   APPLICATION_SPECIAL_DIR_ASSETS_XMB_BG,
   APPLICATION_SPECIAL_DIR_ASSETS_XMB_ICONS,
   APPLICATION_SPECIAL_DIR_ASSETS_XMB_FONT,
   APPLICATION_SPECIAL_DIR_ASSETS_NIMBUS,
   APPLICATION_SPECIAL_DIR_ASSETS_SOUNDS,
   APPLICATION_SPECIAL_DIR_THUMBNAILS_CHEEVOS_BADGES,
   APPLICATION_SPECIAL_DIR_THUMBNAILS_DISCORD_AVATARS
};

// Writes the folder (or file) of that kind into out (size bytes); kinds
// above the last answer as the autoconfiguration folder. Some kinds write
// nothing when their source is empty.
void path_application_special_dir(char *out, size_t size, enum application_special_dir kind);

#endif
