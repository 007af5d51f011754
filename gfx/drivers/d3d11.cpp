/*
 * Makes the Direct3D 11 device for the driver template shared with Direct3D 10, and describes it
 * to cores that render through it. device_create finds the creation function in the system library
 * at run time, makes device and context, then builds the swap chain from the factory behind that
 * device. started copies these same objects into the core's record, so it needs a successful
 * device_create first.
 */
#include "gfx/common/d3d11_common.h"
#include "gfx/common/d3d_common.h"
#include "run/run_state.h"

#include "kelora-common/dynamic/dylib.h"

// The "d3d11" video driver: its device, context and swap chain, and the
// record a core drawing through the device receives; the rest it shares
// with "d3d10".

typedef HRESULT(WINAPI *d3d11_create_device_fn)(IDXGIAdapter *adapter, D3D_DRIVER_TYPE type, HMODULE software,
                                                UINT flags, const D3D_FEATURE_LEVEL *levels, UINT level_count,
                                                UINT sdk_version, ID3D11Device **device, D3D_FEATURE_LEVEL *level,
                                                ID3D11DeviceContext **context);

// Loaded once for the process and never unloaded.
static dylib_handle d3d11_library;
static d3d11_create_device_fn d3d11_create_device;

static bool d3d11_swap_chain_create(d3d11_video_state *d3d)
{
   // The swap chain should come from the factory that owns the device's adapter, hence the walk
   // from device to adapter to factory. The pointers start as NULL because a failed step leaves
   // the later ones unset.
   IDXGIDevice *dxgi_device = NULL;
   IDXGIAdapter *adapter = NULL;
   IDXGIFactory1 *factory = NULL;
   bool made = false;
   if (SUCCEEDED(d3d->device->QueryInterface(__uuidof(IDXGIDevice), (void **)&dxgi_device)) &&
       SUCCEEDED(dxgi_device->GetAdapter(&adapter)) &&
       SUCCEEDED(adapter->GetParent(__uuidof(IDXGIFactory1), (void **)&factory)))
   {
      DXGI_SWAP_CHAIN_DESC desc;
      d3d1x_swap_chain_desc(&d3d->vp, &desc);
      made = SUCCEEDED(factory->CreateSwapChain(d3d->device, &desc, &d3d->swap_chain));
   }
   d3d1x_release(&factory);
   d3d1x_release(&adapter);
   d3d1x_release(&dxgi_device);
   return made;
}

// On failure nothing is released here: a device made before the swap chain failed stays in d3d.
bool d3d11_api::device_create(d3d11_video_state *d3d)
{
   if (!d3d11_library)
      d3d11_library = dylib_load("d3d11.dll");
   if (d3d11_library && !d3d11_create_device)
      d3d11_create_device = (d3d11_create_device_fn)dylib_symbol(d3d11_library, "D3D11CreateDevice");
   if (!d3d11_create_device)
      return false;
   // Tried in this order, so the highest level the hardware offers is taken and stored in
   // feature_level.
   static const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                              D3D_FEATURE_LEVEL_9_3};
   return SUCCEEDED(d3d11_create_device(NULL, D3D_DRIVER_TYPE_HARDWARE, NULL, 0, levels, 4, D3D11_SDK_VERSION,
                                        &d3d->device, &d3d->feature_level, &d3d->context)) &&
          d3d11_swap_chain_create(d3d);
}

void d3d11_api::started(d3d11_video_state *d3d)
{
   const struct kelo_hw_render_callback *hw_render = core_environment_hw_render_ptr();
   // A core that did not ask for Direct3D 11 leaves the hw record untouched.
   if (hw_render->context_type != KELO_HW_CONTEXT_DIRECTX || hw_render->version_major != 11)
      return;
   d3d->hw.active = true;
   d3d->hw.interface_record.interface_type = KELO_HW_RENDER_INTERFACE_D3D11;
   d3d->hw.interface_record.interface_version = KELO_HW_RENDER_INTERFACE_D3D11_VERSION;
   // Plain pointers with no reference added here, so they hold only while the driver keeps its
   // device.
   d3d->hw.interface_record.handle = d3d;
   d3d->hw.interface_record.device = (struct ID3D11Device *)d3d->device;
   d3d->hw.interface_record.context = (struct ID3D11DeviceContext *)d3d->context;
   d3d->hw.interface_record.feature_level = d3d->feature_level;
   d3d->hw.interface_record.d3d_compile = (kelo_d3d_compile_t)d3d_compile_entry();
}

const struct video_driver video_d3d11 = d3d1x_video_driver<d3d11_api>("d3d11");
