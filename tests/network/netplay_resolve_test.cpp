#include "network/netplay/netplay_resolve.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "network/netplay/netplay.h"
#include "network/netplay/netplay_frame.h"
#include "network/netplay/netplay_handshake.h"
#include "network/netplay/netplay_platform.h"
#include "network/netplay/netplay_state.h"
#include "run/run_state.h"
#include "tests/network/netplay_test_support.h"

namespace
{
// A core whose state is its frame count and a running fold of ports 0 and
// 1's joypad masks, in that order, so that any input given to the wrong
// frame or port ends in another state. It counts its runs and loads.
struct fold_core
{
   struct state
   {
      uint32_t frame;
      uint32_t fold;
   } now = {};
   struct netplay_session *session = nullptr;
   unsigned runs = 0;
   unsigned loads = 0;
   // Whether a frame ran while output was to be dropped.
   unsigned replayed_runs = 0;
};
fold_core core;

uint16_t fold_mask(unsigned port)
{
   uint16_t mask = 0;
   for (unsigned id = 0; id < 16; id++)
      if (netplay_input_state_resolved(core.session, port, 1, 0, id))
         mask |= (uint16_t)(1u << id);
   return mask;
}

void fold_run(void)
{
   core.runs++;
   if (core.session && core.session->is_replay)
      core.replayed_runs++;
   uint32_t a = core.session ? fold_mask(0) : 0;
   uint32_t b = core.session ? fold_mask(1) : 0;
   core.now.fold = (core.now.fold * 31u + a) * 131u + b;
   core.now.frame++;
}

size_t fold_size(void)
{
   return sizeof(fold_core::state);
}

bool fold_serialize(void *data, size_t size)
{
   if (size < sizeof(core.now))
      return false;
   memcpy(data, &core.now, sizeof(core.now));
   return true;
}

bool fold_unserialize(const void *data, size_t size)
{
   if (size < sizeof(core.now))
      return false;
   core.loads++;
   memcpy(&core.now, data, sizeof(core.now));
   return true;
}

uint64_t fake_now;
uint64_t fake_clock(void)
{
   return fake_now;
}

class netplay_resolve : public netplay_session_test
{
protected:
   void SetUp() override
   {
      netplay_session_test::SetUp();
      core = fold_core();
      struct core_api_table *table = core_api_table_ptr();
      table->serialize_size = fold_size;
      table->serialize = fold_serialize;
      table->unserialize = fold_unserialize;
      table->run = fold_run;
      ops = netplay_platform_system;
      ops.now_usec = fake_clock;
      fake_now = 1000;
      netplay_platform_set(&ops);
   }
   void TearDown() override
   {
      netplay_platform_set(nullptr);
      netplay_free(session);
      netplay_session_test::TearDown();
   }

   // A server that plays port 0 with a peer (client 1, no socket) on
   // port 1, both joypads, in a ring of frames slots.
   void make(uint32_t frames = 16, uint8_t share = NETPLAY_SHARE_DIGITAL_OR)
   {
      session = (struct netplay_session *)calloc(1, sizeof(*session));
      session->listen_socket = -1;
      session->is_server = true;
      session->self_mode = NETPLAY_CONNECTION_PLAYING;
      session->frame_count = frames;
      session->frames = (struct netplay_delta_frame *)calloc(frames, sizeof(*session->frames));
      session->check_frames = 0;
      session->crcs_valid = true;
      for (unsigned port = 0; port < 2; port++)
         session->config_devices[port] = 1;
      session->device_clients[0] = 1u << 0;
      session->device_clients[1] = 1u << 1;
      session->client_devices[0] = 1u << 0;
      session->client_devices[1] = 1u << 1;
      session->self_devices = 1u << 0;
      session->connected_players = 0x3;
      for (unsigned d = 0; d < NETPLAY_MAX_DEVICES; d++)
         session->device_share_modes[d] = share;
      ASSERT_TRUE(netplay_state_buffers_init(session));
      ASSERT_TRUE(netplay_frame_slot_prepare(session, &session->frames[0], 0));
      core.session = session;
   }

   // Puts client's mask for device at its read position, which moves on.
   void give(uint32_t client, unsigned device, uint32_t mask)
   {
      struct netplay_position *read = &session->read[client];
      struct netplay_delta_frame *slot = &session->frames[read->slot];
      ASSERT_TRUE(netplay_frame_slot_prepare(session, slot, read->frame));
      struct netplay_input_entry *entry = netplay_input_entry_get(&slot->real[device], client, 1, false, false);
      ASSERT_NE(entry, nullptr);
      entry->words[0] = mask;
      slot->have_real[client] = true;
      netplay_position_next(session, read);
   }

   // One frame as the frame step runs it: the state into the run slot,
   // the own input, whatever of the peer's has come, the core's frame and
   // the rollback.
   void frame(uint32_t own_mask)
   {
      struct netplay_delta_frame *slot = &session->frames[session->run.slot];
      ASSERT_TRUE(netplay_frame_slot_prepare(session, slot, session->run.frame));
      ASSERT_TRUE(fold_serialize(slot->state, session->state_size));
      give(0, 0, own_mask);
      netplay_update_unread(session);
      netplay_resolve_frame(session, slot, false);
      fold_run();
      netplay_update_unread(session);
      netplay_sync_after_frame(session, false);
   }

   struct netplay_platform_ops ops = {};
   struct netplay_session *session = nullptr;
};

// What the fold ends at when both players' masks are known in time.
uint32_t reference_fold(const std::vector<uint32_t> &own, const std::vector<uint32_t> &peer)
{
   uint32_t fold = 0;
   for (size_t f = 0; f < own.size(); f++)
      fold = (fold * 31u + own[f]) * 131u + peer[f];
   return fold;
}

// A peer whose input comes k frames late: while it holds the same buttons
// every guess is right and nothing is replayed; each change is replayed
// once, k frames, and the game ends where it would have with no delay.
TEST_F(netplay_resolve, late_input_is_guessed_and_wrong_guesses_replayed_from_the_ring)
{
   for (uint32_t k = 1; k <= 6; k++)
   {
      SCOPED_TRACE(::testing::Message() << "k " << k);
      make();
      core.now = {};
      core.runs = core.loads = core.replayed_runs = 0;
      // The peer holds button 3 from frame 1 and changes to button 9 at
      // frame 8; the own player presses buttons in a pattern.
      std::vector<uint32_t> own, peer;
      for (uint32_t f = 0; f < 12; f++)
      {
         own.push_back(f == 0 ? 0 : (f * 7) & 0xFF);
         peer.push_back(f == 0 ? 0 : f < 8 ? 1u << 3 : 1u << 9);
      }
      uint32_t sent = 0;
      for (uint32_t f = 0; f < 12; f++)
      {
         frame(own[f]);
         // The peer's input of frame f - k arrives after frame f.
         while (sent + k <= f + 1 && sent < peer.size())
            give(1, 1, peer[sent++]);
      }
      while (sent < peer.size())
         give(1, 1, peer[sent++]);
      // One more frame replays what came last; its own peer input is the
      // guess from frame 11.
      frame(0);
      own.push_back(0);
      peer.push_back(1u << 9);

      // Frame 1's first real input and the change at 8 are the wrong
      // guesses: two loads, each replaying what ran since the guess.
      EXPECT_EQ(core.loads, 2u);
      EXPECT_EQ(core.now.frame, 13u);
      EXPECT_EQ(core.now.fold, reference_fold(own, peer));
      EXPECT_GT(core.replayed_runs, 0u);
      EXPECT_EQ(core.runs - 13u, core.replayed_runs) << "every extra run was a replay";
      EXPECT_FALSE(session->is_replay);
      netplay_free(session);
      session = nullptr;
   }
}

// Nothing guessed wrong: the peer's first input comes in time and it holds
// the same buttons after; its input three frames late confirms each frame
// without one load or extra run.
TEST_F(netplay_resolve, right_guesses_are_confirmed_without_a_replay)
{
   make();
   give(1, 1, 1u << 4);
   for (uint32_t f = 0; f < 10; f++)
   {
      frame(1u << 2);
      if (f >= 3)
         give(1, 1, 1u << 4);
   }
   while (session->read[1].frame < session->run.frame)
      give(1, 1, 1u << 4);
   frame(1u << 2);
   EXPECT_EQ(core.loads, 0u);
   EXPECT_EQ(core.runs, 11u);
   EXPECT_EQ(core.replayed_runs, 0u);
   EXPECT_EQ(session->other.frame, 10u) << "confirmed up to the input that came";
   EXPECT_EQ(core.now.fold, reference_fold(std::vector<uint32_t>(11, 1u << 2), std::vector<uint32_t>(11, 1u << 4)));
}

struct merge_case
{
   const char *name;
   uint8_t share;
   std::vector<uint32_t> words; // each client's word of the device
   uint32_t word;               // 0 digital, 1 analog
   unsigned shift;
   uint32_t expected;
};

// How several players on one device are merged.
TEST_F(netplay_resolve, several_players_on_one_device_merge_by_its_share_mode)
{
   auto half = [](int16_t v) { return (uint32_t)(uint16_t)v; };
   const merge_case cases[] = {
      {"or", NETPLAY_SHARE_DIGITAL_OR, {0x1, 0x4}, 0, 0, 0x5},
      {"xor", NETPLAY_SHARE_DIGITAL_XOR, {0x3, 0x6}, 0, 0, 0x5},
      {"vote two of three", NETPLAY_SHARE_DIGITAL_VOTE, {0x1, 0x1, 0x2}, 0, 0, 0x1},
      {"vote one of two", NETPLAY_SHARE_DIGITAL_VOTE, {0x1, 0x3}, 0, 0, 0x1},
      {"average of opposites", NETPLAY_SHARE_ANALOG_AVERAGE, {half(1000), half(-1000)}, 1, 0, 0},
      {"average toward zero", NETPLAY_SHARE_ANALOG_AVERAGE, {half(-32768), half(-32768), half(0)}, 1, 0, half(-21845)},
      {"average high half", NETPLAY_SHARE_ANALOG_AVERAGE, {half(300) << 16, half(100) << 16}, 1, 16, half(200)},
      {"largest magnitude", NETPLAY_SHARE_ANALOG_MAX, {half(100), half(-100)}, 1, 0, half(100)},
      {"largest negative", NETPLAY_SHARE_ANALOG_MAX, {half(5), half(-7)}, 1, 0, half(-7)},
   };
   for (const merge_case &c : cases)
   {
      SCOPED_TRACE(c.name);
      make(8, c.share);
      struct netplay_delta_frame *slot = &session->frames[0];
      uint32_t size = c.word == 0 ? 1 : 3;
      session->config_devices[0] = c.word == 0 ? 1 : 5;
      uint32_t clients = 0;
      for (uint32_t i = 0; i < c.words.size(); i++)
      {
         struct netplay_input_entry *entry = netplay_input_entry_get(&slot->real[0], i, size, false, false);
         ASSERT_NE(entry, nullptr);
         entry->words[c.word] = c.words[i];
         clients |= 1u << i;
      }
      struct netplay_input_entry *resolved = netplay_input_entry_get(&slot->resolved[0], 0, size, false, false);
      ASSERT_NE(resolved, nullptr);
      memset(resolved->words, 0, size * sizeof(uint32_t));
      if (c.word == 0)
         netplay_merge_buttons(session, slot, 0, resolved, clients);
      else
         netplay_merge_axis(session, slot, 0, resolved, clients, c.word, c.shift);
      EXPECT_EQ((resolved->words[c.word] >> c.shift) & (c.word == 0 ? 0xFFFFFFFFu : 0xFFFFu), c.expected);
      netplay_free(session);
      session = nullptr;
   }
}

// A guess repeats the last real input; a resimulated pad keeps its own
// direction buttons. A slave's own entry (client 32) joins no set.
TEST_F(netplay_resolve, a_guess_repeats_the_last_real_input)
{
   make();
   give(1, 1, 0x0F3); // frame 0: buttons 0, 1, 4 to 7
   struct netplay_delta_frame *slot = &session->frames[1];
   ASSERT_TRUE(netplay_frame_slot_prepare(session, slot, 1));
   struct netplay_input_entry *slave = netplay_input_entry_get(&slot->real[1], NETPLAY_SLAVE_CLIENT, 1, false, false);
   ASSERT_NE(slave, nullptr);
   slave->words[0] = 0x8000;
   EXPECT_TRUE(netplay_resolve_frame(session, slot, false));
   EXPECT_EQ(slot->resolved[1]->words[0], 0x0F3u) << "the slave's entry is no player's";

   struct netplay_input_entry *guess = netplay_input_entry_get(&slot->simulated[1], 1, 1, false, true);
   ASSERT_NE(guess, nullptr);
   guess->words[0] = 0x050;
   session->frames[0].real[1]->words[0] = 0x00C; // the real one, seen again
   EXPECT_TRUE(netplay_resolve_frame(session, slot, true));
   EXPECT_EQ(slot->resolved[1]->words[0], 0x05Cu) << "directions kept, the rest taken";
   EXPECT_FALSE(netplay_resolve_frame(session, slot, true)) << "nothing changed the second time";

   give(1, 1, 0x2); // the real input of frame 1 comes
   EXPECT_TRUE(netplay_resolve_frame(session, slot, true));
   EXPECT_EQ(slot->resolved[1]->words[0], 0x2u);
}

// The server sends the CRC of every check_frames-th confirmed frame; a
// client compares: the first comparison that fails switches checking off,
// after a success a mismatch is logged (negative) or asks for the state.
TEST_F(netplay_resolve, crc_checks_by_side_and_sign)
{
   make();
   session->check_frames = 30;
   struct netplay_delta_frame *slot = &session->frames[0];
   slot->frame = 60;
   memset(slot->state, 0x11, session->state_size);
   netplay_frame_crc_check(session, slot);
   uint32_t crc = netplay_delta_frame_crc(session, slot);
   EXPECT_NE(crc, 0u);
   EXPECT_EQ(slot->crc, crc);
   slot->frame = 61;
   slot->crc = 0;
   netplay_frame_crc_check(session, slot);
   EXPECT_EQ(slot->crc, 0u) << "not a checked frame";

   session->is_server = false;
   session->check_frames = -30;
   slot->crc = crc ^ 1;
   netplay_frame_crc_check(session, slot);
   EXPECT_FALSE(session->crcs_valid) << "the first comparison failed";
   EXPECT_EQ(log().find("Netplay CRCs mismatch!"), std::string::npos);

   session->crcs_valid = true;
   slot->crc = crc;
   netplay_frame_crc_check(session, slot);
   EXPECT_TRUE(session->crc_validity_checked);
   slot->crc = crc ^ 1;
   netplay_frame_crc_check(session, slot);
   EXPECT_TRUE(session->crcs_valid);
   EXPECT_NE(log().find("[ERROR] Netplay CRCs mismatch!\n"), std::string::npos) << log();
}

// Behind by more than three frames and not closing in for half a second,
// an instance fast-forwards until it is within a frame.
TEST_F(netplay_resolve, a_lagging_instance_catches_up_and_stops)
{
   static std::vector<bool> switched;
   switched.clear();
   make();
   session->is_server = false;
   session->self_mode = NETPLAY_CONNECTION_PLAYING;
   session->set_fast_forward = [](bool on) { switched.push_back(on); };
   session->server.frame = 10;
   session->self.frame = session->run.frame = session->other.frame = session->unread.frame = 2;
   netplay_sync_after_frame(session, false);
   EXPECT_TRUE(switched.empty()) << "the first time only notes the lag";
   fake_now += 400000;
   netplay_sync_after_frame(session, true);
   netplay_sync_after_frame(session, false);
   EXPECT_TRUE(switched.empty()) << "a stall dropped the note: noted again";
   fake_now += 600000;
   session->server.frame = session->self.frame + 8;
   netplay_sync_after_frame(session, false);
   ASSERT_EQ(switched, std::vector<bool>({true})) << "still as far behind after half a second";
   EXPECT_TRUE(session->catch_up);
   session->server.frame = session->self.frame + 2;
   netplay_sync_after_frame(session, false);
   EXPECT_EQ(switched, std::vector<bool>({true, false}));
   EXPECT_FALSE(session->catch_up);
}
} // namespace
