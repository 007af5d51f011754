#ifndef KELORA_COMMON_FILE_ARCHIVE_FILE_7Z_H
#define KELORA_COMMON_FILE_ARCHIVE_FILE_7Z_H

#include "kelora-common/file/archive_file.h"

#include "kelora-common/file/archive_file_7z_stream.h"
#include "kelora-common/file/archive_file_7z_writer.h"

#include <lzma-sdk/7z.h>

// The LZMA SDK reads the archive through this stream over its bytes in
// memory (the walk's copy, or one read for read_file).
struct sevenzip_memory_stream
{
   ISeekInStream vt; // first: the SDK hands this pointer back
   const uint8_t *data;
   size_t size;
   size_t position;
};

// The 7z backend's stream: the archive database, the LZMA or LZMA2 block
// being streamed and the last block the SDK decoded whole (other coders),
// kept so that the entries of one block are decoded once.
struct sevenzip_context
{
   sevenzip_memory_stream input;
   CLookToRead2 look;
   CSzArEx db;
   bool db_open;
   ISzAlloc alloc;
   ISzAlloc alloc_temp;
   uint8_t *output;
   size_t output_size;
   uint32_t block_index; // of the block in output; 0xFFFFFFFF for none
   uint32_t index;       // the entry a walk visits next
   archive_inflate_handle *handle;
   sevenzip_folder_stream folder_stream;
   sevenzip_writer *writer; // started with the first entry streamed
   unsigned blocks_decoded; // how often a block was decoded (tests, benchmark)
};

#endif
