/*
 * Routes each key event to one taker and runs the small line editor that typed text goes into.
 * input_keyboard_event looks first at a pending release, then at the waiter, then at the current
 * line, and hands what is left to the core's callback, all from one static state. Starting a line
 * or a wait blocks the input driver's keyboard mapping; completing the line or ending the wait
 * lifts the block. Events from other threads are queued under a mutex and take the same route once
 * input_keyboard_deliver_posted has swapped the queue out.
 */
#include "input/input_keyboard.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "input/input_front.h"
#include "kelora-common/threads/threads.h"
#include "kelora.h"
#include "run/run_state.h"

enum
{
   // Narrowed to eight bits, 301 becomes 45, a minus sign, so input_keyboard_event leaves this
   // key's character as it was passed even for overlay input.
   KEY_CAPSLOCK = 301
};

unsigned input_keyboard_lookup[INPUT_KEYBOARD_KEYS];

static struct
{
   struct input_keyboard_line *line;
   struct input_keyboard_wait waiter;
   // The waiter declined a key: the next release ends the waiting.
   bool release_wait;
   // Byte length of the character the next delete removes, set by input_keyboard_line_append and
   // input_keyboard_line_utf8_end; 0 counts as 1.
   unsigned last_char_bytes;
   bool linefeed;
} input_keyboard;

static void input_keyboard_line_free(void)
{
   if (!input_keyboard.line)
      return;
   free(input_keyboard.line->buffer);
   free(input_keyboard.line);
   input_keyboard.line = NULL;
}

// Clears callback and block together: a leftover callback would keep swallowing keys, a leftover
// block would keep the mapping off.
static void input_keyboard_wait_end(void)
{
   input_keyboard.waiter = {};
   input_driver_keyboard_mapping_set_block(false);
}

bool input_keyboard_ctl(enum input_keyboard_ctl_state state, void *data)
{
   switch (state)
   {
      case KEYBOARD_CTL_SET_LINEFEED_ENABLED:
         input_keyboard.linefeed = true;
         return true;
      case KEYBOARD_CTL_UNSET_LINEFEED_ENABLED:
         input_keyboard.linefeed = false;
         return true;
      case KEYBOARD_CTL_IS_LINEFEED_ENABLED:
         return input_keyboard.linefeed;
      case KEYBOARD_CTL_START_WAIT_KEYS:
         if (!data)
            return false;
         // The request is copied, so the caller's struct may go out of scope once this returns.
         input_keyboard.waiter = *(const struct input_keyboard_wait *)data;
         input_driver_keyboard_mapping_set_block(true);
         return true;
      case KEYBOARD_CTL_CANCEL_WAIT_KEYS:
         input_keyboard_wait_end();
         return true;
      case KEYBOARD_CTL_LINE_FREE:
      default:
         input_keyboard_line_free();
         return true;
   }
}

struct input_keyboard_line *input_keyboard_start_line(void *userdata, input_keyboard_line_complete_t cb)
{
   // The old line goes before the allocation, so when calloc fails no line is current.
   input_keyboard_line_free();
   struct input_keyboard_line *line = (struct input_keyboard_line *)calloc(1, sizeof(*line));
   if (!line)
      return NULL;
   line->cb = cb;
   line->userdata = userdata;
   input_keyboard.line = line;
   input_driver_keyboard_mapping_set_block(true);
   return line;
}

bool input_keyboard_line_active(void)
{
   return input_keyboard.line != NULL;
}

const char *input_keyboard_line_utf8_end(const char *text)
{
   input_keyboard.last_char_bytes = 0;
   while (*text)
   {
      unsigned char lead = (unsigned char)*text;
      unsigned bytes = lead < 0x80 ? 1 : lead <= 0xDF ? 2 : lead <= 0xEF ? 3 : 4;
      unsigned taken = 1;
      // A character cut short by the end of the text ends there.
      while (taken < bytes && text[taken])
         taken++;
      input_keyboard.last_char_bytes = taken;
      text += taken;
   }
   return text;
}

bool input_keyboard_line_append(struct input_keyboard_line *line, uint32_t character)
{
   // Typed text is kept to ASCII: a character of 128 or more goes in as a question mark.
   char c = character < 128 ? (char)character : '?';
   if (c == 8 || c == 127)
   {
      // Removes a whole character byte by byte: for a three-byte one the loop runs three times,
      // stopping early at the start of the line. The + 1 in the move carries the terminating NUL
      // along.
      unsigned bytes = input_keyboard.last_char_bytes ? input_keyboard.last_char_bytes : 1;
      for (unsigned i = 0; i < bytes && line->cursor > 0; i++)
      {
         memmove(line->buffer + line->cursor - 1, line->buffer + line->cursor, line->size - line->cursor + 1);
         line->cursor--;
         line->size--;
      }
      input_keyboard_line_utf8_end(line->buffer ? line->buffer : "");
      return false;
   }
   if (c == 10 || c == 13)
   {
      if (line->cb)
         line->cb(line->userdata, line->buffer);
      input_keyboard.last_char_bytes = 1;
      return true;
   }
   if (c < 32 || c > 126)
      return false;
   // Room for the old text, the new byte and the NUL; when realloc fails the old buffer stays
   // valid and the key is dropped.
   char *grown = (char *)realloc(line->buffer, (size_t)line->size + 2);
   if (!grown)
      return false;
   line->buffer = grown;
   memmove(grown + line->cursor + 1, grown + line->cursor, line->size - line->cursor);
   grown[line->cursor] = c;
   line->cursor++;
   line->size++;
   grown[line->size] = '\0';
   input_keyboard.last_char_bytes = 1;
   return false;
}

void input_keyboard_event(bool down, unsigned code, uint32_t character, uint16_t mod, unsigned device)
{
   // Everything up to and including that release is swallowed, so the release of the declined key
   // reaches neither the line nor the core.
   if (input_keyboard.release_wait)
   {
      if (!down)
      {
         input_keyboard_wait_end();
         input_keyboard.release_wait = false;
      }
      return;
   }
   if (input_keyboard.waiter.cb)
   {
      if (down && code && !input_keyboard.waiter.cb(input_keyboard.waiter.userdata, code))
         input_keyboard.release_wait = true;
      return;
   }
   if (struct input_keyboard_line *line = input_keyboard.line)
   {
      if (!down)
         return;
      // Overlay keys carry their character in the key code.
      if (device == INPUT_DEVICE_POINTER && code != KEY_CAPSLOCK)
         character = (uint32_t)(int32_t)(int8_t)code;
      if (input_keyboard_line_append(line, character) && input_keyboard.line == line)
      {
         // The completion may have started a new line: only this one ends.
         input_keyboard_line_free();
         input_driver_keyboard_mapping_set_block(false);
      }
      return;
   }
   kelo_keyboard_event_t *core_cb = runloop_key_event_ptr();
   if (*core_cb)
      (*core_cb)(down, code, character, mod);
}

namespace
{
struct input_keyboard_posted_event
{
   bool down;
   unsigned code;
   uint32_t character;
   uint16_t mod;
   unsigned device;
};

struct input_keyboard_posted
{
   struct mutex *lock = mutex_new();
   std::vector<input_keyboard_posted_event> events;
   std::vector<input_keyboard_posted_event> taken;
};

input_keyboard_posted &input_keyboard_posted_events(void)
{
   static input_keyboard_posted posted;
   return posted;
}
} // namespace

void input_keyboard_event_post(bool down, unsigned code, uint32_t character, uint16_t mod, unsigned device)
{
   input_keyboard_posted &posted = input_keyboard_posted_events();
   mutex_lock(posted.lock);
   posted.events.push_back({down, code, character, mod, device});
   mutex_unlock(posted.lock);
}

void input_keyboard_deliver_posted(void)
{
   input_keyboard_posted &posted = input_keyboard_posted_events();
   mutex_lock(posted.lock);
   // Swapping keeps the lock short and hands the emptied vector back to the posters, so its
   // storage is reused.
   posted.taken.swap(posted.events);
   mutex_unlock(posted.lock);
   // Delivered outside the lock: a receiver may post again.
   for (const input_keyboard_posted_event &e : posted.taken)
      input_keyboard_event(e.down, e.code, e.character, e.mod, e.device);
   posted.taken.clear();
}
