/*
 * Loads picture files through the task queue and checks what reaches the completion callback, with
 * the queue in its main-thread form and in its threaded form. load() starts a queue, pushes one
 * file, pumps until image_done has filled the image_result behind current, and shuts the queue
 * down again. Good pictures are compared with a direct decode of the same file; bad ones must
 * still call back, with no image and a fixed error text.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "kelora-common/formats/image.h"
#include "kelora-common/formats/png/kpng.h"
#include "tasks/task_image.h"
#include "tests/support/test_support.h"
#include "tests/tasks/task_test_support.h"

namespace
{

struct image_result
{
   bool called = false;
   DWORD thread = 0;
   texture_image *image = nullptr;
   std::string error;
};

// Points at the local result of the load() in progress, so loads can't overlap.
image_result *current;

void image_done(struct task_record *, void *task_data, void *, const char *error)
{
   current->called = true;
   current->thread = GetCurrentThreadId();
   // The callback takes the image over, so the test has to free both the pixels and the struct.
   current->image = (texture_image *)task_data;
   current->error = error ? error : "";
}

void no_messages(struct task_record *, const char *, unsigned, unsigned, bool)
{
}

image_result load(const std::string &path, bool threaded)
{
   image_result result;
   current = &result;
   task_queue_init(threaded, no_messages);
   EXPECT_TRUE(task_push_image_load(path.c_str(), image_done));
   EXPECT_TRUE(run_queue_until([&] { return result.called; })) << path;
   task_queue_deinit();
   return result;
}

std::string fixture(const std::string &name)
{
   return std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/images/" + name;
}

} // namespace

TEST(task_image, pictures_of_each_type_arrive_on_the_main_thread)
{
   const char *files[] = {"basn6a08.png", "ibasn2c08.png", "jpeg_baseline420.jpg", "bmp_im_24.bmp",
                          "tga_im_32_rle.tga"};
   for (bool threaded : {false, true})
      for (const char *name : files)
      {
         SCOPED_TRACE(name);
         texture_image direct = {};
         ASSERT_TRUE(image_texture_load(&direct, fixture(name).c_str()));

         image_result r = load(fixture(name), threaded);
         ASSERT_TRUE(r.called);
         EXPECT_EQ(r.thread, GetCurrentThreadId());
         ASSERT_NE(r.image, nullptr) << r.error;
         EXPECT_EQ(r.error, "");
         // These two must hold before the memcmp, which takes its length from the direct decode at
         // 4 bytes a pixel.
         ASSERT_EQ(r.image->width, direct.width);
         ASSERT_EQ(r.image->height, direct.height);
         EXPECT_FALSE(r.image->supports_rgba);
         EXPECT_EQ(memcmp(r.image->pixels, direct.pixels, direct.width * direct.height * 4), 0);
         free(r.image->pixels);
         free(r.image);
         free(direct.pixels);
      }
}

TEST(task_image, missing_and_broken_pictures_finish_with_errors)
{
   test_scratch_dir dir;
   std::string png = test_read_file(fixture("basn2c08.png"));
   // Keeps size() - 20 from wrapping and gives the loop bytes to destroy: at 101 bytes it would
   // overwrite 70 to 80.
   ASSERT_GT(png.size(), 100u);
   // A valid start whose image data is destroyed: decoding fails after it
   // has begun.
   std::string broken = png;
   for (size_t i = 70; i < broken.size() - 20; i++)
      broken[i] = (char)(i * 37);
   ASSERT_TRUE(test_write_file(dir.file("broken.png"), broken));
   ASSERT_TRUE(test_write_file(dir.file("broken.jpg"), "\xFF\xD8\xFF\xC0junk"));
   ASSERT_TRUE(test_write_file(dir.file("notpng.png"), "plain text"));

   struct
   {
      std::string path;
      std::string error;
   } cases[] = {
      {dir.file("missing.png"), "Task canceled."},
      {dir.file("notpng.png"), "Task canceled."},
      {dir.file("broken.png"), "Failed to decode the picture."},
      {dir.file("broken.jpg"), "Failed to decode the picture."},
   };
   for (bool threaded : {false, true})
      for (const auto &c : cases)
      {
         image_result r = load(c.path, threaded);
         EXPECT_TRUE(r.called) << c.path;
         EXPECT_EQ(r.image, nullptr) << c.path;
         EXPECT_EQ(r.error, c.error) << c.path;
      }
   // Unlike missing.png, which is accepted and fails later in its task, this name is turned down
   // by the push itself.
   EXPECT_FALSE(task_push_image_load(dir.file("notes.txt").c_str(), image_done));
}
