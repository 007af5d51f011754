#include "network/netplay/netplay_frame.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <set>
#include <vector>

#include "config/configuration.h"
#include "network/netplay/netplay.h"
#include "network/netplay/netplay_handshake.h"
#include "network/netplay/netplay_platform.h"
#include "tests/network/netplay_test_support.h"

namespace
{
uint64_t fake_now;
uint64_t fake_clock(void)
{
   return fake_now;
}

// What the local input callback was asked, and what it answers (every
// button and key held).
std::vector<std::pair<unsigned, unsigned>> asked; // port, device
int16_t all_held(unsigned port, unsigned device, unsigned, unsigned)
{
   asked.emplace_back(port, device);
   return 1;
}

class netplay_frame : public netplay_session_test
{
protected:
   void SetUp() override
   {
      netplay_session_test::SetUp();
      ops = netplay_platform_system;
      ops.now_usec = fake_clock;
      fake_now = 1000;
      netplay_platform_set(&ops);
      asked.clear();
   }
   void TearDown() override
   {
      netplay_platform_set(nullptr);
      netplay_free(session);
      netplay_session_test::TearDown();
   }
   // A session of its own, playing device 0 (a joypad) with a peer
   // (client 1, no socket) on device 1, in a ring of 128 frames.
   void make(bool server = true)
   {
      session = (struct netplay_session *)calloc(1, sizeof(*session));
      session->listen_socket = -1;
      session->is_server = server;
      session->one_connection.socket = -1;
      if (!server)
      {
         session->connections = &session->one_connection;
         session->connection_count = 1;
      }
      session->self_mode = NETPLAY_CONNECTION_PLAYING;
      session->self_client = server ? 0 : 1;
      session->frame_count = 128;
      session->frames = (struct netplay_delta_frame *)calloc(128, sizeof(*session->frames));
      session->config_devices[0] = session->config_devices[1] = 1;
      session->self_devices = 1u << session->self_client;
      session->client_devices[0] = 1;
      session->client_devices[1] = 2;
      session->device_clients[0] = 1;
      session->device_clients[1] = 2;
      session->connected_players = 0x3;
      session->input_state = all_held;
   }
   // The own input frame moved to frame (the run frame with it).
   void at(uint32_t frame)
   {
      session->self = session->run = {frame % session->frame_count, frame};
      session->read[session->self_client] = session->self;
   }
   struct netplay_platform_ops ops = {};
   struct netplay_session *session = nullptr;
};

// The first frame carries no input, whatever is held; the next carry it.
TEST_F(netplay_frame, the_first_frame_carries_no_input)
{
   make();
   ASSERT_TRUE(netplay_read_local_input(session));
   EXPECT_TRUE(asked.empty());
   EXPECT_EQ(session->frames[0].real[0]->words[0], 0u);
   EXPECT_EQ(session->read[0].frame, 1u) << "the own input of frame 0 is read";
   at(1);
   ASSERT_TRUE(netplay_read_local_input(session));
   EXPECT_EQ(session->frames[1].real[0]->words[0], 0xFFFFu);
}

// Local ports are chosen by device type, the first one not taken: two
// keyboards on ports 0 and 2 read ports 0 and 2.
TEST_F(netplay_frame, own_devices_read_the_local_port_of_their_type)
{
   make();
   session->config_devices[0] = 3;
   session->config_devices[1] = 1;
   session->config_devices[2] = 3;
   session->self_devices = (1u << 0) | (1u << 2);
   at(1);
   ASSERT_TRUE(netplay_read_local_input(session));
   std::set<std::pair<unsigned, unsigned>> ports(asked.begin(), asked.end());
   EXPECT_EQ(ports, (std::set<std::pair<unsigned, unsigned>>{{0, 3}, {2, 3}}));

   // A client playing the second pad reads its own first one.
   asked.clear();
   session->config_devices[0] = session->config_devices[2] = 1;
   session->self_devices = 1u << 1;
   at(2);
   ASSERT_TRUE(netplay_read_local_input(session));
   std::set<std::pair<unsigned, unsigned>> pad(asked.begin(), asked.end());
   EXPECT_EQ(pad, (std::set<std::pair<unsigned, unsigned>>{{0, 1}}));
}

// 60 frames ahead of the slowest input an instance stalls; it runs again
// once fewer than 58 ahead. Stalled too long, a server drops the players
// it waits for and a client its server; a paused peer stops the clock.
TEST_F(netplay_frame, running_ahead_stalls_and_times_out)
{
   struct
   {
      bool server;
      uint64_t limit;
   } cases[] = {{true, 5000000}, {false, 10000000}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.server ? "server" : "client");
      make(c.server);
      if (!c.server)
         session->server = {0, 0};
      at(59);
      ASSERT_TRUE(netplay_poll_frame(session));
      EXPECT_EQ(session->stall, NETPLAY_STALL_NONE);
      at(60);
      ASSERT_TRUE(netplay_poll_frame(session));
      EXPECT_EQ(session->stall, NETPLAY_STALL_RUNNING_AHEAD);
      uint64_t since = session->stall_time;
      EXPECT_EQ(since, fake_now);

      session->remote_paused = true;
      fake_now += c.limit;
      EXPECT_TRUE(netplay_poll_frame(session));
      EXPECT_EQ(session->stall_time, fake_now) << "a pause holds the clock";
      session->remote_paused = false;
      fake_now += c.limit - 1;
      EXPECT_TRUE(netplay_poll_frame(session)) << "just below the limit";

      // The peer's input comes up to frame 2: 58 behind, still stalled;
      // to frame 3, fewer than 58: it runs.
      session->read[c.server ? 1 : 0] = {2, 2};
      session->server = {2, 2};
      EXPECT_TRUE(netplay_poll_frame(session));
      EXPECT_EQ(session->stall, NETPLAY_STALL_RUNNING_AHEAD);
      session->read[c.server ? 1 : 0] = {3, 3};
      session->server = {3, 3};
      EXPECT_TRUE(netplay_poll_frame(session));
      EXPECT_EQ(session->stall, NETPLAY_STALL_NONE);

      // Stalled again, and now past the limit.
      at(63 + 60);
      EXPECT_TRUE(netplay_poll_frame(session));
      ASSERT_EQ(session->stall, NETPLAY_STALL_RUNNING_AHEAD);
      fake_now += c.limit;
      EXPECT_FALSE(netplay_poll_frame(session)) << "nothing to drop but the game";
      netplay_free(session);
      session = nullptr;
   }
}

// The input latency stays between its least ("netplay_input_latency_frames_min"
// less the run-ahead frames) and the least plus its range.
TEST_F(netplay_frame, input_latency_keeps_its_bounds)
{
   make();
   session->stateless_mode = true;
   settings->uints.netplay_input_latency_frames_min = 2;
   settings->uints.netplay_input_latency_frames_range = 0;
   settings->bools.run_ahead_enabled = true;
   settings->uints.run_ahead_frames = 1;
   session->read[1] = {100, 100};
   for (uint32_t f = 1; f < 20; f++)
   {
      at(f);
      ASSERT_TRUE(netplay_poll_frame(session));
      EXPECT_EQ(session->input_latency_frames, 1) << "frame " << f;
   }
   settings->bools.run_ahead_enabled = false;
   settings->uints.run_ahead_frames = 0;
   settings->uints.netplay_input_latency_frames_min = 0;
}

// A server alone runs every frame, whatever its peers' pauses; one with a
// player stalls while a peer is paused.
TEST_F(netplay_frame, a_server_alone_never_holds_a_frame)
{
   struct netplay_session *server = start_server();
   ASSERT_NE(server, nullptr);
   server->remote_paused = true;
   for (int i = 0; i < 3; i++)
      EXPECT_EQ(netplay_pre_frame_step(server), NETPLAY_STEP_RUN);
   server->connected_players = 0x3;
   EXPECT_EQ(netplay_pre_frame_step(server), NETPLAY_STEP_SKIP);
   server->connected_players = 0;
}
} // namespace
