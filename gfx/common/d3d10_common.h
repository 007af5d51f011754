#ifndef GFX_COMMON_D3D10_COMMON_H
#define GFX_COMMON_D3D10_COMMON_H

#include "gfx/common/d3d1x_common.h"

// Direct3D 10 for the code it shares with Direct3D 11: the device is its
// own immediate context, held twice in the record.
struct d3d10_api
{
   typedef ID3D10Device device;
   typedef ID3D10Device context;
   typedef ID3D10Texture2D texture2d;
   typedef ID3D10RenderTargetView target_view;
   typedef ID3D10ShaderResourceView view;
   typedef ID3D10SamplerState sampler;
   typedef ID3D10Buffer buffer;
   typedef ID3D10BlendState blend;
   typedef ID3D10RasterizerState rasterizer;
   typedef ID3D10VertexShader vs;
   typedef ID3D10PixelShader ps;
   typedef ID3D10GeometryShader gs;
   typedef ID3D10InputLayout layout;
   static constexpr const char *tag = "[D3D10]";
   static constexpr enum render_api font_api = RENDER_API_D3D10;
   // The performance counter of its frames, or none.
   static constexpr const char *frame_counter = "d3d10_gfx_frame";
   static constexpr bool hw_render = false;
   // The device and the swap chain of the main window.
   static bool device_create(d3d1x_video_state<d3d10_api> *d3d);
   static void started(d3d1x_video_state<d3d10_api> *)
   {
   }
};

typedef d3d1x_video_state<d3d10_api> d3d10_video_state;

#endif
