#include "tasks/task_http.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/http_test_server.h"
#include "../support/test_support.h"
#include "network/net_http.h"
#include "task_test_support.h"

namespace
{
// What each callback heard.
struct heard
{
   bool called = false;
   bool had_data = false;
   std::string body;
   std::string error;
};

void record(struct task_record *, void *task_data, void *user_data, const char *error)
{
   heard *h = (heard *)user_data;
   struct http_transfer_data *data = (struct http_transfer_data *)task_data;
   h->called = true;
   h->had_data = data != NULL;
   if (data)
      h->body.assign(data->data ? data->data : "", data->len);
   h->error = error ? error : "";
   if (data)
      free(data->data);
   free(data);
}

struct task_record *push(const std::string &url, heard *h)
{
   return task_push_http_transfer(http_connection_new(url.c_str(), "GET", NULL), url.c_str(), true, "test", record, h);
}

class task_http : public ::testing::Test
{
protected:
   void SetUp() override
   {
      task_queue_init(false, NULL);
   }
   void TearDown() override
   {
      task_queue_deinit();
   }
   test_scratch_dir dir;
   test_http_server server;
};
} // namespace

TEST_F(task_http, a_download_hands_its_body_and_failures_their_texts)
{
   std::string bytes;
   for (int i = 0; i < 70000; i++)
      bytes += (char)('a' + i % 26);
   ASSERT_TRUE(test_write_file(dir.file("file.txt"), bytes));
   ASSERT_TRUE(test_write_file(dir.file("empty.txt"), ""));
   ASSERT_TRUE(server.start(dir)) << server.error;
   heard file, empty, missing, refused, secure;
   ASSERT_NE(push(server.url("file.txt"), &file), nullptr);
   ASSERT_NE(push(server.url("empty.txt"), &empty), nullptr);
   ASSERT_NE(push(server.url("missing.txt"), &missing), nullptr);
   int port = test_http_unused_port();
   ASSERT_NE(push("http://127.0.0.1:" + std::to_string(port) + "/x", &refused), nullptr);
   ASSERT_NE(push("https://127.0.0.1:" + std::to_string(port) + "/x", &secure), nullptr);
   ASSERT_TRUE(run_queue_until(
      [&] { return file.called && empty.called && missing.called && refused.called && secure.called; }));

   EXPECT_TRUE(file.had_data);
   EXPECT_EQ(file.error, "");
   EXPECT_TRUE(file.body == bytes) << file.body.size();
   EXPECT_TRUE(empty.had_data);
   EXPECT_EQ(empty.body, "");
   EXPECT_FALSE(missing.had_data);
   EXPECT_EQ(missing.error, "Download failed.");
   EXPECT_FALSE(refused.had_data);
   EXPECT_EQ(refused.error, "Internal error.");
   EXPECT_EQ(secure.error, "Internal error.");
}

TEST_F(task_http, a_url_is_fetched_once_at_a_time_and_a_cancelled_one_ends)
{
   // A server that answers nothing keeps the first download running.
   ASSERT_TRUE(server.start(dir, "import socket, time\n"
                                 "s = socket.socket()\n"
                                 "s.bind(('127.0.0.1', 0))\n"
                                 "s.listen(4)\n"
                                 "print('port', s.getsockname()[1], flush=True)\n"
                                 "time.sleep(600)\n"))
      << server.error;
   heard first, second;
   std::string url = server.url("slow");
   struct task_record *task = push(url, &first);
   ASSERT_NE(task, nullptr);
   for (int i = 0; i < 5; i++)
      task_queue_check();
   EXPECT_FALSE(first.called);
   EXPECT_EQ(push(url, &second), nullptr);
   task_queue_cancel(task);
   ASSERT_TRUE(run_queue_until([&] { return first.called; }));
   EXPECT_EQ(first.error, "Task cancelled.");
   EXPECT_FALSE(first.had_data);
   EXPECT_FALSE(second.called);
}
