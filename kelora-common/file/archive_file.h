#ifndef KELORA_COMMON_FILE_ARCHIVE_FILE_H
#define KELORA_COMMON_FILE_ARCHIVE_FILE_H

#include <stddef.h>
#include <stdint.h>

#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"

// Zip and 7z archives read by member. A member is named by the archive
// path, "#" and its path inside the archive (see path_get_archive_delim).
// Archives of 2 GiB or more are refused (sizes and offsets are 32-bit), and
// every offset and size read from an archive is checked against its bytes.

struct archive_transfer;
struct archive_walk_userdata;

// Called once per entry visited: the entry's name, the valid extensions of
// the walk, its stored data (NULL for 7z), mode (0 stored, 8 compressed),
// compressed size, size, the CRC-32 from the directory and the userdata.
// 0 stops the walk (a normal end, not an error); anything else goes on.
typedef int (*archive_entry_cb)(const char *name, const char *valid_exts, const uint8_t *cdata, unsigned cmode,
                                uint32_t csize, uint32_t size, uint32_t crc32, archive_walk_userdata *userdata);

// One entry being decompressed.
struct archive_inflate_handle
{
   void *stream;
   uint8_t *data;
   const struct archive_backend *backend;
};

// One archive format.
struct archive_backend
{
   void *(*stream_new)(void);
   void (*stream_free)(void *stream);
   bool (*inflate_init)(archive_inflate_handle *handle, const uint8_t *cdata, uint32_t csize, uint32_t size);
   // 1 done, 0 call again, -1 error (damaged data, or not the declared size).
   int (*inflate_step)(archive_inflate_handle *handle);
   // Writes the entry a walk is visiting to the file as it decodes, the
   // file replaced only once the entry is whole and its CRC matched: 1
   // written, 0 not for this entry (inflate it instead), -1 failed. Empty
   // for backends that only inflate.
   int (*extract_to_file)(void *stream, const char *path);
   uint32_t (*crc32)(uint32_t crc, const uint8_t *data, size_t length);
   // Reads the member of exactly that name: into a new buffer handed out
   // through *buffer, or, with out_path, into that file (length 0). The
   // length, or -1 on failure.
   int64_t (*read_file)(const char *archive_path, const char *member, void **buffer, const char *out_path);
   int (*parse_init)(archive_transfer *transfer, const char *archive_path);
   // 1 entry visited, 0 end or stopped, -1 error.
   int (*parse_step)(archive_transfer *transfer, const char *valid_exts, archive_walk_userdata *userdata,
                     archive_entry_cb entry_cb);
   const char *ident;
};

// "zlib": zip archives, inflated through the zlib_inflate transform stream.
extern const archive_backend zlib_backend;
// "7z": 7z archives, decoded by the LZMA SDK.
extern const archive_backend sevenzip_backend;

enum archive_transfer_state
{
   ARCHIVE_TRANSFER_NONE = 0,
   ARCHIVE_TRANSFER_INIT,
   ARCHIVE_TRANSFER_ITERATE,
   ARCHIVE_TRANSFER_DEINIT,
   ARCHIVE_TRANSFER_DEINIT_ERROR
};

// A whole archive file in memory.
struct archive_bytes
{
   const uint8_t *data;
   int64_t size;
   void *view; // the file mapped read-only, or NULL for a copy in data
};

// The state of one walk; start it zeroed with state ARCHIVE_TRANSFER_INIT.
// A caller that stops early sets ARCHIVE_TRANSFER_DEINIT and steps once more.
struct archive_transfer
{
   archive_transfer_state state;
   int32_t archive_size;
   archive_bytes *archive;
   void *stream;             // the 7z context; none for zip
   const uint8_t *footer;    // zip: the end-of-central-directory record
   const uint8_t *directory; // zip: the next central-directory entry
   const uint8_t *data;      // first byte of the archive bytes
   const archive_backend *backend;
};

// What a backend's read_file walk looks for and hands back.
struct archive_read_targets
{
   char *out_path; // owned, or NULL
   char *member;   // owned
   void **buffer;
   uint32_t size;
   bool found;
};

// Shared by a walk and its entry callbacks; callers zero it before use.
struct archive_walk_userdata
{
   char archive_path[PATH_MAX_LENGTH];       // the whole path given, member included
   char *first_extracted_path;               // owned: set by archive_extract_first_match
   char current_entry_name[PATH_MAX_LENGTH]; // valid until the next step
   const char *extraction_dir;
   struct string_list *extensions;
   struct string_list *list;
   bool found;
   void *stream; // the transfer's backend stream
   uint32_t current_entry_crc;
   archive_read_targets read;
   void *owner; // for the walk's caller
};

// The backend for a path by its archive's extension ("zip" and "apk": zip,
// "7z": 7z, any case), or NULL.
const archive_backend *archive_find_backend(const char *path);

// One step of a walk: 0 call again, -1 the walk has ended (*success is
// cleared when it ended in an error).
int archive_transfer_step(archive_transfer *transfer, bool *success, const char *path, const char *valid_exts,
                          archive_entry_cb entry_cb, archive_walk_userdata *userdata);

// A whole walk in one call; false when it failed.
bool archive_parse_file(const char *path, const char *valid_exts, archive_entry_cb entry_cb,
                        archive_walk_userdata *userdata);

// The entry names in directory order, folders skipped for 7z. Without a
// filter every name (zip folders too) with attribute 0; with a filter
// ("bin|cue") the files of those extensions with attribute 2. NULL on
// failure.
struct string_list *archive_list_files(const char *path, const char *valid_exts);

// Extracts the first entry with one of the valid extensions (the member
// named after "#", ignoring case, when the path has one) into the directory,
// or beside the archive without one; its path goes to out_path.
bool archive_extract_first_match(const char *archive_path, const char *valid_exts, const char *extraction_dir,
                                 char *out_path, size_t out_size);

// Writes an entry visited by a walk to a file, checking its CRC-32 first;
// the file is replaced only once the entry is whole (a failed write keeps
// the old one).
bool archive_extract_entry_to_file(const char *path, const char *valid_exts, const uint8_t *cdata, unsigned cmode,
                                   uint32_t csize, uint32_t size, uint32_t crc32, archive_walk_userdata *userdata);

// Reads the member named after "#" into a new buffer (*buffer, *length) or,
// with out_path, into that file; when that file exists already nothing is
// read (length 0). The caller frees the buffer. A zip member comes without a
// terminating 0, a 7z member with one after its last byte.
bool archive_read_inner_file(const char *path, void **buffer, const char *out_path, int64_t *length);

// The CRC-32 recorded for the member named after "#" (its exact name), or
// for the first entry without one; 0 when no entry was found.
uint32_t archive_get_file_crc32(const char *path);

// The crc32 slot of both backends.
uint32_t archive_crc32(uint32_t crc, const uint8_t *data, size_t length);

// For the backends: the whole archive file (at most 2 GiB - 1) into memory;
// false, logged, when it cannot be read or is too large.
bool archive_bytes_read(const char *path, archive_bytes *bytes);
void archive_bytes_release(archive_bytes *bytes);
// The platform's side of archive_bytes_read: maps the file read-only, its
// pages coming straight from the file cache where a copy would first fault
// in as much fresh memory; false (nothing held) for an empty file, one of
// 2 GiB or more, or one that cannot be mapped. The unmap releases the view.
bool archive_bytes_map(const char *path, archive_bytes *bytes);
void archive_bytes_unmap(archive_bytes *bytes);
// For the backends: logs and answers false when data does not hold the
// CRC-32 the archive recorded for the entry.
bool archive_crc_matches(const char *name, const uint8_t *data, uint32_t size, uint32_t crc32);

#endif
