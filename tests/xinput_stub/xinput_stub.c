/* A stand-in for the XInput library that answers from a table the test
 * fills, for the pads that no test machine has. Built twice: with the
 * unnamed export 100 (the state with the guide button) and without.
 *
 * Beside a program that knows nothing of it, the table comes from the file
 * that VANTORO_XINPUT_SCRIPT names, read again whenever it changes: one
 * line per connected pad, "PAD BUTTONS" (the XInput button mask, in hex),
 * so that a test plugs pads in and presses their buttons from outside. */
#include <windows.h>
#include <xinput.h>

#include <stdio.h>
#include <string.h>

static XINPUT_STATE stub_states[4];
static BOOL stub_connected[4];
static XINPUT_VIBRATION stub_vibration[4];

void xinput_stub_set_pad(DWORD pad, BOOL connected, const XINPUT_STATE *state)
{
   if (pad >= 4)
      return;
   stub_connected[pad] = connected;
   if (state)
      stub_states[pad] = *state;
}

void xinput_stub_get_vibration(DWORD pad, XINPUT_VIBRATION *vibration)
{
   if (pad < 4)
      *vibration = stub_vibration[pad];
}

static FILETIME stub_script_time;

static void stub_read_script(void)
{
   char path[MAX_PATH];
   DWORD length = GetEnvironmentVariableA("VANTORO_XINPUT_SCRIPT", path, sizeof(path));
   WIN32_FILE_ATTRIBUTE_DATA data;
   if (!length || length >= sizeof(path) || !GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
       CompareFileTime(&data.ftLastWriteTime, &stub_script_time) == 0)
      return;
   FILE *file = fopen(path, "r");
   if (!file)
      return;
   stub_script_time = data.ftLastWriteTime;
   memset(stub_connected, 0, sizeof(stub_connected));
   memset(stub_states, 0, sizeof(stub_states));
   unsigned pad = 0, buttons = 0;
   char line[128];
   while (fgets(line, sizeof(line), file))
      if (sscanf(line, "%u %x", &pad, &buttons) == 2 && pad < 4)
      {
         stub_connected[pad] = TRUE;
         stub_states[pad].dwPacketNumber++;
         stub_states[pad].Gamepad.wButtons = (WORD)buttons;
      }
   fclose(file);
}

DWORD WINAPI stub_get_state(DWORD pad, XINPUT_STATE *state)
{
   stub_read_script();
   if (pad >= 4 || !stub_connected[pad])
      return ERROR_DEVICE_NOT_CONNECTED;
   *state = stub_states[pad];
   return ERROR_SUCCESS;
}

DWORD WINAPI stub_set_state(DWORD pad, XINPUT_VIBRATION *vibration)
{
   if (pad >= 4 || !stub_connected[pad])
      return ERROR_DEVICE_NOT_CONNECTED;
   stub_vibration[pad] = *vibration;
   return ERROR_SUCCESS;
}
