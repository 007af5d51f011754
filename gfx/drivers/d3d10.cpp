#include "gfx/common/d3d10_common.h"

#include "kelora-common/dynamic/dylib.h"

// The "d3d10" video driver: its device and swap chain, made together; the
// rest it shares with "d3d11".

typedef HRESULT(WINAPI *d3d10_create_fn)(IDXGIAdapter *adapter, D3D10_DRIVER_TYPE type, HMODULE software, UINT flags,
                                         UINT sdk_version, DXGI_SWAP_CHAIN_DESC *desc, IDXGISwapChain **swap_chain,
                                         ID3D10Device **device);

// Loaded once for the process and never unloaded.
static dylib_handle d3d10_library;
static d3d10_create_fn d3d10_create_device_and_swap_chain;

bool d3d10_api::device_create(d3d10_video_state *d3d)
{
   if (!d3d10_library)
      d3d10_library = dylib_load("d3d10.dll");
   if (d3d10_library && !d3d10_create_device_and_swap_chain)
      d3d10_create_device_and_swap_chain =
         (d3d10_create_fn)dylib_symbol(d3d10_library, "D3D10CreateDeviceAndSwapChain");
   if (!d3d10_create_device_and_swap_chain)
      return false;
   DXGI_SWAP_CHAIN_DESC desc;
   d3d1x_swap_chain_desc(&d3d->vp, &desc);
   if (FAILED(d3d10_create_device_and_swap_chain(NULL, D3D10_DRIVER_TYPE_HARDWARE, NULL, 0, D3D10_SDK_VERSION, &desc,
                                                 &d3d->swap_chain, &d3d->device)))
      return false;
   // The shared code draws through the context; here that is the device.
   d3d->feature_level = D3D_FEATURE_LEVEL_10_0;
   d3d->context = d3d->device;
   d3d->context->AddRef();
   return true;
}

const struct video_driver video_d3d10 = d3d1x_video_driver<d3d10_api>("d3d10");
