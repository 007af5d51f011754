/*
 * Loads real plug-in DLLs from a scratch folder and checks the software filter host, then the
 * video front with a filter set. The host tests write an option file beside the plug-ins, create a
 * filter from it, push pixels through and compare the output, the log text or what the plug-in
 * recorded. The front tests set the filter path and the core's maximum size before init_video,
 * then put in a driver double that copies each frame it gets into a global vector. A frame can so
 * be followed from video_driver_frame through the filter to the driver.
 */
#include "gfx/video_filter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "gfx/video_front.h"
#include "gfx/video_front_state.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "run/run_state.h"
#include "tests/gfx/video_test_support.h"

namespace
{

const char *const plugins[] = {"softfilter_scale2x.dll", "softfilter_to_xrgb.dll", "softfilter_zero.dll",
                               "softfilter_old_api.dll", "softfilter_none.dll"};

std::string plugin_path(const std::string &name)
{
   return test_core_library_path("softfilters/" + name);
}

// The worker count the host is expected to choose and log. Windows counts logical processors here,
// and only those of the current processor group.
unsigned processors(void)
{
   SYSTEM_INFO info = {};
   GetSystemInfo(&info);
   return info.dwNumberOfProcessors;
}

// Every test plug-in copied into a scratch folder, beside the option file
// a test writes there.
struct filter_folder
{
   filter_folder()
   {
      for (const char *name : plugins)
         EXPECT_TRUE(CopyFileA(plugin_path(name).c_str(), dir.file(name).c_str(), FALSE)) << name;
   }
   // Writes the option file next to the copied plug-ins, because the host looks for plug-ins in
   // the folder of the option file. A second call would replace the text of the first, as the name
   // is fixed.
   std::string options(const std::string &text)
   {
      std::string path = dir.file("filter.filt");
      EXPECT_TRUE(test_write_file(path, text));
      return path;
   }
   // Tests declare the folder before a plugin_hold or a log capture, so it is destroyed after
   // them. Windows does not delete a DLL that is still loaded.
   test_scratch_dir dir;
};

// Captures stderr into a file of the scratch folder and turns logging on for its own lifetime. The
// destructor turns it off again, so a test that leaves early through an ASSERT does not leave the
// flag set for the next one.
struct logged
{
   explicit logged(const test_scratch_dir &dir) : capture(dir.file("log.txt"))
   {
      *log_verbosity_flag() = true;
   }
   ~logged()
   {
      *log_verbosity_flag() = false;
   }
   // Ends the capture and returns its text. What is logged after this call is not in the returned
   // string, so the calls under test have to come first.
   std::string finish()
   {
      return capture.finish();
   }
   test_stderr_capture capture;
};

// The test's own hold on a plug-in, so that what the plug-in saw can be
// read after the host let it go.
struct plugin_hold
{
   // LoadLibrary counts references per module. The host's load of the same file shares this
   // instance, and the host's release does not unmap it or reset its variables.
   explicit plugin_hold(const std::string &path) : module(LoadLibraryA(path.c_str()))
   {
   }
   ~plugin_hold()
   {
      if (module)
         FreeLibrary(module);
   }
   // Starts with 64 slots as the buffer and its capacity, then cuts the vector to the count the
   // plug-in returns. If the export is not there the result is empty.
   std::vector<DWORD> workers() const
   {
      auto get = (unsigned (*)(DWORD *, unsigned))(void *)GetProcAddress(module, "test_softfilter_workers");
      std::vector<DWORD> ids(64);
      ids.resize(get ? get(ids.data(), (unsigned)ids.size()) : 0);
      return ids;
   }
   // False means either that the thread still runs or that the export was not found, so only a
   // true answer proves both the lookup and the end of the thread.
   bool ended(DWORD id) const
   {
      auto get = (int (*)(DWORD))(void *)GetProcAddress(module, "test_softfilter_thread_ended");
      return get && get(id);
   }
   HMODULE module;
};

} // namespace

// Three usable plug-ins are listed as found before the lookup fails, which shows that the scan
// finishes first and the name is matched afterwards.
TEST(softfilter_host, a_name_no_plugin_has_finds_no_implementation_and_skips_the_others_silently)
{
   filter_folder folder;
   std::string path = folder.options("filter = \"missing\"\n");
   logged log(folder.dir);
   EXPECT_EQ(softfilter_new(path.c_str(), 0, KELO_PIXEL_FORMAT_XRGB8888, 320, 240), nullptr);
   std::string text = log.finish();
   EXPECT_NE(text.find("Could not find implementation.\n"), std::string::npos) << text;
   // The part in brackets is the short ident, the name the option file uses to choose a plug-in.
   EXPECT_NE(text.find("[SoftFilter]: Found plug: Test 2x (scale2x).\n"), std::string::npos) << text;
   EXPECT_NE(text.find("(to_xrgb)"), std::string::npos) << text;
   EXPECT_NE(text.find("(zero)"), std::string::npos) << text;
   // Another version and a library that is no filter: not a word.
   EXPECT_EQ(text.find("(old)"), std::string::npos) << text;
   EXPECT_EQ(text.find("softfilter_none"), std::string::npos) << text;
   EXPECT_EQ(text.find("softfilter_old_api"), std::string::npos) << text;
   // The tag is matched letter for letter, so this string and the host's message have to change
   // together.
   EXPECT_NE(text.find("[SoftFitler]: Failed to create softfilter graph...\n"), std::string::npos) << text;
}

TEST(softfilter_host, refusals_are_logged_and_leave_no_filter)
{
   // Each row gets one step further or fails at another check: no file, no filter key, a plug-in
   // without usable threads, a plug-in passed over in the scan, and two input formats the chosen
   // plug-in does not take.
   const struct
   {
      const char *options; // NULL: no option file
      enum kelo_pixel_format format;
      // Searched as part of the log, so a message may stop short where the host goes on with a
      // path.
      const char *message;
   } cases[] = {
      {NULL, KELO_PIXEL_FORMAT_XRGB8888, "[SoftFilter]: Did not find config: "},
      {"scale = 2\n", KELO_PIXEL_FORMAT_XRGB8888, "Could not find 'filter' array in config.\n"},
      {"filter = \"zero\"\n", KELO_PIXEL_FORMAT_XRGB8888, "Invalid number of threads.\n"},
      {"filter = \"old\"\n", KELO_PIXEL_FORMAT_XRGB8888, "Could not find implementation.\n"},
      {"filter = \"to_xrgb\"\n", KELO_PIXEL_FORMAT_XRGB8888, "Softfilter does not support input format.\n"},
      {"filter = \"scale2x\"\n", KELO_PIXEL_FORMAT_0RGB1555, "Failed to create softfilter graph"},
   };
   for (const auto &c : cases)
   {
      // A new folder for each case keeps the log and the option file of one row out of the next.
      // For the NULL row, absent.filt is a path that nobody has written.
      filter_folder folder;
      std::string path = c.options ? folder.options(c.options) : folder.dir.file("absent.filt");
      logged log(folder.dir);
      EXPECT_EQ(softfilter_new(path.c_str(), 0, c.format, 320, 240), nullptr) << c.message;
      std::string text = log.finish();
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
   }
}

TEST(softfilter_host, a_folder_without_filters_finds_no_plugs)
{
   test_scratch_dir dir;
   // The file is written by hand because filter_folder would bring the plug-ins along. The name
   // and the format are ones that work elsewhere, so only the empty folder can cause the refusal.
   std::string path = dir.file("filter.filt");
   ASSERT_TRUE(test_write_file(path, "filter = \"scale2x\"\n"));
   logged log(dir);
   EXPECT_EQ(softfilter_new(path.c_str(), 0, KELO_PIXEL_FORMAT_RGB565, 320, 240), nullptr);
   std::string text = log.finish();
   EXPECT_NE(text.find("No filter plugs found. Exiting...\n"), std::string::npos) << text;
}

TEST(softfilter_host, rgb565_in_gives_xrgb8888_out_when_that_is_all_the_plugin_offers)
{
   filter_folder folder;
   std::string path = folder.options("filter = \"to_xrgb\"\n");
   struct softfilter *filt = softfilter_new(path.c_str(), 0, KELO_PIXEL_FORMAT_RGB565, 4, 1);
   ASSERT_NE(filt, nullptr);
   EXPECT_EQ(softfilter_get_output_format(filt), KELO_PIXEL_FORMAT_XRGB8888);
   // Pure red, green, blue and white. Full 5-bit and 6-bit channels must widen to a full 8 bits:
   // red 31 in 0xF800 becomes 0xFF, giving 0x00FF0000 with the unused top byte at zero.
   const uint16_t in[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
   uint32_t out[4] = {};
   unsigned w = 0, h = 0;
   // The size is asserted before processing because out has room for exactly four pixels.
   softfilter_get_output_size(filt, &w, &h, 4, 1);
   ASSERT_EQ(w, 4u);
   ASSERT_EQ(h, 1u);
   // Both pitches are in bytes: 16 for the four output pixels and 8 for the four input pixels.
   softfilter_process(filt, out, sizeof(out), in, 4, 1, sizeof(in));
   EXPECT_EQ(out[0], 0x00FF0000u);
   EXPECT_EQ(out[1], 0x0000FF00u);
   EXPECT_EQ(out[2], 0x000000FFu);
   EXPECT_EQ(out[3], 0x00FFFFFFu);
   softfilter_free(filt);
}

TEST(softfilter_host, the_2x_filter_runs_one_worker_per_processor_in_both_formats)
{
   filter_folder folder;
   std::string path = folder.options("filter = \"scale2x\"\n");
   // Taken before the filter is created and kept over both formats, so each pass must report
   // exactly one id per processor although the plug-in stays loaded in between.
   plugin_hold hold(folder.dir.file("softfilter_scale2x.dll"));
   for (enum kelo_pixel_format format : {KELO_PIXEL_FORMAT_XRGB8888, KELO_PIXEL_FORMAT_RGB565})
   {
      logged log(folder.dir);
      struct softfilter *filt = softfilter_new(path.c_str(), 0, format, 33, 37);
      std::string text = log.finish();
      ASSERT_NE(filt, nullptr) << text;
      EXPECT_NE(text.find("Using " + std::to_string(processors()) + " threads for softfilter.\n"), std::string::npos)
         << text;
      EXPECT_EQ(softfilter_get_output_format(filt), format);
      EXPECT_EQ(softfilter_get_threads(filt), processors());
      unsigned w = 0, h = 0;
      // The maximum follows from the size given at creation: 33 x 2 = 66 and 37 x 2 = 74.
      softfilter_get_max_output_size(filt, &w, &h);
      EXPECT_EQ(w, 66u);
      EXPECT_EQ(h, 74u);

      // A pattern of odd size with a padded input pitch.
      const unsigned bytes = format == KELO_PIXEL_FORMAT_XRGB8888 ? 4 : 2;
      // A row is 40 pixels long in memory but only 33 are picture. The seven left over stay zero,
      // and a filter that took the pitch for the width would shift every later row.
      const unsigned in_w = 33, in_h = 37, in_pitch = 40 * bytes;
      std::vector<uint8_t> in(in_pitch * in_h);
      for (unsigned y = 0; y < in_h; y++)
         for (unsigned x = 0; x < in_w; x++)
         {
            // No two pixels share a value: 7 times a column distance equals a multiple of 131 only
            // from 131 columns on, and there are 33. The largest value is 32 x 7 + 36 x 131 =
            // 4940, so the low two bytes hold it in either format.
            uint32_t value = (x * 7 + y * 131) & 0xFFFF;
            memcpy(&in[y * in_pitch + x * bytes], &value, bytes);
         }
      // The fill makes an output pixel no worker wrote read as 0xAAAA, which is above every input
      // value and so counts as wrong.
      std::vector<uint8_t> out(w * h * bytes, 0xAA);
      softfilter_process(filt, out.data(), w * bytes, in.data(), in_w, in_h, in_pitch);
      unsigned wrong = 0;
      // Each input pixel must fill a 2x2 block: output (5, 3) is compared with input (2, 1).
      // Mismatches are counted, so a broken filter gives one failure and not thousands.
      for (unsigned y = 0; y < h; y++)
         for (unsigned x = 0; x < w; x++)
            wrong += memcmp(&out[(y * w + x) * bytes], &in[(y / 2) * in_pitch + (x / 2) * bytes], bytes) != 0;
      EXPECT_EQ(wrong, 0u);

      // Read after a frame has been processed. The set would be smaller than the processor count
      // if one thread had done the work of two, and the calling thread must not be among the
      // workers.
      std::vector<DWORD> ids = hold.workers();
      std::set<DWORD> distinct(ids.begin(), ids.end());
      EXPECT_EQ(distinct.size(), processors());
      EXPECT_EQ(distinct.count(GetCurrentThreadId()), 0u);
      softfilter_free(filt);
   }
}

TEST(softfilter_host, freeing_a_filter_whose_workers_wait_ends_every_worker_first)
{
   filter_folder folder;
   std::string path = folder.options("filter = \"scale2x\"\n");
   // Without this hold the host's release could unload the DLL, and the thread handles it keeps
   // could no longer be asked after the free.
   plugin_hold hold(folder.dir.file("softfilter_scale2x.dll"));
   ASSERT_NE(hold.module, nullptr);
   struct softfilter *filt = softfilter_new(path.c_str(), 0, KELO_PIXEL_FORMAT_RGB565, 8, 8);
   ASSERT_NE(filt, nullptr);
   uint16_t in[8 * 8] = {};
   uint16_t out[16 * 16] = {};
   // Pitches in bytes: 16 output pixels take 32, 8 input pixels take 16.
   softfilter_process(filt, out, 32, in, 8, 8, 16);
   // Every worker now waits for the next frame.
   std::vector<DWORD> ids = hold.workers();
   ASSERT_EQ(ids.size(), processors());
   // Shows that the workers outlive a frame, so their end seen below comes from the free.
   for (DWORD id : ids)
      EXPECT_FALSE(hold.ended(id));
   softfilter_free(filt);
   // There is no waiting between the free and this check. A free that only signalled its workers
   // would fail here, and unloading the plug-in under a running thread would crash.
   for (DWORD id : ids)
      EXPECT_TRUE(hold.ended(id)) << id;
}

TEST(softfilter_host, options_are_read_under_filter_then_under_the_short_ident)
{
   // The filter_ key wins over the one with the plug-in's ident, whatever their order in the file:
   // the third row has scale2x_mark first and still expects 7. With neither key the plug-in's
   // default of -1 is reported.
   const struct
   {
      const char *keys;
      const char *expected;
   } cases[] = {
      {"filter_mark = 7\n", "mark 7\n"},
      {"scale2x_mark = 9\n", "mark 9\n"},
      {"scale2x_mark = 9\nfilter_mark = 7\n", "mark 7\n"},
      {"", "mark -1\n"},
   };
   for (const auto &c : cases)
   {
      filter_folder folder;
      std::string report = folder.dir.file("report.txt");
      std::string path =
         folder.options(std::string("filter = \"scale2x\"\nfilter_log = \"") + report + "\"\n" + c.keys);
      struct softfilter *filt = softfilter_new(path.c_str(), 0, KELO_PIXEL_FORMAT_RGB565, 8, 8);
      ASSERT_NE(filt, nullptr);
      // The filter is freed before the report file is read.
      softfilter_free(filt);
      std::string text = test_read_file(report);
      // rfind with position 0 can match only at the start of the text, so this asks whether the
      // report begins with the expected line.
      EXPECT_EQ(text.rfind(c.expected, 0), 0u) << c.keys << text;
   }
}

// The front with a filter set: init sizes the driver after the filter, and
// every frame reaches the driver filtered.
namespace
{

struct filtered_call
{
   unsigned width, height, pitch;
   bool null_frame;
   // Rows packed without padding, so pixel (x, y) starts at (y * width + x) * bytes whatever the
   // pitch was. They are copied during the call so that tests can look at them after it returns.
   std::vector<uint8_t> pixels;
};

std::vector<filtered_call> filtered_calls;
// Tells the callback how many bytes a pixel has. It must be set before the first frame, or the
// copy takes rows of half or double length.
bool filtered_rgb32;

// Records the call in the globals, since the instance argument is not used. A NULL frame is kept
// as a call with no pixels, which is how tests see that the driver was told to repeat its picture.
bool filtered_frame(void *, const void *frame, unsigned width, unsigned height, uint64_t, unsigned pitch, const char *,
                    struct video_frame_info *)
{
   filtered_call call = {width, height, pitch, frame == NULL, {}};
   const unsigned bytes = filtered_rgb32 ? 4 : 2;
   if (frame)
      for (unsigned y = 0; y < height; y++)
         call.pixels.insert(call.pixels.end(), (const uint8_t *)frame + y * pitch,
                            (const uint8_t *)frame + y * pitch + width * bytes);
   filtered_calls.push_back(call);
   return true;
}

// Does nothing because the instance is the fixture's own driver member, not an allocation.
void filtered_free(void *)
{
}

struct video_front_filter_test : ::testing::Test
{
   void SetUp() override
   {
      video_test_setup();
      // Starting from a copy of video_null leaves every callback not replaced below with a working
      // one.
      driver = video_null;
      driver.frame = filtered_frame;
      driver.free = filtered_free;
      driver.ident = "filtered";
      filtered_calls.clear();
   }
   void TearDown() override
   {
      // Frees the filter with the rest of the front.
      video_test_teardown();
   }
   // init_video with the filter; the test's driver in place of the one
   // chosen, started as the front starts it.
   void start(const std::string &options, unsigned max_w = 320, unsigned max_h = 240)
   {
      std::string path = folder.options(options);
      // The path and the geometry have to be in place before init_video, which creates the filter
      // and derives the sizes from them.
      struct settings *s = config_get_ptr();
      strlcpy(s->paths.video_filter, path.c_str(), sizeof(s->paths.video_filter));
      runloop_av_info_ptr()->geometry.max_w = max_w;
      runloop_av_info_ptr()->geometry.max_h = max_h;
      bool threaded = false;
      // An ASSERT in a helper leaves only the helper, so a test goes on after a failed start.
      ASSERT_TRUE(init_video(&threaded));
      struct video_front_state *video = video_front_state_ptr();
      // The instance init_video made belongs to the driver it chose, so that driver must free it
      // before both pointers are replaced.
      video->driver->free(video->instance);
      video->driver = &driver;
      video->instance = &driver;
      video->active = true;
      // Without a filter the frames are taken as 16-bit, which fits the 16-bit cores these tests
      // use.
      filtered_rgb32 = video->filter ? video->filter_is_32bit : false;
   }
   // The front keeps this address until TearDown, which runs before the fixture's members are
   // destroyed.
   struct video_driver driver;
   filter_folder folder;
};

} // namespace

TEST_F(video_front_filter_test, frames_reach_the_driver_scaled_by_the_filter)
{
   start("filter = \"scale2x\"\n");
   const struct video_front_state *video = video_front_state_ptr();
   ASSERT_NE(video->filter, nullptr);
   // 640x480 out: next power of two 1024, four times 256.
   EXPECT_EQ(video->filter_scale, 4u);
   EXPECT_FALSE(video->filter_is_32bit);
   std::vector<uint16_t> in(320 * 240);
   // The product wraps at 32 bits and its upper half is kept, which scatters the values: 0,
   // 0x9E37, 0x3C6E and so on. A pixel taken from the wrong place is then very likely to differ.
   for (unsigned i = 0; i < in.size(); i++)
      in[i] = (uint16_t)(i * 2654435761u >> 16);
   video_driver_frame(in.data(), 320, 240, 640);
   ASSERT_EQ(filtered_calls.size(), 1u);
   const filtered_call &call = filtered_calls[0];
   ASSERT_EQ(call.width, 640u);
   ASSERT_EQ(call.height, 480u);
   EXPECT_EQ(call.pitch, 1280u);
   unsigned wrong = 0;
   // Output (5, 3) must equal in[1 * 320 + 2], the input pixel at (2, 1).
   for (unsigned y = 0; y < 480; y++)
      for (unsigned x = 0; x < 640; x++)
         wrong += memcmp(&call.pixels[(y * 640 + x) * 2], &in[(y / 2) * 320 + x / 2], 2) != 0;
   EXPECT_EQ(wrong, 0u);
}

TEST_F(video_front_filter_test, a_32_bit_filter_output_is_handed_to_the_driver_as_rgb32)
{
   start("filter = \"to_xrgb\"\n");
   ASSERT_NE(video_front_state_ptr()->filter, nullptr);
   EXPECT_TRUE(video_front_state_ptr()->filter_is_32bit);
   bool rgb32 = false;
   unsigned w = 0, h = 0;
   ASSERT_TRUE(video_driver_get_filter_output(&w, &h, &rgb32));
   EXPECT_TRUE(rgb32);
   EXPECT_EQ(w, 320u);
   EXPECT_EQ(h, 240u);
   std::vector<uint16_t> in(320 * 240, 0xF800);
   video_driver_frame(in.data(), 320, 240, 640);
   ASSERT_EQ(filtered_calls.size(), 1u);
   // The width is still 320, but at four bytes a pixel the pitch doubles from 640 to 1280.
   EXPECT_EQ(filtered_calls[0].pitch, 1280u);
   uint32_t first = 0;
   memcpy(&first, filtered_calls[0].pixels.data(), 4);
   EXPECT_EQ(first, 0x00FF0000u);
}

TEST_F(video_front_filter_test, a_small_filter_output_still_gives_an_input_scale_of_one)
{
   start("filter = \"scale2x\"\n", 64, 48);
   ASSERT_NE(video_front_state_ptr()->filter, nullptr);
   // The output is 128x96, and its next power of two, 128, is less than one unit of 256. Plain
   // integer division would give a scale of zero.
   EXPECT_EQ(video_front_state_ptr()->filter_scale, 1u);
}

TEST_F(video_front_filter_test, a_frame_above_the_filters_maximum_is_cut_to_it_first)
{
   start("filter = \"scale2x\"\n");
   // Within the 512 the core's frames may take but above the 320x240 the
   // filter was made for.
   std::vector<uint16_t> big(400 * 300, 0x1234);
   // Started after init, so the text holds only what the two frames log.
   logged log(folder.dir);
   video_driver_frame(big.data(), 400, 300, 800);
   video_driver_frame(big.data(), 400, 300, 800);
   std::string text = log.finish();
   ASSERT_EQ(filtered_calls.size(), 2u);
   // The cut to 320x240 comes before the filter, which then doubles it to 640x480, exactly what
   // its buffer holds.
   EXPECT_EQ(filtered_calls[0].width, 640u);
   EXPECT_EQ(filtered_calls[0].height, 480u);
   size_t first = text.find("cut to 320x240.");
   ASSERT_NE(first, std::string::npos) << text;
   // Searching on from behind the first hit shows that the second frame was cut without another
   // message.
   EXPECT_EQ(text.find("cut to", first + 1), std::string::npos) << text;
}

TEST_F(video_front_filter_test, an_output_larger_than_the_buffer_is_not_asked_for)
{
   // The plug-in claims more than its maximum for every other size.
   start("filter = \"scale2x\"\nfilter_lie = 1\n");
   ASSERT_NE(video_front_state_ptr()->filter, nullptr);
   std::vector<uint16_t> full(320 * 240, 0x0F0F);
   std::vector<uint16_t> small(160 * 120, 0x1111);
   logged log(folder.dir);
   video_driver_frame(full.data(), 320, 240, 640);
   // 160x120 would need only 320x240, but the size the plug-in claims counts. The front must not
   // let it write past the buffer, so the driver gets no pixels for this frame.
   video_driver_frame(small.data(), 160, 120, 320);
   video_driver_frame(small.data(), 160, 120, 320);
   std::string text = log.finish();
   ASSERT_EQ(filtered_calls.size(), 3u);
   EXPECT_FALSE(filtered_calls[0].null_frame);
   EXPECT_TRUE(filtered_calls[1].null_frame);
   EXPECT_TRUE(filtered_calls[2].null_frame);
   size_t first = text.find("is larger than its buffer of 640x480");
   ASSERT_NE(first, std::string::npos) << text;
   EXPECT_EQ(text.find("is larger than its buffer", first + 1), std::string::npos) << text;
}

TEST_F(video_front_filter_test, a_filter_that_does_not_load_leaves_the_frames_as_they_are)
{
   // Opened before start because the failure is logged while init_video runs.
   logged log(folder.dir);
   start("filter = \"zero\"\n");
   std::string text = log.finish();
   EXPECT_NE(text.find("[Video]: Failed to load filter.\n"), std::string::npos) << text;
   EXPECT_EQ(video_front_state_ptr()->filter, nullptr);
   std::vector<uint16_t> in(320 * 240);
   video_driver_frame(in.data(), 320, 240, 640);
   ASSERT_EQ(filtered_calls.size(), 1u);
   // init_video still succeeds, and the width stays at 320 where a doubling filter would give 640.
   EXPECT_EQ(filtered_calls[0].width, 320u);
}

TEST_F(video_front_filter_test, a_0rgb1555_core_is_filtered_after_the_conversion_to_rgb565)
{
   // Set before start, because the format is taken up when the video front is initialised.
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_0RGB1555);
   start("filter = \"to_xrgb\"\n");
   ASSERT_NE(video_front_state_ptr()->filter, nullptr);
   // Red, full green, blue, white in 0RGB1555; the top bit is noise.
   std::vector<uint16_t> in(320 * 240, 0x7C00);
   in[1] = 0x03E0;
   in[2] = 0x801F;
   in[3] = 0xFFFF;
   video_driver_frame(in.data(), 320, 240, 640);
   ASSERT_EQ(filtered_calls.size(), 1u);
   // Two conversions in a row: 0x7C00 becomes 0xF800 in RGB565 and then 0x00FF0000, while 0x801F
   // loses its top bit to become 0x001F and then 0x000000FF.
   uint32_t out[4] = {};
   memcpy(out, filtered_calls[0].pixels.data(), sizeof(out));
   EXPECT_EQ(out[0], 0x00FF0000u);
   EXPECT_EQ(out[1], 0x0000FF00u);
   EXPECT_EQ(out[2], 0x000000FFu);
   EXPECT_EQ(out[3], 0x00FFFFFFu);
}

TEST_F(video_front_filter_test, a_filter_that_shrinks_still_takes_the_cores_whole_frame)
{
   // 640x480 in, 320x240 out: the driver's textures take 512 on a side,
   // the core's frames still their 1024.
   start("filter = \"scale2x\"\nfilter_shrink = 1\n", 640, 480);
   ASSERT_NE(video_front_state_ptr()->filter, nullptr);
   // 320 rounds up to 512, which is 2 x 256. If the limit for core frames were taken from this as
   // well, the 640-pixel rows would be cut to 512.
   EXPECT_EQ(video_front_state_ptr()->filter_scale, 2u);
   EXPECT_EQ(video_driver_frame_capacity(), 1024u);
   std::vector<uint16_t> in(640 * 480);
   for (unsigned i = 0; i < in.size(); i++)
      in[i] = (uint16_t)(i * 2654435761u >> 16);
   logged log(folder.dir);
   video_driver_frame(in.data(), 640, 480, 1280);
   std::string text = log.finish();
   EXPECT_EQ(text.find("cut to"), std::string::npos) << text;
   ASSERT_EQ(filtered_calls.size(), 1u);
   ASSERT_EQ(filtered_calls[0].width, 320u);
   ASSERT_EQ(filtered_calls[0].height, 240u);
   unsigned wrong = 0;
   // Every second pixel of every second row is kept: output (5, 3) is input (10, 6), at index 6 *
   // 640 + 10 = 3850.
   for (unsigned y = 0; y < 240; y++)
      for (unsigned x = 0; x < 320; x++)
         wrong += memcmp(&filtered_calls[0].pixels[(y * 320 + x) * 2], &in[(2 * y) * 640 + 2 * x], 2) != 0;
   EXPECT_EQ(wrong, 0u);
}
