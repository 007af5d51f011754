#include "input/input_keyboard.h"

#include <stddef.h>

#include "kelora.h"
#include "runloop.h"

unsigned input_keyboard_lookup[INPUT_KEYBOARD_KEYS];

static bool input_keyboard_linefeed;
static struct input_keyboard_wait input_keyboard_waiter;

bool input_keyboard_ctl(enum input_keyboard_ctl_state state, void *data)
{
   switch (state)
   {
      case KEYBOARD_CTL_SET_LINEFEED_ENABLED:
         input_keyboard_linefeed = true;
         return true;
      case KEYBOARD_CTL_UNSET_LINEFEED_ENABLED:
         input_keyboard_linefeed = false;
         return true;
      case KEYBOARD_CTL_IS_LINEFEED_ENABLED:
         return input_keyboard_linefeed;
      case KEYBOARD_CTL_START_WAIT_KEYS:
         if (!data)
            return false;
         input_keyboard_waiter = *(const struct input_keyboard_wait *)data;
         return true;
      case KEYBOARD_CTL_CANCEL_WAIT_KEYS:
         input_keyboard_waiter = {};
         return true;
      case KEYBOARD_CTL_LINE_FREE:
         break;
   }
   return false;
}

void input_keyboard_event(bool down, unsigned code, uint32_t character, uint16_t mod, unsigned device)
{
   (void)device;
   if (input_keyboard_waiter.cb)
   {
      // A waiter sees presses only; it ends the wait by answering false.
      if (down && !input_keyboard_waiter.cb(input_keyboard_waiter.userdata, code))
         input_keyboard_waiter = {};
      return;
   }
   kelo_keyboard_event_t *core_cb = NULL;
   if (runloop_ctl(RUNLOOP_CTL_GET_KEY_CB_PTR, &core_cb) && core_cb && *core_cb)
      (*core_cb)(down, code, character, mod);
}
