/*
 * Builds DSP filter chains from small configuration texts and test plug-in DLLs, runs sound
 * through them and compares the samples that come out. Each test names a configuration path in a
 * scratch folder and passes it with a list of plug-in paths to dspfilter_new; a chain that was
 * made goes through dspfilter_process and then dspfilter_free. One table holds both the
 * configurations that work and those that must give no chain.
 */
#include "audio/dspfilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelora-common/lists/string_list.h"
#include "tests/support/test_support.h"

namespace
{

std::string plugin_path(const std::string &name)
{
   return test_core_library_path("dsp_plugins/" + name + "/" + name + ".dll");
}

// A name with a colon is taken as a ready path and goes in unchanged, which lets the table list a
// DLL that does not exist; other names go through plugin_path. The order of names is kept, since
// it decides which plug-in is used when two share a short ident.
struct string_list *plugin_list(const std::vector<std::string> &names)
{
   struct string_list *list = string_list_new();
   union string_list_elem_attr attr;
   attr.i = 0;
   for (const std::string &name : names)
      string_list_append(list, name.find(':') == std::string::npos ? plugin_path(name).c_str() : name.c_str(), attr);
   return list;
}

struct chain_case
{
   const char *what;
   const char *config;
   std::vector<std::string> plugins;
   // When false, dspfilter_new must answer null, and left and right are not looked at.
   bool made;
   float left, right; // the frame (1, 0.5) after the chain
};

// Gains of 0.5 and 4 in a row turn the frame into (0.5, 0.25) and then (2, 1). For an option of
// 0.5 dsp_gain gives (0.5, 0.25) but dsp_gain_quarter (0.25, 0.125), so the result tells which of
// the two was taken. A count of zero makes a valid chain, while a missing count does not;
// 4294967295 is the largest 32-bit value, where adding one gives zero.
const chain_case chain_cases[] = {
   {"no filters passes the sound through", "filters = 0\n", {"dsp_gain"}, true, 1.0f, 0.5f},
   {"gain by the instance's option",
    "filters = 1\nfilter0 = gain\nfilter0_gain = 0.5\n",
    {"dsp_gain"},
    true,
    0.5f,
    0.25f},
   {"an option under the short ident",
    "filters = 1\nfilter0 = gain\ngain_gain = 0.25\n",
    {"dsp_gain"},
    true,
    0.25f,
    0.125f},
   {"the instance's option before the short ident's",
    "filters = 1\nfilter0 = gain\nfilter0_gain = 0.5\ngain_gain = 0.25\n",
    {"dsp_gain"},
    true,
    0.5f,
    0.25f},
   {"two filters in order",
    "filters = 2\nfilter0 = gain\nfilter0_gain = 0.5\nfilter1 = swap\n",
    {"dsp_swap", "dsp_gain"},
    true,
    0.25f,
    0.5f},
   {"one filter twice, options apart",
    "filters = 2\nfilter0 = gain\nfilter0_gain = 0.5\nfilter1 = gain\nfilter1_gain = 4\n",
    {"dsp_gain"},
    true,
    2.0f,
    1.0f},
   {"the first of two with one short ident",
    "filters = 1\nfilter0 = gain\nfilter0_gain = 0.5\n",
    {"dsp_gain", "dsp_gain_quarter"},
    true,
    0.5f,
    0.25f},
   {"the first of two with one short ident, the other way",
    "filters = 1\nfilter0 = gain\nfilter0_gain = 0.5\n",
    {"dsp_gain_quarter", "dsp_gain"},
    true,
    0.25f,
    0.125f},
   {"other api versions and libraries without the entry point are passed over",
    "filters = 1\nfilter0 = gain\nfilter0_gain = 0.5\n",
    {"dsp_api2", "dsp_no_entry", "Z:\\no\\such\\filter.dll", "dsp_gain"},
    true,
    0.5f,
    0.25f},
   {"a filter of another api version is not offered", "filters = 1\nfilter0 = future\n", {"dsp_api2"}, false, 0, 0},
   {"a filter no plug-in offers", "filters = 1\nfilter0 = echo\n", {"dsp_gain"}, false, 0, 0},
   {"a missing filter key", "filters = 2\nfilter1 = gain\n", {"dsp_gain"}, false, 0, 0},
   {"no filter count", "filter0 = gain\n", {"dsp_gain"}, false, 0, 0},
   {"a count beyond reason", "filters = 65\nfilter0 = gain\n", {"dsp_gain"}, false, 0, 0},
   {"a count that wraps", "filters = 4294967295\nfilter0 = gain\n", {"dsp_gain"}, false, 0, 0},
};

} // namespace

TEST(dspfilter, chains_from_configuration)
{
   for (const chain_case &c : chain_cases)
   {
      SCOPED_TRACE(c.what);
      test_scratch_dir folder;
      const std::string config = folder.file("chain.dsp");
      ASSERT_TRUE(test_write_file(config, c.config));
      struct dspfilter *chain = dspfilter_new(config.c_str(), plugin_list(c.plugins), 48000.0f);
      ASSERT_EQ(chain != nullptr, c.made);
      if (!chain)
         continue;
      const float frames[4] = {1.0f, 0.5f, 1.0f, 0.5f};
      // The chain fills in the last two members, so the output starts as null with no frames.
      struct dspfilter_data data = {frames, 2, nullptr, 0};
      dspfilter_process(chain, &data);
      ASSERT_EQ(data.output_frames, 2u);
      for (unsigned i = 0; i < 2; i++)
      {
         EXPECT_FLOAT_EQ(data.output[2 * i], c.left);
         EXPECT_FLOAT_EQ(data.output[2 * i + 1], c.right);
      }
      dspfilter_free(chain);
   }
}

TEST(dspfilter, a_missing_configuration_gives_no_chain)
{
   test_scratch_dir folder;
   EXPECT_EQ(dspfilter_new(folder.file("absent.dsp").c_str(), plugin_list({"dsp_gain"}), 48000.0f), nullptr);
   // A path that exists but names a folder is refused too.
   EXPECT_EQ(dspfilter_new(folder.path.c_str(), plugin_list({"dsp_gain"}), 48000.0f), nullptr);
}

// The output can be longer than the input, so its length must be taken from output_frames: with a
// factor of 3, two frames become six, each repeated three times before the next.
TEST(dspfilter, a_filter_may_hand_back_more_frames)
{
   test_scratch_dir folder;
   const std::string config = folder.file("stretch.dsp");
   ASSERT_TRUE(test_write_file(config, "filters = 1\nfilter0 = stretch\nstretch_factor = 3\n"));
   struct dspfilter *chain = dspfilter_new(config.c_str(), plugin_list({"dsp_stretch"}), 32000.0f);
   ASSERT_NE(chain, nullptr);
   const float frames[4] = {0.1f, 0.2f, 0.3f, 0.4f};
   struct dspfilter_data data = {frames, 2, nullptr, 0};
   dspfilter_process(chain, &data);
   ASSERT_EQ(data.output_frames, 6u);
   const float expected[12] = {0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f, 0.3f, 0.4f, 0.3f, 0.4f, 0.3f, 0.4f};
   for (unsigned i = 0; i < 12; i++)
      EXPECT_FLOAT_EQ(data.output[i], expected[i]);
   dspfilter_free(chain);
}
