#ifndef KELORA_COMMON_QUEUES_MESSAGE_QUEUE_H
#define KELORA_COMMON_QUEUES_MESSAGE_QUEUE_H

#include <stdbool.h>
#include <stdint.h>

// One waiting on-screen message.
struct msg_queue_entry
{
   int32_t duration; // frames left; 0 or less: shown until the queue is cleared
   uint32_t priority;
   char *text; // owned; may be NULL
};

// A bounded priority queue of on-screen messages: a binary heap rooted at
// index 1 (index 0 unused), highest priority on top. It has no lock: the
// front end guards its queue with its own.
struct msg_queue
{
   struct msg_queue_entry **elements;
   uint32_t next;     // next free slot; the queue holds next - 1 messages
   uint32_t capacity; // messages + 1
   char *last_text;   // text of the message removed last, valid until the next removal
};

// A queue for size messages; NULL when out of memory.
struct msg_queue *msg_queue_new(uint32_t size);

// Clears the queue and releases it; NULL is accepted.
void msg_queue_free(struct msg_queue *queue);

// Queues a copy of text (NULL allowed); false when the queue is full or out
// of memory. Among equal priorities the older message stays above.
bool msg_queue_push(struct msg_queue *queue, const char *text, uint32_t priority, uint32_t duration);

// Drops every queued message and the last text; NULL is accepted.
void msg_queue_clear(struct msg_queue *queue);

// The text to show this frame (owned by the queue), or NULL when the queue
// is NULL or empty. Counts one frame off the top message; a message whose
// last frame this is comes back one final time as the last text.
const char *msg_queue_pull(struct msg_queue *queue);

#endif
