/* A stand-in for the XInput library that answers from a table the test
 * fills, for the pads that no test machine has. Built twice: with the
 * unnamed export 100 (the state with the guide button) and without. */
#include <windows.h>
#include <xinput.h>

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

DWORD WINAPI stub_get_state(DWORD pad, XINPUT_STATE *state)
{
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
