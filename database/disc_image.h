#ifndef DATABASE_DISC_IMAGE_H
#define DATABASE_DISC_IMAGE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "kelora-common/streams/file_stream.h"

struct string_list;

// Disc images and the files the scanner hashes: the file type of an
// extension, CRC-32 and serial readers over a file or a region of it, the
// cue and GDI sheet readers, and the per-system serial rules.

// Serial texts: what the serial query can hold, as hex, and more than any
// system's serial needs.
#define DISC_SERIAL_MAX  15
#define DISC_SERIAL_SIZE (DISC_SERIAL_MAX + 1)

// The file type of an extension (the exact lower-case or upper-case form):
// a msg_file_type code, FILE_TYPE_NONE for any other.
unsigned scan_file_type(const char *extension);

// The size of the file, or -1 when it cannot be opened.
int64_t file_size_of_path(const char *path);

// A read position over a region of a file: every read stays inside the
// region and goes to the file, so a data track is never held in memory.
struct disc_stream
{
   file_stream *file;
   int64_t start;    // the region's first byte in the file
   int64_t length;   // of the region
   int64_t position; // inside the region
   int64_t file_position;
};

// Opens the region of size bytes at offset (size -1: up to the file's end).
// A region that starts at 0 is cut at the file's end; any other must lie
// inside the file. False, with nothing open, otherwise.
bool disc_stream_open(struct disc_stream *stream, const char *path, int64_t offset, int64_t size);
void disc_stream_close(struct disc_stream *stream);
// Counts: 0 past the region's end, -1 on a read error.
int64_t disc_stream_read(struct disc_stream *stream, void *buffer, int64_t length);
// A position from the region's start; positions past its end read nothing.
void disc_stream_seek(struct disc_stream *stream, int64_t position);

// CRC-32 of the stream from its position to the end, in reads of up to
// 128 KiB; false on a read error or when memory runs out.
bool stream_crc32(struct disc_stream *stream, uint32_t *crc);
bool file_region_crc32(const char *path, int64_t offset, int64_t size, uint32_t *crc);
// serial: DISC_SERIAL_SIZE bytes.
bool file_region_detect_serial(const char *path, int64_t offset, int64_t size, char *serial);

// The system of a disc ("ps1", "pcecd", "scd", "gc", "psp") by its magic
// numbers: 0; -22 when none matches; a negated error code when a read fails.
int detect_system(struct disc_stream *stream, const char **system);
// True with a system's serial in serial (DISC_SERIAL_SIZE bytes). On a disc
// of no known system the label found, if any, is left in serial and the
// answer is still false.
bool detect_serial(struct disc_stream *stream, char *serial);

enum disc_ps1_mode
{
   DISC_PS1_AUTOMATIC = 0, // cooked 2048-byte or raw 2352-byte sectors
   DISC_PS1_SUBCHANNEL     // raw 2448-byte sectors
};
// The serial from the executable that SYSTEM.CNF boots ("SLUS-01234").
bool detect_ps1_serial(struct disc_stream *stream, enum disc_ps1_mode mode, char *serial);
bool detect_psp_serial(struct disc_stream *stream, char *serial);
bool detect_disc_label(struct disc_stream *stream, char *label);

// Sheets. A token is a run of characters up to the next blank, tab or line
// end, or a text in double quotes (without them); at most 254 characters.
struct sheet_stream
{
   file_stream *file;
   uint8_t buffer[4096];
   int64_t size;
   int64_t position;
};
#define SHEET_TOKEN_SIZE 255
// The token's length, 0 at the end, a negated error code on a read error.
int sheet_read_token(struct sheet_stream *stream, char *token);

// The first data track (first), else the largest one, of a cue sheet:
// the file holding it, the offset of its INDEX and its size. 0; -22 when
// the sheet names no usable track; a negated error code when it cannot be
// read. A track whose end is not past its start is never chosen.
int cue_find_track(const char *cue_path, bool first, int64_t *offset, int64_t *size, char *track_path,
                   size_t track_size);
// The file of the first data track of a GDI sheet: 0 or a negated error code.
int gdi_find_track(const char *gdi_path, char *track_path, size_t track_size);

// Removes (frees and sets to NULL) the entries of list after index that are
// files the sheet names.
void cue_prune_referenced_files(struct string_list *list, unsigned index, const char *cue_path);
void gdi_prune_referenced_files(struct string_list *list, unsigned index, const char *gdi_path);

#endif
