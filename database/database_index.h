#ifndef DATABASE_DATABASE_INDEX_H
#define DATABASE_DATABASE_INDEX_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The records of one database file, read once and then looked up by their
// binary checksum or serial. The scanner asks about every file it meets;
// reading the whole database for each of them made a folder of a thousand
// files take minutes. A lookup gives exactly the records, in file order,
// that the queries {crc:or(b"A",b"B")} and {'serial': b'HEX'} select.

// What the scanner keeps of a record, as database_info has it.
struct database_index_record
{
   uint32_t crc32;
   char *name;
   char *serial;
};

struct database_index_selection
{
   const struct database_index_record **records;
   size_t count;
};

struct database_index;

// Reads the file's records; NULL when it cannot be opened or memory runs
// out. A read error ends the records where it stands, as the list of the
// file's records ends there.
struct database_index *database_index_new(const char *path);
void database_index_free(struct database_index *index);

// The records whose "crc" is the binary of the four big-endian bytes of a
// or of b. False when memory runs out.
bool database_index_select_crc(const struct database_index *index, uint32_t a, uint32_t b,
                               struct database_index_selection *selection);
// The records whose "serial" is a binary of exactly the bytes of serial.
bool database_index_select_serial(const struct database_index *index, const char *serial,
                                  struct database_index_selection *selection);
// Frees the selection's array (the records stay the index's) and zeroes it.
void database_index_selection_free(struct database_index_selection *selection);

#endif
