/*
 * Runs HTTP download tasks against local test servers, once with the queue on the main thread and
 * once with a worker thread. The fixture starts the queue before a test and ends it afterwards;
 * push hands a heard to the task as user data, and record fills it when the task ends. Tests pump
 * the queue until the called flags are set, which also keeps those locals alive for as long as a
 * task may write to them. Progress and the silence limit are observed by putting a fake display
 * server and a fake clock in place of the real ones.
 */
#include "tasks/task_http.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../support/http_test_server.h"
#include "../support/test_support.h"
#include "gfx/video_driver.h"
#include "gfx/video_front_state.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "menu/menu_listing.h"
#include "network/net_http.h"
#include "task_test_support.h"

namespace
{
// What each callback heard.
struct heard
{
   bool called = false;
   // Kept apart from had_buffer because a record can arrive whose buffer is null.
   bool had_data = false;
   bool had_buffer = false;
   std::string body;
   std::string error;
};

// Takes over task_data: the body is copied, then the buffer and the record are freed. Both may be
// null, which free accepts.
void record(struct task_record *, void *task_data, void *user_data, const char *error)
{
   heard *h = (heard *)user_data;
   struct http_transfer_data *data = (struct http_transfer_data *)task_data;
   h->called = true;
   h->had_data = data != NULL;
   if (data)
   {
      h->had_buffer = data->data != NULL;
      // This relies on len being 0 whenever the buffer is null, since the empty string standing in
      // for it has no more to read.
      h->body.assign(data->data ? data->data : "", data->len);
      free(data->data);
   }
   h->error = error ? error : "";
   free(data);
}

// Passes false as the last argument because h is not a menu_file_transfer. Returns null when the
// task is refused, and then h is never written.
struct task_record *push(const std::string &url, heard *h, bool mute = true)
{
   return task_push_http_transfer(http_connection_new(url.c_str(), "GET", NULL), url.c_str(), mute, "test", record, h,
                                  false);
}

// A display server that notes the taskbar progress it is given.
std::vector<std::pair<int, bool>> taskbar;
// Only the address counts: the test checks that the driver is handed this very pointer.
int taskbar_owner;
void *taskbar_data;
// Keeps the calls in order, so a test can check how progress moved and that the finished flag came
// last.
bool taskbar_progress(void *data, int progress, bool finished)
{
   taskbar_data = data;
   taskbar.emplace_back(progress, finished);
   return true;
}
const struct display_server_driver taskbar_server = {.set_window_progress = taskbar_progress, .ident = "taskbar"};

// Atomic because the worker thread may read the clock while the test moves it on.
std::atomic<uint64_t> fake_now_usec;
uint64_t fake_clock(void)
{
   return fake_now_usec.load();
}

// Every case with the main-thread queue and with the worker thread.
class task_http : public ::testing::TestWithParam<bool>
{
protected:
   void SetUp() override
   {
      task_queue_init(GetParam(), NULL);
   }
   void TearDown() override
   {
      task_queue_deinit();
   }
   // Declared before server and so destroyed after it.
   test_scratch_dir dir;
   test_http_server server;
};
} // namespace

// Eight transfers run side by side, so each outcome must reach its own heard and no other.
TEST_P(task_http, a_download_hands_its_body_and_failures_their_texts)
{
   std::string bytes;
   // No power of two is a multiple of 26, so a lost or swapped block of such a size would shift
   // the letters and show in the comparison.
   for (int i = 0; i < 70000; i++)
      bytes += (char)('a' + i % 26);
   ASSERT_TRUE(test_write_file(dir.file("file.txt"), bytes));
   ASSERT_TRUE(server.start_table(dir, "", dir.path)) << server.error;
   // The folders outlive the servers, whose end stops them from there.
   test_scratch_dir tls_dir, refused_dir;
   test_http_server tls_server, refused_server;
   ASSERT_TRUE(tls_server.start_table(tls_dir, "localhost", dir.path)) << tls_server.error;
   ASSERT_TRUE(refused_server.start_table(refused_dir, "self-signed")) << refused_server.error;
   // Nothing listens on this port, so connections to it fail; 0 means that no port was found.
   int port = test_http_unused_port();
   ASSERT_NE(port, 0);
   heard file, secure_file, empty, missing, no_server, no_tls_server, refused, bad_url;
   ASSERT_NE(push(server.url("file/file.txt"), &file), nullptr);
   ASSERT_NE(push(tls_server.url("file/file.txt"), &secure_file), nullptr);
   ASSERT_NE(push(server.url("whole/empty"), &empty), nullptr);
   ASSERT_NE(push(server.url("whole/not-found-1.0"), &missing), nullptr);
   ASSERT_NE(push("http://127.0.0.1:" + std::to_string(port) + "/x", &no_server), nullptr);
   ASSERT_NE(push("https://localhost:" + std::to_string(port) + "/x", &no_tls_server), nullptr);
   ASSERT_NE(push(refused_server.url("whole/sized"), &refused), nullptr);
   // There is no path after the port. The push still gives a task, and the refusal shows only in
   // what the callback hears.
   ASSERT_NE(push("http://127.0.0.1:" + std::to_string(port), &bad_url), nullptr);
   ASSERT_TRUE(run_queue_until([&] {
      return file.called && secure_file.called && empty.called && missing.called && no_server.called &&
             no_tls_server.called && refused.called && bad_url.called;
   }));

   EXPECT_EQ(file.error, "");
   // Compared inside EXPECT_TRUE so that a failure prints the size and not 70000 bytes.
   EXPECT_TRUE(file.body == bytes) << file.body.size();
   EXPECT_EQ(secure_file.error, "");
   EXPECT_TRUE(secure_file.body == bytes) << secure_file.body.size();
   // An empty body: a record, but no buffer.
   EXPECT_TRUE(empty.had_data);
   EXPECT_FALSE(empty.had_buffer);
   EXPECT_EQ(empty.error, "");
   EXPECT_FALSE(missing.had_data);
   // A server that answers with an error gives this text; one that cannot be reached, or whose
   // certificate is not accepted, gives "Internal error."
   EXPECT_EQ(missing.error, "Download failed.");
   EXPECT_FALSE(no_server.had_data);
   EXPECT_EQ(no_server.error, "Internal error.");
   EXPECT_EQ(no_tls_server.error, "Internal error.");
   EXPECT_EQ(refused.error, "Internal error.");
   EXPECT_FALSE(refused.had_data);
   // A URL the client refuses ends with neither data nor error.
   EXPECT_FALSE(bad_url.had_data);
   EXPECT_EQ(bad_url.error, "");
}

TEST_P(task_http, a_url_is_fetched_once_at_a_time_its_query_never_logged_and_a_cancel_closes_it)
{
   ASSERT_TRUE(server.start_table(dir)) << server.error;
   // The server takes the request and then stays silent, which keeps the first task running while
   // the second push is tried.
   std::string url = server.url("whole/silence-before-status?r=award&t=secret-token");
   heard first, second, third;
   struct task_record *task = push(url, &first);
   ASSERT_NE(task, nullptr);
   const ULONGLONG deadline = GetTickCount64() + 10000;
   // The main-thread queue moves only inside task_queue_check, so the wait has to pump it. The
   // deadline is in real time and ends the loop if the request never arrives.
   while (server.log().find("request GET") == std::string::npos && GetTickCount64() < deadline)
      task_queue_check();
   ASSERT_NE(server.log().find("request GET"), std::string::npos) << server.log();
   EXPECT_FALSE(first.called);

   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   // Wraps only the second push, so the log examined is that of the refusal.
   test_stderr_capture capture(dir.file("stderr.txt"));
   EXPECT_EQ(push(url, &second), nullptr);
   std::string log = capture.finish();
   *log_verbosity_flag() = verbose;
   EXPECT_NE(
      log.find("[INFO] [http] '" + server.url("whole/silence-before-status") + "' is already being downloaded.\n"),
      std::string::npos)
      << log;
   // The query holds "secret-token", so finding any part of it here means that it was logged.
   EXPECT_EQ(log.find("secret"), std::string::npos) << log;

   task_queue_cancel(task);
   ASSERT_TRUE(run_queue_until([&] { return first.called; }));
   EXPECT_EQ(first.error, "Task cancelled.");
   EXPECT_FALSE(first.had_data);
   // A refused push does not run its callback.
   EXPECT_FALSE(second.called);
   // The server sees the connection go.
   while (server.log().find("client closed") == std::string::npos && GetTickCount64() < deadline + 10000)
      Sleep(20);
   EXPECT_NE(server.log().find("client closed"), std::string::npos) << server.log();

   // Once the first is gone, the same URL is taken again.
   struct task_record *again = push(url, &third);
   ASSERT_NE(again, nullptr);
   task_queue_cancel(again);
   // third is a local, so its callback has to run before the test returns.
   ASSERT_TRUE(run_queue_until([&] { return third.called; }));
}

TEST_P(task_http, titles_name_a_download_record_s_path_or_the_url_without_its_query)
{
   // No server is needed: the titles are set when the tasks are pushed, and how the transfers end
   // does not matter.
   int port = test_http_unused_port();
   std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
   struct menu_file_transfer listing = {}, core = {};
   strlcpy(listing.path, (base + "cores/.index-dirs").c_str(), sizeof(listing.path));
   strlcpy(core.path, (base + "cores/a_kelora.dll.zip?mirror=2").c_str(), sizeof(core.path));
   // A caller's own record, which is not a download record.
   struct
   {
      uint32_t id;
      char text[8];
   } own = {7, "badge"};
   // With is_download set the title comes from the record's path, not from the URL: "listing" has
   // nothing of an index in its URL but its path ends in .index-dirs. Otherwise the URL decides,
   // cut at the question mark.
   const struct
   {
      std::string url;
      void *user_data;
      bool is_download;
      std::string title;
   } cases[] = {
      {base + "dorequest.php?r=login&p=secret", NULL, false, "Downloading '" + base + "dorequest.php'"},
      {base + "award?t=token", &own, false, "Downloading '" + base + "award'"},
      {base + "x.index-extended", NULL, false, "Downloading index"},
      {base + "listing", &listing, true, "Downloading index"},
      {base + "core", &core, true, "Downloading '" + base + "cores/a_kelora.dll.zip'"},
   };
   for (const auto &c : cases)
   {
      struct task_record *task = task_push_http_transfer(http_connection_new(c.url.c_str(), "GET", NULL), c.url.c_str(),
                                                         true, "test", NULL, c.user_data, c.is_download);
      ASSERT_NE(task, nullptr) << c.url;
      EXPECT_EQ(task->title, c.title) << c.url;
      EXPECT_EQ(task->user_data, c.user_data);
   }
   // The tasks hold pointers to listing, core and own, so they must end before those locals do.
   task_queue_wait(NULL, NULL);
}

// Compares a body whose length is announced with a chunked one, whose length is not known before
// its end.
TEST_P(task_http, progress_reaches_the_taskbar_through_the_display_server)
{
   ASSERT_TRUE(server.start_table(dir)) << server.error;
   struct video_front_state *video = video_front_state_ptr();
   // The video state is shared by the whole process, so the driver and its data are kept here and
   // put back at the end.
   const struct display_server_driver *saved = video->display_server;
   void *saved_data = video->display_server_instance;
   video->display_server = &taskbar_server;
   video->display_server_instance = &taskbar_owner;
   for (const char *path : {"bytes/sized-64", "bytes/chunked"})
   {
      SCOPED_TRACE(path);
      taskbar.clear();
      heard h;
      ASSERT_NE(push(server.url(path), &h, false), nullptr);
      ASSERT_TRUE(run_queue_until([&] { return h.called; }));
      EXPECT_EQ(h.error, "");
      ASSERT_GE(taskbar.size(), 3u);
      EXPECT_EQ(taskbar_data, &taskbar_owner);
      // Finished once, at the end.
      for (size_t i = 0; i + 1 < taskbar.size(); i++)
         EXPECT_FALSE(taskbar[i].second) << i;
      EXPECT_TRUE(taskbar.back().second);
      bool sized = std::string(path) == "bytes/sized-64";
      // Starting at -1 lets the indeterminate value pass as the first progress.
      int last = -1;
      bool counted = false;
      for (const auto &[progress, finished] : taskbar)
      {
         if (sized)
         {
            // Indeterminate until the length is known, then 0 to 100 up.
            EXPECT_GE(progress, last);
            EXPECT_LE(progress, 100);
            // Needs at least one value strictly between the ends: -1, 0, 50, 100 sets it at 50,
            // while a jump from 0 to 100 would not.
            counted |= progress > 0 && progress < 100;
            last = progress;
         }
         else
            EXPECT_EQ(progress, -1);
      }
      // The sized download must have shown a value in between, and the chunked one must not.
      EXPECT_EQ(counted, sized);
   }
   video->display_server = saved;
   video->display_server_instance = saved_data;
}

TEST_P(task_http, a_server_silent_for_30_s_of_the_clock_fails_the_download)
{
   ASSERT_TRUE(server.start_table(dir)) << server.error;
   // Set before the clock is installed, so the client's first reading is already this value.
   fake_now_usec = 1000000;
   http_set_clock(fake_clock);
   heard h;
   ASSERT_NE(push(server.url("whole/silence"), &h), nullptr);
   const ULONGLONG deadline = GetTickCount64() + 10000;
   while (server.log().find("request GET") == std::string::npos && GetTickCount64() < deadline)
      task_queue_check();
   // Real time passes here while the fake clock stands still, so a download that failed now would
   // be measuring by some other clock.
   for (int i = 0; i < 200; i++)
   {
      task_queue_check();
      Sleep(1);
   }
   EXPECT_FALSE(h.called);
   // Moves on by exactly the limit, so reaching it must be enough to fail.
   fake_now_usec += HTTP_SILENCE_LIMIT_USEC;
   ASSERT_TRUE(run_queue_until([&] { return h.called; }));
   // Gives the client its own clock back, once the callback has shown that the transfer is over.
   http_set_clock(NULL);
   EXPECT_EQ(h.error, "Download failed.");
   EXPECT_FALSE(h.had_data);
}

INSTANTIATE_TEST_SUITE_P(queues, task_http, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                            // googletest takes only letters, digits and underscores in these
                            // names, hence the underscore in main_thread.
                            return std::string(info.param ? "threaded" : "main_thread");
                         });
