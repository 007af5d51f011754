/*
 * Runs short drawing scripts inside real driver frames and checks the numbers and pointers they
 * leave behind: the sprite ring's offset, the chosen pipeline, the background time and the
 * ribbon's vertex buffer. The scripts are plain functions or lambdas without captures, so a test
 * puts their inputs in globals before calling frame() and reads the results from globals
 * afterwards. The derived fixtures set a flag first and then call the base SetUp, which starts the
 * driver.
 */
#include "tests/menu/drivers_display/menu_display_fixture.h"

#include "gfx/common/d3d12_common.h"
#include "gfx/font_driver.h"

// The Direct3D 12 backend on the real driver. This Wine's Direct3D 12
// refuses the root descriptor tables, so no picture is compared here:
// what is checked is what the backend records and leaves in the driver's
// record, and that the frames it draws into are presented.

namespace
{
using namespace menu_display_fixture_detail;

class menu_display_d3d12_test : public menu_display_fixture
{
protected:
   void SetUp() override
   {
      start("d3d12", &menu_display_ctx_d3d12, threaded);
   }
   struct d3d12_video_state *driver_state(void)
   {
      return (struct d3d12_video_state *)video_driver_get_ptr(false);
   }
   // Handed to start() by SetUp, so a derived fixture has to change it before calling this class's
   // SetUp.
   bool threaded = false;
};

// What a scripted frame saw.
struct seen
{
   // Ring offsets noted at successive points of a script; depending on the script they are
   // absolute positions or distances from an earlier offset.
   unsigned offsets[8];
   ID3D12PipelineState *pipelines[2];
   bool dirty_after;
   float time_before, time_after;
   unsigned vertices;
} seen;

uintptr_t texture_id;

TEST_F(menu_display_d3d12_test, the_driver_picks_this_backend_and_its_font)
{
   // The fixture has already set a backend, so it is cleared first; otherwise the check below
   // could pass without the search having chosen anything.
   menu_display_set_driver(NULL);
   ASSERT_TRUE(menu_display_find_driver(false));
   EXPECT_EQ(menu_display_get_driver(), &menu_display_ctx_d3d12);
   struct font_handle *font = NULL;
   ASSERT_TRUE(backend->font_init_first(&font, driver_state(), "", false, 20.0f));
   ASSERT_NE(font, nullptr);
   font_driver_free(font);
}

TEST_F(menu_display_d3d12_test, sprites_and_vertex_lists_take_their_slots_and_blending_swaps_the_pipeline)
{
   // The record is global and keeps what an earlier test left in it, so it is cleared before use.
   seen = {};
   texture_id = solid_texture(4, 4, 0xFF00FF00u);
   EXPECT_TRUE(((struct d3d12_texture *)texture_id)->dirty) << "uploaded by its first draw";
   frame([](struct video_frame_info *info) {
      struct d3d12_video_state *d3d = (struct d3d12_video_state *)info->userdata;
      // Offset and first slot are moved together, so the frame counts as starting at slot 10 and
      // the later offsets are known: the quad takes one slot, 10 to 11.
      d3d->sprites.offset = 10;
      d3d->sprites.frame_first = 10;
      corners red(1, 0, 0, 1);
      draw_quad(info, 0, 0, 10, 10, red.c, 1.0f, texture_id);
      seen.offsets[0] = d3d->sprites.offset;
      seen.dirty_after = ((struct d3d12_texture *)texture_id)->dirty;
      const float vertex[8] = {0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.5f};
      const float tex[8] = {0, 1, 1, 1, 0, 0, 1, 0};
      // A list with its own positions takes one slot per vertex, so these four move the offset
      // from 11 to 15.
      struct video_coords coords = {vertex, red.c, tex, tex, 4, {}};
      struct menu_display_draw_call call = {};
      call.texture = menu_display_white_texture();
      call.coords = &coords;
      backend->draw(&call, info);
      seen.offsets[1] = d3d->sprites.offset;
      // No texture, or no frame info: nothing taken.
      call.texture = 0;
      backend->draw(&call, info);
      call.texture = menu_display_white_texture();
      backend->draw(&call, NULL);
      seen.offsets[2] = d3d->sprites.offset;
      backend->blend_begin(info);
      seen.pipelines[0] = d3d->sprites.pipeline;
      backend->blend_end(info);
      seen.pipelines[1] = d3d->sprites.pipeline;
      // The scissor and the clear are recorded without harm.
      backend->scissor_begin(info, 10, 10, 50, 50);
      backend->scissor_end(info);
      const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
      backend->clear_color(grey, info);
   });
   struct d3d12_video_state *d3d = driver_state();
   EXPECT_EQ(seen.offsets[0], 11u);
   EXPECT_FALSE(seen.dirty_after);
   EXPECT_EQ(seen.offsets[1], 15u);
   EXPECT_EQ(seen.offsets[2], 15u);
   EXPECT_EQ(seen.pipelines[0], d3d->sprites.pipeline_alpha);
   EXPECT_EQ(seen.pipelines[1], d3d->sprites.pipeline_opaque);
   // Outside the frame's sprite stage nothing is recorded.
   struct video_frame_info info = {};
   // The driver is filled in so that the draw is not skipped merely for want of one.
   info.userdata = d3d;
   corners white(1, 1, 1, 1);
   draw_quad(&info, 0, 0, 10, 10, white.c);
   EXPECT_EQ(d3d->sprites.offset, 15u);
   // The frame was presented: the next one starts and reads back.
   frame([](struct video_frame_info *) {});
}

// The ring made small: a frame of more sprites than it holds.
const unsigned ring_capacity = 16;
// The ring offset after each of the forty draws, in order.
unsigned offsets[40];

void draw_forty(struct video_frame_info *info)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)info->userdata;
   corners white(1, 1, 1, 1);
   for (unsigned i = 0; i < 40; i++)
   {
      draw_quad(info, (float)i, 0, 1, 1, white.c);
      offsets[i] = d3d->sprites.offset;
   }
}

TEST_F(menu_display_d3d12_test, the_ring_never_comes_round_onto_sprites_of_the_same_frame)
{
   struct d3d12_video_state *d3d = driver_state();
   d3d->sprites.capacity = ring_capacity;
   // Only the offset is set here; the frame takes its first slot from it, which is why the ring
   // below stops at 3.
   d3d->sprites.offset = 4;
   frame(draw_forty);
   // From slot 4 to the end, round to 0 and up to slot 3: one short of
   // the frame's first slot, then the rest waits.
   for (unsigned i = 0; i < 40; i++)
   {
      // Draws 0 to 11 leave the offset at 5 to 16. Draw 12 wraps to slot 0 and leaves 1, draw 14
      // leaves 3, and the other 25 are dropped because one more would reach slot 4, where the
      // frame began. A frame thus holds 15 sprites, the capacity less one.
      unsigned want = i < 12 ? 5 + i : i < 15 ? i - 11 : 3;
      EXPECT_EQ(offsets[i], want) << i;
   }
   // The next frame has the whole ring again.
   frame(draw_forty);
   // This frame begins at 3, where the last one stopped: draw 12 reaches the end at 16, draw 13
   // wraps to 1, and the offset stays at 2, one short of 3.
   EXPECT_EQ(offsets[0], 4u);
   EXPECT_EQ(offsets[12], 16u);
   EXPECT_EQ(offsets[13], 1u);
   EXPECT_EQ(offsets[39], 2u);
   d3d->sprites.capacity = D3D12_SPRITE_CAPACITY;
}

unsigned background_id;

void draw_background(struct video_frame_info *info)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)info->userdata;
   plain_call backdrop(0, 0, screen_w, screen_h, 0);
   struct menu_display_draw_call &call = backdrop.call;
   menu_display_draw_prepare(&call, info, true, 1.0f);
   call.pipeline_id = background_id;
   seen.time_before = d3d->uniforms.time;
   backend->draw_pipeline(&call, info);
   seen.time_after = d3d->uniforms.time;
   // Read after draw_pipeline, which may have replaced the call's coordinates with the ribbon's
   // mesh; 4 means the backdrop's own corners are still there.
   seen.vertices = call.coords->vertices;
   // Taken just before the draw, so the two differences count the background alone and then the
   // background plus one sprite.
   unsigned offset = d3d->sprites.offset;
   backend->draw(&call, info);
   seen.offsets[0] = d3d->sprites.offset - offset;
   // The sprite stage goes on after it.
   draw_quad(info, 0, 0, 4, 4, backdrop.white.c);
   seen.offsets[1] = d3d->sprites.offset - offset;
}

class menu_display_d3d12_backgrounds : public menu_display_d3d12_test
{
protected:
   void SetUp() override
   {
      // Has to come before the base SetUp: without this flag the driver starts with no background
      // pipelines.
      with_backgrounds = true;
      menu_display_d3d12_test::SetUp();
      make_ribbon();
   }
};

TEST_F(menu_display_d3d12_backgrounds, the_backgrounds_take_their_meshes_and_move_the_time_on)
{
   struct d3d12_video_state *d3d = driver_state();
   struct row
   {
      unsigned id;
      unsigned vertices;
   };
   // Each row pairs an index into the driver's pipelines with the vertices expected after
   // draw_pipeline. The ribbon's 8064 are 63 rows of 64 columns with two vertices each; the others
   // keep the backdrop's 4.
   for (const row &r : {row{24, 8064}, row{23, 8064}, row{22, 4}, row{21, 4}, row{20, 4}, row{19, 4}})
   {
      SCOPED_TRACE(r.id);
      ASSERT_NE(d3d->pipelines[r.id], nullptr) << "the test compiler makes every background";
      background_id = r.id;
      seen = {};
      frame(draw_background);
      EXPECT_EQ(seen.vertices, r.vertices);
      EXPECT_NEAR(seen.time_after - seen.time_before, 0.01f, 1e-4f);
      EXPECT_EQ(seen.offsets[0], 0u) << "a background takes no sprite";
      EXPECT_EQ(seen.offsets[1], 1u);
   }
   // The ribbon's mesh is uploaded once and kept.
   ASSERT_NE(d3d->background_vbo, nullptr);
   ID3D12Resource *made = d3d->background_vbo;
   background_id = 24;
   frame(draw_background);
   EXPECT_EQ(d3d->background_vbo, made);
   // Eight bytes a vertex, an x and a y float, make 64512 bytes in all.
   EXPECT_EQ(d3d->background_vbo_view.SizeInBytes, 8064u * 8u);
   EXPECT_EQ(d3d->background_vbo_view.StrideInBytes, 8u);
}

TEST_F(menu_display_d3d12_test, a_background_the_driver_could_not_make_draws_nothing)
{
   // The mesh is supplied here too, so the absent pipeline is what stops the ribbon, not an empty
   // vertex array.
   make_ribbon();
   struct d3d12_video_state *d3d = driver_state();
   for (unsigned id : {24u, 21u})
   {
      ASSERT_EQ(d3d->pipelines[id], nullptr) << "made only for xmb";
      background_id = id;
      seen = {};
      frame(draw_background);
      EXPECT_EQ(seen.vertices, 4u) << "the call is left as it was";
      // Compared exactly, since a skipped background must not add even one time step.
      EXPECT_EQ(seen.time_after, seen.time_before);
   }
   EXPECT_EQ(d3d->background_vbo, nullptr);
}

class menu_display_d3d12_threaded : public menu_display_d3d12_test
{
protected:
   void SetUp() override
   {
      // Set first because the base SetUp passes it on when it starts the driver.
      threaded = true;
      menu_display_d3d12_test::SetUp();
   }
};

TEST_F(menu_display_d3d12_threaded, behind_the_video_thread_the_menu_draws_in_its_frames)
{
   for (unsigned i = 0; i < 3; i++)
      frame([](struct video_frame_info *info) {
         struct d3d12_video_state *d3d = (struct d3d12_video_state *)info->userdata;
         unsigned offset = d3d->sprites.offset;
         corners red(1, 0, 0, 1);
         draw_quad(info, 0, 0, 10, 10, red.c);
         // A difference, because the offset carries on from frame to frame; each frame overwrites
         // it, so the check sees the third.
         seen.offsets[0] = d3d->sprites.offset - offset;
      });
   EXPECT_EQ(seen.offsets[0], 1u);
}
} // namespace
