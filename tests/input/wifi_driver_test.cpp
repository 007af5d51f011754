#include "input/wifi_driver.h"

#include <gtest/gtest.h>

#include "input/input_front.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/queues/task_queue.h"

namespace
{
int completions = 0;
long names_found = -1;

void scan_done(struct task_record *, void *task_data, void *, const char *)
{
   completions++;
   struct string_list *names = (struct string_list *)task_data;
   names_found = names ? (long)names->size : -1;
   string_list_free(names);
}

TEST(wifi_driver, a_scan_hands_the_names_found_to_its_completion_and_blocks_a_second)
{
   task_queue_init(false, nullptr);
   completions = 0;
   names_found = -1;
   ASSERT_TRUE(task_push_wifi_scan(scan_done));
   // A scan is a blocking task: one at a time.
   EXPECT_FALSE(task_push_wifi_scan(scan_done));
   task_queue_wait(nullptr, nullptr);
   EXPECT_EQ(completions, 1);
   // Without a driver nothing is found, but the list still comes.
   EXPECT_EQ(names_found, 0);
   task_queue_deinit();
}
} // namespace
