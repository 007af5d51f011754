#ifndef AUDIO_DRIVERS_MMDEVICE_H
#define AUDIO_DRIVERS_MMDEVICE_H

// The Windows multimedia device enumerator, as the XAudio2 and WASAPI
// drivers share it. COM must be initialised on the calling thread; the
// interfaces are those of the C form (CINTERFACE), as the drivers use them.

#ifndef CINTERFACE
#error "define CINTERFACE and COBJMACROS before the first Windows header"
#endif

#include <windows.h>
#include <mmdeviceapi.h>

// A new device enumerator; the answer of CoCreateInstance.
HRESULT mmdevice_enumerator_new(IMMDeviceEnumerator **enumerator);

// Looks for the default output device with COM initialised on the calling
// thread for the look only: S_OK when there is one, else the answer that
// said there is none.
HRESULT mmdevice_default_output_present(void);

#endif
