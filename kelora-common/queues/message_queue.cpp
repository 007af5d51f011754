/*
 * Keeps messages in an array heap where the parent of slot i is slot i / 2. A push adds at the end
 * and moves up; a pull counts down the top message and, on its last frame, removes it and restores
 * the heap. A higher-priority arrival takes the top at once, and the message it displaces keeps
 * its remaining frames.
 */
#include "kelora-common/queues/message_queue.h"

#include <stdlib.h>
#include <string.h>

struct msg_queue *msg_queue_new(uint32_t size)
{
   // size + 1 would wrap to 0 and leave a capacity of none.
   if (size == UINT32_MAX)
      return NULL;
   struct msg_queue *queue = (struct msg_queue *)calloc(1, sizeof(*queue));
   if (!queue)
      return NULL;
   queue->elements = (struct msg_queue_entry **)calloc((size_t)size + 1, sizeof(*queue->elements));
   if (!queue->elements)
   {
      free(queue);
      return NULL;
   }
   queue->next = 1;
   queue->capacity = size + 1;
   return queue;
}

void msg_queue_free(struct msg_queue *queue)
{
   if (!queue)
      return;
   msg_queue_clear(queue);
   free(queue->elements);
   free(queue);
}

static void msg_queue_swap(struct msg_queue *queue, uint32_t a, uint32_t b)
{
   struct msg_queue_entry *entry = queue->elements[a];
   queue->elements[a] = queue->elements[b];
   queue->elements[b] = entry;
}

bool msg_queue_push(struct msg_queue *queue, const char *text, uint32_t priority, uint32_t duration)
{
   if (!queue || queue->next >= queue->capacity)
      return false;
   struct msg_queue_entry *entry = (struct msg_queue_entry *)calloc(1, sizeof(*entry));
   if (!entry)
      return false;
   if (text && !(entry->text = strdup(text)))
   {
      free(entry);
      return false;
   }
   // Clamped because a larger value could turn negative in the signed field, and the message would
   // then never count down.
   entry->duration = duration > INT32_MAX ? INT32_MAX : (int32_t)duration;
   entry->priority = priority;

   uint32_t index = queue->next++;
   queue->elements[index] = entry;
   // The strict comparison stops the new entry below a parent of equal priority.
   while (index > 1 && queue->elements[index / 2]->priority < entry->priority)
   {
      msg_queue_swap(queue, index, index / 2);
      index /= 2;
   }
   return true;
}

void msg_queue_clear(struct msg_queue *queue)
{
   if (!queue)
      return;
   for (uint32_t i = 1; i < queue->next; i++)
   {
      free(queue->elements[i]->text);
      free(queue->elements[i]);
      queue->elements[i] = NULL;
   }
   queue->next = 1;
   // This also ends the life of the text returned by the last removing pull.
   free(queue->last_text);
   queue->last_text = NULL;
}

const char *msg_queue_pull(struct msg_queue *queue)
{
   if (!queue || queue->next <= 1)
      return NULL;
   struct msg_queue_entry *top = queue->elements[1];
   // A duration of 0 or less never counts down: such a message stays until
   // the queue is cleared, without wrapping the counter.
   if (top->duration != 1)
   {
      // A duration of 3 goes to 2, then 1, and the third pull removes the message, so it is shown
      // for three pulls.
      if (top->duration > 1)
         top->duration--;
      return top->text;
   }

   free(queue->last_text);
   // Ownership of the text passes to last_text, so the returned pointer outlives the freed entry.
   queue->last_text = top->text;
   free(top);
   queue->next--;
   // The last entry fills the root; when the removed message was the only one, this is slot 1
   // itself, which the next line clears.
   queue->elements[1] = queue->elements[queue->next];
   queue->elements[queue->next] = NULL;

   uint32_t index = 1;
   for (;;)
   {
      uint32_t left = index * 2;
      uint32_t right = left + 1;
      if (left >= queue->next)
         break;
      uint32_t child = left;
      // The larger child must be the one to rise, or it would end up below a smaller sibling.
      if (right < queue->next && queue->elements[right]->priority > queue->elements[left]->priority)
         child = right;
      if (queue->elements[child]->priority <= queue->elements[index]->priority)
         break;
      msg_queue_swap(queue, index, child);
      index = child;
   }
   return queue->last_text;
}
