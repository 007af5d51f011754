/*
 * Checks what the netplay switch and the start and stop calls answer, with and without a session.
 * netplay_driver_ctl notes a request to host or to join, and netplay_init acts on it: the role
 * comes from the request, not from the address. Request and session are kept apart, so a failed
 * start leaves the request standing, while stopping a session ends both. The last test leaves the
 * switch aside and asks a session built by hand for the input of its frame.
 */
#include "network/netplay/netplay.h"

#include <gtest/gtest.h>

#include <string>

#include <stdlib.h>

#include "command.h"
#include "config/configuration.h"
#include "network/netplay/netplay_protocol.h"
#include "network/netplay/netplay_session.h"
#include "tests/network/netplay_test_support.h"
#include "kelora-common/log/log.h"
#include "runloop.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_support.h"

namespace
{
// Brings the run loop up for a test and takes it down again. The log is made verbose so that an
// empty log proves nothing was said, not that it was held back.
class netplay_frontend : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      *log_verbosity_flag() = true;
   }
   void TearDown() override
   {
      netplay_deinit();
      *log_verbosity_flag() = false;
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   test_scratch_dir dir;
};

// State questions answer false, while the calls made around a frame, a pause or a loaded state
// answer true, so a frontend without netplay goes on undisturbed.
TEST_F(netplay_frontend, without_a_session_the_switch_answers_as_netplay_not_running)
{
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr));
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_REPLAYING, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_PRE_FRAME, nullptr)) << "the core runs";
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_POST_FRAME, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_PAUSE, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_STATE_LOADED, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_DESYNC_BEGIN, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_DESYNC_END, nullptr));
}

// Not asked for, a start does nothing and says nothing.
TEST_F(netplay_frontend, a_start_not_asked_for_is_silent)
{
   test_stderr_capture capture(dir.file("log.txt"));
   EXPECT_FALSE(netplay_init(NULL, 55435));
   EXPECT_FALSE(netplay_init("127.0.0.1", 55435));
   EXPECT_EQ(capture.finish(), "");
}

// A failed start keeps netplay asked for; a stop of a running one ends the
// request.
TEST_F(netplay_frontend, a_stop_ends_the_request_only_of_a_running_netplay)
{
   ASSERT_TRUE(netplay_driver_ctl(NETPLAY_CTL_ENABLE_CLIENT, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr));
   test_stderr_capture capture(dir.file("log.txt"));
   EXPECT_FALSE(netplay_init(NULL, 55435)) << "a client without a host";
   EXPECT_FALSE(netplay_init("127.0.0.1", (unsigned)test_http_unused_port())) << "nothing listens";
   std::string log = capture.finish();
   EXPECT_NE(log.find("[INFO] [netplay] Connecting to netplay host\n"), std::string::npos) << log;
   EXPECT_NE(log.find("[WARN] Failed to initialize netplay.\n"), std::string::npos) << log;
   // No session came of the two starts, so this stop finds nothing running and leaves the client
   // request in place.
   netplay_deinit();
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr));

   // The host request replaces the client one that still stands; no disable is needed in between.
   // With it, the NULL address that failed above is right.
   ASSERT_TRUE(netplay_driver_ctl(NETPLAY_CTL_ENABLE_SERVER, nullptr));
   ASSERT_TRUE(netplay_init(NULL, (unsigned)test_http_unused_port()));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_PRE_FRAME, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_POST_FRAME, nullptr));
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_REPLAYING, nullptr));
   netplay_deinit();
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr));
}
// The requests' answers without a record, by what was asked before.
TEST_F(netplay_frontend, without_a_record_requests_answer_from_the_switches)
{
   // The rows run one after another on the same switches. ENABLE_CLIENT comes straight after
   // ENABLE_SERVER, so it must turn IS_SERVER back to false while IS_ENABLED stays true.
   struct
   {
      enum netplay_driver_ctl_state before;
      bool enabled, server;
   } cases[] = {{NETPLAY_CTL_NONE, false, false},
                {NETPLAY_CTL_ENABLE_SERVER, true, true},
                {NETPLAY_CTL_ENABLE_CLIENT, true, false},
                {NETPLAY_CTL_DISABLE, false, false}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.before);
      EXPECT_TRUE(netplay_driver_ctl(c.before, nullptr));
      EXPECT_EQ(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr), c.enabled);
      EXPECT_EQ(netplay_driver_ctl(NETPLAY_CTL_IS_SERVER, nullptr), c.server);
      EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_REPLAYING, nullptr));
      EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_CONNECTED, nullptr));
      EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_HAS_RECORD, nullptr));
      EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_FLIP_PLAY_SPECTATE, nullptr));
   }
}

// With a record: a disable is refused (a disconnect comes first), the
// state questions answer from it, an unknown request is false.
TEST_F(netplay_frontend, with_a_record_the_record_answers)
{
   ASSERT_TRUE(netplay_driver_ctl(NETPLAY_CTL_ENABLE_SERVER, nullptr));
   ASSERT_TRUE(netplay_init(NULL, (unsigned)test_http_unused_port()));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_HAS_RECORD, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_IS_SERVER, nullptr));
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_CONNECTED, nullptr));
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_DISABLE, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr));
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_NONE, nullptr));
   EXPECT_FALSE(netplay_driver_ctl((enum netplay_driver_ctl_state)20, nullptr));
   // Two begins are followed by three ends, so the last end has no begin to match, and it too must
   // answer true.
   for (auto request :
        {NETPLAY_CTL_DESYNC_BEGIN, NETPLAY_CTL_DESYNC_BEGIN, NETPLAY_CTL_DESYNC_END, NETPLAY_CTL_DESYNC_END,
         NETPLAY_CTL_DESYNC_END, NETPLAY_CTL_PAUSE, NETPLAY_CTL_RESUME, NETPLAY_CTL_RESET, NETPLAY_CTL_STATE_LOADED})
      EXPECT_TRUE(netplay_driver_ctl(request, nullptr)) << request;
   // Unlike DISABLE, a disconnect is accepted while a record exists, and takes both the record and
   // the request away.
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_DISCONNECT, nullptr));
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_HAS_RECORD, nullptr));
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr)) << "a stop of a running netplay ends the request";
}

// A deferred target takes the next client start, once; a direct connect
// drops it; a port outside 1 to 65535 is refused.
TEST_F(netplay_frontend, the_deferred_target_is_used_once)
{
   // This peer listens but is never told to accept or answer, so a start that succeeds shows an
   // opened connection, not a finished handshake.
   netplay_test_peer deferred;
   ASSERT_TRUE(deferred.listen());
   netplay_set_deferred_target("127.0.0.1", (unsigned)deferred.port);
   ASSERT_TRUE(netplay_driver_ctl(NETPLAY_CTL_ENABLE_CLIENT, nullptr));
   unsigned nowhere = (unsigned)test_http_unused_port();
   ASSERT_TRUE(netplay_init("127.0.0.1", nowhere)) << "connects to the deferred host";
   netplay_deinit();
   // The stop ended a running session and the request with it, so the request is made again before
   // the second start.
   ASSERT_TRUE(netplay_driver_ctl(NETPLAY_CTL_ENABLE_CLIENT, nullptr));
   EXPECT_FALSE(netplay_init("127.0.0.1", nowhere)) << "the given host this time";
   netplay_deinit();

   netplay_set_deferred_target("127.0.0.1", (unsigned)deferred.port);
   test_stderr_capture capture(dir.file("log.txt"));
   EXPECT_FALSE(command_event(EVENT_CMD_NETPLAY_INIT_DIRECT, (void *)"127.0.0.1|70000"));
   std::string direct = "127.0.0.1|" + std::to_string(nowhere);
   // The deferred peer still listens, so a success here would mean that its address was used in
   // place of the direct one.
   EXPECT_FALSE(command_event(EVENT_CMD_NETPLAY_INIT_DIRECT, (void *)direct.c_str()))
      << "the direct host, not the deferred one";
   std::string log = capture.finish();
   EXPECT_NE(log.find("[ERROR] [netplay] Not a port: \"70000\"\n"), std::string::npos) << log;
   ASSERT_TRUE(netplay_driver_ctl(NETPLAY_CTL_ENABLE_CLIENT, nullptr));
   EXPECT_FALSE(netplay_init("127.0.0.1", nowhere)) << "no deferred target left";
}

// What the resolved input of the running frame answers the core.
TEST_F(netplay_frontend, the_core_reads_the_resolved_input)
{
   // The session is zeroed, so its run position is slot 0, frame 0. Its ring lies on the stack,
   // which is why the test frees the entries and the session itself.
   struct netplay_session *session = (struct netplay_session *)calloc(1, sizeof(*session));
   struct netplay_delta_frame frames[2] = {};
   session->frames = frames;
   session->frame_count = 2;
   session->config_devices[0] = 1;
   session->config_devices[1] = 2;
   session->config_devices[2] = 3;
   session->config_devices[3] = 5;
   uint32_t sizes[4] = {1, 2, 5, 3};
   for (unsigned port = 0; port < 4; port++)
   {
      struct netplay_input_entry *entry =
         netplay_input_entry_get(&frames[0].resolved[port], 0, sizes[port], false, false);
      ASSERT_NE(entry, nullptr);
   }
   frames[0].resolved[0]->words[0] = 1u << 8;
   // The mouse's first word holds its buttons, id 2 at bit 2. The second packs two signed halves,
   // x low and y high: 0x0005 gives 5 and 0xFFFF gives -1.
   frames[0].resolved[1]->words[0] = 1u << 2;
   frames[0].resolved[1]->words[1] = 0xFFFF0005u; // x 5, y -1
   netplay_key_index_init();
   // The held bit goes by the key's place in the table, the core's question by its code. Place 5
   // is word 0, bit 5.
   unsigned key = 5;
   unsigned code = netplay_key_code(key);
   frames[0].resolved[2]->words[key / 32] = 1u << (key % 32);
   // Index 1 lies in word 2, packed like the mouse's movement: the low half is 7, and the high
   // half 0x8000 is the lowest signed 16-bit value.
   frames[0].resolved[3]->words[2] = 0x80000007u; // index 1: x 7, y -32768
   frames[1].resolved[0] = NULL;
   // Mouse and keyboard are looked for by type: port 0 is a pad, yet asking it for the mouse gives
   // port 1's x of 5, and asking it for a key reads port 2. A port, id, index or device that has
   // nothing behind it gives 0.
   struct
   {
      const char *name;
      unsigned port, device, index, id;
      int16_t expected;
   } cases[] = {
      {"pad button", 0, 1, 0, 8, 1},
      {"pad button up", 0, 1, 0, 7, 0},
      {"pad id past the word", 0, 1, 0, 40, 0},
      {"mouse x from a pad port", 0, 2, 0, 0, 5},
      {"mouse y", 1, 2, 0, 1, -1},
      {"mouse button", 1, 2, 0, 2, 1},
      {"light gun: no port of its type", 0, 4, 0, 2, 0},
      {"key held", 0, 3, 0, code, 1},
      {"key code past the table", 2, 3, 0, 324, 0},
      {"analog index 1 x", 3, 5, 1, 0, 7},
      {"analog index 1 y", 3, 5, 1, 1, -32768},
      {"analog index 2", 3, 5, 2, 0, 0},
      {"port 16", 16, 1, 0, 8, 0},
      {"another device", 0, 6, 0, 0, 0},
   };
   for (const auto &c : cases)
      EXPECT_EQ(netplay_input_state_resolved(session, c.port, c.device, c.index, c.id), c.expected) << c.name;
   // The question that gave 1 above is asked again with the replay on slot 1, which has no entry
   // for port 0.
   session->is_replay = true;
   session->replay = {1, 1};
   EXPECT_EQ(netplay_input_state_resolved(session, 0, 1, 0, 8), 0) << "a replay reads the replayed frame";
   for (unsigned port = 0; port < 4; port++)
      netplay_input_list_free(&frames[0].resolved[port]);
   free(session);
}
} // namespace
