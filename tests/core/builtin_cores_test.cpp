/*
 * Drives the two built-in cores, the dummy core and the image viewer, through their function
 * tables with a front end made of recording callbacks. start() clears the one global record,
 * front, hands over the callbacks and calls init; a test then calls the table as a front end would
 * and reads from front what the core sent. In the viewer tests picture i is i + 1 pixels wide, so
 * the frame width alone tells which picture is shown.
 */
#include "core/builtin_cores.h"

#include "core/core.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace
{
// What the front end saw of a built-in core, through the core API alone.
struct front_double
{
   // Set by a test rather than recorded. start() resets it, so it has to be set after that call.
   bool refuse_xrgb = false;
   unsigned pixel_format = 99;
   bool shutdown = false;
   std::vector<struct kelo_game_geometry> geometries;
   std::vector<std::string> core_log;
   // One bit per joypad button id, set while that button is held.
   uint16_t buttons = 0;
   unsigned width = 0, height = 0;
   size_t pitch = 0;
   // The core's own pointer, not a copy of the pixels, so tests read through it before they run or
   // close the core again.
   const void *frame = nullptr;
};
front_double front;

bool double_environment(unsigned cmd, void *data);

void double_log(enum kelo_log_level, const char *fmt, ...)
{
   // Only the format string is kept and the arguments are dropped, so tests compare messages as
   // they are before formatting, newline included.
   front.core_log.push_back(fmt);
}

// Returns true for the commands it handles and false for the rest, which tells the core that the
// front end does not support them.
bool double_environment(unsigned cmd, void *data)
{
   switch (cmd)
   {
      case KELO_ENVIRONMENT_SET_PIXEL_FORMAT:
         // A refused format leaves pixel_format as it was.
         if (front.refuse_xrgb && *(unsigned *)data == KELO_PIXEL_FORMAT_XRGB8888)
            return false;
         front.pixel_format = *(unsigned *)data;
         return true;
      case KELO_ENVIRONMENT_GET_LOG_INTERFACE:
         ((struct kelo_log_callback *)data)->log = double_log;
         return true;
      case KELO_ENVIRONMENT_SET_GEOMETRY:
         front.geometries.push_back(*(struct kelo_game_geometry *)data);
         return true;
      case KELO_ENVIRONMENT_SHUTDOWN:
         front.shutdown = true;
         return true;
      case KELO_ENVIRONMENT_SET_VARIABLES:
         return true;
   }
   return false;
}

void double_video(const void *data, unsigned width, unsigned height, size_t pitch)
{
   front.frame = data;
   front.width = width;
   front.height = height;
   front.pitch = pitch;
}

// Nothing to fetch here, because double_state reads front.buttons directly.
void double_poll(void)
{
}

int16_t double_state(unsigned port, unsigned device, unsigned index, unsigned id)
{
   // The test id < 16 comes before the shift and keeps it within the 16 bits of buttons. With
   // buttons at 0x0020, id 5 gives 1 and id 4 gives 0.
   return port == 0 && device == KELO_DEVICE_JOYPAD && index == 0 && id < 16 && (front.buttons >> id & 1);
}

void start(struct core_api_table *table)
{
   // The record is cleared first and init comes last, so whatever the core reports during init is
   // kept and finds its callbacks in place.
   front = front_double();
   table->set_environment(double_environment);
   table->set_video_refresh(double_video);
   table->set_input_poll(double_poll);
   table->set_input_state(double_state);
   table->init();
}

TEST(dummy_core, shows_a_grey_rgb565_frame_and_takes_no_content)
{
   struct core_api_table table = {};
   dummy_core_bind(&table);
   start(&table);
   EXPECT_EQ(front.pixel_format, (unsigned)KELO_PIXEL_FORMAT_RGB565);
   EXPECT_EQ(table.api_version(), 1u);
   table.run();
   ASSERT_NE(front.frame, nullptr);
   EXPECT_EQ(front.width, 320u);
   EXPECT_EQ(front.height, 240u);
   EXPECT_EQ(front.pitch, 640u);
   // The pitch of 640 is 320 pixels of 2 bytes, so rows have no padding and this flat index is the
   // last pixel of the last row.
   EXPECT_EQ(((const uint16_t *)front.frame)[320 * 240 - 1], 0x0080);
   struct kelo_system_av_info av = {};
   table.get_system_av_info(&av);
   EXPECT_EQ(av.geometry.max_h, 240u);
   uint32_t aspect_bits;
   // Compares the exact bits of the float: 0x3FAAAAAB is 4/3 in single precision, the ratio of 320
   // to 240.
   memcpy(&aspect_bits, &av.geometry.aspect, sizeof(aspect_bits));
   EXPECT_EQ(aspect_bits, 0x3FAAAAABu);
   EXPECT_FALSE(table.load_game(nullptr));
   EXPECT_EQ(table.serialize_size(), 0u);
   EXPECT_EQ(table.get_memory_data(0), nullptr);
   table.deinit();
}

// An uncompressed 24-bit TGA of width x 1 pixels.
std::string tga(unsigned width)
{
   std::string file(18, '\0');
   file[2] = 2;
   // Only the low byte of the width is written, so width must stay below 256.
   file[12] = (char)width;
   file[14] = 1;
   file[16] = 24;
   file[17] = 0x20;
   // All three colour bytes are equal, so the expected pixel 0x404040 does not depend on the
   // channel order.
   file += std::string(width * 3, '\x40');
   return file;
}

class image_viewer : public ::testing::Test
{
protected:
   // Six pictures p0..p5, picture i being (i + 1) pixels wide.
   void SetUp() override
   {
      for (unsigned i = 0; i < 6; i++)
         ASSERT_TRUE(test_write_file(scratch.file("p" + std::to_string(i) + ".tga"), tga(i + 1)));
      // Its extension is not among those the viewer lists. If it were counted as a picture, the
      // navigation tests would land on the wrong index.
      ASSERT_TRUE(test_write_file(scratch.file("notes.txt"), "not a picture"));
      image_viewer_core_bind(&table);
      start(&table);
   }
   void TearDown() override
   {
      table.deinit();
   }
   bool load(unsigned picture)
   {
      std::string path = scratch.file("p" + std::to_string(picture) + ".tga");
      // Only the path is passed, without data, as the core asks for a full path. The string dies
      // when load returns, so the pointer is good only during load_game.
      struct kelo_game_info info = {path.c_str(), nullptr, 0, nullptr};
      return table.load_game(&info);
   }
   // Presses and releases one button; the picture shown afterwards.
   int press(unsigned id)
   {
      // Held for one frame and released for the next, so the same button pressed again is a new
      // press. Each call therefore uses up two frames.
      front.buttons = (uint16_t)(1u << id);
      table.run();
      front.buttons = 0;
      table.run();
      return (int)front.width - 1;
   }
   test_scratch_dir scratch;
   struct core_api_table table = {};
};

TEST_F(image_viewer, loads_a_picture_and_announces_its_geometry)
{
   struct kelo_system_info info = {};
   table.get_system_info(&info);
   EXPECT_STREQ(info.core_name, "image display");
   EXPECT_STREQ(info.extension_list, "jpg|jpeg|png|bmp|tga");
   EXPECT_TRUE(info.need_fullpath);

   ASSERT_TRUE(load(2));
   EXPECT_EQ(front.pixel_format, (unsigned)KELO_PIXEL_FORMAT_XRGB8888);
   table.run();
   ASSERT_EQ(front.geometries.size(), 1u);
   EXPECT_EQ(front.geometries[0].base_w, 3u);
   EXPECT_EQ(front.geometries[0].max_h, 1u);
   EXPECT_EQ(front.geometries[0].aspect, 0.0f);
   // Three pixels of 4 bytes each.
   EXPECT_EQ(front.pitch, 12u);
   // The mask drops the top byte, which carries no colour in XRGB8888.
   EXPECT_EQ(((const uint32_t *)front.frame)[0] & 0xFFFFFFu, 0x404040u);
   table.run();
   EXPECT_EQ(front.geometries.size(), 1u) << "geometry only after a change";
}

// One button press: the picture loaded before it and the index that must be shown after it.
struct navigation_case
{
   unsigned from;
   unsigned button;
   int shown;
};

TEST_F(image_viewer, navigation_steps_through_the_folder)
{
   const navigation_case cases[] = {
      {3, KELO_DEVICE_ID_JOYPAD_UP, 5}, // 3 + 5 is not below the last index: the last
      {0, KELO_DEVICE_ID_JOYPAD_UP, 5},    {4, KELO_DEVICE_ID_JOYPAD_DOWN, 0}, // 4 - 5 is not above 0: the first
      {1, KELO_DEVICE_ID_JOYPAD_DOWN, 0},  {2, KELO_DEVICE_ID_JOYPAD_RIGHT, 3},
      {5, KELO_DEVICE_ID_JOYPAD_RIGHT, 5},                                     // nothing past the last
      {3, KELO_DEVICE_ID_JOYPAD_LEFT, 2},  {0, KELO_DEVICE_ID_JOYPAD_LEFT, 0}, // nothing before the first
      {4, KELO_DEVICE_ID_JOYPAD_A, 4},
   };
   for (const navigation_case &c : cases)
   {
      // Loading anew in each case keeps it independent of where the previous one ended.
      ASSERT_TRUE(load(c.from));
      EXPECT_EQ(press(c.button), c.shown) << "from " << c.from << " button " << c.button;
      // Reaching either end of the folder must not be taken for a picture that failed to load,
      // which does ask for shutdown.
      EXPECT_FALSE(front.shutdown);
   }
}

TEST_F(image_viewer, the_slideshow_advances_every_120_frames_and_stops_at_the_last)
{
   ASSERT_TRUE(load(3));
   press(KELO_DEVICE_ID_JOYPAD_Y); // frames 0 and 1
   std::vector<int> changes;
   int shown = (int)front.width - 1;
   for (unsigned frame = 2; frame < 600; frame++)
   {
      table.run();
      if ((int)front.width - 1 != shown)
      {
         shown = (int)front.width - 1;
         changes.push_back((int)frame);
      }
   }
   // Pictures 4 and 5 appear at frames 120 and 240. Steps would be due again at 360 and 480, and
   // the loop runs to 599 to show that nothing follows the last picture.
   EXPECT_EQ(changes, (std::vector<int>{120, 240}));
   EXPECT_EQ(shown, 5);
}

TEST_F(image_viewer, a_picture_that_cannot_be_decoded_asks_for_shutdown)
{
   // Six bytes are less than the 18-byte TGA header, so decoding must fail. The file sorts after
   // p5, which makes it the picture one step to the right.
   ASSERT_TRUE(test_write_file(scratch.file("p6.tga"), "broken"));
   ASSERT_TRUE(load(5));
   press(KELO_DEVICE_ID_JOYPAD_RIGHT);
   EXPECT_TRUE(front.shutdown);
}

TEST_F(image_viewer, a_front_end_without_xrgb8888_fails_the_load)
{
   // init has already run in SetUp, so the refusal can only take effect because the viewer asks
   // for the format while loading.
   front.refuse_xrgb = true;
   EXPECT_FALSE(load(1));
   EXPECT_EQ(front.core_log, (std::vector<std::string>{"XRGB8888 is not supported.\n"}));
}
} // namespace
