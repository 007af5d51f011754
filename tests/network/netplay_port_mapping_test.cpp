#include "network/netplay/netplay_port_mapping.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "config/configuration.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "network/net_port_mapping.h"
#include "network/netplay/netplay.h"
#include "runloop.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_support.h"

namespace
{
class netplay_port_mapping : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      *log_verbosity_flag() = true;
      task_queue_init(false, [](struct task_record *, const char *, unsigned, unsigned, bool) {});
   }
   void TearDown() override
   {
      netplay_deinit();
      task_queue_deinit();
      *log_verbosity_flag() = false;
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // A server on a free port, asking for a port mapping when nat says so.
   bool start_server(bool nat)
   {
      config_get_ptr()->bools.netplay_nat_traversal = nat;
      return netplay_driver_ctl(NETPLAY_CTL_ENABLE_SERVER, nullptr) &&
             netplay_init(NULL, (unsigned)test_http_unused_port());
   }
   test_scratch_dir dir;
};

size_t occurrences(const std::string &text, const std::string &part)
{
   size_t count = 0;
   for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      count++;
   return count;
}

const char failed_line[] = "[INFO] [netplay] Port Mapping Failed\n";

// No router is asked: the server hears, once, that the mapping failed,
// and only when it asked for one.
TEST_F(netplay_port_mapping, a_server_that_asked_is_told_the_mapping_failed)
{
   for (bool nat : {true, false})
   {
      SCOPED_TRACE(nat ? "asked" : "not asked");
      test_stderr_capture capture(dir.file("log.txt"));
      ASSERT_TRUE(start_server(nat));
      task_queue_wait(nullptr, nullptr);
      EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_PRE_FRAME, nullptr));
      netplay_deinit();
      EXPECT_EQ(occurrences(capture.finish(), failed_line), nat ? 1u : 0u);
   }
}

// The task works on a record of its own: when it reports after netplay
// has ended there is no session to tell, and nothing is shown.
TEST_F(netplay_port_mapping, a_mapping_that_reports_after_netplay_ended_changes_nothing)
{
   test_stderr_capture capture(dir.file("log.txt"));
   ASSERT_TRUE(start_server(true));
   netplay_deinit();
   task_queue_wait(nullptr, nullptr);
   EXPECT_EQ(capture.finish().find("Port Mapping"), std::string::npos);
}

// Another blocking task queued: the mapping is refused and netplay runs
// without it.
TEST_F(netplay_port_mapping, a_refused_task_leaves_the_server_running)
{
   struct task_record *other = task_init();
   ASSERT_NE(other, nullptr);
   other->type = TASK_TYPE_BLOCKING;
   other->handler = [](struct task_record *task) { task_set_finished(task, true); };
   ASSERT_TRUE(task_queue_push(other));
   test_stderr_capture capture(dir.file("log.txt"));
   ASSERT_TRUE(start_server(true));
   task_queue_wait(nullptr, nullptr);
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_HAS_RECORD, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_PRE_FRAME, nullptr));
   EXPECT_EQ(capture.finish().find("Port Mapping"), std::string::npos);
}

// The message names the outside address, IPv4 before IPv6, and the port.
TEST_F(netplay_port_mapping, the_message_names_the_address_found)
{
   struct
   {
      bool inet4, inet6;
      const char *line;
   } cases[] = {
      {true, false, "[INFO] [netplay] Port Mapping Successful: 203.0.113.7:55435\n"},
      {false, true, "[INFO] [netplay] Port Mapping Successful: 2001:db8::1:55435\n"},
      {true, true, "[INFO] [netplay] Port Mapping Successful: 203.0.113.7:55435\n"},
      {false, false, failed_line},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.line);
      struct net_port_mapping mapping = {};
      mapping.have_inet4 = c.inet4;
      const uint8_t inet4[4] = {203, 0, 113, 7};
      memcpy(mapping.inet4, inet4, sizeof(inet4));
      mapping.have_inet6 = c.inet6;
      mapping.inet6[0] = 0x20, mapping.inet6[1] = 0x01, mapping.inet6[2] = 0x0d, mapping.inet6[3] = 0xb8;
      mapping.inet6[15] = 1;
      test_stderr_capture capture(dir.file("log.txt"));
      netplay_show_port_mapping(&mapping, 55435);
      EXPECT_EQ(capture.finish(), c.line);
   }
}

// The stand-in asks no router: it answers false and leaves the record.
TEST_F(netplay_port_mapping, the_stand_in_maps_nothing)
{
   struct net_port_mapping mapping = {};
   mapping.have_inet4 = true;
   mapping.inet4[0] = 10;
   struct net_port_mapping before = mapping;
   EXPECT_FALSE(net_open_port_stub(&mapping, 55435));
   EXPECT_EQ(memcmp(&mapping, &before, sizeof(mapping)), 0);
}
} // namespace
