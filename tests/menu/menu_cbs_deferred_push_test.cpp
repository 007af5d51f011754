/*
 * Checks which deferred push a menu row is bound to, and how that push fills its displaylist
 * request. bind() puts one row into the selection list, and push() runs that row's push on a fresh
 * request whose path, filter and texts can be read afterwards in info. The calls that reach the
 * driver are recorded in pushes. Setting list_push_answer to 0 lets the driver answer for the
 * list, so the request stays as the push left it; without that the real list is built. Core lists,
 * database files and cursor files are made in scratch folders.
 */
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "core/core_info.h"
#include "database/database_info.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"
#include "runloop.h"
#include "tests/database/database_test_support.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/support/test_support.h"

namespace
{
class menu_cbs_deferred_push_test : public menu_cbs_test
{
protected:
   // The request still owns the texts of the last push, and a test may have loaded a core list.
   // Both are released before the base fixture takes the menu down.
   void TearDown() override
   {
      displaylist_request_free_texts(&info);
      core_info_deinit_list();
      menu_cbs_test::TearDown();
   }

   // The record of a row bound under the main menu.
   struct menu_entry_callbacks *bind(const char *label, msg_enum enum_idx = 0, unsigned type = 0)
   {
      // Clearing first means that no row of an earlier bind or of a built list is left beside the
      // new one.
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, menu_selection_list());
      return add(label, enum_idx, type);
   }

   // "(none)" stands for a row with no push name, so a missing binding shows up as a readable
   // mismatch.
   std::string ident(const char *label, msg_enum enum_idx = 0, unsigned type = 0)
   {
      struct menu_entry_callbacks *cbs = bind(label, enum_idx, type);
      return cbs && cbs->action_deferred_push_ident ? cbs->action_deferred_push_ident : "(none)";
   }

   // Runs the deferred push of a row labelled label on a fresh request
   // whose path and filter are given.
   int push(const char *label, const char *path = NULL, const char *exts = NULL, msg_enum enum_idx = 0)
   {
      struct menu_entry_callbacks *cbs = bind(label, enum_idx);
      // The -2 keeps a row without a push apart from a push that ran and refused with -1.
      if (!cbs || !cbs->action_deferred_push)
         return -2;
      // The texts must go before the struct is zeroed, or their pointers would be lost.
      displaylist_request_free_texts(&info);
      info = {};
      info.list = menu_selection_list();
      info.menu_list = menu_stack_list();
      info.enum_idx = enum_idx;
      // The request frees its texts, so it is given heap copies rather than the caller's literals.
      info.path = path ? strdup(path) : NULL;
      info.exts = exts ? strdup(exts) : NULL;
      // Cleared just before the call, so pushes holds what this one push asked of the driver and
      // an empty vector means that it stopped earlier.
      pushes.clear();
      return cbs->action_deferred_push(&info);
   }

   // Gives a null text a visible form, since a std::string can't be built from a null pointer and
   // an empty text must stay distinct from it.
   static std::string text(const char *s)
   {
      return s ? s : "(null)";
   }

   std::vector<unsigned> pushed_types(void) const
   {
      std::vector<unsigned> types;
      for (const auto &p : pushes)
         types.push_back(p.list_type);
      return types;
   }

   // A member rather than a local, so that a test can inspect it after push() returns and TearDown
   // can free it.
   struct displaylist_request info = {};
};

struct bind_case
{
   const char *label;
   msg_enum enum_idx;
   unsigned type;
   const char *expected;
};

TEST_F(menu_cbs_deferred_push_test, each_entry_gets_the_push_of_its_first_matching_stage)
{
   const msg_enum favorites = msg_label_enum("favorites");
   const msg_enum main_menu = msg_label_enum("main_menu");
   const msg_enum input_overlay = msg_label_enum("input_overlay");
   const msg_enum playlist_entry = msg_label_enum("playlist_entry");
   const msg_enum saving = msg_label_enum("deferred_saving_settings_list");
   // A label missing from the enum table would give 0, and its case would then silently run the
   // hash stage meant for entries without an enum.
   ASSERT_NE(favorites, 0u);
   ASSERT_NE(main_menu, 0u);
   ASSERT_NE(playlist_entry, 0u);
   ASSERT_NE(saving, 0u);
   // The order follows the stages: text, enum, hash, then entry type. "deferred_music_list" also
   // contains "deferred_music", so the shorter row must not catch the longer label; the two give
   // different pushes. "favorites" appears with and without its enum because both stages know it,
   // while "input_overlay" and "main_menu" are each known to one stage only. A playlist entry
   // skips the label, yet type 38 still picks its push.
   const bind_case cases[] = {
      // Text stage: the label itself, then the labels that contain a row's.
      {"deferred_favorites_list", 0, 0, "deferred_push_favorites_list"},
      {"deferred_music_list", 0, 0, "deferred_music_history_list"},
      {"deferred_music", 0, 0, "deferred_music_list"},
      {"deferred_saving_settings_list", saving, 0, "deferred_push_saving_settings_list"},
      {"null", 0, 0, "deferred_push_power_management_settings_list"},
      {"x_deferred_video_settings_list_y", 0, 0, "deferred_push_video_settings_list"},
      {"deferred_kedb_entry_detail_Game", 0, 0, "deferred_push_kedb_entry_detail"},
      {"my_core_updater", 0, 0, "deferred_push_core_updater_list"},
      // Enum stage, for entries with a label enum.
      {"favorites", favorites, 0, "deferred_push_detect_core_list"},
      {"x", main_menu, 0, "deferred_main_menu_list"},
      {"x", MSG_INPUT_OVERLAY_LIST, 0, "deferred_push_input_overlay"},
      {"x", MSG_CONTENT_HISTORY_PATH_LIST, 0, "deferred_push_content_history_path"},
      {"x", MSG_DEFERRED_KEDB_ENTRY_ELSPA_RATING_LIST, 0,
       "deferred_push_cursor_manager_list_deferred_query_kedb_entry_elspa_rating"},
      // A hash-only row does not match by enum.
      {"input_overlay", input_overlay, 0, "deferred_push_default"},
      // Hash stage, for entries without one.
      {"favorites", 0, 0, "deferred_push_detect_core_list"},
      {"input_overlay", 0, 0, "deferred_push_input_overlay"},
      {"cheat_file_load_append", 0, 0, "deferred_push_cheat_file_load_append"},
      {"deferred_cursor_manager_list_kedb_entry_elspa_rating", 0, 0,
       "deferred_push_cursor_manager_list_deferred_query_kedb_entry_elspa_rating"},
      {"deferred_cursor_manager_list_kedb_entry_developer", 0, 0,
       "deferred_push_cursor_manager_list_deferred_query_kedb_entry_developer"},
      // An enum-only row does not match by hash.
      {"main_menu", 0, 0, "deferred_push_default"},
      // The entry types, once no label matched.
      {"x", 0, 38, "deferred_push_kedb_collection"},
      {"x", 0, 133, "deferred_push_disk_options"},
      {"x", 0, 2, "deferred_push_default"},
      // A playlist entry's label never picks a level.
      {"deferred_favorites_list", playlist_entry, 0, "deferred_push_default"},
      {"deferred_favorites_list", playlist_entry, 38, "deferred_push_kedb_collection"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(ident(c.label, c.enum_idx, c.type), c.expected) << c.label << " " << c.enum_idx << " " << c.type;
}

TEST_F(menu_cbs_deferred_push_test, entering_a_settings_level_builds_its_list_and_a_rebuild_gives_the_same)
{
   ASSERT_EQ(push("deferred_saving_settings_list"), 0);
   EXPECT_EQ(pushed_types(), std::vector<unsigned>{70});
   std::vector<std::string> first;
   for (unsigned i = 0; i < menu_selection_list()->size; i++)
      first.push_back(text(menu_selection_list()->entries[i].label));
   // Looks for a row that must be there, since two empty lists would also pass the comparison
   // below.
   EXPECT_NE(std::find(first.begin(), first.end(), "block_sram_overwrite"), first.end());

   // The second push starts again from a cleared list, so rows doubled or lost by a rebuild would
   // show as a difference from the first.
   ASSERT_EQ(push("deferred_saving_settings_list"), 0);
   std::vector<std::string> again;
   for (unsigned i = 0; i < menu_selection_list()->size; i++)
      again.push_back(text(menu_selection_list()->entries[i].label));
   EXPECT_EQ(again, first);
}

TEST_F(menu_cbs_deferred_push_test, without_a_menu_a_file_browser_push_builds_nothing)
{
   struct menu_state *st = menu_state_get_ptr();
   struct menu_handle *handle = st->handle;
   st->handle = NULL;
   EXPECT_EQ(push("deferred_archive_open"), -1);
   EXPECT_EQ(push("deferred_saving_settings_list"), -1);
   // Put back before the fixture tears the menu down, which would otherwise find no handle.
   st->handle = handle;
   EXPECT_TRUE(pushes.empty());
}

// A folder with one core file and its information file.
struct known_cores
{
   // Writes the pair of files and loads them as the core list, with the same folder serving for
   // cores and information files. The checks are EXPECT because ASSERT can't be used in a
   // constructor.
   explicit known_cores(const std::string &exts)
   {
      EXPECT_TRUE(test_write_file(dir.file("other.dll"), "x"));
      EXPECT_TRUE(test_write_file(dir.file("other.info"), "supported_extensions = \"" + exts + "\"\n"));
      EXPECT_TRUE(core_info_init_list(dir.path.c_str(), dir.path.c_str(), "dll", false));
   }
   // The folder lasts as long as this object, so a test keeps it in a named local.
   test_scratch_dir dir;
};

// Whether the request's label enum leads to no setting, to the record as it is, or to that record
// turned into a folder setting.
enum filter_setting
{
   NO_SETTING,
   PLAIN_SETTING,
   FOLDER_SETTING
};

struct filter_case
{
   const char *label;
   const char *running; // the running core's extensions, NULL for none
   bool current_core;   // "filter_by_current_core"
   bool viewer;         // "builtin_imageviewer_enable"
   filter_setting setting;
   const char *own;      // the request's own filter
   const char *expected; // the filter afterwards
   unsigned list_type;
};

TEST_F(menu_cbs_deferred_push_test, the_file_browser_filter_follows_the_push_kind)
{
   // "SFC" repeats the running core's "sfc" in capitals, so in the full filter it must not appear
   // a second time: "sfc|smc" gains only "nes" before the archive and module extensions.
   known_cores others("nes|SFC");
   // A level's setting, found by the level's label enum; made a folder
   // setting where a case asks for one.
   struct setting_record *setting = setting_lookup_by_name("block_sram_overwrite");
   ASSERT_NE(setting, nullptr);
   // The setting record is shared and gets changed in the loop. Each pass writes the field again,
   // and since the last case is no folder setting, the record ends with this value.
   const uint32_t plain_browser = setting->browser_selection_type;
   const char *all = "sfc|smc|nes|7z|zip|s3m|mod|xm";
   // The cases differ in where the filter starts. For "deferred_archive_open" a running core
   // replaces "zip", and nothing is appended. For the default push a folder setting keeps its own
   // "cfg" although a core runs. Its modules are added only to an existing filter: the folder case
   // without one stays null, and the viewer case without one gets the picture extensions alone.
   // Core detection limited to the current core, with none running, still gets the modules.
   const filter_case cases[] = {
      // Core detection: the running core's, every other core's not yet
      // there (ignoring case), then the modules.
      {"downloaded_file_detect_core_list", "sfc|smc", false, false, NO_SETTING, NULL, all, 33},
      {"deferred_archive_open_detect_core", "sfc|smc", false, false, NO_SETTING, NULL, all, 20},
      {"downloaded_file_detect_core_list", "sfc|smc", true, false, NO_SETTING, NULL, "sfc|smc|s3m|mod|xm", 33},
      {"downloaded_file_detect_core_list", NULL, true, false, NO_SETTING, NULL, "s3m|mod|xm", 33},
      {"downloaded_file_detect_core_list", "sfc|smc", true, true, NO_SETTING, NULL,
       "sfc|smc|s3m|mod|xm|jpg|jpeg|png|bmp|tga", 33},
      // An archive for the running core: its extensions alone.
      {"deferred_archive_open", "sfc|smc", false, false, NO_SETTING, "zip", "sfc|smc", 20},
      {"deferred_archive_open", NULL, false, false, NO_SETTING, "zip", "zip", 20},
      // The default: the running core's, except for a folder setting,
      // else the level's own filter; then the modules.
      {"deferred_favorites_list", "sfc|smc", false, false, NO_SETTING, "cfg", "sfc|smc|s3m|mod|xm", 13},
      {"deferred_favorites_list", "sfc|smc", false, false, PLAIN_SETTING, "cfg", "sfc|smc|s3m|mod|xm", 13},
      {"deferred_favorites_list", NULL, false, false, NO_SETTING, "cfg", "cfg|s3m|mod|xm", 13},
      {"deferred_favorites_list", "sfc|smc", false, false, FOLDER_SETTING, "cfg", "cfg|s3m|mod|xm", 13},
      {"deferred_favorites_list", "sfc|smc", false, false, FOLDER_SETTING, NULL, "(null)", 13},
      // The picture viewer's extensions, after an empty piece when alone.
      {"deferred_favorites_list", NULL, false, true, NO_SETTING, NULL, "|jpg|jpeg|png|bmp|tga", 13},
   };
   struct settings *s = config_get_ptr();
   for (const auto &c : cases)
   {
      runloop_system_info_ptr()->info.extension_list = c.running;
      s->bools.filter_by_current_core = c.current_core;
      s->bools.builtin_imageviewer_enable = c.viewer;
      setting->browser_selection_type = c.setting == FOLDER_SETTING ? (uint32_t)SETTING_DIR : plain_browser;
      // The label picks the push by its text in every case, so the enum only decides which setting
      // the push finds.
      msg_enum level = c.setting == NO_SETTING ? 0 : setting->enum_idx;
      list_push_answer = 0; // the driver builds the list: only the request is looked at
      EXPECT_EQ(push(c.label, NULL, c.own, level), 0) << c.label;
      EXPECT_EQ(text(info.exts), c.expected) << c.label << " " << text(c.running) << " " << c.setting;
      EXPECT_EQ(pushed_types(), std::vector<unsigned>{c.list_type}) << c.label;
      EXPECT_EQ(info.type_default, 1u);
      EXPECT_EQ(info.setting, c.setting == NO_SETTING ? nullptr : setting) << c.label;
   }
   // The system info is shared between tests and would otherwise still name the last running core.
   runloop_system_info_ptr()->info.extension_list = NULL;
}

TEST_F(menu_cbs_deferred_push_test, an_archive_level_opens_the_browsed_archive)
{
   struct menu_handle *menu = menu_state_get_ptr()->handle;
   strcpy(menu->browse_directory, "C:\\roms");
   strcpy(menu->browse_file, "games.zip");
   list_push_answer = 0;
   // "elsewhere" is there to be replaced: the path comes from the browsed folder and file,
   // whatever the row carried.
   ASSERT_EQ(push("deferred_archive_open", "elsewhere"), 0);
   EXPECT_EQ(text(info.path), "C:\\roms\\games.zip");
   EXPECT_EQ(text(info.label), "C:\\roms\\games.zip");
   // With no folder the path must be the bare file name, without a separator in front.
   strcpy(menu->browse_directory, "");
   ASSERT_EQ(push("deferred_archive_open_detect_core"), 0);
   EXPECT_EQ(text(info.path), "games.zip");
}

TEST_F(menu_cbs_deferred_push_test, a_long_filter_is_kept_whole)
{
   // The 1200 extensions "x1000" to "x2199" take 5 characters each, which with 1199 separators
   // makes 7199. The check on all_ext below makes sure that the core list itself has not shortened
   // them.
   std::string many;
   for (int i = 0; i < 1200; i++)
      many += (i ? "|" : "") + std::string("x") + std::to_string(1000 + i);
   known_cores others(many);
   struct core_info_list *list = NULL;
   ASSERT_TRUE(core_info_get_list(&list) && list);
   ASSERT_GT(strlen(list->all_ext), 4096u);
   // With the viewer off, nothing may follow the module extensions, so the whole text can be
   // compared.
   config_get_ptr()->bools.builtin_imageviewer_enable = false;
   list_push_answer = 0;
   ASSERT_EQ(push("downloaded_file_detect_core_list"), 0);
   std::string exts = text(info.exts);
   EXPECT_TRUE(exts == many + "|7z|zip|s3m|mod|xm")
      << exts.size() << " bytes, ending " << exts.substr(exts.size() - 40);
}

TEST_F(menu_cbs_deferred_push_test, a_cursor_file_names_a_database_of_the_database_folder)
{
   // The driver builds the list: the request stays as the push left it.
   list_push_answer = 0;
   test_scratch_dir dir;
   strcpy(config_get_ptr()->paths.content_database_path, dir.path.c_str());
   // A cursor file needs both a query and a database, and the database must be a bare file name:
   // parent steps with either slash, a subfolder, a full path and ".." alone are refused.
   struct cursor_case
   {
      const char *text;
      int result;
   } cases[] = {
      {"query = \"{'name':'A'}\"\nkedb = \"games.kedb\"\n", 0},
      {"kedb = \"games.kedb\"\n", -1},
      {"query = \"{'name':'A'}\"\n", -1},
      {"query = \"{'name':'A'}\"\nkedb = \"..\\\\games.kedb\"\n", -1},
      {"query = \"{'name':'A'}\"\nkedb = \"../games.kedb\"\n", -1},
      {"query = \"{'name':'A'}\"\nkedb = \"sub\\\\games.kedb\"\n", -1},
      {"query = \"{'name':'A'}\"\nkedb = \"C:\\\\games.kedb\"\n", -1},
      {"query = \"{'name':'A'}\"\nkedb = \"..\"\n", -1},
   };
   std::string cursor = dir.file("a.dbc");
   for (const auto &c : cases)
   {
      ASSERT_TRUE(test_write_file(cursor, c.text));
      EXPECT_EQ(push("deferred_cursor_manager_list", cursor.c_str()), c.result) << c.text;
      if (c.result != 0)
      {
         // A refused cursor must stop before the driver is asked for a list.
         EXPECT_TRUE(pushes.empty()) << c.text;
         continue;
      }
      EXPECT_EQ(pushed_types(), std::vector<unsigned>{44});
      // The name is joined to the database folder set above, while path_b keeps the cursor file
      // and path_c its query without the outer quotes.
      EXPECT_EQ(text(info.path), dir.file("games.kedb"));
      EXPECT_EQ(text(info.path_b), cursor);
      EXPECT_EQ(text(info.path_c), "{'name':'A'}");
   }
   EXPECT_EQ(push("deferred_cursor_manager_list", dir.file("missing.dbc").c_str()), -1);
   EXPECT_EQ(push("deferred_cursor_manager_list", ""), -1);
   EXPECT_EQ(push("deferred_cursor_manager_list"), -1);
}

TEST_F(menu_cbs_deferred_push_test, a_database_level_lists_every_record_of_its_file)
{
   // The driver builds the list: the request stays as the push left it.
   list_push_answer = 0;
   ASSERT_EQ(push("deferred_database_manager_list", "C:\\db\\games.kedb"), 0);
   EXPECT_EQ(pushed_types(), std::vector<unsigned>{44});
   EXPECT_EQ(text(info.path_b), "C:\\db\\games.kedb");
   // No query text means no selection, so every record is listed.
   EXPECT_EQ(text(info.path_c), "(null)");
}

TEST_F(menu_cbs_deferred_push_test, a_field_level_needs_a_value_and_a_database)
{
   // The driver builds the list: the request stays as the push left it.
   list_push_answer = 0;
   const char *label = "deferred_cursor_manager_list_kedb_entry_publisher";
   // The row's path carries the value, a "|" and the database. The push splits them into path_b
   // and path, and builds the query in path_c from the field name and the quoted value.
   ASSERT_EQ(push(label, "Acme|C:\\db\\games.kedb"), 0);
   EXPECT_EQ(pushed_types(), std::vector<unsigned>{44});
   EXPECT_EQ(text(info.path), "C:\\db\\games.kedb");
   EXPECT_EQ(text(info.path_b), "Acme");
   EXPECT_EQ(text(info.path_c), "{'publisher':\"Acme\"}");
   // In turn: no separator, no value, no database, and nothing at all.
   for (const char *path : {"Acme", "|C:\\db\\games.kedb", "Acme|", ""})
   {
      EXPECT_EQ(push(label, path), -1) << path;
      EXPECT_TRUE(pushes.empty()) << path;
   }
   EXPECT_EQ(push(label), -1);
   // A number field takes digits only.
   EXPECT_EQ(push("deferred_cursor_manager_list_kedb_entry_releaseyear", "1994|games.kedb"), 0);
   EXPECT_EQ(text(info.path_c), "{'releaseyear':1994}");
   // A number goes into the query without quotes, so the "}" would become part of the query's
   // syntax instead of its value.
   EXPECT_EQ(push("deferred_cursor_manager_list_kedb_entry_releaseyear", "1994}|games.kedb"), -1);
}

// Encodes both halves as strings, ready to be one field of a record.
std::pair<std::string, std::string> kv(const std::string &key, const std::string &value)
{
   return {mp::str(key), mp::str(value)};
}

// The names of the records that the level's query selects.
std::vector<std::string> names_of(const char *database, const char *query)
{
   std::vector<std::string> names;
   struct database_info_list *list = database_info_list_new(database, query);
   // A list that could not be made gives "(no list)", which can't be mistaken for a query that
   // matched no record.
   if (!list)
      return {"(no list)"};
   for (size_t i = 0; i < list->count; i++)
      names.push_back(list->list[i].name ? list->list[i].name : "");
   // Releases what the list holds; the struct itself is freed separately afterwards, so the order
   // matters.
   database_info_list_free(list);
   free(list);
   return names;
}

TEST_F(menu_cbs_deferred_push_test, a_field_value_matches_only_itself)
{
   // The driver builds the list: the request stays as the push left it.
   list_push_answer = 0;
   test_scratch_dir dir;
   std::vector<std::string> records;
   // Each record carries the same text in all three fields, so the names that come back tell which
   // field values matched. Several are near misses of each other: "A*B" taken as a pattern would
   // also find "AxB", and "[x]" would find "x".
   for (const char *value : {"Acme's", "Acme", "A*B", "AxB", "[x]", "x", "say \"hi\"", "A|B"})
      records.push_back(mp::map({kv("name", value), kv("publisher", value), kv("developer", value)}));
   std::string database = dir.file("games.kedb");
   ASSERT_TRUE(test_write_file(database, kedb_file_bytes(records)));

   using names = std::vector<std::string>;
   // "Acme's" can't stand in single quotes and 'say "hi"' can't stand in double ones, so the push
   // has to choose the quote by the value. A value with both kinds leaves no choice, and the last
   // check expects a refusal.
   struct quote_case
   {
      const char *field;
      const char *value;
      names expected;
   } cases[] = {
      {"publisher", "Acme's", {"Acme's"}},
      {"publisher", "A*B", {"A*B"}},
      {"publisher", "[x]", {"[x]"}},
      {"publisher", "say \"hi\"", {"say \"hi\""}},
      // The developer is found anywhere in the field, but as itself.
      {"developer", "Acme", {"Acme's", "Acme"}},
      {"developer", "Acme's", {"Acme's"}},
      {"developer", "A*B", {"A*B"}},
      {"developer", "[x]", {"[x]"}},
      {"developer", "x", {"AxB", "[x]", "x"}},
      // A value holding "|" stays whole: the database is after the last.
      {"publisher", "A|B", {"A|B"}},
   };
   for (const auto &c : cases)
   {
      std::string label = std::string("deferred_cursor_manager_list_kedb_entry_") + c.field;
      // For "A|B" the path holds two separators or more, and only a split at the last one gives
      // back the value and the database.
      std::string path = std::string(c.value) + "|" + database;
      ASSERT_EQ(push(label.c_str(), path.c_str()), 0) << c.field << " " << c.value;
      EXPECT_EQ(text(info.path_b), c.value);
      // Runs the built query against the real file, so it is judged by the records it selects and
      // not by its wording.
      EXPECT_EQ(names_of(info.path, info.path_c), c.expected) << c.field << " " << c.value << " " << info.path_c;
   }
   // A value that no query text can quote builds no list.
   EXPECT_EQ(push("deferred_cursor_manager_list_kedb_entry_publisher", ("it's \"x\"|" + database).c_str()), -1);
}
} // namespace
