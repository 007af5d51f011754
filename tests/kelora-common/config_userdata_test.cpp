/*
 * Tests the typed lookups that read options from a loaded config file by prefix and key. Both
 * tests build an options_file, which writes a small config into a scratch folder, loads it and
 * points a config_userdata with two prefixes at it. They then call the getters through a table of
 * function pointers. A getter returns 1 when a usable key was found and 0 when it stored the
 * caller's default; the strings and arrays it hands out are released through the table's free.
 */
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/config_userdata.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Designated initializers have to follow the member order of the struct, so a reordered struct
// needs this table reordered too.
const config_userdata_interface interface = {
   .get_float = config_userdata_get_float,
   .get_int = config_userdata_get_int,
   .get_float_array = config_userdata_get_float_array,
   .get_int_array = config_userdata_get_int_array,
   .get_string = config_userdata_get_string,
   .free = config_userdata_free,
};

// Owns the loaded config that usr merely points at, so usr must not be used after this object
// ends. The destructor body frees conf before the member dir is destroyed.
struct options_file
{
   test_scratch_dir dir;
   config_file *conf = nullptr;
   config_userdata usr = {};
   options_file()
   {
      std::string path = dir.file("filter.cfg");
      EXPECT_TRUE(test_write_file(path, "crt_a_scanlines = \"3\"\n"
                                        "crt_scanlines = \"5\"\n"
                                        "crt_mask = \"2.5\"\n"
                                        "crt_a_big = \"99999999999\"\n"
                                        "crt_big = \"0x10\"\n"
                                        "crt_a_ints = \"1 2  3\"\n"
                                        "crt_a_frac = \"7.9\"\n"
                                        "crt_signs = \"-2.9 2.9 1e3\"\n"
                                        "crt_a_floats = \"0.5  -1.25\"\n"
                                        "crt_a_name = \"sharp bilinear\"\n"));
      conf = config_file_load(path.c_str(), 0, nullptr);
      EXPECT_NE(conf, nullptr);
      // The prefixes carry no trailing underscore: "crt_a" and "scanlines" meet as the key
      // crt_a_scanlines.
      usr = {conf, "crt_a", "crt"};
   }
   ~options_file()
   {
      config_file_free(conf);
   }
};

} // namespace

TEST(config_userdata, scalars_look_up_the_prefix_then_the_alternative_prefix)
{
   options_file f;
   int32_t i = -1;
   EXPECT_EQ(interface.get_int(&f.usr, "scanlines", &i, 9), 1);
   EXPECT_EQ(i, 3); // crt_a_scanlines before crt_scanlines
   EXPECT_EQ(interface.get_int(&f.usr, "frac", &i, 9), 1);
   EXPECT_EQ(i, 7); // the number at the start
   // Out of range under the first key: the second key is used.
   EXPECT_EQ(interface.get_int(&f.usr, "big", &i, 9), 1);
   // 99999999999 does not fit an int32_t, and crt_big holds "0x10", which is read as hexadecimal:
   // 16.
   EXPECT_EQ(i, 16);
   EXPECT_EQ(interface.get_int(&f.usr, "missing", &i, 9), 0);
   // The default is stored even though the call returns 0, so i no longer holds the 16 from
   // before.
   EXPECT_EQ(i, 9);

   float x = 0;
   // The file has crt_mask but no crt_a_mask, so this value can come only from the alternative
   // prefix.
   EXPECT_EQ(interface.get_float(&f.usr, "mask", &x, 1.0f), 1);
   EXPECT_FLOAT_EQ(x, 2.5f);
   EXPECT_EQ(interface.get_float(&f.usr, "missing", &x, 1.5f), 0);
   EXPECT_FLOAT_EQ(x, 1.5f);

   char *text = nullptr;
   EXPECT_EQ(interface.get_string(&f.usr, "name", &text, "none"), 1);
   EXPECT_STREQ(text, "sharp bilinear");
   interface.free(text);
   EXPECT_EQ(interface.get_string(&f.usr, "missing", &text, "none"), 0);
   EXPECT_STREQ(text, "none");
   // The default text is released the same way as a found one, so a caller need not know which it
   // got.
   interface.free(text);
   interface.free(nullptr);

   // Without an alternative prefix there is one lookup only.
   config_userdata single = {f.conf, "crt_a", nullptr};
   // crt_mask is in the file, yet it is not reached because usr has no second prefix here.
   EXPECT_EQ(interface.get_float(&single, "mask", &x, 1.0f), 0);
}

TEST(config_userdata, arrays_split_at_blanks_and_defaults_are_copies)
{
   options_file f;
   int32_t *ints = nullptr;
   unsigned count = 0;
   // The two blanks in "1 2  3" count as one separator and give no empty element.
   EXPECT_EQ(interface.get_int_array(&f.usr, "ints", &ints, &count, nullptr, 0), 1);
   EXPECT_EQ(std::vector<int32_t>(ints, ints + count), (std::vector<int32_t>{1, 2, 3}));
   interface.free(ints);
   EXPECT_EQ(interface.get_int_array(&f.usr, "frac", &ints, &count, nullptr, 0), 1);
   EXPECT_EQ(std::vector<int32_t>(ints, ints + count), (std::vector<int32_t>{7}));
   interface.free(ints);
   // Fractions are cut toward zero and exponents are understood: -2.9 gives -2, 2.9 gives 2 and
   // 1e3 gives 1000.
   EXPECT_EQ(interface.get_int_array(&f.usr, "signs", &ints, &count, nullptr, 0), 1);
   EXPECT_EQ(std::vector<int32_t>(ints, ints + count), (std::vector<int32_t>{-2, 2, 1000}));
   interface.free(ints);

   float *floats = nullptr;
   EXPECT_EQ(interface.get_float_array(&f.usr, "floats", &floats, &count, nullptr, 0), 1);
   // Exact comparison works because 0.5 and -1.25 have exact binary forms.
   EXPECT_EQ(std::vector<float>(floats, floats + count), (std::vector<float>{0.5f, -1.25f}));
   interface.free(floats);

   const float defaults[2] = {4.0f, 8.0f};
   EXPECT_EQ(interface.get_float_array(&f.usr, "missing", &floats, &count, defaults, 2), 0);
   ASSERT_EQ(count, 2u);
   // The defaults live on the stack here, so handing out their own address would make the free
   // below invalid.
   EXPECT_NE(floats, defaults);
   EXPECT_EQ(std::vector<float>(floats, floats + count), (std::vector<float>{4.0f, 8.0f}));
   interface.free(floats);
   const int32_t int_defaults[1] = {5};
   EXPECT_EQ(interface.get_int_array(&f.usr, "missing", &ints, &count, int_defaults, 1), 0);
   ASSERT_EQ(count, 1u);
   EXPECT_EQ(ints[0], 5);
   interface.free(ints);
}
