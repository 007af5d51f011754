#ifndef VANTORO_SAVE_RAM_H
#define VANTORO_SAVE_RAM_H

#include <stdbool.h>
#include <stddef.h>

// The core's battery-backed memory (save RAM, memory id 0; the clock,
// id 1; subsystem ids) and its files from the save file list: loaded at
// content start, written at unload, with a recovery dump into APPDATA when
// the save folder refuses the file.

// Loads every file of the save file list into its block (cut to the
// block's size when larger); nothing when loading is disabled.
void sram_load_all(void);

// Writes the content's cheat file first, then every block that has a size
// while save RAM is used; false when any block could not be written to its
// file (a recovery dump was tried).
bool sram_save_all(void);

// The cheat file's writer, which start-up names (NULL: no cheats saved).
void sram_set_cheats_saver(void (*save)(void));

// Copies the save file of memory id (from the save file list) to its name
// plus ".bak", through a temporary file; true when it was copied or there
// is no such file to keep.
bool sram_backup_file(unsigned id);

// Writes the block to APPDATA "/Vantoro-recovery-<id><local time>".
bool sram_save_recovery(const void *data, size_t size, unsigned id);

#endif
