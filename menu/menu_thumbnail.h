#ifndef MENU_MENU_THUMBNAIL_H
#define MENU_MENU_THUMBNAIL_H

#include <stdbool.h>
#include <stddef.h>

// The parts of a thumbnail's path that every menu driver forms alike:
// thumbnails_directory/<system>/<kind folder>/<content name>.png.

// The folder of a thumbnail kind ("menu_thumbnails"): 1 "Named_Snaps",
// 2 "Named_Titles", 3 "Named_Boxarts"; NULL for 0 (off) and any other.
const char *menu_thumbnail_folder(unsigned kind);

// A system name from playlist or database data as one path component:
// separators and drive colons become "_"; false (out untouched) for "."
// and "..", which would leave the folder.
bool menu_thumbnail_system_component(const char *system, char *out, size_t size);

// The content name as a file name: the characters files cannot hold
// become "_".
void menu_thumbnail_file_name(const char *content, char *out, size_t size);

#endif
