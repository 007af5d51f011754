/*
 * Keeps the slots of the frame ring and the input lists that hang from them. Preparing a slot for
 * a new frame only marks its entries free, and netplay_input_entry_get hands them out again, so
 * memory is released only by netplay_input_list_free. The word counts here fix the size of every
 * entry and must agree with the code that packs and unpacks input.
 */
#include <stdlib.h>
#include <string.h>

#include "network/netplay/netplay_session.h"

#include "kelora-common/encodings/crc32.h"

// Device types as the low byte of a port's configured device word.
enum
{
   NETPLAY_DEVICE_JOYPAD = 1,
   NETPLAY_DEVICE_MOUSE = 2,
   NETPLAY_DEVICE_KEYBOARD = 3,
   NETPLAY_DEVICE_LIGHTGUN = 4,
   NETPLAY_DEVICE_ANALOG = 5
};

static void netplay_input_list_mark_free(struct netplay_input_entry *entry)
{
   for (; entry; entry = entry->next)
      entry->used = false;
}

bool netplay_frame_slot_prepare(struct netplay_session *session, struct netplay_delta_frame *slot, uint32_t frame)
{
   // A slot already holding this frame is kept with its input, so preparing twice is harmless;
   // otherwise its contents are discarded.
   if (slot->used)
   {
      if (slot->frame == frame)
         return true;
      // Not yet final: a replay may still need it.
      if (slot->frame >= session->other.frame)
         return false;
   }
   slot->used = true;
   slot->frame = frame;
   slot->crc = 0;
   for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
   {
      netplay_input_list_mark_free(slot->resolved[device]);
      netplay_input_list_mark_free(slot->real[device]);
      netplay_input_list_mark_free(slot->simulated[device]);
   }
   slot->have_local = false;
   memset(slot->have_real, 0, sizeof(slot->have_real));
   return true;
}

struct netplay_input_entry *netplay_input_entry_get(struct netplay_input_entry **head, uint32_t client, uint32_t size,
                                                    bool must_create, bool must_not_create)
{
   struct netplay_input_entry **link = head;
   for (; *link; link = &(*link)->next)
   {
      struct netplay_input_entry *entry = *link;
      // The client has its entry: a caller that insists on a new one, or expects another size,
      // gets null.
      if (entry->used && entry->client == client)
         return !must_create && entry->size == size ? entry : NULL;
      if (!entry->used && entry->size == size && !must_not_create)
      {
         entry->used = true;
         entry->client = client;
         // A reused entry still holds an older frame's input.
         memset(entry->words, 0, size * sizeof(uint32_t));
         return entry;
      }
   }
   if (must_not_create)
      return NULL;
   // Header and words share one block, so a single free releases both, and calloc zeroes the
   // words.
   struct netplay_input_entry *entry =
      (struct netplay_input_entry *)calloc(1, sizeof(struct netplay_input_entry) + size * sizeof(uint32_t));
   if (!entry)
      return NULL;
   entry->used = true;
   entry->client = client;
   entry->size = size;
   entry->words = (uint32_t *)(entry + 1);
   *link = entry;
   return entry;
}

uint32_t netplay_device_input_words(uint32_t device_type)
{
   switch (device_type & 0xFF)
   {
      // Button devices need one word; mouse and light gun add one for movement, analog adds one
      // per stick, and the keyboard's five hold 160 key bits.
      case NETPLAY_DEVICE_JOYPAD:
         return 1;
      case NETPLAY_DEVICE_MOUSE:
      case NETPLAY_DEVICE_LIGHTGUN:
         return 2;
      case NETPLAY_DEVICE_ANALOG:
         return 3;
      case NETPLAY_DEVICE_KEYBOARD:
         return 5;
      default:
         return 0;
   }
}

uint32_t netplay_input_word_count(const struct netplay_session *session, uint32_t devices)
{
   // For devices 0x5 with a joypad on port 0 and analog on port 2, the sum is 1 + 3 = 4.
   uint32_t words = 0;
   for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
      if (devices & (1u << device))
         words += netplay_device_input_words(session->config_devices[device]);
   return words;
}

uint32_t netplay_delta_frame_crc(const struct netplay_session *session, const struct netplay_delta_frame *slot)
{
   // Zero stands for having no state to check.
   return session->state_size && slot->state ? crc32_update(0, slot->state, session->state_size) : 0;
}

void netplay_input_list_free(struct netplay_input_entry **head)
{
   struct netplay_input_entry *entry = *head;
   while (entry)
   {
      struct netplay_input_entry *next = entry->next;
      free(entry);
      entry = next;
   }
   *head = NULL;
}
