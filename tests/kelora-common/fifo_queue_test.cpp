/*
 * Tests a byte queue kept in a ring. Equal read and write indexes mean empty, so the ring has one
 * slot more than its capacity to tell full from empty. The tests ask for the available count or
 * know it, and never write or read more than that.
 */
#include "kelora-common/queues/fifo_queue.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(fifo_queue, holds_its_capacity_and_counts_bytes)
{
   fifo_buffer *fifo = fifo_new(4);
   ASSERT_NE(fifo, nullptr);
   // Capacity 4 plus the spare slot.
   EXPECT_EQ(fifo->size, 5u);
   EXPECT_EQ(fifo_read_avail(fifo), 0u);
   EXPECT_EQ(fifo_write_avail(fifo), 4u);

   const uint8_t in[4] = {1, 2, 3, 4};
   fifo_write(fifo, in, 4);
   EXPECT_EQ(fifo_read_avail(fifo), 4u);
   EXPECT_EQ(fifo_write_avail(fifo), 0u);

   uint8_t out[4] = {};
   fifo_read(fifo, out, 4);
   EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(in, in + 4));
   EXPECT_EQ(fifo_read_avail(fifo), 0u);
   EXPECT_EQ(fifo_write_avail(fifo), 4u);
   fifo_free(fifo);
   fifo_free(nullptr);
}

TEST(fifo_queue, write_and_read_wrap_around_the_end)
{
   fifo_buffer *fifo = fifo_new(4);
   ASSERT_NE(fifo, nullptr);
   // Moving both indexes to the same slot keeps the queue empty but places the next write near the
   // end.
   fifo->read_index = 3;
   fifo->write_index = 3;
   const uint8_t in[3] = {0xA, 0xB, 0xC};
   fifo_write(fifo, in, 3);
   // (3 + 3) % 5 = 1: two bytes go to slots 3 and 4, the third to slot 0.
   EXPECT_EQ(fifo->write_index, 1u);
   EXPECT_EQ(fifo->data[3], 0xA);
   EXPECT_EQ(fifo->data[4], 0xB);
   EXPECT_EQ(fifo->data[0], 0xC);
   EXPECT_EQ(fifo_read_avail(fifo), 3u);
   EXPECT_EQ(fifo_write_avail(fifo), 1u);

   uint8_t out[3] = {};
   fifo_read(fifo, out, 3);
   EXPECT_EQ(std::vector<uint8_t>(out, out + 3), std::vector<uint8_t>(in, in + 3));
   EXPECT_EQ(fifo->read_index, 1u);
   fifo_free(fifo);
}

TEST(fifo_queue, random_traffic_comes_out_in_order)
{
   fifo_buffer *fifo = fifo_new(97);
   ASSERT_NE(fifo, nullptr);
   std::mt19937 rng(99);
   uint8_t next_in = 0, next_out = 0;
   for (int round = 0; round < 5000; round++)
   {
      // The + 1 makes a complete fill possible and avoids a remainder by zero when the queue is
      // full.
      uint32_t n = rng() % (fifo_write_avail(fifo) + 1);
      std::vector<uint8_t> chunk(n);
      for (auto &b : chunk)
         b = next_in++;
      fifo_write(fifo, chunk.data(), n);

      uint32_t m = rng() % (fifo_read_avail(fifo) + 1);
      std::vector<uint8_t> got(m);
      fifo_read(fifo, got.data(), m);
      for (uint8_t b : got)
         ASSERT_EQ(b, next_out++);
   }
   // The counters wrap at 256, but at most 97 bytes are queued, so the difference modulo 256 is
   // exact: 5 - 250 = -245 becomes 11.
   EXPECT_EQ(fifo_read_avail(fifo), (uint32_t)(uint8_t)(next_in - next_out));
   fifo_free(fifo);
}
