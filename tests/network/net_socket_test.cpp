#include "network/net_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// A connected loopback TCP pair: client non-blocking, server the accepted
// end, which the tests never read from. Fixed buffer sizes: the kernel
// grows buffers it sizes itself, which lets a stalled send creep on.
struct socket_pair
{
   SOCKET client = INVALID_SOCKET;
   SOCKET server = INVALID_SOCKET;
   socket_pair()
   {
      SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      sockaddr_in addr = {};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      int len = sizeof(addr), buffer = 64 << 10;
      setsockopt(listener, SOL_SOCKET, SO_RCVBUF, (const char *)&buffer, sizeof(buffer));
      if (bind(listener, (sockaddr *)&addr, sizeof(addr)) == 0 && listen(listener, 1) == 0 &&
          getsockname(listener, (sockaddr *)&addr, &len) == 0)
      {
         client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
         setsockopt(client, SOL_SOCKET, SO_SNDBUF, (const char *)&buffer, sizeof(buffer));
         if (connect(client, (sockaddr *)&addr, sizeof(addr)) == 0)
            server = accept(listener, NULL, NULL);
         u_long nonblocking = 1;
         ioctlsocket(client, FIONBIO, &nonblocking);
      }
      closesocket(listener);
   }
   ~socket_pair()
   {
      if (client != INVALID_SOCKET)
         closesocket(client);
      if (server != INVALID_SOCKET)
         closesocket(server);
   }
};
} // namespace

TEST(net_socket, the_library_starts_once_also_when_threads_race_to_start_it)
{
   net_deinit();
   // Other modules hold starts of their own (Wine's security packages
   // start the library when they load): set aside while this counts.
   int others = 0;
   while (WSACleanup() == 0)
      others++;
   std::vector<std::thread> threads;
   bool started[8] = {};
   for (int i = 0; i < 8; i++)
      threads.emplace_back([&started, i] { started[i] = net_init(); });
   for (std::thread &t : threads)
      t.join();
   for (bool s : started)
      EXPECT_TRUE(s);
   EXPECT_TRUE(net_init());
   // One WSAStartup among them all: one cleanup ends it, a second finds
   // nothing to end.
   EXPECT_EQ(WSACleanup(), 0);
   EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
   EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
   WSADATA data;
   for (int i = 0; i < others; i++)
      WSAStartup(MAKEWORD(2, 2), &data);
   // Once the flag is cleared, the library starts again.
   net_deinit();
   ASSERT_TRUE(net_init());
   SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
   EXPECT_NE(s, INVALID_SOCKET) << WSAGetLastError();
   closesocket(s);
}

TEST(net_socket, a_passive_datagram_socket_binds_to_any_interface_and_receives)
{
   struct addrinfo *list = NULL;
   int fd = net_socket_resolve(&list, 0, NULL, NET_SOCKET_DATAGRAM);
   ASSERT_GE(fd, 0);
   ASSERT_NE(list, nullptr);
   EXPECT_EQ(list->ai_family, AF_INET);
   EXPECT_EQ(list->ai_socktype, SOCK_DGRAM);
   EXPECT_EQ(((sockaddr_in *)list->ai_addr)->sin_addr.s_addr, htonl(INADDR_ANY));
   ASSERT_TRUE(net_socket_bind(fd, list));
   freeaddrinfo(list);
   sockaddr_in bound = {};
   int len = sizeof(bound);
   ASSERT_EQ(getsockname((SOCKET)fd, (sockaddr *)&bound, &len), 0);

   SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
   sockaddr_in to = {};
   to.sin_family = AF_INET;
   to.sin_port = bound.sin_port;
   to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   ASSERT_EQ(sendto(sender, "ping", 4, 0, (sockaddr *)&to, sizeof(to)), 4);
   char got[16] = {};
   EXPECT_EQ(recv((SOCKET)fd, got, sizeof(got), 0), 4);
   EXPECT_STREQ(got, "ping");
   closesocket(sender);
   closesocket((SOCKET)fd);

   list = NULL;
   fd = net_socket_resolve(&list, 80, "127.0.0.1", NET_SOCKET_STREAM);
   ASSERT_GE(fd, 0);
   EXPECT_EQ(list->ai_socktype, SOCK_STREAM);
   EXPECT_EQ(ntohs(((sockaddr_in *)list->ai_addr)->sin_port), 80);
   freeaddrinfo(list);
   closesocket((SOCKET)fd);
}

TEST(net_socket, sends_take_what_fits_wait_for_room_and_give_up_on_a_peer_that_stops_reading)
{
   ASSERT_TRUE(net_init());
   socket_pair pair;
   ASSERT_NE(pair.server, INVALID_SOCKET);
   EXPECT_TRUE(net_socket_send_all_blocking((int)pair.client, "", 0));
   EXPECT_EQ(net_socket_send_all_nonblocking((int)pair.client, "", 0), 0);

   // The peer reads nothing: the buffers fill, then nothing more is taken.
   std::string lots(64u << 20, 'x');
   int64_t first = net_socket_send_all_nonblocking((int)pair.client, lots.data(), lots.size());
   EXPECT_GT(first, 0);
   EXPECT_LT(first, (int64_t)lots.size());
   EXPECT_EQ(net_socket_send_all_nonblocking((int)pair.client, lots.data(), lots.size()), 0);

   ULONGLONG start = GetTickCount64();
   EXPECT_FALSE(net_socket_send_all_blocking((int)pair.client, lots.data(), lots.size()));
   ULONGLONG took = GetTickCount64() - start;
   EXPECT_GE(took, 5000u);
   EXPECT_LT(took, 9000u);

   // A reset peer is a failure, not a full buffer.
   struct linger hard = {1, 0};
   setsockopt(pair.server, SOL_SOCKET, SO_LINGER, (const char *)&hard, sizeof(hard));
   closesocket(pair.server);
   pair.server = INVALID_SOCKET;
   Sleep(100);
   EXPECT_EQ(net_socket_send_all_nonblocking((int)pair.client, lots.data(), lots.size()), -1);
   EXPECT_FALSE(net_socket_send_all_blocking((int)pair.client, lots.data(), lots.size()));
}
