/*
 * Starts the real menu with xmb, calls its frame function and checks what it asked to be drawn.
 * The display backend and the video driver's poke interface are replaced by recorders, which
 * append to draws, pipelines and texts. frame() empties these lists before each call, so the
 * checks that follow see a single frame. SetUp gives each icon slot an id from a range of its own,
 * by which icons are told from backgrounds and other textures.
 */
#include "menu/drivers/xmb.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "gfx/font_driver.h"
#include "gfx/video_driver.h"
#include "gfx/video_front_state.h"
#include "input/input_keyboard.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/queues/task_queue.h"
#include "menu/drivers/xmb_draw.h"
#include "menu/menu_dialog.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "tasks/task_powerstate.h"
#include "tests/menu/menu_test_program.h"

namespace
{
// What the frame asked the backend and the video driver for.
struct drawn
{
   float x, y;
   unsigned width, height;
   uintptr_t texture;
   unsigned pipeline_id;
   // Four corners of four channels, 16 values, or empty when the call carried no colors. Corner 1
   // starts at index 0 and corner 4 at index 12.
   std::vector<float> color;
};
struct text
{
   std::string msg;
   float x, y; // pixels from the top-left corner
   uint32_t color;
   uint32_t align;
};
// These lists stand outside the fixture because the recorders are plain functions with no pointer
// to the test.
std::vector<drawn> draws;
std::vector<unsigned> pipelines;
std::vector<text> texts;
// Used for the driver's size, the frame info and the conversion in rec_text. The three have to
// agree for positions to come out in pixels.
unsigned screen_w = 1920, screen_h = 1080;

void rec_draw(struct menu_display_draw_call *draw, struct video_frame_info *)
{
   drawn d = {draw->x, draw->y, draw->width, draw->height, draw->texture, draw->pipeline_id, {}};
   // The values are copied, not the pointer, since the checks read them after the frame has
   // returned.
   if (draw->coords && draw->coords->color)
      d.color.assign(draw->coords->color, draw->coords->color + 16);
   draws.push_back(d);
}

// Kept apart from rec_draw: a frame with a shader pipeline shows up here and again as a draw that
// carries the same pipeline id.
void rec_draw_pipeline(struct menu_display_draw_call *draw, struct video_frame_info *)
{
   pipelines.push_back(draw->pipeline_id);
}

const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Serves as both the vertices and the texture coordinates; the recorders never look at either.
const float unit_quad[8] = {0, 0, 1, 0, 0, 1, 1, 1};
const float *rec_mvp(struct video_frame_info *)
{
   return identity;
}
const float *rec_vertices(void)
{
   return unit_quad;
}

const struct menu_display_driver recording_backend = {
   .draw = rec_draw,
   .draw_pipeline = rec_draw_pipeline,
   .get_default_mvp = rec_mvp,
   .get_default_vertices = rec_vertices,
   .get_default_tex_coords = rec_vertices,
   .ident = "recorder",
};

void rec_text(void *, struct video_frame_info *, const char *msg, const struct font_params *params, void *)
{
   // The driver gets fractions of the screen with y counted from the bottom. At 1080 lines a y of
   // 0.75 is recorded as 270 pixels from the top.
   texts.push_back({msg, params->x * screen_w, (1.0f - params->y) * screen_h, params->color, params->text_align});
}

uintptr_t fake_texture(void *, struct texture_image *, bool, unsigned)
{
   // Must not be 0, which would read as no texture, and must lie outside the icon range, or
   // full_screen_draws() would leave it out.
   return 9000;
}

// Ten pixels a byte, so that the width tells bytes from characters.
int fake_width(void *, const char *, unsigned len, float)
{
   return (int)len * 10;
}
const struct font_renderer fake_renderer = {.ident = "fake", .get_message_width = fake_width};

// Icon ids stand apart from every other texture.
const uintptr_t ICON_BASE = 5000;
bool is_icon(uintptr_t texture)
{
   // A half-open range: the id at ICON_BASE + XMB_TEXTURE_LAST is already no icon.
   return texture >= ICON_BASE && texture < ICON_BASE + XMB_TEXTURE_LAST;
}

// The real menu core with xmb, drawn through the recording backend with a
// video driver double that records the text it is handed.
class xmb_frame_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      prog.start();
      settings = config_get_ptr();
      // The driver's name and the screen size are set before the menu starts. The recorders, icons
      // and font go in after it, over what the start has put there.
      strlcpy(settings->arrays.menu_driver, "xmb", sizeof(settings->arrays.menu_driver));
      video_driver_set_size(screen_w, screen_h);
      menu_state_get_ptr()->driver = &menu_driver_xmb;
      ASSERT_TRUE(menu_driver_start(false));
      xmb = (struct xmb_handle *)menu_state_get_ptr()->userdata;
      ASSERT_NE(xmb, nullptr);
      struct video_front_state *video = video_front_state_ptr();
      saved_poke = video->poke;
      // Cleared first, so that the members other than the two set below are null.
      poke = {};
      poke.set_osd_msg = rec_text;
      poke.load_texture = fake_texture;
      video->poke = &poke;
      menu_display_set_driver(&recording_backend);
      menu_display_make_white_texture();
      // Replaces whatever was loaded, so the tests do not depend on asset files being there. The
      // flag is then cleared by hand to match.
      for (unsigned i = 0; i < XMB_TEXTURE_LAST; i++)
         xmb->icons[i] = ICON_BASE + i;
      xmb->assets_missing = false;
      // The node holds its own copy of the icon id and has to be given the new one. Alpha and zoom
      // are those of an active category, so it is drawn as the selected one.
      xmb->main_node.icon = xmb->icons[XMB_TEXTURE_MAIN_MENU];
      xmb->main_node.alpha = xmb->category_active_alpha;
      xmb->main_node.zoom = xmb->category_active_zoom;
      // At size 20 a line is 1.2 x 20 = 24 pixels high in the box tests.
      font = {&fake_renderer, NULL, 20.0f};
      xmb->font = &font;
      xmb->small_font = NULL;
      xmb->menu_alpha = 1.0f;
      // A plain frame as the starting point; each test turns on what it looks at.
      settings->bools.menu_battery_level_enable = false;
      settings->bools.menu_timedate_enable = false;
      settings->bools.menu_core_enable = false;
      settings->uints.menu_shader_pipeline = 0;
      settings->uints.xmb_menu_color_theme = 0;
   }
   void TearDown() override
   {
      // The font is the test's: the menu must not free it.
      xmb->font = NULL;
      // Reached when a failed ASSERT leaves the keyboard test before its own close.
      if (menu_line_input_is_open())
         menu_line_input_close();
      // The video state holds a pointer to a member of this fixture, which is about to be
      // destroyed.
      video_front_state_ptr()->poke = saved_poke;
      task_powerstate_set(0, FRONTEND_POWERSTATE_NONE);
   }
   // Delivers a charge by calling the power task's callback directly, without queueing a task or
   // asking the system. The result is allocated on the heap and handed over; nothing here frees
   // it.
   void task_powerstate_set(int percent, enum frontend_powerstate state)
   {
      struct powerstate_result *result = (struct powerstate_result *)calloc(1, sizeof(*result));
      result->percent = percent;
      result->state = state;
      task_powerstate_cb(NULL, result, NULL, NULL);
   }
   void frame(void)
   {
      draws.clear();
      pipelines.clear();
      texts.clear();
      struct video_frame_info info;
      // Filled from the real state first, then the fields the checks depend on are pinned, so the
      // order matters.
      video_driver_build_frame_info(&info);
      info.width = screen_w;
      info.height = screen_h;
      info.xmb_shadows_enable = false;
      info.core_running = false;
      info.xmb_alpha_factor = 75;
      menu_driver_xmb.frame(xmb, &info);
   }
   // Finds the first exact match. The pointer leads into texts and is no longer valid after the
   // next frame().
   const text *find_text(const std::string &msg)
   {
      for (const text &t : texts)
         if (t.msg == msg)
            return &t;
      return NULL;
   }
   // Returns copies, which stay valid when a later frame empties draws.
   std::vector<drawn> icon_draws(unsigned id)
   {
      std::vector<drawn> found;
      for (const drawn &d : draws)
         if (d.texture == ICON_BASE + id)
            found.push_back(d);
      return found;
   }
   // Collects what covers the whole screen: the gradient or wallpaper, a shader pipeline and the
   // shade behind a box. The tests count these to tell which of them were drawn.
   std::vector<drawn> full_screen_draws(void)
   {
      std::vector<drawn> found;
      for (const drawn &d : draws)
         if (d.x == 0 && d.y == 0 && d.width == screen_w && d.height == screen_h && !is_icon(d.texture))
            found.push_back(d);
      return found;
   }

   menu_test_program prog;
   struct settings *settings = NULL;
   struct xmb_handle *xmb = NULL;
   struct font_handle font = {};
   struct video_poke_interface poke = {};
   const struct video_poke_interface *saved_poke = NULL;
};

TEST_F(xmb_frame_test, the_title_is_cut_to_25_characters_past_the_second_row)
{
   const std::string ascii = "The quick brown fox jumps over a lazy dog";
   std::string wide;
   for (unsigned i = 0; i < 40; i++)
      wide += "\xc3\xa9"; // two bytes a character
   struct
   {
      const std::string *title;
      size_t selection;
      size_t chars;
   } cases[] = {{&ascii, 0, 40}, {&ascii, 1, 40}, {&ascii, 2, 25}, {&wide, 0, 40}, {&wide, 1, 40}, {&wide, 2, 25}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(*c.title + " at " + std::to_string(c.selection));
      // The ASCII sentence has 41 characters and the other title 80 bytes. Cut like this, both are
      // 40 characters long, so the same counts hold for both.
      strlcpy(xmb->title, c.title->substr(0, c.title == &ascii ? 40 : 80).c_str(), sizeof(xmb->title));
      menu_state_get_ptr()->selection = c.selection;
      frame();
      ASSERT_FALSE(texts.empty());
      // The title is the first text of a frame.
      const text &title = texts[0];
      EXPECT_EQ(utf8_length(title.msg.c_str()), c.chars);
      EXPECT_EQ(title.msg, std::string(xmb->title).substr(0, title.msg.size())) << "a prefix of the title";
      // At row 2 the second title must be 50 bytes, 25 characters of two bytes. A cut that counted
      // bytes would give 25 and split the thirteenth character.
      EXPECT_EQ(title.msg.size(), c.title == &ascii ? c.chars : 2 * c.chars) << "no character split";
      EXPECT_FLOAT_EQ(title.x, xmb->title_left);
   }
}

TEST_F(xmb_frame_test, missing_assets_draw_the_texts_and_no_icon)
{
   settings->bools.menu_battery_level_enable = true;
   settings->bools.menu_timedate_enable = true;
   settings->bools.menu_core_enable = true;
   task_powerstate_set(57, FRONTEND_POWERSTATE_ON_POWER_SOURCE);
   strlcpy(xmb->title, "Main Menu", sizeof(xmb->title));
   // Carries the count from the round with icons to the one without. The loop has to run in that
   // order, false before true.
   size_t texts_with_icons = 0;
   for (bool missing : {false, true})
   {
      SCOPED_TRACE(missing ? "missing" : "present");
      xmb->assets_missing = missing;
      frame();
      EXPECT_NE(find_text("Main Menu"), nullptr);
      EXPECT_NE(find_text("57%"), nullptr);
      // The title, the core line, the charge, the clock and the entries'
      // labels, with icons or without.
      EXPECT_GT(texts.size(), 4u);
      if (missing)
         EXPECT_EQ(texts.size(), texts_with_icons);
      texts_with_icons = texts.size();
      unsigned icons = 0;
      for (const drawn &d : draws)
         icons += is_icon(d.texture);
      if (missing)
         EXPECT_EQ(icons, 0u);
      else
      {
         EXPECT_EQ(icon_draws(XMB_TEXTURE_BATTERY_FULL).size(), 1u);
         EXPECT_EQ(icon_draws(XMB_TEXTURE_CLOCK).size(), 1u);
         EXPECT_EQ(icon_draws(XMB_TEXTURE_ARROW).size(), 1u);
         EXPECT_GE(icon_draws(XMB_TEXTURE_MAIN_MENU).size(), 1u) << "the main menu's category";
      }
   }
}

TEST_F(xmb_frame_test, a_charge_of_0_draws_no_battery)
{
   settings->bools.menu_battery_level_enable = true;
   settings->bools.menu_timedate_enable = true;
   struct
   {
      int percent;
      enum frontend_powerstate state;
      int icon; // -1 none
   } cases[] = {{0, FRONTEND_POWERSTATE_CHARGING, -1},
                {1, FRONTEND_POWERSTATE_CHARGING, XMB_TEXTURE_BATTERY_CHARGING},
                {80, FRONTEND_POWERSTATE_ON_POWER_SOURCE, XMB_TEXTURE_BATTERY_FULL}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.percent);
      task_powerstate_set(c.percent, c.state);
      frame();
      // Adds up both battery icons, so that a wrong one drawn as well would be noticed.
      size_t battery = icon_draws(XMB_TEXTURE_BATTERY_FULL).size() + icon_draws(XMB_TEXTURE_BATTERY_CHARGING).size();
      std::vector<drawn> clock = icon_draws(XMB_TEXTURE_CLOCK);
      ASSERT_EQ(clock.size(), 1u);
      float clock_x = screen_w - xmb->icon_size;
      if (c.icon < 0)
      {
         EXPECT_EQ(battery, 0u);
         // back() is undefined on an empty string, so that case is tested first.
         for (const text &t : texts)
            EXPECT_TRUE(t.msg.empty() || t.msg.back() != '%') << "no charge: " << t.msg;
         EXPECT_FLOAT_EQ(clock[0].x, clock_x);
         continue;
      }
      std::vector<drawn> icon = icon_draws((unsigned)c.icon);
      ASSERT_EQ(icon.size(), 1u);
      EXPECT_EQ(battery, 1u);
      EXPECT_FLOAT_EQ(icon[0].x, (float)((int)screen_w - xmb->icon_size / 2 - (int)xmb->title_left));
      EXPECT_FLOAT_EQ(icon[0].y, (float)screen_h - xmb->icon_size);
      std::string charge = std::to_string(c.percent) + "%";
      const text *t = find_text(charge);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->align, (uint32_t)MENU_TEXT_ALIGN_RIGHT);
      // The clock moves left by the charge's width and a little more.
      EXPECT_FLOAT_EQ(clock[0].x, clock_x - (10.0f * charge.size() + 0.4f * xmb->icon_size));
   }
}

TEST_F(xmb_frame_test, the_battery_task_is_pushed_at_most_every_30_seconds)
{
   settings->bools.menu_battery_level_enable = true;
   // Counts the muted power tasks in the queue. The search function answers false for each task so
   // that the search goes on to the end, and the count travels through the data pointer because a
   // lambda with captures could not be passed as a plain function.
   auto queued = [](void) {
      unsigned n = 0;
      task_queue_find(
         [](struct task_record *task, void *data) {
            if (task->handler == task_powerstate_handler && task->mute)
               (*(unsigned *)data)++;
            return false;
         },
         &n);
      return n;
   };
   unsigned before = queued();
   // Times are in microseconds: one short of 30000000 pushes nothing, 30000000 exactly pushes the
   // second task.
   const uint64_t start = 1000000000ull;
   xmb_battery_update(start);
   EXPECT_EQ(queued(), before + 1);
   xmb_battery_update(start + 29999999);
   EXPECT_EQ(queued(), before + 1);
   xmb_battery_update(start + 30000000);
   EXPECT_EQ(queued(), before + 2);
   settings->bools.menu_battery_level_enable = false;
   // 60 seconds after the last push, so the interval alone would allow another one; the setting is
   // what prevents it.
   xmb_battery_update(start + 90000000);
   EXPECT_EQ(queued(), before + 2) << "nothing while the battery is not shown";
}

TEST_F(xmb_frame_test, every_theme_fills_its_gradient_and_plain_without_wallpaper_fills_nothing)
{
   xmb->wallpaper_texture = 0;
   struct
   {
      // Theme 10 is missing from the table because it is the plain one, tested after the loop. The
      // corners are written on a scale of 0 to 255, so 25.5 stands for 0.1.
      unsigned theme;
      float corner1[3];
      float corner4[3];
   } cases[] = {{0, {171, 70, 59}, {190, 80, 69}},     {1, {20, 13, 20}, {148, 90, 148}},
                {2, {44, 62, 80}, {44, 62, 80}},       {3, {174, 123, 44}, {58, 43, 24}},
                {4, {1, 2, 67}, {3, 162, 254}},        {5, {102, 134, 58}, {63, 95, 30}},
                {6, {23, 18, 41}, {69, 125, 140}},     {7, {255, 0, 25.5f}, {25.5f, 0, 25.5f}},
                {8, {25.5f, 25.5f, 25.5f}, {0, 0, 0}}, {9, {255, 255, 255}, {255, 255, 255}},
                {11, {221, 241, 254}, {170, 200, 252}}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.theme);
      settings->uints.xmb_menu_color_theme = c.theme;
      frame();
      std::vector<drawn> full = full_screen_draws();
      ASSERT_EQ(full.size(), 1u);
      ASSERT_EQ(full[0].color.size(), 16u);
      for (unsigned k = 0; k < 3; k++)
      {
         // Compares red, green and blue of the first and fourth corner; the alpha is left out.
         EXPECT_NEAR(full[0].color[k], c.corner1[k] / 255.0f, 1e-5);
         EXPECT_NEAR(full[0].color[12 + k], c.corner4[k] / 255.0f, 1e-5);
      }
   }
   settings->uints.xmb_menu_color_theme = 10;
   // A pipeline setting makes no difference to the plain theme: with 2 there is still neither a
   // fill nor a pipeline.
   for (unsigned pipeline : {0u, 2u})
   {
      settings->uints.menu_shader_pipeline = pipeline;
      frame();
      EXPECT_TRUE(full_screen_draws().empty()) << pipeline;
      EXPECT_TRUE(pipelines.empty()) << pipeline;
   }
   // A wallpaper is drawn over the plain theme, in white.
   settings->uints.menu_shader_pipeline = 0;
   xmb->wallpaper_texture = 77;
   frame();
   std::vector<drawn> full = full_screen_draws();
   ASSERT_EQ(full.size(), 1u);
   EXPECT_EQ(full[0].texture, 77u);
   EXPECT_FLOAT_EQ(full[0].color[0], 1.0f);
   xmb->wallpaper_texture = 0;
}

TEST_F(xmb_frame_test, the_shader_pipeline_setting_picks_the_pipeline)
{
   struct
   {
      unsigned setting;
      // Settings 1 to 6 have a pipeline each. 7 and 99 are out of range and get the same one as 1,
      // while 0, checked after the loop, draws none.
      unsigned id;
   } cases[] = {{1, 23}, {2, 24}, {3, 22}, {4, 21}, {5, 20}, {6, 19}, {7, 23}, {99, 23}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.setting);
      settings->uints.menu_shader_pipeline = c.setting;
      frame();
      EXPECT_EQ(pipelines, std::vector<unsigned>{c.id});
      std::vector<drawn> full = full_screen_draws();
      ASSERT_EQ(full.size(), 2u) << "the gradient, then the pipeline";
      EXPECT_EQ(full[1].pipeline_id, c.id);
      EXPECT_NE(full[1].texture, 0u) << "the pipelines draw with the white texture";
   }
   settings->uints.menu_shader_pipeline = 0;
   frame();
   EXPECT_TRUE(pipelines.empty());
}

TEST_F(xmb_frame_test, the_message_box_is_as_wide_as_its_longest_line_by_characters)
{
   // Ten pixels a byte: the width of the line chosen tells which it was.
   struct
   {
      // The three umlauts are 3 characters in 6 bytes. They win against "ab", giving 60 pixels,
      // but lose against "abcde", giving 50; a choice by bytes would give 60 there. In the last
      // case the lines tie and either gives 30.
      const char *message;
      const char *longest;
   } cases[] = {{"ab\n\xc3\x84\xc3\x96\xc3\x9c", "\xc3\x84\xc3\x96\xc3\x9c"},
                {"abcde\n\xc3\x84\xc3\x96\xc3\x9c", "abcde"},
                {"abc\nxyz", "abc"}};
   float line_height = 1.2f * font.size;
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.message);
      menu_driver_xmb.render_messagebox(xmb, c.message);
      frame();
      float width = 10.0f * strlen(c.longest);
      // The box is drawn last, so its two lines are the last two texts of the frame.
      const text *first = &texts[texts.size() - 2];
      const text *second = &texts[texts.size() - 1];
      // The longest line is centred and the other starts at the same x. For 60 pixels that is 960
      // - 30 = 930.
      EXPECT_FLOAT_EQ(first->x, screen_w / 2.0f - width / 2.0f);
      EXPECT_FLOAT_EQ(second->x, first->x);
      EXPECT_EQ(first->color, 0x444444FFu);
      // Half a line above the middle for two lines: 540 - 12 = 528. The lines then stand at 528 +
      // 18 = 546 and, 24 further down, at 570.
      int y0 = (int)(screen_h / 2.0f - line_height / 2.0f);
      EXPECT_NEAR(first->y, y0 + 0.75f * line_height, 0.01);
      EXPECT_NEAR(second->y, y0 + 1.75f * line_height, 0.01);
      EXPECT_EQ(full_screen_draws().size(), 2u) << "the background and the shade";
      // Shown once: the next frame has no box.
      frame();
      EXPECT_EQ(full_screen_draws().size(), 1u);
   }
}

TEST_F(xmb_frame_test, the_keyboard_box_stands_at_a_quarter_and_masks_a_secret)
{
   struct
   {
      const char *setting;
      const char *shown;
   } cases[] = {{"netplay_password", "***"}, {"netplay_nickname", "abc"}};
   float line_height = 1.2f * font.size;
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.setting);
      // Zeroed so that the members not set here are null or 0.
      struct menu_line_input_request request = {};
      request.title = "Enter";
      request.setting = c.setting;
      ASSERT_TRUE(menu_line_input_start(&request));
      // Typed one character at a time into the open line, as the keyboard would do.
      for (char ch : std::string("abc"))
         input_keyboard_line_append(menu_line_input_get_ptr()->line, (uint32_t)ch);
      frame();
      const text *title = find_text("Enter");
      const text *typed = find_text(c.shown);
      ASSERT_NE(title, nullptr);
      ASSERT_NE(typed, nullptr);
      // The other form must be absent: the plain text for the password, the stars for the
      // nickname. The std::string makes this a comparison of contents and not of pointers.
      EXPECT_EQ(find_text(c.shown == std::string("abc") ? "***" : "abc"), nullptr);
      // A quarter of 1080 less half a line is 270 - 12 = 258, which puts the title at 276.
      int y0 = (int)(screen_h / 4.0f - line_height / 2.0f);
      EXPECT_NEAR(title->y, y0 + 0.75f * line_height, 0.01);
      EXPECT_FLOAT_EQ(title->x, screen_w / 2.0f - 25.0f) << "\"Enter\" is the longer line";
      EXPECT_FALSE(icon_draws(XMB_TEXTURE_KEY_HOVER).empty()) << "the keyboard with its selected key";
      // Closed before the next case opens its own line.
      menu_line_input_close();
   }
}
} // namespace
