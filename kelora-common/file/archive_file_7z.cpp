/*
 * Reads 7z archives that lie in memory: it walks their entries, and extracts one to a file or a
 * buffer. The functions reached through the backend table share a sevenzip_context, which borrows
 * the archive bytes, so these must outlive it. A walk opens the database once and then visits one
 * entry per step; extraction works on the entry the walk stands at. Blocks of a single LZMA or
 * LZMA2 coder are streamed through a writer thread, while other blocks are decoded whole by the
 * SDK and kept for the following entries. A read by name builds its own context, finds the member
 * and takes the same two routes.
 */
#include "kelora-common/file/archive_file_7z.h"

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/vfs/vfs.h"

#include <lzma-sdk/7zAlloc.h>
#include <lzma-sdk/7zCrc.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>

static const uint32_t sevenzip_no_block = 0xFFFFFFFFu;
// The writer reads a piece until that many more were handed out.
static_assert(SEVENZIP_WRITER_DEPTH <= SEVENZIP_FOLDER_STREAM_KEPT, "pieces in the writer stay in place");
static const size_t sevenzip_look_buffer_size = (size_t)1 << 18;
// The longest entry name read, in UTF-16 units with the terminator.
static const size_t sevenzip_name_units = PATH_MAX_LENGTH;

static void *sevenzip_alloc(ISzAllocPtr p, size_t size)
{
   (void)p;
   // malloc(0) may return NULL or a pointer, depending on the platform; here a zero size gives
   // NULL everywhere.
   return size ? malloc(size) : NULL;
}

static void sevenzip_free(ISzAllocPtr p, void *address)
{
   (void)p;
   free(address);
}

static SRes sevenzip_memory_read(ISeekInStreamPtr p, void *buffer, size_t *size)
{
   sevenzip_memory_stream *s = (sevenzip_memory_stream *)(void *)p;
   size_t left = s->size - s->position;
   // A read past the end is shortened and still succeeds. With size 100 and position 90, a request
   // for 32 bytes returns 10, and the next one returns 0, which tells the SDK that the input
   // ended.
   if (*size > left)
      *size = left;
   if (*size)
      memcpy(buffer, s->data + s->position, *size);
   s->position += *size;
   return SZ_OK;
}

// Moves the position and writes the resulting absolute offset back to the caller. With size 100,
// an offset of -32 from the end gives 68.
static SRes sevenzip_memory_seek(ISeekInStreamPtr p, Int64 *position, ESzSeek origin)
{
   sevenzip_memory_stream *s = (sevenzip_memory_stream *)(void *)p;
   Int64 base = origin == SZ_SEEK_CUR ? (Int64)s->position : origin == SZ_SEEK_END ? (Int64)s->size : 0;
   Int64 target = base + *position;
   // The sign is tested before the unsigned cast. The end itself is a valid target, anything
   // beyond is refused and the old position stays, so position never exceeds size and the
   // subtraction in the read cannot wrap.
   if (target < 0 || (uint64_t)target > s->size)
      return SZ_ERROR_INPUT_EOF;
   s->position = (size_t)target;
   *position = target;
   return SZ_OK;
}

static void *sevenzip_stream_new(void)
{
   // Zeroed memory lets sevenzip_stream_free run on a context at any stage of opening: null
   // pointers, db_open false and an inactive folder stream are each skipped there.
   sevenzip_context *ctx = (sevenzip_context *)calloc(1, sizeof(sevenzip_context));
   if (!ctx)
      return NULL;
   ctx->alloc.Alloc = sevenzip_alloc;
   ctx->alloc.Free = sevenzip_free;
   ctx->alloc_temp = ctx->alloc;
   ctx->block_index = sevenzip_no_block;
   ctx->input.vt.Read = sevenzip_memory_read;
   ctx->input.vt.Seek = sevenzip_memory_seek;
   SzArEx_Init(&ctx->db);
   return ctx;
}

static void sevenzip_stream_free(void *stream)
{
   sevenzip_context *ctx = (sevenzip_context *)stream;
   if (!ctx)
      return;
   // The SDK allocated this block through sevenzip_alloc, so plain free matches it.
   free(ctx->output);
   // Freeing the writer joins its thread, which may read pieces inside the decoder's dictionary.
   // It must come before the folder stream is ended, as that releases the dictionary.
   sevenzip_writer_free(ctx->writer);
   sevenzip_folder_stream_end(&ctx->folder_stream, &ctx->alloc);
   if (ctx->db_open)
      SzArEx_Free(&ctx->db, &ctx->alloc);
   free(ctx->look.buf);
   free(ctx);
}

static bool sevenzip_has_signature(const uint8_t *data, int64_t size)
{
   static const uint8_t signature[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
   // The size is tested first, as memcmp reads six bytes.
   return size > 5 && memcmp(data, signature, sizeof(signature)) == 0;
}

// Opens the database over the archive bytes; false leaves nothing open.
static bool sevenzip_open(sevenzip_context *ctx, const uint8_t *data, int64_t size)
{
   static std::once_flag crc_table;
   if (!sevenzip_has_signature(data, size))
      return false;
   // The table is shared by the whole process, so it is built once even when several threads open
   // archives. It must be ready before SzArEx_Open, which checks header CRCs, and before the
   // writer checksums pieces.
   std::call_once(crc_table, CrcGenerateTable);
   ctx->input.data = data;
   ctx->input.size = (size_t)size;
   ctx->input.position = 0;
   LookToRead2_CreateVTable(&ctx->look, False);
   // On a later failure the buffer stays with the context, so a caller that gets false must still
   // free the context.
   ctx->look.buf = (Byte *)malloc(sevenzip_look_buffer_size);
   if (!ctx->look.buf)
      return false;
   ctx->look.bufSize = sevenzip_look_buffer_size;
   ctx->look.realStream = &ctx->input.vt;
   LookToRead2_INIT(&ctx->look);
   if (SzArEx_Open(&ctx->db, &ctx->look.vt, &ctx->alloc, &ctx->alloc_temp) != SZ_OK)
   {
      // db_open is still false here, so sevenzip_stream_free does not free the database a second
      // time.
      SzArEx_Free(&ctx->db, &ctx->alloc);
      return false;
   }
   ctx->db_open = true;
   return true;
}

// The UTF-8 name of an entry into out (PATH_MAX_LENGTH bytes): "" for a
// folder or a name too long; false when the name is not valid UTF-16.
static bool sevenzip_entry_name(const sevenzip_context *ctx, uint32_t index, char *out)
{
   UInt16 units[sevenzip_name_units];
   size_t produced = 0;
   out[0] = '\0';
   if (SzArEx_IsDir(&ctx->db, index))
      return true;
   // With NULL the SDK only returns the length, terminator included, so the size is known to fit
   // before the second call fills units.
   size_t length = SzArEx_GetFileNameUtf16(&ctx->db, index, NULL);
   if (length == 0 || length > sevenzip_name_units)
      return true;
   SzArEx_GetFileNameUtf16(&ctx->db, index, units);
   // The first conversion only measures, the second writes. For a three-letter ASCII name length
   // is 4, three units are converted and produced is 3, which leaves out[3] for the terminator.
   if (!utf16_to_utf8_buf(NULL, &produced, (const wchar_t *)units, length - 1))
      return false;
   if (produced >= PATH_MAX_LENGTH)
      return true;
   if (!utf16_to_utf8_buf(out, &produced, (const wchar_t *)units, length - 1))
      return false;
   out[produced] = '\0';
   return true;
}

// Decodes the entry's block unless it is the one kept, and points *data at
// the entry inside it. The SDK checks the entry's CRC.
static bool sevenzip_extract(sevenzip_context *ctx, uint32_t index, uint8_t **data)
{
   // Gives entries without data a valid address to point at, though none of its bytes belong to
   // them.
   static uint8_t empty[1];
   size_t offset = 0, processed = 0;
   uint32_t folder = ctx->db.FileToFolder[index];
   // An entry without data would make the SDK drop the kept block.
   if (folder == sevenzip_no_block)
   {
      *data = empty;
      return true;
   }
   // The same condition under which SzArEx_Extract replaces the kept block, so the counter rises
   // only when a decode really follows.
   if (!ctx->output || ctx->block_index != folder)
      ctx->blocks_decoded++;
   SRes res = SzArEx_Extract(&ctx->db, &ctx->look.vt, index, &ctx->block_index, &ctx->output, &ctx->output_size,
                             &offset, &processed, &ctx->alloc, &ctx->alloc_temp);
   if (res != SZ_OK || processed != SzArEx_GetFileSize(&ctx->db, index))
   {
      // A block that failed to decode must not be served to the next entry.
      free(ctx->output);
      ctx->output = NULL;
      ctx->output_size = 0;
      ctx->block_index = sevenzip_no_block;
      return false;
   }
   *data = ctx->output + offset;
   return true;
}

static bool sevenzip_file_sink(void *target, const uint8_t *data, size_t length)
{
   return file_stream_write((file_stream *)target, data, (int64_t)length) == (int64_t)length;
}

// The target is the address of a write cursor, which moves on with each piece. The caller must
// provide room for the whole entry, as no bound is checked here.
static bool sevenzip_memory_sink(void *target, const uint8_t *data, size_t length)
{
   uint8_t **at = (uint8_t **)target;
   memcpy(*at, data, length);
   *at += length;
   return true;
}

// The folder being streamed was checked when its stream began: the check
// walks the folder's entries, and is not repeated for each of them.
static bool sevenzip_streamable(const sevenzip_context *ctx, uint32_t index)
{
   uint32_t folder = ctx->db.FileToFolder[index];
   if (folder == sevenzip_no_block)
      return false;
   if (ctx->folder_stream.active && ctx->folder_stream.folder == folder)
      return true;
   return sevenzip_folder_streamable(&ctx->db, folder);
}

// Says why an entry failed, with its name.
static void sevenzip_log_fault(const sevenzip_context *ctx, uint32_t index, const char *fault)
{
   char name[PATH_MAX_LENGTH];
   if (!sevenzip_entry_name(ctx, index, name))
      name[0] = '\0';
   log_error("[Archive]: %s: %s.\n", name, fault);
}

// Hands a streamable entry to the sink piece by piece and checks its CRC;
// each piece is checksummed and written while the next one decodes. The
// block's stream goes on from the previous entry when that one came before
// it; otherwise the block is decoded again from its start.
static bool sevenzip_stream_entry(sevenzip_context *ctx, uint32_t index, sevenzip_sink sink, void *target)
{
   sevenzip_folder_stream *s = &ctx->folder_stream;
   if (!ctx->writer && !(ctx->writer = sevenzip_writer_new()))
      return false;
   uint32_t folder = ctx->db.FileToFolder[index];
   // UnpackPositions run over all blocks, so the position of the block's first entry is
   // subtracted. If that entry is at 1000 and this one at 1150, it starts 150 bytes into the
   // block.
   uint64_t start = ctx->db.UnpackPositions[index] - ctx->db.UnpackPositions[ctx->db.FolderToFile[folder]];
   uint64_t left = SzArEx_GetFileSize(&ctx->db, index);
   // The stream only moves forward. With 150 bytes served, an entry starting at 200 can go on from
   // there, but one starting at 100 needs a fresh start.
   if (!s->active || s->folder != folder || s->served > start)
   {
      // The old stream is ended first because begin overwrites the structure, and its dictionary
      // would be leaked.
      sevenzip_folder_stream_end(s, &ctx->alloc);
      if (!sevenzip_folder_stream_begin(s, &ctx->db, folder, ctx->input.data, ctx->input.size, &ctx->alloc))
      {
         sevenzip_log_fault(ctx, index, "The packed data is damaged or cut short");
         return false;
      }
      ctx->blocks_decoded++;
   }
   const uint8_t *data;
   size_t length;
   bool ok = true;
   // Bytes of skipped entries must be decoded, as later data refers back to them, but they never
   // reach the writer and so stay out of the checksum.
   while (ok && s->served < start)
      ok = sevenzip_folder_stream_next(s, (size_t)std::min<uint64_t>(start - s->served, SIZE_MAX), &data, &length);
   sevenzip_writer_begin(ctx->writer, sink, target);
   while (ok && left)
   {
      // Asking for at most left bytes ends the last piece exactly at the entry's end, so left
      // cannot wrap and the next entry finds the stream at its start.
      ok = sevenzip_folder_stream_next(s, (size_t)std::min<uint64_t>(left, SIZE_MAX), &data, &length) &&
           sevenzip_writer_put(ctx->writer, data, length);
      if (ok)
         left -= length;
   }
   // The next entry's first step decodes while this one's last piece is
   // written.
   if (ok)
      sevenzip_folder_stream_prefetch(s);
   uint32_t crc;
   // Called after a failure too: it waits until no piece is in hand, so the dictionary can be
   // released below and the caller can close the sink's target.
   bool written = sevenzip_writer_finish(ctx->writer, &crc);
   // The write fault is tested first, because a refused piece also clears ok and would otherwise
   // be reported as damaged data.
   const char *fault = !written                          ? "Could not write the extracted data"
                       : !ok                             ? "The packed data is damaged or cut short"
                       : crc != ctx->db.CRCs.Vals[index] ? "Inflated checksum did not match CRC32"
                                                         : NULL;
   if (!fault)
      return true;
   sevenzip_log_fault(ctx, index, fault);
   // A broken stream must not be continued by the next entry.
   sevenzip_folder_stream_end(s, &ctx->alloc);
   return false;
}

// Streams the entry into path + ".tmp", which replaces the file only once
// the entry is whole and checked.
static bool sevenzip_stream_to_file(sevenzip_context *ctx, uint32_t index, const char *path)
{
   char temp[PATH_MAX_LENGTH];
   // Both calls return the length they needed, so a result of sizeof(temp) or more means the path
   // was cut. The path may have PATH_MAX_LENGTH - 5 characters at most, leaving room for the
   // suffix and terminator.
   if (strlcpy(temp, path, sizeof(temp)) >= sizeof(temp) || strlcat(temp, ".tmp", sizeof(temp)) >= sizeof(temp))
      return false;
   file_stream *out = file_stream_open(temp, KELO_VFS_MODE_WRITE, KELO_VFS_HINT_NONE);
   if (!out)
      return false;
   bool ok = sevenzip_stream_entry(ctx, index, sevenzip_file_sink, out);
   // The close stands left of the && so that it runs even after a failed extraction. Its own
   // result counts, since buffered data may fail to be written only now.
   ok = file_stream_close(out) == 0 && ok;
   ok = ok && vfs_rename(temp, path) == 0;
   if (!ok)
      file_stream_delete(temp);
   return ok;
}

static int sevenzip_parse_init(archive_transfer *transfer, const char *archive_path)
{
   (void)archive_path;
   sevenzip_context *ctx = (sevenzip_context *)sevenzip_stream_new();
   if (!ctx)
      return -1;
   // The context keeps a pointer to transfer->data, so these bytes must stay in place for the
   // whole walk.
   if (!sevenzip_open(ctx, transfer->data, transfer->archive_size))
   {
      sevenzip_stream_free(ctx);
      return -1;
   }
   transfer->stream = ctx;
   return 0;
}

// Visits one entry: 1 when the walk may go on, 0 at the end or when the callback stops it, -1 for
// a name that cannot be converted.
static int sevenzip_parse_step(archive_transfer *transfer, const char *valid_exts, archive_walk_userdata *userdata,
                               archive_entry_cb entry_cb)
{
   char local_name[PATH_MAX_LENGTH];
   sevenzip_context *ctx = (sevenzip_context *)transfer->stream;
   if (!ctx || ctx->index >= ctx->db.NumFiles)
      return 0;
   uint32_t index = ctx->index;
   char *name = userdata ? userdata->current_entry_name : local_name;
   if (!sevenzip_entry_name(ctx, index, name))
      return -1;
   uint32_t crc = 0, size = 0, csize = 0;
   // An entry with an empty name still reaches the callback, with zero sizes and checksum.
   if (*name)
   {
      if (SzBitWithVals_Check(&ctx->db.CRCs, index))
         crc = ctx->db.CRCs.Vals[index];
      size = (uint32_t)SzArEx_GetFileSize(&ctx->db, index);
      // The block's packed size goes with its first entry, 0 with the others.
      uint32_t folder = ctx->db.FileToFolder[index];
      if (folder != sevenzip_no_block && ctx->db.FolderToFile[folder] == index)
      {
         const CSzAr *ar = &ctx->db.db;
         uint32_t first = ar->FoStartPackStreamIndex[folder];
         uint32_t last = ar->FoStartPackStreamIndex[folder + 1];
         // A block may own several packed streams. If its streams are 3 and 4, first is 3 and last
         // is 5; with positions 1000 and 1800 the block takes 800 bytes.
         csize = (uint32_t)(ar->PackPositions[last] - ar->PackPositions[first]);
      }
   }
   if (userdata)
      userdata->current_entry_crc = crc;
   // The index moves on only after the callback returned, so extraction started inside it works on
   // the entry it was given. When it returns 0, the walk stays at that entry.
   if (entry_cb && entry_cb(name, valid_exts, NULL, *name ? 8 : 0, csize, size, crc, userdata) == 0)
      return 0;
   ctx->index++;
   return 1;
}

// The packed data and sizes are not needed, as the entry is found through the context's index. The
// backend is compared because only this one's stream is a sevenzip_context.
static bool sevenzip_inflate_init(archive_inflate_handle *handle, const uint8_t *cdata, uint32_t csize, uint32_t size)
{
   (void)cdata;
   (void)csize;
   (void)size;
   sevenzip_context *ctx = (sevenzip_context *)handle->stream;
   if (!ctx || handle->backend != &sevenzip_backend)
      return false;
   ctx->handle = handle;
   return true;
}

// Returns 1 when the file was written, -1 when that failed, and 0 when nothing was tried because
// the entry cannot be streamed; sevenzip_inflate_step can still decode such an entry.
static int sevenzip_extract_to_file(void *stream, const char *path)
{
   sevenzip_context *ctx = (sevenzip_context *)stream;
   if (!ctx || ctx->index >= ctx->db.NumFiles || !sevenzip_streamable(ctx, ctx->index))
      return 0;
   return sevenzip_stream_to_file(ctx, ctx->index, path) ? 1 : -1;
}

static int sevenzip_inflate_step(archive_inflate_handle *handle)
{
   sevenzip_context *ctx = (sevenzip_context *)handle->stream;
   if (!ctx || ctx->index >= ctx->db.NumFiles)
      return -1;
   // The data pointer leads into the context's kept block. It must not be freed by the handle's
   // user, and it ends when another block is decoded or the context is freed.
   return sevenzip_extract(ctx, ctx->index, &handle->data) ? 1 : -1;
}

// Returns the member's size, or -1 on failure. With out_path the data goes to that file and
// *buffer is left untouched; otherwise *buffer receives a malloc'ed copy that the caller must
// free.
static int64_t sevenzip_read_file(const char *archive_path, const char *member, void **buffer, const char *out_path)
{
   char name[PATH_MAX_LENGTH];
   archive_bytes bytes;
   int64_t result = -1;
   if (!archive_bytes_read(archive_path, &bytes))
      return -1;
   sevenzip_context *ctx = (sevenzip_context *)sevenzip_stream_new();
   if (ctx && sevenzip_open(ctx, bytes.data, bytes.size))
   {
      for (uint32_t i = 0; i < ctx->db.NumFiles; i++)
      {
         // An unreadable name ends the search, so a member behind it is not found.
         if (!sevenzip_entry_name(ctx, i, name))
            break;
         if (!*name || !str_equal(name, member))
            continue;
         UInt64 size = SzArEx_GetFileSize(&ctx->db, i);
         if (sevenzip_streamable(ctx, i))
         {
            if (out_path)
            {
               if (sevenzip_stream_to_file(ctx, i, out_path))
                  result = (int64_t)size;
               break;
            }
            // The extra byte holds a terminating zero that the result does not count, and keeps
            // the request above zero for an empty member.
            uint8_t *copy = (uint8_t *)malloc((size_t)size + 1);
            uint8_t *at = copy;
            if (copy && sevenzip_stream_entry(ctx, i, sevenzip_memory_sink, &at))
            {
               copy[size] = 0;
               *buffer = copy;
               result = (int64_t)size;
            }
            else
               free(copy);
            break;
         }
         uint8_t *data = NULL;
         if (!sevenzip_extract(ctx, i, &data))
            break;
         if (out_path)
         {
            if (file_stream_write_file(out_path, data, (int64_t)size))
               result = (int64_t)size;
         }
         else
         {
            // The data lies in the context's block, which is freed below, so the caller gets a
            // copy.
            uint8_t *copy = (uint8_t *)malloc((size_t)size + 1);
            if (copy)
            {
               memcpy(copy, data, (size_t)size);
               copy[size] = 0;
               *buffer = copy;
               result = (int64_t)size;
            }
         }
         break;
      }
   }
   // The context points into bytes, so it goes first.
   sevenzip_stream_free(ctx);
   archive_bytes_release(&bytes);
   return result;
}

const archive_backend sevenzip_backend = {
   .stream_new = sevenzip_stream_new,
   .stream_free = sevenzip_stream_free,
   .inflate_init = sevenzip_inflate_init,
   .inflate_step = sevenzip_inflate_step,
   .extract_to_file = sevenzip_extract_to_file,
   .crc32 = archive_crc32,
   .read_file = sevenzip_read_file,
   .parse_init = sevenzip_parse_init,
   .parse_step = sevenzip_parse_step,
   .ident = "7z",
};
