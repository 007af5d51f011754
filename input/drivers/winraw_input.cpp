/*
 * Reads keyboards and mice through Windows Raw Input. A hidden message window receives WM_INPUT,
 * and its procedure updates the live key table and the live mice in the file-wide state. Each poll
 * copies that state into the driver instance and clears what counts per poll: key presses, mouse
 * movement and wheel flags. The state queries then answer from the copy, so results stay the same
 * between two polls. Since the live state is shared by the whole file, one instance can exist at a
 * time.
 */
#include "input/input_driver.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "input/input_binds.h"
#include "input/input_joypad_driver.h"
#include "input/input_keyboard.h"
#include "kelora-common/log/log.h"

enum
{
   WINRAW_KEYS = 256,
   // Bytes for one Raw Input report; a larger one makes the read fail and is dropped with a
   // warning.
   WINRAW_BUFFER = 1024
};

// Used twice per device: a live one written by the window procedure and the poll's copy, at the
// same index in both arrays.
struct winraw_mouse
{
   // Matched against the device handle of each report to find the mouse it belongs to.
   HANDLE handle;
   LONG x, y;             // client coordinates of the main window
   LONG delta_x, delta_y; // since the last poll
   // Flags of 0 or 1, not counts: several notches between two polls read as one.
   LONG wheel_up, wheel_down;
   uint8_t left, middle, right, button4, button5;
};

// The instance handed out by winraw_init. It owns the window and the mouse copies.
struct winraw_input
{
   uint8_t keyboard_mapping_blocked;
   uint8_t mouse_grab;
   uint8_t keys[WINRAW_KEYS]; // the key table as the last poll saw it
   HWND window;
   struct winraw_mouse *mice; // the poll's copy
   const struct input_joypad_driver *joypad;
};

// Written by the window procedure; the poll takes the mouse deltas and
// wheel flags with atomic exchanges, so it may read them at any time.
static struct
{
   // Whether each virtual key is down now. NULL while the driver is not running, which the window
   // procedure checks.
   uint8_t *keys;
   // Down since the last poll: a key pressed and let go between two polls
   // reads as held at the next one.
   uint8_t *pressed;
   struct winraw_mouse *mice;
   // Set once the array is completely filled, so loops over the mice find none before that.
   unsigned mouse_count;
   // The scale is measured at the first absolute report and kept until the driver is freed.
   bool scale_known;
   double scale_x, scale_y;
} winraw;

// The virtual key of each core key code.
static const struct
{
   // Index into input_keyboard_lookup. Codes may share a virtual key: 13 and 271 both map to 0x0D,
   // so either reads as down when that key is.
   uint16_t code;
   uint8_t vk;
} winraw_key_pairs[] = {
   {8, 0x08},   {9, 0x09},   {12, 0x0C},  {13, 0x0D},  {19, 0x13},  {27, 0x1B},  {313, 0x1F}, {32, 0x20},  {280, 0x21},
   {281, 0x22}, {279, 0x23}, {278, 0x24}, {276, 0x25}, {273, 0x26}, {275, 0x27}, {274, 0x28}, {316, 0x2A}, {277, 0x2D},
   {127, 0x2E}, {315, 0x2F}, {311, 0x5B}, {312, 0x5C}, {319, 0x5D}, {268, 0x6A}, {270, 0x6B}, {269, 0x6D}, {266, 0x6E},
   {267, 0x6F}, {300, 0x90}, {302, 0x91}, {304, 0xA0}, {303, 0xA1}, {306, 0xA2}, {305, 0xA3}, {308, 0xA4}, {307, 0xA5},
   {271, 0x0D}, {301, 0x14}, {59, 0xBA},  {61, 0xBB},  {44, 0xBC},  {45, 0xBD},  {46, 0xBE},  {47, 0xBF},  {96, 0xC0},
   {91, 0xDB},  {92, 0xDC},  {93, 0xDD},  {39, 0xDE},
};

// The video viewport as the video front reports it; false without one.
static bool winraw_viewport(struct input_viewport *vp)
{
   const struct input_video_window *video = input_video_window_ptr();
   return video->viewport && video->viewport(vp);
}

static void winraw_build_key_lookup(void)
{
   // Zero marks a code without a key, which winraw_key_down relies on, so stale entries must go
   // first.
   memset(input_keyboard_lookup, 0, sizeof(input_keyboard_lookup));
   for (unsigned i = 0; i < 10; i++)
   {
      // The runs are consecutive on both sides: '5' gives 0x35 and code 261 gives 0x65.
      input_keyboard_lookup['0' + i] = 0x30 + i;
      input_keyboard_lookup[256 + i] = 0x60 + i; // keypad 0-9
   }
   for (unsigned i = 0; i < 26; i++)
      input_keyboard_lookup['a' + i] = 0x41 + i;
   for (unsigned i = 0; i < 15; i++)
      input_keyboard_lookup[282 + i] = 0x70 + i; // F1-F15
   // The single keys fill codes that the runs above leave at zero.
   for (const auto &pair : winraw_key_pairs)
      input_keyboard_lookup[pair.code] = pair.vk;
}

static void winraw_update_mouse(const RAWMOUSE *raw, struct winraw_mouse *mouse)
{
   // Absolute devices report a position from 0 to 65535 instead of a movement.
   if (raw->usFlags & MOUSE_MOVE_ABSOLUTE)
   {
      if (winraw.scale_known)
      {
         // With a full width of 1920, a raw 32768 becomes pixel 960.
         LONG x = (LONG)(raw->lLastX * winraw.scale_x);
         LONG y = (LONG)(raw->lLastY * winraw.scale_y);
         // The movement is the difference from the previous position, so it must be taken before x
         // and y are overwritten.
         InterlockedExchangeAdd(&mouse->delta_x, x - mouse->x);
         InterlockedExchangeAdd(&mouse->delta_y, y - mouse->y);
         mouse->x = x;
         mouse->y = y;
      }
      else
      {
         struct input_viewport vp = {};
         winraw_viewport(&vp);
         // The first absolute report only sets things up: every mouse moves to the middle of the
         // viewport and no movement is recorded. Later reports measure from there.
         for (unsigned i = 0; i < winraw.mouse_count; i++)
         {
            winraw.mice[i].x = vp.x + (LONG)vp.width / 2;
            winraw.mice[i].y = vp.y + (LONG)vp.height / 2;
         }
         winraw.scale_x = vp.full_width / 65535.0;
         winraw.scale_y = vp.full_height / 65535.0;
         winraw.scale_known = true;
      }
   }
   else if (raw->lLastX || raw->lLastY)
   {
      // Movement comes from the device itself, while the position below is that of the system
      // cursor, which several mice share. A report of buttons alone skips both.
      InterlockedExchangeAdd(&mouse->delta_x, raw->lLastX);
      InterlockedExchangeAdd(&mouse->delta_y, raw->lLastY);
      POINT pt;
      // If the cursor cannot be read, the old position stays but the movement still counts.
      if (!GetCursorPos(&pt))
         log_warn("[WINRAW]: GetCursorPos failed with error %lu.\n", GetLastError());
      else
      {
         // Without a main window the position stays in screen coordinates.
         HWND main_window = (HWND)input_video_window_ptr()->window;
         if (main_window && !ScreenToClient(main_window, &pt))
            log_warn("[WINRAW]: ScreenToClient failed with error %lu.\n", GetLastError());
         mouse->x = pt.x;
         mouse->y = pt.y;
      }
   }

   // These flags tell of changes, not of states: a button with neither flag set keeps its value,
   // which is how a held button stays held.
   USHORT flags = raw->usButtonFlags;
   const struct
   {
      USHORT down, up;
      uint8_t *button;
   } buttons[] = {
      {RI_MOUSE_LEFT_BUTTON_DOWN, RI_MOUSE_LEFT_BUTTON_UP, &mouse->left},
      {RI_MOUSE_MIDDLE_BUTTON_DOWN, RI_MOUSE_MIDDLE_BUTTON_UP, &mouse->middle},
      {RI_MOUSE_RIGHT_BUTTON_DOWN, RI_MOUSE_RIGHT_BUTTON_UP, &mouse->right},
      {RI_MOUSE_BUTTON_4_DOWN, RI_MOUSE_BUTTON_4_UP, &mouse->button4},
      {RI_MOUSE_BUTTON_5_DOWN, RI_MOUSE_BUTTON_5_UP, &mouse->button5},
   };
   for (const auto &b : buttons)
   {
      if (flags & b.down)
         *b.button = 1;
      else if (flags & b.up)
         *b.button = 0;
   }
   if (flags & RI_MOUSE_WHEEL)
   {
      // The wheel amount is signed but stored in an unsigned field: 65416 is -120, a turn down.
      // The cast has to come before the comparison.
      SHORT wheel = (SHORT)raw->usButtonData;
      if (wheel > 0)
         InterlockedExchange(&mouse->wheel_up, 1);
      else if (wheel < 0)
         InterlockedExchange(&mouse->wheel_down, 1);
   }
}

// A press counts for the next poll only while it goes to the main window
// (any window of ours without one): keys typed into one of the program's
// dialogs reach Raw Input too, and the game must not act on them later.
static bool winraw_press_is_for_the_game(void)
{
   // Compared at the moment of the press, because the window in front may have changed by the next
   // poll.
   HWND main_window = (HWND)input_video_window_ptr()->window;
   return !main_window || GetForegroundWindow() == main_window;
}

static LRESULT CALLBACK winraw_callback(HWND wnd, UINT msg, WPARAM wpar, LPARAM lpar)
{
   // The window is registered for raw input; its other messages, such as those of its creation,
   // take the default path.
   if (msg != WM_INPUT)
      return DefWindowProcA(wnd, msg, wpar, lpar);
   // Accepts input that arrived while the program was in front.
   if (GET_RAWINPUT_CODE_WPARAM(wpar) == RIM_INPUT)
   {
      // RAWINPUT contains handles, so the byte buffer needs their alignment before it is read as
      // that struct.
      alignas(8) uint8_t buffer[WINRAW_BUFFER];
      UINT size = sizeof(buffer);
      if (GetRawInputData((HRAWINPUT)lpar, RID_INPUT, buffer, &size, sizeof(RAWINPUTHEADER)) == (UINT)-1)
         log_warn("[WINRAW]: GetRawInputData failed with error %lu.\n", GetLastError());
      else
      {
         const RAWINPUT *ri = (const RAWINPUT *)buffer;
         if (ri->header.dwType == RIM_TYPEKEYBOARD && winraw.keys)
         {
            // Keys pressed or released while Alt is held come as the
            // system messages; a release must never be lost.
            UINT m = ri->data.keyboard.Message;
            USHORT vk = ri->data.keyboard.VKey;
            // The key number comes from the report and indexes both tables, so it is checked
            // first.
            if (vk < WINRAW_KEYS && (m == WM_KEYDOWN || m == WM_SYSKEYDOWN))
            {
               winraw.keys[vk] = 1;
               // Or-ed in, so a press once counted stays until the poll clears it, even if a
               // repeat arrives after the focus has moved.
               winraw.pressed[vk] |= winraw_press_is_for_the_game();
            }
            else if (vk < WINRAW_KEYS && (m == WM_KEYUP || m == WM_SYSKEYUP))
               winraw.keys[vk] = 0;
         }
         else if (ri->header.dwType == RIM_TYPEMOUSE)
            for (unsigned i = 0; i < winraw.mouse_count; i++)
               if (winraw.mice[i].handle == ri->header.hDevice)
               {
                  winraw_update_mouse(&ri->data.mouse, &winraw.mice[i]);
                  break;
               }
      }
   }
   // Windows expects the default procedure to see WM_INPUT so that it can release the report; this
   // has to follow the read above.
   DefWindowProcA(wnd, msg, wpar, lpar);
   return 0;
}

static bool winraw_register(HWND window, DWORD flags, USHORT usage)
{
   RAWINPUTDEVICE rid = {};
   // Page 1 is the HID generic desktop page, on which usage 6 is the keyboard and usage 2 the
   // mouse. Registering a usage again replaces its earlier flags, which winraw_grab_mouse depends
   // on.
   rid.usUsagePage = 1;
   rid.usUsage = usage;
   rid.dwFlags = flags;
   rid.hwndTarget = window;
   return RegisterRawInputDevices(&rid, 1, sizeof(rid));
}

static void winraw_unregister(void)
{
   // Removal requires a NULL window. The results are ignored, so this also serves an init that
   // failed before both devices were registered.
   winraw_register(NULL, RIDEV_REMOVE, 6);
   winraw_register(NULL, RIDEV_REMOVE, 2);
}

static bool winraw_init_mice(void)
{
   UINT count = 0;
   // With a NULL list the call only reports how many devices there are; the second call fills the
   // list.
   if (GetRawInputDeviceList(NULL, &count, sizeof(RAWINPUTDEVICELIST)) == (UINT)-1)
   {
      log_error("[WINRAW]: GetRawInputDeviceList failed with error %lu.\n", GetLastError());
      return false;
   }
   // At least one entry is requested, so a NULL result means lack of memory and not an empty list.
   RAWINPUTDEVICELIST *list = (RAWINPUTDEVICELIST *)calloc(count ? count : 1, sizeof(*list));
   if (!list)
      return false;
   UINT got = count;
   // Also fails if devices were added since the count and the list no longer fits.
   if (count && GetRawInputDeviceList(list, &got, sizeof(RAWINPUTDEVICELIST)) == (UINT)-1)
   {
      log_error("[WINRAW]: GetRawInputDeviceList failed with error %lu.\n", GetLastError());
      free(list);
      return false;
   }
   unsigned mice = 0;
   for (UINT i = 0; i < got; i++)
      mice += list[i].dwType == RIM_TYPEMOUSE;

   POINT pt;
   bool ok = true;
   // No mouse at all is not an error: the array stays NULL, the count stays 0 and the keyboard
   // still works.
   if (mice)
   {
      winraw.mice = (struct winraw_mouse *)calloc(mice, sizeof(*winraw.mice));
      ok = winraw.mice && GetCursorPos(&pt);
   }
   // m counts mice alone while i walks all devices. With keyboard, mouse, mouse in the list, the
   // mice get 0 and 1, and input_mouse_index refers to these numbers.
   for (UINT i = 0, m = 0; ok && i < got; i++)
   {
      if (list[i].dwType != RIM_TYPEMOUSE)
         continue;
      struct winraw_mouse *mouse = &winraw.mice[m];
      mouse->handle = list[i].hDevice;
      mouse->x = pt.x;
      mouse->y = pt.y;
      char name[256] = "";
      UINT size = sizeof(name);
      GetRawInputDeviceInfoA(list[i].hDevice, RIDI_DEVICENAME, name, &size);
      // Keeps the name terminated whatever the call wrote.
      name[sizeof(name) - 1] = '\0';
      log_info("[WINRAW]: Mouse #%u %s.\n", m, name);
      m++;
   }
   free(list);
   // An array allocated above is left for winraw_free_state, which winraw_init calls on failure.
   if (!ok)
      return false;
   winraw.mouse_count = mice;
   if (!mice)
      log_info("[WINRAW]: Mouse unavailable.\n");
   return true;
}

static void winraw_free_state(struct winraw_input *wr)
{
   // Copes with a half-finished init: wr may be NULL, and so may each table. The pointers are
   // cleared afterwards, so a message that comes late finds no key table and a repeated call frees
   // nothing twice.
   free(winraw.mice);
   free(winraw.keys);
   free(winraw.pressed);
   winraw.mice = NULL;
   winraw.keys = NULL;
   winraw.pressed = NULL;
   winraw.mouse_count = 0;
   // The next init may meet another window size, so the scale is measured anew.
   winraw.scale_known = false;
   if (wr)
      free(wr->mice);
   free(wr);
}

static void winraw_destroy_window(HWND window)
{
   // The window goes first, because Windows refuses to unregister a class that still has windows.
   if (window && !DestroyWindow(window))
      log_warn("[WINRAW]: DestroyWindow failed with error %lu.\n", GetLastError());
   if (!UnregisterClassA("winraw-input", NULL))
      log_warn("[WINRAW]: UnregisterClassA failed with error %lu.\n", GetLastError());
}

static void *winraw_init(const char *joypad_driver)
{
   // Sets up in the order memory, held keys, lookup, window, mice, registration, joypad. Each
   // failure undoes what was made so far and returns NULL.
   struct winraw_input *wr = (struct winraw_input *)calloc(1, sizeof(*wr));
   winraw.keys = (uint8_t *)calloc(WINRAW_KEYS, 1);
   winraw.pressed = (uint8_t *)calloc(WINRAW_KEYS, 1);
   if (!wr || !winraw.keys || !winraw.pressed)
   {
      winraw_free_state(wr);
      return NULL;
   }
   // Keys already down (one held while the drivers start anew) read as
   // held: the keyboard's repeats must not look like a new press.
   for (unsigned vk = 1; vk < WINRAW_KEYS; vk++)
      winraw.keys[vk] = (GetAsyncKeyState((int)vk) & 0x8000) ? 1 : 0;
   log_info("[WINRAW]: Initializing input driver... \n");
   winraw_build_key_lookup();

   HINSTANCE instance = GetModuleHandleA(NULL);
   if (!instance)
   {
      log_error("[WINRAW]: GetModuleHandleA failed with error %lu.\n", GetLastError());
      winraw_free_state(wr);
      return NULL;
   }
   WNDCLASSA wc = {};
   wc.lpfnWndProc = winraw_callback;
   wc.hInstance = instance;
   wc.lpszClassName = "winraw-input";
   // A class that is already registered is accepted and used again.
   if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
   {
      log_error("[WINRAW]: RegisterClassA failed with error %lu.\n", GetLastError());
      winraw_free_state(wr);
      return NULL;
   }
   // A message-only window is not shown and gets no broadcasts; it exists as the target for
   // WM_INPUT.
   wr->window = CreateWindowExA(0, "winraw-input", NULL, 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
   if (!wr->window)
   {
      log_error("[WINRAW]: CreateWindowExA failed with error %lu.\n", GetLastError());
      UnregisterClassA("winraw-input", NULL);
      winraw_free_state(wr);
      return NULL;
   }

   bool ok = winraw_init_mice();
   if (ok && winraw.mouse_count)
   {
      // As long as the live array, since the poll walks both with one index.
      wr->mice = (struct winraw_mouse *)calloc(winraw.mouse_count, sizeof(*wr->mice));
      ok = wr->mice != NULL;
      if (ok)
         memcpy(wr->mice, winraw.mice, winraw.mouse_count * sizeof(*wr->mice));
   }
   if (ok && !winraw_register(wr->window, 0, 6))
   {
      log_error("[WINRAW]: RegisterRawInputDevices failed with error %lu.\n", GetLastError());
      ok = false;
   }
   if (ok && !winraw_register(wr->window, 0, 2))
   {
      log_error("[WINRAW]: RegisterRawInputDevice failed with error %lu.\n", GetLastError());
      ok = false;
   }
   if (!ok)
   {
      // Registration is withdrawn before its target window is destroyed, and the tables go last
      // because the window procedure uses them.
      winraw_unregister();
      winraw_destroy_window(wr->window);
      winraw_free_state(wr);
      return NULL;
   }
   // Comes last, so no earlier failure has a joypad driver to undo. The result may be NULL, which
   // the users of wr->joypad test for.
   wr->joypad = input_joypad_init_driver(joypad_driver, wr);
   return wr;
}

// Raw Input reaches only the program in front.
static bool winraw_in_foreground(void)
{
   HWND front = GetForegroundWindow();
   DWORD process = 0;
   // With no window in front the process stays 0, which does not match ours, so the answer is
   // false.
   if (front)
      GetWindowThreadProcessId(front, &process);
   return process == GetCurrentProcessId();
}

static void winraw_poll(void *data)
{
   struct winraw_input *wr = (struct winraw_input *)data;
   // A key let go while another program is in front sends us no release:
   // meanwhile no key counts as held.
   if (!winraw_in_foreground())
   {
      // Clearing the live table, not just the copy, keeps a key from reappearing as held once the
      // program is in front again.
      memset(winraw.keys, 0, WINRAW_KEYS);
      memset(winraw.pressed, 0, WINRAW_KEYS);
   }
   for (unsigned vk = 0; vk < WINRAW_KEYS; vk++)
      wr->keys[vk] = winraw.keys[vk] | winraw.pressed[vk];
   memset(winraw.pressed, 0, WINRAW_KEYS);
   // Raw Input reports the generic shift, control and alt keys: the
   // left and right ones are asked of the system.
   static const uint8_t sided[] = {VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU, VK_LSHIFT, VK_RSHIFT};
   // Has to follow the copy loop, which would otherwise overwrite these entries with the live
   // table's values.
   for (uint8_t vk : sided)
      wr->keys[vk] = (GetAsyncKeyState(vk) & 0x8000) ? 1 : 0;
   for (unsigned i = 0; i < winraw.mouse_count; i++)
   {
      struct winraw_mouse *live = &winraw.mice[i], *copy = &wr->mice[i];
      copy->x = live->x;
      copy->y = live->y;
      // Reading and zeroing in one step means movement that arrives meanwhile is either in this
      // poll or in the next, not lost.
      copy->delta_x = InterlockedExchange(&live->delta_x, 0);
      copy->delta_y = InterlockedExchange(&live->delta_y, 0);
      copy->wheel_up = InterlockedExchange(&live->wheel_up, 0);
      copy->wheel_down = InterlockedExchange(&live->wheel_down, 0);
      // Buttons are states, so they are copied and not reset; a click that begins and ends between
      // two polls is not seen.
      copy->left = live->left;
      copy->middle = live->middle;
      copy->right = live->right;
      copy->button4 = live->button4;
      copy->button5 = live->button5;
   }
   if (wr->joypad)
      wr->joypad->poll();
}

static bool winraw_key_down(const struct winraw_input *wr, unsigned code)
{
   // The code is checked before the lookup, and the virtual key it gives before the key table.
   // Unmapped codes give 0 and read as up.
   if (code >= INPUT_KEYBOARD_KEYS)
      return false;
   unsigned vk = input_keyboard_lookup[code];
   return vk && vk < WINRAW_KEYS && wr->keys[vk];
}

static const struct winraw_mouse *winraw_port_mouse(const struct winraw_input *wr, unsigned port)
{
   const struct settings *settings = config_get_ptr();
   if (port >= INPUT_MAX_USERS || !settings)
      return NULL;
   unsigned index = settings->uints.input_mouse_index[port];
   // The setting may name a mouse that is not there. The test also covers wr->mice being NULL, as
   // the count is then 0.
   return index < winraw.mouse_count ? &wr->mice[index] : NULL;
}

static bool winraw_mouse_button(const struct winraw_mouse *mouse, unsigned id)
{
   // Callers pass the result of winraw_port_mouse straight in, so NULL is an ordinary case.
   if (!mouse)
      return false;
   switch (id)
   {
      case INPUT_MOUSE_LEFT:
         return mouse->left;
      case INPUT_MOUSE_RIGHT:
         return mouse->right;
      case INPUT_MOUSE_WHEELUP:
         return mouse->wheel_up;
      case INPUT_MOUSE_WHEELDOWN:
         return mouse->wheel_down;
      case INPUT_MOUSE_MIDDLE:
         return mouse->middle;
      case INPUT_MOUSE_BUTTON_4:
         return mouse->button4;
      case INPUT_MOUSE_BUTTON_5:
         return mouse->button5;
   }
   return false;
}

static bool winraw_bind_pressed(const struct winraw_input *wr, const struct joypad_info *joypad,
                                const struct input_bind *binds, unsigned port, unsigned id)
{
   const struct input_bind *bind = &binds[id];
   // The key is tried before the valid flag, so it works for a bind not marked valid. Blocking the
   // keyboard mapping silences keys except for the focus toggle, and leaves mouse and joypad binds
   // working.
   if (winraw_key_down(wr, bind->key) && (!wr->keyboard_mapping_blocked || id == BIND_GAME_FOCUS_TOGGLE))
      return true;
   if (!bind->valid)
      return false;
   if (bind->mbutton != NO_BTN && winraw_mouse_button(winraw_port_mouse(wr, port), bind->mbutton))
      return true;
   return input_joypad_pressed(wr->joypad, joypad, binds, id);
}

static int16_t winraw_mouse_state(const struct winraw_input *wr, unsigned port, bool screen, unsigned id)
{
   const struct winraw_mouse *mouse = winraw_port_mouse(wr, port);
   if (!mouse)
      return 0;
   // The screen device reports the position, the plain one the movement since the last poll. Both
   // are cut to 16 bits.
   if (id == INPUT_MOUSE_X)
      return (int16_t)(screen ? mouse->x : mouse->delta_x);
   if (id == INPUT_MOUSE_Y)
      return (int16_t)(screen ? mouse->y : mouse->delta_y);
   // Other ids are buttons or the wheel and give 0 or 1.
   return winraw_mouse_button(mouse, id);
}

// One axis of the light gun on the viewport: -32767 to 32767 inside,
// -32768 outside.
static int winraw_lightgun_axis(LONG position, int32_t start, uint32_t extent)
{
   long d = (long)position - start;
   // Both edges count as inside; an empty extent does not, which also avoids dividing by zero.
   if (d < 0 || !extent || d > (long)extent)
      return -32768;
   // With start 240 and extent 1440, position 240 gives -32767, 960 gives 0 and 1680 gives 32767.
   // Multiplying first keeps the precision; with a 32-bit long the product fits for d up to 32768.
   return (int)(d * 65534 / (long)extent) - 32767;
}

static int16_t winraw_lightgun_screen(const struct winraw_mouse *mouse, unsigned id)
{
   struct input_viewport vp = {};
   if (!mouse || !winraw_viewport(&vp) || !vp.full_width || !vp.full_height)
      return 0;
   int x = winraw_lightgun_axis(mouse->x, vp.x, vp.width);
   int y = winraw_lightgun_axis(mouse->y, vp.y, vp.height);
   // The gun counts as off-screen slightly before the edge. On an extent of 1440, one pixel in
   // gives -32722 and is outside, while two pixels in give -32676 and are inside.
   bool inside = x >= -32700 && x <= 32700 && y >= -32700 && y <= 32700;
   switch (id)
   {
      case INPUT_LIGHTGUN_SCREEN_X:
         return (int16_t)(inside ? x : 0);
      case INPUT_LIGHTGUN_SCREEN_Y:
         return (int16_t)(inside ? y : 0);
      default:
         return !inside;
   }
}

// The mouse as the pointer: pressed while its left button is held over
// the viewport (or, for the screen pointer, the window).
static int16_t winraw_pointer_state(const struct winraw_input *wr, unsigned port, bool screen, unsigned index,
                                    unsigned id)
{
   const struct winraw_mouse *mouse = winraw_port_mouse(wr, port);
   struct input_viewport vp = {};
   // A mouse is a single pointer, so higher indexes report nothing.
   if (index != 0 || !mouse || !winraw_viewport(&vp))
      return 0;
   int x = screen ? winraw_lightgun_axis(mouse->x, 0, vp.full_width) : winraw_lightgun_axis(mouse->x, vp.x, vp.width);
   int y = screen ? winraw_lightgun_axis(mouse->y, 0, vp.full_height) : winraw_lightgun_axis(mouse->y, vp.y, vp.height);
   // Only the -32768 marker counts as outside here, so unlike the light gun the pointer reaches
   // the very edges.
   bool inside = x != -32768 && y != -32768;
   switch (id)
   {
      case INPUT_POINTER_X:
         return (int16_t)(inside ? x : 0);
      case INPUT_POINTER_Y:
         return (int16_t)(inside ? y : 0);
      case INPUT_POINTER_PRESSED:
      case INPUT_POINTER_COUNT:
         // The count is the pressed state again, 1 or 0, as there is at most one pointer.
         return inside && winraw_mouse_button(mouse, INPUT_MOUSE_LEFT);
   }
   return 0;
}

static int16_t winraw_lightgun_state(const struct winraw_input *wr, const struct joypad_info *joypad,
                                     const struct input_bind *binds, unsigned port, unsigned id)
{
   static const struct
   {
      // Each gun button is read through the player's bind of that number, so it can come from key,
      // mouse or joypad. Pause and start share bind 29.
      uint8_t id, bind;
   } buttons[] = {
      {INPUT_LIGHTGUN_TRIGGER, 24},   {INPUT_LIGHTGUN_AUX_A, 26},      {INPUT_LIGHTGUN_AUX_B, 27},
      {INPUT_LIGHTGUN_PAUSE, 29},     {INPUT_LIGHTGUN_START, 29},      {INPUT_LIGHTGUN_SELECT, 30},
      {INPUT_LIGHTGUN_AUX_C, 28},     {INPUT_LIGHTGUN_DPAD_UP, 31},    {INPUT_LIGHTGUN_DPAD_DOWN, 32},
      {INPUT_LIGHTGUN_DPAD_LEFT, 33}, {INPUT_LIGHTGUN_DPAD_RIGHT, 34}, {INPUT_LIGHTGUN_RELOAD, 25},
   };
   const struct winraw_mouse *mouse = winraw_port_mouse(wr, port);
   switch (id)
   {
      case INPUT_LIGHTGUN_X:
         // The plain axes carry movement since the last poll; the screen axes below carry a
         // position.
         return (int16_t)(mouse ? mouse->delta_x : 0);
      case INPUT_LIGHTGUN_Y:
         return (int16_t)(mouse ? mouse->delta_y : 0);
      case INPUT_LIGHTGUN_SCREEN_X:
      case INPUT_LIGHTGUN_SCREEN_Y:
      case INPUT_LIGHTGUN_IS_OFFSCREEN:
         return winraw_lightgun_screen(mouse, id);
   }
   for (const auto &b : buttons)
      if (b.id == id)
         return winraw_bind_pressed(wr, joypad, binds, port, b.bind);
   // An id outside both lists reads as not pressed.
   return 0;
}

static int16_t winraw_input_state(void *data, const struct joypad_info *joypad, const struct input_bind **binds,
                                  unsigned port, unsigned device, unsigned index, unsigned id)
{
   const struct winraw_input *wr = (const struct winraw_input *)data;
   if (port >= INPUT_MAX_USERS)
      return 0;
   // Without binds the joypad, light gun and analog queries give 0, while mouse, keyboard and
   // pointer still answer.
   const struct input_bind *user_binds = binds ? binds[port] : NULL;
   switch (device)
   {
      case INPUT_DEVICE_JOYPAD:
         // The id indexes the player's binds, so its range is checked before the call.
         return user_binds && id < INPUT_BIND_COUNT && winraw_bind_pressed(wr, joypad, user_binds, port, id);
      case INPUT_DEVICE_MOUSE:
      case INPUT_DEVICE_MOUSE_SCREEN:
         return winraw_mouse_state(wr, port, device == INPUT_DEVICE_MOUSE_SCREEN, id);
      case INPUT_DEVICE_KEYBOARD:
         // Raw key queries ignore the mapping block, which applies to binds alone.
         return winraw_key_down(wr, id);
      case INPUT_DEVICE_POINTER:
      case INPUT_DEVICE_POINTER_SCREEN:
         return winraw_pointer_state(wr, port, device == INPUT_DEVICE_POINTER_SCREEN, index, id);
      case INPUT_DEVICE_LIGHTGUN:
         return user_binds ? winraw_lightgun_state(wr, joypad, user_binds, port, id) : 0;
      case INPUT_DEVICE_ANALOG:
         return user_binds ? input_joypad_analog_value(wr->joypad, joypad, port, index, id, user_binds) : 0;
   }
   return 0;
}

static void winraw_free(void *data)
{
   struct winraw_input *wr = (struct winraw_input *)data;
   // The joypad goes first, then registration, window and memory, so the window procedure cannot
   // run on freed tables.
   if (wr->joypad)
      wr->joypad->destroy();
   winraw_unregister();
   winraw_destroy_window(wr->window);
   winraw_free_state(wr);
}

static uint64_t winraw_get_capabilities(void *)
{
   // One bit per device number. The screen variants of mouse and pointer are answered by
   // winraw_input_state but not listed here.
   return (1u << INPUT_DEVICE_JOYPAD) | (1u << INPUT_DEVICE_MOUSE) | (1u << INPUT_DEVICE_KEYBOARD) |
          (1u << INPUT_DEVICE_LIGHTGUN) | (1u << INPUT_DEVICE_ANALOG) | (1u << INPUT_DEVICE_POINTER);
}

static void winraw_grab_mouse(void *data, bool grab)
{
   struct winraw_input *wr = (struct winraw_input *)data;
   // Registering anew is needed only when the state changes.
   if (grab == (bool)wr->mouse_grab)
      return;
   // The flag follows a successful call alone, so after a failure the same request is tried again
   // instead of being taken as done.
   if (winraw_register(wr->window, grab ? RIDEV_CAPTUREMOUSE : 0, 2))
      wr->mouse_grab = grab;
   else
      log_warn("[WINRAW]: RegisterRawInputDevice failed with error %lu.\n", GetLastError());
}

static bool winraw_set_rumble(void *data, unsigned port, unsigned effect, uint16_t strength)
{
   const struct winraw_input *wr = (const struct winraw_input *)data;
   const struct settings *settings = config_get_ptr();
   if (port >= INPUT_MAX_USERS || !settings || !wr->joypad || !wr->joypad->set_rumble)
      return false;
   // The player's port is translated to a joypad number by the settings, and that number is
   // checked as well before use.
   unsigned joy_idx = settings->uints.input_joypad_map[port];
   return joy_idx < INPUT_MAX_USERS && wr->joypad->set_rumble(joy_idx, effect, strength);
}

static const struct input_joypad_driver *winraw_get_joypad_driver(void *data)
{
   // NULL if no joypad driver could be set up at init.
   return ((const struct winraw_input *)data)->joypad;
}

static bool winraw_keyboard_mapping_is_blocked(void *data)
{
   return ((const struct winraw_input *)data)->keyboard_mapping_blocked;
}

static void winraw_keyboard_mapping_set_block(void *data, bool block)
{
   ((struct winraw_input *)data)->keyboard_mapping_blocked = block;
}

// set_sensor_state is not named and therefore NULL, so callers have to test it.
const struct input_driver input_winraw = {
   .init = winraw_init,
   .poll = winraw_poll,
   .input_state = winraw_input_state,
   .free = winraw_free,
   .get_capabilities = winraw_get_capabilities,
   .ident = "raw",
   .grab_mouse = winraw_grab_mouse,
   .set_rumble = winraw_set_rumble,
   .get_joypad_driver = winraw_get_joypad_driver,
   .keyboard_mapping_is_blocked = winraw_keyboard_mapping_is_blocked,
   .keyboard_mapping_set_block = winraw_keyboard_mapping_set_block,
};
