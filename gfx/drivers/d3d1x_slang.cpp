/*
 * Loads a slang preset into the driver state and runs the frame through its passes.
 * d3d1x_gfx_set_shader drops the old preset, then has the loader call back for each pass and
 * lookup texture. Render targets and history depend on the frame size, so loading just marks them
 * stale. For each frame, d3d1x_preset_frame_start must come before the new picture is stored, as
 * it compares sizes and rotates the history; d3d1x_pass_targets_init rebuilds stale targets, and
 * d3d1x_passes_draw then draws. Shader bindings hold addresses inside the driver state, so
 * textures are exchanged by moving records between fixed slots.
 */
#include "gfx/common/d3d1x_common.h"

#include "gfx/common/d3d10_common.h"
#include "gfx/common/d3d11_common.h"
#include "gfx/common/d3d_common.h"
#include "gfx/drivers_shader/slang_host.h"
#include "gfx/drivers_shader/slang_process.h"
#include "gfx/video_shader_parse.h"

#include "kelora-common/formats/image.h"
#include "kelora-common/log/log.h"

#include <stdlib.h>
#include <string.h>

// Slang shader presets on the d3d10 and d3d11 drivers: every pass compiled
// to HLSL by the slang processor and then to shader model 4 programs; each frame the
// core's picture runs through the passes, with lookup textures, earlier
// frames and each pass's previous output, before the stock program shows
// the result.

static const D3D11_INPUT_ELEMENT_DESC d3d1x_pass_layout[] = {
   {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(struct d3d1x_quad_vertex, position),
    D3D11_INPUT_PER_VERTEX_DATA, 0},
   {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(struct d3d1x_quad_vertex, texcoord),
    D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// Also cleans up after a load that stopped halfway, which is why it walks all pass slots instead
// of the preset's own pass count. Without a preset it returns at once, so a second call does
// nothing.
template <class api> void d3d1x_preset_free(d3d1x_video_state<api> *d3d)
{
   struct video_shader *preset = d3d->shader_preset;
   if (!preset)
      return;
   for (unsigned i = 0; i < D3D1X_MAX_PASSES; i++)
   {
      d3d1x_pass<api> *pass = &d3d->passes[i];
      // Normally NULL by now, since d3d1x_pass_init frees the text once it has been compiled.
      // Something is left only if loading ended before that point.
      free(preset->pass[i].vertex_hlsl);
      free(preset->pass[i].pixel_hlsl);
      slang_pass_semantics_free(&pass->semantics);
      d3d1x_shader_release(&pass->shader);
      d3d1x_texture_release(&pass->target);
      d3d1x_texture_release(&pass->feedback);
      d3d1x_release(&pass->buffers[0]);
      d3d1x_release(&pass->buffers[1]);
      // The next preset relies on zeroed slots: a pass without a constant buffer or a target is
      // recognised by its NULL pointer.
      memset(pass, 0, sizeof(*pass));
   }
   // Starts at 1 because texture 0 is the current picture, which the driver needs with or without
   // a preset.
   for (unsigned k = 1; k <= preset->history_size && k < D3D1X_FRAME_HISTORY; k++)
   {
      d3d1x_texture_release(&d3d->frame.texture[k]);
      memset(&d3d->frame.texture[k], 0, sizeof(d3d->frame.texture[k]));
   }
   for (d3d1x_texture<api> &lut : d3d->luts)
   {
      d3d1x_texture_release(&lut);
      memset(&lut, 0, sizeof(lut));
   }
   free(preset);
   d3d->shader_preset = NULL;
   d3d->history_stale = false;
   d3d->targets_stale = false;
}

// Describes a row of textures by the addresses of the first view and size and the byte distance to
// the next. Element k lies k strides further on: with the stride of a pass, output 3 is
// passes[3].target. A stride of 0 stands for a single texture. As addresses are stored and not
// views, whatever record sits in the slot at draw time is used.
template <class api> static struct slang_texture_semantic_map d3d1x_elements(d3d1x_texture<api> *first, size_t stride)
{
   return {&first->view, stride, first->size, stride};
}

template <class api>
static void d3d1x_semantics_map(d3d1x_video_state<api> *d3d, unsigned i, struct slang_semantics_map *map)
{
   d3d1x_texture<api> *frame = &d3d->frame.texture[0];
   map->textures[SLANG_TEXTURE_SEMANTIC_ORIGINAL] = d3d1x_elements(frame, 0);
   // The first pass reads the core's picture, and each later one the target of the pass before it.
   map->textures[SLANG_TEXTURE_SEMANTIC_SOURCE] = d3d1x_elements(i ? &d3d->passes[i - 1].target : frame, 0);
   map->textures[SLANG_TEXTURE_SEMANTIC_ORIGINAL_HISTORY] = d3d1x_elements(frame, sizeof(d3d1x_texture<api>));
   map->textures[SLANG_TEXTURE_SEMANTIC_PASS_OUTPUT] = d3d1x_elements(&d3d->passes[0].target, sizeof(d3d1x_pass<api>));
   map->textures[SLANG_TEXTURE_SEMANTIC_PASS_FEEDBACK] =
      d3d1x_elements(&d3d->passes[0].feedback, sizeof(d3d1x_pass<api>));
   map->textures[SLANG_TEXTURE_SEMANTIC_USER] = d3d1x_elements(&d3d->luts[0], sizeof(d3d1x_texture<api>));
   map->uniforms[SLANG_SEMANTIC_MVP] = d3d->mvp;
   // Points at the target's size record, so even a pass without a texture of its own must have
   // these four numbers filled in; d3d1x_pass_targets_init does that.
   map->uniforms[SLANG_SEMANTIC_OUTPUT] = d3d->passes[i].target.size;
   map->uniforms[SLANG_SEMANTIC_FINAL_VIEWPORT] = d3d->frame.output_size;
   // Each pass has its own counter because the modulus can differ from pass to pass.
   map->uniforms[SLANG_SEMANTIC_FRAME_COUNT] = &d3d->passes[i].frame_count;
}

// Called back by the loader for pass i; d3d->shader_preset must already be set then. On false,
// whatever was made stays in the pass slot, and d3d1x_gfx_set_shader releases it through
// d3d1x_preset_free.
template <class api> static bool d3d1x_pass_init(void *driver, unsigned i)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)driver;
   struct video_shader *preset = d3d->shader_preset;
   struct video_shader_pass *source = &preset->pass[i];
   d3d1x_pass<api> *pass = &d3d->passes[i];
   struct slang_semantics_map map = {};
   d3d1x_semantics_map(d3d, i, &map);
   if (!slang_process(preset, i, 40, &map, &pass->semantics))
      return false;

   char vs_name[VIDEO_SHADER_PATH_SIZE], ps_name[VIDEO_SHADER_PATH_SIZE];
   slang_host_hlsl_path(source->source, ".vs.hlsl", vs_name, sizeof(vs_name));
   slang_host_hlsl_path(source->source, ".ps.hlsl", ps_name, sizeof(ps_name));
   // The two stages are compiled by separate calls into the same shader record. Only the vertex
   // call brings the input layout, which is checked against the vertex program's inputs.
   bool vs_made = d3d1x_shader_compile(d3d->device, source->vertex_hlsl, 0, vs_name, "main", NULL, NULL,
                                       d3d1x_pass_layout, 2, &pass->shader);
   bool ps_made =
      d3d1x_shader_compile(d3d->device, source->pixel_hlsl, 0, ps_name, NULL, "main", NULL, NULL, 0, &pass->shader);
   // Both compilations have been tried by now, so one failure dumps the text of both stages. This
   // must happen before the text is freed below.
   if (!vs_made || !ps_made)
   {
      slang_host_dump_hlsl(source->source, ".vs.hlsl", source->vertex_hlsl);
      slang_host_dump_hlsl(source->source, ".ps.hlsl", source->pixel_hlsl);
   }
   free(source->vertex_hlsl);
   free(source->pixel_hlsl);
   // Cleared so that d3d1x_preset_free does not free the same text again.
   source->vertex_hlsl = NULL;
   source->pixel_hlsl = NULL;
   // Tested only after the text is freed, so that the failing path does not leak it.
   if (!pass->shader.vs || !pass->shader.ps)
      return false;

   for (unsigned j = 0; j < 2; j++)
   {
      // Size 0 means that the pass does not use this constant buffer. No buffer is made and the
      // pointer stays NULL, which d3d1x_pass_buffers_fill skips.
      UINT size = pass->semantics.cbuffers[j].size;
      if (size && !d3d1x_buffer_create(d3d->device, size, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, NULL,
                                       &pass->buffers[j]))
         return false;
   }
   return true;
}

template <class api> static bool d3d1x_lut_init(void *driver, unsigned k)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)driver;
   const struct video_shader_lut *lut = &d3d->shader_preset->lut[k];
   struct texture_image image = {};
   // Tells the image loader that red-first pixels are accepted, in line with the R8G8B8A8 format
   // used for the texture and the upload.
   image.supports_rgba = true;
   if (!image_texture_load(&image, lut->path))
      return false;
   d3d1x_texture<api> *texture = &d3d->luts[k];
   texture->desc.Width = image.width;
   texture->desc.Height = image.height;
   texture->desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
   texture->desc.Usage = D3D11_USAGE_DEFAULT;
   texture->desc.MiscFlags = lut->mipmap ? D3D11_RESOURCE_MISC_GENERATE_MIPS : 0;
   bool made = d3d1x_texture_init(d3d->device, texture);
   if (made)
      d3d1x_texture_upload(d3d->context, image.width, image.height, 0, DXGI_FORMAT_R8G8B8A8_UNORM, image.pixels,
                           texture);
   // The pixels belong to this function once loaded and are freed whether or not the texture could
   // be made.
   free(image.pixels);
   return made;
}

// A NULL path just removes the preset and counts as success. The old preset is gone before the new
// one is read, so a failed load leaves the driver with none.
template <class api> bool d3d1x_gfx_set_shader(void *data, enum video_shader_kind kind, const char *path)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
   if (!d3d)
      return false;
   // Sends off queued commands that may still use the old preset's objects before these are
   // released.
   d3d->context->Flush();
   d3d1x_preset_free(d3d);
   if (!path)
      return true;
   if (!slang_host_load(kind, path, &d3d->shader_preset, d3d1x_pass_init<api>, d3d1x_lut_init<api>, d3d))
   {
      d3d1x_preset_free(d3d);
      return false;
   }
   // Neither the frame size nor the final viewport is known here, so targets and history are left
   // for the next frames to make.
   d3d->targets_stale = true;
   d3d->history_stale = true;
   return true;
}

template <class api> void d3d1x_history_init(d3d1x_video_state<api> *d3d, unsigned width, unsigned height)
{
   d3d1x_texture<api> *history = d3d->frame.texture;
   // The limit is inclusive: a history of 2 needs three textures, the current picture and two
   // earlier ones. All take their format and usage from texture 0, which must therefore be
   // described already.
   for (unsigned k = 0; k <= d3d->shader_preset->history_size; k++)
   {
      history[k].desc.Width = width;
      history[k].desc.Height = height;
      history[k].desc.Format = history[0].desc.Format;
      history[k].desc.Usage = history[0].desc.Usage;
      d3d1x_texture_init(d3d->device, &history[k]);
   }
   d3d->history_stale = false;
}

template <class api> void d3d1x_preset_frame_start(d3d1x_video_state<api> *d3d, unsigned width, unsigned height)
{
   d3d1x_texture<api> *history = d3d->frame.texture;
   // Before the rotation, texture 0 still describes the previous frame, so this comparison detects
   // a change of the core's picture size.
   if (history[0].desc.Width != width || history[0].desc.Height != height)
      d3d->targets_stale = true;
   if (d3d->targets_stale)
      for (d3d1x_pass<api> &pass : d3d->passes)
      {
         // Released and zeroed together, so no pass keeps a target of the old size while the flag
         // waits for d3d1x_pass_targets_init.
         d3d1x_texture_release(&pass.target);
         d3d1x_texture_release(&pass.feedback);
         memset(&pass.target, 0, sizeof(pass.target));
         memset(&pass.feedback, 0, sizeof(pass.feedback));
      }

   unsigned h = d3d->shader_preset->history_size;
   if (!h)
      return;
   if (d3d->history_stale)
   {
      d3d1x_history_init(d3d, width, height);
      return;
   }
   // The oldest frame's record takes the new frame; nothing is copied.
   d3d1x_texture<api> oldest = history[h];
   // Runs from the top down so that each record is read before it is overwritten. With h = 2,
   // slots A, B, C become C, A, B, and the new picture then replaces C. Each texture stays in
   // exactly one slot, so no reference counts change.
   for (unsigned k = h; k > 0; k--)
      history[k] = history[k - 1];
   history[0] = oldest;
}

// A new render target holds whatever the memory held: cleared, it shows
// black until drawn.
template <class api>
static void d3d1x_target_make(d3d1x_video_state<api> *d3d, d3d1x_texture<api> *texture, unsigned width, unsigned height,
                              DXGI_FORMAT format)
{
   texture->desc.Width = width;
   texture->desc.Height = height;
   texture->desc.Format = format;
   texture->desc.Usage = D3D11_USAGE_DEFAULT;
   texture->desc.BindFlags = D3D11_BIND_RENDER_TARGET;
   // Clearing needs the view, which exists only if the texture was made.
   if (d3d1x_texture_init(d3d->device, texture))
   {
      static const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      d3d->context->ClearRenderTargetView(texture->target_view, black);
   }
}

template <class api> void d3d1x_pass_targets_init(d3d1x_video_state<api> *d3d, unsigned width, unsigned height)
{
   const struct video_shader *preset = d3d->shader_preset;
   const unsigned vp_w = d3d->vp.width, vp_h = d3d->vp.height;
   struct slang_host_target targets[VIDEO_SHADER_MAX_PASSES];
   slang_host_targets(preset, width, height, vp_w, vp_h, targets);
   for (unsigned i = 0; i < preset->passes; i++)
   {
      const struct video_shader_pass *source = &preset->pass[i];
      d3d1x_pass<api> *pass = &d3d->passes[i];
      const unsigned w = targets[i].width, h = targets[i].height;
      log_info("%s: Updating framebuffer size %u x %u.\n", api::tag, w, h);
      // This pass draws straight to the output and gets no texture. Its size is still written as
      // width, height and their inverses, since the output size uniform points there: 640 x 480
      // gives 640, 480, 0.0015625 and about 0.00208.
      if (targets[i].back_buffer)
      {
         pass->target.size[0] = (float)w;
         pass->target.size[1] = (float)h;
         pass->target.size[2] = 1.0f / (float)w;
         pass->target.size[3] = 1.0f / (float)h;
         continue;
      }
      pass->viewport = {0.0f, 0.0f, (float)w, (float)h, 0.0f, 1.0f};
      DXGI_FORMAT format = (DXGI_FORMAT)dxgi_format_from_slang(pass->semantics.format);
      d3d1x_target_make(d3d, &pass->target, w, h, format);
      // The twin must match the target in size and format, because d3d1x_passes_draw swaps the two
      // every frame.
      if (source->feedback)
         d3d1x_target_make(d3d, &pass->feedback, w, h, format);
   }
   d3d->targets_stale = false;
}

// Copies the current uniform values into the pass's constant buffers and binds them. The values
// are read through the addresses set in d3d1x_semantics_map, so they must be up to date before
// this call.
template <class api> static void d3d1x_pass_buffers_fill(typename api::context *context, d3d1x_pass<api> *pass)
{
   for (unsigned j = 0; j < 2; j++)
   {
      const struct slang_buffer_binding *cb = &pass->semantics.cbuffers[j];
      typename api::buffer *buffer = pass->buffers[j];
      if (!cb->stage_mask || !cb->uniforms || !buffer)
         continue;
      uint8_t *mapped = (uint8_t *)d3d1x_map(context, buffer, D3D11_MAP_WRITE_DISCARD);
      if (!mapped)
         continue;
      // An entry of size 0 ends the list. Entries without data are passed over, and their bytes
      // are undefined after WRITE_DISCARD.
      for (const struct slang_uniform_binding *u = cb->uniforms; u->size; u++)
         if (u->data)
            memcpy(mapped + u->offset, u->data, u->size);
      d3d1x_unmap(context, buffer);
      if (cb->stage_mask & SLANG_STAGE_VERTEX_MASK)
         context->VSSetConstantBuffers(cb->binding, 1, &buffer);
      if (cb->stage_mask & SLANG_STAGE_FRAGMENT_MASK)
         context->PSSetConstantBuffers(cb->binding, 1, &buffer);
   }
}

// Returns the texture for the stock program to show: the last pass's target, or the core's picture
// if nothing was drawn. NULL means that a pass without a target is set up but not drawn: its
// program, constants, textures and samplers are bound and no render target is, so the caller has
// to set one and draw.
template <class api> d3d1x_texture<api> *d3d1x_passes_draw(d3d1x_video_state<api> *d3d, uint64_t frame_count)
{
   typename api::context *context = d3d->context;
   const struct video_shader *preset = d3d->shader_preset;
   d3d1x_texture<api> *source = &d3d->frame.texture[0];
   // No targets yet (no frame with pixels since the preset came): the
   // stock program shows the frame.
   if (d3d->targets_stale)
      return source;

   // Last frame's output becomes the feedback. All swaps are done before the first draw, so a pass
   // can read the feedback of any pass, even a later one, from the same earlier frame.
   for (unsigned i = 0; i < preset->passes; i++)
      if (preset->pass[i].feedback)
      {
         d3d1x_texture<api> drawn = d3d->passes[i].target;
         d3d->passes[i].target = d3d->passes[i].feedback;
         d3d->passes[i].feedback = drawn;
      }

   for (unsigned i = 0; i < preset->passes; i++)
   {
      d3d1x_pass<api> *pass = &d3d->passes[i];
      d3d1x_set_shader(context, &pass->shader);
      uint32_t modulus = preset->pass[i].frame_count_mod;
      // Must precede filling the buffers, which copy this counter. With a modulus of 60, frame 125
      // gives 5; a modulus of 0 passes the full count, cut to 32 bits.
      pass->frame_count = (uint32_t)(modulus ? frame_count % modulus : frame_count);
      d3d1x_pass_buffers_fill(context, pass);

      // Unbound, the previous target can be sampled.
      typename api::target_view *no_target = NULL;
      context->OMSetRenderTargets(1, &no_target, NULL);
      // Starting from NULL clears the slots this pass does not use, so views bound by the previous
      // pass do not linger.
      typename api::view *views[SLANG_MAX_BINDINGS] = {};
      typename api::sampler *samplers[SLANG_MAX_BINDINGS] = {};
      for (const struct slang_texture_binding *t = pass->semantics.textures; t && t->stage_mask; t++)
      {
         // The binding holds the address of a view pointer. Following it only now picks up this
         // frame's history rotation and feedback swap.
         views[t->binding] = *(typename api::view **)t->texture;
         samplers[t->binding] = d3d->samplers[t->filter][t->wrap];
      }
      // Slot 0 of the first pass keeps the picture a hardware-rendering
      // core left bound there.
      if (i == 0 && d3d->hw.active)
         context->PSSetShaderResources(1, SLANG_MAX_BINDINGS - 1, views + 1);
      else
         context->PSSetShaderResources(0, SLANG_MAX_BINDINGS, views);
      // Samplers are set from slot 0 even when the view in slot 0 was left alone, so the
      // hardware-rendered picture is still filtered as the preset asks.
      context->PSSetSamplers(0, SLANG_MAX_BINDINGS, samplers);

      if (!pass->target.handle)
         return NULL;
      context->OMSetRenderTargets(1, &pass->target.target_view, NULL);
      d3d1x_set_viewport(context, &pass->viewport);
      // The rasterizer scissors: the whole target is drawn.
      D3D11_RECT whole = {0, 0, (LONG)pass->viewport.Width, (LONG)pass->viewport.Height};
      context->RSSetScissorRects(1, &whole);
      context->Draw(4, 0);
      source = &pass->target;
   }
   return source;
}

// The parameter replaces the word api throughout the macro body, giving one explicit instance of
// each function that other sources call. A new public template in this source needs a line here to
// be linkable.
#define D3D1X_SLANG_INSTANCES(api)                                                        \
   template bool d3d1x_gfx_set_shader<api>(void *, enum video_shader_kind, const char *); \
   template void d3d1x_preset_free(d3d1x_video_state<api> *);                             \
   template void d3d1x_preset_frame_start(d3d1x_video_state<api> *, unsigned, unsigned);  \
   template void d3d1x_history_init(d3d1x_video_state<api> *, unsigned, unsigned);        \
   template void d3d1x_pass_targets_init(d3d1x_video_state<api> *, unsigned, unsigned);   \
   template d3d1x_texture<api> *d3d1x_passes_draw(d3d1x_video_state<api> *, uint64_t);
D3D1X_SLANG_INSTANCES(d3d10_api)
D3D1X_SLANG_INSTANCES(d3d11_api)
