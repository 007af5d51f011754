#include "network/net_ifinfo.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "tests/support/test_support.h"

namespace
{
// Every address the system's own lister ("ip -o addr") shows, under its
// interface's name, is listed once; a link-local IPv6 address carries its
// "%zone" here, which the comparison leaves aside.
TEST(net_ifinfo, every_address_of_ip_addr_is_listed_under_its_interface)
{
   test_scratch_dir dir;
   ASSERT_EQ(test_shell_script(dir, "ip",
                               "ip -o addr | awk '{ sub(\"/.*\", \"\", $4); print $2, $4 }' > '" +
                                  test_unix_path(dir.file("addresses")) + "'"),
             0)
      << test_read_file(dir.file("ip.log"));
   std::set<std::pair<std::string, std::string>> expected;
   std::istringstream lines(test_read_file(dir.file("addresses")));
   std::string name, host;
   while (lines >> name >> host)
      expected.emplace(name, host);
   ASSERT_FALSE(expected.empty());

   struct net_ifinfo list = {};
   ASSERT_TRUE(net_interfaces_get(&list));
   std::set<std::pair<std::string, std::string>> listed;
   for (size_t i = 0; i < list.size; i++)
   {
      std::string text = list.entries[i].host;
      listed.emplace(list.entries[i].name, text.substr(0, text.find('%')));
      free(list.entries[i].name);
      free(list.entries[i].host);
   }
   free(list.entries);
   EXPECT_EQ(listed, expected);
   EXPECT_EQ(list.size, expected.size());
}
} // namespace
