#include "gfx/common/d3d_common.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "input/input_driver.h"
#include "kelora-common/log/log.h"
#include "tests/gfx/video_test_support.h"

namespace
{

std::vector<uint32_t> list_of(const uint32_t *list)
{
   std::vector<uint32_t> out;
   for (; list && *list; list++)
      out.push_back(*list);
   return out;
}

// One pixel through dxgi_copy; the destination starts as 0xAB bytes.
uint32_t convert_one(uint32_t src_format, uint32_t value, uint32_t dst_format)
{
   uint8_t src[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
   uint8_t dst[4];
   memset(dst, 0xAB, sizeof(dst));
   dxgi_copy(1, 1, src_format, 0, src, dst_format, 0, dst);
   return (uint32_t)dst[0] | (uint32_t)dst[1] << 8 | (uint32_t)dst[2] << 16 | (uint32_t)dst[3] << 24;
}

} // namespace

TEST(d3d_common, fallback_lists_follow_the_table_and_end_where_a_format_has_none)
{
   EXPECT_EQ(list_of(dxgi_format_fallbacks(85)), (std::vector<uint32_t>{85, 88, 87, 28}));
   EXPECT_EQ(list_of(dxgi_format_fallbacks(DXGI_FORMAT_EX_A4R4G4B4_UNORM)), (std::vector<uint32_t>{115, 87, 28}));
   EXPECT_EQ(list_of(dxgi_format_fallbacks(61)), (std::vector<uint32_t>{61, 65, 49, 28, 87}));
   EXPECT_EQ(list_of(dxgi_format_fallbacks(2)), (std::vector<uint32_t>{2, 10, 6, 26}));
   EXPECT_EQ(dxgi_format_fallbacks(49), nullptr);
   EXPECT_EQ(dxgi_format_fallbacks(0), nullptr);
}

TEST(d3d_common, pixel_conversions_widen_narrow_and_fill_missing_channels)
{
   struct row
   {
      uint32_t src_format;
      uint32_t value;
      uint32_t dst_format;
      uint32_t expected; // the bytes the destination pixel occupies; the rest stay 0xAB
   };
   const row rows[] = {
      // B5G6R5 red 0x1F and green 0x20 to B8G8R8X8: the top byte stays 0.
      {85, 0xF800 | 0x0400, 88, 0x00FF8200},
      // To B8G8R8A8 the missing alpha becomes all ones.
      {85, 0x001F, 87, 0xFF0000FF},
      // R8 to B4G4R4A4: alpha 0xF, red the top four bits, no green or blue.
      {61, 0xA7, 115, 0xABABFA00},
      // A8 to B8G8R8X8: every byte 0.
      {65, 0x80, 88, 0x00000000},
      // The menu's 16-bit pixels to B4G4R4A4: the nibbles rearranged.
      {DXGI_FORMAT_EX_A4R4G4B4_UNORM, 0x1234, 115, 0xABAB4123},
      // and to B8G8R8A8: each nibble times 17.
      {DXGI_FORMAT_EX_A4R4G4B4_UNORM, 0x1234, 87, 0x44112233},
      // R8G8B8A8 and B8G8R8A8 swap red and blue.
      {28, 0x44332211, 87, 0x44112233},
      // B5G5R5A1 alpha bit widens to 0xFF.
      {86, 0x8000 | 0x7C00, 87, 0xFFFF0000},
      // Equal formats are copied as they are.
      {88, 0xDEADBEEF, 88, 0xDEADBEEF},
      // R8G8 is outside the layout table: untouched.
      {28, 0x11223344, 49, 0xABABABAB},
   };
   for (const row &r : rows)
      EXPECT_EQ(convert_one(r.src_format, r.value, r.dst_format), r.expected)
         << r.src_format << " -> " << r.dst_format << " of " << std::hex << r.value;
}

TEST(d3d_common, pitches_bound_every_row_and_empty_sizes_touch_nothing)
{
   // Width 10 of B5G6R5 with pitch 0 reads rows 20 bytes apart.
   std::vector<uint16_t> src(2 * 10);
   for (unsigned i = 0; i < src.size(); i++)
      src[i] = i < 10 ? 0x0000 : 0xFFFF;
   std::vector<uint32_t> dst(2 * 12, 0x12345678);
   dxgi_copy(10, 2, 85, 0, src.data(), 88, 12 * 4, dst.data());
   EXPECT_EQ(dst[0], 0u);
   EXPECT_EQ(dst[9], 0u);
   EXPECT_EQ(dst[10], 0x12345678u); // beyond the width of the row
   EXPECT_EQ(dst[12], 0x00FFFFFFu);
   EXPECT_EQ(dst[21], 0x00FFFFFFu);
   EXPECT_EQ(dst[22], 0x12345678u);

   uint32_t untouched = 0x12345678;
   dxgi_copy(0, 5, 88, 0, src.data(), 87, 0, &untouched);
   dxgi_copy(5, 0, 88, 0, src.data(), 87, 0, &untouched);
   EXPECT_EQ(untouched, 0x12345678u);
}

TEST(d3d_common, slang_formats_map_to_dxgi_formats)
{
   const std::pair<unsigned, uint32_t> rows[] = {{1, 61},  {7, 28},  {10, 29}, {11, 24}, {12, 24}, {15, 54},
                                                 {21, 10}, {24, 41}, {30, 2},  {0, 0},   {31, 0},  {1000, 0}};
   for (const auto &r : rows)
      EXPECT_EQ(dxgi_format_from_slang(r.first), r.second) << r.first;
}

TEST(d3d_common, source_of_size_zero_compiles_to_its_terminator_and_errors_are_logged)
{
   test_scratch_dir dir;
   const char *source = "float4 main(float4 p : POSITION) : SV_POSITION { return p; }";
   ID3DBlob *blob = NULL;
   ASSERT_TRUE(d3d_compile_source(source, 0, "test", "main", "vs_4_0", &blob));
   ASSERT_NE(blob, nullptr);
   EXPECT_GT(blob->GetBufferSize(), 0u);
   blob->Release();

   test_stderr_capture capture(dir.file("log.txt"));
   blob = NULL;
   *log_verbosity_flag() = true;
   bool compiled = d3d_compile_source("float4 main( : SV_POSITION {", 0, "broken", "main", "vs_4_0", &blob);
   *log_verbosity_flag() = false;
   std::string log = capture.finish();
   EXPECT_FALSE(compiled);
   EXPECT_NE(log.find("[ERROR] D3DCompile failed :\n"), std::string::npos) << log;
   EXPECT_NE(d3d_compile_entry(), nullptr);
}

TEST(d3d_common, a_file_compiles_like_the_same_source)
{
   test_scratch_dir dir;
   std::string path = dir.file("pass.hlsl");
   ASSERT_TRUE(test_write_file(path, "float4 main() : SV_TARGET { return float4(1, 0, 0, 1); }"));
   std::wstring wide(path.begin(), path.end());
   ID3DBlob *blob = NULL;
   ASSERT_TRUE(d3d_compile_file(wide.c_str(), "main", "ps_4_0", &blob));
   ASSERT_NE(blob, nullptr);
   blob->Release();
   EXPECT_FALSE(d3d_compile_file(L"Z:\\nonexistent\\pass.hlsl", "main", "ps_4_0", &blob));
}

TEST(d3d_common, only_the_raw_input_driver_is_started)
{
   const struct input_driver *input = &input_null;
   void *input_data = &input;
   d3d_pick_input_driver("null", "xinput", &input, &input_data);
   EXPECT_EQ(input, &input_null);
   EXPECT_EQ(input_data, (void *)&input);
   d3d_pick_input_driver(NULL, "xinput", &input, &input_data);
   EXPECT_EQ(input, &input_null);
}
