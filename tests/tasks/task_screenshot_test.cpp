#include "tasks/task_screenshot.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <regex>
#include <string>
#include <vector>

#include "command_line.h"
#include "config/configuration.h"
#include "core/core.h"
#include "content/content_history.h"
#include "gfx/video_front.h"
#include "gfx/video_driver.h"
#include "gfx/video_front_state.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/queues/task_queue.h"
#include "content/playlist.h"
#include "run/paths.h"
#include "runloop.h"
#include "runloop_check_state.h"
#include "tests/support/test_support.h"
#include "tests/tasks/task_test_support.h"

namespace
{

bool exists(const std::string &path)
{
   return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> files_in(const std::string &dir)
{
   std::vector<std::string> names;
   WIN32_FIND_DATAA found;
   HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
   if (h == INVALID_HANDLE_VALUE)
      return names;
   do
      if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, ".."))
         names.push_back(found.cFileName);
   while (FindNextFileA(h, &found));
   FindClose(h);
   return names;
}

// The picture of a PNG file as ARGB8888 words, top row first.
std::vector<uint32_t> decode(const std::string &path, unsigned *w, unsigned *h)
{
   texture_image image = {};
   if (!image_texture_load(&image, path.c_str()))
      return {};
   *w = image.width;
   *h = image.height;
   std::vector<uint32_t> pixels(image.pixels, image.pixels + image.width * image.height);
   free(image.pixels);
   return pixels;
}

void no_messages(struct task_record *, const char *, unsigned, unsigned, bool)
{
}

// A 7x5 picture with a different colour in every pixel, in both of the
// core's usual formats, with rows padded past the width.
struct core_frame
{
   enum kelo_pixel_format format;
   unsigned width = 7, height = 5;
   size_t pitch;
   std::vector<uint8_t> bytes;
   std::vector<uint32_t> expected; // ARGB8888 as the PNG must hold it

   explicit core_frame(enum kelo_pixel_format f, unsigned w = 7, unsigned h = 5) : format(f), width(w), height(h)
   {
      size_t bpp = f == KELO_PIXEL_FORMAT_XRGB8888 ? 4 : 2;
      pitch = width * bpp + 6 * bpp;
      bytes.assign(pitch * height, 0xEE);
      for (unsigned y = 0; y < height; y++)
         for (unsigned x = 0; x < width; x++)
         {
            unsigned r = x * 36 % 256, g = y * 60 % 256, b = (x * 7 + y * 13) * 5 % 256;
            uint8_t *p = bytes.data() + y * pitch + x * bpp;
            if (bpp == 4)
            {
               uint32_t v = 0x5A000000u | r << 16 | g << 8 | b;
               memcpy(p, &v, 4);
               expected.push_back(0xFF000000u | r << 16 | g << 8 | b);
            }
            else
            {
               uint16_t v = (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
               memcpy(p, &v, 2);
               unsigned r5 = r >> 3, g6 = g >> 2, b5 = b >> 3;
               expected.push_back(0xFF000000u | (r5 << 3 | r5 >> 2) << 16 | (g6 << 2 | g6 >> 4) << 8 |
                                  (b5 << 3 | b5 >> 2));
            }
         }
   }
   void cache() const
   {
      video_driver_set_pixel_format(format);
      video_driver_cached_frame_set(bytes.data(), width, height, pitch);
   }
};

struct screenshot_test : ::testing::Test
{
   void SetUp() override
   {
      config_settings_alloc();
      settings = config_get_ptr();
      settings->bools.video_gpu_screenshot = true;
      settings->bools.history_list_enable = true;
      settings->bools.auto_screenshot_filename = false;
      settings->bools.screenshots_in_content_dir = false;
      settings->uints.content_history_size = 100;
      settings->paths.screenshot_directory[0] = '\0';
      strlcpy(settings->paths.content_history_path, dir.file("history.lpl").c_str(), 4096);
      strlcpy(settings->paths.content_favorites_path, dir.file("favorites.lpl").c_str(), 4096);
      strlcpy(settings->paths.content_music_history_path, dir.file("music.lpl").c_str(), 4096);
      strlcpy(settings->paths.content_runtime_path, dir.file("runtime.lpl").c_str(), 4096);
      strlcpy(settings->paths.content_image_history_path, dir.file("images.lpl").c_str(), 4096);
      ASSERT_TRUE(content_history_init());
      runloop_msg_queue_init();
      CreateDirectoryA(dir.file("content").c_str(), NULL);
      frame.cache();
   }
   void TearDown() override
   {
      content_history_deinit();
      runloop_msg_queue_deinit();
      video_driver_cached_frame_set(NULL, 0, 0, 0);
      runloop_system_info_ptr()->info.core_name = NULL;
   }

   void expect_picture(const std::string &path, const core_frame &f)
   {
      unsigned w = 0, h = 0;
      std::vector<uint32_t> pixels = decode(path, &w, &h);
      ASSERT_EQ(w, f.width) << path;
      ASSERT_EQ(h, f.height);
      for (size_t i = 0; i < pixels.size(); i++)
         ASSERT_EQ(pixels[i], f.expected[i]) << "pixel " << i % w << "," << i / w;
   }

   unsigned history_size()
   {
      return content_history_get(CONTENT_HISTORY_IMAGES)->size;
   }

   test_scratch_dir dir;
   struct settings *settings = nullptr;
   core_frame frame{KELO_PIXEL_FORMAT_XRGB8888};
};

// Where each kind of request writes its file (no thread: the file is
// there when the call returns), and that nothing else is left beside it.
TEST_F(screenshot_test, files_are_named_by_the_rules)
{
   struct
   {
      const char *label;
      const char *screenshot_directory; // under the scratch folder; NULL: empty
      bool in_content_dir, auto_name, silence, fullpath;
      const char *name_base; // under the scratch folder
      const char *core_name;
      const char *expected; // regular expression under the scratch folder
      bool history;
   } cases[] = {
      {"content folder when no directory", NULL, false, false, false, false, "content\\game.sfc", NULL,
       "content\\\\game\\.sfc\\.png", true},
      {"the directory, made when missing", "shots", false, false, false, false, "content\\game.sfc", NULL,
       "shots\\\\game\\.sfc\\.png", true},
      {"content folder asked for", "shots", true, false, false, false, "content\\game.sfc", NULL,
       "content\\\\game\\.sfc\\.png", true},
      {"dated name", "shots", false, true, false, false, "content\\game", NULL, "shots\\\\game-\\d{6}-\\d{6}\\.png",
       true},
      {"dated core name without content", "shots", false, true, false, false, NULL, "TestCore",
       "shots\\\\TestCore-\\d{6}-\\d{6}\\.png", true},
      {"dated program name without core name", "shots", false, true, false, false, NULL, NULL,
       "shots\\\\Vantoro-\\d{6}-\\d{6}\\.png", true},
      {"save-state thumbnail", "shots", false, true, true, false, "content\\game.state1", NULL,
       "content\\\\game\\.state1\\.png", false},
      {"full path", "shots", false, true, false, true, "content\\shot.png", NULL, "content\\\\shot\\.png", true},
   };
   unsigned entries = 0;
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.label);
      test_scratch_dir scratch;
      CreateDirectoryA(scratch.file("content").c_str(), NULL);
      strlcpy(settings->paths.screenshot_directory,
              c.screenshot_directory ? scratch.file(c.screenshot_directory).c_str() : "", 4096);
      settings->bools.screenshots_in_content_dir = c.in_content_dir;
      settings->bools.auto_screenshot_filename = c.auto_name;
      runloop_system_info_ptr()->info.core_name = c.core_name;
      std::string base = c.name_base ? scratch.file(c.name_base) : "";
      ASSERT_TRUE(screenshot_dump_with_options(base.c_str(), c.silence, false, false, false, c.fullpath, false));

      std::string dir_part = std::string(c.expected).substr(0, std::string(c.expected).find("\\\\"));
      std::vector<std::string> names = files_in(scratch.file(dir_part));
      ASSERT_EQ(names.size(), 1u) << "only the picture, no temporary file";
      std::string written = scratch.file(dir_part + "\\" + names[0]);
      std::string pattern =
         std::regex_replace(scratch.path, std::regex(R"([\\.^$|()\[\]{}*+?])"), R"(\$&)") + "\\\\" + c.expected;
      EXPECT_TRUE(std::regex_match(written, std::regex(pattern))) << written;
      expect_picture(written, frame);
      entries += c.history;
      ASSERT_EQ(history_size(), entries);
      if (c.history)
      {
         const playlist_entry &e = content_history_get(CONTENT_HISTORY_IMAGES)->entries[0];
         EXPECT_EQ(std::string(e.path), written);
         EXPECT_STREQ(e.core_path, "builtin");
         EXPECT_STREQ(e.core_name, "imageviewer");
         EXPECT_EQ(e.label, nullptr);
      }
   }
   // The pushes were saved.
   EXPECT_TRUE(exists(dir.file("images.lpl")));

   // Nowhere to write: no directory and no name.
   settings->paths.screenshot_directory[0] = '\0';
   EXPECT_FALSE(screenshot_dump_with_options("", false, false, false, false, false, false));
}

// Both pixel formats of the cached frame come out top row first, exactly.
TEST_F(screenshot_test, cached_frames_are_written_pixel_for_pixel)
{
   for (auto format : {KELO_PIXEL_FORMAT_XRGB8888, KELO_PIXEL_FORMAT_RGB565})
   {
      core_frame f(format);
      f.cache();
      std::string path = dir.file(format == KELO_PIXEL_FORMAT_XRGB8888 ? "xrgb.png" : "rgb565.png");
      ASSERT_TRUE(take_screenshot(path.c_str(), false, false, true, false));
      expect_picture(path, f);
   }
}

// Files for the outside check (pngcheck and PIL's decoder, run by
// check_screenshots.sh): each picture beside its expected RGB bytes.
TEST_F(screenshot_test, reference_files_for_outside_tools)
{
   std::string out = std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/screenshots";
   CreateDirectoryA((std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures").c_str(), NULL);
   CreateDirectoryA(out.c_str(), NULL);
   for (auto format : {KELO_PIXEL_FORMAT_XRGB8888, KELO_PIXEL_FORMAT_RGB565})
      for (unsigned w : {7u, 33u})
      {
         core_frame f(format, w, w == 7 ? 5 : 17);
         f.cache();
         std::string name =
            out + (format == KELO_PIXEL_FORMAT_XRGB8888 ? "/shot_xrgb8888_" : "/shot_rgb565_") + std::to_string(w);
         ASSERT_TRUE(take_screenshot((name + ".png").c_str(), false, false, true, false));
         std::string rgb;
         for (uint32_t p : f.expected)
            rgb += std::string({(char)(p >> 16), (char)(p >> 8), (char)p});
         ASSERT_TRUE(test_write_file(name + ".rgb", rgb));
      }
}

// A failed write leaves neither a partial file nor a temporary one, keeps
// an older picture of the same name, adds nothing to the history and, on
// the task, shows the failure on screen.
TEST_F(screenshot_test, a_failed_write_leaves_no_file_and_keeps_the_old_one)
{
   std::string path = dir.file("content\\shot.png");
   ASSERT_TRUE(test_write_file(path, "older picture"));
   // A folder in the temporary file's place makes the encoder's open fail.
   ASSERT_TRUE(CreateDirectoryA((path + ".tmp").c_str(), NULL));
   EXPECT_FALSE(take_screenshot(path.c_str(), false, false, true, false));
   EXPECT_EQ(test_read_file(path), "older picture");

   task_queue_init(false, no_messages);
   EXPECT_TRUE(take_screenshot(path.c_str(), false, false, true, true));
   task_queue_wait(NULL, NULL);
   task_queue_deinit();
   EXPECT_EQ(test_read_file(path), "older picture");
   EXPECT_EQ(history_size(), 0u);
   const char *msg = runloop_msg_queue_pull();
   EXPECT_STREQ(msg, "Failed to take screenshot.");

   // Nothing to take: the hardware-frame marker, an empty frame.
   video_driver_cached_frame_set(VIDEO_HW_FRAME_MARKER, 7, 5, 0);
   EXPECT_FALSE(take_screenshot(dir.file("hw.png").c_str(), false, false, true, false));
   video_driver_cached_frame_set(frame.bytes.data(), 0, 0, frame.pitch);
   EXPECT_FALSE(take_screenshot(dir.file("empty.png").c_str(), false, false, true, false));
   EXPECT_FALSE(exists(dir.file("hw.png")));
   EXPECT_FALSE(exists(dir.file("empty.png")));
}

// On the worker thread the task works on its own copy of the frame: the
// core overwrites its buffer as soon as the request returns. The history
// entry arrives with the callback; a second blocking request while the
// first waits is dropped.
TEST_F(screenshot_test, the_task_keeps_its_own_copy_and_a_second_request_is_dropped)
{
   for (bool threaded : {false, true})
   {
      SCOPED_TRACE(threaded ? "worker thread" : "main thread");
      content_history_init();
      std::string first = dir.file(threaded ? "first_t.png" : "first.png");
      std::string second = dir.file(threaded ? "second_t.png" : "second.png");
      core_frame f(KELO_PIXEL_FORMAT_RGB565);
      f.cache();
      // The queue's form starts before the pushes; the main-thread form only
      // runs a task at the next check, so the second push meets the first.
      task_queue_init(false, no_messages);
      ASSERT_TRUE(take_screenshot(first.c_str(), false, false, true, true));
      std::vector<uint8_t> original = f.bytes;
      std::fill(f.bytes.begin(), f.bytes.end(), 0x00);
      EXPECT_FALSE(take_screenshot(second.c_str(), false, false, true, true));
      if (threaded)
         task_queue_init(true, no_messages);
      ASSERT_TRUE(run_queue_until([&] { return history_size() == 1; }));
      task_queue_wait(NULL, NULL);
      task_queue_deinit();
      f.bytes = original;
      expect_picture(first, f);
      EXPECT_FALSE(exists(second));
      EXPECT_EQ(std::string(content_history_get(CONTENT_HISTORY_IMAGES)->entries[0].path), first);
      content_history_deinit();
      DeleteFileA(dir.file("images.lpl").c_str());
   }

   // A silenced task (a thumbnail) and a disabled history add nothing.
   content_history_init();
   task_queue_init(true, no_messages);
   ASSERT_TRUE(take_screenshot(dir.file("thumb").c_str(), true, false, false, true));
   task_queue_wait(NULL, NULL);
   settings->bools.history_list_enable = false;
   ASSERT_TRUE(take_screenshot(dir.file("off.png").c_str(), false, false, true, true));
   task_queue_wait(NULL, NULL);
   task_queue_deinit();
   EXPECT_TRUE(exists(dir.file("thumb.png")));
   EXPECT_TRUE(exists(dir.file("off.png")));
   EXPECT_EQ(history_size(), 0u);
}

// The driver's read-back, bottom row first, as 3 bytes a pixel.
struct viewport_double
{
   static inline unsigned width = 6, height = 4;
   static inline int texture_enable_calls = 0;
   static inline bool read_answer = true;

   static uint32_t colour(unsigned x, unsigned y)
   {
      return 0xFF000000u | (x * 40) << 16 | (y * 60) << 8 | 0x11;
   }

   static void viewport_info(void *, struct video_viewport *vp)
   {
      vp->width = width;
      vp->height = height;
      vp->full_width = width;
      vp->full_height = height;
   }
   static bool read_viewport(void *, uint8_t *buffer, bool)
   {
      if (!read_answer)
         return false;
      for (unsigned row = 0; row < height; row++)
         for (unsigned x = 0; x < width; x++)
         {
            uint32_t c = colour(x, height - 1 - row);
            uint8_t *p = buffer + (row * width + x) * 3;
            p[0] = (uint8_t)c;
            p[1] = (uint8_t)(c >> 8);
            p[2] = (uint8_t)(c >> 16);
         }
      return true;
   }
   static void set_texture_enable(void *, bool enable, bool full_screen)
   {
      EXPECT_FALSE(enable);
      EXPECT_FALSE(full_screen);
      texture_enable_calls++;
   }
   static void poke_interface(void *, const struct video_poke_interface **iface)
   {
      static struct video_poke_interface poke = {};
      poke.set_texture_enable = set_texture_enable;
      *iface = &poke;
   }
};

TEST_F(screenshot_test, the_viewport_read_is_written_top_row_first_and_a_failed_read_takes_the_frame)
{
   strlcpy(settings->arrays.video_driver, "null", sizeof(settings->arrays.video_driver));
   strlcpy(settings->arrays.input_driver, "null", sizeof(settings->arrays.input_driver));
   struct kelo_system_av_info *av = runloop_av_info_ptr();
   av->geometry.base_w = av->geometry.max_w = 7;
   av->geometry.base_h = av->geometry.max_h = 5;
   av->timing.frame_rate = 60.0;
   settings->floats.video_scale = 3.0f;
   settings->floats.video_aspect_ratio = -1.0f;
   settings->uints.aspect_ratio_index = 22;
   bool threaded = false;
   ASSERT_TRUE(init_video(&threaded));
   frame.cache();

   // The null driver reads nothing back: the cached frame is taken.
   std::string null_path = dir.file("null.png");
   ASSERT_TRUE(take_screenshot(null_path.c_str(), false, false, true, false));
   expect_picture(null_path, frame);

   struct video_driver fake = video_null;
   fake.viewport_info = viewport_double::viewport_info;
   fake.read_viewport = viewport_double::read_viewport;
   fake.poke_interface = viewport_double::poke_interface;
   // The front asks a driver for its poke table when the driver starts.
   video_front_state_ptr()->driver = &fake;
   fake.poke_interface(NULL, &video_front_state_ptr()->poke);

   std::string path = dir.file("viewport.png");
   ASSERT_TRUE(take_screenshot(path.c_str(), false, false, true, false));
   EXPECT_EQ(viewport_double::texture_enable_calls, 1);
   unsigned w = 0, h = 0;
   std::vector<uint32_t> pixels = decode(path, &w, &h);
   ASSERT_EQ(w, viewport_double::width);
   ASSERT_EQ(h, viewport_double::height);
   for (unsigned y = 0; y < h; y++)
      for (unsigned x = 0; x < w; x++)
         ASSERT_EQ(pixels[y * w + x], viewport_double::colour(x, y)) << x << "," << y;

   // Without "video_gpu_screenshot" a software core's frame is taken.
   settings->bools.video_gpu_screenshot = false;
   std::string frame_path = dir.file("frame.png");
   ASSERT_TRUE(take_screenshot(frame_path.c_str(), false, false, true, false));
   expect_picture(frame_path, frame);

   settings->bools.video_gpu_screenshot = true;
   viewport_double::read_answer = false;
   std::string fallback = dir.file("fallback.png");
   ASSERT_TRUE(take_screenshot(fallback.c_str(), false, false, true, false));
   expect_picture(fallback, frame);
   viewport_double::read_answer = true;

   video_front_state_ptr()->driver = &video_null;
   video_driver_deinit();
   video_driver_reset_state();
}

// The test core run for 60 frames through the video front with the null
// driver, which reads nothing back: the frame limit's screenshot, and one
// queued after frame 60, show frame 60 exactly, although the core draws
// frame 61 into the same buffer before the task runs. The file also goes
// to the outside check.
TEST(screenshot_core, frame_60_of_the_test_core_through_the_null_driver)
{
   test_scratch_dir dir;
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   struct settings *s = config_get_ptr();
   strlcpy(s->arrays.video_driver, "null", sizeof(s->arrays.video_driver));
   strlcpy(s->arrays.input_driver, "null", sizeof(s->arrays.input_driver));
   s->floats.video_scale = 3.0f;
   s->floats.video_aspect_ratio = -1.0f;
   s->uints.aspect_ratio_index = 22;
   s->bools.video_gpu_screenshot = true;
   s->bools.history_list_enable = false;
   runloop_msg_queue_init();
   std::string core = std::string(VANTORO_TEST_BINARY_DIR) + "/tests/test_core.dll";
   frontend_path_set(FRONTEND_PATH_CORE, core.c_str());
   ASSERT_TRUE(core_start(CORE_TYPE_PLAIN, [] {
      static const char data[4] = {1, 2, 3, 4};
      struct kelo_game_info info = {"Z:\\roms\\game.bin", data, sizeof(data), nullptr};
      return core_load_game(nullptr, &info, 1);
   }));
   bool threaded = false;
   ASSERT_TRUE(init_video(&threaded));
   // As the driver glue does once every driver has started.
   video_driver_set_active(true);
   for (int i = 0; i < 60; i++)
      core_api_table_ptr()->run();

   std::string out = std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/screenshots";
   CreateDirectoryA((std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures").c_str(), NULL);
   CreateDirectoryA(out.c_str(), NULL);
   std::string path = out + "/shot_test_core_frame60.png";
   DeleteFileA(path.c_str());

   // "--max-frames 60 --max-frames-ss --max-frames-ss-path": the frame
   // limit's quit writes the picture at once.
   std::string limit_path = dir.file("limit.png");
   runloop_max_frames = 60;
   command_line_state_ptr()->max_frames_screenshot = true;
   strlcpy(command_line_state_ptr()->max_frames_screenshot_path, limit_path.c_str(), COMMAND_LINE_TEXT_MAX);
   EXPECT_EQ(runloop_check_state(s, false, false, 0.0f), RUNLOOP_STATE_QUIT);
   runloop_max_frames = 0;
   command_line_state_ptr()->max_frames_screenshot = false;
   command_line_state_ptr()->max_frames_screenshot_path[0] = '\0';

   task_queue_init(false, no_messages);
   ASSERT_TRUE(take_screenshot(path.c_str(), false, video_driver_cached_frame_is_hw(), true, true));
   core_api_table_ptr()->run();
   task_queue_wait(NULL, NULL);
   task_queue_deinit();

   // Frame 60 is the core's frame number 59: pixel (x, y) = x, y, 59.
   std::string rgb;
   for (const std::string &p : {limit_path, path})
   {
      SCOPED_TRACE(p);
      unsigned w = 0, h = 0;
      std::vector<uint32_t> pixels = decode(p, &w, &h);
      ASSERT_EQ(w, 320u);
      ASSERT_EQ(h, 240u);
      rgb.clear();
      for (unsigned y = 0; y < h; y++)
         for (unsigned x = 0; x < w; x++)
         {
            uint32_t want = 0xFF000000u | (x & 255) << 16 | (y & 255) << 8 | 59;
            ASSERT_EQ(pixels[y * w + x], want) << x << "," << y;
            rgb += std::string({(char)(x & 255), (char)(y & 255), (char)59});
         }
   }
   ASSERT_TRUE(test_write_file(out + "/shot_test_core_frame60.rgb", rgb));

   video_driver_deinit();
   video_driver_reset_state();
   core_stop(NULL);
   runloop_msg_queue_deinit();
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
}

} // namespace
