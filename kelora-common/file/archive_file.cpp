/*
 * Walks zip and 7z archives entry by entry to list, extract or checksum their contents, leaving
 * the format itself to a backend picked by file extension. A walk is a small state machine: the
 * first step loads the archive and lets the backend parse its start, each following step asks for
 * one entry, and a closing step frees everything and returns -1. The transfer owns the archive
 * bytes and the backend's stream, while the userdata carries the request into the entry callbacks
 * and their results back out. Reading a single named member skips this state machine and goes
 * straight to the backend's read_file.
 */
#include "kelora-common/file/archive_file.h"

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/encodings/crc32.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"

#include <stdlib.h>
#include <string.h>

// Sizes and offsets inside an archive are 32-bit and the transfer keeps the
// archive size as a signed 32-bit number.
static const int64_t archive_size_limit = INT64_C(0x7FFFFFFF);

uint32_t archive_crc32(uint32_t crc, const uint8_t *data, size_t length)
{
   return crc32_update(crc, data, length);
}

// Prefers a mapping and falls back to a heap copy; view records which one was made, so that
// release undoes the right one. The fields are cleared first, so releasing after a failed read
// only frees NULL.
bool archive_bytes_read(const char *path, archive_bytes *bytes)
{
   bytes->data = NULL;
   bytes->size = 0;
   bytes->view = NULL;
   if (archive_bytes_map(path, bytes))
      return true;
   file_stream *file = file_stream_open(path, KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   if (!file)
      return false;
   int64_t size = file_stream_get_size(file);
   if (size > archive_size_limit)
   {
      log_error("[Archive]: \"%s\" is 2 GiB or larger: archives that large are not supported.\n", path);
      file_stream_close(file);
      return false;
   }
   // A negative size ends as a failed read. The extra byte keeps the request above zero for an
   // empty file, where malloc(0) could return NULL and look like a failed allocation.
   uint8_t *data = size >= 0 ? (uint8_t *)malloc((size_t)size + 1) : NULL;
   if (!data || file_stream_read(file, data, size) != size)
   {
      free(data);
      file_stream_close(file);
      return false;
   }
   file_stream_close(file);
   bytes->data = data;
   bytes->size = size;
   return true;
}

void archive_bytes_release(archive_bytes *bytes)
{
   if (bytes->view)
      archive_bytes_unmap(bytes);
   else
      free((void *)bytes->data);
   bytes->data = NULL;
   bytes->size = 0;
   bytes->view = NULL;
}

bool archive_crc_matches(const char *name, const uint8_t *data, uint32_t size, uint32_t crc32)
{
   if (archive_crc32(0, data, size) == crc32)
      return true;
   log_error("[Archive]: %s: Inflated checksum did not match CRC32.\n", name);
   return false;
}

const archive_backend *archive_find_backend(const char *path)
{
   char copy[PATH_MAX_LENGTH];
   if (!path)
      return NULL;
   strlcpy(copy, path, sizeof(copy));
   char *delim = path_get_archive_delim(copy);
   if (delim)
      *delim = '\0';
   // The extension is looked for only after the last separator of either kind, so the folder in
   // "packs.zip/readme" does not make readme an archive.
   const char *base = copy;
   const char *slash = strrchr(copy, '/');
   const char *backslash = strrchr(copy, '\\');
   if (backslash && (!slash || backslash > slash))
      slash = backslash;
   if (slash)
      base = slash + 1;
   const char *dot = strrchr(base, '.');
   if (!dot)
      return NULL;
   if (str_equal_nocase(dot + 1, "7z"))
      return &sevenzip_backend;
   if (str_equal_nocase(dot + 1, "zip") || str_equal_nocase(dot + 1, "apk"))
      return &zlib_backend;
   return NULL;
}

// Each resource is tested before it is freed, so this also clears up after an init that stopped
// halfway. *success is only ever cleared here, so the caller has to start it at true. The stream
// pointer in userdata is a borrowed copy and is reset together with the transfer's own.
static int archive_transfer_deinit(archive_transfer *transfer, bool *success, bool failed,
                                   archive_walk_userdata *userdata)
{
   if (failed && success)
      *success = false;
   if (transfer->archive)
   {
      archive_bytes_release(transfer->archive);
      free(transfer->archive);
      transfer->archive = NULL;
   }
   if (transfer->stream && transfer->backend)
   {
      transfer->backend->stream_free(transfer->stream);
      transfer->stream = NULL;
      if (userdata)
         userdata->stream = NULL;
   }
   transfer->data = NULL;
   transfer->footer = NULL;
   transfer->directory = NULL;
   transfer->state = ARCHIVE_TRANSFER_NONE;
   return -1;
}

// On failure whatever was already acquired stays in the transfer; the caller must run
// archive_transfer_deinit, as the init step does.
static bool archive_transfer_init(archive_transfer *transfer, const char *path)
{
   char archive_path[PATH_MAX_LENGTH];
   strlcpy(archive_path, path, sizeof(archive_path));
   char *delim = path_get_archive_delim(archive_path);
   if (delim)
      *delim = '\0';
   transfer->backend = archive_find_backend(archive_path);
   if (!transfer->backend)
      return false;
   transfer->archive = (archive_bytes *)calloc(1, sizeof(archive_bytes));
   if (!transfer->archive || !archive_bytes_read(archive_path, transfer->archive))
      return false;
   // Fits in 32 signed bits because archive_bytes_read refuses anything above archive_size_limit.
   transfer->archive_size = (int32_t)transfer->archive->size;
   transfer->data = transfer->archive->data;
   transfer->footer = NULL;
   transfer->directory = NULL;
   return transfer->backend->parse_init(transfer, archive_path) == 0;
}

int archive_transfer_step(archive_transfer *transfer, bool *success, const char *path, const char *valid_exts,
                          archive_entry_cb entry_cb, archive_walk_userdata *userdata)
{
   switch (transfer->state)
   {
      case ARCHIVE_TRANSFER_INIT:
         if (!path || !archive_transfer_init(transfer, path))
            return archive_transfer_deinit(transfer, success, true, userdata);
         if (userdata)
         {
            // Copied only after init, as the backend's parse_init has to run before its stream can
            // be handed to callbacks.
            userdata->stream = transfer->stream;
            strlcpy(userdata->archive_path, path, sizeof(userdata->archive_path));
         }
         transfer->state = ARCHIVE_TRANSFER_ITERATE;
         return 0;
      case ARCHIVE_TRANSFER_ITERATE:
      {
         // Only checks that the path still names a known archive type; the walk goes on with the
         // backend chosen at init.
         if (!archive_find_backend(path))
            return archive_transfer_deinit(transfer, success, true, userdata);
         int ret = transfer->backend->parse_step(transfer, valid_exts, userdata, entry_cb);
         // The end and an error just change the state here. Freeing waits for the next step, so
         // the caller still gets 0 now and can inspect the state before the archive goes away.
         if (ret != 1)
            transfer->state = ret == -1 ? ARCHIVE_TRANSFER_DEINIT_ERROR : ARCHIVE_TRANSFER_DEINIT;
         return 0;
      }
      case ARCHIVE_TRANSFER_DEINIT:
         return archive_transfer_deinit(transfer, success, false, userdata);
      case ARCHIVE_TRANSFER_DEINIT_ERROR:
         return archive_transfer_deinit(transfer, success, true, userdata);
      // An idle transfer answers 0, not -1, so a loop that steps until -1 must begin in the INIT
      // state.
      case ARCHIVE_TRANSFER_NONE:
      default:
         return 0;
   }
}

bool archive_parse_file(const char *path, const char *valid_exts, archive_entry_cb entry_cb,
                        archive_walk_userdata *userdata)
{
   archive_transfer transfer = {};
   bool success = true;
   transfer.state = ARCHIVE_TRANSFER_INIT;
   while (archive_transfer_step(&transfer, &success, path, valid_exts, entry_cb, userdata) == 0)
      ;
   return success;
}

static bool archive_name_is_directory(const char *name)
{
   size_t length = strlen(name);
   return length && (name[length - 1] == '/' || name[length - 1] == '\\');
}

// Folder entries are passed over, not the end of the listing: a filtered
// listing or a 7z folder (visited with an empty name) would otherwise cut
// off every entry after the first folder.
static int archive_list_cb(const char *name, const char *valid_exts, const uint8_t *cdata, unsigned cmode,
                           uint32_t csize, uint32_t size, uint32_t crc32, archive_walk_userdata *userdata)
{
   (void)cdata;
   (void)cmode;
   (void)csize;
   (void)size;
   (void)crc32;
   union string_list_elem_attr attr;
   attr.i = 0;
   if (str_is_empty(name))
      return 1;
   if (valid_exts)
   {
      // Tested before the extension, so that a folder called "disc.bin/" is not listed as a bin
      // file.
      if (archive_name_is_directory(name))
         return 1;
      if (!string_list_find_ext(userdata->extensions, path_get_extension(name)))
         return 1;
      attr.i = 2;
   }
   return string_list_append(userdata->list, name, attr) ? 1 : 0;
}

struct string_list *archive_list_files(const char *path, const char *valid_exts)
{
   archive_walk_userdata userdata = {};
   strlcpy(userdata.archive_path, path ? path : "", sizeof(userdata.archive_path));
   userdata.list = string_list_new();
   if (!userdata.list)
      return NULL;
   if (valid_exts)
   {
      userdata.extensions = string_split(valid_exts, "|");
      if (!userdata.extensions)
      {
         string_list_free(userdata.list);
         return NULL;
      }
   }
   // The extension list lives only for the walk, while the name list passes to the caller on
   // success and is freed on failure.
   bool ok = archive_parse_file(path, valid_exts, archive_list_cb, &userdata);
   string_list_free(userdata.extensions);
   if (!ok)
   {
      string_list_free(userdata.list);
      return NULL;
   }
   return userdata.list;
}

// The last element of an entry name, or NULL when it could not be a file
// of its own in the extraction folder (".", "..", a drive or stream ":").
static const char *archive_entry_base_name(const char *name)
{
   const char *base = name;
   for (const char *p = name; *p; p++)
      if (*p == '/' || *p == '\\')
         base = p + 1;
   if (!*base || str_equal(base, ".") || str_equal(base, "..") || strchr(base, ':'))
      return NULL;
   return base;
}

// Returns 1 to pass over an entry that does not qualify and 0 once one has been tried. A failed
// extraction therefore ends the walk as well, without trying later matches, and found stays false
// to tell it from a success.
static int archive_extract_cb(const char *name, const char *valid_exts, const uint8_t *cdata, unsigned cmode,
                              uint32_t csize, uint32_t size, uint32_t crc32, archive_walk_userdata *userdata)
{
   char out_path[PATH_MAX_LENGTH];
   char archive_path[PATH_MAX_LENGTH];
   if (str_is_empty(name) || !string_list_find(userdata->extensions, path_get_extension(name)))
      return 1;
   const char *base = archive_entry_base_name(name);
   if (!base)
      return 1;
   strlcpy(archive_path, userdata->archive_path, sizeof(archive_path));
   char *delim = path_get_archive_delim(archive_path);
   if (delim)
   {
      *delim = '\0';
      // With "pack.zip#a/game.bin" only the entry a/game.bin goes on, compared by its full inner
      // path. Nothing after the "#" counts as no member, and the first entry with a fitting
      // extension is taken.
      if (delim[1] && !str_equal_nocase(delim + 1, name))
         return 1;
   }
   // Only the base name is used, so inner folders are dropped: "a/b/game.bin" is written as
   // "game.bin".
   if (userdata->extraction_dir)
      path_join(out_path, userdata->extraction_dir, base, sizeof(out_path));
   else
      path_resolve_relative(out_path, archive_path, base);

   if (archive_extract_entry_to_file(out_path, valid_exts, cdata, cmode, csize, size, crc32, userdata))
   {
      userdata->found = true;
      free(userdata->first_extracted_path);
      userdata->first_extracted_path = strdup(out_path);
   }
   return 0;
}

bool archive_extract_first_match(const char *archive_path, const char *valid_exts, const char *extraction_dir,
                                 char *out_path, size_t out_size)
{
   archive_walk_userdata userdata = {};
   if (!valid_exts)
      return false;
   userdata.extensions = string_split(valid_exts, "|");
   if (!userdata.extensions)
      return false;
   userdata.extraction_dir = extraction_dir;
   // A walk that matches nothing also ends normally, so its success alone does not mean a file was
   // written.
   bool ok = archive_parse_file(archive_path, valid_exts, archive_extract_cb, &userdata) && userdata.found;
   if (ok && !str_is_empty(userdata.first_extracted_path) && out_path && out_size)
      strlcpy(out_path, userdata.first_extracted_path, out_size);
   free(userdata.first_extracted_path);
   string_list_free(userdata.extensions);
   return ok;
}

// Takes one of three routes: stored data is checked and written directly, a backend with
// extract_to_file may stream the entry to disk, and otherwise the entry is inflated whole in
// memory and then written.
bool archive_extract_entry_to_file(const char *path, const char *valid_exts, const uint8_t *cdata, unsigned cmode,
                                   uint32_t csize, uint32_t size, uint32_t crc32, archive_walk_userdata *userdata)
{
   (void)valid_exts;
   const char *name = userdata->current_entry_name;
   if (cmode == 0)
   {
      // Stored data is read for size bytes, so an entry holding fewer than that is refused before
      // the checksum runs over it.
      if (!cdata || csize < size)
         return false;
      return archive_crc_matches(name, cdata, size, crc32) && file_stream_replace_file(path, cdata, size);
   }
   if (cmode != 8)
      return false;

   archive_inflate_handle handle = {};
   handle.stream = userdata->stream;
   handle.backend = archive_find_backend(userdata->archive_path);
   if (!handle.backend)
      return false;
   if (handle.backend->extract_to_file)
   {
      int streamed = handle.backend->extract_to_file(handle.stream, path);
      // Both 1 and -1 are final; only 0 falls through to inflating in memory.
      if (streamed != 0)
         return streamed == 1;
   }
   if (!handle.backend->inflate_init(&handle, cdata, csize, size))
      return false;
   int ret;
   do
      ret = handle.backend->inflate_step(&handle);
   while (ret == 0);
   bool ok = ret == 1;
   // The 7z decoder checked the entry's CRC itself.
   if (ok && handle.backend == &zlib_backend)
      ok = archive_crc_matches(name, handle.data, size, crc32);
   if (ok)
      ok = file_stream_replace_file(path, handle.data, size);
   // For zip the stream and the buffer belong to this one entry. For 7z the stream is the walk's
   // own context, still needed for later entries and freed by archive_transfer_deinit, so it must
   // not be freed here.
   if (handle.backend == &zlib_backend)
   {
      handle.backend->stream_free(handle.stream);
      free(handle.data);
   }
   return ok;
}

// On a false return *length tells the cases apart: 0 when the path is NULL or names no member, -1
// when no backend fits or the read failed.
bool archive_read_inner_file(const char *path, void **buffer, const char *out_path, int64_t *length)
{
   char archive_path[PATH_MAX_LENGTH];
   *length = 0;
   if (!path)
      return false;
   strlcpy(archive_path, path, sizeof(archive_path));
   char *delim = path_get_archive_delim(archive_path);
   // Points into the local copy of the path, just past the "#" that becomes a terminator, so it is
   // valid only during this call.
   const char *member = NULL;
   if (delim)
   {
      *delim = '\0';
      if (delim[1])
         member = delim + 1;
   }
   // Comes before the member test, so an existing output file counts as success even for a path
   // without a member.
   if (out_path && file_stream_exists(out_path))
      return true;
   if (!member)
      return false;
   const archive_backend *backend = archive_find_backend(archive_path);
   if (!backend)
   {
      *length = -1;
      return false;
   }
   *length = backend->read_file(archive_path, member, buffer, out_path);
   return *length != -1;
}

// Steps a walk by hand without a callback, judging each entry by the name and CRC-32 found in
// userdata after the step.
uint32_t archive_get_file_crc32(const char *path)
{
   archive_transfer transfer = {};
   archive_walk_userdata userdata = {};
   bool success = true;
   if (!archive_find_backend(path))
      return 0;
   transfer.state = ARCHIVE_TRANSFER_INIT;
   // A nonzero result means init failed and has already cleaned up after itself, so nothing is
   // left to release.
   if (archive_transfer_step(&transfer, &success, path, NULL, NULL, &userdata) != 0)
      return 0;
   const char *delim = path_get_archive_delim(path);
   const char *member = delim && delim[1] ? delim + 1 : NULL;
   bool found = false;
   while (!found)
   {
      archive_transfer_step(&transfer, &success, path, NULL, NULL, &userdata);
      // Once the state has left ITERATE the step brought no new entry, and userdata may still
      // describe the previous one, which must not be compared again.
      if (transfer.state != ARCHIVE_TRANSFER_ITERATE)
         break;
      found = !member || str_equal(userdata.current_entry_name, member);
   }
   if (transfer.state != ARCHIVE_TRANSFER_NONE)
   {
      // A match leaves the walk in ITERATE, where another step would visit the next entry instead
      // of freeing the archive. Forcing DEINIT releases it and leaves current_entry_crc as it was
      // for the return below.
      transfer.state = ARCHIVE_TRANSFER_DEINIT;
      archive_transfer_step(&transfer, &success, path, NULL, NULL, &userdata);
   }
   return found ? userdata.current_entry_crc : 0;
}
