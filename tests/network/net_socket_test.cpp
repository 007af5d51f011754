#include "network/net_socket.h"

#include <winsock2.h>

#include <gtest/gtest.h>

TEST(net_socket, the_library_starts_once_and_serves_sockets)
{
   ASSERT_TRUE(net_init());
   EXPECT_TRUE(net_init());
   SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
   EXPECT_NE(s, INVALID_SOCKET) << WSAGetLastError();
   if (s != INVALID_SOCKET)
      closesocket(s);
}
