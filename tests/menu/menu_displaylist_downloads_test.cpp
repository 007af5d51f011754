/*
 * Checks the menu lists built from an index listing that the menu handle keeps as heap text. The
 * fixture plants a listing, renews the request and compares the rows that displaylist_fill leaves
 * in the list. One test passes a new listing inside the request's path, to be written over the
 * planted one. The last test goes the whole way: a local HTTP server, the task queue, the callback
 * that keeps the fetched listing, then the core list built from it.
 */
#include <stdlib.h>
#include <string.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/queues/task_queue.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_listing.h"
#include "network/net_http.h"
#include "tasks/task_http.h"
#include "tests/menu/menu_displaylist_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_support.h"

// The lists built from a downloaded index listing.
namespace
{
using rows = std::vector<displaylist_row>;

class displaylist_downloads_test : public displaylist_test
{
protected:
   void SetUp() override
   {
      displaylist_test::SetUp();
      menu = menu_state_get_ptr()->handle;
      // No information files, so the core rows keep their names.
      strlcpy(config_get_ptr()->paths.kelora_info_path, dir.file("none").c_str(), 4096);
   }

   // Stores a heap copy, because the next call releases it with free. The length leaves out the
   // terminator, so "ab\n" is kept with length 3. The text must hold no zero byte, or strdup would
   // copy less than the length claims.
   void keep_listing(const std::string &text)
   {
      free(menu->listing);
      menu->listing = strdup(text.c_str());
      menu->listing_len = text.size();
   }

   // Releases the old request's texts before info is overwritten, since their pointers would be
   // lost afterwards. Rows already in the list survive this step, so a test can tell whether the
   // fill itself clears them.
   bool fill(enum displaylist_type type, const char *path = nullptr)
   {
      displaylist_request_free_texts(&info);
      info = request();
      if (path)
         info.path = strdup(path);
      return displaylist_fill(type, &info);
   }

   struct menu_handle *menu = nullptr;
   test_scratch_dir dir;
};

// The planted listing has the later line first, while the rows are expected in sorted order. Only
// the core updater cuts a line down to its file name; the other types show the whole line.
TEST_F(displaylist_downloads_test, each_index_list_types_its_rows_from_the_kept_listing)
{
   // Only the DL_CORE_CONTENT_DIRS rows show this address: "cores" is joined to it and becomes
   // their label.
   strcpy(config_get_ptr()->paths.core_updater_buildbot_assets_url, "http://assets.example/a/");
   const std::string listing = "2024-01-02 1a2b zeta_kelora.dll.zip\n2024-01-01 3c4d Alpha_kelora.dll.zip\n";
   const struct
   {
      enum displaylist_type type;
      rows expected;
   } cases[] = {
      {DL_CORES_UPDATER, {{"Alpha_kelora.dll.zip", "", 24}, {"zeta_kelora.dll.zip", "", 24}}},
      {DL_THUMBNAILS_UPDATER,
       {{"2024-01-01 3c4d Alpha_kelora.dll.zip", "", 28}, {"2024-01-02 1a2b zeta_kelora.dll.zip", "", 28}}},
      {DL_OSTREL_UPDATER,
       {{"2024-01-01 3c4d Alpha_kelora.dll.zip", "", 29}, {"2024-01-02 1a2b zeta_kelora.dll.zip", "", 29}}},
      {DL_CORE_CONTENT,
       {{"2024-01-01 3c4d Alpha_kelora.dll.zip", "", 26}, {"2024-01-02 1a2b zeta_kelora.dll.zip", "", 26}}},
      {DL_CORE_CONTENT_DIRS,
       {{"2024-01-01 3c4d Alpha_kelora.dll.zip", "http://assets.example/a/cores", 25},
        {"2024-01-02 1a2b zeta_kelora.dll.zip", "http://assets.example/a/cores", 25}}},
   };
   for (const auto &c : cases)
   {
      keep_listing(listing);
      // This row is missing from the expected rows, so the case fails if the fill adds to the list
      // instead of clearing it first.
      menu_list_add_entry(info.list, "stale", "", 0, 0, 0, 0);
      ASSERT_TRUE(fill(c.type)) << c.type;
      EXPECT_EQ(displaylist_rows(info.list), c.expected) << c.type;
      EXPECT_TRUE(info.push && info.refresh_indices && info.reset_selection) << c.type;
   }

   // Without a listing the list says there is nothing.
   free(menu->listing);
   // The pointer must not dangle after the free: the fill reads it, and a null listing is what
   // selects the placeholder row.
   menu->listing = nullptr;
   menu->listing_len = 0;
   ASSERT_TRUE(fill(DL_CORES_UPDATER));
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"No entries to display.", "no_entries_to_display", 0}}));
}

// The path packs two pieces around a semicolon: the folder, which becomes the label of the rows,
// and the listing text. A refused request must leave both the old listing and the old rows as they
// were.
TEST_F(displaylist_downloads_test, a_sub_folder_listing_needs_both_pieces_and_a_listing_to_write_over)
{
   menu_list_add_entry(info.list, "kept", "", 0, 0, 0, 0);
   const rows kept = {{"kept", "", 0}};
   // No listing kept: nothing is written and nothing built.
   EXPECT_FALSE(fill(DL_CORE_CONTENT_DIRS_SUBDIR, "cores/x;a b c\n"));
   EXPECT_EQ(displaylist_rows(info.list), kept);
   EXPECT_EQ(menu->listing, nullptr);

   keep_listing("the old listing, long enough\n");
   // No separator, an empty path, separators with nothing between them, and no path at all.
   const char *one_piece[] = {"cores/x", "", ";;", nullptr};
   for (const char *path : one_piece)
   {
      EXPECT_FALSE(fill(DL_CORE_CONTENT_DIRS_SUBDIR, path)) << (path ? path : "(null)");
      EXPECT_STREQ(menu->listing, "the old listing, long enough\n");
      EXPECT_EQ(displaylist_rows(info.list), kept);
   }

   // Both pieces: the second replaces the listing, its rows go on top.
   ASSERT_TRUE(fill(DL_CORE_CONTENT_DIRS_SUBDIR, "cores/x;one\ntwo\n"));
   EXPECT_STREQ(menu->listing, "one\ntwo\n");
   // This type does not clear the list. Each line is put at the top in turn, "one" and then "two",
   // so the rows end up in reverse order above "kept".
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"two", "cores/x", 25}, {"one", "cores/x", 25}, {"kept", "", 0}}));

   // A second piece longer than the listing is cut to fit it.
   keep_listing("ab\n");
   ASSERT_TRUE(fill(DL_CORE_CONTENT_DIRS_SUBDIR, "cores/x;first line\n"));
   // "ab\n" has three characters, so three characters of "first line\n" fit before the terminator.
   EXPECT_STREQ(menu->listing, "fir");
}

// Matches by handler and not by address, so the wait below also covers the second transfer that
// the callback starts.
bool http_task(struct task_record *task, void *)
{
   return task->handler == task_http_transfer_handler;
}

TEST_F(displaylist_downloads_test, the_core_list_comes_from_a_served_listing_and_its_folder_index_is_asked_for)
{
   CreateDirectoryA(dir.file("cores").c_str(), NULL);
   const std::string listing = "2024-01-02 1a2b zeta_kelora.dll.zip\n2024-01-01 3c4d Alpha_kelora.dll.zip\n";
   ASSERT_TRUE(test_write_file(dir.file("cores\\.index-extended"), listing));
   ASSERT_TRUE(test_write_file(dir.file("cores\\.index-dirs"), "sub\n"));
   test_http_server server;
   ASSERT_TRUE(server.start(dir)) << server.error;
   task_queue_init(false, NULL);

   // What the core updater's entry starts: the listing, fetched by the
   // transfer task, kept by the menu, which then asks for the folders.
   std::string url = server.url("cores/.index-extended");
   // On the heap because it is handed to the transfer as the callback's data; calloc leaves the
   // fields not set here at zero.
   struct menu_file_transfer *transfer = (struct menu_file_transfer *)calloc(1, sizeof(*transfer));
   ASSERT_NE(transfer, nullptr);
   strlcpy(transfer->path, url.c_str(), sizeof(transfer->path));
   ASSERT_NE(task_push_http_transfer(http_connection_new(url.c_str(), "GET", NULL), url.c_str(), true,
                                     "core_updater_list", menu_core_content_dirs_http_cb, transfer, true),
             nullptr);
   const ULONGLONG deadline = GetTickCount64() + 20000;
   // The loop drives the queue itself. The limit of 20000 milliseconds makes a stuck transfer fail
   // the check below instead of looping forever.
   while (task_queue_find(http_task, nullptr) && GetTickCount64() < deadline)
      task_queue_check();
   EXPECT_FALSE(task_queue_find(http_task, nullptr));
   task_queue_deinit();

   ASSERT_NE(menu->listing, nullptr);
   // Building the string from the stored length checks the length along with the bytes.
   EXPECT_EQ(std::string(menu->listing, menu->listing_len), listing);
   ASSERT_TRUE(fill(DL_CORES_UPDATER));
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Alpha_kelora.dll.zip", "", 24}, {"zeta_kelora.dll.zip", "", 24}}));
   std::string log = server.log();
   EXPECT_NE(log.find("\"GET /cores/.index-extended HTTP/1.1\" 200"), std::string::npos) << log;
   EXPECT_NE(log.find("\"GET /cores/.index-dirs HTTP/1.1\" 200"), std::string::npos) << log;
}

} // namespace
