/*
 * Draws a core's frame through a list of shader passes held in d3d9_hlsl_chain. d3d9_hlsl_init
 * makes the ring of input textures, pass 0 and the stock program, and must come before
 * d3d9_hlsl_add_pass. In d3d9_hlsl_render pass 0 borrows a ring slot and receives the pixels; a
 * pass before the last draws into the texture its successor reads, and the last draws into the
 * back buffer. For each one d3d9_hlsl_set_vertices prepares quad and constants, then
 * d3d9_hlsl_render_pass draws. Texture sizes follow the viewport through
 * d3d9_hlsl_set_final_viewport, while the area in use is worked out anew each frame.
 */
#include "gfx/common/d3d9_common.h"
#include "gfx/video_state_tracker.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <vector>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/log/log.h"
#include "kelora-common/math/matrix_4x4.h"

// "hlsl_d3d9", the driver's render chain: the core's frame goes into a ring
// of eight input textures, through the preset's passes (Cg-style HLSL
// compiled by D3DX for shader model 3) into render targets sized by each
// pass's scale rules, and the last pass draws into the final viewport.

enum
{
   D3D9_HISTORY = 8
};

// The pass vertex (44 bytes).
struct d3d9_hlsl_vertex
{
   float x, y, z;
   // Ends at frame size over texture size, as a frame may fill only part of its texture: 320 of
   // 512 pixels end at 0.625.
   float u, v;
   float lut_u, lut_v;
   float r, g, b, a;
};

// Both stages of one compiled program with their constant tables, through which uniforms are found
// by name. The tables come from the compiler, the shader objects from the device.
struct d3d9_hlsl_program
{
   IDirect3DVertexShader9 *vertex_program;
   IDirect3DPixelShader9 *pixel_program;
   ID3DXConstantTable *vertex_constants;
   ID3DXConstantTable *pixel_constants;
};

// One step of the chain. Its texture is what it reads; what it writes goes into the next pass's
// texture or the back buffer. Copying the struct copies the COM pointers without adding
// references, so the element in passes is the owner.
struct d3d9_hlsl_pass
{
   // Input size the vertex buffer was last written for; zero matches no real frame and so forces
   // the first write.
   unsigned last_width, last_height;
   struct d3d9_link_info info;
   D3DPOOL pool;
   // Owned by the later passes; pass 0 holds a borrowed ring texture here, NULL until the first
   // frame. The same goes for vertex_buffer.
   IDirect3DTexture9 *texture;
   IDirect3DVertexBuffer9 *vertex_buffer;
   IDirect3DVertexDeclaration9 *vertex_declaration;
   std::vector<unsigned> attribute_map;
   struct d3d9_hlsl_program program;
};

struct d3d9_hlsl_lut
{
   IDirect3DTexture9 *texture;
   char id[64];
   bool smooth;
};

struct d3d9_hlsl_chain
{
   // Bytes per pixel of the core's frame, 4 or 2, in step with the format of the ring's textures.
   unsigned pixel_size;
   uint64_t frame_count;
   struct
   {
      IDirect3DTexture9 *texture[D3D9_HISTORY];
      IDirect3DVertexBuffer9 *vertex_buffer[D3D9_HISTORY];
      // Slot the next frame goes into; the one before it holds the latest frame.
      unsigned index;
      // Kept per slot, because each slot has its own vertex buffer and its own leftover pixels.
      unsigned last_width[D3D9_HISTORY];
      unsigned last_height[D3D9_HISTORY];
   } history;
   IDirect3DDevice9 *device;
   const D3DVIEWPORT9 *final_viewport;
   std::vector<struct d3d9_hlsl_pass> passes;
   std::vector<unsigned> bound_textures;
   std::vector<unsigned> bound_vertex_streams;
   std::vector<struct d3d9_hlsl_lut> luts;
   struct d3d9_hlsl_program stock_program;
   // The tracker's values, taken at the first pass of each frame.
   struct state_tracker_uniform uniforms[STATE_TRACKER_MAX_UNIFORMS];
   unsigned uniform_count;
};

// The built-in program: the menu and overlay quads, and every pass
// without a source of its own. The vertex colour tints and fades the
// menu's quads; the passes' vertices are white.
static const char d3d9_stock_program[] =
   "void main_vertex ( float4 position : POSITION, float4 color : COLOR, uniform float4x4 modelViewProj, float4 "
   "texCoord : TEXCOORD0, out float4 oPosition : POSITION, out float4 oColor : COLOR, out float2 otexCoord : "
   "TEXCOORD ) { oPosition = mul(modelViewProj, position); oColor = color; otexCoord = texCoord; } struct output { "
   "float4 color: COLOR; }; struct input { float2 video_size; float2 texture_size; float2 output_size; float "
   "frame_count; float frame_direction; float frame_rotation; }; output main_fragment(float2 texCoord : TEXCOORD0, "
   "float4 color : COLOR, uniform sampler2D decal : TEXUNIT0, uniform input IN) { output OUT; OUT.color = "
   "tex2D(decal, texCoord) * color; return OUT; }";

// Position, texture coordinate, LUT coordinate and colour where the
// 44-byte vertex holds them.
static const D3DVERTEXELEMENT9 d3d9_hlsl_declaration[] = {
   {0, offsetof(struct d3d9_hlsl_vertex, x), D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
   {0, offsetof(struct d3d9_hlsl_vertex, u), D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
   {0, offsetof(struct d3d9_hlsl_vertex, lut_u), D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
   {0, offsetof(struct d3d9_hlsl_vertex, r), D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
   D3DDECL_END(),
};

// An unset filter falls back to the user's setting, read at each call, so a change shows up in the
// next pass drawn.
static bool d3d9_hlsl_smooth(const struct video_shader_pass *pass)
{
   return pass->filter == VIDEO_FILTER_LINEAR ||
          (pass->filter == VIDEO_FILTER_UNSPEC && config_get_ptr()->bools.video_smooth);
}

static void d3d9_hlsl_program_release(struct d3d9_hlsl_program *program)
{
   d3d9_release(&program->vertex_program);
   d3d9_release(&program->pixel_program);
   d3d9_release(&program->vertex_constants);
   d3d9_release(&program->pixel_constants);
}

static void d3d9_hlsl_log_errors(ID3DXBuffer *fragment_errors, ID3DXBuffer *vertex_errors)
{
   log_error("Cg/HLSL error:\n");
   log_error("Fragment:\n%s\n", fragment_errors ? (const char *)fragment_errors->GetBufferPointer() : "");
   log_error("Vertex:\n%s\n", vertex_errors ? (const char *)vertex_errors->GetBufferPointer() : "");
}

// Expects both code buffers to be present. If either shader cannot be made, the constant tables
// that d3d9_hlsl_compile already stored in the program are released as well.
static bool d3d9_hlsl_create_programs(IDirect3DDevice9 *device, ID3DXBuffer *pixel_code, ID3DXBuffer *vertex_code,
                                      struct d3d9_hlsl_program *program)
{
   bool made =
      SUCCEEDED(device->CreatePixelShader((const DWORD *)pixel_code->GetBufferPointer(), &program->pixel_program)) &&
      SUCCEEDED(device->CreateVertexShader((const DWORD *)vertex_code->GetBufferPointer(), &program->vertex_program));
   if (!made)
      d3d9_hlsl_program_release(program);
   return made;
}

// Compiles both stages from a file (source NULL) or from memory.
static bool d3d9_hlsl_compile(IDirect3DDevice9 *device, const char *path, const char *source,
                              struct d3d9_hlsl_program *program)
{
   const struct d3d9_library *lib = d3d9_library_get();
   ID3DXBuffer *pixel_code = NULL, *vertex_code = NULL, *pixel_errors = NULL, *vertex_errors = NULL;
   bool pixel_ok = false, vertex_ok = false;
   if (source)
   {
      const UINT length = (UINT)strlen(source);
      // A failed fragment stage does not stop the vertex stage from being compiled, so the log can
      // show the messages of both. The source must use these two fixed names for its entry points.
      pixel_ok = SUCCEEDED(lib->compile_shader(source, length, NULL, NULL, "main_fragment", "ps_3_0", 0, &pixel_code,
                                               &pixel_errors, &program->pixel_constants));
      vertex_ok = SUCCEEDED(lib->compile_shader(source, length, NULL, NULL, "main_vertex", "vs_3_0", 0, &vertex_code,
                                                &vertex_errors, &program->vertex_constants));
   }
   else
   {
      wchar_t *wide = utf8_to_wide_alloc(path);
      if (wide)
      {
         pixel_ok = SUCCEEDED(lib->compile_shader_from_file(wide, NULL, NULL, "main_fragment", "ps_3_0", 0, &pixel_code,
                                                            &pixel_errors, &program->pixel_constants));
         vertex_ok = SUCCEEDED(lib->compile_shader_from_file(wide, NULL, NULL, "main_vertex", "vs_3_0", 0, &vertex_code,
                                                             &vertex_errors, &program->vertex_constants));
         free(wide);
      }
   }
   bool made = pixel_ok && vertex_ok && d3d9_hlsl_create_programs(device, pixel_code, vertex_code, program);
   if (!pixel_ok || !vertex_ok)
   {
      // pixel_ok true means the vertex stage failed. When both failed, the fragment stage is
      // named, and the error texts of the two follow.
      if (source)
         log_error(pixel_ok ? "Could not compile stock vertex shader..\n"
                            : "Could not compile stock fragment shader..\n");
      else
         log_error(pixel_ok ? "Could not compile vertex shader program (%s)..\n"
                            : "Could not compile fragment shader program (%s)..\n",
                   path);
      d3d9_hlsl_log_errors(pixel_errors, vertex_errors);
   }
   // Needed when one stage compiled and the other did not: the constant table of the good one is
   // already in the program.
   if (!made)
      d3d9_hlsl_program_release(program);
   d3d9_release(&pixel_code);
   d3d9_release(&vertex_code);
   d3d9_release(&pixel_errors);
   d3d9_release(&vertex_errors);
   return made;
}

// source holds a file path here, not shader text. False is no error to the callers, which ignore
// it: the pass then draws with the stock program through d3d9_hlsl_pass_program.
static bool d3d9_hlsl_compile_program(IDirect3DDevice9 *device, struct d3d9_hlsl_pass *pass)
{
   if (!pass->info.pass || !pass->info.pass->source[0])
      return false;
   return d3d9_hlsl_compile(device, pass->info.pass->source, NULL, &pass->program);
}

// The addressing mode belongs to sampler 0, not to the texture bound there, so it holds for
// whatever is bound next. Coordinates outside 0 to 1 then give the border colour rather than a
// repeated picture.
static void d3d9_hlsl_border(IDirect3DDevice9 *device, IDirect3DTexture9 *texture)
{
   device->SetTexture(0, texture);
   device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
   device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
}

// The () zeroes the plain members, so d3d9_hlsl_chain_free can take a chain whose init failed
// halfway.
static void *d3d9_hlsl_chain_new(void)
{
   struct d3d9_hlsl_chain *chain = new (std::nothrow) struct d3d9_hlsl_chain();
   if (!chain)
      return NULL;
   chain->passes.reserve(8);
   chain->luts.reserve(8);
   return chain;
}

// Frees the ring by itself, not through pass 0, so it also goes when pass 0 was never added. The
// device belongs to the driver and is left alone.
static void d3d9_hlsl_chain_free(void *data)
{
   struct d3d9_hlsl_chain *chain = (struct d3d9_hlsl_chain *)data;
   if (!chain)
      return;
   for (unsigned i = 0; i < D3D9_HISTORY; i++)
   {
      d3d9_release(&chain->history.texture[i]);
      d3d9_release(&chain->history.vertex_buffer[i]);
   }
   log_info("[D3D9 HLSL]: Destroying programs.\n");
   for (size_t i = 0; i < chain->passes.size(); i++)
   {
      struct d3d9_hlsl_pass *pass = &chain->passes[i];
      // The first pass borrows the history's texture and buffer.
      if (i > 0)
      {
         d3d9_release(&pass->texture);
         d3d9_release(&pass->vertex_buffer);
      }
      d3d9_release(&pass->vertex_declaration);
      d3d9_hlsl_program_release(&pass->program);
   }
   for (struct d3d9_hlsl_lut &lut : chain->luts)
      d3d9_release(&lut.texture);
   d3d9_hlsl_program_release(&chain->stock_program);
   delete chain;
}

// Creates the ring and pass 0, which gets no texture or vertex buffer of its own. On failure the
// slots already made stay in the chain for d3d9_hlsl_chain_free.
static bool d3d9_hlsl_create_first_pass(struct d3d9_hlsl_chain *chain, const struct d3d9_link_info *info,
                                        D3DFORMAT format)
{
   IDirect3DDevice9 *device = chain->device;
   struct d3d9_hlsl_pass pass = {};
   pass.info = *info;
   pass.attribute_map.reserve(8);
   chain->history.index = 0;
   const DWORD filter = d3d9_hlsl_smooth(info->pass) ? D3DTEXF_LINEAR : D3DTEXF_POINT;
   for (unsigned i = 0; i < D3D9_HISTORY; i++)
   {
      // Zero sizes make the first use of each slot clear its texture and write its vertices.
      chain->history.last_width[i] = chain->history.last_height[i] = 0;
      // The textures are managed because the CPU locks them for each upload, which a plain
      // default-pool texture does not allow. Each slot's vertex buffer has room for the four
      // corners of one quad.
      if (FAILED(device->CreateVertexBuffer(4 * sizeof(struct d3d9_hlsl_vertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                            &chain->history.vertex_buffer[i], NULL)) ||
          FAILED(device->CreateTexture(info->texture_width, info->texture_height, 1, 0, format, D3DPOOL_MANAGED,
                                       &chain->history.texture[i], NULL)))
         return false;
      d3d9_hlsl_border(device, chain->history.texture[i]);
      device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
      device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
   }
   d3d9_hlsl_compile_program(device, &pass);
   if (FAILED(device->CreateVertexDeclaration(d3d9_hlsl_declaration, &pass.vertex_declaration)))
   {
      d3d9_hlsl_program_release(&pass.program);
      return false;
   }
   chain->passes.push_back(pass);
   return true;
}

// The chain is the driver's chain_data.
static bool d3d9_hlsl_init(struct d3d9_video_state *d3d, const struct video_info *, IDirect3DDevice9 *device,
                           const D3DVIEWPORT9 *final_viewport, const struct d3d9_link_info *info, bool rgb32)
{
   struct d3d9_hlsl_chain *chain = (struct d3d9_hlsl_chain *)d3d->chain_data;
   if (!chain)
      return false;
   log_info("[D3D9]: Using HLSL shader backend.\n");
   chain->frame_count = 0;
   // Has to agree with the format passed below: X8R8G8B8 takes 4 bytes, R5G6B5 takes 2.
   // d3d9_hlsl_upload copies width times this per row.
   chain->pixel_size = rgb32 ? 4 : 2;
   chain->device = device;
   chain->final_viewport = final_viewport;
   bool first = d3d9_hlsl_create_first_pass(chain, info, rgb32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5);
   // The chain cannot do without the stock program: passes with no program of their own use it,
   // and so do the menu and overlay quads.
   bool stock = d3d9_hlsl_compile(device, NULL, d3d9_stock_program, &chain->stock_program);
   if (!first || !stock)
      return false;
   device->SetVertexShader(chain->stock_program.vertex_program);
   device->SetPixelShader(chain->stock_program.pixel_program);
   return true;
}

static bool d3d9_hlsl_float_target(const struct d3d9_hlsl_pass *pass)
{
   return pass->info.pass && pass->info.pass->fbo.fp_fbo;
}

// Appends a pass and the texture it reads. passes must not be empty, as back() is used to find the
// pass that writes into that texture; it is still the previous one, because the new pass is pushed
// last.
static bool d3d9_hlsl_add_pass(void *data, const struct d3d9_link_info *info)
{
   struct d3d9_hlsl_chain *chain = (struct d3d9_hlsl_chain *)data;
   IDirect3DDevice9 *device = chain->device;
   struct d3d9_hlsl_pass pass = {};
   pass.info = *info;
   pass.attribute_map.reserve(8);
   d3d9_hlsl_compile_program(device, &pass);
   // The pass before this one renders into this one's texture, in its format.
   const D3DFORMAT format = d3d9_hlsl_float_target(&chain->passes.back()) ? D3DFMT_A32B32G32R32F : D3DFMT_A8R8G8B8;
   if (FAILED(device->CreateVertexDeclaration(d3d9_hlsl_declaration, &pass.vertex_declaration)) ||
       FAILED(device->CreateVertexBuffer(4 * sizeof(struct d3d9_hlsl_vertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                         &pass.vertex_buffer, NULL)) ||
       FAILED(device->CreateTexture(info->texture_width, info->texture_height, 1, D3DUSAGE_RENDERTARGET, format,
                                    D3DPOOL_DEFAULT, &pass.texture, NULL)))
   {
      // The pass never reached the vector, so d3d9_hlsl_chain_free would not find these.
      d3d9_release(&pass.vertex_declaration);
      d3d9_release(&pass.vertex_buffer);
      d3d9_release(&pass.texture);
      d3d9_hlsl_program_release(&pass.program);
      return false;
   }
   pass.pool = D3DPOOL_DEFAULT;
   d3d9_hlsl_border(device, pass.texture);
   chain->passes.push_back(pass);
   return true;
}

static bool d3d9_hlsl_add_lut(void *data, const char *id, const char *path, bool smooth)
{
   struct d3d9_hlsl_chain *chain = (struct d3d9_hlsl_chain *)data;
   IDirect3DTexture9 *texture = NULL;
   wchar_t *wide = utf8_to_wide_alloc(path);
   if (wide && FAILED(d3d9_library_get()->create_texture_from_file(
                  chain->device, wide, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 0, 0, D3DFMT_FROM_FILE,
                  D3DPOOL_MANAGED, smooth ? D3DX_FILTER_LINEAR : D3DX_FILTER_POINT, 0, 0, NULL, NULL, &texture)))
      texture = NULL;
   free(wide);
   log_info("[D3D9]: LUT texture loaded: %s.\n", path);
   if (!texture)
      return false;
   d3d9_hlsl_border(chain->device, texture);
   struct d3d9_hlsl_lut lut = {};
   lut.texture = texture;
   strlcpy(lut.id, id, sizeof(lut.id));
   lut.smooth = smooth;
   chain->luts.push_back(lut);
   return true;
}

// Replaces the texture the pass reads when its size changes and does nothing otherwise. The old
// content is lost; each frame draws it anew.
static bool d3d9_hlsl_set_pass_size(struct d3d9_hlsl_chain *chain, struct d3d9_hlsl_pass *pass, unsigned width,
                                    unsigned height)
{
   if (width == pass->info.texture_width && height == pass->info.texture_height)
      return true;
   d3d9_release(&pass->texture);
   pass->info.texture_width = width;
   pass->info.texture_height = height;
   pass->pool = D3DPOOL_DEFAULT;
   const D3DFORMAT format = d3d9_hlsl_float_target(&chain->passes.back()) ? D3DFMT_A32B32G32R32F : D3DFMT_A8R8G8B8;
   if (FAILED(chain->device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                           &pass->texture, NULL)))
   {
      pass->texture = NULL;
      return false;
   }
   d3d9_hlsl_border(chain->device, pass->texture);
   return true;
}

// Sizes each pass's texture from the output of the pass before. It starts from the largest frame
// the ring can hold, so smaller frames fit without new textures.
static bool d3d9_hlsl_resize_passes(struct d3d9_video_state *d3d, struct d3d9_hlsl_chain *chain)
{
   if (chain->passes.empty())
      return true;
   const unsigned s = d3d->video_info.input_scale * 256;
   // The first pass takes its textures from the history ring, made at this size.
   unsigned width = s, height = s;
   for (size_t i = 1; i < chain->passes.size(); i++)
   {
      unsigned w = width, h = height;
      d3d9_pass_output_size(&chain->passes[i - 1].info, width, height, chain->final_viewport, &w, &h);
      if (!d3d9_hlsl_set_pass_size(chain, &chain->passes[i], d3d9_next_pow2(w), d3d9_next_pow2(h)))
      {
         log_error("[D3D9]: Failed to set pass size.\n");
         return false;
      }
      // The unrounded size goes on to the next pass: a width of 1920 makes a texture 2048 wide,
      // yet the next pass is sized from 1920.
      width = w;
      height = h;
   }
   return true;
}

// A NULL viewport keeps the one in use, but the passes are sized anew either way, since the
// rectangle behind an unchanged pointer may have new numbers.
static void d3d9_hlsl_set_final_viewport(struct d3d9_video_state *d3d, void *data, const D3DVIEWPORT9 *final_viewport)
{
   struct d3d9_hlsl_chain *chain = (struct d3d9_hlsl_chain *)data;
   if (chain && final_viewport)
      chain->final_viewport = final_viewport;
   if (chain)
      d3d9_hlsl_resize_passes(d3d, chain);
}

// The programs a pass draws with: its own, or the stock ones for a pass
// without a source (or one whose source did not compile).
static const struct d3d9_hlsl_program *d3d9_hlsl_pass_program(const struct d3d9_hlsl_chain *chain,
                                                              const struct d3d9_hlsl_pass *pass)
{
   return pass->program.vertex_program && pass->program.pixel_program ? &pass->program : &chain->stock_program;
}

// Sets a uniform by name in both stages and skips a stage that lacks it, so a preset need not
// declare every value offered here.
static void d3d9_hlsl_set_uniform(IDirect3DDevice9 *device, const struct d3d9_hlsl_program *program, const char *name,
                                  const float *values, unsigned count)
{
   char lookup[64];
   // D3DX lists a uniform parameter of an entry function with a leading $, so IN.frame_count is
   // looked up as $IN.frame_count. A name over 62 characters is cut.
   snprintf(lookup, sizeof(lookup), "$%s", name);
   ID3DXConstantTable *tables[2] = {program->vertex_constants, program->pixel_constants};
   for (ID3DXConstantTable *table : tables)
   {
      if (!table)
         continue;
      D3DXHANDLE handle = table->GetConstantByName(NULL, lookup);
      if (handle)
         table->SetFloatArray(device, handle, values, count);
   }
}

static void d3d9_hlsl_set_mvp(IDirect3DDevice9 *device, const struct d3d9_hlsl_program *program, float width,
                              float height, unsigned rotation)
{
   float mvp[16];
   d3d9_projection(width, height, rotation, mvp);
   // D3DX takes matrices row by row.
   struct math_matrix_4x4 columns, rows;
   memcpy(columns.data, mvp, sizeof(mvp));
   matrix_4x4_transpose(&rows, &columns);
   ID3DXConstantTable *tables[2] = {program->vertex_constants, program->pixel_constants};
   for (ID3DXConstantTable *table : tables)
   {
      if (!table)
         continue;
      D3DXHANDLE handle = table->GetConstantByName(NULL, "$modelViewProj");
      if (handle)
         table->SetMatrix(device, handle, (const D3DXMATRIX *)rows.data);
   }
}

static float d3d9_hlsl_frame_count_value(uint64_t frame_count, unsigned modulus)
{
   // The remainder is taken on the integer, before the cast: frame 250 with modulus 60 gives 10.
   // Modulus 0 means no wrapping; a float then counts exactly up to 16777216.
   return (float)(modulus ? frame_count % modulus : frame_count);
}

// Prepares the quad and the constants of one pass. out_width and out_height size the quad,
// vp_width and vp_height the projection and IN.output_size. The two pairs are equal for the passes
// before the last, while the last takes the real viewport.
static void d3d9_hlsl_set_vertices(struct d3d9_hlsl_chain *chain, struct d3d9_hlsl_pass *pass, unsigned width,
                                   unsigned height, unsigned out_width, unsigned out_height, unsigned vp_width,
                                   unsigned vp_height, unsigned rotation)
{
   IDirect3DDevice9 *device = chain->device;
   if (width != pass->last_width || height != pass->last_height)
   {
      pass->last_width = width;
      pass->last_height = height;
      const float tw = (float)pass->info.texture_width, th = (float)pass->info.texture_height;
      const float ow = (float)out_width, oh = (float)out_height;
      // Only the used corner of the texture is shown: 320x240 in 512x512 gives u = 0.625 and v =
      // 0.46875.
      const float u = (float)width / tw, v = (float)height / th;
      // Half a pixel off: Direct3D 9 samples pixel centres at whole numbers.
      const struct d3d9_hlsl_vertex vertices[4] = {
         {-0.5f, oh + 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f},
         {ow - 0.5f, oh + 0.5f, 0.5f, u, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f},
         {-0.5f, 0.5f, 0.5f, 0.0f, v, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
         {ow - 0.5f, 0.5f, 0.5f, u, v, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
      };
      void *mapped = NULL;
      if (pass->vertex_buffer && SUCCEEDED(pass->vertex_buffer->Lock(0, 0, &mapped, 0)))
      {
         memcpy(mapped, vertices, sizeof(vertices));
         pass->vertex_buffer->Unlock();
      }
   }

   const struct d3d9_hlsl_program *program = d3d9_hlsl_pass_program(chain, pass);
   d3d9_hlsl_set_mvp(device, program, (float)vp_width, (float)vp_height, rotation);
   if (program->pixel_constants)
      program->pixel_constants->SetDefaults(device);
   if (program->vertex_constants)
      program->vertex_constants->SetDefaults(device);
   const float video_size[2] = {(float)width, (float)height};
   const float texture_size[2] = {(float)pass->info.texture_width, (float)pass->info.texture_height};
   const float output_size[2] = {(float)vp_width, (float)vp_height};
   const float frame_count =
      d3d9_hlsl_frame_count_value(chain->frame_count, pass->info.pass ? pass->info.pass->frame_count_mod : 0);
   d3d9_hlsl_set_uniform(device, program, "IN.video_size", video_size, 2);
   d3d9_hlsl_set_uniform(device, program, "IN.texture_size", texture_size, 2);
   d3d9_hlsl_set_uniform(device, program, "IN.output_size", output_size, 2);
   d3d9_hlsl_set_uniform(device, program, "IN.frame_count", &frame_count, 1);
}

// Draws the quad that d3d9_hlsl_set_vertices prepared into the target and viewport the caller has
// set. pass_number counts from 1.
static void d3d9_hlsl_render_pass(struct d3d9_hlsl_chain *chain, struct d3d9_hlsl_pass *pass,
                                  struct state_tracker *tracker, unsigned pass_number)
{
   IDirect3DDevice9 *device = chain->device;
   const struct d3d9_hlsl_program *program = d3d9_hlsl_pass_program(chain, pass);
   device->SetVertexShader(program->vertex_program);
   device->SetPixelShader(program->pixel_program);
   if (pass->texture)
      device->SetTexture(0, pass->texture);
   // Filters are sampler state and not part of the texture, so the pass's own filter is set before
   // the draw and put back to point afterwards.
   const DWORD filter = pass->info.pass && d3d9_hlsl_smooth(pass->info.pass) ? D3DTEXF_LINEAR : D3DTEXF_POINT;
   device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
   device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
   device->SetVertexDeclaration(pass->vertex_declaration);
   for (unsigned s = 0; s < 4; s++)
      device->SetStreamSource(s, pass->vertex_buffer, 0, sizeof(struct d3d9_hlsl_vertex));

   if (tracker)
   {
      // Evaluated once a frame; the later passes see the same values.
      if (pass_number == 1)
         chain->uniform_count =
            state_tracker_get_uniform(tracker, chain->uniforms, STATE_TRACKER_MAX_UNIFORMS, chain->frame_count);
      // The values are tracked once but set for each pass, as a pass may have a program with
      // constants of its own.
      for (unsigned i = 0; i < chain->uniform_count; i++)
         d3d9_hlsl_set_uniform(device, program, chain->uniforms[i].id, &chain->uniforms[i].value, 1);
   }

   if (SUCCEEDED(device->BeginScene()))
   {
      device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
      device->EndScene();
   }

   device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
   device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
   for (unsigned index : chain->bound_textures)
   {
      device->SetSamplerState(index, D3DSAMP_MINFILTER, D3DTEXF_POINT);
      device->SetSamplerState(index, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
   }
   chain->bound_textures.clear();
   chain->bound_vertex_streams.clear();
}

// Copies the frame into the ring texture row by row, because the row distances of the two may
// differ. The caller has already cut width and height to the texture.
static void d3d9_hlsl_upload(struct d3d9_hlsl_chain *chain, IDirect3DTexture9 *texture, const void *frame,
                             unsigned width, unsigned height, unsigned pitch, bool clear)
{
   D3DLOCKED_RECT locked;
   // After a change of size, pixels outside the new frame are left from an older one; they are
   // blanked, as a shader may sample past the frame's edge.
   if (clear && SUCCEEDED(texture->LockRect(0, &locked, NULL, D3DLOCK_NOSYSLOCK)))
   {
      D3DSURFACE_DESC desc;
      texture->GetLevelDesc(0, &desc);
      memset(locked.pBits, 0, (size_t)locked.Pitch * desc.Height);
      texture->UnlockRect(0);
   }
   if (SUCCEEDED(texture->LockRect(0, &locked, NULL, 0)))
   {
      for (unsigned y = 0; y < height; y++)
         memcpy((uint8_t *)locked.pBits + (size_t)y * locked.Pitch, (const uint8_t *)frame + (size_t)y * pitch,
                (size_t)width * chain->pixel_size);
      texture->UnlockRect(0);
   }
}

// Runs the whole chain for one frame and leaves the back buffer set as target. frame must hold
// rows pitch bytes apart in the pixel format chosen at init; rotation affects only the last pass.
static bool d3d9_hlsl_render(struct d3d9_video_state *d3d, struct video_frame_info *, struct state_tracker *tracker,
                             const void *frame, unsigned width, unsigned height, unsigned pitch, unsigned rotation)
{
   struct d3d9_hlsl_chain *chain = (struct d3d9_hlsl_chain *)d3d->chain_data;
   if (!chain || chain->passes.empty())
      return false;
   IDirect3DDevice9 *device = chain->device;
   struct d3d9_hlsl_pass *first = &chain->passes[0];
   const unsigned index = chain->history.index;
   // Pass 0 takes on the slot's texture, buffer and last size together; the size describes what
   // that buffer holds.
   first->texture = chain->history.texture[index];
   first->vertex_buffer = chain->history.vertex_buffer[index];
   first->last_width = chain->history.last_width[index];
   first->last_height = chain->history.last_height[index];

   // A frame larger than the textures is cut to them.
   if (width > first->info.texture_width)
      width = first->info.texture_width;
   if (height > first->info.texture_height)
      height = first->info.texture_height;

   unsigned out_width = 0, out_height = 0;
   d3d9_pass_output_size(&first->info, width, height, chain->final_viewport, &out_width, &out_height);
   // Compared before d3d9_hlsl_set_vertices stores the new size in pass 0; afterwards a change
   // could no longer be seen.
   d3d9_hlsl_upload(chain, first->texture, frame, width, height, pitch,
                    width != first->last_width || height != first->last_height);

   IDirect3DSurface9 *back_buffer = NULL;
   if (FAILED(device->GetRenderTarget(0, &back_buffer)))
      return false;

   const size_t count = chain->passes.size();
   unsigned current_width = width, current_height = height;
   // Leaves out the last pass. With a single pass the loop does not run at all and the frame goes
   // straight to the back buffer.
   for (size_t i = 0; i + 1 < count; i++)
   {
      struct d3d9_hlsl_pass *pass = &chain->passes[i];
      struct d3d9_hlsl_pass *target = &chain->passes[i + 1];
      d3d9_pass_output_size(&pass->info, current_width, current_height, chain->final_viewport, &out_width, &out_height);
      IDirect3DSurface9 *surface = NULL;
      // Ends the loop early; the last pass still draws, with the size reached so far.
      if (!target->texture || FAILED(target->texture->GetSurfaceLevel(0, &surface)))
         break;
      device->SetRenderTarget(0, surface);
      // Clear is limited to the viewport, so that first covers the whole texture and shrinks to
      // the output afterwards. Without this, the area around the output could keep pixels from
      // earlier frames.
      D3DVIEWPORT9 whole = {0, 0, target->info.texture_width, target->info.texture_height, 0.0f, 1.0f};
      device->SetViewport(&whole);
      device->Clear(0, NULL, D3DCLEAR_TARGET, 0, 1.0f, 0);
      D3DVIEWPORT9 output = {0, 0, out_width, out_height, 0.0f, 1.0f};
      device->SetViewport(&output);
      d3d9_hlsl_set_vertices(chain, pass, current_width, current_height, out_width, out_height, out_width, out_height,
                             0);
      d3d9_hlsl_render_pass(chain, pass, tracker, (unsigned)i + 1);
      surface->Release();
      // The output becomes the next pass's input: 640x480 drawn into a 1024x512 texture gives the
      // next pass u = 0.625 and v = 0.9375.
      current_width = out_width;
      current_height = out_height;
   }

   device->SetRenderTarget(0, back_buffer);
   struct d3d9_hlsl_pass *last = &chain->passes[count - 1];
   d3d9_pass_output_size(&last->info, current_width, current_height, chain->final_viewport, &out_width, &out_height);
   // Comes after SetRenderTarget, which resets the viewport to the full target.
   device->SetViewport(chain->final_viewport);
   d3d9_hlsl_set_vertices(chain, last, current_width, current_height, out_width, out_height,
                          chain->final_viewport->Width, chain->final_viewport->Height, rotation);
   d3d9_hlsl_render_pass(chain, last, tracker, (unsigned)count);

   chain->frame_count++;
   back_buffer->Release();
   // Handed back to the slot, or its next turn eight frames later would clear the texture and
   // write the vertices again.
   chain->history.last_width[index] = first->last_width;
   chain->history.last_height[index] = first->last_height;
   chain->history.index = (index + 1) % D3D9_HISTORY;

   // Left for the menu and overlay quads drawn next.
   device->SetVertexShader(chain->stock_program.vertex_program);
   device->SetPixelShader(chain->stock_program.pixel_program);
   d3d9_hlsl_set_mvp(device, &chain->stock_program, (float)chain->final_viewport->Width,
                     (float)chain->final_viewport->Height, 0);
   return true;
}

// After a render this is the slot to be filled next, which holds the oldest frame once the ring is
// full. The latest frame is one slot back, with 7 before 0.
unsigned d3d9_hlsl_history_index(const void *chain)
{
   return ((const struct d3d9_hlsl_chain *)chain)->history.index;
}

// Counts frames drawn to the end since this chain was made; a rebuilt chain starts at 0.
uint64_t d3d9_hlsl_frame_count(const void *chain)
{
   return ((const struct d3d9_hlsl_chain *)chain)->frame_count;
}

unsigned d3d9_hlsl_pass_count(const void *chain)
{
   return (unsigned)((const struct d3d9_hlsl_chain *)chain)->passes.size();
}

// False for a pass number out of range, and for pass 0 before the first frame, when it has
// borrowed no texture yet.
bool d3d9_hlsl_pass_texture_desc(const void *data, unsigned pass, D3DSURFACE_DESC *desc)
{
   const struct d3d9_hlsl_chain *chain = (const struct d3d9_hlsl_chain *)data;
   return pass < chain->passes.size() && chain->passes[pass].texture &&
          SUCCEEDED(chain->passes[pass].texture->GetLevelDesc(0, desc));
}

const struct d3d9_render_chain_driver hlsl_d3d9_render_chain = {
   .chain_free = d3d9_hlsl_chain_free,
   .chain_new = d3d9_hlsl_chain_new,
   .init = d3d9_hlsl_init,
   .set_final_viewport = d3d9_hlsl_set_final_viewport,
   .add_pass = d3d9_hlsl_add_pass,
   .add_lut = d3d9_hlsl_add_lut,
   .render = d3d9_hlsl_render,
   .ident = "hlsl_d3d9",
};
