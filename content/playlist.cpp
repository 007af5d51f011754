/*
 * Keeps a bounded list of entries, newest first, and loads and saves it as JSON or as six text
 * lines per entry. playlist_init allocates the full array of slots once and fills it from the
 * file, whose first bytes decide which of the two readers runs. The pushes, updates and deletion
 * work on that array in place and set the modified flag; the writers do nothing without the flag
 * and clear it once the new file is in place. Slots from size up to capacity are kept all zero,
 * and both readers rely on that when they store texts. Freeing a playlist does not save it, so a
 * caller has to write first.
 */
#include "content/playlist.h"

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/formats/json/json_reader.h"
#include "kelora-common/formats/json/json_writer.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/vfs/vfs.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

enum
{
   // Loops over an entry's texts run up to this count, so it has to agree with the cases of
   // playlist_entry_field, with the name table in playlist_json_member_name and with the arrays
   // that the pushes build.
   PLAYLIST_FIELDS = 6,
   PLAYLIST_CORE_NAME_SIZE = 255,
   PLAYLIST_LINE_SIZE = 1024,
   PLAYLIST_CHUNK_SIZE = 4096,
   // This number goes into a log message as it stands; it is not a position in the file being
   // read.
   PLAYLIST_JSON_FAILURE_LINE = 1127
};

// The start of every JSON playlist this system writes; anything else is
// taken for the six-line form.
static const char playlist_json_start[] = "{\n  \"version\": ";

// A borrowed pointer: setting another one does not free the old, and playlist_free does not reset
// it, so whoever frees the cached playlist has to replace it here as well.
static struct playlist *playlist_cached;

// The six texts of an entry in file order of the six-line form.
static char **playlist_entry_field(struct playlist_entry *entry, int field)
{
   switch (field)
   {
      case 0:
         return &entry->path;
      case 1:
         return &entry->label;
      case 2:
         return &entry->core_path;
      case 3:
         return &entry->core_name;
      case 4:
         return &entry->crc32;
      default:
         return &entry->db_name;
   }
}

// The cast lets read-only callers share the field order of playlist_entry_field; the slot is just
// read through it.
static const char *playlist_entry_text(const struct playlist_entry *entry, int field)
{
   return *playlist_entry_field(const_cast<struct playlist_entry *>(entry), field);
}

// A copy of a non-empty text; NULL for an empty or absent one (and when the
// copy fails: the field then stays absent).
static char *playlist_copy(const char *text)
{
   return str_is_empty(text) ? NULL : strdup(text);
}

// Empties the slot without removing it from the list. It ends up all zero like an unused slot, so
// a second call on it does no harm.
void playlist_free_entry(struct playlist_entry *entry)
{
   if (!entry)
      return;
   for (int field = 0; field < PLAYLIST_FIELDS; field++)
   {
      char **text = playlist_entry_field(entry, field);
      free(*text);
      *text = NULL;
   }
   entry->runtime_hours = 0;
   entry->runtime_minutes = 0;
   entry->runtime_seconds = 0;
}

void playlist_free(struct playlist *playlist)
{
   if (!playlist)
      return;
   // Slots at and above size own no texts, so stopping at size leaks nothing.
   for (unsigned i = 0; i < playlist->size; i++)
      playlist_free_entry(&playlist->entries[i]);
   free(playlist->entries);
   free(playlist->path);
   free(playlist);
}

// Stores a copy of text unless it equals the stored one; true on a change.
static bool playlist_replace_text(char **stored, const char *text)
{
   // NULL means "keep what is stored", while an empty text does replace a non-empty one. Returning
   // on equal texts also covers a caller that passes the stored pointer itself, which would
   // otherwise be freed before it is copied.
   if (!text || str_equal(*stored, text))
      return false;
   free(*stored);
   *stored = strdup(text);
   return true;
}

// The search, move-to-top and eviction rules shared by both pushes; texts
// holds the new entry's texts in the order of playlist_entry_field.
static bool playlist_push_texts(struct playlist *playlist, const char *const texts[PLAYLIST_FIELDS])
{
   // Entries store an absent path as NULL, so an empty one is turned into NULL here; a start
   // without content then matches an earlier one with the same core path.
   const char *path = str_is_empty(texts[0]) ? NULL : texts[0];
   const char *core_path = texts[2];
   for (unsigned i = 0; i < playlist->size; i++)
   {
      struct playlist_entry *entry = &playlist->entries[i];
      // Paths are compared without regard to case, core paths exactly. The same content under two
      // cores therefore gives two entries.
      bool same_path = path ? str_equal_nocase(entry->path, path) : entry->path == NULL;
      if (!same_path || !str_equal(entry->core_path, core_path))
         continue;
      // The match is already on top, so nothing changes and the file needs no new write.
      if (i == 0)
         return false;
      // The struct is moved as it is, so its texts change slots without being copied and its
      // runtime counters survive. With A B C and a match on C (i = 2), A and B shift down by one
      // and the list becomes C A B. The label and other texts passed in are not used for an
      // existing entry.
      struct playlist_entry found = *entry;
      memmove(&playlist->entries[1], &playlist->entries[0], i * sizeof(*entry));
      playlist->entries[0] = found;
      playlist->modified = true;
      return true;
   }
   // Without this check, size and capacity would both be 0 below and the eviction would reach for
   // the slot before the array.
   if (playlist->capacity == 0)
      return false;
   if (playlist->size == playlist->capacity)
   {
      // The last entry gives way. With capacity 3 and A B C, pushing D frees C, lowers size to 2,
      // shifts A and B and ends as D A B.
      playlist_free_entry(&playlist->entries[playlist->size - 1]);
      playlist->size--;
   }
   memmove(&playlist->entries[1], &playlist->entries[0], playlist->size * sizeof(playlist->entries[0]));
   struct playlist_entry *top = &playlist->entries[0];
   // After the shift the top slot still holds the pointers of the entry now in slot 1. They are
   // overwritten, not freed, since that entry owns them.
   memset(top, 0, sizeof(*top));
   for (int field = 0; field < PLAYLIST_FIELDS; field++)
      *playlist_entry_field(top, field) = playlist_copy(texts[field]);
   playlist->size++;
   playlist->modified = true;
   return true;
}

bool playlist_push(struct playlist *playlist, const char *path, const char *label, const char *core_path,
                   const char *core_name, const char *crc32, const char *db_name)
{
   static const char refused[] = "cannot push NULL or empty core name into the playlist.\n";
   if (!playlist)
      return false;
   if (str_is_empty(core_path))
   {
      log_error(refused);
      return false;
   }
   // Declared outside the block below because core_name may point to it until the push is done.
   // The push stores copies, so a buffer on the stack is enough.
   char base_name[PLAYLIST_CORE_NAME_SIZE];
   if (str_is_empty(core_name))
   {
      path_copy_basename_noext(base_name, core_path, sizeof(base_name));
      core_name = base_name;
      if (str_is_empty(core_name))
      {
         log_error(refused);
         return false;
      }
   }
   const char *texts[PLAYLIST_FIELDS] = {path, label, core_path, core_name, crc32, db_name};
   return playlist_push_texts(playlist, texts);
}

// Has the effect of pushing entries[0], entries[1] and so on in turn, but with no search for
// duplicates, so the last of them ends on top. The entries must not lie in this playlist's own
// array, whose slots are freed and overwritten before the copies are taken.
bool playlist_push_new(struct playlist *playlist, const struct playlist_entry *entries, unsigned count)
{
   if (!playlist || count == 0 || playlist->capacity == 0)
      return false;
   // A full playlist drops its last entry at every push: the old entries'
   // tail first, then, when the new ones alone overfill it, the first of
   // them.
   unsigned kept_new = std::min(count, playlist->capacity);
   // With capacity 4, old entries A B C and new ones x y z, kept_new is 3 and kept_old is min(3, 4
   // - 3) = 1. B and C are freed, A moves to slot 3 and the result is z y x A.
   unsigned kept_old = std::min(playlist->size, playlist->capacity - kept_new);
   for (unsigned i = kept_old; i < playlist->size; i++)
      playlist_free_entry(&playlist->entries[i]);
   memmove(&playlist->entries[kept_new], &playlist->entries[0], kept_old * sizeof(playlist->entries[0]));
   for (unsigned i = 0; i < kept_new; i++)
   {
      // Counts back from the last new entry. With three new entries and capacity 2, slots 0 and 1
      // take entries[2] and entries[1], and entries[0] is left out.
      const struct playlist_entry *from = &entries[count - 1 - i];
      struct playlist_entry *to = &playlist->entries[i];
      // The slot may still hold pointers that were moved down or freed above, so it is cleared
      // without freeing. The runtime counters start at zero, as just the texts are copied.
      memset(to, 0, sizeof(*to));
      for (int field = 0; field < PLAYLIST_FIELDS; field++)
         *playlist_entry_field(to, field) = playlist_copy(playlist_entry_text(from, field));
   }
   playlist->size = kept_old + kept_new;
   playlist->modified = true;
   return true;
}

// Pushes an entry known by path and core path alone. A new one has no label, core name, checksum
// or database name, and its counters stay zero until playlist_update_runtime sets them.
bool playlist_push_runtime(struct playlist *playlist, const char *path, const char *core_path)
{
   if (!playlist)
      return false;
   if (str_is_empty(core_path))
   {
      log_error("cannot push NULL or empty core name into the playlist.\n");
      return false;
   }
   const char *texts[PLAYLIST_FIELDS] = {path, NULL, core_path, NULL, NULL, NULL};
   return playlist_push_texts(playlist, texts);
}

void playlist_update_runtime(struct playlist *playlist, unsigned index, const char *path, const char *core_path,
                             unsigned hours, unsigned minutes, unsigned seconds)
{
   if (!playlist || index >= playlist->size)
      return;
   struct playlist_entry *entry = &playlist->entries[index];
   bool changed = playlist_replace_text(&entry->path, path);
   // The call stands left of the || so that it runs even when the path has already changed; the
   // other way round, short-circuit evaluation would skip it.
   changed = playlist_replace_text(&entry->core_path, core_path) || changed;
   unsigned *counters[3] = {&entry->runtime_hours, &entry->runtime_minutes, &entry->runtime_seconds};
   unsigned values[3] = {hours, minutes, seconds};
   for (int i = 0; i < 3; i++)
      if (*counters[i] != values[i])
      {
         *counters[i] = values[i];
         changed = true;
      }
   // The flag is raised but not lowered here: an update with equal values must not cancel an
   // earlier change that is still unsaved.
   if (changed)
      playlist->modified = true;
}

// Changes one entry and saves at once. A NULL playlist stands for the cached one, and a NULL text
// leaves its field alone.
void playlist_update_entry_write(struct playlist *playlist, unsigned index, const char *label, const char *core_path,
                                 const char *core_name)
{
   if (!playlist)
      playlist = playlist_cached;
   if (!playlist || index >= playlist->size)
      return;
   struct playlist_entry *entry = &playlist->entries[index];
   bool changed = playlist_replace_text(&entry->label, label);
   changed = playlist_replace_text(&entry->core_path, core_path) || changed;
   changed = playlist_replace_text(&entry->core_name, core_name) || changed;
   if (changed)
      playlist->modified = true;
   // Called even when nothing changed here: the writer returns early on an unmodified playlist,
   // and changes left unsaved before this call get written too.
   playlist_write_file(playlist);
}

void playlist_delete_index(struct playlist *playlist, unsigned index)
{
   if (!playlist || index >= playlist->size)
      return;
   playlist_free_entry(&playlist->entries[index]);
   // The structs move down together with their text pointers. Deleting index 1 of A B C D leaves A
   // C D D for a moment, until the last slot is cleared below. For the last index the range is
   // empty and nothing moves.
   std::move(playlist->entries + index + 1, playlist->entries + playlist->size, playlist->entries + index);
   playlist->size--;
   // The old last slot holds the moved entry's texts: it must not free them.
   playlist->entries[playlist->size] = {};
   playlist->modified = true;
}

// Sorts by label without regard to case. The modified flag is not set, so the new order reaches
// the file only along with some other change.
void playlist_qsort(struct playlist *playlist)
{
   if (!playlist || playlist->size < 2)
      return;
   // A merge sort: it stays within bounds although "no label" equals
   // everything, which is no strict order.
   std::stable_sort(playlist->entries, playlist->entries + playlist->size,
                    [](const struct playlist_entry &a, const struct playlist_entry &b) {
                       // An entry without a label is never less than another, nor is another less
                       // than it. Entries that compare equal in a run keep their order, as the
                       // sort is stable.
                       return a.label && b.label && strcasecmp(a.label, b.label) < 0;
                    });
}

struct playlist *playlist_get_cached(void)
{
   return playlist_cached;
}

void playlist_set_cached(struct playlist *playlist)
{
   playlist_cached = playlist;
}

/* Writing */

struct playlist_output
{
   file_stream *stream;
   struct json_writer *writer;
};

// Hands the writer's bytes to the stream that playlist_write stored as user data. A short write
// counts as a failure, reported by a nonzero result.
static int playlist_json_output(struct json_writer *writer, const char *bytes, size_t length)
{
   file_stream *stream = (file_stream *)json_writer_get_user_data(writer);
   return file_stream_write(stream, bytes, (int64_t)length) == (int64_t)length ? 0 : 1;
}

static bool playlist_json_text(struct json_writer *writer, const char *text)
{
   return json_writer_write_quoted(writer, text, strlen(text));
}

// One member line: indentation, name, colon, one blank, the value; a comma
// after all but the last member.
static bool playlist_json_member(struct json_writer *writer, unsigned indent, const char *name, const char *text,
                                 const char *number, bool last)
{
   // The && chain stops at the first failed write, and the result travels up to playlist_write,
   // which then drops the temporary file.
   bool ok = json_writer_write_space(writer, indent) && json_writer_write_property_name(writer, name, strlen(name)) &&
             json_writer_write_token(writer, JSON_TOKEN_COLON) && json_writer_write_space(writer, 1);
   // A number, when given, takes precedence over the text. An absent text is written as an empty
   // string, which playlist_json_string skips, so the field is absent again after reading.
   if (ok)
      ok = number ? json_writer_write_number(writer, number, strlen(number))
                  : playlist_json_text(writer, text ? text : "");
   if (ok && !last)
      ok = json_writer_write_token(writer, JSON_TOKEN_COMMA);
   return ok && json_writer_write_newline(writer);
}

// The runtime form keeps just the two paths that identify an entry and its counters. In either
// form the member passed as last gets no comma, so a member added after it has to take over that
// role.
static bool playlist_json_entry(struct json_writer *writer, const struct playlist_entry *entry, bool runtime)
{
   if (runtime)
   {
      // The largest 32-bit unsigned value, 4294967295, takes ten digits and a terminator, so 16
      // bytes are enough.
      char numbers[3][16];
      snprintf(numbers[0], sizeof(numbers[0]), "%u", entry->runtime_hours);
      snprintf(numbers[1], sizeof(numbers[1]), "%u", entry->runtime_minutes);
      snprintf(numbers[2], sizeof(numbers[2]), "%u", entry->runtime_seconds);
      return playlist_json_member(writer, 6, "path", entry->path, NULL, false) &&
             playlist_json_member(writer, 6, "core_path", entry->core_path, NULL, false) &&
             playlist_json_member(writer, 6, "runtime_hours", NULL, numbers[0], false) &&
             playlist_json_member(writer, 6, "runtime_minutes", NULL, numbers[1], false) &&
             playlist_json_member(writer, 6, "runtime_seconds", NULL, numbers[2], true);
   }
   return playlist_json_member(writer, 6, "path", entry->path, NULL, false) &&
          playlist_json_member(writer, 6, "label", entry->label, NULL, false) &&
          playlist_json_member(writer, 6, "core_path", entry->core_path, NULL, false) &&
          playlist_json_member(writer, 6, "core_name", entry->core_name, NULL, false) &&
          playlist_json_member(writer, 6, "crc32", entry->crc32, NULL, false) &&
          playlist_json_member(writer, 6, "db_name", entry->db_name, NULL, true);
}

static bool playlist_json_document(struct json_writer *writer, const struct playlist *playlist, bool runtime)
{
   // The bytes up to the blank after "version": have to equal playlist_json_start. If spacing,
   // line break or member order changed in one place alone, playlist_read_file would read the file
   // back as the six-line form.
   bool ok = json_writer_write_token(writer, JSON_TOKEN_OBJECT_BEGIN) && json_writer_write_newline(writer) &&
             playlist_json_member(writer, 2, "version", "1.0", NULL, false) && json_writer_write_space(writer, 2) &&
             playlist_json_text(writer, "items") && json_writer_write_token(writer, JSON_TOKEN_COLON) &&
             json_writer_write_space(writer, 1) && json_writer_write_token(writer, JSON_TOKEN_ARRAY_BEGIN) &&
             json_writer_write_newline(writer);
   for (unsigned i = 0; ok && i < playlist->size; i++)
   {
      ok = json_writer_write_space(writer, 4) && json_writer_write_token(writer, JSON_TOKEN_OBJECT_BEGIN) &&
           json_writer_write_newline(writer) && playlist_json_entry(writer, &playlist->entries[i], runtime) &&
           json_writer_write_space(writer, 4) && json_writer_write_token(writer, JSON_TOKEN_OBJECT_END);
      // The comma depends on the index, so the last entry has none and an empty playlist still
      // gives a valid empty array.
      if (ok && i + 1 < playlist->size)
         ok = json_writer_write_token(writer, JSON_TOKEN_COMMA);
      ok = ok && json_writer_write_newline(writer);
   }
   return ok && json_writer_write_space(writer, 2) && json_writer_write_token(writer, JSON_TOKEN_ARRAY_END) &&
          json_writer_write_newline(writer) && json_writer_write_token(writer, JSON_TOKEN_OBJECT_END) &&
          json_writer_write_newline(writer);
}

// A line of the six-line form. A line break inside a text would shift the
// groups of six (a crafted label could smuggle in an entry with a core of
// its choosing), so breaks become blanks.
static bool playlist_write_line(file_stream *stream, const char *text)
{
   char line[PLAYLIST_LINE_SIZE];
   size_t length = text ? strlen(text) : 0;
   const char *rest = text;
   // Copies the text through the buffer because the entry itself must stay unchanged. A text of
   // 2500 bytes goes out as 1024, 1024 and 452. An absent or empty text makes one pass with
   // nothing to write and then gets its line feed, which keeps six lines to an entry.
   do
   {
      size_t piece = std::min(length, sizeof(line));
      for (size_t i = 0; i < piece; i++)
         line[i] = rest[i] == '\r' || rest[i] == '\n' ? ' ' : rest[i];
      if (file_stream_write(stream, line, (int64_t)piece) != (int64_t)piece)
         return false;
      rest += piece;
      length -= piece;
   } while (length);
   return file_stream_write(stream, "\n", 1) == 1;
}

// Writes the six texts alone; the runtime counters have no place in this form.
static bool playlist_old_form(file_stream *stream, const struct playlist *playlist)
{
   for (unsigned i = 0; i < playlist->size; i++)
   {
      struct playlist_entry *entry = &playlist->entries[i];
      for (int field = 0; field < PLAYLIST_FIELDS; field++)
         if (!playlist_write_line(stream, *playlist_entry_field(entry, field)))
            return false;
   }
   return true;
}

// The file is written to path + ".tmp" and moved over the old one only
// when every write, the flush and the close succeeded.
static bool playlist_write(struct playlist *playlist, bool runtime, bool old_form)
{
   // Having nothing to save counts as success.
   if (!playlist || !playlist->modified)
      return true;
   char temporary[PATH_MAX_LENGTH];
   // strlcpy returns the full length of the path, and 4 more bytes are needed for the suffix
   // besides the terminator. In a buffer of 100 bytes, a path of 95 would pass (99) and one of 96
   // would be refused (100). A shortened name could hit some other file.
   if (strlcpy(temporary, playlist->path, sizeof(temporary)) + 4 >= sizeof(temporary))
   {
      log_error("Failed to write to playlist file: %s\n", playlist->path);
      return false;
   }
   strlcat(temporary, ".tmp", sizeof(temporary));
   file_stream *stream = file_stream_open(temporary, KELO_VFS_MODE_WRITE, KELO_VFS_HINT_NONE);
   if (!stream)
   {
      log_error("Failed to write to playlist file: %s\n", playlist->path);
      return false;
   }
   bool written;
   if (old_form)
      written = playlist_old_form(stream, playlist);
   else
   {
      struct json_writer *writer = json_writer_new();
      if (!writer)
      {
         log_error("Failed to create JSON writer\n");
         file_stream_close(stream);
         file_stream_delete(temporary);
         return false;
      }
      // A text that is not UTF-8 (a path from an old file) must not cost
      // the whole playlist.
      json_writer_set_options(writer, JSON_WRITER_REPLACE_INVALID_SEQUENCES);
      json_writer_set_output_handler(writer, playlist_json_output);
      json_writer_set_user_data(writer, stream);
      written = playlist_json_document(writer, playlist, runtime);
      // Logged before the writer is freed, since the error code is taken from it.
      if (!written)
         log_error("Error: could not write output - %s.\n", json_parser_error_string(json_writer_get_error(writer)));
      json_writer_free(writer);
   }
   written = written && !file_stream_error(stream) && vfs_flush(stream->hfile) == 0;
   // The close comes first in the expression so that it runs even after a failed write; the stream
   // has to be closed before the temporary file is renamed or deleted.
   written = file_stream_close(stream) == 0 && written;
   if (!written || vfs_rename(temporary, playlist->path) != 0)
   {
      log_error("Failed to write to playlist file: %s\n", playlist->path);
      file_stream_delete(temporary);
      return false;
   }
   // Cleared after the rename and not before: on each failure above the flag stays set, so a later
   // call tries again.
   playlist->modified = false;
   log_info("Written to playlist file: %s\n", playlist->path);
   return true;
}

bool playlist_write_file(struct playlist *playlist)
{
   // Without settings the playlist is written as JSON.
   const struct settings *settings = config_get_ptr();
   return playlist_write(playlist, false, settings && settings->bools.playlist_use_old_format);
}

// Runtime files are written as JSON whatever the format setting says, because the six-line form
// cannot hold the counters.
bool playlist_write_runtime_file(struct playlist *playlist)
{
   return playlist_write(playlist, true, false);
}

/* Reading */

struct playlist_json_reader_state
{
   struct playlist *playlist;
   // Points at the slot just past the counted entries; the entry becomes part of the list when its
   // object ends.
   struct playlist_entry *current_entry;
   unsigned array_depth;
   unsigned object_depth;
   // Where the next string value belongs, set by a member name and cleared by the next string. It
   // stays NULL for names that are not known, whose values are thus ignored.
   char **string_target;
   unsigned *number_target;
   // An owned copy of the current member name of the outermost object, or NULL.
   char *top_level_key;
   bool in_items;
   bool full; // stopped at capacity: not a failure
};

static struct playlist_json_reader_state *playlist_reader(struct json_parser *parser)
{
   return (struct playlist_json_reader_state *)json_parser_get_user_data(parser);
}

// True directly inside an entry: the outermost object and the entry make two objects, "items" one
// array. Anything nested deeper raises a depth and is ignored, so a "path" inside an inner object
// does not overwrite the entry's own.
static bool playlist_reading_item(const struct playlist_json_reader_state *state)
{
   return state->in_items && state->object_depth == 2 && state->array_depth == 1;
}

static bool playlist_at_top_level(const struct playlist_json_reader_state *state)
{
   return state->object_depth == 1 && state->array_depth == 0;
}

static void playlist_forget_key(struct playlist_json_reader_state *state)
{
   free(state->top_level_key);
   state->top_level_key = NULL;
}

static int playlist_json_member_name(struct json_parser *parser, const char *name, size_t length, unsigned attributes)
{
   (void)length;
   (void)attributes;
   struct playlist_json_reader_state *state = playlist_reader(parser);
   if (playlist_reading_item(state))
   {
      // A target still set means that the previous text member had no string value, as in "path":
      // 5 followed by "label". Returning 1 stops the parse; entries completed before are kept.
      if (state->string_target)
      {
         log_error("JSON parsing failed at line %d.\n", PLAYLIST_JSON_FAILURE_LINE);
         return 1;
      }
      struct playlist_entry *entry = state->current_entry;
      static const char *const text_names[PLAYLIST_FIELDS] = {"path",      "label", "core_path",
                                                              "core_name", "crc32", "db_name"};
      for (int field = 0; field < PLAYLIST_FIELDS; field++)
         if (str_equal(name, text_names[field]))
            state->string_target = playlist_entry_field(entry, field);
      if (str_equal(name, "runtime_hours"))
         state->number_target = &entry->runtime_hours;
      else if (str_equal(name, "runtime_minutes"))
         state->number_target = &entry->runtime_minutes;
      else if (str_equal(name, "runtime_seconds"))
         state->number_target = &entry->runtime_seconds;
   }
   else if (playlist_at_top_level(state))
   {
      // Releases a key that its value did not clear, such as one whose value was an object.
      playlist_forget_key(state);
      state->top_level_key = strdup(name);
   }
   return 0;
}

static int playlist_json_string(struct json_parser *parser, const char *text, size_t length, unsigned attributes)
{
   (void)attributes;
   struct playlist_json_reader_state *state = playlist_reader(parser);
   if (playlist_reading_item(state))
   {
      if (state->string_target && length)
      {
         // When a name appears twice in an entry, the earlier text is freed and the last non-empty
         // one stays.
         free(*state->string_target);
         *state->string_target = strdup(text);
      }
   }
   else if (playlist_at_top_level(state) && length)
      playlist_forget_key(state);
   state->string_target = NULL;
   return 0;
}

static int playlist_json_number(struct json_parser *parser, const char *text, size_t length, unsigned attributes)
{
   (void)attributes;
   struct playlist_json_reader_state *state = playlist_reader(parser);
   if (playlist_reading_item(state))
   {
      // The conversion stops at the first character that is not a decimal digit, so 12.7 is stored
      // as 12.
      if (state->number_target)
         *state->number_target = (unsigned)strtoul(text, NULL, 10);
   }
   else if (playlist_at_top_level(state) && length)
      playlist_forget_key(state);
   state->number_target = NULL;
   return 0;
}

static int playlist_json_start_array(struct json_parser *parser)
{
   struct playlist_json_reader_state *state = playlist_reader(parser);
   if (state->object_depth == 1 && state->array_depth == 0 && str_equal(state->top_level_key, "items"))
      state->in_items = true;
   // Raised after the test, which therefore sees the depth outside the array (0).
   // playlist_json_end_array tests before lowering it and sees the depth inside (1).
   state->array_depth++;
   return 0;
}

static int playlist_json_end_array(struct json_parser *parser)
{
   struct playlist_json_reader_state *state = playlist_reader(parser);
   if (state->object_depth == 1 && state->array_depth == 1 && state->in_items &&
       str_equal(state->top_level_key, "items"))
   {
      playlist_forget_key(state);
      state->in_items = false;
   }
   state->array_depth--;
   return 0;
}

static int playlist_json_start_object(struct json_parser *parser)
{
   struct playlist_json_reader_state *state = playlist_reader(parser);
   if (state->in_items && state->object_depth == 1 && state->array_depth == 1)
   {
      struct playlist *playlist = state->playlist;
      // Checked before a slot is taken, since entries[capacity] lies outside the array. With
      // capacity 2 the third entry stops the parse, and the full flag tells playlist_read_json not
      // to report an error.
      if (playlist->size >= playlist->capacity)
      {
         state->full = true;
         return 1;
      }
      state->current_entry = &playlist->entries[playlist->size];
   }
   state->object_depth++;
   return 0;
}

static int playlist_json_end_object(struct json_parser *parser)
{
   struct playlist_json_reader_state *state = playlist_reader(parser);
   if (playlist_reading_item(state))
   {
      // Counting at the closing brace keeps a half-read entry out of the list. No member is
      // required here, whereas the six-line reader skips entries without a core path or core name.
      state->playlist->size++;
      state->string_target = NULL;
      state->number_target = NULL;
   }
   state->object_depth--;
   return 0;
}

static void playlist_json_error_report(struct json_parser *parser)
{
   // Line and column are printed one higher than the parser gives them, the byte position as
   // given.
   struct json_position where = json_parser_error_location(parser);
   log_error("Error: Invalid JSON at line %d, column %d (input byte %d) - %s.\n", (int)where.line + 1,
             (int)where.column + 1, (int)where.byte, json_parser_error_string(json_parser_get_error(parser)));
}

static void playlist_read_json(struct playlist *playlist, file_stream *stream)
{
   struct json_parser *parser = json_parser_new();
   if (!parser)
      return;
   struct playlist_json_reader_state state = {};
   state.playlist = playlist;
   struct json_parser_handlers handlers = {};
   handlers.object_member = playlist_json_member_name;
   handlers.string = playlist_json_string;
   handlers.number = playlist_json_number;
   handlers.start_array = playlist_json_start_array;
   handlers.end_array = playlist_json_end_array;
   handlers.start_object = playlist_json_start_object;
   handlers.end_object = playlist_json_end_object;
   json_parser_set_handlers(parser, &handlers);
   json_parser_set_user_data(parser, &state);
   json_parser_set_options(parser, JSON_PARSER_ALLOW_BOM | JSON_PARSER_ALLOW_COMMENTS |
                                      JSON_PARSER_ALLOW_SPECIAL_NUMBERS | JSON_PARSER_ALLOW_HEX_NUMBERS |
                                      JSON_PARSER_REPLACE_INVALID_SEQUENCES | JSON_PARSER_ALLOW_CONTROL_CHARACTERS);
   char chunk[PLAYLIST_CHUNK_SIZE];
   bool failed = false;
   while (!failed)
   {
      // A chunk may end in the middle of a text; the parser carries its state over to the next
      // call, so chunk borders need no care here.
      int64_t count = file_stream_read(stream, chunk, sizeof(chunk));
      if (count <= 0)
      {
         if (count < 0 || file_stream_error(stream))
         {
            log_error("Could not read JSON input.\n");
            failed = true;
         }
         break;
      }
      if (!json_parser_parse(parser, chunk, (size_t)count, false))
      {
         // Ends the loop for a full playlist too, but in that case nothing is logged.
         failed = true;
         if (!state.full)
         {
            log_error("Error parsing chunk:\n---snip---\n%.*s\n---snip---\n", (int)count, chunk);
            playlist_json_error_report(parser);
         }
      }
   }
   // The final call tells the parser that the input is over, which is how a file cut short is
   // noticed. It is skipped after a failure or a stop at capacity.
   if (!failed && !json_parser_parse(parser, NULL, 0, true))
   {
      log_error("Error parsing JSON.\n");
      playlist_json_error_report(parser);
   }
   // An entry cut short by an error keeps what it had read: it is counted
   // only at its end, so its texts are released here.
   if (playlist->size < playlist->capacity)
      playlist_free_entry(&playlist->entries[playlist->size]);
   json_parser_free(parser);
   free(state.top_level_key);
}

// A line of the six-line form ends at its first carriage return, else at
// its first line feed.
static bool playlist_read_line(file_stream *stream, char *line)
{
   if (!file_stream_gets(stream, line, PLAYLIST_LINE_SIZE))
      return false;
   line[strcspn(line, "\r\n")] = 0;
   return true;
}

static void playlist_read_old_form(struct playlist *playlist, file_stream *stream)
{
   // All six lines are read before a slot is taken, so a file that ends within a group adds no
   // partial entry: eight lines give at most one entry, and the last two are dropped.
   char lines[PLAYLIST_FIELDS][PLAYLIST_LINE_SIZE];
   playlist->size = 0;
   while (playlist->size < playlist->capacity)
   {
      for (int field = 0; field < PLAYLIST_FIELDS; field++)
         if (!playlist_read_line(stream, lines[field]))
            return;
      // Core path and core name are needed to run an entry.
      if (!*lines[2] || !*lines[3])
         continue;
      // A skipped group does not reach this point and uses no slot, so the entries stay without
      // gaps.
      struct playlist_entry *entry = &playlist->entries[playlist->size++];
      for (int field = 0; field < PLAYLIST_FIELDS; field++)
         *playlist_entry_field(entry, field) = playlist_copy(lines[field]);
   }
}

static void playlist_read_file(struct playlist *playlist, const char *path)
{
   file_stream *stream = file_stream_open(path, KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   if (!stream)
      return;
   // The size leaves out the terminator, so just the text itself is compared.
   char start[sizeof(playlist_json_start) - 1];
   int64_t count = file_stream_read(stream, start, sizeof(start));
   // Goes back to the start, because either reader has to see the bytes already consumed by the
   // check.
   file_stream_seek(stream, 0, KELO_VFS_SEEK_START);
   // An empty or unreadable file leaves the playlist empty, and so does a missing one.
   if (count <= 0)
   {
      file_stream_close(stream);
      return;
   }
   // Too short for a full comparison, so the content is tried as JSON, which logs an error if it
   // is not.
   if (count < (int64_t)sizeof(start))
   {
      log_error("Could not detect playlist format.\n");
      playlist_read_json(playlist, stream);
   }
   else if (memcmp(start, playlist_json_start, sizeof(start)) == 0)
      playlist_read_json(playlist, stream);
   else
      playlist_read_old_form(playlist, stream);
   file_stream_close(stream);
}

// Drops the entries in memory, unsaved changes included, and loads the file anew. Freeing each
// slot first matters, as the six-line reader overwrites text pointers without freeing them.
void playlist_read_again(struct playlist *playlist)
{
   if (!playlist)
      return;
   for (unsigned i = 0; i < playlist->size; i++)
      playlist_free_entry(&playlist->entries[i]);
   playlist->size = 0;
   playlist->modified = false;
   playlist_read_file(playlist, playlist->path);
}

struct playlist *playlist_init(const char *path, unsigned capacity)
{
   struct playlist *playlist = (struct playlist *)calloc(1, sizeof(*playlist));
   if (!playlist)
      return NULL;
   // At least one slot is requested because calloc may return NULL for a size of zero, which would
   // look like a lack of memory.
   playlist->entries = (struct playlist_entry *)calloc(capacity ? capacity : 1, sizeof(struct playlist_entry));
   playlist->path = strdup(path ? path : "");
   if (!playlist->entries || !playlist->path)
   {
      free(playlist->entries);
      free(playlist->path);
      free(playlist);
      return NULL;
   }
   // Has to be set before the file is read: both readers stop at capacity, and it is still 0 from
   // calloc.
   playlist->capacity = capacity;
   playlist_read_file(playlist, playlist->path);
   return playlist;
}
