/*
 * Moves bytes through a circular array, with the indices wrapping at size. A write advances only
 * write_index and a read only read_index; the fill level is derived from the two.
 */
#include "kelora-common/queues/fifo_queue.h"

#include <stdlib.h>
#include <string.h>

struct fifo_buffer *fifo_new(uint32_t capacity)
{
   // capacity + 1 would wrap to 0 here, and size is the divisor of every index calculation.
   if (capacity == UINT32_MAX)
      return NULL;
   struct fifo_buffer *fifo = (struct fifo_buffer *)calloc(1, sizeof(*fifo));
   if (!fifo)
      return NULL;
   fifo->data = (uint8_t *)calloc((size_t)capacity + 1, 1);
   if (!fifo->data)
   {
      free(fifo);
      return NULL;
   }
   fifo->size = capacity + 1;
   return fifo;
}

void fifo_free(struct fifo_buffer *fifo)
{
   if (!fifo)
      return;
   free(fifo->data);
   free(fifo);
}

uint32_t fifo_read_avail(const struct fifo_buffer *fifo)
{
   // Adding size keeps the difference from going negative after a wrap: size 8, write 2, read 6
   // gives (2 + 8 - 6) % 8 = 4.
   return (uint32_t)(((uint64_t)fifo->write_index + fifo->size - fifo->read_index) % fifo->size);
}

uint32_t fifo_write_avail(const struct fifo_buffer *fifo)
{
   return fifo->size - 1 - fifo_read_avail(fifo);
}

void fifo_write(struct fifo_buffer *fifo, const void *bytes, uint32_t length)
{
   // Copies up to the array's end, then the rest from its start: size 8, index 6, length 4 puts
   // two bytes at 6 and two at 0, leaving the index at 2.
   uint32_t first = fifo->size - fifo->write_index;
   if (first > length)
      first = length;
   memcpy(fifo->data + fifo->write_index, bytes, first);
   memcpy(fifo->data, (const uint8_t *)bytes + first, length - first);
   fifo->write_index = (uint32_t)(((uint64_t)fifo->write_index + length) % fifo->size);
}

void fifo_read(struct fifo_buffer *fifo, void *bytes, uint32_t length)
{
   uint32_t first = fifo->size - fifo->read_index;
   if (first > length)
      first = length;
   memcpy(bytes, fifo->data + fifo->read_index, first);
   memcpy((uint8_t *)bytes + first, fifo->data, length - first);
   fifo->read_index = (uint32_t)(((uint64_t)fifo->read_index + length) % fifo->size);
}
