/*
 * Runs a Wi-Fi scan through the task queue and checks what its completion receives, then checks
 * the driver's control requests. The queue calls plain functions, so scan_done and keep_message
 * leave their findings in globals that the test reads once the queue has been waited for.
 */
#include "input/wifi_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input_front.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/queues/task_queue.h"

namespace
{
int completions = 0;
// -1 means no list arrived, which differs from 0, an empty list.
long names_found = -1;
int progress_at_end = -1;
std::string title_at_end;
std::vector<std::string> messages;

// Progress and title are copied here, while the task is at hand. The name list belongs to the
// completion, which frees it after taking its size.
void scan_done(struct task_record *task, void *task_data, void *, const char *)
{
   completions++;
   progress_at_end = task->progress;
   title_at_end = task->title ? task->title : "";
   struct string_list *names = (struct string_list *)task_data;
   names_found = names ? (long)names->size : -1;
   string_list_free(names);
}

void keep_message(struct task_record *, const char *text, unsigned, unsigned, bool)
{
   messages.push_back(text);
}

TEST(wifi_driver, a_scan_hands_the_names_found_to_its_completion_and_blocks_a_second)
{
   // The main-thread queue and the one with a worker alike.
   for (bool threaded : {false, true})
   {
      task_queue_init(threaded, keep_message);
      // The globals outlive a round, so they are cleared to keep the first queue's results from
      // passing for the second's.
      completions = 0;
      names_found = -1;
      progress_at_end = -1;
      messages.clear();
      ASSERT_TRUE(task_push_wifi_scan(scan_done));
      // A scan is a blocking task: one at a time.
      EXPECT_FALSE(task_push_wifi_scan(scan_done));
      task_queue_wait(nullptr, nullptr);
      // One completion also shows that the refused second scan never called back.
      EXPECT_EQ(completions, 1) << threaded;
      // Without a driver nothing is found, but the list still comes.
      EXPECT_EQ(names_found, 0);
      EXPECT_EQ(progress_at_end, 100);
      EXPECT_EQ(title_at_end, "Wi-Fi scan complete.");
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages.back(), "100%: Wi-Fi scan complete.");
      task_queue_deinit();
   }
}

TEST(wifi_driver, requests_set_and_clear_their_own_flag)
{
   // Each row holds the request that sets a flag, the one that clears it and the one that reads
   // it.
   struct
   {
      enum wifi_driver_ctl_state set, clear, get;
   } rows[] = {
      {WIFI_CTL_SET_OWN_DRIVER, WIFI_CTL_UNSET_OWN_DRIVER, WIFI_CTL_OWNS_DRIVER},
      {WIFI_CTL_SET_ACTIVE, WIFI_CTL_UNSET_ACTIVE, WIFI_CTL_IS_ACTIVE},
   };
   for (const auto &row : rows)
   {
      // Starting from a reset, the flag reads false first, so the true that follows must come from
      // the set request.
      wifi_driver_ctl(WIFI_CTL_RESET, NULL);
      EXPECT_FALSE(wifi_driver_ctl(row.get, NULL));
      wifi_driver_ctl(row.set, NULL);
      EXPECT_TRUE(wifi_driver_ctl(row.get, NULL));
      wifi_driver_ctl(row.clear, NULL);
      EXPECT_FALSE(wifi_driver_ctl(row.get, NULL));
   }
   // The null driver starts an instance; nothing allows wifi to start.
   wifi_driver_ctl(WIFI_CTL_FIND_DRIVER, NULL);
   EXPECT_TRUE(wifi_driver_ctl(WIFI_CTL_INIT, NULL));
   EXPECT_FALSE(wifi_driver_ctl(WIFI_CTL_START, NULL));
   // Leaves no instance or flag behind for a later test in the same process.
   wifi_driver_ctl(WIFI_CTL_DEINIT, NULL);
   wifi_driver_ctl(WIFI_CTL_RESET, NULL);
}
} // namespace
