/*
 * Checks the message queue by pulling once per frame and noting the text shown. Messages sit in a
 * heap ordered by priority, and each pull uses up one frame of the top message's duration and
 * removes it on the last. The text of the removed message is kept as last_text, so the pointer a
 * pull returns stays readable until the next removal.
 */
#include "kelora-common/queues/message_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Pulls n frames and returns what each showed ("-" for nothing).
static std::vector<std::string> pull_frames(msg_queue *queue, int n)
{
   std::vector<std::string> shown;
   for (int i = 0; i < n; i++)
   {
      // The text is copied at once, because a later pull may end the life of the pointer.
      const char *text = msg_queue_pull(queue);
      shown.push_back(text ? text : "-");
   }
   return shown;
}

TEST(message_queue, message_shows_for_its_duration_then_once_more_as_last_text)
{
   msg_queue *queue = msg_queue_new(8);
   ASSERT_NE(queue, nullptr);
   // Slot 0 is unused and the root is slot 1, so 8 messages need 9 slots and an empty queue has
   // next at 1.
   EXPECT_EQ(queue->capacity, 9u);
   EXPECT_EQ(queue->next, 1u);
   ASSERT_TRUE(msg_queue_push(queue, "saved", 1, 3));
   ASSERT_TRUE(msg_queue_push(queue, "after", 0, 1));
   // Three frames of duration; the third is its last and comes as last text.
   EXPECT_EQ(pull_frames(queue, 5), std::vector<std::string>({"saved", "saved", "saved", "after", "-"}));
   EXPECT_STREQ(queue->last_text, "after");
   msg_queue_free(queue);
}

TEST(message_queue, expired_text_stays_valid_until_the_next_removal)
{
   msg_queue *queue = msg_queue_new(8);
   ASSERT_TRUE(msg_queue_push(queue, "one", 1, 1));
   ASSERT_TRUE(msg_queue_push(queue, "two", 1, 1));
   // With a duration of 1 this pull already removes the message, so first points at the text kept
   // as last_text.
   const char *first = msg_queue_pull(queue);
   ASSERT_NE(first, nullptr);
   EXPECT_STREQ(first, "one");
   ASSERT_TRUE(msg_queue_push(queue, "three", 0, 5));
   EXPECT_STREQ(first, "one") << "a push does not remove anything";
   EXPECT_STREQ(msg_queue_pull(queue), "two");
   msg_queue_free(queue);
}

TEST(message_queue, higher_priority_first_and_equal_priorities_in_heap_order)
{
   struct
   {
      std::vector<std::pair<const char *, uint32_t>> pushes;
      std::vector<std::string> shown;
   } cases[] = {
      {{{"p1", 1}, {"p3", 3}, {"p2", 2}}, {"p3", "p2", "p1", "-"}},
      // Equal priorities do not come out first-in first-out: once the root
      // goes, the last slot moves up. Pinned so that it changes only on purpose.
      {{{"A", 5}, {"B", 5}, {"C", 5}}, {"A", "C", "B", "-"}},
      {{{"low", 0}, {"high", 9}, {"mid", 4}, {"mid2", 4}, {"top", 10}}, {"top", "high", "mid2", "mid", "low", "-"}},
   };
   for (const auto &c : cases)
   {
      msg_queue *queue = msg_queue_new(8);
      // Every duration is 1, so each pull removes one message and the frames show the order of
      // removal. With A, B, C in slots 1 to 3, C moves to the root after A and stays there, as B
      // is not higher.
      for (const auto &push : c.pushes)
         ASSERT_TRUE(msg_queue_push(queue, push.first, push.second, 1));
      EXPECT_EQ(pull_frames(queue, (int)c.shown.size()), c.shown);
      msg_queue_free(queue);
   }
}

TEST(message_queue, ninth_message_is_not_queued)
{
   msg_queue *queue = msg_queue_new(8);
   for (int i = 0; i < 8; i++)
      EXPECT_TRUE(msg_queue_push(queue, std::to_string(i).c_str(), 1, 1));
   // Even priority 100 does not push out a waiting message when the queue is full.
   EXPECT_FALSE(msg_queue_push(queue, "ninth", 100, 1));
   std::vector<std::string> shown = pull_frames(queue, 9);
   EXPECT_EQ(shown.back(), "-");
   for (const std::string &s : shown)
      EXPECT_NE(s, "ninth");
   msg_queue_free(queue);
}

TEST(message_queue, duration_zero_stays_until_cleared_without_counting_down)
{
   msg_queue *queue = msg_queue_new(8);
   ASSERT_TRUE(msg_queue_push(queue, "forever", 2, 0));
   for (int i = 0; i < 1000; i++)
      ASSERT_STREQ(msg_queue_pull(queue), "forever");
   // Still 0 after 1000 pulls: zero marks a message without end, and counting it down would make
   // it negative.
   EXPECT_EQ(queue->elements[1]->duration, 0);

   // A duration beyond the signed range is clamped, not made negative.
   ASSERT_TRUE(msg_queue_push(queue, "long", 1, 0xFFFFFFFFu));
   // The lower priority keeps this message in slot 2, below the endless one.
   EXPECT_GT(queue->elements[2]->duration, 0);

   msg_queue_clear(queue);
   EXPECT_EQ(msg_queue_pull(queue), nullptr);
   EXPECT_EQ(queue->last_text, nullptr);
   EXPECT_EQ(queue->next, 1u);
   msg_queue_free(queue);
}

TEST(message_queue, null_queue_and_null_text)
{
   EXPECT_EQ(msg_queue_pull(nullptr), nullptr);
   msg_queue_clear(nullptr);
   msg_queue_free(nullptr);
   EXPECT_FALSE(msg_queue_push(nullptr, "x", 1, 1));

   msg_queue *queue = msg_queue_new(2);
   // A message without text still takes a slot and lasts its 2 frames, so a null from pull does
   // not prove that the queue is empty; next goes back to 1 only after the second pull.
   ASSERT_TRUE(msg_queue_push(queue, nullptr, 1, 2));
   EXPECT_EQ(msg_queue_pull(queue), nullptr);
   EXPECT_EQ(queue->next, 2u);
   EXPECT_EQ(msg_queue_pull(queue), nullptr);
   EXPECT_EQ(queue->next, 1u);
   msg_queue_free(queue);
}
