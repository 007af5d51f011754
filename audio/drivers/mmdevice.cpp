// The COM interfaces are used in their C form: plain structures whose
// first member points at a table of functions.
#define CINTERFACE
#define COBJMACROS

#include "audio/drivers/mmdevice.h"

// The enumerator's class and interface (not in mingw's uuid library).
static const GUID mmdevice_clsid_enumerator = {
   0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
static const GUID mmdevice_iid_enumerator = {
   0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};

HRESULT mmdevice_enumerator_new(IMMDeviceEnumerator **enumerator)
{
   *enumerator = NULL;
   return CoCreateInstance(mmdevice_clsid_enumerator, NULL, CLSCTX_ALL, mmdevice_iid_enumerator, (void **)enumerator);
}

HRESULT mmdevice_default_output_present(void)
{
   IMMDeviceEnumerator *enumerator = NULL;
   HRESULT com = CoInitializeEx(NULL, COINIT_MULTITHREADED);
   HRESULT hr = mmdevice_enumerator_new(&enumerator);
   if (SUCCEEDED(hr))
   {
      IMMDevice *device = NULL;
      hr = IMMDeviceEnumerator_GetDefaultAudioEndpoint(enumerator, eRender, eConsole, &device);
      if (SUCCEEDED(hr))
         IMMDevice_Release(device);
      IMMDeviceEnumerator_Release(enumerator);
   }
   if (SUCCEEDED(com))
      CoUninitialize();
   return hr;
}
