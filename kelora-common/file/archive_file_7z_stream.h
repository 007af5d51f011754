#ifndef KELORA_COMMON_FILE_ARCHIVE_FILE_7Z_STREAM_H
#define KELORA_COMMON_FILE_ARCHIVE_FILE_7Z_STREAM_H

#include <lzma-sdk/7z.h>
#include <lzma-sdk/Lzma2Dec.h>

#include <stddef.h>
#include <stdint.h>

// A solid block (folder) of one LZMA or LZMA2 coder decoded as a stream: its
// bytes are handed out straight from the decoder's dictionary, which wraps
// around, so the block is never held whole and never copied on the way out.
struct sevenzip_folder_stream
{
   CLzma2Dec lzma2; // its decoder serves plain LZMA as well
   bool is_lzma2;
   bool active;
   bool failed; // a decode failed: nothing more is handed out
   uint32_t folder;
   uint8_t *dic;
   size_t dic_size;
   size_t step; // bytes decoded at most per call
   const uint8_t *in;
   size_t in_left;
   uint64_t size;     // the folder's unpacked size
   uint64_t decoded;  // bytes decoded so far
   uint64_t served;   // bytes handed out so far
   size_t dic_served; // dictionary position of the first byte not handed out
};

// True when the folder's entries can be streamed: one LZMA or LZMA2 coder
// over one packed stream, every entry with a CRC (a folder-wide CRC would
// only be known after the entries were handed out). Other folders take the
// SDK's whole-block path.
bool sevenzip_folder_streamable(const CSzArEx *db, uint32_t folder);

// Starts decoding the folder from its first byte, over the archive bytes in
// memory; false (nothing held) when it cannot.
bool sevenzip_folder_stream_begin(sevenzip_folder_stream *s, const CSzArEx *db, uint32_t folder, const uint8_t *archive,
                                  size_t archive_size, ISzAllocPtr alloc);

// The next at most max bytes of the folder (never 0 bytes while the folder
// has more): false on damaged, cut or overlong data. The bytes stay in
// place through SEVENZIP_FOLDER_STREAM_KEPT more calls (of this or of
// prefetch), so they can be written out while those calls decode. A step
// ends where max ends.
#define SEVENZIP_FOLDER_STREAM_KEPT 2
bool sevenzip_folder_stream_next(sevenzip_folder_stream *s, size_t max, const uint8_t **data, size_t *length);

// Decodes the next step ahead when everything decoded so far was handed
// out, so that it decodes while the last piece is still being written; the
// pieces handed out stay in place. A failure shows in the next call to next.
void sevenzip_folder_stream_prefetch(sevenzip_folder_stream *s);

void sevenzip_folder_stream_end(sevenzip_folder_stream *s, ISzAllocPtr alloc);

#endif
