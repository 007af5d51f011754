#ifndef AUDIO_DRIVERS_WASAPI_H
#define AUDIO_DRIVERS_WASAPI_H

// The order in which the WASAPI driver tries to initialise an audio client:
// the requested mode, then the other; in each mode the requested format,
// then the other; in each format the requested rate, then the preferred
// ones. The driver answers each try with IAudioClient::Initialize; the
// order alone is kept apart from the device so that every path can be
// walked with made-up answers.

#include <windows.h>

enum wasapi_client_step
{
   WASAPI_CLIENT_NEW,        // a new client for the mode; answers its activation
   WASAPI_CLIENT_INITIALIZE, // initialise the client in hand
   WASAPI_CLIENT_ALIGNED,    // exclusive: a new client with its buffer aligned as the last one asked, initialised
   WASAPI_CLIENT_AGAIN,      // a new client initialised the same way again
};

struct wasapi_client_try
{
   enum wasapi_client_step step;
   bool exclusive;
   bool use_float; // ignored for WASAPI_CLIENT_NEW
   unsigned rate;  // ignored for WASAPI_CLIENT_NEW
};

typedef HRESULT (*wasapi_client_answer)(void *context, const struct wasapi_client_try *client_try);

// Walks the tries, logging each as the driver does, until one answers
// success: true, with its mode, format and rate in *chosen. latency (ms) is
// only logged. A new client is asked for before each mode; the caller
// releases the client in hand when the walk fails.
bool wasapi_client_choose(bool exclusive, bool use_float, unsigned rate, unsigned latency, wasapi_client_answer answer,
                          void *context, struct wasapi_client_try *chosen);

#endif
