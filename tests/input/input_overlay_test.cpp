/*
 * Loads overlay descriptions from scratch files and checks what reaches the video side, the core's
 * input queries, the key callback and the LED driver. A test writes a config text, load() starts
 * the load and waits for the task queue, and a recording fake stands in for the video driver's
 * overlay functions. Fingers go into input_test.pointers, and one input poll per frame turns them
 * into state that input_state() and the overlay's own queries read back. The record, the settings
 * and the overlay are shared between tests, so SetUp resets the record and TearDown stops the
 * overlay before the task queue and the input.
 */
#include "input/input_overlay.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/configuration_binds.h"
#include "input/input_front.h"
#include "input/input_keyboard.h"
#include "input/led_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "run/run_state.h"
#include "tests/input/input_test_driver.h"
#include "tests/support/test_support.h"

namespace
{
// The video driver's side, as a record of what it was told.
struct fake_video
{
   // Counts load calls: 0 after a failed file shows that nothing was handed to the video side, and
   // 2 after a switch that the new overlay was loaded too.
   unsigned loads = 0;
   unsigned count = 0; // pictures of the last load
   std::vector<uint32_t> first_pixels;
   bool enabled = false;
   bool full_screen = false;
   // Geometry and alpha are keyed by picture index, and the last value written wins.
   std::map<unsigned, std::vector<float>> geom;
   std::map<unsigned, float> alpha;
} video;

void fake_enable(void *, bool state)
{
   video.enabled = state;
}

bool fake_load(void *, const struct texture_image *images, unsigned count)
{
   video.loads++;
   video.count = count;
   video.first_pixels.clear();
   for (unsigned i = 0; i < count; i++)
      video.first_pixels.push_back(images[i].pixels ? images[i].pixels[0] : 0);
   // Placement belongs to the pictures of one load, so values from the previous overlay must not
   // satisfy a check on the new one.
   video.geom.clear();
   video.alpha.clear();
   return true;
}

void fake_vertex_geom(void *, unsigned index, float x, float y, float w, float h)
{
   video.geom[index] = {x, y, w, h};
}

void fake_full_screen(void *, bool enable)
{
   video.full_screen = enable;
}

void fake_set_alpha(void *, unsigned index, float alpha)
{
   video.alpha[index] = alpha;
}

// tex_geom stays NULL, so placement can be observed only through vertex_geom.
const struct video_overlay_interface fake_iface = {
   .enable = fake_enable,
   .load = fake_load,
   .tex_geom = NULL,
   .vertex_geom = fake_vertex_geom,
   .full_screen = fake_full_screen,
   .set_alpha = fake_set_alpha,
};

// Passed to input_overlay_init as its way to find the video driver. The fake functions ignore the
// data pointer and write to the global record directly.
bool fake_get(const struct video_overlay_interface **iface, void **data)
{
   *iface = &fake_iface;
   *data = &video;
   return true;
}

// An uncompressed 32-bit TGA of one colour (0xAARRGGBB).
std::string tga(unsigned width, unsigned height, uint32_t argb)
{
   // The TGA header is 18 bytes. Those left at zero mean no id field, no colour map and an origin
   // of 0/0.
   std::string bytes(18, '\0');
   bytes[2] = 2;
   // Sizes are 16 bits with the low byte first: a width of 200 becomes 200, 0.
   bytes[12] = (char)(width & 0xFF);
   bytes[13] = (char)(width >> 8);
   bytes[14] = (char)(height & 0xFF);
   bytes[15] = (char)(height >> 8);
   bytes[16] = 32;
   // Eight alpha bits in the low nibble, and the bit that puts the first row at the top.
   bytes[17] = 0x28;
   for (unsigned i = 0; i < width * height; i++)
   {
      // Pixels are stored as blue, green, red, alpha: 0xFF102030 is written as 30 20 10 FF.
      bytes += (char)(argb & 0xFF);
      bytes += (char)((argb >> 8) & 0xFF);
      bytes += (char)((argb >> 16) & 0xFF);
      bytes += (char)(argb >> 24);
   }
   return bytes;
}

class input_overlay_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      input_test_start();
      // The failure tests search the log for messages, so logging is forced on and the previous
      // setting kept for TearDown.
      verbose = *log_verbosity_flag();
      *log_verbosity_flag() = true;
      s = config_get_ptr();
      s->bools.input_overlay_enable = true;
      s->floats.input_overlay_opacity = 0.5f;
      s->floats.input_overlay_scale = 1.0f;
      task_queue_init(false, nullptr);
      video = fake_video();
      // The LED test hides pictures through this table, so its 32 entries return to the default
      // before each test.
      for (int i = 0; i < 32; i++)
         input_overlay_set_visibility(i, OVERLAY_VISIBILITY_DEFAULT);
   }
   void TearDown() override
   {
      // The overlay goes first, while the task queue and the input state it works with still
      // exist.
      input_overlay_deinit();
      task_queue_deinit();
      input_test_stop();
      *log_verbosity_flag() = verbose;
   }

   // Loads the file text to its end; true when a runtime came of it.
   bool load(const std::string &text, std::string *log = nullptr)
   {
      // The config sits in the scratch directory beside the pictures, which is why the texts can
      // name them without a path.
      std::string path = dir.file("pad.cfg");
      EXPECT_TRUE(test_write_file(path, text));
      strlcpy(s->paths.input_overlay, path.c_str(), sizeof(s->paths.input_overlay));
      // Capturing starts before the load is queued and ends after the wait, so messages from both
      // the start and the task are caught.
      test_stderr_capture capture(dir.file("stderr.txt"));
      input_overlay_init(s, false, fake_get);
      // input_overlay_init only queues the load. Without this wait the check below would ask for
      // an overlay that is not there yet.
      task_queue_wait(nullptr, nullptr);
      std::string logged = capture.finish();
      if (log)
         *log = logged;
      return input_overlay_is_alive();
   }

   // The finger stays down over later frames until release_all(). Pressing the same finger again
   // moves it without a lift in between.
   void press(unsigned finger, int16_t x, int16_t y)
   {
      input_test.pointers[finger] = {true, x, y};
   }

   // Only the pressed flag is cleared. The change reaches the overlay with the next frame().
   void release_all()
   {
      for (auto &p : input_test.pointers)
         p.pressed = false;
   }

   // One frame: the input poll, which polls the overlay.
   void frame()
   {
      input_driver_poll();
   }

   int16_t pad(unsigned id)
   {
      return input_state(0, INPUT_DEVICE_JOYPAD, 0, id);
   }

   test_scratch_dir dir;
   struct settings *s = NULL;
   bool verbose = false;
};

// Every key event the core callback receives, down and up, in order of arrival.
std::vector<std::pair<bool, unsigned>> core_keys;

void KELO_CALLCONV core_key(bool down, unsigned code, uint32_t, uint16_t)
{
   core_keys.push_back({down, code});
}

// Two normalized overlays without pictures: buttons, a stick, a key and a
// switch to the other.
const char *const two_overlays = "overlays = 2\n"
                                 "overlay0_normalized = true\n"
                                 "overlay0_name = \"first\"\n"
                                 "overlay0_descs = 5\n"
                                 "overlay0_desc0 = \"a|b,0.5,0.5,rect,0.1,0.1\"\n"
                                 "overlay0_desc1 = \"start,0.2,0.2,rect,0.05,0.05\"\n"
                                 "overlay0_desc2 = \"analog_left,0.8,0.8,radial,0.1,0.1\"\n"
                                 "overlay0_desc2_saturate_pct = 0.5\n"
                                 "overlay0_desc3 = \"kelok_a,0.2,0.8,rect,0.05,0.05\"\n"
                                 "overlay0_desc4 = \"overlay_next,0.8,0.2,radial,0.05,0.05\"\n"
                                 "overlay0_desc4_next_target = \"second\"\n"
                                 "overlay1_normalized = true\n"
                                 "overlay1_name = \"second\"\n"
                                 "overlay1_descs = 1\n"
                                 "overlay1_desc0 = \"y,0.8,0.2,rect,0.05,0.05\"\n";

// Screen units (0-1) to the pointer's range.
int16_t at(float unit)
{
   // 0 maps to -32767 and 0.5 to 0 once the fraction is cut, so press(0, 0, 0) is the centre of
   // the screen. 0.2 gives about -19660.
   return (int16_t)(unit * 65535.0f - 32767.0f);
}
} // namespace

TEST_F(input_overlay_test, presses_reach_the_core_and_release_with_the_finger)
{
   ASSERT_TRUE(load(two_overlays));
   EXPECT_TRUE(video.enabled);
   EXPECT_EQ(input_overlay_active_index(), 0);

   // The a|b area at the centre presses A and B together.
   press(0, 0, 0);
   frame();
   EXPECT_EQ(pad(BIND_A), 1);
   EXPECT_EQ(pad(BIND_B), 1);
   EXPECT_EQ(pad(BIND_START), 0);
   // The hotkey side must see the overlay's press as well, not just the core's query.
   EXPECT_TRUE(input_keys_pressed_other_sources(BIND_A));
   release_all();
   frame();
   EXPECT_EQ(pad(BIND_A), 0);
   EXPECT_FALSE(input_keys_pressed_other_sources(BIND_A));

   // Outside every area nothing is pressed.
   press(0, at(0.05f), at(0.5f));
   frame();
   for (unsigned id = 0; id < 16; id++)
      EXPECT_EQ(pad(id), 0) << id;

   // Two fingers on two areas press both.
   press(0, 0, 0);
   // Finger 0 is still on the centre area, so the result must combine the areas of both fingers.
   press(1, at(0.2f), at(0.2f));
   frame();
   EXPECT_EQ(pad(BIND_A), 1);
   EXPECT_EQ(pad(BIND_START), 1);
   release_all();
   frame();
   EXPECT_EQ(pad(BIND_START), 0);
}

TEST_F(input_overlay_test, a_key_area_goes_down_and_up_as_a_key)
{
   ASSERT_TRUE(load(two_overlays));
   kelo_keyboard_event_t saved = *runloop_key_event_ptr();
   *runloop_key_event_ptr() = core_key;
   core_keys.clear();
   press(0, at(0.2f), at(0.8f));
   frame();
   // A second frame with the finger still down would show up as another down event if the held key
   // were sent again.
   frame();
   EXPECT_TRUE(input_overlay_key_pressed('a'));
   EXPECT_EQ(input_state(0, INPUT_DEVICE_KEYBOARD, 0, 'a'), 1);
   release_all();
   frame();
   EXPECT_FALSE(input_overlay_key_pressed('a'));
   EXPECT_EQ(input_state(0, INPUT_DEVICE_KEYBOARD, 0, 'a'), 0);
   // One event down while held, one up at the release.
   std::vector<std::pair<bool, unsigned>> want = {{true, 'a'}, {false, 'a'}};
   EXPECT_EQ(core_keys, want);
   *runloop_key_event_ptr() = saved;
}

TEST_F(input_overlay_test, sticks_follow_the_finger_and_clamp_at_their_saturation)
{
   ASSERT_TRUE(load(two_overlays));
   // The stick's centre is 0.8/0.8, its range 0.1 and its saturation 0.5:
   // half the range is full travel, more stays full.
   struct
   {
      float x, y;
      int16_t want_x, want_y;
   } rows[] = {
      {0.8f, 0.8f, 0, 0},      {0.825f, 0.8f, 16383, 0}, {0.85f, 0.8f, 32767, 0},
      {0.89f, 0.8f, 32767, 0}, {0.8f, 0.71f, 0, -32767},
   };
   // At x 0.825 the offset 0.025 is a quarter of the range 0.1; divided by the saturation 0.5 that
   // is half travel, 16383. At 0.85 it reaches exactly 1, and at 0.89 it would be 1.8 and is held
   // at 32767. At y 0.71 the same limit gives -32767.
   for (const auto &row : rows)
   {
      press(0, at(row.x), at(row.y));
      frame();
      // One pointer step is worth about 10 stick units here, because range and saturation magnify
      // it by 20. The tolerance of 40 absorbs the rounding in at().
      EXPECT_NEAR(input_state(0, INPUT_DEVICE_ANALOG, INPUT_ANALOG_LEFT, INPUT_ANALOG_X), row.want_x, 40) << row.x;
      EXPECT_NEAR(input_state(0, INPUT_DEVICE_ANALOG, INPUT_ANALOG_LEFT, INPUT_ANALOG_Y), row.want_y, 40) << row.y;
   }
   release_all();
   frame();
   EXPECT_EQ(input_overlay_analog(0, 0), 0);
}

TEST_F(input_overlay_test, after_a_switch_a_held_finger_presses_nothing_until_lifted)
{
   ASSERT_TRUE(load(two_overlays));
   // The switch area holds "overlay_next": the hotkey check sees it held.
   press(0, at(0.8f), at(0.2f));
   frame();
   EXPECT_TRUE(input_keys_pressed_other_sources(BIND_OVERLAY_NEXT));
   // The frame above only reports the area as held. The switch itself is made by this call, which
   // follows the target "second" named by the held area.
   input_overlay_next(s->floats.input_overlay_opacity);
   EXPECT_EQ(input_overlay_active_index(), 1);
   // One load came from the start and one from the switch.
   EXPECT_EQ(video.loads, 2u);

   // Overlay 1 has Y under the same finger: blocked while it stays.
   frame();
   EXPECT_EQ(pad(BIND_Y), 0);
   // A second frame shows that the block lasts as long as the finger does and not just for the
   // first poll.
   frame();
   EXPECT_EQ(pad(BIND_Y), 0);
   release_all();
   // The overlay has to be polled once with no finger down. Pressing again without this frame
   // would look like the same held finger.
   frame();
   press(0, at(0.8f), at(0.2f));
   frame();
   EXPECT_EQ(pad(BIND_Y), 1);

   // Without a target the next overlay is the following one, wrapping.
   input_overlay_next(s->floats.input_overlay_opacity);
   // Overlay 1 is the last of two, so the one after it is overlay 0.
   EXPECT_EQ(input_overlay_active_index(), 0);
}

TEST_F(input_overlay_test, pictures_are_placed_and_scaled_about_the_centre)
{
   ASSERT_TRUE(test_write_file(dir.file("base.tga"), tga(200, 100, 0xFF102030)));
   ASSERT_TRUE(test_write_file(dir.file("a.tga"), tga(8, 8, 0xFFFF0000)));
   std::string text = "overlays = 1\n"
                      "overlay0_overlay = \"base.tga\"\n"
                      "overlay0_rect = \"0.0,0.0,1.0,1.0\"\n"
                      "overlay0_descs = 2\n"
                      "overlay0_desc0 = \"a,50,25,rect,20,10\"\n"
                      "overlay0_desc0_overlay = \"a.tga\"\n"
                      "overlay0_desc1 = \"b,150,75,radial,20,10\"\n";
   ASSERT_TRUE(load(text));
   // The b area has no picture and takes no index: picture 0 is the base and picture 1 belongs to
   // a.
   ASSERT_EQ(video.count, 2u);
   EXPECT_EQ(video.first_pixels[0], 0xFF102030u);
   EXPECT_EQ(video.first_pixels[1], 0xFFFF0000u);
   // Picture units: x over the width, y over the height.
   std::vector<float> base = {0.0f, 0.0f, 1.0f, 1.0f};
   // The centre is 50/200 and 25/100, so 0.25 both ways, and the half sizes are 20/200 and 10/100,
   // so 0.1. The left and top edges are 0.25 - 0.1 = 0.15, and the full size is 0.2.
   std::vector<float> a = {0.15f, 0.15f, 0.2f, 0.2f};
   for (unsigned i = 0; i < 4; i++)
   {
      EXPECT_NEAR(video.geom[0][i], base[i], 1e-5) << i;
      EXPECT_NEAR(video.geom[1][i], a[i], 1e-5) << i;
   }
   // Pictures start at the opacity from the settings, 0.5 in SetUp.
   EXPECT_FLOAT_EQ(video.alpha[0], 0.5f);
   EXPECT_FLOAT_EQ(video.alpha[1], 0.5f);

   // Half scale keeps the centre: the overlay covers 0.25-0.75.
   input_overlay_set_scale_factor(0.5f);
   std::vector<float> half = {0.25f, 0.25f, 0.5f, 0.5f};
   // Each edge moves halfway towards 0.5: 0.15 becomes 0.5 - 0.35 * 0.5 = 0.325, and the size 0.2
   // becomes 0.1.
   std::vector<float> a_half = {0.325f, 0.325f, 0.1f, 0.1f};
   for (unsigned i = 0; i < 4; i++)
   {
      EXPECT_NEAR(video.geom[0][i], half[i], 1e-5) << i;
      EXPECT_NEAR(video.geom[1][i], a_half[i], 1e-5) << i;
   }
   // The areas moved with their pictures.
   press(0, at(0.375f), at(0.375f));
   frame();
   EXPECT_EQ(pad(BIND_A), 1);
   press(0, at(0.25f), at(0.25f));
   frame();
   EXPECT_EQ(pad(BIND_A), 0);

   input_overlay_set_alpha_mod(0.25f);
   EXPECT_FLOAT_EQ(video.alpha[1], 0.25f);
}

TEST_F(input_overlay_test, bad_files_fail_with_their_message_and_leave_no_overlay)
{
   ASSERT_TRUE(test_write_file(dir.file("base.tga"), tga(4, 4, 0xFF000000)));
   // Promises one descriptor without giving it, so a row adds its own line, and the "no
   // descriptor" row uses the text alone.
   const std::string head = "overlays = 1\noverlay0_normalized = true\noverlay0_descs = 1\n";
   struct
   {
      const char *what;
      std::string text;
      // Each of these must appear somewhere in the log. Rows with two entries check that the
      // caller reports the failure as well as the place where it arose.
      std::vector<std::string> messages;
   } rows[] = {
      {"few tokens",
       head + "overlay0_desc0 = \"a,0.5,0.5,rect,0.1\"\n",
       {"Overlay desc is invalid. Requires at least 6 tokens.", "Failed to load overlay descs for overlay #0."}},
      {"no overlay count", "overlay0_descs = 1\n", {"overlays variable not defined in config."}},
      {"no descriptor count", "overlays = 1\n", {"Failed to read number of descs from config key: overlay0_descs."}},
      {"no descriptor", head, {"Didn't find key: overlay0_desc0."}},
      {"bad hitbox",
       head + "overlay0_desc0 = \"a,0.5,0.5,square,0.1,0.1\"\n",
       {"Hitbox type (square) is invalid. Use \"radial\" or \"rect\"."}},
      {"stick with a rect",
       head + "overlay0_desc0 = \"analog_left,0.5,0.5,rect,0.1,0.1\"\n",
       {"Analog hitbox type must be \"radial\"."}},
      {"pixels without a picture",
       "overlays = 1\noverlay0_descs = 1\noverlay0_desc0 = \"a,5,5,rect,1,1\"\n",
       {"Base overlay is not set and not using normalized coordinates."}},
      {"missing picture",
       head + "overlay0_overlay = \"gone.png\"\noverlay0_desc0 = \"a,0.5,0.5,rect,0.1,0.1\"\n",
       {"Failed to load image: gone.png."}},
      {"missing area picture",
       head + "overlay0_desc0 = \"a,0.5,0.5,rect,0.1,0.1\"\noverlay0_desc0_overlay = \"gone.tga\"\n",
       {"Failed to load image: gone.tga."}},
      {"short rect",
       head + "overlay0_rect = \"0,0,1\"\noverlay0_desc0 = \"a,0.5,0.5,rect,0.1,0.1\"\n",
       {"Failed to split rect \"0,0,1\" into at least four tokens."}},
      {"missing next target",
       head + "overlay0_desc0 = \"overlay_next,0.5,0.5,rect,0.1,0.1\"\noverlay0_desc0_next_target = \"nowhere\"\n",
       {"Couldn't find overlay called: \"nowhere\".", "Failed to resolve next targets."}},
      {"too many overlays", "overlays = 65\n", {"Failed to allocate overlays."}},
      {"too many descriptors",
       "overlays = 1\noverlay0_normalized = true\noverlay0_descs = 1025\n",
       {"Failed to allocate descs."}},
      {"huge overlay count", "overlays = 4294967295\n", {"Failed to allocate overlays."}},
      {"huge descriptor count", "overlays = 1\noverlay0_descs = 4294967295\n", {"Failed to allocate descs."}},
   };
   // Every row overwrites the same pad.cfg. The counts 65, 1025 and 4294967295, the largest 32-bit
   // value, must be refused with a message before anything is loaded.
   for (const auto &row : rows)
   {
      std::string log;
      EXPECT_FALSE(load(row.text, &log)) << row.what;
      // Never reset between rows, so a single load by any bad file would fail this row and those
      // after it.
      EXPECT_EQ(video.loads, 0u) << row.what;
      for (const std::string &message : row.messages)
         EXPECT_NE(log.find(message), std::string::npos) << row.what << ": " << log;
   }
   // The caps themselves still load.
   EXPECT_TRUE(load("overlays = 1\noverlay0_normalized = true\noverlay0_descs = 0\n"));
}

TEST_F(input_overlay_test, a_second_start_while_one_is_queued_adds_none)
{
   std::string path = dir.file("pad.cfg");
   ASSERT_TRUE(test_write_file(path, two_overlays));
   strlcpy(s->paths.input_overlay, path.c_str(), sizeof(s->paths.input_overlay));
   EXPECT_TRUE(input_overlay_init(s, false, fake_get));
   // The first load is still queued, as nothing has run the queue yet. The refused start must not
   // add another, which the load count of 1 confirms after the wait.
   EXPECT_FALSE(input_overlay_init(s, false, fake_get));
   task_queue_wait(nullptr, nullptr);
   EXPECT_TRUE(input_overlay_is_alive());
   EXPECT_EQ(video.loads, 1u);

   // Switched off, nothing loads; a stop switches the video overlay off.
   s->bools.input_overlay_enable = false;
   // The overlay from the first load is still alive here; only the new start is refused, and the
   // stop below takes the old one down.
   EXPECT_FALSE(input_overlay_init(s, false, fake_get));
   input_overlay_deinit();
   EXPECT_FALSE(input_overlay_is_alive());
   EXPECT_FALSE(video.enabled);
   EXPECT_EQ(pad(BIND_A), 0);
}

TEST_F(input_overlay_test, hidden_in_the_menu_the_loaded_overlay_is_dropped)
{
   s->bools.input_overlay_hide_in_menu = true;
   input_driver_menu_visible = true;
   // The file is valid and the wait runs to the end, yet no overlay remains because the menu is
   // showing.
   EXPECT_FALSE(load(two_overlays));
   input_driver_menu_visible = false;
   // The same text now loads, so the drop above came from the menu and not from the file.
   EXPECT_TRUE(load(two_overlays));
}

TEST_F(input_overlay_test, the_led_driver_shows_and_hides_mapped_pictures)
{
   ASSERT_TRUE(test_write_file(dir.file("base.tga"), tga(4, 4, 0xFF000000)));
   ASSERT_TRUE(test_write_file(dir.file("led.tga"), tga(4, 4, 0xFF00FF00)));
   std::string text = "overlays = 1\noverlay0_normalized = true\noverlay0_overlay = \"base.tga\"\n"
                      "overlay0_descs = 2\n"
                      "overlay0_desc0 = \"a,0.5,0.5,rect,0.1,0.1\"\noverlay0_desc0_overlay = \"led.tga\"\n"
                      "overlay0_desc1 = \"b,0.2,0.2,rect,0.1,0.1\"\noverlay0_desc1_overlay = \"led.tga\"\n";
   ASSERT_TRUE(load(text));
   // Picture 0 is the base, 1 belongs to a and 2 to b. The two areas name the same file but each
   // gets a picture of its own.
   ASSERT_EQ(video.count, 3u);

   // Only the exact lowercase name picks the overlay driver.
   struct
   {
      const char *name, *ident;
   } names[] = {{"Overlay", "null"}, {"OVERLAY", "null"}, {"overlay", "Overlay"}, {"", "null"}};
   for (const auto &row : names)
   {
      // An unknown or empty name yields the null driver, never a null pointer, so the ident can be
      // read straight away.
      EXPECT_STREQ(led_driver_init(row.name)->ident, row.ident) << row.name;
      led_driver_free();
   }

   // LED 0 shows picture 2; a map past the table's 32 entries is none.
   s->uints.led_map[0] = 2;
   s->uints.led_map[1] = 40;
   led_driver_init("overlay");
   // Starting the driver hides the mapped picture at once, before any frame, as its LED is off.
   EXPECT_FLOAT_EQ(video.alpha[2], 0.0f);
   EXPECT_EQ(input_overlay_get_visibility(2), OVERLAY_VISIBILITY_HIDDEN);
   // The frame must not bring the overlay's normal opacity back to a hidden picture, while picture
   // 1, which no LED maps, keeps its 0.5.
   frame();
   EXPECT_FLOAT_EQ(video.alpha[2], 0.0f);
   EXPECT_FLOAT_EQ(video.alpha[1], 0.5f);
   led_driver_set_led(0, 1);
   // Showing is checked after a frame, when the picture has the opacity 0.5 again. Hiding, below,
   // must reach the video side without waiting for one.
   frame();
   EXPECT_FLOAT_EQ(video.alpha[2], 0.5f);
   led_driver_set_led(0, 0);
   EXPECT_FLOAT_EQ(video.alpha[2], 0.0f);
   frame();
   EXPECT_FLOAT_EQ(video.alpha[2], 0.0f);

   // LEDs out of range, and the unusable map, change nothing.
   test_stderr_capture capture(dir.file("led.txt"));
   led_driver_set_led(32, 1);
   // LED 1 is itself in range, but its map of 40 points past the visibility table, so there is no
   // picture to change.
   led_driver_set_led(1, 1);
   std::string log = capture.finish();
   EXPECT_NE(log.find("[LED]: invalid led 32"), std::string::npos) << log;
   EXPECT_EQ(input_overlay_get_visibility(40), OVERLAY_VISIBILITY_DEFAULT);
   // 32 is the first index past the table: the write is dropped, and reading it back gives the
   // default.
   input_overlay_set_visibility(32, OVERLAY_VISIBILITY_HIDDEN);
   EXPECT_EQ(input_overlay_get_visibility(32), OVERLAY_VISIBILITY_DEFAULT);
   led_driver_free();
}
