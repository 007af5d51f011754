/*
 * Builds menu rows from a core's subsystems and from index listings fetched over HTTP, and looks
 * up or changes the core paired with a playlist. That pairing lives in two settings split at ";"
 * and matched by position. A finished listing transfer leaves a copy of its text in the menu
 * handle, then starts a second transfer for the folder index next to it; menu_list_parse_index
 * turns such a text into rows. Each completion callback owns the transfer data and the user data
 * it is handed, and frees both.
 */
#include "menu/menu_listing.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "config/configuration.h"
#include "content/content.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "kelora.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "messages/msg_ids.h"
#include "network/net_http.h"
#include "tasks/task_http.h"

enum
{
   MENU_SUBSYSTEM_LOAD_TYPE = 9475,
   MENU_SUBSYSTEM_ADD_TYPE = 9476, // + the subsystem's number
   MENU_CORE_DOWNLOAD_TYPE = 24
};

#define MENU_ROW_TEXT_MAX 4096

// The base names of the files chosen so far, joined by "|".
static std::string menu_subsystem_chosen_names(unsigned chosen)
{
   std::string names;
   for (unsigned i = 0; i < chosen; i++)
   {
      const char *rom = content_subsystem_rom(i);
      if (i)
         names += "|";
      // A slot without a file still takes its place: "a", nothing and "c" give "a||c".
      names += rom ? path_basename(rom) : "";
   }
   return names;
}

void menu_list_add_subsystems(const struct kelo_subsystem_info *subsystems, unsigned count,
                              struct displaylist_request *info)
{
   const struct settings *settings = config_get_ptr();
   const struct menu_driver *named = settings ? menu_driver_named(settings->arrays.menu_driver) : NULL;
   bool simple = named && named->simple_lists;
   char star[16];
   // Simple lists mark the current subsystem with an ASCII star, the others with U+2605 in UTF-8.
   snprintf(star, sizeof(star), "%s", simple ? "*" : "\xE2\x98\x85");
   // Simple lists without sublabels show the detail in the row itself.
   bool detail = simple && !settings->bools.menu_show_sublabels;
   if (!subsystems || !count || !info)
      return;

   unsigned current = content_subsystem_index();
   // The chosen files belong to the current subsystem alone. With two slots and one file chosen,
   // its row asks for slots[1]; with two chosen, it becomes the "Start" row.
   unsigned chosen = content_subsystem_chosen_count();
   for (unsigned i = 0; i < count; i++)
   {
      const struct kelo_subsystem_info *subsystem = &subsystems[i];
      const char *description = subsystem->label ? subsystem->label : "";
      char text[MENU_ROW_TEXT_MAX];
      char details[MENU_ROW_TEXT_MAX];
      int written = 0;
      bool has_detail = false;
      bool start = false;
      if (i != current)
      {
         snprintf(text, sizeof(text), "Load %s", description);
         if (detail && subsystem->slot_count)
         {
            // Nothing is chosen for this subsystem, so the detail names its first slot. The
            // slot_count test above keeps slots[0] from being read when there are no slots.
            written = snprintf(details, sizeof(details), "%s [%s %s]", text,
                               "Current Content:", subsystem->slots[0].label ? subsystem->slots[0].label : "");
            has_detail = true;
         }
      }
      else if (chosen < subsystem->slot_count)
      {
         snprintf(text, sizeof(text), "Load %s %s", description, star);
         if (detail)
         {
            written =
               snprintf(details, sizeof(details), "%s [%s %s]", text,
                        "Current Content:", subsystem->slots[chosen].label ? subsystem->slots[chosen].label : "");
            has_detail = true;
         }
      }
      else
      {
         start = true;
         snprintf(text, sizeof(text), "Start %s %s", description, star);
         std::string names = menu_subsystem_chosen_names(chosen);
         if (detail && !names.empty())
         {
            written = snprintf(details, sizeof(details), "%s [%s]", text, names.c_str());
            has_detail = true;
         }
      }
      if (has_detail)
      {
         // snprintf returns the length the full text would have had, so a value of at least the
         // buffer size means it was cut. The cut text is still shown.
         if (written < 0 || written >= (int)sizeof(details))
            log_warn("Menu subsytem entry: Description label truncated.\n");
         strlcpy(text, details, sizeof(text));
      }
      // The type of a "Load" row carries the subsystem's number: subsystem 2 gets 9476 + 2 = 9478.
      // The "Start" row can have one fixed type, since at most one subsystem is current.
      if (start)
         menu_list_add_entry(info->list, text, msg_label_en(MSG_SUBSYSTEM_LOAD), MSG_SUBSYSTEM_LOAD,
                             MENU_SUBSYSTEM_LOAD_TYPE, 0, 0);
      else
         menu_list_add_entry(info->list, text, msg_label_en(MSG_SUBSYSTEM_ADD), MSG_SUBSYSTEM_ADD,
                             MENU_SUBSYSTEM_ADD_TYPE + i, 0, 0);
   }
}

bool menu_playlist_core_path_by_name(const char *name, char *out)
{
   const struct settings *settings = config_get_ptr();
   if (!name || !settings)
      return false;
   // Names and cores pair by position. With the names "A;B;C" and the cores "x;y", "B" gives "y",
   // while "C" gives false and leaves out untouched.
   struct string_list *names = string_split(settings->arrays.playlist_names, ";");
   struct string_list *cores = string_split(settings->arrays.playlist_cores, ";");
   bool found = false;
   for (unsigned i = 0; names && i < names->size; i++)
   {
      if (!str_equal(names->elems[i].data, name))
         continue;
      if (cores && i < cores->size)
      {
         strlcpy(out, cores->elems[i].data, PATH_MAX_LENGTH);
         found = true;
      }
      // The first exact match decides, even when it has no core; a later duplicate of the name is
      // not tried.
      break;
   }
   string_list_free(names);
   string_list_free(cores);
   return found;
}

bool menu_playlist_core_set_by_name(const char *name, const char *core)
{
   struct settings *settings = config_get_ptr();
   if (!name || !core || !settings)
      return false;
   struct string_list *names = string_split(settings->arrays.playlist_names, ";");
   struct string_list *cores = string_split(settings->arrays.playlist_cores, ";");
   if (!names || !cores)
   {
      string_list_free(names);
      string_list_free(cores);
      return false;
   }
   // The position counts from 1, so the element to replace is one lower: for "B" in "A;B" found is
   // 2 and element 1 of the cores changes. The range check keeps a name that lies beyond the cores
   // from writing outside their list.
   int found = string_list_find(names, name);
   if (found > 0 && (unsigned)found <= cores->size)
      string_list_set(cores, (unsigned)found - 1, core);
   char joined[PATH_MAX_LENGTH] = "";
   string_list_join(joined, sizeof(joined), cores, ";");
   strlcpy(settings->arrays.playlist_cores, joined, sizeof(settings->arrays.playlist_cores));
   string_list_free(names);
   string_list_free(cores);
   return true;
}

// A field of a downloaded listing names a file only when it is a plain
// file name: a listing never makes the menu read outside the info folder.
static bool menu_listing_name_is_plain(const char *name)
{
   return !str_is_empty(name) && !strpbrk(name, "/\\:") && !strstr(name, "..");
}

// The display name of a downloadable core, from its information file.
static void menu_listing_display_name(struct file_list *list, unsigned row, const char *name)
{
   const struct settings *settings = config_get_ptr();
   if (!settings || !menu_listing_name_is_plain(name))
      return;
   char path[PATH_MAX_LENGTH];
   path_join(path, settings->paths.kelora_info_path, name, sizeof(path));
   // "x_kelora.dll.zip" and "x_kelora_android.so.zip" both name
   // "x_kelora.info": two extensions, then a platform suffix, go.
   char *base = (char *)path_basename(path);
   // base points into path, so cutting it shortens path itself, and ".info" can then be appended
   // to the whole.
   path_remove_extension(base);
   path_remove_extension(base);
   // In "x_kelora_android" the last underscore starts "_android", which is cut off; in "x_kelora"
   // it starts "_kelora", which has to stay as part of the file's name.
   char *suffix = strrchr(base, '_');
   if (suffix && strncmp(suffix, "_kelora", 7) != 0)
      *suffix = '\0';
   strlcat(path, ".info", sizeof(path));

   struct config_file *conf = config_file_load(path, 0, NULL);
   if (!conf)
      return;
   char display[255] = "";
   config_file_get_string_buf(conf, "display_name", display, sizeof(display));
   config_file_free(conf);
   file_list_set_alt_label(list, row, display);
}

// One line of a listing as a row.
static void menu_listing_add_line(struct file_list *list, const std::string &line, const char *label, unsigned type,
                                  bool append, bool extended)
{
   struct string_list *fields = string_split(line.c_str(), " ");
   // The fields are split at spaces, so "a b x.zip" gives "x.zip", and a name with a space in it
   // ends at that space. With fewer than three fields name is NULL and an extended row gets an
   // empty path.
   const char *name = fields && fields->size >= 3 ? fields->elems[2].data : NULL;
   const char *path = extended ? (name ? name : "") : line.c_str();
   const char *row_label = extended ? "" : label;

   // Comparing sizes shows whether a row was really added. Without that, a failed add would put
   // the display name on some other row, the last one or row 0.
   unsigned before = list->size;
   if (append)
      menu_list_add_entry(list, path, row_label, MSG_URL_ENTRY, type, 0, 0);
   else
      menu_list_prepend_entry(list, path, row_label, MSG_URL_ENTRY, type);
   if (type == MENU_CORE_DOWNLOAD_TYPE && list->size > before)
      menu_listing_display_name(list, append ? list->size - 1 : 0,
                                extended && !str_is_empty(name) ? name : line.c_str());
   string_list_free(fields);
}

void menu_list_parse_index(struct file_list *list, const char *text, const char *label, size_t len, unsigned type,
                           bool append, bool extended)
{
   if (!list)
      return;
   if (!text || !len)
   {
      menu_list_add_entry(list, msg_text_get(MSG_NO_ENTRIES_TO_DISPLAY_NAME), msg_label_en(MSG_NO_ENTRIES_TO_DISPLAY),
                          MSG_NO_ENTRIES_TO_DISPLAY, 0, 0, 0);
      return;
   }
   // Only lines ended by "\n" count; the scan stops at len and at a NUL.
   size_t end = strnlen(text, len);
   size_t start = 0;
   for (;;)
   {
      // start never passes end: when the newline was the last byte, the remaining length is 0 and
      // memchr finds nothing. The text "a\nb" therefore gives the row "a" alone.
      const char *newline = (const char *)memchr(text + start, '\n', end - start);
      if (!newline)
         break;
      size_t stop = (size_t)(newline - text);
      // Each prepended line lands before the one added previously, so "a\nb\n" comes out as b, a.
      // Only appended rows are sorted afterwards.
      menu_listing_add_line(list, std::string(text + start, stop - start), label ? label : "", type, append, extended);
      start = stop + 1;
   }
   // The sort covers the whole list, so rows that were there before the call are mixed in with the
   // new ones.
   if (append && list->size > 1)
      qsort(list->entries, list->size, sizeof(struct file_list_entry), file_list_compare_by_alt_label);
}

static void menu_http_data_free(void *task_data)
{
   // The struct and its bytes are separate allocations; the bytes go first because their pointer
   // is in the struct.
   struct http_transfer_data *data = (struct http_transfer_data *)task_data;
   if (data)
      free(data->data);
   free(data);
}

void menu_core_content_dirs_http_cb(struct task_record *, void *task_data, void *user_data, const char *error)
{
   struct http_transfer_data *data = (struct http_transfer_data *)task_data;
   struct menu_file_transfer *transfer = (struct menu_file_transfer *)user_data;
   struct menu_handle *menu = NULL;
   if (menu_driver_control(MENU_REQ_GET_HANDLE, &menu) && menu)
   {
      // The old listing is dropped before the outcome is looked at, so an error or a failed
      // allocation leaves NULL and length 0, not an outdated text.
      free(menu->listing);
      menu->listing = NULL;
      menu->listing_len = 0;
      if (data && !error)
      {
         // The menu needs its own copy because data is freed below. The extra byte holds a
         // terminator that listing_len does not count, so an empty download still gives a valid
         // empty string.
         menu->listing = (char *)malloc(data->len + 1);
         if (menu->listing)
         {
            if (data->len)
               memcpy(menu->listing, data->data, data->len);
            menu->listing[data->len] = '\0';
            menu->listing_len = data->len;
         }
      }
   }
   bool nonblocking = true;
   menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &nonblocking);
   menu_http_data_free(data);

   // A transfer whose own path is already a ".index-dirs" starts no further one.
   if (!error && transfer && !strstr(transfer->path, ".index-dirs"))
   {
      struct menu_file_transfer *next = (struct menu_file_transfer *)calloc(1, sizeof(*next));
      if (next)
      {
         char address[PATH_MAX_LENGTH];
         strlcpy(address, transfer->path, sizeof(address));
         path_parent_dir(address);
         strlcat(address, ".index-dirs", sizeof(address));
         // next keeps the plain address; only the request itself uses the escaped form.
         strlcpy(next->path, address, sizeof(next->path));
         char encoded[PATH_MAX_LENGTH];
         http_urlencode_full(encoded, address, sizeof(encoded));
         struct http_connection *conn = http_connection_new(encoded, "GET", NULL);
         // Once the push is accepted, next belongs to the transfer and menu_index_dirs_http_cb
         // frees it. Only a refused push leaves it to be freed here.
         if (!task_push_http_transfer(conn, encoded, true, "index_dirs", menu_index_dirs_http_cb, next, true))
            free(next);
      }
   }
   free(transfer);
}

void menu_index_dirs_http_cb(struct task_record *, void *task_data, void *user_data, const char *)
{
   menu_http_data_free(task_data);
   free(user_data);
}
