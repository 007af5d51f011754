#ifndef KELORA_COMMON_VFS_VFS_H
#define KELORA_COMMON_VFS_VFS_H

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>

#include "kelora.h"

// The built-in virtual file system: every file the program touches goes
// through these operations, and cores get the same operations through the
// table of vfs_get_interface. Paths are UTF-8; a leading "vfsonly://" is
// dropped by vfs_open.

#define VFS_STREAM_BUFFER_SIZE 16384

// An open file (fields in this order). Buffered handles use stream and
// buffer; unbuffered ones (KELO_VFS_HINT_UNBUFFERED) use fd.
struct kelo_vfs_file_handle
{
   int fd;
   unsigned hints;
   int64_t size; // measured at open; writes never change it
   char *buffer; // VFS_STREAM_BUFFER_SIZE bytes
   FILE *stream;
   char *path; // as opened, after the prefix removal
};
typedef struct kelo_vfs_file_handle vfs_file_handle;

// A directory listing; its record belongs to the platform layer.
typedef struct kelo_vfs_dir_handle vfs_dir_handle;

const char *vfs_get_path(vfs_file_handle *stream);
vfs_file_handle *vfs_open(const char *path, unsigned mode, unsigned hints);
int vfs_close(vfs_file_handle *stream);
int64_t vfs_size(vfs_file_handle *stream);
int64_t vfs_tell(vfs_file_handle *stream);
int64_t vfs_seek(vfs_file_handle *stream, int64_t offset, int whence);
int64_t vfs_read(vfs_file_handle *stream, void *buffer, uint64_t length);
int64_t vfs_write(vfs_file_handle *stream, const void *buffer, uint64_t length);
int vfs_flush(vfs_file_handle *stream);
int vfs_remove(const char *path);
int vfs_rename(const char *old_path, const char *new_path);
int64_t vfs_truncate(vfs_file_handle *stream, int64_t length);
int vfs_stat(const char *path, int32_t *size);
int vfs_mkdir(const char *dir);
vfs_dir_handle *vfs_opendir(const char *dir, bool include_hidden);
bool vfs_readdir(vfs_dir_handle *dirstream);
const char *vfs_dirent_get_name(vfs_dir_handle *dirstream);
bool vfs_dirent_is_dir(vfs_dir_handle *dirstream);
int vfs_closedir(vfs_dir_handle *dirstream);

// The table handed to cores: version KELO_VFS_INTERFACE_VERSION, filled
// with the operations above; it lives as long as the program.
const struct kelo_vfs_interface *vfs_get_interface(void);

#endif
