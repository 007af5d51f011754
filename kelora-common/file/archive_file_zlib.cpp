/*
 * Finds one named entry in a zip archive held in memory and returns its checked content in a
 * buffer or writes it to a file. The parser first locates the end record at the tail of the
 * archive, then walks the central directory one header per step, with its position kept in the
 * transfer. Each header leads to a local header and the entry's data, which go to a callback. The
 * reading callback stops the walk at the wanted name, after copying or inflating the data and
 * checking its CRC.
 */
#include "kelora-common/file/archive_file.h"

#include "kelora-common/streams/file_stream.h"
#include "kelora-common/streams/trans_stream.h"
#include "kelora-common/string/stdstring.h"

#include <stdlib.h>
#include <string.h>

// Zip records, all little-endian.
static const uint32_t zip_end_signature = 0x06054b50;
static const uint32_t zip_central_signature = 0x02014b50;
static const uint32_t zip_local_signature = 0x04034b50;
// These are the fixed parts only; names, extra fields and comments follow them and are added from
// the lengths each record holds.
static const int64_t zip_end_record_size = 22;
static const size_t zip_central_header_size = 46;
static const size_t zip_local_header_size = 30;
// Deflate cannot expand data by more than this factor (258 bytes from one
// code of about two bits); a larger declared size is a damaged entry.
static const uint64_t zip_deflate_max_ratio = 1032;

static uint16_t zip_read16(const uint8_t *p)
{
   return (uint16_t)(p[0] | (p[1] << 8));
}

static uint32_t zip_read32(const uint8_t *p)
{
   // The casts come before the shifts because a top byte of 0x80 or more would not fit a signed
   // int when shifted by 24.
   return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// The inflate stream of one entry and how much of its declared size it has
// produced.
struct zip_stream
{
   void *inflate;
   uint32_t size;
   uint32_t written;
};

static void *zip_stream_new(void)
{
   zip_stream *s = (zip_stream *)calloc(1, sizeof(zip_stream));
   if (!s)
      return NULL;
   s->inflate = zlib_inflate_backend.stream_new();
   if (!s->inflate)
   {
      free(s);
      return NULL;
   }
   return s;
}

// Accepts NULL, which the failure path of zip_inflate_init relies on. The output buffer is not
// part of the stream and is freed separately.
static void zip_stream_free(void *stream)
{
   zip_stream *s = (zip_stream *)stream;
   if (!s)
      return;
   zlib_inflate_backend.stream_free(s->inflate);
   free(s);
}

static bool zip_inflate_init(archive_inflate_handle *handle, const uint8_t *cdata, uint32_t csize, uint32_t size)
{
   // Checked before allocating, so a tiny entry cannot demand a huge buffer: 10 compressed bytes
   // allow at most 10 * 1032 + 64 = 10384. The product is taken in 64 bits because it can exceed
   // 32.
   if (!cdata || (uint64_t)size > (uint64_t)csize * zip_deflate_max_ratio + 64)
      return false;
   zip_stream *s = (zip_stream *)zip_stream_new();
   // At least one byte is requested, since malloc(0) may return NULL and an empty entry would then
   // look like a failed allocation.
   uint8_t *out = (uint8_t *)malloc(size ? size : 1);
   // Negative window bits tell zlib to expect raw deflate data without a zlib header, which is how
   // zip stores it; 15 means a 32 KB window.
   if (!s || !out || !zlib_inflate_backend.define(s->inflate, "window_bits", -15))
   {
      zip_stream_free(s);
      free(out);
      return false;
   }
   s->size = size;
   zlib_inflate_backend.set_in(s->inflate, cdata, csize);
   zlib_inflate_backend.set_out(s->inflate, out, size);
   // From here the handle holds both the stream and the output buffer, and the caller must release
   // each of them.
   handle->stream = s;
   handle->data = out;
   return true;
}

// Every call must make progress, and the entry must inflate to exactly its
// declared size: a damaged or lying entry ends in an error, never a loop.
static int zip_inflate_step(archive_inflate_handle *handle)
{
   zip_stream *s = (zip_stream *)handle->stream;
   uint32_t rd = 0, wn = 0;
   trans_stream_error err = TRANS_STREAM_ERROR_OTHER;
   if (!s)
      return -1;
   bool ok = zlib_inflate_backend.trans(s->inflate, false, &rd, &wn, &err);
   // A full buffer is not an error by itself; the progress test below decides whether another step
   // makes sense.
   if (!ok && err != TRANS_STREAM_ERROR_BUFFER_FULL)
      return -1;
   s->written += wn;
   // Ending early is a failure too: 90 bytes written for a declared 100 gives -1, so a result of 1
   // means the buffer is completely filled.
   if (ok && err == TRANS_STREAM_ERROR_NONE)
      return s->written == s->size ? 1 : -1;
   if (rd == 0 && wn == 0)
      return -1;
   return 0;
}

static int zip_parse_init(archive_transfer *transfer, const char *archive_path)
{
   (void)archive_path;
   const uint8_t *data = transfer->data;
   int64_t size = transfer->archive_size;
   if (!data || size < zip_end_record_size)
      return -1;
   // The comment after the record may itself hold the signature: a record
   // counts only when its comment reaches exactly the end of the file.
   int64_t lowest = size - zip_end_record_size - 0xFFFF;
   if (lowest < 0)
      lowest = 0;
   // Searches backwards from the last place a record fits, through the longest comment a 16-bit
   // length allows. In a 1000-byte file with a 10-byte comment, the record matches at 968, as 968
   // + 22 + 10 = 1000.
   for (int64_t pos = size - zip_end_record_size; pos >= lowest; pos--)
   {
      const uint8_t *record = data + pos;
      if (zip_read32(record) != zip_end_signature || pos + zip_end_record_size + zip_read16(record + 20) != size)
         continue;
      uint32_t directory = zip_read32(record + 16);
      // The directory must not start after the end record. Equality is allowed: an archive without
      // entries then ends at the first parse step.
      if (directory > (uint64_t)pos)
         return -1;
      transfer->footer = record;
      transfer->directory = data + directory;
      return 0;
   }
   return -1;
}

static int zip_parse_step(archive_transfer *transfer, const char *valid_exts, archive_walk_userdata *userdata,
                          archive_entry_cb entry_cb)
{
   char local_name[PATH_MAX_LENGTH];
   const uint8_t *data = transfer->data;
   const uint8_t *end = data + transfer->archive_size;
   const uint8_t *entry = transfer->directory;
   if (!entry || end - entry < 4)
      return -1;
   // Any other signature, normally that of the end record, finishes the walk without an error.
   if (zip_read32(entry) != zip_central_signature)
      return 0;
   if ((size_t)(end - entry) < zip_central_header_size)
      return -1;
   unsigned method = zip_read16(entry + 10);
   uint32_t crc = zip_read32(entry + 16);
   uint32_t csize = zip_read32(entry + 20);
   uint32_t size = zip_read32(entry + 24);
   size_t name_length = zip_read16(entry + 28);
   size_t extra_length = zip_read16(entry + 30);
   size_t comment_length = zip_read16(entry + 32);
   uint32_t local_offset = zip_read32(entry + 42);
   size_t entry_length = zip_central_header_size + name_length + extra_length + comment_length;
   // The name needs room for its terminator, and the whole header with its variable parts must lie
   // inside the archive before any of it is copied.
   if (name_length >= PATH_MAX_LENGTH || (size_t)(end - entry) < entry_length)
      return -1;

   if (local_offset > (uint64_t)transfer->archive_size)
      return -1;
   const uint8_t *local = data + local_offset;
   if ((size_t)(end - local) < zip_local_header_size || zip_read32(local) != zip_local_signature)
      return -1;
   // The local header has its own name and extra lengths, which may differ from the central ones,
   // so the data position must come from here: lengths 8 and 4 put it 30 + 8 + 4 = 42 bytes in.
   size_t local_length = zip_local_header_size + zip_read16(local + 26) + (size_t)zip_read16(local + 28);
   // The sum is 64-bit so that a compressed size near the 32-bit limit cannot wrap around and pass
   // the test.
   if ((uint64_t)(end - local) < local_length + (uint64_t)csize)
      return -1;
   const uint8_t *cdata = local + local_length;

   char *name = userdata ? userdata->current_entry_name : local_name;
   memcpy(name, entry + zip_central_header_size, name_length);
   name[name_length] = '\0';
   if (userdata)
      userdata->current_entry_crc = crc;
   // A callback result of 0 ends the walk, with the directory position still at this entry.
   if (entry_cb && entry_cb(name, valid_exts, cdata, method, csize, size, crc, userdata) == 0)
      return 0;
   transfer->directory = entry + entry_length;
   return 1;
}

// The content of one entry in a new buffer of size bytes, its CRC checked;
// NULL on failure.
static uint8_t *zip_entry_content(const char *name, const uint8_t *cdata, unsigned cmode, uint32_t csize, uint32_t size,
                                  uint32_t crc32)
{
   uint8_t *out = NULL;
   if (cmode == 0)
   {
      // Stored data must have equal sizes: the parser checked csize bytes against the archive's
      // end, while the copy below takes size bytes.
      if (csize != size || !(out = (uint8_t *)malloc(size ? size : 1)))
         return NULL;
      memcpy(out, cdata, size);
   }
   else if (cmode == 8)
   {
      archive_inflate_handle handle = {};
      handle.backend = &zlib_backend;
      if (!zip_inflate_init(&handle, cdata, csize, size))
         return NULL;
      int ret;
      do
         ret = zip_inflate_step(&handle);
      while (ret == 0);
      // The stream is no longer needed whatever the outcome, but the output outlives it and is
      // freed only on failure.
      zip_stream_free(handle.stream);
      out = handle.data;
      if (ret != 1)
      {
         free(out);
         return NULL;
      }
   }
   else
      return NULL;
   if (!archive_crc_matches(name, out, size, crc32))
   {
      free(out);
      return NULL;
   }
   return out;
}

// Takes the entry of exactly the wanted name (never one that merely
// contains it: old/game.bin.bak is not game.bin); folders are passed over.
static int zip_read_file_cb(const char *name, const char *valid_exts, const uint8_t *cdata, unsigned cmode,
                            uint32_t csize, uint32_t size, uint32_t crc32, archive_walk_userdata *userdata)
{
   (void)valid_exts;
   archive_read_targets *read = &userdata->read;
   size_t length = strlen(name);
   if (length && (name[length - 1] == '/' || name[length - 1] == '\\'))
      return 1;
   if (!str_equal(name, read->member))
      return 1;
   uint8_t *content = zip_entry_content(name, cdata, cmode, csize, size, crc32);
   // A matching entry that cannot be unpacked also stops the walk; found stays false, so
   // zip_read_file returns -1 and a later entry of the same name is not tried.
   if (!content)
      return 0;
   if (read->out_path)
   {
      // With an output path, found tells whether the write succeeded, and the reported size is 0
      // because no buffer is handed back.
      read->found = file_stream_write_file(read->out_path, content, size);
      read->size = 0;
      free(content);
      return 0;
   }
   *read->buffer = content;
   read->size = size;
   read->found = true;
   return 0;
}

// Returns the content's size, 0 after writing to out_path, or -1 on failure. On success without
// out_path, *buffer receives a heap block the caller must free.
static int64_t zip_read_file(const char *archive_path, const char *member, void **buffer, const char *out_path)
{
   archive_transfer transfer = {};
   archive_walk_userdata userdata = {};
   bool success = true;
   userdata.read.member = strdup(member);
   userdata.read.out_path = out_path ? strdup(out_path) : NULL;
   userdata.read.buffer = buffer;
   transfer.state = ARCHIVE_TRANSFER_INIT;
   // If copying either name failed, the walk is skipped and the result is -1.
   if (userdata.read.member && (!out_path || userdata.read.out_path))
      while (success && !userdata.read.found &&
             archive_transfer_step(&transfer, &success, archive_path, NULL, zip_read_file_cb, &userdata) == 0)
         ;
   // A match leaves the loop before the walk has closed itself, so one more step is made in the
   // closing state, without a callback.
   if (transfer.state != ARCHIVE_TRANSFER_NONE)
   {
      transfer.state = ARCHIVE_TRANSFER_DEINIT;
      archive_transfer_step(&transfer, &success, archive_path, NULL, NULL, &userdata);
   }
   free(userdata.read.member);
   free(userdata.read.out_path);
   return userdata.read.found ? (int64_t)userdata.read.size : -1;
}

// The functions above are static, so other code reaches them through this table. C++ wants the
// designators in the order the fields are declared.
const archive_backend zlib_backend = {
   .stream_new = zip_stream_new,
   .stream_free = zip_stream_free,
   .inflate_init = zip_inflate_init,
   .inflate_step = zip_inflate_step,
   .crc32 = archive_crc32,
   .read_file = zip_read_file,
   .parse_init = zip_parse_init,
   .parse_step = zip_parse_step,
   .ident = "zlib",
};
