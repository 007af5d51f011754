#include "tests/menu/drivers_display/menu_display_fixture.h"

#include "gfx/common/d3d9_common.h"

// What the Direct3D 9 backend does of its own on the real driver: its
// vertex buffer's rule, primitive types, the pipeline draws it refuses,
// its clear and its default arrays.

namespace
{
using namespace menu_display_fixture_detail;

class menu_display_d3d9_test : public menu_display_fixture
{
protected:
   void SetUp() override
   {
      start("d3d9", &menu_display_ctx_d3d9);
   }
};

struct d3d9_video_state *d3d9_state(struct video_frame_info *info)
{
   return (struct d3d9_video_state *)info->userdata;
}

// A call of vertices in units of the output (x, y pairs from the bottom
// left) over the whole output, white, untextured coordinates.
struct vertex_call
{
   std::vector<float> vertex, tex, color;
   struct video_coords coords = {};
   struct menu_display_draw_call call = {};
   vertex_call(std::initializer_list<float> points, enum menu_display_prim_type type)
       : vertex(points), tex(vertex.size(), 0.5f), color(vertex.size() * 2, 1.0f)
   {
      coords.vertex = vertex.data();
      coords.tex_coord = tex.data();
      coords.color = color.data();
      coords.vertices = (uint32_t)(vertex.size() / 2);
      call.width = screen_w;
      call.height = screen_h;
      call.coords = &coords;
      call.texture = menu_display_white_texture();
      call.prim_type = type;
   }
};

// Offsets seen inside a scripted frame.
unsigned offset_before, offset_after;

TEST_F(menu_display_d3d9_test, clear_clamps_each_channel)
{
   frame([](struct video_frame_info *info) {
      const float colour[4] = {1.5f, -0.2f, 0.5f, 1.0f};
      backend->clear_color(colour, info);
   });
   expect_near(pixel(screen_w / 2, screen_h / 2), {255, 0, 127}, 1, "clamped");
}

TEST_F(menu_display_d3d9_test, too_few_free_vertices_draw_nothing_and_leave_the_offset)
{
   frame([](struct video_frame_info *info) {
      struct d3d9_video_state *d3d = d3d9_state(info);
      d3d->menu_display.offset = d3d->menu_display.size - 3;
      offset_before = d3d->menu_display.offset;
      corners white(1, 1, 1, 1);
      draw_quad(info, 0, 0, screen_w, screen_h, white.c);
      offset_after = d3d->menu_display.offset;
   });
   EXPECT_EQ(lit_count(), 0u);
   EXPECT_EQ(offset_after, offset_before);
   // With room the same quad draws and takes its four vertices.
   frame([](struct video_frame_info *info) {
      struct d3d9_video_state *d3d = d3d9_state(info);
      d3d->menu_display.offset = d3d->menu_display.size - 4;
      offset_before = d3d->menu_display.offset;
      corners white(1, 1, 1, 1);
      draw_quad(info, 0, 0, screen_w, screen_h, white.c);
      offset_after = d3d->menu_display.offset;
   });
   EXPECT_EQ(lit_count(), screen_w * screen_h);
   EXPECT_EQ(offset_after, offset_before + 4);
}

TEST_F(menu_display_d3d9_test, a_pipeline_call_draws_nothing_also_after_draw_pipeline)
{
   frame([](struct video_frame_info *info) {
      plain_call background(5, 7, screen_w, screen_h, menu_display_white_texture());
      struct menu_display_draw_call &call = background.call;
      call.pipeline_id = 21;
      const float matrix[16] = {};
      call.matrix_data = matrix;
      backend->draw(&call, info);
      // It only points the call at the ribbon's coordinates.
      backend->draw_pipeline(&call, info);
      EXPECT_EQ(call.coords, &menu_display_coords_array()->coords);
      EXPECT_EQ(call.matrix_data, nullptr);
      EXPECT_EQ(call.x, 0.0f);
      EXPECT_EQ(call.y, 0.0f);
      backend->draw(&call, info);
   });
   EXPECT_EQ(lit_count(), 0u);
}

TEST_F(menu_display_d3d9_test, triangles_come_in_threes_and_strips_from_three)
{
   // Two triangles over the left half.
   frame([](struct video_frame_info *info) {
      vertex_call list({0, 0, 0.5f, 0, 0, 1, 0.5f, 0, 0.5f, 1, 0, 1}, MENU_DISPLAY_PRIM_TRIANGLES);
      backend->draw(&list.call, info);
   });
   EXPECT_TRUE(lit_exactly(0, 0, screen_w / 2, screen_h));
   // Five vertices are no list of triangles; an unknown type and a strip
   // of two draw nothing either, and none of them takes vertices.
   frame([](struct video_frame_info *info) {
      struct d3d9_video_state *d3d = d3d9_state(info);
      offset_before = d3d->menu_display.offset;
      vertex_call five({0, 0, 1, 0, 0, 1, 1, 1, 0.5f, 0.5f}, MENU_DISPLAY_PRIM_TRIANGLES);
      backend->draw(&five.call, info);
      vertex_call other({0, 0, 1, 0, 0, 1, 1, 1}, MENU_DISPLAY_PRIM_NONE);
      backend->draw(&other.call, info);
      vertex_call two({0, 0, 1, 1}, MENU_DISPLAY_PRIM_TRIANGLESTRIP);
      backend->draw(&two.call, info);
      offset_after = d3d->menu_display.offset;
   });
   EXPECT_EQ(lit_count(), 0u);
   EXPECT_EQ(offset_after, offset_before);
}

TEST_F(menu_display_d3d9_test, the_default_arrays_serve_one_quad)
{
   const float *vertices = backend->get_default_vertices();
   const float *tex = backend->get_default_tex_coords();
   const float unit[8] = {0, 0, 1, 0, 0, 1, 1, 1};
   const float texture[8] = {0, 1, 1, 1, 0, 0, 1, 0};
   EXPECT_EQ(memcmp(vertices, unit, sizeof(unit)), 0);
   EXPECT_EQ(memcmp(tex, texture, sizeof(texture)), 0);
   // The default matrix is the identity at every request.
   float *mvp = (float *)backend->get_default_mvp(NULL);
   mvp[5] = 3.0f;
   mvp = (float *)backend->get_default_mvp(NULL);
   for (unsigned i = 0; i < 16; i++)
      EXPECT_EQ(mvp[i], i % 5 == 0 ? 1.0f : 0.0f) << i;

   // Coordinates without arrays take the defaults: the unit quad at the
   // draw's rectangle, the texture's whole area.
   static uintptr_t green;
   green = solid_texture(2, 2, 0xFF00FF00u);
   frame([](struct video_frame_info *info) {
      plain_call quad(30, 20, 60, 40, green);
      backend->draw(&quad.call, info);
      // More vertices than the defaults hold: nothing.
      std::vector<float> colors(4 * 6, 1.0f);
      quad.coords.color = colors.data();
      quad.coords.vertices = 6;
      quad.call.x = 200;
      backend->draw(&quad.call, info);
   });
   EXPECT_TRUE(lit_exactly(30, 20, 60, 40));
   expect_near(pixel(60, 40), {0, 255, 0}, 0, "the texture");
}

TEST_F(menu_display_d3d9_test, a_rotated_matrix_turns_the_quad_about_its_centre)
{
   frame([](struct video_frame_info *info) {
      struct menu_display_rotate_request rotate = {};
      rotate.rotation = 1.5707963f;
      rotate.scale_x = rotate.scale_y = rotate.scale_z = 1.0f;
      menu_display_rotate_matrix(&rotate, info);
      // 80 x 80 at (100, 60): a square turned stays where it was.
      plain_call square(100, 60, 80, 80, menu_display_white_texture());
      square.call.matrix_data = rotate.matrix;
      backend->draw(&square.call, info);
   });
   EXPECT_TRUE(lit_exactly(100, 60, 80, 80));
}
} // namespace
