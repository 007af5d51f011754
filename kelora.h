/* Kelora core API: the interface between the Vantoro front end and the
 * cores it loads. A core is a dynamic library; the two sides share only
 * the C types and constants declared here, so this header is plain C and
 * includes nothing but the standard fixed-width and boolean types.
 *
 * Ownership: the side that creates a record owns it. Texts crossing the
 * boundary are NUL-terminated UTF-8.
 */
#ifndef KELORA_H
#define KELORA_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Virtual file system
 *
 * The front end hands a core a table of file and directory operations so
 * that the core reaches files the same way the front end does (UTF-8 paths,
 * 64-bit sizes and offsets). A core states the lowest version it needs; the
 * front end provides version KELO_VFS_INTERFACE_VERSION and refuses higher
 * requests. Slots are only ever added at the end, so a table of a newer
 * version serves every older one.
 * ------------------------------------------------------------------------ */

#define KELO_VFS_INTERFACE_VERSION 3

/* Open modes (the mode argument of open). */
#define KELO_VFS_MODE_READ            1 /* an existing file, read only */
#define KELO_VFS_MODE_WRITE           2 /* created or truncated, write only */
#define KELO_VFS_MODE_READ_WRITE      3 /* created or truncated, read and write */
/* Added to KELO_VFS_MODE_WRITE or KELO_VFS_MODE_READ_WRITE (modes 6 and 7):
 * an existing file, read and write, not truncated. Modes 0, 4, 5 and 8 and
 * above make open fail. */
#define KELO_VFS_MODE_UPDATE_EXISTING 4

/* Open hints (the hints argument of open); other bits are ignored. */
#define KELO_VFS_HINT_NONE       0
#define KELO_VFS_HINT_UNBUFFERED 0x100 /* no stream buffer: every read and write goes to the system */

/* Seek origins (the whence argument of seek). */
#define KELO_VFS_SEEK_START   0
#define KELO_VFS_SEEK_CURRENT 1
#define KELO_VFS_SEEK_END     2

/* Bits of the stat result; 0 means the path does not exist. */
#define KELO_VFS_STAT_VALID     1
#define KELO_VFS_STAT_DIRECTORY 2

/* Results of mkdir besides 0 (created). */
#define KELO_VFS_MKDIR_FAILED  (-1)
#define KELO_VFS_MKDIR_EXISTS  (-2)

/* Opaque handles of an open file and of a directory listing. */
struct kelo_vfs_file_handle;
struct kelo_vfs_dir_handle;

/* The path the file was opened with. */
typedef const char *(*kelo_vfs_get_path_t)(struct kelo_vfs_file_handle *stream);
/* A new handle, or NULL when the file cannot be opened in that mode. */
typedef struct kelo_vfs_file_handle *(*kelo_vfs_open_t)(const char *path, unsigned mode, unsigned hints);
/* Closes and releases the handle: 0, or -1 when the close failed (the handle is released all the same). */
typedef int (*kelo_vfs_close_t)(struct kelo_vfs_file_handle *stream);
/* The file's size when it was opened (writes do not change it). */
typedef int64_t (*kelo_vfs_size_t)(struct kelo_vfs_file_handle *stream);
/* The current position, or -1. */
typedef int64_t (*kelo_vfs_tell_t)(struct kelo_vfs_file_handle *stream);
/* 0 on success, -1 on failure. */
typedef int64_t (*kelo_vfs_seek_t)(struct kelo_vfs_file_handle *stream, int64_t offset, int whence);
/* The count of bytes read (0 at the end of the file), or -1. */
typedef int64_t (*kelo_vfs_read_t)(struct kelo_vfs_file_handle *stream, void *buffer, uint64_t length);
/* The count of bytes written, or -1 when not every byte could be written. */
typedef int64_t (*kelo_vfs_write_t)(struct kelo_vfs_file_handle *stream, const void *buffer, uint64_t length);
/* 0 on success, -1 on failure. */
typedef int (*kelo_vfs_flush_t)(struct kelo_vfs_file_handle *stream);
/* 0 on success, -1 on failure. */
typedef int (*kelo_vfs_remove_t)(const char *path);
/* 0 on success, -1 on failure. */
typedef int (*kelo_vfs_rename_t)(const char *old_path, const char *new_path);
/* Sets the file's length: 0 on success, -1 on failure. */
typedef int64_t (*kelo_vfs_truncate_t)(struct kelo_vfs_file_handle *stream, int64_t length);
/* KELO_VFS_STAT_* bits, 0 when the path does not exist. size, when not
 * NULL, receives the file's size (INT32_MAX for larger files). */
typedef int (*kelo_vfs_stat_t)(const char *path, int32_t *size);
/* Creates one directory (not its parents): 0, KELO_VFS_MKDIR_EXISTS or KELO_VFS_MKDIR_FAILED. */
typedef int (*kelo_vfs_mkdir_t)(const char *dir);
/* Starts listing a directory, or NULL. include_hidden is accepted and has no effect. */
typedef struct kelo_vfs_dir_handle *(*kelo_vfs_opendir_t)(const char *dir, bool include_hidden);
/* Moves to the next entry ("." and ".." included); false at the end. */
typedef bool (*kelo_vfs_readdir_t)(struct kelo_vfs_dir_handle *dirstream);
/* The current entry's name, valid until the next readdir. */
typedef const char *(*kelo_vfs_dirent_get_name_t)(struct kelo_vfs_dir_handle *dirstream);
/* True when the current entry is a directory. */
typedef bool (*kelo_vfs_dirent_is_dir_t)(struct kelo_vfs_dir_handle *dirstream);
/* Ends the listing and releases the handle: 0, or -1 for NULL. */
typedef int (*kelo_vfs_closedir_t)(struct kelo_vfs_dir_handle *dirstream);

/* Version 3: nineteen slots in this order. */
struct kelo_vfs_interface
{
   kelo_vfs_get_path_t get_path;
   kelo_vfs_open_t open;
   kelo_vfs_close_t close;
   kelo_vfs_size_t size;
   kelo_vfs_tell_t tell;
   kelo_vfs_seek_t seek;
   kelo_vfs_read_t read;
   kelo_vfs_write_t write;
   kelo_vfs_flush_t flush;
   kelo_vfs_remove_t remove;
   kelo_vfs_rename_t rename;
   kelo_vfs_truncate_t truncate;
   kelo_vfs_stat_t stat;
   kelo_vfs_mkdir_t mkdir;
   kelo_vfs_opendir_t opendir;
   kelo_vfs_readdir_t readdir;
   kelo_vfs_dirent_get_name_t dirent_get_name;
   kelo_vfs_dirent_is_dir_t dirent_is_dir;
   kelo_vfs_closedir_t closedir;
};

/* ------------------------------------------------------------------------
 * What a core declares about itself and the callbacks it hands over
 * ------------------------------------------------------------------------ */

/* Filled by the core; the texts stay the core's. */
struct kelo_system_info
{
   const char *core_name;
   const char *core_version;
   const char *extension_list; /* extensions without dots, joined by "|" */
   bool need_fullpath;         /* the core opens the content itself: give it a path */
   bool no_extract;            /* archives must not be extracted for this core */
};

struct kelo_game_geometry
{
   unsigned base_w;
   unsigned base_h;
   unsigned max_w;
   unsigned max_h;
   float aspect; /* 0 or less: base_w / base_h */
};

struct kelo_system_timing
{
   double frame_rate;
   double audio_rate;
};

struct kelo_system_av_info
{
   struct kelo_game_geometry geometry;
   struct kelo_system_timing timing;
};

/* The content handed to kelo_load_game. */
struct kelo_game_info
{
   const char *file_path;
   const void *buffer;
   size_t buffer_size;
   const char *meta_text;
};

/* A core option. Declared as an array ended by a NULL key, each value
 * "description; first|second|..." with the first choice the default;
 * queried with the key, answered with the current choice or NULL. */
struct kelo_variable
{
   const char *key;
   const char *value;
};

/* The frame time in microseconds since the previous frame. */
typedef void (*kelo_frame_time_t)(int64_t usec);

/* The core's frame timer and its reference frame time (microseconds). */
struct kelo_frame_timer
{
   kelo_frame_time_t callback;
   int64_t reference;
};

/* One keyboard event: key down or up, the core key code, the character
 * (UTF-32, 0 for none) and the modifier bits. */
typedef void (*kelo_keyboard_event_t)(bool down, unsigned keycode, uint32_t character,
                                      uint16_t modifiers);

struct kelo_key_hook
{
   kelo_keyboard_event_t callback;
};

/* Audio that the core produces when the audio driver asks, not per frame. */
struct kelo_audio_pump
{
   void (*callback)(void);
   void (*set_state)(bool enabled);
};

struct kelo_disk_ops
{
   bool (*set_eject_state)(bool ejected);
   bool (*get_eject_state)(void);
   unsigned (*get_image_index)(void);
   bool (*set_image_index)(unsigned index);
   unsigned (*get_num_images)(void);
   bool (*replace_image_index)(unsigned index, const struct kelo_game_info *info);
   bool (*add_image_index)(void);
};

struct kelo_location_ops
{
   bool (*start)(void);
   void (*stop)(void);
   bool (*get_position)(double *latitude, double *longitude, double *horizontal_accuracy,
                        double *vertical_accuracy);
   void (*set_interval)(unsigned interval_ms, unsigned interval_distance);
   void (*initialized)(void);
   void (*deinitialized)(void);
};

struct kelo_controller_type
{
   const char *desc;
   unsigned id;
};

/* One entry per port; the array ends with an entry whose types are NULL. */
struct kelo_controller_info
{
   const struct kelo_controller_type *types;
   unsigned num_types;
};

struct kelo_subsystem_memory_info
{
   const char *extension;
   unsigned type;
};

struct kelo_subsystem_rom_info
{
   const char *label;
   const char *extension_list;
   bool need_fullpath;
   bool no_extract;
   bool required;
   const struct kelo_subsystem_memory_info *memory_list;
   unsigned memory_count;
};

/* An array ended by an entry whose ident is NULL. */
struct kelo_subsystem_info
{
   const char *label;
   const char *ident;
   const struct kelo_subsystem_rom_info *slots;
   unsigned slot_count;
   unsigned id;
};

#ifdef __cplusplus
}
#endif

#endif
