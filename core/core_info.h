#ifndef CORE_INFO_H
#define CORE_INFO_H

#include <stddef.h>

struct config_file;
struct string_list;

struct core_info_firmware
{
   char *path; // relative to the system directory
   char *desc;
   bool missing; // set by core_info_list_update_missing_firmware
   bool optional;
};

// What one core's ".info" file says about it.
struct core_info
{
   bool supports_no_game;
   bool database_match_archive_member;
   unsigned firmware_count;
   char *path;                 // the core library
   struct config_file *config; // the information file, kept for later reads; NULL without one
   char *display_name;         // from the file, else the core file's base name
   char *display_version;
   char *core_name;
   char *system_manufacturer;
   char *systemname;
   char *system_id;
   char *supported_extensions; // raw "|"-separated values
   char *authors;
   char *permissions;
   char *licenses;
   char *categories;
   char *databases;
   char *notes;
   struct string_list *categories_list;
   struct string_list *databases_list;
   struct string_list *notes_list;
   struct string_list *supported_extensions_list;
   struct string_list *authors_list;
   struct string_list *permissions_list;
   struct string_list *licenses_list;
   struct core_info_firmware *firmware;
};

struct core_info_list
{
   struct core_info *list; // one per core file, in directory order
   size_t count;
   char *all_ext; // every core's extensions and "7z", "zip", "|"-joined
};

// One record per core file with one of the "|"-separated extensions in
// cores_dir, read from its ".info" file in info_dir; NULL when cores_dir
// cannot be read.
struct core_info_list *core_info_list_new(const char *cores_dir, const char *info_dir, const char *exts,
                                          bool show_hidden);
void core_info_list_free(struct core_info_list *list);

// The process-wide list: built by init (replacing any earlier one), freed
// by deinit together with the current record, whose texts are its own.
bool core_info_init_list(const char *cores_dir, const char *info_dir, const char *exts, bool show_hidden);
void core_info_deinit_list(void);
// *out receives the list, NULL while none is built; false only for a NULL out.
bool core_info_get_list(struct core_info_list **out);

// The record whose core path is exactly core_path, or NULL.
struct core_info *core_info_list_find_by_path(struct core_info_list *list, const char *core_path);
// Copies into out the display name of the first record whose core file
// has the base name of core_path (after the archive "#" or the last
// separator; exact comparison); false when none has or it has no name.
bool core_info_get_display_name(const struct core_info_list *list, const char *core_path, char *out, size_t size);
// Lists cores_dir again and, for the file that is exactly core_path, copies
// the "corename" of its information file into out; out stays unchanged
// without such a core, file or key.
void core_info_read_corename(const char *core_path, char *out, size_t size, const char *info_dir, const char *cores_dir,
                             const char *exts, bool show_hidden);
// The number of records whose information file was found and read.
size_t core_info_list_count_info_files(const struct core_info_list *list);
// True when the record loads the extension of any element of files
// (any case, with or without a leading dot in the record's list).
bool core_info_supports_any_file(const struct core_info *info, const struct string_list *files);
// True when a core of the process-wide list that matches archive members
// names the database of database_path (its base name without extension,
// any case) among its databases.
bool core_info_database_match_archive_member(const char *database_path);
// The same over list.
bool core_info_list_database_match_archive_member(const struct core_info_list *list, const char *database_path);
// A new list of what identifying content needs of each record (extensions,
// databases, the archive-member flag) and the joined extensions, owned by
// the caller (core_info_list_free); NULL for none or when memory runs out.
struct core_info_list *core_info_list_copy_content_match(const struct core_info_list *list);

// Sorts list so that the cores that can load content_path come first (by
// display name within each part); *infos is the array and *count the
// number of those cores.
void core_info_list_get_supported_cores(struct core_info_list *list, const char *content_path,
                                        const struct core_info **infos, size_t *count);

// Marks each firmware file of core_path's record missing or present in
// system_dir; *missing_required is set for a missing one that is not
// optional. False without a process-wide list or a record for core_path.
bool core_info_list_update_missing_firmware(const char *core_path, const char *system_dir, bool *missing_required);

// The current core's information: a plain copy of its list entry (the
// texts stay the list's, so it is never freed as a list record), zeroed
// while none is known, NULL once the list is freed.
struct core_info *core_info_current_get(void);
// A new zeroed record replaces the current one.
void core_info_current_reset(void);
void core_info_current_free(void);
// Copies the first list entry whose file name equals that of core_path
// (after the last separator, or after the archive "#"); false when the
// list holds none or no list is built.
bool core_info_current_find(const char *core_path);

#endif
