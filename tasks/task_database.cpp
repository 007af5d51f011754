/*
 * Identifies content files by disc serial or CRC against the game databases and adds the matches
 * to one playlist per database. The task handler does one small step per call: it lists the files,
 * lists the databases, then takes each file through start, repeated identification steps and next.
 * Identification picks a serial or CRC for the file, then asks one database or compares one record
 * at a time. Matches gather in playlists held in memory, which are written at intervals and at the
 * end. The handle carries all of this between calls, and finishing turns it into the task's
 * result.
 */
#include "tasks/task_database.h"

#include "content/playlist.h"
#include "core/core_info.h"
#include "database/database_index.h"
#include "database/database_info.h"
#include "database/disc_image.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/archive_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/dir_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/log/log.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <string>
#include <unordered_set>
#include <array>
#include <vector>

// The database playlists hold every game of a system.
#define DB_SCAN_PLAYLIST_CAPACITY 99999

// After the file list is made the order is BEGIN once, then START, ITERATE until the file is done
// with, and NEXT, which leads back to START.
enum db_scan_status
{
   DB_SCAN_ITERATE = 1,
   DB_SCAN_BEGIN,
   DB_SCAN_START,
   DB_SCAN_NEXT
};

// What the identification step of the current file does next.
enum db_scan_step
{
   DB_STEP_DISPATCH = 1,
   DB_STEP_ARCHIVE_MEMBER,
   DB_STEP_FENRIK,
   DB_STEP_SERIAL_LOOKUP,
   DB_STEP_CRC_LOOKUP
};

// The list changes during the scan: sheets blank out the entries of their tracks, and unidentified
// archives append their members. Blanking instead of removing keeps index valid.
struct db_scan_list_state
{
   enum db_scan_status status;
   enum db_scan_step type;
   unsigned index;
   struct string_list *list; // removed entries are NULL
};

// The CRCs, the position and the selection belong to the current file. The databases and their
// indexes outlive it and are carried over to the next one.
struct db_match_state
{
   uint32_t crc;
   // The CRC of a whole archive file; crc holds that of a plain file, a disc track or an archive
   // member. The one not in use is 0.
   uint32_t archive_crc;
   unsigned db_index;
   size_t record_index;
   char serial[DISC_SERIAL_SIZE];
   bool selected;                             // the current database was asked
   struct database_index_selection selection; // its matching records
   struct string_list *databases;
   // Each database's records, read when it is first asked and kept to the
   // scan's end; in the order of databases.
   struct database_index **indexes;
};

// A playlist the scan adds to, kept from its first match to the scan's
// end: a system's thousands of matches read it once, and it is written at
// most once a second while matches come, and when the scan ends.
struct db_scan_playlist
{
   struct playlist *playlist;
   std::unordered_set<std::string> paths;    // entries' paths, as the scan compares them
   std::unordered_set<std::string> detected; // paths of entries of no core, case folded
   // New entries waiting to go in together, in the order found: label,
   // crc32 and db_name of each path.
   std::vector<std::array<std::string, 4>> found;
   bool pending; // entries not yet written
};

// Allocated with new and kept behind a pointer, because the handle itself comes from calloc, which
// would not construct these members.
struct db_scan_playlists
{
   std::vector<db_scan_playlist> open;
   // When the last write ended, or when the first playlist was asked for if none has been written.
   std::chrono::steady_clock::time_point written;
};

struct db_scan_handle
{
   bool is_directory;
   bool started;
   bool show_hidden;
   char *playlist_dir;
   char *database_dir;
   char *path;
   struct db_scan_list_state state;
   struct db_match_state match;
   // Taken when the scan was queued: the process-wide list may be rebuilt
   // while this task runs on the worker.
   struct core_info_list *cores;
   struct string_list *written; // playlist files written
   struct db_scan_playlists *playlists;
};

void db_scan_result_free(struct db_scan_result *result)
{
   if (!result)
      return;
   string_list_free(result->playlists);
   free(result);
}

static void db_scan_free_records(struct db_match_state *match)
{
   database_index_selection_free(&match->selection);
   match->selected = false;
}

// The indexes go first, since the size of databases tells how many of them there are. Entries of
// databases that were not asked are NULL.
static void db_scan_free_databases(struct db_match_state *match)
{
   for (unsigned i = 0; match->indexes && i < match->databases->size; i++)
      database_index_free(match->indexes[i]);
   free(match->indexes);
   match->indexes = NULL;
   string_list_free(match->databases);
   match->databases = NULL;
}

// Also used on a handle that task_push_dbscan filled in part; calloc has left the members it did
// not reach at NULL.
static void db_scan_handle_free(struct db_scan_handle *handle)
{
   if (!handle)
      return;
   free(handle->playlist_dir);
   free(handle->database_dir);
   free(handle->path);
   string_list_free(handle->state.list);
   db_scan_free_records(&handle->match);
   db_scan_free_databases(&handle->match);
   core_info_list_free(handle->cores);
   string_list_free(handle->written);
   // The vector holds plain pointers, so deleting it would not free the playlists themselves.
   if (handle->playlists)
      for (db_scan_playlist &open : handle->playlists->open)
         playlist_free(open.playlist);
   delete handle->playlists;
   free(handle);
}

// NULL past the end of the list and for an entry that a sheet has blanked out.
static const char *db_scan_current(const struct db_scan_handle *handle)
{
   const struct string_list *list = handle->state.list;
   if (!list || handle->state.index >= list->size)
      return NULL;
   return list->elems[handle->state.index].data;
}

/* Playlists */

static void db_scan_note_written(struct db_scan_handle *handle, const char *path)
{
   // Made at the first write, so a scan that writes no playlist reports a NULL list.
   if (!handle->written)
      handle->written = string_list_new();
   union string_list_elem_attr attr = {0};
   // A playlist may be written many times in one scan but is reported once.
   if (handle->written && !string_list_find(handle->written, path))
      string_list_append(handle->written, path, attr);
}

// Folds the ASCII letters alone; other bytes, accented letters among them, still compare exactly.
static std::string db_scan_folded(const char *path)
{
   std::string folded = path;
   for (char &c : folded)
      if (c >= 'A' && c <= 'Z')
         c = (char)(c - 'A' + 'a');
   return folded;
}

// Puts the entries found since the last time in, as pushing each would.
static void db_scan_put_found(db_scan_playlist *open)
{
   if (open->found.empty())
      return;
   const char *detect = path_fixed_name(PATH_FIXED_DETECT);
   // The entries start zeroed, and the fields set below borrow their text from found. That is why
   // found is cleared after the push and not before.
   std::vector<struct playlist_entry> entries(open->found.size());
   for (size_t i = 0; i < entries.size(); i++)
   {
      const std::array<std::string, 4> &texts = open->found[i];
      entries[i].path = (char *)texts[0].c_str();
      entries[i].label = (char *)texts[1].c_str();
      entries[i].core_path = entries[i].core_name = (char *)detect;
      entries[i].crc32 = (char *)texts[2].c_str();
      entries[i].db_name = (char *)texts[3].c_str();
   }
   playlist_push_new(open->playlist, entries.data(), (unsigned)entries.size());
   open->found.clear();
}

static void db_scan_write_playlists(struct db_scan_handle *handle)
{
   if (!handle->playlists)
      return;
   for (db_scan_playlist &open : handle->playlists->open)
      if (open.pending)
      {
         // Waiting entries exist in found alone until this puts them in the playlist, so it has to
         // come before the write.
         db_scan_put_found(&open);
         playlist_write_file(open.playlist);
         open.pending = false;
         db_scan_note_written(handle, open.playlist->path);
      }
   // Taken after the writing, so a slow write is still followed by a full second without one.
   handle->playlists->written = std::chrono::steady_clock::now();
}

// Gives the open playlist of that path, reading the file at the first request. The pointer aims
// into a vector and holds until another playlist is opened. NULL when memory runs out or the
// playlist cannot be made.
static db_scan_playlist *db_scan_open_playlist(struct db_scan_handle *handle, const char *path)
{
   if (!handle->playlists)
   {
      handle->playlists = new (std::nothrow) db_scan_playlists;
      if (!handle->playlists)
         return NULL;
      handle->playlists->written = std::chrono::steady_clock::now();
   }
   for (db_scan_playlist &open : handle->playlists->open)
      if (strcmp(open.playlist->path, path) == 0)
         return &open;
   struct playlist *playlist = playlist_init(path, DB_SCAN_PLAYLIST_CAPACITY);
   if (!playlist)
      return NULL;
   db_scan_playlist open = {playlist, {}, {}, {}, false};
   const char *detect = path_fixed_name(PATH_FIXED_DETECT);
   for (unsigned i = 0; i < playlist->size; i++)
   {
      const struct playlist_entry *entry = &playlist->entries[i];
      if (!entry->path)
         continue;
      open.paths.insert(entry->path);
      // Entries with a core of their own stay out of detected: their paths block an exact repeat,
      // but not one that differs in case.
      if (str_equal(entry->core_path, detect))
         open.detected.insert(db_scan_folded(entry->path));
   }
   handle->playlists->open.push_back(std::move(open));
   return &handle->playlists->open.back();
}

// Adds the entry to the playlist file name in the playlist folder unless
// an entry of that exact path is there; one of the same path in another
// case moves to the top, as a push does.
static void db_scan_playlist_add(struct db_scan_handle *handle, const char *name, const char *path, const char *label,
                                 const char *crc32)
{
   char playlist_path[PATH_MAX_LENGTH];
   path_join(playlist_path, handle->playlist_dir, name, sizeof(playlist_path));
   db_scan_playlist *open = db_scan_open_playlist(handle, playlist_path);
   if (!open)
      return;
   if (open->paths.insert(path).second)
   {
      // With "/roms/A.zip" already listed for no core, "/roms/a.zip" passes the exact test above
      // but fails this one and is pushed singly.
      if (open->detected.insert(db_scan_folded(path)).second)
         open->found.push_back({path, label ? label : "", crc32, name});
      else
      {
         const char *detect = path_fixed_name(PATH_FIXED_DETECT);
         // The entry to be moved may itself still be waiting, and the earlier finds must go in
         // ahead of this push to keep the order.
         db_scan_put_found(open);
         playlist_push(open->playlist, path, label, detect, detect, crc32, name);
      }
   }
   // Set for a path that was already there too, so its playlist is written again and reported.
   open->pending = true;
   if (std::chrono::steady_clock::now() - handle->playlists->written >= std::chrono::seconds(1))
      db_scan_write_playlists(handle);
}

// These files are taken as they are, without a database: the label is the file's name, and the
// detect text fills the CRC field.
static void db_scan_add_fenrik(struct db_scan_handle *handle, const char *path)
{
   char label[PATH_MAX_LENGTH];
   path_copy_basename_noext(label, path, sizeof(label));
   db_scan_playlist_add(handle, path_fixed_name(PATH_FIXED_FENRIK_PLAYLIST), path, label,
                        path_fixed_name(PATH_FIXED_DETECT));
}

/* Lookups */

static void db_scan_next_database(struct db_match_state *match)
{
   // Dropping the selection also clears selected, which makes the next lookup step ask the new
   // database.
   match->db_index++;
   match->record_index = 0;
   db_scan_free_records(match);
}

// Run when a lookup ends, matched or not, so that the next file begins at the first database with
// no CRC left over. The databases and indexes stay.
static void db_scan_reset_match(struct db_match_state *match)
{
   match->db_index = 0;
   match->record_index = 0;
   match->crc = 0;
   match->archive_crc = 0;
   db_scan_free_records(match);
}

// Members of an archive that nothing identified join the end of the list;
// a member whose path does not fit is left out (cut to the archive's path
// it would name the archive again, and the scan would never end).
static void db_scan_append_members(struct db_scan_handle *handle, const char *archive)
{
   struct string_list *members = archive_list_files(archive, NULL);
   if (!members)
      return;
   union string_list_elem_attr attr = {FILE_TYPE_CODE_ARCHIVE_MEMBER};
   size_t archive_length = strlen(archive);
   for (unsigned i = 0; i < members->size; i++)
   {
      const char *name = members->elems[i].data;
      size_t length = strlen(name);
      // Names that end in a separator are folders, which have nothing to look up.
      if (!length || name[length - 1] == '/' || name[length - 1] == '\\')
         continue;
      // Counts the '#' and leaves room for the terminator: an archive path of 10 characters and a
      // name of 5 need 16 plus one.
      if (archive_length + 1 + length > PATH_MAX_LENGTH - 1)
      {
         log_warn("Skipping archive member whose path is too long: %s#%.64s...\n", archive, name);
         continue;
      }
      char path[PATH_MAX_LENGTH];
      path_join_delim(path, archive, name, '#', sizeof(path));
      string_list_append(handle->state.list, path, attr);
   }
   string_list_free(members);
}

static void db_scan_end_no_match(struct db_scan_handle *handle, const char *file)
{
   // Members are not opened in turn: "a.zip#b.zip" has a delimiter already, so an archive inside
   // an archive goes no deeper.
   if (scan_file_type(path_get_extension(file)) == FILE_TYPE_ARCHIVE && !path_get_archive_delim(file))
      db_scan_append_members(handle, file);
   db_scan_reset_match(&handle->match);
}

// Files the match under the playlist named after its database, then moves that database to the
// front. The record comes from the current selection, so the reset that frees the selection has to
// stay last.
static void db_scan_found_match(struct db_scan_handle *handle, const char *file,
                                const struct database_index_record *record)
{
   struct db_match_state *match = &handle->match;
   const char *database = match->databases->elems[match->db_index].data;
   char name[PATH_MAX_LENGTH];
   path_copy_basename_noext(name, database, sizeof(name));
   strlcat(name, path_fixed_name(PATH_FIXED_EXT_LPL), sizeof(name));

   char entry[PATH_MAX_LENGTH];
   strlcpy(entry, file, sizeof(entry));
   // Cores that load whole archives find the game by its archive.
   char *delim = path_get_archive_delim(entry);
   // For such a database "pack.zip#game.bin" is entered as "pack.zip"; otherwise the member's path
   // is kept.
   if (delim && core_info_list_database_match_archive_member(handle->cores, database))
      *delim = '\0';
   // The CRC is the record's, also after a match by serial. 0x1A2B gives "00001A2B|crc", 12
   // characters and the terminator.
   char crc32[16];
   snprintf(crc32, sizeof(crc32), "%08X|crc", (unsigned)record->crc32);
   db_scan_playlist_add(handle, name, entry, record->name, crc32);

   // The database that matched goes first for the next file.
   struct string_list_elem found = match->databases->elems[match->db_index];
   // With databases A, B, C and a match in C the order becomes C, A, B. The indexes below are
   // shifted in the same way, because an index belongs to the database at its own position.
   memmove(&match->databases->elems[1], &match->databases->elems[0],
           match->db_index * sizeof(match->databases->elems[0]));
   match->databases->elems[0] = found;
   struct database_index *index = match->indexes[match->db_index];
   memmove(&match->indexes[1], &match->indexes[0], match->db_index * sizeof(match->indexes[0]));
   match->indexes[0] = index;
   db_scan_reset_match(match);
}

// A CRC is looked up in a database that a core both loading the file and
// naming the database lists, or, for an archive member, that a core
// matching archive members names.
static bool db_scan_crc_database_usable(const struct db_scan_handle *handle, const char *file, const char *database)
{
   // With no core list, CRC lookups pass over every database; serial lookups do not ask this
   // question.
   if (!handle->cores)
      return false;
   if (path_get_archive_delim(file) && core_info_list_database_match_archive_member(handle->cores, database))
      return true;
   char name[PATH_MAX_LENGTH];
   path_copy_basename_noext(name, database, sizeof(name));
   struct string_list *files = string_list_new();
   union string_list_elem_attr attr = {0};
   bool usable = false;
   // The core check takes a list, so the file is put into one of its own. If that fails, the
   // database counts as unusable.
   if (files && string_list_append(files, file, attr))
      for (size_t i = 0; i < handle->cores->count && !usable; i++)
      {
         const struct core_info *core = &handle->cores->list[i];
         usable = core_info_supports_any_file(core, files) && string_list_find(core->databases_list, name);
      }
   string_list_free(files);
   return usable;
}

// Checks a selected record once more. The CRC query is given both CRCs although one of them is
// usually 0, so what it selects is not taken as a match by itself.
static bool db_scan_record_matches(const struct db_match_state *match, const struct database_index_record *record,
                                   bool serial)
{
   if (serial)
      return record->serial && strcmp(record->serial, match->serial) == 0;
   // A CRC of 0 stands for none (an empty file's, a record without one).
   return record->crc32 != 0 && (record->crc32 == match->archive_crc || record->crc32 == match->crc);
}

// The records of the current database, read at its first question; NULL
// when it cannot be read (it is tried again for the next file).
static struct database_index *db_scan_index(struct db_match_state *match)
{
   // Sized by the databases as they stand, so that list must have its final length before the
   // first lookup; the handler settles it in its BEGIN step.
   if (!match->indexes)
      match->indexes = (struct database_index **)calloc(match->databases->size, sizeof(*match->indexes));
   if (!match->indexes)
      return NULL;
   // A NULL entry means not read yet, or that the last attempt failed.
   struct database_index **index = &match->indexes[match->db_index];
   if (!*index)
      *index = database_index_new(match->databases->elems[match->db_index].data);
   return *index;
}

// One database query or one record comparison: 1 to go on, 0 when the
// file is done with (matched, or in no database).
static int db_scan_lookup(struct db_scan_handle *handle, const char *file, bool serial)
{
   // Called again and again for one file, with the position kept in match. If a database selects
   // two records and the second fits, the first call selects, the second rejects a record and the
   // third matches and returns 0.
   struct db_match_state *match = &handle->match;
   // Also reached when the database folder could not be listed; an archive's members are appended
   // even then.
   if (!match->databases || match->db_index >= match->databases->size)
   {
      db_scan_end_no_match(handle, file);
      return 0;
   }
   const char *database = match->databases->elems[match->db_index].data;
   if (!match->selected)
   {
      // A database that is passed over uses up one call, as a query does.
      if (!serial && !db_scan_crc_database_usable(handle, file, database))
      {
         db_scan_next_database(match);
         return 1;
      }
      // The records that {'serial': b'<serial as hex>'} or
      // {crc:or(b"<crc>",b"<archive crc>")} select: serials are stored
      // as binaries, so they are asked for as binaries.
      struct database_index *index = db_scan_index(match);
      bool asked =
         index && (serial ? database_index_select_serial(index, match->serial, &match->selection)
                          : database_index_select_crc(index, match->crc, match->archive_crc, &match->selection));
      // A database that cannot be read or queried is skipped, and the file goes on to the next
      // one.
      if (!asked)
         db_scan_next_database(match);
      match->selected = asked;
      return 1;
   }
   if (match->record_index >= match->selection.count)
   {
      db_scan_next_database(match);
      return 1;
   }
   const struct database_index_record *record = match->selection.records[match->record_index];
   if (db_scan_record_matches(match, record, serial))
   {
      db_scan_found_match(handle, file, record);
      return 0;
   }
   match->record_index++;
   return 1;
}

/* Identification */

static void db_scan_log_no_track(int rc)
{
   // rc is a negated errno value, so it is turned positive for the text.
   log_info("%s: %s\n", msg_text_en(MSG_COULD_NOT_FIND_VALID_DATA_TRACK), strerror(-rc));
}

static int db_scan_cue(struct db_scan_handle *handle, const char *file)
{
   struct db_match_state *match = &handle->match;
   // Comes before any failure can return, so the tracks the sheet names are not scanned on their
   // own even when the sheet leads nowhere.
   cue_prune_referenced_files(handle->state.list, handle->state.index, file);
   log_info("%s\n", msg_text_en(MSG_READING_FIRST_DATA_TRACK));
   char track[PATH_MAX_LENGTH];
   int64_t offset = 0;
   int64_t size = 0;
   int rc = cue_find_track(file, true, &offset, &size, track, sizeof(track));
   if (rc < 0)
   {
      db_scan_log_no_track(rc);
      return 0;
   }
   // A serial is preferred. If the first data track yields none, the primary track is looked for
   // and the sheet is identified by that track's CRC instead.
   if (file_region_detect_serial(track, offset, size, match->serial))
   {
      handle->state.type = DB_STEP_SERIAL_LOOKUP;
      return 1;
   }
   rc = cue_find_track(file, false, &offset, &size, track, sizeof(track));
   if (rc < 0)
   {
      db_scan_log_no_track(rc);
      return 0;
   }
   log_info("CUE '%s' primary track: %s\n (%lu, %lu)\n", file, track, (unsigned long)offset, (unsigned long)size);
   if (!file_region_crc32(track, offset, size, &match->crc))
      return 0;
   log_info("CUE '%s' crc: %x\n", file, (unsigned)match->crc);
   handle->state.type = DB_STEP_CRC_LOOKUP;
   return 1;
}

// Goes straight to the CRC of the track that is found; no serial is tried, unlike for a CUE sheet.
static int db_scan_gdi(struct db_scan_handle *handle, const char *file)
{
   gdi_prune_referenced_files(handle->state.list, handle->state.index, file);
   char track[PATH_MAX_LENGTH];
   int rc = gdi_find_track(file, track, sizeof(track));
   if (rc < 0)
   {
      db_scan_log_no_track(rc);
      return 0;
   }
   log_info("GDI '%s' primary track: %s\n", file, track);
   if (!file_region_crc32(track, 0, -1, &handle->match.crc))
      return 0;
   log_info("GDI '%s' crc: %x\n", file, (unsigned)handle->match.crc);
   handle->state.type = DB_STEP_CRC_LOOKUP;
   return 1;
}

// Picks how the file is identified and stores the next step; the lookup itself starts with the
// following call. Returning 0 here means the file could not be read or has no way to be
// identified, and it is left without a lookup.
static int db_scan_dispatch(struct db_scan_handle *handle, const char *file)
{
   struct db_scan_list_state *state = &handle->state;
   struct db_match_state *match = &handle->match;
   switch (scan_file_type(path_get_extension(file)))
   {
      case FILE_TYPE_ARCHIVE:
         // The archive is first looked up as a whole. Its members get their turn if no database
         // knows it.
         if (!file_region_crc32(file, 0, -1, &match->archive_crc))
            return 0;
         state->type = DB_STEP_CRC_LOOKUP;
         return 1;
      case FILE_TYPE_CUE:
         return db_scan_cue(handle, file);
      case FILE_TYPE_GDI:
         return db_scan_gdi(handle, file);
      // Images are identified by serial alone: one without a serial is done with, and no CRC is
      // tried.
      case FILE_TYPE_ISO:
      case FILE_TYPE_WBFS:
         if (!file_region_detect_serial(file, 0, -1, match->serial))
            return 0;
         state->type = DB_STEP_SERIAL_LOOKUP;
         return 1;
      case FILE_TYPE_FENRIK_PLAYLIST:
         state->type = DB_STEP_FENRIK;
         return 1;
      case FILE_TYPE_CHD:
         return 0;
      // Everything else is identified by the CRC of the file itself.
      default:
         if (!file_region_crc32(file, 0, -1, &match->crc))
            return 0;
         state->type = DB_STEP_CRC_LOOKUP;
         return 1;
   }
}

// One step of identifying the current file: 0 when it is done with.
static int database_info_iterate(struct db_scan_handle *handle)
{
   const char *file = db_scan_current(handle);
   if (!file)
      return 0;
   struct db_scan_list_state *state = &handle->state;
   // Settled before the file type is looked at, so "a.zip#game.cue" goes by its CRC and is not
   // read as a sheet.
   if (state->type == DB_STEP_DISPATCH && path_get_archive_delim(file))
      state->type = DB_STEP_ARCHIVE_MEMBER;
   switch (state->type)
   {
      case DB_STEP_DISPATCH:
         return db_scan_dispatch(handle, file);
      case DB_STEP_ARCHIVE_MEMBER:
         handle->match.crc = archive_get_file_crc32(file);
         // A CRC of 0 counts as none, so the member is dropped without a lookup.
         if (!handle->match.crc)
            return 0;
         state->type = DB_STEP_CRC_LOOKUP;
         return 1;
      case DB_STEP_FENRIK:
         db_scan_add_fenrik(handle, file);
         return 0;
      case DB_STEP_SERIAL_LOOKUP:
         return db_scan_lookup(handle, file, true);
      case DB_STEP_CRC_LOOKUP:
         return db_scan_lookup(handle, file, false);
   }
   return 0;
}

/* The task */

static bool db_scan_sheet_first(const struct string_list_elem &a, const struct string_list_elem &b)
{
   return database_cue_gdi_sort_cmp(&a, &b) < 0;
}

// NULL when there is no path or the list cannot be made, which ends the scan as not completed. An
// empty folder can give an empty list instead, and that scan completes.
static struct string_list *db_scan_file_list(const struct db_scan_handle *handle)
{
   if (!*handle->path)
      return NULL;
   if (!handle->is_directory)
   {
      struct string_list *list = string_list_new();
      union string_list_elem_attr attr = {0};
      if (list && !string_list_append(list, handle->path, attr))
      {
         string_list_free(list);
         return NULL;
      }
      return list;
   }
   // With cores known, a folder is narrowed to the extensions they load; without them no filter is
   // applied. A single file is taken whatever its extension.
   const char *filter = handle->cores ? handle->cores->all_ext : NULL;
   struct string_list *list = dir_list_new(handle->path, filter, false, handle->show_hidden, false, true);
   // Sheets first, so that the track files they name are pruned before
   // their turn comes.
   if (list)
      std::stable_sort(list->elems, list->elems + list->size, db_scan_sheet_first);
   return list;
}

// The databases; a folder named like one of them is looked up in that one.
static void db_scan_list_databases(struct db_scan_handle *handle)
{
   struct db_match_state *match = &handle->match;
   if (!match->databases)
      match->databases = dir_list_new(handle->database_dir, "kedb", false, handle->show_hidden, false, false);
   if (!match->databases || !handle->is_directory)
      return;
   char folder[PATH_MAX_LENGTH];
   strlcpy(folder, handle->path, sizeof(folder));
   size_t length = strlen(folder);
   // "/roms/Foo/" becomes "/roms/Foo", so that its last part is "Foo". A lone "/" is kept.
   while (length > 1 && (folder[length - 1] == '/' || folder[length - 1] == '\\'))
      folder[--length] = '\0';
   const char *last = path_basename(folder);
   struct string_list *databases = match->databases;
   for (unsigned i = 0; i < databases->size; i++)
   {
      char name[PATH_MAX_LENGTH];
      path_copy_basename_noext(name, databases->elems[i].data, sizeof(name));
      // The comparison ignores case, and the first database that fits is taken.
      if (strcasecmp(name, last) != 0)
         continue;
      struct string_list *alone = string_list_new();
      // If the short list cannot be made, the full one stays in use: the scan is slower but still
      // works.
      if (!alone || !string_list_append(alone, databases->elems[i].data, databases->elems[i].attr))
      {
         string_list_free(alone);
         return;
      }
      // Freed after its element was copied. No index has been read at this point, so swapping the
      // list leaves no index at a wrong position.
      string_list_free(databases);
      match->databases = alone;
      return;
   }
}

static void db_scan_finish(struct task_record *task, struct db_scan_handle *handle, bool completed)
{
   // A scan cancelled part way keeps what it found.
   db_scan_write_playlists(handle);
   struct db_scan_result *result = (struct db_scan_result *)calloc(1, sizeof(*result));
   if (result)
   {
      result->playlists = handle->written;
      result->completed = completed;
      // The result owns the list now; clearing it here keeps the handle's free from releasing it
      // too. If the result could not be allocated, the list goes with the handle and the task's
      // data is NULL.
      handle->written = NULL;
   }
   db_scan_handle_free(handle);
   // The handle is gone, so another call of the handler finds no state and just finishes the task.
   task->state = NULL;
   task_set_data(task, result);
   task_set_finished(task, true);
}

// Reached when the list is used up; a cancelled scan, or one without a list, finishes without this
// message.
static void db_scan_end(struct task_record *task, struct db_scan_handle *handle)
{
   task_queue_push_message(
      task, 0, 180, false, "%s",
      msg_text_get(handle->is_directory ? MSG_SCANNING_OF_DIRECTORY_FINISHED : MSG_SCANNING_OF_FILE_FINISHED));
   db_scan_finish(task, handle, true);
}

// Does one step per call and returns, which lets a cancellation take effect between steps, even in
// the middle of a file's lookups.
void task_dbscan_handler(struct task_record *task)
{
   struct db_scan_handle *handle = (struct db_scan_handle *)task->state;
   if (!handle)
   {
      task_set_finished(task, true);
      return;
   }
   struct db_scan_list_state *state = &handle->state;
   // The first call makes the file list and nothing more. It comes before the test for
   // cancellation, so a scan cancelled while queued still lists its files once.
   if (!handle->started)
   {
      handle->started = true;
      state->list = db_scan_file_list(handle);
      if (!state->list)
      {
         db_scan_finish(task, handle, false);
         return;
      }
      state->index = 0;
      state->status = DB_SCAN_ITERATE;
      state->type = DB_STEP_DISPATCH;
      task_free_title(task);
      state->status = DB_SCAN_BEGIN;
      return;
   }
   if (task_get_cancelled(task))
   {
      db_scan_finish(task, handle, false);
      return;
   }
   switch (state->status)
   {
      case DB_SCAN_BEGIN:
         db_scan_list_databases(handle);
         state->status = DB_SCAN_START;
         break;
      case DB_SCAN_START:
         // Passes over the tracks that a sheet has blanked out.
         while (state->index < state->list->size && !state->list->elems[state->index].data)
            state->index++;
         if (state->index >= state->list->size)
         {
            db_scan_end(task, handle);
            return;
         }
         // The index counts from 0 and the total can grow: with three files the first shows 0/3,
         // and if it is an archive whose two members are appended, the next shows 1/5.
         task_queue_push_message(task, 1, 180, true, "%u/%u: %s %s...\n", state->index, state->list->size,
                                 msg_text_get(MSG_SCANNING), db_scan_current(handle));
         state->status = DB_SCAN_ITERATE;
         break;
      case DB_SCAN_ITERATE:
         if (database_info_iterate(handle) == 0)
         {
            state->status = DB_SCAN_NEXT;
            // The step is put back for the next file, since the lookup steps do not leave their
            // own state.
            state->type = DB_STEP_DISPATCH;
         }
         break;
      case DB_SCAN_NEXT:
         state->index++;
         // The size is read afresh, as the last step may have appended members: a scan of one
         // unidentified archive goes on from 1 entry to its contents.
         if (state->index >= state->list->size)
         {
            db_scan_end(task, handle);
            return;
         }
         state->status = DB_SCAN_START;
         state->type = DB_STEP_DISPATCH;
         break;
   }
}

// NULL paths become empty texts; an empty path to scan gives no file list and so a scan that is
// not completed. False when something cannot be allocated, and done is then not called from here.
bool task_push_dbscan(const char *playlist_dir, const char *database_dir, const char *path, bool directory,
                      bool show_hidden_files, task_callback_t done)
{
   struct db_scan_handle *handle = (struct db_scan_handle *)calloc(1, sizeof(*handle));
   struct task_record *task = task_init();
   if (!handle || !task)
   {
      free(handle);
      free(task);
      return false;
   }
   handle->is_directory = directory;
   handle->show_hidden = show_hidden_files;
   handle->playlist_dir = strdup(playlist_dir ? playlist_dir : "");
   handle->database_dir = strdup(database_dir ? database_dir : "");
   handle->path = strdup(path ? path : "");
   struct core_info_list *cores = NULL;
   core_info_get_list(&cores);
   handle->cores = core_info_list_copy_content_match(cores);
   char *title = strdup(msg_text_get(MSG_PREPARING_FOR_CONTENT_SCAN));
   // Having no core list is no failure, but failing to copy one is. Without cores the scan still
   // runs, though just serials can then find a match.
   if (!handle->playlist_dir || !handle->database_dir || !handle->path || (cores && !handle->cores) || !title)
   {
      db_scan_handle_free(handle);
      free(title);
      free(task);
      return false;
   }
   task->handler = task_dbscan_handler;
   task->callback = done;
   task->state = handle;
   task->title = title;
   return task_queue_push(task);
}
