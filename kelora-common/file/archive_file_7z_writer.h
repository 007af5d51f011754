#ifndef KELORA_COMMON_FILE_ARCHIVE_FILE_7Z_WRITER_H
#define KELORA_COMMON_FILE_ARCHIVE_FILE_7Z_WRITER_H

#include <stddef.h>
#include <stdint.h>

// Takes an entry's bytes as they come out of its block.
typedef bool (*sevenzip_sink)(void *target, const uint8_t *data, size_t length);

// Checksums and hands an entry's pieces to its sink on a thread of its own,
// one piece at a time, while the caller decodes the next piece. Where the
// thread cannot be started, each piece is handled at once on the caller's.
struct sevenzip_writer;

// NULL when out of memory.
struct sevenzip_writer *sevenzip_writer_new(void);

// Waits for the piece in hand, then ends the thread. NULL is accepted.
void sevenzip_writer_free(struct sevenzip_writer *writer);

// Starts an entry: its pieces go to sink (target), its checksum starts anew.
void sevenzip_writer_begin(struct sevenzip_writer *writer, sevenzip_sink sink, void *target);

// Waits for the previous piece, then hands on this one, whose bytes must
// stay in place until the next call. False (the piece not taken) once a
// piece of this entry failed to reach the sink.
bool sevenzip_writer_put(struct sevenzip_writer *writer, const uint8_t *data, size_t length);

// Waits for the last piece: true when every piece reached the sink, with
// the entry's CRC-32 in *crc.
bool sevenzip_writer_finish(struct sevenzip_writer *writer, uint32_t *crc);

#endif
