/*
 * Runs the netplay ring buffer over a real loopback connection, with rings small enough that a few
 * bytes fill or wrap them. On the sending side bytes gather between start and end until a flush.
 * On the receiving side a third mark, read, runs ahead of start: a rewind takes it back, and a
 * commit gives up what was read and makes room. The tests compare what crosses the connection and,
 * where wrapping matters, the marks themselves.
 */
#include "network/netplay/netplay_buffer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <string>

#include "network/netplay/netplay_platform.h"

namespace
{
// Two ends of a loopback stream: near is the ring's (non-blocking), far
// the test's.
class netplay_buffer : public ::testing::Test
{
protected:
   // Binds to port 0, so the system picks a free port and getsockname tells which. connect
   // finishes against the listen backlog, so one thread can connect first and accept afterwards.
   // Both ends end up non-blocking, the far one so that far_read can watch its deadline.
   void SetUp() override
   {
      WSADATA data;
      ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
      SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      int length = sizeof(address);
      ASSERT_EQ(bind(listener, (sockaddr *)&address, sizeof(address)), 0);
      ASSERT_EQ(listen(listener, 1), 0);
      ASSERT_EQ(getsockname(listener, (sockaddr *)&address, &length), 0);
      far_end = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      ASSERT_EQ(connect(far_end, (sockaddr *)&address, sizeof(address)), 0);
      near_end = accept(listener, NULL, NULL);
      closesocket(listener);
      ASSERT_NE(near_end, INVALID_SOCKET);
      ASSERT_TRUE(netplay_platform_system.set_nonblocking((int)near_end));
      u_long on = 1;
      ioctlsocket(far_end, FIONBIO, &on);
   }
   // Closes just the ends still marked open: a test that closes one itself must set it to
   // INVALID_SOCKET, or the handle would be closed twice.
   void TearDown() override
   {
      netplay_buffer_free(&ring);
      if (near_end != INVALID_SOCKET)
         closesocket(near_end);
      if (far_end != INVALID_SOCKET)
         closesocket(far_end);
      WSACleanup();
   }
   // What reached the far end once want bytes have, or ms passed.
   std::string far_read(size_t want, DWORD ms = 5000)
   {
      std::string got;
      char buffer[4096];
      ULONGLONG deadline = GetTickCount64() + ms;
      while (got.size() < want && GetTickCount64() < deadline)
      {
         // Nothing waiting (-1) and a closed peer (0) are treated alike: sleep and try again. A
         // short result therefore comes back after the full ms, which is how a test shows that
         // nothing was sent.
         int n = recv(far_end, buffer, sizeof(buffer), 0);
         if (n > 0)
            got.append(buffer, (size_t)n);
         else
            Sleep(1);
      }
      return got;
   }
   // Sends bytes and waits until the near end's socket holds them all.
   void far_send(const std::string &bytes)
   {
      u_long before = 0, now = 0;
      // Bytes already waiting are counted first, so leftovers of an earlier send do not pass for
      // the new ones: with 3 waiting and 5 sent, the loop runs until 8 are there.
      ASSERT_EQ(ioctlsocket(near_end, FIONREAD, &before), 0);
      ASSERT_EQ(send(far_end, bytes.data(), (int)bytes.size(), 0), (int)bytes.size());
      ULONGLONG deadline = GetTickCount64() + 5000;
      while (ioctlsocket(near_end, FIONREAD, &now) == 0 && now < before + bytes.size() && GetTickCount64() < deadline)
         Sleep(1);
      ASSERT_GE(now, before + bytes.size()) << "on its way over loopback";
   }
   // Waits until the near end's socket has something to tell: bytes or
   // the far end's close.
   bool near_readable()
   {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(near_end, &readable);
      timeval wait = {5, 0};
      return select(0, &readable, NULL, NULL, &wait) == 1;
   }
   // Makes out len bytes long, then cuts it to what arrived. The result is passed on unchanged,
   // since a failure (-1) and nothing new (0) both leave out empty.
   int64_t recv_into(std::string *out, uint32_t len)
   {
      out->assign(len, '\0');
      int64_t got = netplay_buffer_recv(&ring, (int)near_end, &(*out)[0], len);
      out->resize(got > 0 ? (size_t)got : 0);
      return got;
   }

   struct netplay_socket_buffer ring = {};
   SOCKET near_end = INVALID_SOCKET, far_end = INVALID_SOCKET;
};

TEST_F(netplay_buffer, a_ring_of_16_holds_15_and_flushes_first_for_one_more)
{
   ASSERT_TRUE(netplay_buffer_init(&ring, 16));
   ASSERT_TRUE(netplay_buffer_send(&ring, (int)near_end, "0123456789abcde", 15));
   EXPECT_EQ(netplay_buffer_used(&ring), 15u);
   EXPECT_EQ(far_read(1, 100), "") << "nothing sent yet";
   // The 15 held bytes have to leave before this one is stored, which is why the far end now sees
   // them and the ring holds 1.
   ASSERT_TRUE(netplay_buffer_send(&ring, (int)near_end, "f", 1));
   EXPECT_EQ(far_read(15), "0123456789abcde");
   EXPECT_EQ(netplay_buffer_used(&ring), 1u);
   ASSERT_TRUE(netplay_buffer_flush(&ring, (int)near_end, false));
   EXPECT_EQ(far_read(1), "f");
   EXPECT_EQ(ring.start, 0u);
   EXPECT_EQ(ring.end, 0u);
}

TEST_F(netplay_buffer, data_larger_than_the_ring_goes_directly_after_the_ring)
{
   ASSERT_TRUE(netplay_buffer_init(&ring, 16));
   ASSERT_TRUE(netplay_buffer_send(&ring, (int)near_end, "head-", 5));
   std::string big(100000, '\0');
   for (size_t i = 0; i < big.size(); i++)
      big[i] = (char)('a' + i % 26);
   // The far end reads nothing until this call is back, so the 100000 bytes must find room in the
   // two sockets' buffers. A much larger size could leave the call with nowhere to put the rest.
   ASSERT_TRUE(netplay_buffer_send(&ring, (int)near_end, big.data(), (uint32_t)big.size()));
   EXPECT_EQ(netplay_buffer_used(&ring), 0u);
   EXPECT_EQ(far_read(5 + big.size()), "head-" + big);
}

TEST_F(netplay_buffer, wrapped_contents_flush_in_order)
{
   ASSERT_TRUE(netplay_buffer_init(&ring, 16));
   ASSERT_TRUE(netplay_buffer_send(&ring, (int)near_end, "0123456789", 10));
   ASSERT_TRUE(netplay_buffer_flush(&ring, (int)near_end, false));
   ASSERT_EQ(far_read(10), "0123456789");
   // start and end back at 0 after a whole flush: fill to the end exactly,
   // then wrap.
   ASSERT_TRUE(netplay_buffer_send(&ring, (int)near_end, "abcdefghij", 10));
   // Equal marks mean an empty ring, so the ten letters just queued are forgotten and the far end
   // gets wxyz! alone.
   ring.start = ring.end = 12; // as after a partial flush
   ASSERT_TRUE(netplay_buffer_send(&ring, (int)near_end, "wxyz!", 5));
   EXPECT_EQ(ring.end, 1u) << "4 bytes to the end, 1 at the start";
   ASSERT_TRUE(netplay_buffer_flush(&ring, (int)near_end, true));
   EXPECT_EQ(far_read(5), "wxyz!");
}

TEST_F(netplay_buffer, a_message_across_the_end_is_received_whole)
{
   ASSERT_TRUE(netplay_buffer_init(&ring, 16));
   std::string got;
   far_send("0123456789");
   ASSERT_EQ(recv_into(&got, 10), 10);
   // Moves start to 10. The next 12 bytes then take places 10 to 15 and 0 to 5, which leaves end
   // at 6, below start.
   netplay_buffer_commit(&ring);
   far_send("across-end!!");
   ASSERT_EQ(recv_into(&got, 12), 12);
   EXPECT_EQ(got, "across-end!!");
   EXPECT_LT(ring.end, ring.start) << "it wrapped";
}

TEST_F(netplay_buffer, a_short_read_returns_what_is_there_and_rewinds)
{
   ASSERT_TRUE(netplay_buffer_init(&ring, 64));
   std::string got;
   far_send("five!");
   EXPECT_EQ(recv_into(&got, 8), 5);
   EXPECT_EQ(got, "five!");
   netplay_buffer_rewind(&ring);
   EXPECT_EQ(recv_into(&got, 8), 5);
   EXPECT_EQ(got, "five!");
   netplay_buffer_rewind(&ring);
   // Unlike the receive above, this read is all or nothing: it takes 3 of the 5, and the next call
   // finds 2 and takes none.
   EXPECT_EQ(netplay_buffer_read(&ring, (int)near_end, &got[0], 3), 1) << "3 of 5 are there";
   EXPECT_EQ(netplay_buffer_read(&ring, (int)near_end, &got[0], 3), 0) << "3 of the last 2 are not";
}

TEST_F(netplay_buffer, a_closed_peer_fails_the_next_read_with_bytes_unread)
{
   ASSERT_TRUE(netplay_buffer_init(&ring, 64));
   std::string got;
   far_send("unread");
   ASSERT_EQ(recv_into(&got, 2), 2);
   closesocket(far_end);
   far_end = INVALID_SOCKET;
   ASSERT_TRUE(near_readable()) << "the close on its way over loopback";
   // Four of the six bytes are still unread, yet the close wins: the answer is -1 and not the next
   // two.
   EXPECT_EQ(recv_into(&got, 2), -1);
}

// A full receive ring takes nothing more until the parser commits: the
// bytes wait in the socket.
TEST_F(netplay_buffer, a_full_ring_waits_for_room)
{
   ASSERT_TRUE(netplay_buffer_init(&ring, 16));
   std::string got, all;
   far_send("abcdefghijklmnopqrst");
   ASSERT_EQ(recv_into(&got, 20), 15);
   all = got;
   ASSERT_EQ(recv_into(&got, 5), 0) << "full: nothing new, and no failure";
   // Reading alone frees nothing, as a rewind could still ask for the bytes. The commit gives back
   // the 15 places, and the 5 bytes left in the socket can come in.
   netplay_buffer_commit(&ring);
   ASSERT_EQ(recv_into(&got, 5), 5);
   EXPECT_EQ(all + got, "abcdefghijklmnopqrst");
}

TEST_F(netplay_buffer, resizing_keeps_wrapped_contents_and_the_read_offset)
{
   ASSERT_TRUE(netplay_buffer_init(&ring, 16));
   std::string got;
   far_send("0123456789ab");
   ASSERT_EQ(recv_into(&got, 12), 12);
   netplay_buffer_commit(&ring);
   far_send("wrapping-st");
   ASSERT_EQ(recv_into(&got, 3), 3); // "wra" read, not committed
   ASSERT_LT(ring.end, ring.start);
   // Before this, start is 12, read 15 and end 7: "wrap" lies at 12 to 15 and "ping-st" at 0 to 6.
   // The resize lays them out from 0 and keeps the distances, so read becomes 3 and end 11.
   ASSERT_TRUE(netplay_buffer_resize(&ring, 64));
   EXPECT_EQ(ring.size, 64u);
   EXPECT_EQ(ring.start, 0u);
   EXPECT_EQ(ring.read, 3u);
   EXPECT_EQ(ring.end, 11u);
   EXPECT_EQ(std::string((const char *)ring.data, 11), "wrapping-st");
   ASSERT_EQ(recv_into(&got, 8), 8);
   EXPECT_EQ(got, "pping-st");
   // The eleven bytes have been read but not committed, so they still count as contents, and a
   // ring of 8 is too small for them.
   EXPECT_FALSE(netplay_buffer_resize(&ring, 8)) << "the contents do not fit";
}
} // namespace
