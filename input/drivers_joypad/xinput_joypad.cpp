/*
 * Reads up to four XInput pads through a library loaded at run time and offers them as numbered
 * buttons, half axes and two rumble motors. Start-up looks up the library's functions, reads each
 * pad once and asks for a bind profile for the connected ones. After that the poll refreshes a
 * stored copy of the pads, and the button and axis queries answer from that copy without calling
 * XInput. Everything shares one static record without a lock, so calls must not overlap.
 */
#include "input/input_autoconfigure.h"
#include "input/input_binds.h"
#include "input/input_joypad_driver.h"

#include <windows.h>
#include <xinput.h>

#include <stdio.h>
#include <string.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"

enum
{
   XINPUT_PADS = 4,
   XINPUT_GUIDE_BUTTON = 0x400,
   XINPUT_STATE_WITH_GUIDE_ORDINAL = 100
};

// WINAPI has to match the library's calling convention; on 32-bit Windows a mismatch would upset
// the stack at each call.
typedef DWORD(WINAPI *xinput_get_state_t)(DWORD pad, XINPUT_STATE *state);
typedef DWORD(WINAPI *xinput_set_state_t)(DWORD pad, XINPUT_VIBRATION *vibration);

struct xinput_pad
{
   // Only meaningful while connected is true, so readers test that first.
   XINPUT_STATE state;
   bool connected;
};

static struct
{
   HMODULE dll;
   const char *version;
   xinput_get_state_t get_state;
   xinput_set_state_t set_state;
   bool has_guide;
   char error[512];
   struct xinput_pad pads[XINPUT_PADS];
   XINPUT_VIBRATION vibration[XINPUT_PADS];
} xinput;

// Button numbers 0-10 of this driver, in their XInput masks.
static const uint16_t xinput_button_masks[] = {
   XINPUT_GAMEPAD_A,
   XINPUT_GAMEPAD_B,
   XINPUT_GAMEPAD_X,
   XINPUT_GAMEPAD_Y,
   XINPUT_GAMEPAD_LEFT_SHOULDER,
   XINPUT_GAMEPAD_RIGHT_SHOULDER,
   XINPUT_GAMEPAD_START,
   XINPUT_GAMEPAD_BACK,
   XINPUT_GAMEPAD_LEFT_THUMB,
   XINPUT_GAMEPAD_RIGHT_THUMB,
   XINPUT_GUIDE_BUTTON,
};

// Profiles are matched by these texts, and the built-in ones in input_autoconfigure.cpp repeat
// them. A text changed only here no longer finds its built-in profile.
static const char *const xinput_pad_names[XINPUT_PADS] = {
   "XInput Controller (User 1)",
   "XInput Controller (User 2)",
   "XInput Controller (User 3)",
   "XInput Controller (User 4)",
};

// The driver's end forgets XInput's functions but keeps the library for
// the process, and its next start takes it again: Wine's XInput ends its
// device thread when it is unloaded and lets the unload go on before that
// thread has returned out of the library, which then runs in freed memory.
static void xinput_joypad_forget(void)
{
   xinput.get_state = NULL;
   xinput.set_state = NULL;
}

// A library without XInput's functions is given back.
static void xinput_joypad_unload(void)
{
   if (xinput.dll && !FreeLibrary(xinput.dll))
   {
      DWORD error = GetLastError();
      // FormatMessageA returns 0 when it has no text for the code; the bare number is logged then.
      if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0, xinput.error,
                          sizeof(xinput.error), NULL))
         snprintf(xinput.error, sizeof(xinput.error), "unknown error %lu", (unsigned long)error);
      log_warn("[XInput]: %s\n", xinput.error);
      xinput.error[0] = '\0';
   }
   xinput.dll = NULL;
   xinput_joypad_forget();
}

static const char *xinput_joypad_name(unsigned pad)
{
   return pad < XINPUT_PADS && xinput.pads[pad].connected ? xinput_pad_names[pad] : NULL;
}

static bool xinput_joypad_load(void)
{
   // After an earlier start the handle is still held, and version still describes it, so nothing
   // is loaded twice.
   if (!xinput.dll)
   {
      // A missing library must not raise the system's error box.
      UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
      // The version is set before each attempt, so it names the library that loaded: if 1.4 is
      // absent and 1.3 loads, it ends as "1.3".
      xinput.version = "1.4";
      xinput.dll = LoadLibraryW(L"xinput1_4.dll");
      if (!xinput.dll)
      {
         xinput.version = "1.3";
         xinput.dll = LoadLibraryW(L"xinput1_3.dll");
      }
      // The error mode belongs to the whole process, so it is put back whether or not a library
      // was found.
      SetErrorMode(old_mode);
   }
   if (!xinput.dll)
   {
      log_error("[XInput]: Failed to load XInput, ensure DirectX and controller drivers are up to date.\n");
      return false;
   }
   log_info("[XInput]: Found XInput v%s.\n", xinput.version);
   return true;
}

static bool xinput_joypad_init(void *)
{
   if (!xinput_joypad_load())
      return false;

   // The unnamed export reports the guide button too.
   xinput.get_state =
      (xinput_get_state_t)(void *)GetProcAddress(xinput.dll, MAKEINTRESOURCEA(XINPUT_STATE_WITH_GUIDE_ORDINAL));
   // Has to be noted before the fallback below fills get_state with the export that does not
   // report the guide button.
   xinput.has_guide = xinput.get_state != NULL;
   if (!xinput.get_state)
   {
      xinput.get_state = (xinput_get_state_t)(void *)GetProcAddress(xinput.dll, "XInputGetState");
      log_warn("[XInput]: No guide button support.\n");
   }
   // Looked up only when get_state was found, so the single test below catches either function
   // being absent.
   xinput.set_state =
      xinput.get_state ? (xinput_set_state_t)(void *)GetProcAddress(xinput.dll, "XInputSetState") : NULL;
   if (!xinput.set_state)
   {
      log_error("[XInput]: Failed to init: DLL is invalid or corrupt.\n");
      xinput_joypad_unload();
      return false;
   }

   memset(xinput.pads, 0, sizeof(xinput.pads));
   memset(xinput.vibration, 0, sizeof(xinput.vibration));
   int connected = 0;
   for (unsigned pad = 0; pad < XINPUT_PADS; pad++)
   {
      // Only a good answer is a pad: an error other than "not connected"
      // leaves the state record undefined.
      xinput.pads[pad].connected = xinput.get_state(pad, &xinput.pads[pad].state) == ERROR_SUCCESS;
      if (xinput.pads[pad].connected)
      {
         log_info("[XInput]: Found controller, user #%u\n", pad);
         connected++;
      }
   }
   // Having no pad is not a failure: the functions stay ready and the poll picks up a pad plugged
   // in later.
   if (connected == 0)
      return true;

   log_info("[XInput]: Pads connected: %d\n", connected);
   for (unsigned port = 0; port < INPUT_MAX_USERS; port++)
   {
      const char *name = xinput_joypad_name(port);
      if (!name)
      {
         log_info("[XInput]: Attempting autoconf for user #%u\n", port);
         continue;
      }
      log_info("[XInput]: Attempting autoconf for \"%s\", user #%u\n", name, port);
      // Without automatic configuration the pad is still known by its name.
      if (!input_autoconfigure_connect(name, port))
         input_config_set_device_name(port, name);
   }
   return true;
}

static bool xinput_joypad_query_pad(unsigned pad)
{
   return pad < XINPUT_PADS && xinput.pads[pad].connected;
}

static void xinput_joypad_destroy(void)
{
   memset(xinput.pads, 0, sizeof(xinput.pads));
   xinput_joypad_forget();
}

static bool xinput_joypad_button(unsigned pad, uint16_t joykey)
{
   if (!xinput_joypad_query_pad(pad) || joykey == NO_BTN)
      return false;
   WORD buttons = xinput.pads[pad].state.Gamepad.wButtons;
   // Hat directions are flag bits, not table indexes, so they are tested before joykey is used as
   // a number. If several are set, the first one tested decides.
   if (joykey & HAT_UP_MASK)
      return buttons & XINPUT_GAMEPAD_DPAD_UP;
   if (joykey & HAT_DOWN_MASK)
      return buttons & XINPUT_GAMEPAD_DPAD_DOWN;
   if (joykey & HAT_LEFT_MASK)
      return buttons & XINPUT_GAMEPAD_DPAD_LEFT;
   if (joykey & HAT_RIGHT_MASK)
      return buttons & XINPUT_GAMEPAD_DPAD_RIGHT;
   // Without the guide export, number 10 is refused and 0 to 9 remain. The bound also keeps joykey
   // inside the mask table.
   unsigned count = xinput.has_guide ? 11 : 10;
   return joykey < count && (buttons & xinput_button_masks[joykey]);
}

static int16_t xinput_joypad_axis(unsigned pad, uint32_t joyaxis)
{
   if (joyaxis == AXIS_NONE || !xinput_joypad_query_pad(pad))
      return 0;
   const XINPUT_GAMEPAD *g = &xinput.pads[pad].state.Gamepad;
   // The low half names an axis to read in its positive direction, the high half one to read in
   // its negative direction, and the unused half is 0xFFFF. 0xFFFF0004 reads the left trigger,
   // 0x0001FFFF the left stick's negative Y. Triggers have no negative side, so high stops at 3.
   uint32_t high = joyaxis >> 16, low = joyaxis & 0xFFFF;
   bool negative;
   unsigned index;
   if (high == 0xFFFF && low <= 5)
   {
      negative = false;
      index = low;
   }
   else if (low == 0xFFFF && high <= 3)
   {
      negative = true;
      index = high;
   }
   else
      return 0;
   int value = 0;
   switch (index)
   {
      case 0:
         value = g->sThumbLX;
         break;
      case 1:
         value = g->sThumbLY;
         break;
      case 2:
         value = g->sThumbRX;
         break;
      case 3:
         value = g->sThumbRY;
         break;
      case 4:
         // Stretches 0..255 to the stick range in int arithmetic, multiplying first to keep
         // precision: 255 gives 32767 and 128 gives 16447.
         value = g->bLeftTrigger * 32767 / 255;
         break;
      case 5:
         value = g->bRightTrigger * 32767 / 255;
         break;
   }
   // Makes both directions reach the same magnitude, so that a caller can negate the result within
   // int16_t.
   if (value == -32768)
      value = -32767;
   // The other direction's deflection reads as 0: with the stick at +5000, the negative half gives
   // 0 and the positive half 5000.
   if (negative)
      return (int16_t)(value <= 0 ? value : 0);
   return (int16_t)(value >= 0 ? value : 0);
}

static void xinput_joypad_poll(void)
{
   for (unsigned pad = 0; pad < XINPUT_PADS; pad++)
   {
      // Read into a local record, so a failed call leaves the stored state alone; clearing
      // connected is enough to hide it. When start-up failed, get_state is null and each pad
      // counts as absent.
      XINPUT_STATE state = {};
      bool now = xinput.get_state && xinput.get_state(pad, &state) == ERROR_SUCCESS;
      if (now && !xinput.pads[pad].connected)
      {
         // A new pad: start over, so that it is found and configured.
         xinput_joypad_destroy();
         xinput_joypad_init(NULL);
         // The restart has read all pads again and asked for profiles for each connected one, so
         // there is nothing left for this round.
         return;
      }
      xinput.pads[pad].connected = now;
      if (now)
         xinput.pads[pad].state = state;
   }
}

static bool xinput_joypad_set_rumble(unsigned pad, unsigned effect, uint16_t strength)
{
   if (!xinput_joypad_query_pad(pad) || !xinput.set_state)
      return false;
   // XInput sets both motors in one call, so the last strength of each is remembered. Setting
   // effect 0 to 40000 and then effect 1 to 10000 sends 40000 and 10000 the second time.
   if (effect == 0)
      xinput.vibration[pad].wLeftMotorSpeed = strength;
   else if (effect == 1)
      xinput.vibration[pad].wRightMotorSpeed = strength;
   else
      return false;
   return xinput.set_state(pad, &xinput.vibration[pad]) == ERROR_SUCCESS;
}

// C++ requires these initializers in the struct's declaration order, so a new entry has to go in
// at its proper place.
const struct input_joypad_driver xinput_joypad = {
   .init = xinput_joypad_init,
   .query_pad = xinput_joypad_query_pad,
   .destroy = xinput_joypad_destroy,
   .button = xinput_joypad_button,
   .axis = xinput_joypad_axis,
   .poll = xinput_joypad_poll,
   .set_rumble = xinput_joypad_set_rumble,
   .name = xinput_joypad_name,
   .ident = "xinput",
};
