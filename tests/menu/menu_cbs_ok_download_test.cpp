/*
 * Checks the online updater's menu actions at both ends of a transfer: the request an action
 * queues, and what the completion does with the bytes that come back. Nothing here needs a server,
 * because requests are looked up in the task queue by URL and then cancelled, while completions
 * are called directly with a hand-built body and transfer record. The fixture points the folder
 * settings into one scratch directory, so where a file landed is seen by reading it there. A
 * completion may queue an extraction, so extracted files are looked for only after the queue has
 * been drained.
 */
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command.h"
#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_driver.h"
#include "network/net_http.h"
#include "tasks/task_decompress.h"
#include "tasks/task_http.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/menu/menu_test_alloc.h"
#include "tests/menu/menu_test_events.h"
#include "tests/support/test_support.h"

// The online updater's actions: what they ask the servers for and where
// what comes back is written.
namespace
{
// Accepts whichever task it is shown, so task_queue_find with it answers whether the queue holds
// anything at all.
bool any_task(struct task_record *, void *)
{
   return true;
}

// The comparison is left to task_http_finder, so callers pass the URL as it was queued, with its
// percent escapes. The cast only drops const to fit the finder's void pointer.
bool http_url_queued(const std::string &url)
{
   return task_queue_find(task_http_finder, (void *)url.c_str());
}

// Fixture that owns the task queue for one test. Test bodies either cancel what an action queued
// or run it out with drain(), and TearDown does both for whatever is left.
class menu_cbs_ok_download_test : public menu_cbs_test
{
protected:
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      task_queue_init(false, NULL);
      // Points into the live configuration, so what is written through it is what the actions
      // read.
      struct settings::settings_paths *p = &config_get_ptr()->paths;
      const struct
      {
         // A bare pointer does not carry its array's size, so the copy below passes 4096 instead
         // of using sizeof.
         char *field;
         const char *name;
      } folders[] = {
         {p->core_assets_directory, "core_assets"},
         {p->thumbnails_directory, "thumbnails"},
         {p->kelora_directory, "cores"},
         {p->assets_directory, "assets"},
         {p->joypad_autoconfig_dir, "autoconfig"},
         {p->cheat_database_path, "cheats"},
         {p->kelora_info_path, "info"},
         {p->content_database_path, "database"},
         {p->overlay_directory, "overlays"},
         {p->video_shader_dir, "shaders"},
      };
      for (const auto &folder : folders)
         strlcpy(folder.field, dir.file(folder.name).c_str(), 4096);
      strlcpy(p->core_updater_buildbot_url, "https://cores.example/latest/", 255);
      strlcpy(p->core_updater_buildbot_assets_url, "http://assets.example/assets/", 255);
      // Extraction is on unless a test turns it off; only core content is shown to depend on it.
      config_get_ptr()->bools.core_updater_auto_extract_archive = true;
   }

   void TearDown() override
   {
      // The order matters: reset cancels pending transfers so that drain() can end without a
      // server, and the queue is taken down only after its tasks have finished.
      task_queue_reset();
      drain();
      task_queue_deinit();
      struct menu_handle *menu = handle();
      if (menu)
      {
         // The checksum test puts a strdup'd listing here. It is freed and cleared before the base
         // teardown so that no stale pointer stays in the menu handle.
         free(menu->listing);
         menu->listing = NULL;
         menu->listing_len = 0;
      }
      menu_cbs_test::TearDown();
   }

   struct menu_handle *handle(void)
   {
      // Starts as NULL so that a request that fills nothing in gives NULL, which TearDown checks
      // for.
      struct menu_handle *menu = NULL;
      menu_driver_control(MENU_REQ_GET_HANDLE, &menu);
      return menu;
   }

   // Runs the queued tasks to their ends (a generous bound).
   bool drain(void)
   {
      // The bound is 60000 milliseconds. A task that never ends makes this return false, and the
      // test fails instead of hanging; an empty queue returns true at once.
      const ULONGLONG deadline = GetTickCount64() + 60000;
      while (task_queue_find(any_task, NULL))
      {
         if (GetTickCount64() > deadline)
            return false;
         task_queue_check();
      }
      return true;
   }

   // What a finished transfer hands its completion.
   static struct http_transfer_data *body(const std::string &bytes)
   {
      // Built with the C allocator because the completion takes ownership and frees both blocks.
      // The extra byte keeps the malloc size above zero for an empty body, and len counts only the
      // real bytes.
      struct http_transfer_data *data = (struct http_transfer_data *)calloc(1, sizeof(*data));
      data->data = (char *)malloc(bytes.size() + 1);
      memcpy(data->data, bytes.data(), bytes.size());
      data->len = bytes.size();
      return data;
   }

   // The kind is given by its label's name and stored as that label's enum value; a null kind
   // gives 0, which has no folder. The record belongs to the completion it is handed to.
   static struct menu_file_transfer *transfer(const char *kind, const std::string &path)
   {
      struct menu_file_transfer *t = (struct menu_file_transfer *)calloc(1, sizeof(*t));
      t->type = kind ? msg_label_enum(kind) : 0;
      strlcpy(t->path, path.c_str(), sizeof(t->path));
      return t;
   }

   // The downloaded bytes handed to the download completion, the queue
   // then run to its end.
   void deliver(const char *kind, const std::string &name, const std::string &bytes)
   {
      // The NULL error marks the transfer as successful. Body and record are freed by the
      // completion, so a test cannot use them again after this call.
      menu_download_done_cb(NULL, body(bytes), transfer(kind, name), NULL);
      EXPECT_TRUE(drain());
   }

   std::string read(const std::string &name)
   {
      return test_read_file(dir.file(name));
   }
   bool exists(const std::string &name)
   {
      // True for a directory as well as for a file, which lets a test check that a whole folder
      // was never made.
      return GetFileAttributesA(dir.file(name).c_str()) != INVALID_FILE_ATTRIBUTES;
   }

   // Constructed with the fixture object, before SetUp runs, so SetUp can already build paths from
   // it.
   test_scratch_dir dir;
};

TEST_F(menu_cbs_ok_download_test, the_transfer_record_is_a_kind_and_a_path_of_4096_bytes)
{
   // The path starting at 4 means it follows the 4-byte type with no padding between them. The
   // null pointers are never followed, since sizeof does not evaluate its operand.
   EXPECT_EQ(offsetof(struct menu_file_transfer, type), 0u);
   EXPECT_EQ(sizeof(((struct menu_file_transfer *)nullptr)->type), 4u);
   EXPECT_EQ(offsetof(struct menu_file_transfer, path), 4u);
   EXPECT_EQ(sizeof(((struct menu_file_transfer *)nullptr)->path), 4096u);
}

TEST_F(menu_cbs_ok_download_test, each_listing_asks_its_server_and_opens_its_list)
{
   // The fixed thumbnail address has no slash at its end, unlike the two configured servers, so
   // one is added here.
   const std::string thumbnails = std::string(path_fixed_name(PATH_FIXED_THUMBNAIL_SERVER_URL)) + "/.index";
   // The first two rows and the last build their URL from a server address, while the third gets a
   // full URL as its path. There only the space is escaped: "My Core" becomes "My%20Core", and the
   // scheme and slashes stay as they are.
   const struct
   {
      menu_ok_t callback;
      const char *path;
      std::string url;
      const char *list;
   } cases[] = {
      {action_ok_core_updater_list, "", "https://cores.example/latest/.index-extended", "core_updater"},
      {action_ok_core_content_dirs_list, "", "http://assets.example/assets/cores/.index-dirs",
       "deferred_core_content_dirs_list"},
      {action_ok_core_content_list, "http://assets.example/assets/cores/My Core",
       "http://assets.example/assets/cores/My%20Core/.index", "deferred_core_content_list"},
      {action_ok_thumbnails_updater_list, "", thumbnails, "deferred_thumbnails_updater_list"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.url);
      // The recorded pushes outlast one pass of the loop, so they are cleared for the count of one
      // below to mean this callback's push alone.
      pushes.clear();
      menu_test_events events;
      EXPECT_EQ(c.callback(c.path, "label", 0, 0, 0), 0);
      EXPECT_TRUE(http_url_queued(c.url));
      EXPECT_EQ(events.codes(), std::vector<unsigned>({EVENT_CMD_NETWORK_INIT}));
      ASSERT_EQ(pushes.size(), 1u);
      EXPECT_EQ(pushes[0].enum_label, c.list);
      // Cancels the transfer and runs it out, so a URL found in the next pass was queued by that
      // pass.
      task_queue_reset();
      ASSERT_TRUE(drain());
   }
}

TEST_F(menu_cbs_ok_download_test, a_listing_without_its_server_asks_nothing)
{
   config_get_ptr()->paths.core_updater_buildbot_url[0] = '\0';
   config_get_ptr()->paths.core_updater_buildbot_assets_url[0] = '\0';
   // Only these two listings are tried, because they are the ones that build their URL from the
   // settings just blanked. The result is -1 and not even the network start is sent, so the
   // missing server is noticed before anything else happens.
   for (menu_ok_t callback : {action_ok_core_updater_list, action_ok_core_content_dirs_list})
   {
      menu_test_events events;
      EXPECT_EQ(callback("", "label", 0, 0, 0), -1);
      EXPECT_TRUE(events.codes().empty());
      EXPECT_FALSE(task_queue_find(any_task, NULL));
      EXPECT_TRUE(pushes.empty());
   }
}

TEST_F(menu_cbs_ok_download_test, each_download_asks_its_server_for_its_file)
{
   const std::string thumbnails = path_fixed_name(PATH_FIXED_THUMBNAIL_SERVER_URL);
   const std::string frontend = "http://assets.example/assets/frontend/";
   // The first rows escape the file name, so "a b#c" becomes "a%20b%23c"; a bare # would start a
   // URL fragment and cut the name short. The action_ok_download_url row takes its server from the
   // label. The action_ok_update_* rows get an empty path, since each names its own archive under
   // frontend/.
   const struct
   {
      menu_ok_t callback;
      const char *path;
      const char *label;
      std::string url;
   } cases[] = {
      {action_ok_core_updater_download, "a b#c_kelora.dll.zip", "",
       "https://cores.example/latest/a%20b%23c_kelora.dll.zip"},
      {action_ok_core_content_thumbnails, "Sys - X.zip", "", thumbnails + "/Sys%20-%20X.zip"},
      {action_ok_thumbnails_updater_download, "Sys - X.zip", "", thumbnails + "/Sys%20-%20X.zip"},
      {action_ok_download_url, "file.zip", "http://elsewhere.example/dir", "http://elsewhere.example/dir/file.zip"},
      {action_ok_ostrel_download, "update.tar", "", frontend + "update.tar"},
      {action_ok_update_assets, "", "", frontend + "assets.zip"},
      {action_ok_update_core_info_files, "", "", frontend + "info.zip"},
      {action_ok_update_overlays, "", "", frontend + "overlays.zip"},
      {action_ok_update_shaders_cg, "", "", frontend + "shaders_cg.zip"},
      {action_ok_update_shaders_glsl, "", "", frontend + "shaders_glsl.zip"},
      {action_ok_update_shaders_slang, "", "", frontend + "shaders_slang.zip"},
      {action_ok_update_databases, "", "", frontend + "database-kedb.zip"},
      {action_ok_update_cheats, "", "", frontend + "cheats.zip"},
      {action_ok_update_autoconfig_profiles, "", "", frontend + "autoconfig.zip"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.url);
      EXPECT_EQ(c.callback(c.path, c.label, 0, 0, 0), 0);
      EXPECT_TRUE(http_url_queued(c.url));
      task_queue_reset();
      ASSERT_TRUE(drain());
   }

   // Core content comes from the server the level's path names first.
   enter("deferred_core_content_list", "http://content.example/x;http://other.example/y");
   EXPECT_EQ(action_ok_core_content_download("game.zip", "", 0, 0, 0), 0);
   EXPECT_TRUE(http_url_queued("http://content.example/x/game.zip"));
}

TEST_F(menu_cbs_ok_download_test, names_that_would_leave_the_folder_and_cores_in_clear_are_refused_before_any_request)
{
   // Covers climbing out, absolute, drive and share paths. "a/../../x.dll.zip" goes down one level
   // and up two, "C:x.dll.zip" is relative to the current folder of drive C, and a colon after the
   // name would select an NTFS stream. "./" and "a//" stay inside the folder but are refused too,
   // as is the empty name.
   const char *names[] = {"../evil.dll.zip",
                          "a/../../x.dll.zip",
                          "./x.dll.zip",
                          "a//x.dll.zip",
                          "/abs.dll.zip",
                          "\\abs.dll.zip",
                          "C:x.dll.zip",
                          "C:\\x.dll.zip",
                          "\\\\srv\\share\\x.dll.zip",
                          "x.dll.zip:ads",
                          ""};
   for (const char *name : names)
   {
      SCOPED_TRACE(name);
      for (menu_ok_t callback : {action_ok_core_updater_download, action_ok_core_content_thumbnails})
      {
         // A refusal still returns 0, so the return value says nothing about it and the empty
         // queue is the real check.
         EXPECT_EQ(callback(name, "", 0, 0, 0), 0);
         EXPECT_FALSE(task_queue_find(any_task, NULL));
      }
   }
   // A name from a listing that reaches the completion all the same.
   deliver("cb_core_updater_download", "../evil.dll.zip", test_stored_zip({{"evil.dll", "x"}}));
   // From the cores folder, "../evil.dll.zip" resolves to the scratch directory itself, so that is
   // where a written file would show up.
   EXPECT_FALSE(exists("evil.dll.zip"));
   EXPECT_FALSE(exists("evil.dll"));

   // Cores only over https: an http server is refused, nothing asked.
   strlcpy(config_get_ptr()->paths.core_updater_buildbot_url, "http://cores.example/latest/", 255);
   EXPECT_EQ(action_ok_core_updater_download("x_kelora.dll.zip", "", 0, 0, 0), 0);
   EXPECT_FALSE(task_queue_find(any_task, NULL));
   // Neither the refused delivery above nor this refused request may even create the cores folder.
   EXPECT_FALSE(exists("cores"));
}

TEST_F(menu_cbs_ok_download_test, each_kind_lands_in_its_folder_extracted_and_the_archive_deleted)
{
   // Gives, for each kind, the folder its files must reach and the one command expected after
   // extraction. Cores have the core info loaded again and assets restart the drivers; the other
   // kinds send nothing.
   const struct
   {
      const char *kind;
      const char *folder;
      unsigned event; // 0: none
   } cases[] = {
      {"cb_core_content_download", "core_assets", 0},
      {"cb_core_thumbnails_download", "thumbnails", 0},
      {"cb_thumbnails_updater_download", "thumbnails", 0},
      {"cb_core_updater_download", "cores", EVENT_CMD_CORE_INFO_INIT},
      {"cb_update_assets", "assets", EVENT_CMD_REINIT},
      {"cb_update_autoconfig_profiles", "autoconfig", 0},
      {"cb_update_cheats", "cheats", 0},
      {"cb_update_core_info_files", "info", 0},
      {"cb_update_databases", "database", 0},
      {"cb_update_overlays", "overlays", 0},
      {"cb_update_shaders_cg", "shaders\\shaders_cg", 0},
      {"cb_update_shaders_glsl", "shaders\\shaders_glsl", 0},
      {nullptr, "shaders\\shaders_slang", 0}, // the kind after the glsl one
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.folder);
      menu_test_events events;
      // The name carries a subfolder to show that it applies to the archive alone: the archive's
      // place is sub\pack.zip, while its member is extracted to x\member.txt directly under the
      // kind's folder.
      struct menu_file_transfer *t = transfer(c.kind, "sub/pack.zip");
      // A null kind left the type at 0, so the value is set here from its neighbour in the enum.
      // This relies on the two labels staying next to each other.
      if (!c.kind)
         t->type = msg_label_enum("cb_update_shaders_glsl") + 1;
      // The member's text is the folder's own name, so a file extracted for a different folder
      // would not match when read back.
      menu_download_done_cb(NULL, body(test_stored_zip({{"x/member.txt", c.folder}})), t, NULL);
      ASSERT_TRUE(drain());
      std::string folder = std::string(c.folder) + "\\";
      EXPECT_EQ(read(folder + "x\\member.txt"), c.folder);
      EXPECT_FALSE(exists(folder + "sub\\pack.zip"));
      // Nothing may remain under the temporary name either, whether from the download or from the
      // extraction.
      EXPECT_FALSE(exists(folder + "sub\\pack.zip.tmp"));
      std::vector<unsigned> expected;
      // With event 0 the expected list stays empty, so an unwanted command fails the comparison
      // just as a missing one does.
      if (c.event)
         expected.push_back(c.event);
      EXPECT_EQ(events.codes(), expected);
   }

   // A file that is no archive stays as it came.
   deliver("cb_core_thumbnails_download", "Sys/Named_Boxarts/a b.png", "picture");
   // The subfolders did not exist before, so the completion has to make them. The space in the
   // name is kept as it is on disk.
   EXPECT_EQ(read("thumbnails\\Sys\\Named_Boxarts\\a b.png"), "picture");
}

TEST_F(menu_cbs_ok_download_test, core_content_is_extracted_only_when_asked_to)
{
   const std::string zip = test_stored_zip({{"data.bin", "content"}});
   config_get_ptr()->bools.core_updater_auto_extract_archive = false;
   deliver("cb_core_content_download", "game.zip", zip);
   // With the setting off the archive itself is the result, kept byte for byte.
   EXPECT_EQ(read("core_assets\\game.zip"), zip);
   EXPECT_FALSE(exists("core_assets\\data.bin"));

   config_get_ptr()->bools.core_updater_auto_extract_archive = true;
   // The archive left by the first delivery is still there, so this one also has to replace it
   // before extracting and deleting it.
   deliver("cb_core_content_download", "game.zip", zip);
   EXPECT_EQ(read("core_assets\\data.bin"), "content");
   EXPECT_FALSE(exists("core_assets\\game.zip"));

   // Cores are extracted whatever the setting says.
   config_get_ptr()->bools.core_updater_auto_extract_archive = false;
   menu_test_events events;
   deliver("cb_core_updater_download", "x_kelora.dll.zip", test_stored_zip({{"x_kelora.dll", "code"}}));
   EXPECT_EQ(read("cores\\x_kelora.dll"), "code");
   EXPECT_FALSE(exists("cores\\x_kelora.dll.zip"));
}

TEST_F(menu_cbs_ok_download_test, nothing_is_written_without_a_folder_or_for_a_kind_that_has_none)
{
   char cwd[MAX_PATH];
   GetCurrentDirectoryA(sizeof(cwd), cwd);
   // With an empty folder setting, a bare file name would be written relative to the current
   // directory. Moving that into the scratch directory makes such a stray file visible to the
   // checks below.
   ASSERT_TRUE(SetCurrentDirectoryA(dir.path.c_str()));
   config_get_ptr()->paths.kelora_info_path[0] = '\0';
   deliver("cb_update_core_info_files", "info.zip", test_stored_zip({{"a.info", "x"}}));
   // The next three kinds have no folder to write to: a system update, a plain URL download and
   // the zero kind.
   deliver("cb_ostrel_download", "update.tar", "system");
   deliver("cb_download_url", "file.bin", "x");
   deliver(nullptr, "file.bin", "x");
   // Restored before the checks, and needed for cleanup too, since Windows will not remove a
   // directory that is a process's current one.
   SetCurrentDirectoryA(cwd);
   EXPECT_FALSE(exists("info.zip"));
   EXPECT_FALSE(exists("a.info"));
   EXPECT_FALSE(exists("update.tar"));
   EXPECT_FALSE(exists("file.bin"));
   // This path starts at the drive's root, outside the scratch directory, so it has to be asked
   // for directly instead of through exists().
   EXPECT_EQ(GetFileAttributesA("\\storage\\.update\\update.tar"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(menu_cbs_ok_download_test, a_failed_or_refused_download_keeps_the_old_file)
{
   // Made by hand because the old archive is written here directly, without a delivery that would
   // create the folder.
   CreateDirectoryA(dir.file("info").c_str(), NULL);
   const std::string old_zip = test_stored_zip({{"a.info", "old"}});
   ASSERT_TRUE(test_write_file(dir.file("info\\info.zip"), old_zip));

   // A transfer that failed hands no data.
   menu_download_done_cb(NULL, NULL, transfer("cb_update_core_info_files", "info.zip"), "Download failed.");
   // The old archive must be neither replaced nor extracted and deleted when the transfer brings
   // an error instead of data.
   EXPECT_EQ(read("info\\info.zip"), old_zip);

   // The same archive already being extracted: nothing written.
   int extracted = 0;
   // Counts the finished extractions. The callback owns its result, so it frees the source path
   // first and then the record that holds it; the result may be null.
   auto done = [](struct task_record *, void *data, void *user, const char *) {
      ++*(int *)user;
      struct decompress_task_data *d = (struct decompress_task_data *)data;
      if (d)
         free(d->source_file);
      free(d);
   };
   const std::string path = dir.file("info\\info.zip");
   // This only queues the extraction. It stays pending until the drain further down, which is what
   // makes the delivery in between collide with it.
   ASSERT_TRUE(task_push_decompress(path.c_str(), dir.file("info").c_str(), NULL, NULL, NULL, done, &extracted, NULL));
   *log_verbosity_flag() = true;
   test_stderr_capture capture(dir.file("log.txt"));
   // Called directly and not through deliver(), whose drain would finish the pending extraction
   // before the untouched archive could be checked.
   menu_download_done_cb(NULL, body(test_stored_zip({{"a.info", "new"}})),
                         transfer("cb_update_core_info_files", "info.zip"), NULL);
   std::string logged = capture.finish();
   *log_verbosity_flag() = false;
   EXPECT_NE(logged.find("Download of 'info.zip' failed: Decompression already in progress."), std::string::npos)
      << logged;
   EXPECT_EQ(read("info\\info.zip"), old_zip);
   ASSERT_TRUE(drain());
   EXPECT_EQ(extracted, 1);
   // The pending extraction read the archive after the refused delivery, so finding "old" shows
   // that its source was not changed underneath it.
   EXPECT_EQ(read("info\\a.info"), "old");

   // A core whose checksum differs from the listing's is not written.
   const std::string core = test_stored_zip({{"x_kelora.dll", "code"}});
   char listing[128];
   // A listing line is a date, the CRC-32 in eight hex digits and the file name. Flipping the
   // lowest bit guarantees a checksum that differs from the real one.
   snprintf(listing, sizeof(listing), "2024-01-01 %08x x_kelora.dll.zip\n", test_crc32(core) ^ 1u);
   // Allocated with strdup because TearDown releases it with free.
   handle()->listing = strdup(listing);
   handle()->listing_len = strlen(listing);
   deliver("cb_core_updater_download", "x_kelora.dll.zip", core);
   EXPECT_FALSE(exists("cores\\x_kelora.dll"));
   EXPECT_FALSE(exists("cores\\x_kelora.dll.zip"));
   snprintf(listing, sizeof(listing), "2024-01-01 %08x x_kelora.dll.zip\n", test_crc32(core));
   // The new line fits the old allocation and listing_len stays right, because %08x of a 32-bit
   // value always prints eight digits.
   strcpy(handle()->listing, listing);
   deliver("cb_core_updater_download", "x_kelora.dll.zip", core);
   EXPECT_EQ(read("cores\\x_kelora.dll"), "code");
}

TEST_F(menu_cbs_ok_download_test, the_library_of_a_loaded_core_is_not_replaced)
{
   CreateDirectoryA(dir.file("cores").c_str(), NULL);
   const std::string library = dir.file("cores\\test_core.dll");
   // A real library is copied because LoadLibraryA would reject made-up bytes. The replacement can
   // be plain text, since it is never loaded.
   ASSERT_TRUE(CopyFileA(test_core_library_path("test_core.dll").c_str(), library.c_str(), FALSE));
   const std::string original = test_read_file(library);
   // Loaded by its path inside the cores folder, so the module in use is the very file the
   // download would overwrite.
   HMODULE loaded = LoadLibraryA(library.c_str());
   ASSERT_NE(loaded, nullptr);
   deliver("cb_core_updater_download", "test_core.dll.zip", test_stored_zip({{"test_core.dll", "new code"}}));
   // Unloaded before the checks, so a failed check cannot leave the library loaded and block the
   // second delivery.
   FreeLibrary(loaded);
   EXPECT_EQ(test_read_file(library), original);
   // A refused core leaves no archive behind either.
   EXPECT_FALSE(exists("cores\\test_core.dll.zip"));

   // Not loaded any more: it is replaced.
   deliver("cb_core_updater_download", "test_core.dll.zip", test_stored_zip({{"test_core.dll", "new code"}}));
   EXPECT_EQ(test_read_file(library), "new code");
}

TEST_F(menu_cbs_ok_download_test, the_completions_free_what_they_are_handed)
{
   // Opened before the bodies and records are allocated, so that they are included in its count.
   menu_test_alloc_scope scope;
   // The calls cover a kind without a folder, a failed transfer without data, a body without a
   // record, a failed extraction without a result, and a finished extraction whose archive does
   // not exist.
   menu_download_done_cb(NULL, body("x"), transfer(nullptr, "x"), NULL);
   menu_download_done_cb(NULL, NULL, transfer("cb_update_assets", "assets.zip"), "failed");
   menu_download_done_cb(NULL, body("x"), NULL, NULL);
   menu_decompress_done_cb(NULL, NULL, NULL, "failed");
   struct decompress_task_data *extracted = (struct decompress_task_data *)calloc(1, sizeof(*extracted));
   // Eight bytes hold the seven characters of "gone.7z" and the terminator.
   extracted->source_file = (char *)malloc(8);
   strcpy(extracted->source_file, "gone.7z");
   menu_decompress_done_cb(NULL, extracted, NULL, NULL);
   EXPECT_EQ(scope.live(), 0u);
   EXPECT_EQ(scope.foreign_frees(), 0u);
}

TEST_F(menu_cbs_ok_download_test, the_url_download_asks_for_the_listing_of_its_address)
{
   menu_test_events events;
   // The record's path holds the address that was entered, and the request is that address with
   // "/.index" added. The queued transfer is left for TearDown to cancel.
   menu_download_url_done_cb(NULL, body("x"), transfer("cb_download_url", "http://elsewhere.example/dir"), NULL);
   EXPECT_TRUE(http_url_queued("http://elsewhere.example/dir/.index"));
   EXPECT_EQ(events.codes(), std::vector<unsigned>({EVENT_CMD_NETWORK_INIT}));
}

} // namespace
