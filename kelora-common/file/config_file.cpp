#include "kelora-common/file/config_file.h"

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/fopen_utf8.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/vfs/vfs.h"

#include <errno.h>
#include <stdlib.h>

enum
{
   // Configuration texts are small; anything larger is not one, and the
   // limits keep a hostile file (or a web of includes) from eating memory
   // and time: one file, and all files of one load together.
   CONFIG_FILE_MAX_SIZE = 16 * 1024 * 1024,
   CONFIG_LOAD_MAX_BYTES = 64 * 1024 * 1024,
   CONFIG_LOAD_MAX_FILES = 1024,
   CONFIG_WRITE_BUFFER_SIZE = 16384
};

// Shared by one top-level load and every file it includes.
struct config_load_budget
{
   int64_t bytes_left;
   unsigned files_left;
};

static struct config_file *config_file_load_within(const char *path, unsigned depth,
                                                   const struct config_entry_callback *callback,
                                                   struct config_load_budget *budget);

static bool config_is_space(char c)
{
   return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static char *config_skip_space(char *text)
{
   while (config_is_space(*text))
      text++;
   return text;
}

static char *config_copy_range(const char *start, size_t length)
{
   char *copy = (char *)malloc(length + 1);
   if (!copy)
      return NULL;
   memcpy(copy, start, length);
   copy[length] = '\0';
   return copy;
}

// The value part of a line: an optional "=", then a quoted text or a bare
// word. NULL when there is none (an empty value is no value); *read tells
// whether the line had the form of one ("", a closed quote, a bare word).
static char *config_parse_value(char *text, bool with_equals, bool *read)
{
   *read = false;
   if (with_equals)
   {
      text = config_skip_space(text);
      if (*text != '=')
         return NULL;
      text++;
   }
   text = config_skip_space(text);
   size_t length;
   if (*text == '"')
   {
      text++;
      char *close = strchr(text, '"');
      *read = close != NULL;
      length = close ? (size_t)(close - text) : strlen(text);
   }
   else
   {
      length = 0;
      while (text[length] && !config_is_space(text[length]))
         length++;
      *read = length != 0;
   }
   if (length == 0)
      return NULL;
   return config_copy_range(text, length);
}

static void config_append_entry(struct config_file *file, struct config_entry *entry)
{
   entry->next = NULL;
   if (file->tail)
      file->tail->next = entry;
   else
      file->entries = entry;
   file->tail = entry;
}

static void config_add_include(struct config_file *file, char *include_path,
                               const struct config_entry_callback *callback, struct config_load_budget *budget)
{
   struct config_include *record = (struct config_include *)calloc(1, sizeof(*record));
   if (!record)
   {
      free(include_path);
      return;
   }
   record->path = include_path;
   struct config_include **end = &file->includes;
   while (*end)
      end = &(*end)->next;
   *end = record;

   if (!file->path || !*file->path)
      return;
   char resolved[PATH_MAX_LENGTH];
   if (path_is_absolute(include_path))
      strlcpy(resolved, include_path, sizeof(resolved));
   else
   {
      strlcpy(resolved, file->path, sizeof(resolved));
      if (strlen(resolved) >= 2)
      {
         char *slash = path_find_last_slash(resolved);
         if (slash)
            slash[1] = '\0';
         else
            strlcpy(resolved, ".\\", sizeof(resolved));
      }
      strlcat(resolved, include_path, sizeof(resolved));
   }

   if (budget->files_left == 0)
   {
      // Written like the depth message: it concerns the file's shape, not a run.
      fprintf(stderr, "!!! #include limit of %d files reached for config. Might be a cycle.\n",
              (int)CONFIG_LOAD_MAX_FILES);
      return;
   }
   struct config_file *included = config_file_load_within(resolved, file->include_depth + 1, callback, budget);
   if (!included)
      return;
   for (struct config_entry *entry = included->entries; entry; entry = entry->next)
      entry->read_only = true;
   if (included->entries)
   {
      if (file->tail)
         file->tail->next = included->entries;
      else
         file->entries = included->entries;
      file->tail = included->tail;
   }
   included->entries = NULL;
   included->tail = NULL;
   config_file_free(included);
}

// Fills entry from line (true), or gives nothing for it (false); *read
// tells whether the line was one the reader takes as it stands: blank, a
// comment, an include, a key with a value.
static bool config_parse_line_within(struct config_file *file, struct config_entry *entry, char *line,
                                     const struct config_entry_callback *callback, struct config_load_budget *budget,
                                     bool *read)
{
   *read = true;
   // Cut the comment: a "#" outside double quotes ends the line.
   char *cut = NULL;
   bool quoted = false;
   for (char *c = line; *c; c++)
   {
      if (*c == '"')
         quoted = !quoted;
      else if (*c == '#' && !quoted)
      {
         cut = c;
         *c = '\0';
         break;
      }
   }

   if (cut == line && strncmp(line + 1, "include ", 8) == 0)
   {
      char *include_path = config_parse_value(line + 9, false, read);
      if (!include_path)
         return false;
      if (file->include_depth >= CONFIG_FILE_MAX_INCLUDE_DEPTH)
      {
         fprintf(stderr, "!!! #include depth exceeded for config. Might be a cycle.\n");
         free(include_path);
         return false;
      }
      config_add_include(file, include_path, callback, budget);
      return false;
   }

   char *key = config_skip_space(line);
   if (!*key)
      return false;
   size_t key_length = 0;
   while ((unsigned char)key[key_length] >= 0x21 && (unsigned char)key[key_length] <= 0x7E)
      key_length++;
   char *value = config_parse_value(key + key_length, true, read);
   *read = *read && key_length != 0;
   if (!value)
      return false;
   entry->key = config_copy_range(key, key_length);
   if (!entry->key)
   {
      free(value);
      return false;
   }
   entry->value = value;
   return true;
}

bool config_file_parse_line(struct config_file *file, struct config_entry *entry, char *line,
                            const struct config_entry_callback *callback)
{
   struct config_load_budget budget = {CONFIG_LOAD_MAX_BYTES, CONFIG_LOAD_MAX_FILES};
   bool read;
   return config_parse_line_within(file, entry, line, callback, &budget, &read);
}

// The first line of the file's own text that the reader could not take
// as it stands: its number and a printable copy of its start.
static void config_note_unread_line(struct config_file *file, unsigned number, const char *line, size_t length)
{
   if (file->unread_line)
      return;
   file->unread_line = number;
   size_t shown = 0;
   for (size_t i = 0; i < length && shown + 1 < sizeof(file->unread_text); i++)
   {
      unsigned char c = (unsigned char)line[i];
      if (c == '\r' && i + 1 == length)
         break;
      file->unread_text[shown++] = c >= 0x20 && c < 0x7F ? (char)c : '?';
   }
   file->unread_text[shown] = '\0';
}

// Parses one line into a new entry appended to file; false only when
// memory for the entry runs out. *read as for config_parse_line_within.
static bool config_add_line(struct config_file *file, char *line, const struct config_entry_callback *callback,
                            struct config_load_budget *budget, bool *read)
{
   struct config_entry *entry = (struct config_entry *)calloc(1, sizeof(*entry));
   if (!entry)
      return false;
   if (!config_parse_line_within(file, entry, line, callback, budget, read))
   {
      free(entry);
      return true;
   }
   config_append_entry(file, entry);
   if (callback && callback->on_entry)
      callback->on_entry(entry->key, entry->value);
   return true;
}

// Reads the whole text, bounded by the file's size limit and the load's
// budget; NULL when the file is unreadable or too large.
static char *config_read_text(const char *path, struct config_load_budget *budget, size_t *length)
{
   int32_t size = 0;
   if (!(vfs_stat(path, &size) & 1))
      return NULL;
   if (size > CONFIG_FILE_MAX_SIZE || size > budget->bytes_left)
   {
      log_error("[config] \"%s\" is not read: %ld bytes is more than a configuration file can hold.\n", path,
                (long)size);
      return NULL;
   }
   void *text = NULL;
   int64_t count = 0;
   // A file cut short since its size was taken gives what was read.
   if (!file_stream_read_file(path, &text, &count))
      return NULL;
   if (count > budget->bytes_left)
   {
      free(text);
      return NULL;
   }
   budget->bytes_left -= count;
   *length = (size_t)count;
   return (char *)text;
}

static struct config_file *config_file_load_within(const char *path, unsigned depth,
                                                   const struct config_entry_callback *callback,
                                                   struct config_load_budget *budget)
{
   struct config_file *file = (struct config_file *)calloc(1, sizeof(*file));
   if (!file || !path || !*path)
      return file;
   if (path_is_directory(path) || !(file->path = strdup(path)))
   {
      config_file_free(file);
      return NULL;
   }
   file->include_depth = depth;
   if (budget->files_left > 0)
      budget->files_left--;

   size_t length = 0;
   char *text = config_read_text(path, budget, &length);
   if (!text)
   {
      config_file_free(file);
      return NULL;
   }
   // Lines end at a line feed; a carriage return stays in the line (as
   // white space it ends a bare value and is skipped around the key). A 0
   // byte ends only the line it is in.
   char *text_end = text + length;
   unsigned number = 0;
   for (char *line = text; line < text_end;)
   {
      char *end = (char *)memchr(line, '\n', (size_t)(text_end - line));
      char *next = end ? end + 1 : text_end;
      if (end)
         *end = '\0';
      number++;
      size_t line_length = (size_t)((end ? end : text_end) - line);
      // Kept for the note: parsing cuts the line where a comment starts.
      char start[sizeof(file->unread_text)];
      size_t kept = line_length < sizeof(start) ? line_length : sizeof(start);
      memcpy(start, line, kept);
      // A 0 byte inside the line hides what follows it.
      bool whole = strlen(line) == line_length;
      bool read = true;
      if (*line && !config_add_line(file, line, callback, budget, &read))
      {
         free(text);
         config_file_free(file);
         return NULL;
      }
      if (!read || !whole)
         config_note_unread_line(file, number, start, kept);
      line = next;
   }
   free(text);
   return file;
}

struct config_file *config_file_load(const char *path, unsigned depth, const struct config_entry_callback *callback)
{
   struct config_load_budget budget = {CONFIG_LOAD_MAX_BYTES, CONFIG_LOAD_MAX_FILES};
   return config_file_load_within(path, depth, callback, &budget);
}

struct config_file *config_file_new_from_string(const char *text)
{
   struct config_file *file = (struct config_file *)calloc(1, sizeof(*file));
   struct string_list *lines = string_split(text, "\n");
   if (!file || !lines)
   {
      free(file);
      string_list_free(lines);
      return NULL;
   }
   struct config_load_budget budget = {CONFIG_LOAD_MAX_BYTES, CONFIG_LOAD_MAX_FILES};
   bool read;
   for (unsigned i = 0; i < lines->size; i++)
      if (!config_add_line(file, lines->elems[i].data, NULL, &budget, &read))
      {
         config_file_free(file);
         file = NULL;
         break;
      }
   string_list_free(lines);
   return file;
}

static void config_includes_free(struct config_include *include)
{
   while (include)
   {
      struct config_include *next = include->next;
      free(include->path);
      free(include);
      include = next;
   }
}

void config_file_free(struct config_file *file)
{
   if (!file)
      return;
   for (struct config_entry *entry = file->entries; entry;)
   {
      struct config_entry *next = entry->next;
      free(entry->key);
      free(entry->value);
      free(entry);
      entry = next;
   }
   config_includes_free(file->includes);
   free(file->path);
   free(file);
}

static struct config_entry *config_find(const struct config_file *file, const char *key)
{
   if (!file || !key)
      return NULL;
   for (struct config_entry *entry = file->entries; entry; entry = entry->next)
      if (entry->key && strcmp(entry->key, key) == 0)
         return entry;
   return NULL;
}

bool config_file_get_float(const struct config_file *file, const char *key, float *out)
{
   struct config_entry *entry = config_find(file, key);
   if (!entry)
      return false;
   *out = (float)strtod(entry->value, NULL);
   return true;
}

// strtoll/strtoull with automatic or given base: false on a range error.
static bool config_parse_signed(const char *text, int base, int64_t min, int64_t max, int64_t *out)
{
   errno = 0;
   long long value = strtoll(text, NULL, base);
   if (errno == ERANGE || value < min || value > max)
      return false;
   *out = value;
   return true;
}

static bool config_parse_unsigned(const char *text, int base, uint32_t *out)
{
   const char *digits = text;
   while (config_is_space(*digits))
      digits++;
   // strtoull takes "-1" as the largest value: a negative text is out of range.
   if (*digits == '-')
      return false;
   errno = 0;
   unsigned long long value = strtoull(digits, NULL, base);
   if (errno == ERANGE || value > UINT32_MAX)
      return false;
   *out = (uint32_t)value;
   return true;
}

bool config_file_get_int(const struct config_file *file, const char *key, int32_t *out)
{
   struct config_entry *entry = config_find(file, key);
   int64_t value;
   if (!entry || !config_parse_signed(entry->value, 0, INT32_MIN, INT32_MAX, &value))
      return false;
   *out = (int32_t)value;
   return true;
}

bool config_file_get_uint(const struct config_file *file, const char *key, uint32_t *out)
{
   struct config_entry *entry = config_find(file, key);
   return entry && config_parse_unsigned(entry->value, 0, out);
}

bool config_file_get_hex(const struct config_file *file, const char *key, uint32_t *out)
{
   struct config_entry *entry = config_find(file, key);
   return entry && config_parse_unsigned(entry->value, 16, out);
}

bool config_file_get_string(const struct config_file *file, const char *key, char **out)
{
   struct config_entry *entry = config_find(file, key);
   if (!entry)
      return false;
   *out = strdup(entry->value);
   return true;
}

bool config_file_get_string_buf(const struct config_file *file, const char *key, char *buffer, size_t size)
{
   struct config_entry *entry = config_find(file, key);
   return entry && strlcpy(buffer, entry->value, size) < size;
}

bool config_file_get_path(const struct config_file *file, const char *key, char *buffer)
{
   struct config_entry *entry = config_find(file, key);
   if (!entry)
      return false;
   path_expand_special(buffer, entry->value, PATH_MAX_LENGTH);
   return true;
}

bool config_file_get_bool(const struct config_file *file, const char *key, bool *out)
{
   struct config_entry *entry = config_find(file, key);
   if (!entry)
      return false;
   if (strcmp(entry->value, "true") == 0 || strcmp(entry->value, "1") == 0)
      *out = true;
   else if (strcmp(entry->value, "false") == 0 || strcmp(entry->value, "0") == 0)
      *out = false;
   else
      return false;
   return true;
}

// What the writer's line form can hold and the reader gives back. A "#"
// would end the line, and a double quote changes where a "#" does.
static bool config_key_is_storable(const char *key)
{
   if (!*key)
      return false;
   for (const unsigned char *c = (const unsigned char *)key; *c; c++)
      if (*c < 0x21 || *c > 0x7E || *c == '=' || *c == '#' || *c == '"')
         return false;
   return true;
}

static bool config_value_is_storable(const char *value)
{
   return !strpbrk(value, "\"\r\n");
}

bool config_file_set_string(struct config_file *file, const char *key, const char *value)
{
   if (!file || !key)
      return false;
   if (!config_key_is_storable(key))
   {
      log_warn("[config] Key \"%s\" cannot be stored in a configuration file; not set.\n", key);
      return false;
   }
   if (value && !config_value_is_storable(value))
   {
      log_warn("[config] Value of \"%s\" holds a double quote or a line break; not set.\n", key);
      return false;
   }

   if (!file->no_duplicates)
   {
      // A read-only match stays in front; the writable entry after it is the
      // one that is saved, so repeated sets change that one.
      struct config_entry *entry = config_find(file, key);
      while (entry && entry->read_only)
      {
         do
            entry = entry->next;
         while (entry && !(entry->key && strcmp(entry->key, key) == 0));
      }
      if (entry)
      {
         if (!value)
            return false;
         free(entry->value);
         entry->value = strdup(value);
         return entry->value != NULL;
      }
   }
   if (!value)
      return false;

   struct config_entry *entry = (struct config_entry *)calloc(1, sizeof(*entry));
   if (!entry)
      return false;
   entry->key = strdup(key);
   entry->value = strdup(value);
   if (!entry->key || !entry->value)
   {
      free(entry->key);
      free(entry->value);
      free(entry);
      return false;
   }
   config_append_entry(file, entry);
   file->last_set = entry;
   return true;
}

bool config_file_set_float(struct config_file *file, const char *key, float value)
{
   char text[128];
   snprintf(text, sizeof(text), "%f", (double)value);
   return config_file_set_string(file, key, text);
}

bool config_file_set_int(struct config_file *file, const char *key, int32_t value)
{
   char text[16];
   snprintf(text, sizeof(text), "%d", (int)value);
   return config_file_set_string(file, key, text);
}

bool config_file_set_uint64(struct config_file *file, const char *key, uint64_t value)
{
   char text[32];
   snprintf(text, sizeof(text), "%llu", (unsigned long long)value);
   return config_file_set_string(file, key, text);
}

void config_file_unset(struct config_file *file, const char *key)
{
   struct config_entry *entry = config_find(file, key);
   if (!entry)
      return;
   free(entry->key);
   free(entry->value);
   entry->key = NULL;
   entry->value = NULL;
}

int config_file_compare_keys(const char *a, const char *b)
{
   return strcasecmp(a, b);
}

// Entries without a key compare equal to everything.
static int config_compare_entries(const struct config_entry *a, const struct config_entry *b)
{
   if (!a->key || !b->key)
      return 0;
   return config_file_compare_keys(a->key, b->key);
}

// Merge sort of count entries from head; the second half's entry wins
// ties, so equal keys come out in reverse list order.
static struct config_entry *config_sort_entries(struct config_entry *head, size_t count)
{
   if (count < 2)
   {
      if (head)
         head->next = NULL;
      return head;
   }
   size_t first_count = count / 2;
   struct config_entry *middle = head;
   for (size_t i = 0; i < first_count; i++)
      middle = middle->next;
   struct config_entry *first = config_sort_entries(head, first_count);
   struct config_entry *second = config_sort_entries(middle, count - first_count);

   struct config_entry merged = {};
   struct config_entry *end = &merged;
   while (first && second)
   {
      if (config_compare_entries(first, second) >= 0)
      {
         end->next = second;
         second = second->next;
      }
      else
      {
         end->next = first;
         first = first->next;
      }
      end = end->next;
   }
   end->next = first ? first : second;
   return merged.next;
}

// True when the line "key = value" (key NULL: the include line of value),
// with the value between the given quotes, reads back as what it was
// written from; the quotes of a line change how the reader cuts comments,
// so a key or a value holding a quote may need the other form.
static bool config_line_reads_back(const char *key, const char *value, const char *quote)
{
   size_t size = (key ? strlen(key) : 0) + strlen(value) + 16;
   char *line = (char *)malloc(size);
   if (!line)
      return true;
   if (key)
      snprintf(line, size, "%s = %s%s%s", key, quote, value, quote);
   else
      snprintf(line, size, "#include %s%s%s", quote, value, quote);
   // A file without a path loads no include, so nothing is read here.
   struct config_file scratch = {};
   struct config_entry entry = {};
   struct config_load_budget budget = {0, 0};
   bool as_written;
   bool read = config_parse_line_within(&scratch, &entry, line, NULL, &budget, &as_written);
   bool same = key ? read && strcmp(entry.key, key) == 0 && strcmp(entry.value, value) == 0
                   : scratch.includes && strcmp(scratch.includes->path, value) == 0;
   free(entry.key);
   free(entry.value);
   config_includes_free(scratch.includes);
   free(line);
   return same;
}

// Values go between double quotes; the bare form is written only where the
// quoted one would not read back (a value read as a bare word holding a
// quote, a key holding one). A text neither form holds is written quoted.
static const char *config_file_quote(const char *key, const char *value)
{
   if (config_line_reads_back(key, value, "\"") || !config_line_reads_back(key, value, ""))
      return "\"";
   return "";
}

void config_file_dump(struct config_file *file, FILE *stream, bool sort)
{
   for (struct config_include *include = file->includes; include; include = include->next)
   {
      const char *quote = config_file_quote(NULL, include->path);
      fprintf(stream, "#include %s%s%s\n", quote, include->path, quote);
   }
   if (sort)
   {
      size_t count = 0;
      for (struct config_entry *entry = file->entries; entry; entry = entry->next)
         count++;
      file->entries = config_sort_entries(file->entries, count);
      file->tail = file->entries;
      while (file->tail && file->tail->next)
         file->tail = file->tail->next;
   }
   for (struct config_entry *entry = file->entries; entry; entry = entry->next)
      if (!entry->read_only && entry->key)
      {
         const char *quote = config_file_quote(entry->key, entry->value);
         fprintf(stream, "%s = %s%s%s\n", entry->key, quote, entry->value, quote);
      }
}

bool config_file_write(struct config_file *file, const char *path, bool sort)
{
   if (!file)
      return false;
   if (!path || !*path)
   {
      config_file_dump(file, stdout, sort);
      return true;
   }

   char temporary[PATH_MAX_LENGTH];
   if (strlcpy(temporary, path, sizeof(temporary)) >= sizeof(temporary) - 4)
      return false;
   strlcat(temporary, ".tmp", sizeof(temporary));

   FILE *stream = fopen_utf8(temporary, "wb");
   if (!stream)
   {
      log_error("[config] Cannot create \"%s\".\n", temporary);
      return false;
   }
   char *buffer = (char *)malloc(CONFIG_WRITE_BUFFER_SIZE);
   if (buffer)
      setvbuf(stream, buffer, _IOFBF, CONFIG_WRITE_BUFFER_SIZE);
   config_file_dump(file, stream, sort);
   bool written = fflush(stream) == 0 && !ferror(stream);
   written = fclose(stream) == 0 && written;
   free(buffer);

   // The old file is replaced only by a complete new one.
   if (!written || vfs_rename(temporary, path) != 0)
   {
      log_error("[config] Failed to write \"%s\"; the previous file is kept.\n", path);
      file_stream_delete(temporary);
      return false;
   }
   return true;
}
