#include <gtest/gtest.h>

#include <stdint.h>

#include "network/netplay/netplay_session.h"

namespace
{
// A slot is ready for the frame it holds, is taken for a new frame only
// once its own is final (before other), and keeps its memory when reset.
TEST(netplay_frames, slots_are_prepared_only_when_final)
{
   struct
   {
      bool used;
      uint32_t held, other, asked;
      bool ready;
   } cases[] = {
      {false, 0, 10, 12, true},                           // unused
      {true, 12, 10, 12, true},                           // already holds it
      {true, 10, 10, 12, false},                          // holds other itself: may still be replayed
      {true, 11, 10, 12, false}, {true, 9, 10, 12, true}, // final
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.used << " " << c.held << " " << c.other << " " << c.asked);
      struct netplay_session session = {};
      struct netplay_delta_frame slot = {};
      session.other.frame = c.other;
      slot.used = c.used;
      slot.frame = c.held;
      slot.crc = 77;
      slot.have_local = true;
      slot.have_real[3] = true;
      uint8_t state[4] = {1, 2, 3, 4};
      slot.state = state;
      struct netplay_input_entry *entry = netplay_input_entry_get(&slot.real[2], 1, 1, false, false);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(netplay_frame_slot_prepare(&session, &slot, c.asked), c.ready);
      if (c.ready && c.held != c.asked)
      {
         EXPECT_TRUE(slot.used);
         EXPECT_EQ(slot.frame, c.asked);
         EXPECT_EQ(slot.crc, 0u);
         EXPECT_FALSE(slot.have_local);
         EXPECT_FALSE(slot.have_real[3]);
         EXPECT_EQ(slot.real[2], entry) << "the entry is kept";
         EXPECT_FALSE(entry->used);
         EXPECT_EQ(state[3], 4) << "the state buffer keeps its contents";
      }
      else
         EXPECT_TRUE(entry->used);
      netplay_input_list_free(&slot.real[2]);
   }
}

TEST(netplay_frames, input_entries_are_found_reused_or_appended)
{
   struct netplay_input_entry *head = NULL;
   struct netplay_input_entry *a = netplay_input_entry_get(&head, 1, 3, false, false);
   ASSERT_NE(a, nullptr);
   a->words[0] = 9;
   EXPECT_EQ(netplay_input_entry_get(&head, 1, 3, false, false), a) << "found";
   EXPECT_EQ(netplay_input_entry_get(&head, 1, 3, true, false), nullptr) << "must create: none, nothing appended";
   EXPECT_EQ(head->next, nullptr);
   EXPECT_EQ(netplay_input_entry_get(&head, 1, 2, false, false), nullptr) << "of another size";
   EXPECT_EQ(netplay_input_entry_get(&head, 2, 3, false, true), nullptr) << "must not create";
   EXPECT_EQ(head->next, nullptr);
   struct netplay_input_entry *b = netplay_input_entry_get(&head, 2, 3, false, false);
   ASSERT_NE(b, nullptr);
   EXPECT_EQ(head->next, b) << "appended";
   EXPECT_EQ(b->client, 2u);
   // A free entry of the size is taken over and zeroed.
   a->used = false;
   struct netplay_input_entry *c = netplay_input_entry_get(&head, 5, 3, false, false);
   EXPECT_EQ(c, a);
   EXPECT_EQ(c->client, 5u);
   EXPECT_EQ(c->words[0], 0u);
   EXPECT_TRUE(c->used);
   // Of another size it is passed by.
   a->used = false;
   struct netplay_input_entry *d = netplay_input_entry_get(&head, 6, 1, false, false);
   EXPECT_NE(d, a);
   EXPECT_EQ(b->next, d);
   netplay_input_list_free(&head);
   EXPECT_EQ(head, nullptr);
}
} // namespace
