#ifndef KELORA_COMMON_FILE_ARCHIVE_FILE_7Z_WRITER_H
#define KELORA_COMMON_FILE_ARCHIVE_FILE_7Z_WRITER_H

#include <stddef.h>
#include <stdint.h>

// Takes an entry's bytes as they come out of its block.
typedef bool (*sevenzip_sink)(void *target, const uint8_t *data, size_t length);

// Checksums and hands an entry's pieces to its sink on a thread of its own,
// in order, while the caller decodes the next piece. Where the thread
// cannot be started, each piece is handled at once on the caller's.
struct sevenzip_writer;

// How many pieces the writer holds at most: a piece's bytes must stay in
// place until this many more pieces were handed on after it.
#define SEVENZIP_WRITER_DEPTH 2

// NULL when out of memory.
struct sevenzip_writer *sevenzip_writer_new(void);

// Waits for the piece in hand, then ends the thread. NULL is accepted.
void sevenzip_writer_free(struct sevenzip_writer *writer);

// Starts an entry: its pieces go to sink (target), its checksum starts anew.
void sevenzip_writer_begin(struct sevenzip_writer *writer, sevenzip_sink sink, void *target);

// Hands on this piece, first waiting while the writer holds as many as it
// can. False (the piece not taken) once a piece of this entry failed to
// reach the sink.
bool sevenzip_writer_put(struct sevenzip_writer *writer, const uint8_t *data, size_t length);

// Waits for the last piece: true when every piece reached the sink, with
// the entry's CRC-32 in *crc.
bool sevenzip_writer_finish(struct sevenzip_writer *writer, uint32_t *crc);

#endif
