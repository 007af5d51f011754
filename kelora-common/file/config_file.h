#ifndef KELORA_COMMON_FILE_CONFIG_FILE_H
#define KELORA_COMMON_FILE_CONFIG_FILE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// One key/value text file in memory: lines of key, " = " and a quoted
// value; "#include" lines pull in other files whose entries are read-only.

struct config_entry
{
   bool read_only; // came from an included file: never written back
   char *key;      // NULL once unset
   char *value;    // NULL once unset
   struct config_entry *next;
};

struct config_include
{
   char *path; // as written on the "#include" line
   struct config_include *next;
};

// Called for every entry as it is appended while reading, included ones too.
struct config_entry_callback
{
   void (*on_entry)(const char *key, const char *value);
};

struct config_file
{
   char *path;                    // NULL when created empty or from text
   struct config_entry *entries;  // in file order
   struct config_entry *tail;     // the last entry of the list
   struct config_entry *last_set; // last entry appended by config_file_set_string
   unsigned include_depth;
   bool no_duplicates; // the caller sets each key once: set appends
   struct config_include *includes;
   // The first line of the file's own text that the reader could not take
   // as it stands (not a comment, an include or a key with its value: an
   // unclosed quote, another syntax, bytes of no text), numbered from 1; 0
   // when there is none. A rewrite of the file would lose such lines.
   unsigned unread_line;
   char unread_text[64]; // its start, other bytes than printable ASCII as "?"
};

enum
{
   CONFIG_FILE_MAX_INCLUDE_DEPTH = 16
};

// A NULL or empty path gives an empty file; NULL for a directory, a file
// that cannot be read, or one too large to be a configuration. Main files
// are opened with depth 0; callback may be NULL.
struct config_file *config_file_load(const char *path, unsigned depth, const struct config_entry_callback *callback);
// A file without a path from built-in text (the pad profiles compiled
// into the program); "#include" lines in it contribute nothing. NULL when
// memory runs out.
struct config_file *config_file_new_from_string(const char *text);
void config_file_free(struct config_file *file);

// Parses one line (changed in place) into entry; false for comments,
// malformed lines and "#include" lines, which it processes itself.
bool config_file_parse_line(struct config_file *file, struct config_entry *entry, char *line,
                            const struct config_entry_callback *callback);

// Lookups use the first entry with exactly the key; true when they produced a value.
bool config_file_get_float(const struct config_file *file, const char *key, float *out);
bool config_file_get_int(const struct config_file *file, const char *key, int32_t *out);
bool config_file_get_uint(const struct config_file *file, const char *key, uint32_t *out);
bool config_file_get_hex(const struct config_file *file, const char *key, uint32_t *out);
// *out is a new copy owned by the caller (NULL when the copy failed).
bool config_file_get_string(const struct config_file *file, const char *key, char **out);
// False, leaving a cut copy, when the value does not fit in size bytes.
bool config_file_get_string_buf(const struct config_file *file, const char *key, char *buffer, size_t size);
// Into a buffer of PATH_MAX_LENGTH bytes, with "~" and ":" expanded.
bool config_file_get_path(const struct config_file *file, const char *key, char *buffer);
// Only "true", "1", "false" and "0".
bool config_file_get_bool(const struct config_file *file, const char *key, bool *out);

// Changes the first writable entry with the key, else appends a new one.
// A key that is not printable ASCII, starts with "#" or holds "=", and a
// value holding a double quote, carriage return or line feed, cannot be
// stored in the file: they are refused with a warning (false) and the
// old value stays.
bool config_file_set_string(struct config_file *file, const char *key, const char *value);
bool config_file_set_float(struct config_file *file, const char *key, float value);
bool config_file_set_int(struct config_file *file, const char *key, int32_t value);
bool config_file_set_uint64(struct config_file *file, const char *key, uint64_t value);
// The first entry with the key loses key and value: never matched nor written.
void config_file_unset(struct config_file *file, const char *key);

// A NULL or empty path prints to standard output. Otherwise the text goes
// to path + ".tmp", which replaces the file only once completely written,
// so a failed write leaves the old file whole; false on any failure.
bool config_file_write(struct config_file *file, const char *path, bool sort);
// The include lines, then every writable entry (sorted by key first when asked).
void config_file_dump(struct config_file *file, FILE *stream, bool sort);

// The case-insensitive key order of the sorted write.
int config_file_compare_keys(const char *a, const char *b);

#endif
