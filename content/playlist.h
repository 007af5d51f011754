#ifndef VANTORO_PLAYLIST_H
#define VANTORO_PLAYLIST_H

#include <stdbool.h>

// A bounded, most-recent-first list of content entries kept in one ".lpl"
// file, written as indented JSON or, with "playlist_use_old_format", as
// six text lines per entry; both forms are read. The same record serves
// the run-time log.

// Every text is owned by the entry, NULL when absent.
struct playlist_entry
{
   char *path;
   char *label;
   char *core_path;
   char *core_name;
   char *db_name;
   char *crc32;
   unsigned runtime_hours;
   unsigned runtime_minutes;
   unsigned runtime_seconds;
};

struct playlist
{
   bool modified; // cleared by a successful write
   unsigned size;
   unsigned capacity; // fixed at creation
   char *path;
   struct playlist_entry *entries; // capacity entries
};

// A playlist of the given capacity read from path; a missing or unreadable
// file gives an empty one. NULL when memory runs out.
struct playlist *playlist_init(const char *path, unsigned capacity);
// Accepts NULL.
void playlist_free(struct playlist *playlist);
// Frees one entry's texts and zeroes its counters.
void playlist_free_entry(struct playlist_entry *entry);

// Puts an entry at the top. An entry with the same path (ignoring case; or
// with no path when none is given) and the same core path moves to the top
// instead. False when nothing changed: the entry was already first, the
// core path is empty, or no core name can be had (an empty one becomes the
// core file's base name). A full playlist drops its last entry.
bool playlist_push(struct playlist *playlist, const char *path, const char *label, const char *core_path,
                   const char *core_name, const char *crc32, const char *db_name);
// Puts count entries at the top, the last one first, as pushing them one by
// one in order would, for a caller that knows none of them shares its path
// (ignoring case) and core path with an entry there or with another of
// them: with no search, a scan's thousands of matches go in at once. The
// texts are copied; each entry needs a core path and a core name. False
// when nothing was put.
bool playlist_push_new(struct playlist *playlist, const struct playlist_entry *entries, unsigned count);
// The same for the run-time log: path and core path only.
bool playlist_push_runtime(struct playlist *playlist, const char *path, const char *core_path);

// Changes entry index (below size): each given text that differs from the
// stored one, and each counter that differs.
void playlist_update_runtime(struct playlist *playlist, unsigned index, const char *path, const char *core_path,
                             unsigned hours, unsigned minutes, unsigned seconds);
// Changes the given texts of entry index of the playlist (NULL: the cached
// one), then writes it.
void playlist_update_entry_write(struct playlist *playlist, unsigned index, const char *label, const char *core_path,
                                 const char *core_name);

// Write a modified playlist to its file: a temporary file beside it takes
// its place only once completely written, so a failure keeps the old file
// (and the modified flag, for a later try). True when written or when there
// was nothing to write. "playlist_use_old_format" asks for six lines per
// entry, in which a line break inside a text is written as a blank.
bool playlist_write_file(struct playlist *playlist);
// Always JSON, with the run-time counters.
bool playlist_write_runtime_file(struct playlist *playlist);

// Removes entry index (below size), moving the later ones up; the
// playlist is then modified.
void playlist_delete_index(struct playlist *playlist, unsigned index);

// Sorts the entries by label ignoring case; an entry without a label
// compares equal to any other.
void playlist_qsort(struct playlist *playlist);

// Drops the entries and reads the file again (another writer changed it).
void playlist_read_again(struct playlist *playlist);

// The playlist the menu shows; the menu owns it and frees it.
struct playlist *playlist_get_cached(void);
void playlist_set_cached(struct playlist *playlist);

#endif
