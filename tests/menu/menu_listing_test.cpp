/*
 * Tests the rows the menu builds for subsystems and for downloaded core listings, the core looked
 * up for a playlist name, and what follows when a listing download completes. The fixture points
 * the config at a scratch info folder and starts a task queue; a test then sets config strings or
 * content state, calls the function under test and compares the list as rows of path, label and
 * type. Parsed rows go into menu_selection_list() and are read back through info.list, so the
 * tests rely on both being the same list. Rows pile up between calls, which is why a test clears
 * the list before building it anew. Download completions are called directly, and the requests
 * they cause are counted while still in the queue.
 */
#include "menu/menu_listing.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "content/content.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "network/net_http.h"
#include "tasks/task_http.h"
#include "tests/menu/menu_displaylist_test_support.h"
#include "tests/support/test_support.h"

namespace
{
using rows = std::vector<displaylist_row>;

// The subsystem choice and the task queue are reached through free functions, so they are shared
// by the whole process; without the resets here, one test's choice or queued downloads would reach
// the next.
class menu_listing_test : public displaylist_test
{
protected:
   void SetUp() override
   {
      displaylist_test::SetUp();
      task_queue_init(false, NULL);
      content_clear_subsystem();
      info_dir = dir.file("my_info");
      std::filesystem::create_directories(std::filesystem::u8path(info_dir));
      // Core display names come from the .info files in this folder, so a test decides which cores
      // have a name by what it writes there.
      strlcpy(config_get_ptr()->paths.kelora_info_path, info_dir.c_str(), PATH_MAX_LENGTH);
   }
   void TearDown() override
   {
      // The least transfer fails at once; its completion frees the record.
      for (int i = 0; i < 4; i++)
         task_queue_check();
      // Must follow the checks above: completions can run only while the queue exists.
      task_queue_deinit();
      content_clear_subsystem();
      displaylist_test::TearDown();
   }
   // The assertion leaves just this helper when a write fails; the calling test is marked as
   // failed but runs on.
   void info_file(const std::string &name, const std::string &text)
   {
      ASSERT_TRUE(test_write_file(info_dir + "\\" + name, text));
   }
   // Keeps a missing label, "(none)", apart from an empty one, "". The index is not checked, so
   // row i must exist.
   std::string alt(unsigned i)
   {
      const char *text = menu_selection_list()->entries[i].alt_label;
      return text ? text : "(none)";
   }
   // The defaults suit a core listing: appended rows of type 24, with lines split into fields. The
   // length passed leaves out the terminating NUL.
   void parse(const std::string &text, unsigned type = 24, bool append = true, bool extended = true)
   {
      menu_list_parse_index(menu_selection_list(), text.c_str(), "download_core_content", text.size(), type, append,
                            extended);
   }

   test_scratch_dir dir;
   // A subfolder of dir, so that a test can also place files beside the info folder, outside it.
   std::string info_dir;
};

// Fields other than the label stay zero. The pointer is stored as given, so the text must outlive
// the result; the callers pass literals.
struct kelo_subsystem_rom_info slot(const char *label)
{
   struct kelo_subsystem_rom_info rom = {};
   rom.label = label;
   return rom;
}

TEST_F(menu_listing_test, the_subsystem_being_assembled_offers_start_once_its_content_is_chosen)
{
   const struct kelo_subsystem_rom_info one[] = {slot("Cartridge")};
   const struct kelo_subsystem_rom_info two[] = {slot("BIOS"), slot("Disc")};
   // The two numbers in each entry are its count of content slots and its id. Choice and row type
   // go by position in the array, not by id: content_set_subsystem(1) picks "Sufami", whose id is
   // 2, and its row type is 9476 + 1 = 9477.
   const struct kelo_subsystem_info subsystems[] = {
      {"Super Link", "link", two, 2, 1},
      {"Sufami", "sufami", one, 1, 2},
      {"Satellite", "sat", one, 1, 3},
   };
   strcpy(config_get_ptr()->arrays.menu_driver, "xmb");
   // Before any choice no subsystem is being assembled, the first neither.
   menu_list_add_subsystems(subsystems, 3, &info);
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Load Super Link", "subsystem_add", 9476},
                                                {"Load Sufami", "subsystem_add", 9477},
                                                {"Load Satellite", "subsystem_add", 9478}}));

   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   content_set_subsystem(1);
   // "Sufami" has one slot, so a single file completes it. Its row turns from "Load" to "Start"
   // and takes the fixed type 9475, while its neighbours keep 9476 and 9478, still counted by
   // position.
   content_add_subsystem_rom("C:\\games\\cart.bin");
   menu_list_add_subsystems(subsystems, 3, &info);
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Load Super Link", "subsystem_add", 9476},
                                                {"Start Sufami \xE2\x98\x85", "subsystem_load", 9475},
                                                {"Load Satellite", "subsystem_add", 9478}}));

   // Nothing for a missing array or none.
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   menu_list_add_subsystems(nullptr, 3, &info);
   menu_list_add_subsystems(subsystems, 0, &info);
   EXPECT_TRUE(displaylist_rows(info.list).empty());
}

TEST_F(menu_listing_test, kgui_without_sublabels_shows_the_detail_in_the_row)
{
   // Two slots make the half-filled state visible: after one file the subsystem is still loading
   // and its row has to name the slot that comes next.
   const struct kelo_subsystem_rom_info two[] = {slot("BIOS"), slot("Disc")};
   const struct kelo_subsystem_info subsystems[] = {
      {"Super Link", "link", two, 2, 1},
      {"Other", "other", two, 2, 2},
   };
   struct settings *s = config_get_ptr();
   strcpy(s->arrays.menu_driver, "kgui");
   s->bools.menu_show_sublabels = false;
   content_set_subsystem(0);
   content_add_subsystem_rom("C:\\games\\bios.bin");
   menu_list_add_subsystems(subsystems, 2, &info);
   // The chosen subsystem has slot 0 filled, so it asks for slot 1, "Disc". The other one has not
   // been started and asks for its slot 0, "BIOS", even though a file has already been added.
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Load Super Link * [Current Content: Disc]", "subsystem_add", 9476},
                                                {"Load Other [Current Content: BIOS]", "subsystem_add", 9477}}));

   // The second of two slots is now filled, so the row offers "Start" and lists the chosen files
   // by base name, joined with "|"; their folders, on different drives here, are dropped.
   content_add_subsystem_rom("D:\\discs\\game.iso");
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   menu_list_add_subsystems(subsystems, 1, &info);
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Start Super Link * [bios.bin|game.iso]", "subsystem_load", 9475}}));

   // Sublabels on: the row keeps its plain text.
   s->bools.menu_show_sublabels = true;
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   menu_list_add_subsystems(subsystems, 1, &info);
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Start Super Link *", "subsystem_load", 9475}}));
}

TEST_F(menu_listing_test, a_detail_too_long_for_the_row_is_cut_and_logged_when_verbose)
{
   // Far longer than a row can hold. The row ends at 4095 characters: "Load " takes 5 of them and
   // the description the other 4090, so the detail finds no room. The string must stay alive while
   // the array below points into it.
   std::string description(5000, 'd');
   const struct kelo_subsystem_rom_info one[] = {slot("Cartridge")};
   const struct kelo_subsystem_info subsystems[] = {{description.c_str(), "long", one, 1, 1}};
   struct settings *s = config_get_ptr();
   strcpy(s->arrays.menu_driver, "kgui");
   s->bools.menu_show_sublabels = false;
   // Index 5 lies beyond the single entry, so the row is built as one that is not being assembled
   // and carries no "*".
   content_set_subsystem(5);
   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   // Has to start before the rows are added, as the message is written during that call. The old
   // verbosity is put back before the first expectation, so an assertion that ends the test early
   // can't leave logging switched on.
   test_stderr_capture capture(dir.file("log.txt"));
   menu_list_add_subsystems(subsystems, 1, &info);
   std::string log = capture.finish();
   *log_verbosity_flag() = verbose;
   // Matched letter for letter, so this text has to change together with the logged one.
   EXPECT_NE(log.find("Menu subsytem entry: Description label truncated.\n"), std::string::npos) << log;
   ASSERT_EQ(info.list->size, 1u);
   std::string text = info.list->entries[0].path;
   EXPECT_EQ(text.size(), 4095u);
   // Searching backwards from position 0 can match only at the start, which makes this a prefix
   // test.
   EXPECT_EQ(text.rfind("Load dddd", 0), 0u);
}

TEST_F(menu_listing_test, the_core_of_a_playlist_pairs_up_after_empty_pieces_are_dropped)
{
   struct settings *s = config_get_ptr();
   // Dropping the empty piece leaves a, b, c at places 0, 1, 2, against cores x, y at places 0 and
   // 1. So "b" finds "y"; had the empty piece kept its place, "b" would be at 2 and find nothing.
   strcpy(s->arrays.playlist_names, "a;;b;c");
   strcpy(s->arrays.playlist_cores, "x;y");
   char out[PATH_MAX_LENGTH] = "unchanged";
   EXPECT_TRUE(menu_playlist_core_path_by_name("b", out));
   EXPECT_STREQ(out, "y");
   EXPECT_TRUE(menu_playlist_core_path_by_name("a", out));
   EXPECT_STREQ(out, "x");
   // Reset so that the last check can show that none of the failing lookups wrote to the buffer.
   strcpy(out, "unchanged");
   EXPECT_FALSE(menu_playlist_core_path_by_name("c", out)) << "no core at its place";
   EXPECT_FALSE(menu_playlist_core_path_by_name("B", out)) << "names match exactly";
   EXPECT_FALSE(menu_playlist_core_path_by_name("", out));
   EXPECT_FALSE(menu_playlist_core_path_by_name(nullptr, out));
   EXPECT_STREQ(out, "unchanged");
}

TEST_F(menu_listing_test, downloadable_cores_read_their_display_name_from_the_info_folder)
{
   // The info file is found by cutting the archive name back to its stem: core_kelora.dll.zip
   // leads to core_kelora.info. The three files cover a name with the "_kelora" suffix, one
   // without it, and a file that lacks display_name.
   info_file("core_kelora.info", "display_name = \"Kelora Core\"\n");
   info_file("snes.info", "display_name = \"Super System\"\n");
   info_file("plain_kelora.info", "corename = \"Plain\"\n");
   // The sort keys are "" for plain, "Kelora Core", "missing.dll.zip" (no info file, so its path)
   // and "Super System". The expected order puts "missing" before "Super", which holds only when
   // case is ignored.
   parse("2019-01-01 deadbeef core_kelora.dll.zip\n"
         "2019-01-03 deadbeef snes.dll.zip\n"
         "2019-01-04 deadbeef plain_kelora.dll.zip\n"
         "2019-01-05 deadbeef missing.dll.zip\n");
   // Appended, then sorted by display name, else by path.
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"plain_kelora.dll.zip", "", 24},
                                                {"core_kelora.dll.zip", "", 24},
                                                {"missing.dll.zip", "", 24},
                                                {"snes.dll.zip", "", 24}}));
   EXPECT_EQ(alt(0), "") << "loaded without a display name";
   EXPECT_EQ(alt(1), "Kelora Core");
   EXPECT_EQ(alt(2), "(none)");
   // The folder's own "_" is not the name's: "...\my_info\snes".
   EXPECT_EQ(alt(3), "Super System");
   EXPECT_EQ(((struct menu_entry_callbacks *)info.list->entries[0].action_data)->enum_idx, 545u);

   // The platform suffix after "_kelora" goes: the same file.
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   // The row keeps its full path, while the lookup drops "_android" and reads core_kelora.info,
   // written above for the Windows name.
   parse("2019-01-02 deadbeef core_kelora_android.so.zip\n");
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"core_kelora_android.so.zip", "", 24}}));
   EXPECT_EQ(alt(0), "Kelora Core");
}

TEST_F(menu_listing_test, a_listing_names_no_file_outside_the_info_folder)
{
   info_file("good.info", "display_name = \"Good\"\n");
   // Placed one level above the info folder, where "../secret" would lead. The file really exists,
   // so a missing label shows that the name was refused and not merely that nothing was found.
   ASSERT_TRUE(test_write_file(dir.file("secret.info"), "display_name = \"Leaked\"\n"));
   std::filesystem::create_directories(std::filesystem::u8path(dir.file("my_info\\sub")));
   // This one is inside the info folder but a level down; a name with a folder part gets no label
   // either.
   ASSERT_TRUE(test_write_file(dir.file("my_info\\sub\\x.info"), "display_name = \"Below\"\n"));
   const std::string absolute = dir.file("secret.dll.zip");
   parse("d c ../secret.dll.zip\n"
         "d c ..\\secret.dll.zip\n"
         "d c sub/x.dll.zip\n"
         "d c " +
            absolute +
            "\n"
            "d c good.dll.zip\n",
         24, false);
   ASSERT_EQ(info.list->size, 5u);
   // Put on top in turn: the last line is row 0, and the name goes to it.
   EXPECT_STREQ(info.list->entries[0].path, "good.dll.zip");
   EXPECT_EQ(alt(0), "Good");
   // Rows 1 to 4 are the four names with a folder part, in reverse order of their lines. They are
   // still listed, just without a display name.
   for (unsigned i = 1; i < 5; i++)
      EXPECT_EQ(alt(i), "(none)") << info.list->entries[i].path;
}

TEST_F(menu_listing_test, lines_count_only_when_ended_and_within_the_length)
{
   menu_list_add_entry(menu_selection_list(), "existing", "row", 0, 1, 0, 0);
   // The third line lacks its newline and yields no row. Without the extended form the whole line
   // becomes the path and the given label is kept; the extended calls below take the third field
   // as the path and leave the label empty.
   parse("a b one.zip\nc d two.zip\ne f three.zip", 1, false, false);
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"c d two.zip", "download_core_content", 1},
                                                {"a b one.zip", "download_core_content", 1},
                                                {"existing", "row", 1}}));

   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   const char text[] = "a b one.zip\nc d two.zip\n\0e f three.zip\n";
   // The first line is 11 characters and its newline, so a length of 12 takes in exactly that
   // line.
   menu_list_parse_index(menu_selection_list(), text, "x", 12, 1, true, true);
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"one.zip", "", 1}})) << "the length bounds the scan";
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   // sizeof counts past the embedded NUL, so the length alone would let the third line in; the
   // scan stops at the NUL and two rows remain.
   menu_list_parse_index(menu_selection_list(), text, "x", sizeof(text), 1, true, true);
   EXPECT_EQ(displaylist_rows(info.list).size(), 2u) << "a NUL ends the text";

   // A line of fewer than three fields has no name.
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   parse("only two\n", 1, true, true);
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"", "", 1}}));

   const rows none = {{"No entries to display.", "no_entries_to_display", 0}};
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   // A length of 0 counts as an empty listing even though the text holds a full line; the null
   // text below is the opposite case, with a length but nothing to read. Both give the placeholder
   // row.
   menu_list_parse_index(menu_selection_list(), "a b c\n", "x", 0, 24, true, true);
   EXPECT_EQ(displaylist_rows(info.list), none);
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   menu_list_parse_index(menu_selection_list(), nullptr, "x", 10, 24, true, true);
   EXPECT_EQ(displaylist_rows(info.list), none);
}

// Allocated on the C heap and handed to the completion callback, which takes it over; the tests
// don't touch it again.
struct menu_file_transfer *transfer_of(const std::string &path)
{
   struct menu_file_transfer *transfer = (struct menu_file_transfer *)calloc(1, sizeof(*transfer));
   strlcpy(transfer->path, path.c_str(), sizeof(transfer->path));
   return transfer;
}

// The copy has exactly len bytes and no closing NUL, so whoever reads it must go by len.
struct http_transfer_data *body(const std::string &bytes)
{
   struct http_transfer_data *data = (struct http_transfer_data *)calloc(1, sizeof(*data));
   data->data = (char *)malloc(bytes.size());
   memcpy(data->data, bytes.data(), bytes.size());
   data->len = bytes.size();
   return data;
}

// A filter that accepts each task it is shown, so the count below depends on the handler alone.
bool keep_any(struct task_record *, void *)
{
   return true;
}

// The downloads queued now.
size_t queued_downloads(void)
{
   struct task_retrieve_data request = {task_http_transfer_handler, 1, keep_any, NULL};
   task_queue_retrieve(&request);
   size_t count = 0;
   while (request.list)
   {
      // Read before the node is freed, since the node holds the link. The nodes and their elements
      // belong to the caller once retrieved.
      struct task_retrieve_node *next = request.list->next;
      free(request.list->element);
      free(request.list);
      request.list = next;
      count++;
   }
   return count;
}

// True just means that NEEDS_REFRESH answered no, so the result tells something only after
// wait_for_listing.
bool rebuild_waits(void)
{
   return !menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr);
}

// Afterwards NEEDS_REFRESH answers no until a completion lets the rebuild through; the first test
// below asserts that starting state before it relies on it. The flag is passed by address, hence
// the two variables.
void wait_for_listing(void)
{
   bool on = true;
   menu_entries_control(ENTRIES_REQ_SET_REFRESH, &on);
   bool off = false;
   menu_entries_control(ENTRIES_REQ_SET_REFRESH, &off);
}

TEST_F(menu_listing_test, a_failed_listing_leaves_none_and_the_waiting_list_is_rebuilt)
{
   struct menu_handle *menu = menu_state_get_ptr()->handle;
   // On the heap because the callback replaces the listing. The length of 12 is the 11 visible
   // characters and the newline.
   menu->listing = strdup("old listing\n");
   menu->listing_len = 12;
   wait_for_listing();
   ASSERT_TRUE(rebuild_waits());
   // Data and an error text arrive together: the error wins, the body is not kept, and no folder
   // index is requested.
   menu_core_content_dirs_http_cb(nullptr, body("a b c\n"), transfer_of("http://cores.example/x/.index"),
                                  "Download failed.");
   EXPECT_EQ(menu->listing, nullptr);
   EXPECT_EQ(menu->listing_len, 0u);
   EXPECT_FALSE(rebuild_waits());
   EXPECT_EQ(queued_downloads(), 0u);

   // No data, no error: no listing either, but the folder index is asked for.
   menu_core_content_dirs_http_cb(nullptr, nullptr, transfer_of("http://cores.example/x/.index"), nullptr);
   EXPECT_EQ(menu->listing, nullptr);
   EXPECT_EQ(queued_downloads(), 1u);
}

TEST_F(menu_listing_test, a_listing_is_kept_whole_and_its_folder_index_is_fetched_once)
{
   struct menu_handle *menu = menu_state_get_ptr()->handle;
   // The explicit length carries the bytes past the embedded NUL: 28 up to and including the
   // newline, the NUL, and 4 of "tail" make 33. Built from the literal alone, the string would
   // stop after 28.
   const std::string listing("2019 ab core_kelora.dll.zip\n\0tail", 33);
   wait_for_listing();
   menu_core_content_dirs_http_cb(nullptr, body(listing), transfer_of("http://cores.example/x/.index-extended"),
                                  nullptr);
   ASSERT_NE(menu->listing, nullptr);
   EXPECT_EQ(std::string(menu->listing, menu->listing_len), listing);
   // The body had no terminator, so the callback must add one beyond listing_len without counting
   // it.
   EXPECT_EQ(menu->listing[menu->listing_len], '\0');
   EXPECT_FALSE(rebuild_waits());
   EXPECT_EQ(queued_downloads(), 1u);
   // The last part of the path, ".index-extended", is replaced by ".index-dirs", and the rest of
   // the address is kept.
   EXPECT_TRUE(task_queue_find(task_http_finder, (void *)"http://cores.example/x/.index-dirs"));

   // The folder index's own completion starts nothing more.
   menu_core_content_dirs_http_cb(nullptr, body("d\n"), transfer_of("http://cores.example/x/.index-dirs"), nullptr);
   // Still the one request from before. If a folder index asked for its own index, each completion
   // would queue another download without end.
   EXPECT_EQ(queued_downloads(), 1u);
   EXPECT_STREQ(menu->listing, "d\n");
}

// Python's urllib.parse.quote(path, safe="/") of the path after the host.
struct encoded_case
{
   const char *listing;
   const char *follow_up;
};
// Scheme, host and port stay as they are; in the path, slashes stay and other reserved or
// non-ASCII bytes are encoded one by one. "+" becomes %2B, and the two UTF-8 bytes of an accented
// e become %C3%A9.
const encoded_case encoded_cases[] = {
   {"http://cores.example/cores/my core/.index-extended", "http://cores.example/cores/my%20core/.index-dirs"},
   {"http://cores.example/cores/a+b#c/.index", "http://cores.example/cores/a%2Bb%23c/.index-dirs"},
   {"https://cores.example/\xC3\xA9t\xC3\xA9/.index", "https://cores.example/%C3%A9t%C3%A9/.index-dirs"},
   {"http://cores.example:8080/x/\xE6\x97\xA5\xE6\x9C\xAC/.index",
    "http://cores.example:8080/x/%E6%97%A5%E6%9C%AC/.index-dirs"},
};

TEST_F(menu_listing_test, the_folder_index_address_is_encoded_after_the_host)
{
   for (const encoded_case &c : encoded_cases)
   {
      menu_core_content_dirs_http_cb(nullptr, body("x\n"), transfer_of(c.listing), nullptr);
      EXPECT_TRUE(task_queue_find(task_http_finder, (void *)c.follow_up)) << c.follow_up;
   }
   // One request for each case above, so the number has to grow with the table.
   EXPECT_EQ(queued_downloads(), 4u);
}

// For the reference check: the addresses with their encoded forms, read
// by tests/menu/listing_reference.py. Only run by that check's setup,
// which names the folder.
TEST(menu_listing_reference, write_encoded_addresses_for_python)
{
   const char *base = std::getenv("VANTORO_LISTING_REFERENCE_DIR");
   // An empty value counts as unset, so a plain run of the test program skips this and writes no
   // file.
   if (!base || !*base)
      GTEST_SKIP() << "run by the menu_listing.reference_output test, which names the folder";
   std::filesystem::create_directories(std::filesystem::u8path(base));
   std::string lines;
   const char *addresses[] = {
      "http://cores.example/cores/my core/.index-dirs",
      "http://cores.example/a+b/c#d/.index-dirs",
      "https://cores.example/\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC/.index-dirs",
      "http://cores.example/100%/a?b=c&d/.index-dirs",
   };
   for (const char *address : addresses)
   {
      char encoded[PATH_MAX_LENGTH];
      http_urlencode_full(encoded, address, sizeof(encoded));
      // One address per line, raw and encoded forms parted by a tab; an address added here must
      // therefore hold neither a tab nor a newline.
      lines += std::string(address) + "\t" + encoded + "\n";
   }
   ASSERT_TRUE(test_write_file(std::string(base) + "\\addresses.txt", lines));
}
} // namespace
