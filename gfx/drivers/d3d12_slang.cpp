/*
 * Loads slang presets into the shared d3d12_video_state and runs them. d3d12_gfx_set_shader drops
 * the old preset, builds pipelines, constant buffers and lookup textures, and marks targets and
 * history stale, since their sizes depend on the frame. For a frame, d3d12_preset_frame_start
 * uploads lookup textures and turns the history, d3d12_pass_targets_init makes stale targets, and
 * d3d12_passes_draw records the passes, in that order. Shader inputs are kept as addresses inside
 * the state, so textures change places by swapping the contents of their records.
 */
#include "gfx/common/d3d12_common.h"
#include "gfx/common/d3d_common.h"
#include "gfx/drivers_shader/slang_host.h"
#include "gfx/drivers_shader/slang_process.h"
#include "gfx/video_shader_parse.h"

#include "kelora-common/formats/image.h"
#include "kelora-common/log/log.h"

#include <float.h>
#include <stdlib.h>
#include <string.h>

// Slang shader presets on the d3d12 driver: every pass compiled to HLSL
// for shader model 5 and then into a pipeline; each frame the core's
// picture runs through the passes, each with its own 16 view and 16
// sampler slots written every frame, before the stock pipeline shows the
// result.

static const D3D12_INPUT_ELEMENT_DESC d3d12_pass_layout[] = {
   {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(struct d3d12_quad_vertex, position),
    D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
   {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(struct d3d12_quad_vertex, texcoord),
    D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
};

// Releases a texture and forgets it, keeping the render-target view slot
// and the heap that belong to its place.
static void d3d12_texture_clear(struct d3d12_texture *texture)
{
   // The release must come first, as the memset wipes the pointers it needs.
   d3d12_texture_release(texture);
   D3D12_CPU_DESCRIPTOR_HANDLE target_view = texture->target_view;
   struct d3d12_descriptor_pool *heap = texture->heap;
   memset(texture, 0, sizeof(*texture));
   texture->target_view = target_view;
   texture->heap = heap;
}

// Also undoes a half-built preset after a failed load. The caller must have waited on the fence,
// as d3d12_gfx_set_shader does.
void d3d12_preset_free(struct d3d12_video_state *d3d)
{
   struct video_shader *preset = d3d->shader_preset;
   if (!preset)
      return;
   for (unsigned i = 0; i < D3D12_MAX_PASSES; i++)
   {
      struct d3d12_pass *pass = &d3d->passes[i];
      // Compiled passes have already freed their HLSL and set these to NULL; the text is still
      // there for passes that stopped before that step.
      free(preset->pass[i].vertex_hlsl);
      free(preset->pass[i].pixel_hlsl);
      slang_pass_semantics_free(&pass->semantics);
      d3d12_texture_clear(&pass->target);
      d3d12_texture_clear(&pass->feedback);
      d3d12_release(&pass->buffers[0]);
      d3d12_release(&pass->buffers[1]);
      d3d12_release(&pass->pipeline);
      d3d12_release(&pass->pipeline_back_buffer);
      // The pass's slots belong to the driver for its whole life.
      struct d3d12_pass kept = {};
      kept.target = pass->target;
      kept.feedback = pass->feedback;
      kept.texture_table = pass->texture_table;
      kept.sampler_table = pass->sampler_table;
      *pass = kept;
   }
   // Starts at 1 because record 0 is the core's current frame, which is needed without a preset
   // too.
   for (unsigned k = 1; k <= preset->history_size && k < D3D12_FRAME_HISTORY; k++)
      d3d12_texture_clear(&d3d->frame.texture[k]);
   for (struct d3d12_texture &lut : d3d->luts)
      d3d12_texture_clear(&lut);
   // The preset goes last because the loops above still read its passes and its history_size.
   free(preset);
   d3d->shader_preset = NULL;
   d3d->history_stale = false;
   d3d->targets_stale = false;
}

// Element n of an array lies n * stride bytes after the first, for the texture and for its size
// alike. With a stride of sizeof(struct d3d12_pass), element 2 counted from passes[0].target is
// passes[2].target. A stride of 0 describes a single texture.
static struct slang_texture_semantic_map d3d12_elements(struct d3d12_texture *first, size_t stride)
{
   return {first, stride, first->size, stride};
}

// Stores addresses, not values: what they point to is read when the pass is drawn, so later
// resizes and swaps are picked up without mapping again.
static void d3d12_semantics_map(struct d3d12_video_state *d3d, unsigned i, struct slang_semantics_map *map)
{
   struct d3d12_texture *frame = &d3d->frame.texture[0];
   map->textures[SLANG_TEXTURE_SEMANTIC_ORIGINAL] = d3d12_elements(frame, 0);
   // The first pass has the core's frame as its source; pass i has the target of pass i - 1.
   map->textures[SLANG_TEXTURE_SEMANTIC_SOURCE] = d3d12_elements(i ? &d3d->passes[i - 1].target : frame, 0);
   map->textures[SLANG_TEXTURE_SEMANTIC_ORIGINAL_HISTORY] = d3d12_elements(frame, sizeof(struct d3d12_texture));
   map->textures[SLANG_TEXTURE_SEMANTIC_PASS_OUTPUT] =
      d3d12_elements(&d3d->passes[0].target, sizeof(struct d3d12_pass));
   map->textures[SLANG_TEXTURE_SEMANTIC_PASS_FEEDBACK] =
      d3d12_elements(&d3d->passes[0].feedback, sizeof(struct d3d12_pass));
   map->textures[SLANG_TEXTURE_SEMANTIC_USER] = d3d12_elements(&d3d->luts[0], sizeof(struct d3d12_texture));
   map->uniforms[SLANG_SEMANTIC_MVP] = d3d->mvp;
   map->uniforms[SLANG_SEMANTIC_OUTPUT] = d3d->passes[i].target.size;
   map->uniforms[SLANG_SEMANTIC_FINAL_VIEWPORT] = d3d->frame.output_size;
   // The counter is kept per pass because each pass may have its own modulus.
   map->uniforms[SLANG_SEMANTIC_FRAME_COUNT] = &d3d->passes[i].frame_count;
}

// The caller in this file ignores the result and tests the pipeline pointer instead.
static bool d3d12_pass_pipeline(struct d3d12_video_state *d3d, ID3DBlob *vs, ID3DBlob *ps, DXGI_FORMAT format,
                                ID3D12PipelineState **out)
{
   D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = {};
   desc.pRootSignature = d3d->slang_root_signature;
   desc.BlendState.RenderTarget[0].LogicOp = D3D12_LOGIC_OP_NOOP;
   desc.BlendState.RenderTarget[0].RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
   // Position and texture coordinate both go in as TEXCOORD, numbers 0 and 1. These must match the
   // input semantics of the compiled vertex shader or the pipeline cannot be created.
   desc.InputLayout = {d3d12_pass_layout, 2};
   desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
   // Must equal the format of the target bound when the pipeline draws, hence one pipeline per
   // target format.
   desc.RTVFormats[0] = format;
   return d3d12_pipeline_create(d3d->device, vs, ps, NULL, &desc, out);
}

// Called by slang_host_load for pass i, with d3d->shader_preset already set. On failure it returns
// with its parts in place, and d3d12_preset_free then releases them.
static bool d3d12_pass_init(void *driver, unsigned i)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)driver;
   struct video_shader *preset = d3d->shader_preset;
   struct video_shader_pass *source = &preset->pass[i];
   struct d3d12_pass *pass = &d3d->passes[i];
   struct slang_semantics_map map = {};
   d3d12_semantics_map(d3d, i, &map);
   if (!slang_process(preset, i, 50, &map, &pass->semantics))
      return false;

   char vs_name[VIDEO_SHADER_PATH_SIZE], ps_name[VIDEO_SHADER_PATH_SIZE];
   slang_host_hlsl_path(source->source, ".vs.hlsl", vs_name, sizeof(vs_name));
   slang_host_hlsl_path(source->source, ".ps.hlsl", ps_name, sizeof(ps_name));
   ID3DBlob *vs = NULL, *ps = NULL;
   // Both shaders are compiled even if the first fails, and if either fails both HLSL texts are
   // dumped.
   bool vs_made = d3d_compile_source(source->vertex_hlsl, 0, vs_name, "main", "vs_5_0", &vs);
   bool ps_made = d3d_compile_source(source->pixel_hlsl, 0, ps_name, "main", "ps_5_0", &ps);
   if (vs_made && ps_made)
   {
      // The pass's own target has the pass's format; a last pass drawing
      // into the back buffer needs the back buffer's.
      d3d12_pass_pipeline(d3d, vs, ps, (DXGI_FORMAT)dxgi_format_from_slang(pass->semantics.format), &pass->pipeline);
      // Whether the last pass gets a target of its own is known only once sizes are, so both
      // pipelines are made now and d3d12_passes_draw chooses.
      if (i + 1 == preset->passes)
         d3d12_pass_pipeline(d3d, vs, ps, DXGI_FORMAT_R8G8B8A8_UNORM, &pass->pipeline_back_buffer);
   }
   else
   {
      slang_host_dump_hlsl(source->source, ".vs.hlsl", source->vertex_hlsl);
      slang_host_dump_hlsl(source->source, ".ps.hlsl", source->pixel_hlsl);
   }
   // The pipelines do not need the bytecode once they are created.
   d3d12_release(&vs);
   d3d12_release(&ps);
   free(source->vertex_hlsl);
   free(source->pixel_hlsl);
   // Cleared because d3d12_preset_free frees these pointers again.
   source->vertex_hlsl = NULL;
   source->pixel_hlsl = NULL;
   // A failed compile leaves the pipeline NULL just as a failed creation does, so this test
   // catches both.
   if (!pass->pipeline || (i + 1 == preset->passes && !pass->pipeline_back_buffer))
      return false;

   for (unsigned j = 0; j < 2; j++)
   {
      // Size 0 means that the pass does not use this constant buffer; its pointer stays NULL and
      // d3d12_pass_buffers_fill skips it.
      UINT size = pass->semantics.cbuffers[j].size;
      if (!size)
         continue;
      pass->buffer_views[j].SizeInBytes = size;
      pass->buffer_views[j].BufferLocation = d3d12_create_buffer(d3d->device, size, &pass->buffers[j]);
      if (!pass->buffer_views[j].BufferLocation)
         return false;
   }
   return true;
}

static bool d3d12_lut_init(void *driver, unsigned k)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)driver;
   const struct video_shader_lut *lut = &d3d->shader_preset->lut[k];
   struct texture_image image = {};
   // Asks the loader for RGBA order, to match the R8G8B8A8 format given below.
   image.supports_rgba = true;
   if (!image_texture_load(&image, lut->path))
      return false;
   struct d3d12_texture *texture = &d3d->luts[k];
   texture->desc.Width = image.width;
   texture->desc.Height = image.height;
   texture->desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
   texture->desc.MipLevels = lut->mipmap ? UINT16_MAX : 1;
   texture->heap = &d3d->srv_heap;
   bool made = d3d12_texture_init(d3d->device, texture, d3d->mipmap_pipeline != NULL);
   if (made)
      d3d12_texture_update(image.width, image.height, 0, DXGI_FORMAT_R8G8B8A8_UNORM, image.pixels, texture);
   // Freed whether or not the texture was made. The update is done with the pixels by now; the
   // upload to the GPU waits for d3d12_preset_frame_start.
   free(image.pixels);
   return made;
}

bool d3d12_gfx_set_shader(void *data, enum video_shader_kind kind, const char *path)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)data;
   if (!d3d)
      return false;
   d3d12_fence_wait(d3d);
   // The old preset is gone before the new one is tried, so a failed load leaves no preset. A NULL
   // path stops after this step and counts as success.
   d3d12_preset_free(d3d);
   if (!path)
      return true;
   if (!slang_host_load(kind, path, &d3d->shader_preset, d3d12_pass_init, d3d12_lut_init, d3d))
   {
      d3d12_preset_free(d3d);
      return false;
   }
   // Targets and history need the size of a frame, so they are only marked here and made once one
   // arrives.
   d3d->targets_stale = true;
   d3d->history_stale = true;
   return true;
}

static void d3d12_history_init(struct d3d12_video_state *d3d, unsigned width, unsigned height)
{
   struct d3d12_texture *history = d3d->frame.texture;
   // The bound is inclusive: record 0 is the current frame and the others are past ones, so a
   // history_size of 3 makes 4 textures.
   for (unsigned k = 0; k <= d3d->shader_preset->history_size; k++)
   {
      history[k].desc.Width = width;
      history[k].desc.Height = height;
      history[k].desc.Format = d3d->format;
      history[k].desc.MipLevels = 1;
      history[k].heap = &d3d->srv_heap;
      d3d12_texture_init(d3d->device, &history[k], false);
   }
   d3d->history_stale = false;
}

// Must run before the caller gives frame.texture[0] its new size, because the old size is what
// reveals a change.
void d3d12_preset_frame_start(struct d3d12_video_state *d3d, unsigned width, unsigned height)
{
   const struct video_shader *preset = d3d->shader_preset;
   // The first lookup texture speaks for the rest, as they are loaded together and uploaded
   // together here.
   if (preset->luts && d3d->luts[0].dirty)
      for (unsigned k = 0; k < preset->luts; k++)
         d3d12_upload_texture(d3d->queue.command_list, &d3d->luts[k], d3d);

   struct d3d12_texture *history = d3d->frame.texture;
   if (history[0].desc.Width != width || history[0].desc.Height != height)
      d3d->targets_stale = true;
   // Clearing the targets also sets their handles to NULL. d3d12_pass_targets_init relies on that:
   // for a pass that draws into the back buffer it fills in the size alone, and d3d12_passes_draw
   // recognises such a pass by its missing handle.
   if (d3d->targets_stale)
      for (struct d3d12_pass &pass : d3d->passes)
      {
         d3d12_texture_clear(&pass.target);
         d3d12_texture_clear(&pass.feedback);
      }

   unsigned h = preset->history_size;
   if (!h)
      return;
   if (d3d->history_stale)
   {
      // The new set holds no past frames yet, so there is nothing to turn.
      d3d12_history_init(d3d, width, height);
      return;
   }
   // The oldest frame's record takes the new frame; nothing is copied.
   struct d3d12_texture oldest = history[h];
   // Runs downwards so that no record is overwritten before it has moved. With h = 2 and records
   // A, B, C, newest first, C is set aside, B moves to 2, A to 1, and C lands in 0, giving C, A,
   // B.
   for (unsigned k = h; k > 0; k--)
      history[k] = history[k - 1];
   history[0] = oldest;
}

// A new render target holds whatever the memory held: cleared, it shows
// black until drawn.
static void d3d12_target_make(struct d3d12_video_state *d3d, struct d3d12_texture *texture, unsigned width,
                              unsigned height, DXGI_FORMAT format)
{
   texture->desc.Width = width;
   texture->desc.Height = height;
   texture->desc.Format = format;
   texture->desc.MipLevels = 1;
   texture->desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
   texture->heap = &d3d->srv_heap;
   // On failure the handle stays NULL, which makes d3d12_passes_draw stop at this pass.
   if (!d3d12_texture_init(d3d->device, texture, false))
      return;
   ID3D12GraphicsCommandList *list = d3d->queue.command_list;
   static const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
   // The texture goes back to the shader-resource state after the clear, because d3d12_passes_draw
   // expects to find it there.
   d3d12_resource_transition(list, texture->handle, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
                             D3D12_RESOURCE_STATE_RENDER_TARGET);
   list->ClearRenderTargetView(texture->target_view, black, 0, NULL);
   d3d12_resource_transition(list, texture->handle, D3D12_RESOURCE_STATE_RENDER_TARGET,
                             D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
}

void d3d12_pass_targets_init(struct d3d12_video_state *d3d, unsigned width, unsigned height)
{
   const struct video_shader *preset = d3d->shader_preset;
   // A viewport side of 0 becomes 1, so that sizes derived from it do not start from zero.
   const unsigned vp_w = d3d->vp.width ? d3d->vp.width : 1, vp_h = d3d->vp.height ? d3d->vp.height : 1;
   struct slang_host_target targets[VIDEO_SHADER_MAX_PASSES];
   slang_host_targets(preset, width, height, vp_w, vp_h, targets);
   for (unsigned i = 0; i < preset->passes; i++)
   {
      const struct video_shader_pass *source = &preset->pass[i];
      struct d3d12_pass *pass = &d3d->passes[i];
      const unsigned w = targets[i].width, h = targets[i].height;
      log_info("[d3d12]: Updating framebuffer size %u x %u.\n", w, h);
      if (targets[i].back_buffer)
      {
         // No texture is made here, but the shader's output size points at target.size, so it must
         // still be filled in. For 1920 x 1080 it holds 1920, 1080, 1/1920 and 1/1080.
         pass->target.size[0] = (float)w;
         pass->target.size[1] = (float)h;
         pass->target.size[2] = 1.0f / (float)w;
         pass->target.size[3] = 1.0f / (float)h;
         continue;
      }
      pass->viewport = {0.0f, 0.0f, (float)w, (float)h, 0.0f, 1.0f};
      pass->scissor = {0, 0, (LONG)w, (LONG)h};
      DXGI_FORMAT format = (DXGI_FORMAT)dxgi_format_from_slang(pass->semantics.format);
      // Uses the same format conversion as d3d12_pass_init, so the target agrees with the pass's
      // pipeline.
      d3d12_target_make(d3d, &pass->target, w, h, format);
      // Same size and format as the target, because the two change places every frame.
      if (source->feedback)
         d3d12_target_make(d3d, &pass->feedback, w, h, format);
   }
   d3d->targets_stale = false;
}

static void d3d12_pass_buffers_fill(ID3D12GraphicsCommandList *list, struct d3d12_pass *pass)
{
   for (unsigned j = 0; j < 2; j++)
   {
      const struct slang_buffer_binding *cb = &pass->semantics.cbuffers[j];
      ID3D12Resource *buffer = pass->buffers[j];
      if (!cb->stage_mask || !cb->uniforms || !buffer)
         continue;
      D3D12_RANGE nothing_read = {0, 0};
      uint8_t *mapped = NULL;
      if (FAILED(buffer->Map(0, &nothing_read, (void **)&mapped)))
         continue;
      // An entry of size 0 ends the list. An entry without data leaves its bytes in the buffer as
      // they were.
      for (const struct slang_uniform_binding *u = cb->uniforms; u->size; u++)
         if (u->data)
            memcpy(mapped + u->offset, u->data, u->size);
      buffer->Unmap(0, NULL);
      // Root parameters 0 and 1 are the view and sampler tables set in d3d12_passes_draw; the two
      // constant buffers follow as 2 and 3.
      list->SetGraphicsRootConstantBufferView(2 + j, pass->buffer_views[j].BufferLocation);
   }
}

// The views and samplers of one pass, written into its own slots.
static void d3d12_pass_textures_bind(struct d3d12_video_state *d3d, struct d3d12_pass *pass)
{
   ID3D12Device *device = d3d->device;
   const struct d3d12_descriptor_pool *srv = &d3d->srv_heap, *samplers = &d3d->sampler_heap;
   for (const struct slang_texture_binding *t = pass->semantics.textures; t && t->stage_mask; t++)
   {
      // A higher binding would write past this pass's slots.
      if (t->binding >= D3D12_PASS_SLOTS)
         continue;
      const struct d3d12_texture *texture = (const struct d3d12_texture *)t->texture;
      // texture_table is a GPU address, but views are written through CPU addresses. Its distance
      // from the heap's GPU start is therefore added to the CPU start. With a table 2048 bytes in,
      // an increment of 32 and binding 3, the slot lies 2048 + 96 = 2144 bytes from the start.
      D3D12_CPU_DESCRIPTOR_HANDLE view_slot = {
         (SIZE_T)(srv->cpu_start.ptr + (pass->texture_table - srv->gpu_start) + (UINT64)t->binding * srv->increment)};
      D3D12_SHADER_RESOURCE_VIEW_DESC view = {};
      // A texture not made (yet) reads as transparent black.
      view.Format = texture->handle ? texture->desc.Format : DXGI_FORMAT_R8G8B8A8_UNORM;
      view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
      view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
      view.Texture2D.MipLevels = texture->handle ? texture->desc.MipLevels : 1;
      // With a NULL resource, D3D12 still needs the format and dimension from the description,
      // hence the substitutes above.
      device->CreateShaderResourceView(texture->handle, &view, view_slot);

      static const D3D12_TEXTURE_ADDRESS_MODE wrap[4] = {
         D3D12_TEXTURE_ADDRESS_MODE_BORDER, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_WRAP,
         D3D12_TEXTURE_ADDRESS_MODE_MIRROR};
      D3D12_SAMPLER_DESC sampler = {};
      sampler.Filter =
         t->filter == VIDEO_FILTER_NEAREST ? D3D12_FILTER_MIN_MAG_MIP_POINT : D3D12_FILTER_MIN_MAG_MIP_LINEAR;
      // A wrap value outside the table falls back to the border mode, whose colour is transparent
      // black from the zeroed description.
      sampler.AddressU = sampler.AddressV = sampler.AddressW = wrap[(unsigned)t->wrap < 4 ? t->wrap : 0];
      sampler.MaxAnisotropy = 1;
      sampler.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
      sampler.MinLOD = -FLT_MAX;
      sampler.MaxLOD = FLT_MAX;
      // The same step from GPU to CPU address, this time in the sampler heap.
      D3D12_CPU_DESCRIPTOR_HANDLE sampler_slot = {(SIZE_T)(samplers->cpu_start.ptr +
                                                           (pass->sampler_table - samplers->gpu_start) +
                                                           (UINT64)t->binding * samplers->increment)};
      device->CreateSampler(&sampler, sampler_slot);
   }
}

// Returns the texture the stock pipeline should show, or NULL when the last pass is to draw into
// the back buffer. In that case its pipeline and bindings are set but the draw is not recorded
// here.
struct d3d12_texture *d3d12_passes_draw(struct d3d12_video_state *d3d, uint64_t frame_count)
{
   ID3D12GraphicsCommandList *list = d3d->queue.command_list;
   const struct video_shader *preset = d3d->shader_preset;
   struct d3d12_texture *source = &d3d->frame.texture[0];
   // No targets yet (no frame with pixels since the preset came): the
   // stock pipeline shows the frame.
   if (d3d->targets_stale)
      return source;

   for (unsigned i = 0; i < preset->passes; i++)
      if (preset->pass[i].feedback)
      {
         // Before the swap, target holds the previous frame's output; afterwards feedback does,
         // and the older texture is drawn over. The swaps are finished before the first pass
         // draws, so an early pass can read a later pass's previous output. The whole record
         // moves, so the render-target view stays with its texture.
         struct d3d12_texture drawn = d3d->passes[i].target;
         d3d->passes[i].target = d3d->passes[i].feedback;
         d3d->passes[i].feedback = drawn;
      }

   list->SetGraphicsRootSignature(d3d->slang_root_signature);
   for (unsigned i = 0; i < preset->passes; i++)
   {
      struct d3d12_pass *pass = &d3d->passes[i];
      list->SetPipelineState(pass->target.handle || !pass->pipeline_back_buffer ? pass->pipeline
                                                                                : pass->pipeline_back_buffer);
      uint32_t modulus = preset->pass[i].frame_count_mod;
      // Must be set before the buffers are filled, since the uniform points at this field. With a
      // modulus of 60, frame 125 gives 5; without one, the low 32 bits of the count are used.
      pass->frame_count = (uint32_t)(modulus ? frame_count % modulus : frame_count);
      d3d12_pass_buffers_fill(list, pass);
      d3d12_pass_textures_bind(d3d, pass);
      list->SetGraphicsRootDescriptorTable(0, {pass->texture_table});
      list->SetGraphicsRootDescriptorTable(1, {pass->sampler_table});

      // Only the last pass draws into the back buffer; a middle pass
      // whose target could not be made leaves the stock pipeline the
      // picture so far.
      if (!pass->target.handle)
         return i + 1 == preset->passes ? NULL : source;
      d3d12_resource_transition(list, pass->target.handle, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
                                D3D12_RESOURCE_STATE_RENDER_TARGET);
      list->OMSetRenderTargets(1, &pass->target.target_view, FALSE, NULL);
      list->RSSetViewports(1, &pass->viewport);
      list->RSSetScissorRects(1, &pass->scissor);
      // Draws four vertices from the vertex buffer and topology already set on the list; neither
      // is set here.
      list->DrawInstanced(4, 1, 0, 0);
      // Back to readable, so that later passes or the stock pipeline can sample it.
      d3d12_resource_transition(list, pass->target.handle, D3D12_RESOURCE_STATE_RENDER_TARGET,
                                D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
      source = &pass->target;
   }
   // Reached when the last pass has a target of its own, which the stock pipeline then shows.
   return source;
}
