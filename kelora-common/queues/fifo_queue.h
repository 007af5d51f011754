#ifndef KELORA_COMMON_QUEUES_FIFO_QUEUE_H
#define KELORA_COMMON_QUEUES_FIFO_QUEUE_H

#include <stddef.h>
#include <stdint.h>

// A byte ring buffer with one writer and one reader and no lock of its own.
// size is the capacity plus one: the buffer is empty when both indices are
// equal, so it holds at most size - 1 bytes.
struct fifo_buffer
{
   uint8_t *data;
   uint32_t size;
   uint32_t read_index;
   uint32_t write_index;
};

// A zeroed buffer that holds capacity bytes; NULL when out of memory.
struct fifo_buffer *fifo_new(uint32_t capacity);

// Releases the data and the record; NULL is accepted.
void fifo_free(struct fifo_buffer *fifo);

// Bytes that can be read now, and bytes that can be written now.
uint32_t fifo_read_avail(const struct fifo_buffer *fifo);
uint32_t fifo_write_avail(const struct fifo_buffer *fifo);

// Copies length bytes in; the caller keeps length within fifo_write_avail.
void fifo_write(struct fifo_buffer *fifo, const void *bytes, uint32_t length);

// Copies length bytes out; the caller keeps length within fifo_read_avail.
void fifo_read(struct fifo_buffer *fifo, void *bytes, uint32_t length);

#endif
