/*
 * Turns database records into menu rows. A query gives one row for each named record, while an
 * entry gives one row for each field present in the records matching a name. Building an entry
 * also touches menu state: it sets the thumbnail system and content, and looks in the playlist
 * named after the database for the matching item. The fill function unpacks the request's strings
 * before the entry parser runs, because the parser takes the record name from path_b. Errors
 * travel up as -1 through the result, apart from the returned bool.
 */
#include "menu/menu_displaylist.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "config/configuration.h"
#include "content/playlist.h"
#include "database/database_info.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "messages/msg_ids.h"

// Returns -1 only when no record list could be made; a query that finds nothing returns 0 and adds
// no rows. Each row carries the database path as its label.
int displaylist_parse_database_query(struct file_list *list, const char *path, const char *query)
{
   struct database_info_list *records = database_info_list_new(path, query);
   if (!records)
      return -1;
   for (size_t i = 0; i < records->count; i++)
      if (!str_is_empty(records->list[i].name))
         menu_list_add_entry(list, records->list[i].name, path, MSG_KEDB_ENTRY, 31, 0, 0);
   // The first call is given the list and the second frees the structure itself, so both are
   // needed, in this order.
   database_info_list_free(records);
   free(records);
   return 0;
}

// The row shows "title: value", while its label packs three parts with bars: label "x", value
// "Acme" and database "a.db" become "x|Acme|a.db". The strings must not be NULL. Returns -1 when
// memory runs out.
int displaylist_add_database_text_row(msg_enum enum_idx, const char *title, const char *label, const char *value,
                                      const char *database, struct file_list *list)
{
   std::string joined;
   try
   {
      joined = std::string(label) + "|" + value + "|" + database;
   }
   catch (const std::bad_alloc &)
   {
      return -1;
   }
   char path[4096];
   // A long value is cut to fit the buffer in the shown text only; the joined label keeps it
   // whole.
   snprintf(path, sizeof(path), "%s: %s", title, value);
   menu_list_add_entry(list, path, joined.c_str(), enum_idx, 0, 0, 0);
   return 0;
}

int displaylist_add_database_number_row(msg_enum enum_idx, const char *title, const char *label, uint32_t value,
                                        const char *database, struct file_list *list)
{
   // Sixteen bytes are enough for the longest int text, 11 characters with its sign, and the
   // terminator.
   char number[16];
   snprintf(number, sizeof(number), "%d", (int)value);
   std::string joined;
   try
   {
      joined = std::string(label) + "|" + number + "|" + database;
   }
   catch (const std::bad_alloc &)
   {
      return -1;
   }
   char path[4096];
   snprintf(path, sizeof(path), "%s : %d", title, (int)value);
   menu_list_add_entry(list, path, joined.c_str(), enum_idx, 0, 0, 0);
   return 0;
}

namespace
{
// The rows of one record, in the order the list shows them.
int add_record_rows(const struct database_info *record, const char *crc, struct displaylist_request *info)
{
   const char *db = info->path;
   struct file_list *list = info->list;
   // A NULL value means the field is absent, which is no error: it returns 0 and adds no row.
   // Since 0 is success, calls can be chained with || and the chain stops at the first failure.
   auto text = [&](msg_enum label, msg_enum title, const char *value) {
      if (!value)
         return 0;
      return displaylist_add_database_text_row(label, msg_text_get(title), msg_label_en(label), value, db, list);
   };
   // Zero counts as absent, so a number field at 0 gets no row.
   auto number = [&](msg_enum label, msg_enum title, uint32_t value) {
      if (!value)
         return 0;
      return displaylist_add_database_number_row(label, msg_text_get(title), msg_label_en(label), value, db, list);
   };
   // Name, description and genre carry their label identifier alone.
   const struct
   {
      msg_enum label;
      msg_enum title;
      const char *value;
   } plain[] = {
      {MSG_KEDB_ENTRY_NAME, MSG_KEDB_ENTRY_NAME_NAME, record->name},
      {MSG_KEDB_ENTRY_DESCRIPTION, MSG_KEDB_ENTRY_DESCRIPTION_NAME, record->description},
      {MSG_KEDB_ENTRY_GENRE, MSG_KEDB_ENTRY_GENRE_NAME, record->genre},
   };
   for (const auto &row : plain)
   {
      if (!row.value)
         continue;
      char path[4096];
      snprintf(path, sizeof(path), "%s: %s", msg_text_get(row.title), row.value);
      menu_list_add_entry(list, path, msg_label_en(row.label), row.label, 0, 0, 0);
   }
   if (text(MSG_KEDB_ENTRY_PUBLISHER, MSG_KEDB_ENTRY_PUBLISHER_NAME, record->publisher))
      return -1;
   // The developers are a list, which may be NULL, and each one gets a row of its own.
   for (size_t i = 0; record->developer && i < record->developer->size; i++)
      if (text(MSG_KEDB_ENTRY_DEVELOPER, MSG_KEDB_ENTRY_DEVELOPER_NAME, record->developer->elems[i].data))
         return -1;
   // The terms run from left to right, so their order here is the order of the rows. Moving a term
   // moves its row.
   if (text(MSG_KEDB_ENTRY_ORIGIN, MSG_KEDB_ENTRY_ORIGIN_NAME, record->origin) ||
       text(MSG_KEDB_ENTRY_FRANCHISE, MSG_KEDB_ENTRY_FRANCHISE_NAME, record->franchise) ||
       number(MSG_KEDB_ENTRY_MAX_USERS, MSG_MAX_USERS_NAME, record->max_users) ||
       number(MSG_KEDB_ENTRY_TGDB_RATING, MSG_KEDB_ENTRY_TGDB_RATING_NAME, record->tgdb_rating) ||
       number(MSG_KEDB_ENTRY_FAMITSU_MAGAZINE_RATING, MSG_KEDB_ENTRY_FAMITSU_MAGAZINE_RATING_NAME,
              record->famitsu_rating) ||
       text(MSG_KEDB_ENTRY_EDGE_MAGAZINE_REVIEW, MSG_KEDB_ENTRY_EDGE_MAGAZINE_REVIEW_NAME, record->edge_review) ||
       number(MSG_KEDB_ENTRY_EDGE_MAGAZINE_RATING, MSG_KEDB_ENTRY_EDGE_MAGAZINE_RATING_NAME, record->edge_rating) ||
       number(MSG_KEDB_ENTRY_EDGE_MAGAZINE_ISSUE, MSG_KEDB_ENTRY_EDGE_MAGAZINE_ISSUE_NAME, record->edge_issue) ||
       number(MSG_KEDB_ENTRY_RELEASEMONTH, MSG_KEDB_ENTRY_RELEASEMONTH_NAME, record->releasemonth) ||
       number(MSG_KEDB_ENTRY_RELEASEYEAR, MSG_KEDB_ENTRY_RELEASEYEAR_NAME, record->releaseyear) ||
       text(MSG_KEDB_ENTRY_BBFC_RATING, MSG_KEDB_ENTRY_BBFC_RATING_NAME, record->bbfc_rating) ||
       text(MSG_KEDB_ENTRY_ESRB_RATING, MSG_KEDB_ENTRY_ESRB_RATING_NAME, record->esrb_rating) ||
       text(MSG_KEDB_ENTRY_ELSPA_RATING, MSG_KEDB_ENTRY_ELSPA_RATING_NAME, record->elspa_rating) ||
       text(MSG_KEDB_ENTRY_PEGI_RATING, MSG_KEDB_ENTRY_PEGI_RATING_NAME, record->pegi_rating) ||
       text(MSG_KEDB_ENTRY_ENHANCEMENT_HW, MSG_KEDB_ENTRY_ENHANCEMENT_HW_NAME, record->enhancement_hw) ||
       text(MSG_KEDB_ENTRY_CERO_RATING, MSG_KEDB_ENTRY_CERO_RATING_NAME, record->cero_rating) ||
       text(MSG_KEDB_ENTRY_SERIAL, MSG_KEDB_ENTRY_SERIAL_NAME, record->serial))
      return -1;
   const char *yes = msg_text_get(MSG_TRUE);
   // Only a value of exactly 1 gives a row. A rumble of 0, for example, becomes NULL and is left
   // out, so these rows never say "no".
   if (text(MSG_KEDB_ENTRY_ANALOG, MSG_KEDB_ENTRY_ANALOG_NAME, record->analog == 1 ? yes : NULL) ||
       text(MSG_KEDB_ENTRY_RUMBLE, MSG_KEDB_ENTRY_RUMBLE_NAME, record->rumble == 1 ? yes : NULL) ||
       text(MSG_KEDB_ENTRY_COOP, MSG_KEDB_ENTRY_COOP_NAME, record->coop == 1 ? yes : NULL))
      return -1;
   // The checksums come last because this return skips all that follows. A row meant for every
   // user must be added above it.
   if (!config_get_ptr()->bools.menu_show_advanced_settings)
      return 0;
   if (text(MSG_KEDB_ENTRY_CRC32, MSG_KEDB_ENTRY_CRC32_NAME, crc) ||
       text(MSG_KEDB_ENTRY_SHA1, MSG_KEDB_ENTRY_SHA1_NAME, record->sha1) ||
       text(MSG_KEDB_ENTRY_MD5, MSG_KEDB_ENTRY_MD5_NAME, record->md5))
      return -1;
   return 0;
}

// Whether a playlist entry's "hash|kind" text names the record.
bool playlist_entry_matches(const char *entry_crc, const struct database_info *record, const char *crc)
{
   if (!entry_crc)
      return false;
   struct string_list *parts = string_split(entry_crc, "|");
   bool match = false;
   // Text without a bar gives fewer than two parts and never matches.
   if (parts && parts->size >= 2)
   {
      const char *hash = parts->elems[0].data;
      const char *kind = parts->elems[1].data;
      // The kind picks the value to compare with: "0012ABCD|crc" is checked against the caller's
      // crc text, "…|md5" against the record's own. An unknown kind, or a record without that
      // hash, leaves NULL and so no match.
      const char *expected = str_equal(kind, "sha1")  ? record->sha1
                             : str_equal(kind, "crc") ? crc
                             : str_equal(kind, "md5") ? record->md5
                                                      : NULL;
      match = expected && str_equal(hash, expected);
   }
   // hash and kind point into parts, so it can be freed only after the comparison.
   string_list_free(parts);
   return match;
}

void record_thumbnails(const struct database_info *record)
{
   if (str_equal(config_get_ptr()->arrays.menu_driver, "kgui") || str_is_empty(record->name))
      return;
   struct menu_state *st = menu_state_get_ptr();
   // The driver is handed a copy with its size, so nothing it writes there reaches the record.
   char name[4096];
   strlcpy(name, record->name, sizeof(name));
   if (st->driver && st->driver->set_thumbnail_content)
      st->driver->set_thumbnail_content(st->userdata, name, sizeof(name));
   menu_driver_control(MENU_REQ_UPDATE_THUMBNAIL_PATH, NULL);
   menu_driver_control(MENU_REQ_UPDATE_THUMBNAIL_IMAGE, NULL);
}
} // namespace

// Returns -1 when the lookup fails or a row cannot be built; rows added before that stay in the
// list. If several records match the name, their rows follow one another.
int displaylist_parse_database_entry(struct menu_handle *menu, struct displaylist_request *info)
{
   // The record is chosen by its name field, never by pasting the name
   // into a query text, where a quote in it would change the query.
   struct database_info_list *records =
      database_info_list_new_field(info->path, DATABASE_QUERY_ENTRY, info->path_b ? info->path_b : "");
   if (!records)
      return -1;

   char system[4096];
   // The system name is the database's file name without its last two extensions: "Foo.x.y"
   // becomes "Foo.x", then "Foo". It names both the thumbnail system and the playlist file, so the
   // two depend on how the database is named.
   strlcpy(system, path_basename(info->path), sizeof(system));
   path_remove_extension(system);
   if (*system)
      path_remove_extension(system);
   menu_thumbnail_system_set(system);

   char playlist_path[4096];
   strlcpy(playlist_path, config_get_ptr()->paths.playlist_directory, sizeof(playlist_path));
   path_append_slash(playlist_path, sizeof(playlist_path));
   strlcat(playlist_path, system, sizeof(playlist_path));
   strlcat(playlist_path, ".lpl", sizeof(playlist_path));
   // Private to this build: the cached playlist stays as it is.
   struct playlist *playlist = playlist_init(playlist_path, 99999);
   if (playlist && menu)
      strlcpy(menu->db_playlist_file, playlist_path, sizeof(menu->db_playlist_file));

   int ret = 0;
   for (size_t i = 0; i < records->count && ret == 0; i++)
   {
      const struct database_info *record = &records->list[i];
      char crc[20];
      // Eight digits with leading zeros, in capitals: 0x12ABCD becomes "0012ABCD". The same text
      // is shown in the row and compared with the playlist.
      snprintf(crc, sizeof(crc), "%08X", record->crc32);
      record_thumbnails(record);
      // The search does not stop at a hit, so the last matching entry wins. With no match the
      // earlier selection stays.
      for (unsigned j = 0; playlist && menu && j < playlist->size; j++)
         if (playlist_entry_matches(playlist->entries[j].crc32, record, crc))
            menu->rpl_entry_selection_ptr = j;
      ret = add_record_rows(record, crc, info);
   }
   // Finding no record is not an error: the result stays 0 and this flag reports it.
   if (records->count == 0)
      info->empty_playlist_entry = true;
   playlist_free(playlist);
   database_info_list_free(records);
   free(records);
   return ret;
}

// Returns whether the type is handled here. The outcome is in result, which is written only when
// this returns true.
bool displaylist_database_fill(enum displaylist_type type, struct displaylist_request *info, int *result)
{
   switch (type)
   {
      case DL_DATABASE_QUERY:
         menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
         *result =
            displaylist_parse_database_query(info->list, info->path, str_is_empty(info->path_c) ? NULL : info->path_c);
         // The query above still needs the database path, so it is replaced only now. The copy
         // gives path and path_b separate strings to free, and a missing path_b leaves path NULL.
         free(info->path);
         info->path = info->path_b ? strdup(info->path_b) : NULL;
         info->sort = true;
         return true;
      case DL_DATABASE_ENTRY:
      {
         menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
         // The label packs two parts: "x|Foo" leaves "x" as the label and puts "Foo" in path_b as
         // the record name.
         struct string_list *pieces = info->label ? string_split(info->label, "|") : NULL;
         // A label without both parts leaves the request's strings untouched, but the list has
         // already been cleared. It still returns true, since the type was recognised.
         if (!pieces || pieces->size < 2)
         {
            string_list_free(pieces);
            *result = -1;
            return true;
         }
         free(info->path_b);
         // The parts are copied because pieces is freed before the parser reads path_b.
         info->path_b = strdup(pieces->elems[1].data);
         free(info->label);
         info->label = strdup(pieces->elems[0].data);
         string_list_free(pieces);
         struct menu_handle *menu = NULL;
         menu_driver_control(MENU_REQ_GET_HANDLE, &menu);
         *result = displaylist_parse_database_entry(menu, info);
         return true;
      }
      default:
         return false;
   }
}
