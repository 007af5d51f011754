#ifndef GFX_COMMON_D3D11_COMMON_H
#define GFX_COMMON_D3D11_COMMON_H

#include "gfx/common/d3d1x_common.h"

// Direct3D 11 for the code it shares with Direct3D 10: the device and its
// immediate context are two objects.
struct d3d11_api
{
   typedef ID3D11Device device;
   typedef ID3D11DeviceContext context;
   typedef ID3D11Texture2D texture2d;
   typedef ID3D11RenderTargetView target_view;
   typedef ID3D11ShaderResourceView view;
   typedef ID3D11SamplerState sampler;
   typedef ID3D11Buffer buffer;
   typedef ID3D11BlendState blend;
   typedef ID3D11RasterizerState rasterizer;
   typedef ID3D11VertexShader vs;
   typedef ID3D11PixelShader ps;
   typedef ID3D11GeometryShader gs;
   typedef ID3D11InputLayout layout;
   static constexpr const char *tag = "[D3D11]";
   static constexpr enum render_api font_api = RENDER_API_D3D11;
   // The performance counter of its frames, or none.
   static constexpr const char *frame_counter = NULL;
   static constexpr bool hw_render = true;
   // The device, its context and the swap chain of the main window.
   static bool device_create(d3d1x_video_state<d3d11_api> *d3d);
   // At the end of a successful start: the record a hardware-rendering
   // core receives.
   static void started(d3d1x_video_state<d3d11_api> *d3d);
};

typedef d3d1x_video_state<d3d11_api> d3d11_video_state;
typedef d3d1x_texture<d3d11_api> d3d11_texture;
typedef d3d1x_shader<d3d11_api> d3d11_shader;

#endif
