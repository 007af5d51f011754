/*
 * Checks the menu's drawing layer at two levels. One fixture installs a backend that copies what
 * it is asked to draw, so positions, colours, coordinates and call order can be compared as
 * numbers; some of its tests put another backend or a real video driver in its place. The other
 * fixture starts Direct3D 11 and looks at results, reading back the pixels of a frame and the
 * texels of a loaded picture. A test outside both writes clock texts to a file for a separate
 * check. The recording hooks are plain functions, so what they record lies in globals, and SetUp
 * clears the draws and backend calls.
 */
#include "menu/menu_display.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "gfx/common/d3d11_common.h"
#include "gfx/font_driver.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/log/log.h"
#include "menu/menu_animation.h"
#include "menu/menu_driver.h"
#include "menu/menu_input.h"
#include "path_asset_dirs.h"
#include "runloop.h"
#include "tests/gfx/video_test_support.h"

namespace
{
// What the recording backend was asked to draw.
struct drawn
{
   float x, y;
   unsigned width, height;
   uintptr_t texture;
   std::vector<float> vertex, tex_coord, color;
   std::vector<float> matrix;
};
std::vector<drawn> draws;
std::vector<std::string> backend_calls;

// The arrays are copied during the call, as the draw only points at them and they may be locals of
// the caller. A vertex has 2 floats of position, 2 of texture coordinates and 4 of colour. An
// array that is null leaves its vector empty.
void rec_draw(struct menu_display_draw_call *draw, struct video_frame_info *)
{
   drawn d = {draw->x, draw->y, draw->width, draw->height, draw->texture, {}, {}, {}, {}};
   const struct video_coords *coords = draw->coords;
   if (coords && coords->vertex)
      d.vertex.assign(coords->vertex, coords->vertex + 2 * coords->vertices);
   if (coords && coords->tex_coord)
      d.tex_coord.assign(coords->tex_coord, coords->tex_coord + 2 * coords->vertices);
   if (coords && coords->color)
      d.color.assign(coords->color, coords->color + 4 * coords->vertices);
   if (draw->matrix_data)
      d.matrix.assign(draw->matrix_data, draw->matrix_data + 16);
   draws.push_back(d);
}

void rec_blend_begin(struct video_frame_info *)
{
   backend_calls.push_back("blend_begin");
}

void rec_blend_end(struct video_frame_info *)
{
   backend_calls.push_back("blend_end");
}

// Tests compare these arrays by address as well as by value, to show that a default came from the
// backend. The hooks below therefore have to return these very arrays and not copies.
const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float unit_quad[8] = {0, 0, 1, 0, 0, 1, 1, 1};
const float unit_tex[8] = {0, 1, 1, 1, 0, 0, 1, 0};

const float *rec_mvp(struct video_frame_info *)
{
   return identity;
}

const float *rec_vertices(void)
{
   return unit_quad;
}

const float *rec_tex_coords(void)
{
   return unit_tex;
}

// Reports success but makes no font, so a font loaded through this backend comes out null. What
// the tests look at is the recorded path and the size, cut to a whole number.
bool rec_font(struct font_handle **font, void *, const char *path, bool, float size)
{
   backend_calls.push_back("font " + std::string(path) + " " + std::to_string((int)size));
   *font = NULL;
   return true;
}

// Hooks and flags not named here are null or false. With handles_transform false,
// menu_display_rotate_matrix builds its matrix; the rotation test sets the flag on a copy to see
// the opposite.
const struct menu_display_driver recording_backend = {
   .draw = rec_draw,
   .blend_begin = rec_blend_begin,
   .blend_end = rec_blend_end,
   .get_default_mvp = rec_mvp,
   .get_default_vertices = rec_vertices,
   .get_default_tex_coords = rec_tex_coords,
   .font_init_first = rec_font,
   .ident = "recorder",
};

class menu_display_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      video_test_setup();
      draws.clear();
      backend_calls.clear();
      menu_display_set_driver(&recording_backend);
   }
   void TearDown() override
   {
      menu_display_deinit();
      // A dirty flag left behind would make menu_animation_running answer true in a later test.
      menu_display_unset_framebuffer_dirty_flag();
      *menu_state_get_ptr() = {};
      video_test_teardown();
   }
};

TEST_F(menu_display_test, the_backend_fits_the_video_driver)
{
   struct settings *s = config_get_ptr();
   struct
   {
      const char *video;
      const char *backend;
   } cases[] = {{"d3d9", "d3d9"},   {"d3d10", "d3d10"}, {"d3d11", "d3d11"},
                {"d3d12", "d3d12"}, {"gdi", "gdi"},     {"null", "null"}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.video);
      strlcpy(s->arrays.video_driver, c.video, sizeof(s->arrays.video_driver));
      ASSERT_TRUE(find_video_driver());
      ASSERT_STREQ(video_driver_get_ident(), c.video);
      test_scratch_dir dir;
      *log_verbosity_flag() = true;
      // Capturing starts after the video driver was found, so its messages stay out and the whole
      // log can be compared with a single line.
      test_stderr_capture capture(dir.file("log.txt"));
      EXPECT_TRUE(menu_display_find_driver(false));
      std::string logged = capture.finish();
      *log_verbosity_flag() = false;
      ASSERT_NE(menu_display_get_driver(), nullptr);
      EXPECT_STREQ(menu_display_get_driver()->ident, c.backend);
      EXPECT_EQ(logged, std::string("[INFO] [Menu]: Found menu display driver: \"") + c.backend + "\".\n");
   }
   // With Direct3D 11 running, which types match.
   strlcpy(s->arrays.video_driver, "d3d11", sizeof(s->arrays.video_driver));
   find_video_driver();
   EXPECT_TRUE(menu_display_driver_matches(MENU_VIDEO_DRIVER_DIRECT3D11, false));
   EXPECT_TRUE(menu_display_driver_matches(MENU_VIDEO_DRIVER_GENERIC, true));
   EXPECT_FALSE(menu_display_driver_matches(MENU_VIDEO_DRIVER_DIRECT3D9, false));
   EXPECT_FALSE(menu_display_driver_matches(MENU_VIDEO_DRIVER_GDI, false));
   EXPECT_FALSE(menu_display_driver_matches((enum menu_display_driver_type)18, false));
   EXPECT_EQ(menu_display_ctx_d3d11.type, MENU_VIDEO_DRIVER_DIRECT3D11);
   EXPECT_TRUE(menu_display_ctx_d3d11.handles_transform);
   // In the order of their types, null last.
   const struct menu_display_driver *const listed[] = {&menu_display_ctx_d3d9,  &menu_display_ctx_d3d10,
                                                       &menu_display_ctx_d3d11, &menu_display_ctx_d3d12,
                                                       &menu_display_ctx_gdi,   &menu_display_ctx_null};
   for (size_t i = 0; i < sizeof(listed) / sizeof(listed[0]); i++)
      EXPECT_EQ(menu_display_drivers[i], listed[i]) << i;
   // The entry after the six backends is null and marks the end of the table.
   EXPECT_EQ(menu_display_drivers[sizeof(listed) / sizeof(listed[0])], nullptr);
   video_driver_reset_state();
}

// Under the threaded wrapper what draws is the wrapped driver: its backend
// and its render API are chosen, not the wrapper's.
TEST_F(menu_display_test, under_the_threaded_wrapper_the_wrapped_driver_chooses)
{
   *video_driver_threaded_setting_ptr() = true;
   // The setting matters while the driver starts. It is put back before the result is asserted,
   // since a failed ASSERT leaves the test at once and would skip the reset.
   bool started = video_test_start_d3d11();
   *video_driver_threaded_setting_ptr() = false;
   ASSERT_TRUE(started);
   ASSERT_TRUE(video_driver_is_threaded());
   EXPECT_STREQ(video_driver_get_table()->ident, "Thread wrapper");
   EXPECT_EQ(video_driver_get_api(), RENDER_API_D3D11);
   EXPECT_TRUE(menu_display_find_driver(true));
   ASSERT_NE(menu_display_get_driver(), nullptr);
   EXPECT_STREQ(menu_display_get_driver()->ident, "d3d11");
}

TEST_F(menu_display_test, the_density_comes_from_the_video_size_or_the_override)
{
   struct settings *s = config_get_ptr();
   video_driver_set_size(1920, 1080);
   // Both sizes give their diagonal in pixels divided by 6.5: 1920 x 1080 has a diagonal of about
   // 2202.9, which makes 338.9, and 320 x 240 has one of 400, which makes about 61.5.
   EXPECT_NEAR(menu_display_pixel_density(), 338.9f, 0.05f);
   video_driver_set_size(320, 240);
   EXPECT_NEAR(menu_display_pixel_density(), 400.0f * 2.0f / 13.0f, 0.01f);
   s->bools.dpi_override_enable = true;
   s->uints.dpi_override_value = 200;
   EXPECT_EQ(menu_display_pixel_density(), 200.0f);
   // Without settings the density falls back to 1. They are allocated again right after, for the
   // code that runs later, but s still points at the freed ones and must not be used from here on.
   config_settings_free();
   EXPECT_EQ(menu_display_pixel_density(), 1.0f);
   config_settings_alloc();
}

TEST_F(menu_display_test, colours_go_to_all_four_corners)
{
   float colors[16];
   // The hex value is red, green, blue from the highest byte down: FF gives 1, 80 gives 128 / 255
   // = 0.50196 and 00 gives 0. Alpha comes from the separate argument.
   menu_display_color_from_hex(0xFF8000, 0.5f, colors);
   for (unsigned corner = 0; corner < 4; corner++)
   {
      EXPECT_FLOAT_EQ(colors[corner * 4 + 0], 1.0f);
      EXPECT_NEAR(colors[corner * 4 + 1], 0.50196f, 0.00001f);
      EXPECT_FLOAT_EQ(colors[corner * 4 + 2], 0.0f);
      EXPECT_FLOAT_EQ(colors[corner * 4 + 3], 0.5f);
   }
}

TEST_F(menu_display_test, a_flat_rectangle_is_drawn_from_the_bottom_between_blends)
{
   float colors[16];
   menu_display_color_from_hex(0x112233, 1.0f, colors);
   struct video_frame_info info = {};
   menu_display_fill_rect(&info, 10, 20, 30, 0, 320, 240, colors);
   ASSERT_EQ(draws.size(), 1u);
   EXPECT_EQ(draws[0].x, 10.0f);
   // Counted from the bottom, a top edge at 20 of 240 lies at 220. If the drawn height of 1 were
   // taken off as well, it would be 219.
   EXPECT_EQ(draws[0].y, 220.0f);
   EXPECT_EQ(draws[0].width, 30u);
   EXPECT_EQ(draws[0].height, 1u) << "a height of 0 is drawn 1 high";
   EXPECT_EQ(draws[0].color, std::vector<float>(colors, colors + 16));
   EXPECT_EQ(backend_calls, (std::vector<std::string>{"blend_begin", "blend_end"}));
}

TEST_F(menu_display_test, a_prepared_draw_takes_the_defaults_and_its_alpha_on_a_copy)
{
   float colors[16];
   menu_display_color_from_hex(0xFFFFFF, 1.0f, colors);
   struct video_coords coords = {};
   coords.color = colors;
   // No vertex or texture coordinates are given, so the defaults have to fill them in.
   coords.vertices = 4;
   struct menu_display_draw_call draw = {};
   draw.coords = &coords;
   // Pipeline and scale are set to values that the call must overwrite with 0 and 1.
   draw.pipeline_id = 21;
   draw.scale_factor = 3.0f;
   // The true forces the alpha onto the colours although the draw names no texture. The result is
   // read through draw.coords, as the array passed in must keep its alpha of 1.
   menu_display_draw_prepare(&draw, nullptr, true, 0.25f);
   EXPECT_EQ(draw.coords->vertex, unit_quad);
   EXPECT_EQ(draw.coords->tex_coord, unit_tex);
   EXPECT_EQ(draw.coords->lut_tex_coord, unit_tex);
   EXPECT_EQ(draw.matrix_data, identity);
   EXPECT_EQ(draw.pipeline_id, 0u);
   EXPECT_EQ(draw.scale_factor, 1.0f);
   EXPECT_EQ(draw.texture, menu_display_white_texture());
   for (unsigned corner = 0; corner < 4; corner++)
   {
      EXPECT_EQ(draw.coords->color[corner * 4 + 3], 0.25f);
      EXPECT_EQ(colors[corner * 4 + 3], 1.0f) << "the caller's colours stay";
   }
   // Without texture and without force the colours stay whole.
   coords.vertex = unit_tex;
   draw = {};
   draw.coords = &coords;
   menu_display_draw_prepare(&draw, nullptr, false, 0.25f);
   // unit_tex stands in for a vertex array that is not the default, so finding it here shows that
   // an array the caller gave is kept.
   EXPECT_EQ(draw.coords->vertex, unit_tex);
   EXPECT_EQ(draw.coords->color, colors);
}

TEST_F(menu_display_test, the_rotation_matrix_is_built_only_for_backends_that_want_one)
{
   struct menu_display_rotate_request rotate = {};
   rotate.rotation = 3.14159265f / 2.0f;
   rotate.scale_enable = true;
   rotate.scale_x = 2.0f;
   rotate.scale_y = 3.0f;
   rotate.scale_z = 1.0f;
   menu_display_rotate_matrix(&rotate, nullptr);
   // x goes to y: column 0 is (0, 1) before scaling.
   EXPECT_NEAR(rotate.matrix[0], 0.0f, 1e-6f);
   // The scaling acts on the rotated result: the y row is multiplied by 3 and the x row by 2.
   // Scaling before the rotation would give 2 here and -3 below.
   EXPECT_NEAR(rotate.matrix[1], 3.0f, 1e-6f);
   EXPECT_NEAR(rotate.matrix[4], -2.0f, 1e-6f);
   EXPECT_NEAR(rotate.matrix[5], 0.0f, 1e-6f);
   EXPECT_EQ(rotate.matrix[15], 1.0f);

   struct menu_display_driver own = recording_backend;
   own.handles_transform = true;
   menu_display_set_driver(&own);
   struct menu_display_rotate_request untouched = {};
   // A mark that must survive, since a backend that transforms by itself gets its request back
   // unchanged.
   untouched.matrix[0] = 42.0f;
   menu_display_rotate_matrix(&untouched, nullptr);
   EXPECT_EQ(untouched.matrix[0], 42.0f);
}

TEST_F(menu_display_test, nine_slices_cut_the_texture_at_its_corners)
{
   float colors[16];
   menu_display_color_from_hex(0xFFFFFF, 1.0f, colors);
   // The rectangle is 200 x 100 on a target of 400 x 200, with a border of 16 pixels and texture
   // 9. The cells are drawn row by row from the top left, so the middle one is draw 4.
   menu_display_draw_nine_slice(nullptr, 0, 0, 200, 100, 400, 200, colors, 16, 1.0f, 9);
   ASSERT_EQ(draws.size(), 9u);
   // The top-left cell: 16 pixels of the target, 16 of the 256 texels.
   const drawn &corner = draws[0];
   EXPECT_EQ(corner.texture, 9u);
   // Four corners of two floats each: bottom left, bottom right, top left, top right. Positions
   // are fractions of the target with y counted from the bottom, so the cell reaches from 1 down
   // to 1 - 16 / 200 = 0.92. The texture's v counts from the top.
   ASSERT_EQ(corner.vertex.size(), 8u);
   EXPECT_FLOAT_EQ(corner.vertex[4], 0.0f);        // top-left x
   EXPECT_FLOAT_EQ(corner.vertex[5], 1.0f);        // top-left y
   EXPECT_FLOAT_EQ(corner.vertex[2], 16.0f / 400); // bottom-right x
   EXPECT_FLOAT_EQ(corner.vertex[3], 1.0f - 16.0f / 200);
   EXPECT_FLOAT_EQ(corner.tex_coord[2], 16.0f / 256); // bottom-right u
   EXPECT_FLOAT_EQ(corner.tex_coord[3], 16.0f / 256); // bottom-right v
   // The middle cell stretches over the rest, with the texture's middle.
   const drawn &middle = draws[4];
   // The two borders take 32 of the 200 pixels, which leaves 168 / 400 = 0.42 of the target. In
   // the texture the middle is 224 of 256 texels, or 0.875.
   EXPECT_FLOAT_EQ(middle.vertex[2] - middle.vertex[0], (200.0f - 32.0f) / 400);
   EXPECT_FLOAT_EQ(middle.tex_coord[2] - middle.tex_coord[0], (128.0f - 16.0f) * 2.0f / 256);
   EXPECT_EQ(middle.matrix, std::vector<float>(identity, identity + 16));
}

TEST_F(menu_display_test, every_drawn_key_of_the_keyboard_is_found_where_it_is_drawn)
{
   const char *grid[44];
   for (const char *&key : grid)
      key = "k";
   const unsigned sizes[][2] = {{320, 240}, {1280, 720}, {1920, 1080}};
   for (const auto &size : sizes)
   {
      SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
      struct video_frame_info info = {};
      info.width = size[0];
      info.height = size[1];
      for (int key = 0; key < 44; key++)
      {
         draws.clear();
         // Texture 77 is the one for the highlighted key, which is how that draw is picked out of
         // the recorded ones.
         menu_display_draw_osk(nullptr, &info, 77, grid, key);
         const drawn *highlight = nullptr;
         for (const drawn &d : draws)
            if (d.texture == 77)
               highlight = &d;
         ASSERT_NE(highlight, nullptr) << key;
         // The centre of the drawn key, from the top-left corner.
         int x = (int)(highlight->x + highlight->width / 2.0f);
         // Draws count y from the bottom and the pointer position counts it from the top, so the
         // drawn centre is subtracted from the height.
         int y = (int)(size[1] - (highlight->y + highlight->height / 2.0f));
         EXPECT_EQ(menu_osk_ptr_at_pos(nullptr, x, y, size[0], size[1]), key);
      }
   }
   EXPECT_EQ(menu_osk_ptr_at_pos(nullptr, 5, 5, 320, 240), -1) << "the upper half holds no key";
}

TEST_F(menu_display_test, the_pointer_is_drawn_only_where_the_system_cursor_is_not)
{
   struct settings *s = config_get_ptr();
   float colors[16];
   menu_display_color_from_hex(0xFFFFFF, 1.0f, colors);
   // The pointer is drawn if the mouse is enabled and either fullscreen is on or the driver has no
   // windowed mode. With the mouse off, nothing is drawn even in fullscreen.
   struct
   {
      bool mouse;
      bool fullscreen;
      bool windowed;
      bool drawn;
   } cases[] = {
      {true, false, true, false},
      {true, true, true, true},
      {true, false, false, true},
      {false, true, false, false},
   };
   for (const auto &c : cases)
   {
      draws.clear();
      s->bools.menu_mouse_enable = c.mouse;
      s->bools.video_fullscreen = c.fullscreen;
      menu_display_set_has_windowed(c.windowed);
      menu_display_draw_pointer(nullptr, 5, 64, 100, 50, 320, 240, colors);
      ASSERT_EQ(draws.size(), c.drawn ? 1u : 0u);
      if (c.drawn)
      {
         // The pointer is 64 wide and high and is centred on its position: 100 - 32 = 68 across,
         // and 240 - 50 - 32 = 158 from the bottom.
         EXPECT_EQ(draws[0].x, 68.0f);
         EXPECT_EQ(draws[0].y, 158.0f);
         EXPECT_EQ(draws[0].texture, 5u);
      }
   }
}

TEST_F(menu_display_test, fonts_come_from_the_special_folders_by_kind)
{
   char path[PATH_MAX_LENGTH];
   path_application_special_dir(path, sizeof(path), APPLICATION_SPECIAL_DIR_ASSETS_XMB_FONT);
   EXPECT_EQ(menu_display_load_font(9, 24.0f), nullptr);
   EXPECT_EQ(menu_display_load_font(0, 12.0f), nullptr);
   // Kind 9 is looked up in the font folder asked for above. Kind 0 has no folder, so its path is
   // empty and two spaces stand before the size.
   EXPECT_EQ(backend_calls, (std::vector<std::string>{"font " + std::string(path) + " 24", "font  12"}));
   menu_display_set_driver(&menu_display_ctx_null);
   EXPECT_EQ(menu_display_load_font(9, 24.0f), nullptr) << "the null backend makes no font";
}

TEST_F(menu_display_test, the_menu_keeps_drawing_while_something_moves)
{
   menu_animation_control(MENU_ANIMATION_CTL_CLEAR_ACTIVE);
   EXPECT_FALSE(menu_animation_running());
   menu_animation_control(MENU_ANIMATION_CTL_SET_ACTIVE);
   EXPECT_TRUE(menu_animation_running());
   // The animation is cleared again, so that the last check rests on the dirty flag alone.
   menu_animation_control(MENU_ANIMATION_CTL_CLEAR_ACTIVE);
   menu_display_set_framebuffer_dirty_flag();
   EXPECT_TRUE(menu_animation_running());
}

// The pictures the drivers asked for, as the load_image slot got them.
std::vector<std::string> loaded;

// Notes down kind and size while the picture is still there; the pointer is not kept, as the
// picture is freed once the completion is done with it.
bool rec_load_image(void *, struct texture_image *image, unsigned kind)
{
   loaded.push_back(std::to_string(kind) + " " + std::to_string(image->width) + "x" + std::to_string(image->height));
   return true;
}

TEST_F(menu_display_test, picture_completions_hand_the_picture_on_by_kind_and_free_it)
{
   struct menu_driver driver = {};
   driver.load_image = rec_load_image;
   menu_state_get_ptr()->driver = &driver;
   // The order here gives the kinds 1 to 4 expected below.
   void (*done[])(struct task_record *, void *, void *,
                  const char *) = {menu_image_done_wallpaper, menu_image_done_thumbnail, menu_image_done_left_thumbnail,
                                   menu_image_done_savestate_thumbnail};
   for (auto callback : done)
   {
      // Picture, pixels and user data come from the heap because they are handed over to the
      // completion, and the test frees none of them. The 6 pixels are 2 x 3.
      struct texture_image *image = (struct texture_image *)calloc(1, sizeof(*image));
      image->width = 2;
      image->height = 3;
      image->pixels = (uint32_t *)calloc(6, sizeof(uint32_t));
      callback(nullptr, image, malloc(8), nullptr);
   }
   // A failed load brings no picture. The driver must not be called for it, so the list below
   // still has four entries.
   menu_image_done_thumbnail(nullptr, nullptr, nullptr, "failed");
   EXPECT_EQ(loaded, (std::vector<std::string>{"1 2x3", "2 2x3", "3 2x3", "4 2x3"}));
}

TEST_F(menu_display_test, a_clock_style_out_of_range_leaves_the_text_and_every_style_stays_within_its_buffer)
{
   char text[64] = "unchanged";
   // Valid styles run from 0 to 7, so 8 is the first one out of range.
   struct menu_display_clock_request request = {text, sizeof(text), 8};
   menu_display_format_clock(&request);
   EXPECT_STREQ(text, "unchanged");
   for (unsigned style = 0; style < 8; style++)
   {
      char small[6];
      // The buffer is filled without a terminator, so strnlen finds an end within its 6 bytes only
      // if the formatter wrote one.
      memset(small, 'x', sizeof(small));
      struct menu_display_clock_request cut = {small, sizeof(small), style};
      menu_display_format_clock(&cut);
      EXPECT_LT(strnlen(small, sizeof(small)), sizeof(small)) << style;
   }
}

// The styles as the menu formats them, for the reference check
// (tests/menu/clock_reference.py) when VANTORO_CLOCK_REFERENCE names a
// file: one line a style, "style<TAB>first second<TAB>last second<TAB>text".
TEST(menu_display_clock, every_style_for_the_reference_check)
{
   const char *out = getenv("VANTORO_CLOCK_REFERENCE");
   if (!out || !*out)
      GTEST_SKIP() << "run by menu_display.clock_reference";
   // Binary mode keeps the line end a single newline, where text mode on Windows would add a
   // carriage return.
   std::ofstream file(out, std::ios::binary);
   ASSERT_TRUE(file.good());
   for (unsigned style = 0; style < 8; style++)
   {
      char text[255] = "";
      struct menu_display_clock_request request = {text, sizeof(text), style};
      // The second can change while the text is being made, so the clock is read on both sides of
      // the call and the pair bounds the moment the text shows.
      long long first = (long long)time(NULL);
      menu_display_format_clock(&request);
      long long last = (long long)time(NULL);
      file << style << "\t" << first << "\t" << last << "\t" << text << "\n";
   }
}

// A menu double that draws one line of text at a place the test chooses.
float text_x;

void text_frame(void *, struct video_frame_info *)
{
   menu_display_render_text(NULL, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 320, 240, text_x, 120.0f, 0xFFFFFFFFu,
                            MENU_TEXT_ALIGN_LEFT, false, 0.0f);
}

const struct menu_driver text_menu = {
   .frame = text_frame,
   .ident = "text",
};

class menu_display_d3d11 : public ::testing::Test
{
protected:
   void SetUp() override
   {
      video_test_setup();
      // Set before the driver starts. A fixed size keeps the width of the text, and so the check
      // that its tail still reaches the screen from -64, independent of the default.
      config_get_ptr()->floats.video_font_size = 16.0f;
      ASSERT_TRUE(video_test_start_d3d11());
   }
   void TearDown() override
   {
      *menu_state_get_ptr() = {};
      video_test_teardown();
   }
   // Lit pixels of a black frame with the menu's text over it.
   unsigned lit_pixels(float x)
   {
      // The menu's frame hook runs inside video_driver_frame and takes no position, so this has to
      // be set before that call.
      text_x = x;
      std::vector<uint32_t> black(320 * 240, 0);
      video_driver_frame(black.data(), 320, 240, 320 * 4);
      // The viewport need not be as large as the frame, so the buffer takes its size from it, at 3
      // bytes a pixel.
      struct video_viewport vp = {};
      video_driver_get_viewport_info(&vp);
      std::vector<uint8_t> bgr(vp.width * vp.height * 3);
      EXPECT_TRUE(video_driver_read_viewport(bgr.data(), false));
      unsigned lit = 0;
      // One channel above 64 of 255 is enough to count a pixel, while fainter traces are left out.
      for (size_t i = 0; i + 2 < bgr.size(); i += 3)
         lit += bgr[i] > 64 || bgr[i + 1] > 64 || bgr[i + 2] > 64;
      return lit;
   }
};

TEST_F(menu_display_d3d11, text_more_than_64_pixels_off_the_screen_is_not_drawn)
{
   struct menu_state *st = menu_state_get_ptr();
   st->driver = &text_menu;
   st->alive = true;
   video_driver_set_texture_enable(true, false);
   EXPECT_GT(lit_pixels(10.0f), 0u) << "on the screen";
   EXPECT_GT(lit_pixels(-64.0f), 0u) << "its tail reaches into the screen";
   // One pixel further left the long text would still reach into the screen, yet it is not drawn:
   // the limit goes by where the text starts and not by where it ends.
   EXPECT_EQ(lit_pixels(-65.0f), 0u);
   EXPECT_EQ(lit_pixels(320.0f + 65.0f), 0u);
}

TEST_F(menu_display_d3d11, a_png_is_loaded_into_a_texture_of_the_driver)
{
   std::string folder = std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/images";
   uintptr_t id = 0;
   ASSERT_TRUE(menu_display_load_texture_file(folder.c_str(), "basn6a08.png", &id));
   ASSERT_NE(id, 0u);
   // With this driver the id is the address of its texture structure, so a cast gets back to it.
   d3d11_texture *texture = (d3d11_texture *)id;
   EXPECT_EQ(texture->desc.Width, 32u);
   EXPECT_EQ(texture->desc.Height, 32u);

   // Its texels, read back, are the picture's.
   d3d11_video_state *d3d = (d3d11_video_state *)video_driver_get_ptr(false);
   D3D11_TEXTURE2D_DESC desc = texture->desc;
   // The processor cannot read the driver's own texture directly, so its texels go through a
   // staging copy. Direct3D 11 allows a staging texture no bind flags, and reading it needs CPU
   // read access.
   desc.Usage = D3D11_USAGE_STAGING;
   desc.BindFlags = 0;
   desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
   desc.MiscFlags = 0;
   desc.MipLevels = 1;
   ID3D11Texture2D *staging = NULL;
   ASSERT_TRUE(SUCCEEDED(d3d->device->CreateTexture2D(&desc, NULL, &staging)));
   // Only subresource 0, the full-size level, is copied, which fits the single level of the
   // staging texture however many the source has.
   d3d->context->CopySubresourceRegion(staging, 0, 0, 0, 0, texture->handle, 0, NULL);
   D3D11_MAPPED_SUBRESOURCE mapped;
   ASSERT_TRUE(SUCCEEDED(d3d->context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)));
   std::string reference = test_read_file(folder + "/basn6a08.png.rgba");
   ASSERT_EQ(reference.size(), 32u * 32u * 4u);
   // Mismatches are counted here and checked after the unmap and release, so the staging texture
   // is let go whether the texels match or not.
   unsigned wrong = 0;
   for (unsigned y = 0; y < 32; y++)
      for (unsigned x = 0; x < 32; x++)
      {
         // Rows in mapped memory may be padded, so they are RowPitch apart, while the reference
         // has 32 * 4 bytes a row. The texture holds blue first and the reference red first, hence
         // the crossed indexes 0 and 2.
         const uint8_t *bgra = (const uint8_t *)mapped.pData + y * mapped.RowPitch + x * 4;
         const uint8_t *rgba = (const uint8_t *)reference.data() + (y * 32 + x) * 4;
         wrong += bgra[0] != rgba[2] || bgra[1] != rgba[1] || bgra[2] != rgba[0] || bgra[3] != rgba[3];
      }
   d3d->context->Unmap(staging, 0);
   staging->Release();
   EXPECT_EQ(wrong, 0u);
   video_driver_texture_unload(&id);

   // The folder with its separator gives the same file; a missing file or
   // name leaves the id alone.
   ASSERT_TRUE(menu_display_load_texture_file((folder + "/").c_str(), "basn6a08.png", &id));
   video_driver_texture_unload(&id);
   id = 1234;
   EXPECT_FALSE(menu_display_load_texture_file(folder.c_str(), "missing.png", &id));
   EXPECT_FALSE(menu_display_load_texture_file(folder.c_str(), "", &id));
   EXPECT_EQ(id, 1234u);

   // The white texture of untextured draws, made again over the old one.
   menu_display_make_white_texture();
   uintptr_t white = menu_display_white_texture();
   ASSERT_NE(white, 0u);
   EXPECT_EQ(((d3d11_texture *)white)->desc.Width, 1u);
   menu_display_make_white_texture();
   EXPECT_NE(menu_display_white_texture(), 0u);
   // Asked for again, because white was read before the second call and names the texture that was
   // replaced.
   uintptr_t last = menu_display_white_texture();
   video_driver_texture_unload(&last);
}
} // namespace
