/*
 * Builds small PNG files in memory and decodes them, damages real pictures, and encodes BGR pixels
 * that are then parsed or decoded again. The helpers nest: rows are compressed by idat, wrapped by
 * chunk, and joined between signature and IEND by png, which leaves chunk order to the caller so
 * that invalid files can be made too. Most decoding goes through decode; the last test steps the
 * transfer calls itself to count them. A successful decode hands over a pixel buffer that the test
 * must free.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kelora-common/encodings/crc32.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/formats/png/kpng.h"
#include "tests/support/test_support.h"

namespace
{

// Appends the value high byte first, the order PNG uses for its integers: 0x01020304 becomes 01 02
// 03 04.
void put32(std::string &s, uint32_t v)
{
   for (int shift = 24; shift >= 0; shift -= 8)
      s += (char)(v >> shift);
}

// The length field counts the data alone, while the CRC covers type and data. A chunk is therefore
// its data plus 12 bytes. The type must have at least four characters, as exactly four are read.
std::string chunk(const char *type, const std::string &data)
{
   std::string c;
   put32(c, (uint32_t)data.size());
   std::string body = std::string(type, 4) + data;
   c += body;
   put32(c, crc32_update(0, body.data(), body.size()));
   return c;
}

// The two zero bytes are the compression and filter methods, for which PNG defines only 0. The
// data is 13 bytes and the chunk 25, so after the 8-byte signature the next chunk starts at offset
// 33.
std::string ihdr(uint32_t w, uint32_t h, int depth, int color, int interlace = 0)
{
   std::string d;
   put32(d, w);
   put32(d, h);
   d += (char)depth;
   d += (char)color;
   d += '\0';
   d += '\0';
   d += (char)interlace;
   return chunk("IHDR", d);
}

// The raw bytes must already carry a filter byte in front of each row. The buffer starts at zlib's
// worst-case size and is cut to the length that compress2 writes back.
std::string idat(const std::string &raw)
{
   uLongf size = compressBound(raw.size());
   std::string out(size, '\0');
   compress2((Bytef *)out.data(), &size, (const Bytef *)raw.data(), raw.size(), 9);
   out.resize(size);
   return chunk("IDAT", out);
}

std::string png(const std::string &chunks)
{
   return std::string((const char *)png_magic, 8) + chunks + chunk("IEND", "");
}

// Clears the image first, without freeing it, so that a null pixel pointer after a failure comes
// from this call. The caller must release the pixels of an earlier success beforehand.
bool decode(const std::string &file, texture_image *image)
{
   *image = {};
   return image_texture_load_buffer(image, IMAGE_TYPE_PNG, (const uint8_t *)file.data(), file.size());
}

} // namespace

TEST(png_decode, sample_conversions)
{
   texture_image image;
   // 16-bit RGBA keeps each sample's high byte.
   std::string rgba16("\0\x12\x34\x56\x78\x9A\xBC\xDE\xF0", 9);
   ASSERT_TRUE(decode(png(ihdr(1, 1, 16, 6) + idat(rgba16)), &image));
   // After the filter byte the samples are 1234, 5678, 9ABC and DEF0. Their high bytes are R 12, G
   // 56, B 9A and A DE, packed with alpha on top.
   EXPECT_EQ(image.pixels[0], 0xDE12569Au);
   free(image.pixels);

   // 1-bit grey 0, 1 and 2-bit grey 2.
   ASSERT_TRUE(decode(png(ihdr(2, 1, 1, 0) + idat(std::string("\0\x40", 2))), &image));
   // 0x40 is 01 in its top two bits, so the left pixel is 0 and the right one 1: samples are taken
   // from the high end of the byte.
   EXPECT_EQ(image.pixels[0], 0xFF000000u);
   EXPECT_EQ(image.pixels[1], 0xFFFFFFFFu);
   free(image.pixels);
   ASSERT_TRUE(decode(png(ihdr(1, 1, 2, 0) + idat(std::string("\0\x80", 2))), &image));
   // The top bits of 0x80 are 10, or 2 of a maximum of 3, and 2 * 255 / 3 = 170 = 0xAA.
   EXPECT_EQ(image.pixels[0], 0xFFAAAAAAu);
   free(image.pixels);
}

TEST(png_decode, trns_sets_alpha_of_the_first_palette_entries)
{
   // Entry i has red i * 16 and no green or blue, so each expected colour shows which index was
   // used.
   std::string plte;
   for (int i = 0; i < 16; i++)
      plte += std::string({(char)(i * 16), 0, 0});
   std::string raw("\0\x01\x23\x45\x67\x89\xAB\xCD\xEF", 9); // 16 pixels, indices 0-15
   texture_image image;
   ASSERT_TRUE(decode(
      png(ihdr(16, 1, 4, 3) + chunk("PLTE", plte) + chunk("tRNS", std::string("\x10\x20\x30\x40", 4)) + idat(raw)),
      &image));
   EXPECT_EQ(image.pixels[0], 0x10000000u);
   EXPECT_EQ(image.pixels[3], 0x40300000u);
   // tRNS holds four values, so entry 4 is the first without one and must be opaque.
   EXPECT_EQ(image.pixels[4], 0xFF400000u);
   EXPECT_EQ(image.pixels[15], 0xFFF00000u);
   free(image.pixels);
}

TEST(png_decode, refused_chunk_orders_and_sizes_fail)
{
   std::string plte(3, '\x7F');
   // One filter byte and one 8-bit sample: enough for a 1x1 grey or palette picture, so those
   // cases fail for their stated reason and not for lack of data.
   std::string raw(2, '\0');
   texture_image image;
   // Among the sizes, 65536 x 65536 is 2^32 pixels, a count that wraps to 0 in 32 bits. The 4x4
   // RGB picture needs 4 * (1 + 12) = 52 bytes and gets 2.
   const std::string bad[] = {
      // IDAT before PLTE in a palette picture.
      png(ihdr(1, 1, 8, 3) + idat(raw) + chunk("PLTE", plte)),
      // 257 palette entries; a palette length not divisible by 3.
      png(ihdr(1, 1, 8, 3) + chunk("PLTE", std::string(257 * 3, 'x')) + idat(raw)),
      png(ihdr(1, 1, 8, 3) + chunk("PLTE", std::string(4, 'x')) + idat(raw)),
      // Depth that does not exist for the colour type; unknown interlace.
      png(ihdr(1, 1, 4, 2) + idat(raw)),
      png(ihdr(1, 1, 8, 0, 2) + idat(raw)),
      // A bad filter byte.
      png(ihdr(1, 1, 8, 0) + idat(std::string("\x05\x00", 2))),
      // Sizes whose buffers cannot exist, with no data behind them.
      png(ihdr(0x7FFFFFFF, 0x7FFFFFFF, 16, 6) + idat(raw)),
      png(ihdr(65536, 65536, 8, 6) + idat(raw)),
      // Too little data for the rows.
      png(ihdr(4, 4, 8, 2) + idat(raw)),
      // Pictures of gigabytes whose data could not fill them (deflate makes
      // at most 1032 bytes of one), plain and interlaced.
      png(ihdr(16384, 16384, 16, 6) + idat(raw)),
      png(ihdr(16000, 16000, 16, 6, 1) + idat(raw)),
   };
   for (const std::string &file : bad)
   {
      EXPECT_FALSE(decode(file, &image));
      EXPECT_EQ(image.pixels, nullptr);
   }
   // Ancillary chunks, lower-case "idat" among them, are skipped.
   ASSERT_TRUE(decode(
      png(ihdr(1, 1, 8, 0) + chunk("gAMA", "abcd") + chunk("idat", "zz") + idat(std::string("\0\x42", 2))), &image));
   EXPECT_EQ(image.pixels[0], 0xFF424242u);
   free(image.pixels);
}

TEST(png_decode, damaged_suite_pictures_end_in_errors)
{
   std::string fixtures = std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/images/";
   for (const char *name : {"basn6a16.png", "ibasn0g02.png", "ftbwn0g16.png", "basn0g01.png"})
   {
      SCOPED_TRACE(name);
      std::string file = test_read_file(fixtures + name);
      // Keeps the fixed offsets 29 and 33 used below inside the file.
      ASSERT_GT(file.size(), 60u);
      texture_image image;

      // Every truncation: an error or (when only the end is lost) the picture.
      for (size_t n = 0; n < file.size(); n++)
      {
         if (decode(file.substr(0, n), &image))
            free(image.pixels);
      }

      // CRCs are not checked: flipping one in IHDR still decodes.
      std::string bad_crc = file;
      // Signature 8, length and type 8, then 13 data bytes: offset 29 is the first CRC byte.
      bad_crc[8 + 8 + 13] ^= 0x55;
      ASSERT_TRUE(decode(bad_crc, &image));
      free(image.pixels);

      // A chunk length pointing far past the end ends the walk.
      std::string huge = file;
      // Offset 33 is the high byte of the second chunk's length, which becomes at least
      // 0x7F000000.
      huge[33] = '\x7F';
      EXPECT_FALSE(decode(huge, &image));
   }
}

TEST(png_encode, writes_three_chunks_and_picks_filters_by_sum)
{
   test_scratch_dir dir;
   // first is the filter expected on row 0 and later the one on the other rows. With one colour,
   // Sub zeroes all but the first pixel of row 0, where Up has nothing above to subtract. From row
   // 1 on, Up zeroes the whole row. On black rows every filter gives zeros and None is expected to
   // win the tie.
   struct
   {
      uint8_t b, g, r;
      int first, later;
   } cases[] = {
      {0, 0, 0, 0, 0},     // all black: None throughout
      {10, 200, 30, 1, 2}, // one colour: Sub, then Up
   };
   for (const auto &c : cases)
   {
      const unsigned w = 5, h = 4;
      std::vector<uint8_t> bgr;
      for (unsigned i = 0; i < w * h; i++)
         bgr.insert(bgr.end(), {c.b, c.g, c.r});
      std::string path = dir.file("flat.png");
      ASSERT_TRUE(png_save_bgr24(path.c_str(), bgr.data(), w, h, w * 3));
      std::string file = test_read_file(path);

      ASSERT_EQ(file.compare(0, 8, std::string((const char *)png_magic, 8)), 0);
      std::vector<std::string> types;
      std::string idat_data;
      // Each step skips the data plus 12 bytes of length, type and CRC. The condition ensures that
      // those 12 bytes are there before the length is read.
      for (size_t at = 8; at + 12 <= file.size();)
      {
         uint32_t len = ((uint8_t)file[at] << 24) | ((uint8_t)file[at + 1] << 16) | ((uint8_t)file[at + 2] << 8) |
                        (uint8_t)file[at + 3];
         types.push_back(file.substr(at + 4, 4));
         if (types.back() == "IDAT")
            idat_data = file.substr(at + 8, len);
         at += len + 12;
      }
      ASSERT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

      // Four rows of one filter byte and 15 colour bytes, 64 in all. The filter bytes checked
      // below sit at multiples of 16.
      std::vector<uint8_t> raw(h * (w * 3 + 1));
      uLongf raw_len = raw.size();
      ASSERT_EQ(uncompress(raw.data(), &raw_len, (const Bytef *)idat_data.data(), idat_data.size()), Z_OK);
      ASSERT_EQ(raw_len, raw.size());
      EXPECT_EQ(raw[0], c.first);
      for (unsigned y = 1; y < h; y++)
         EXPECT_EQ(raw[y * (w * 3 + 1)], c.later);
   }
}

// Round trip of noisy pictures of several sizes; the files stay in the
// build folder, where the encoder check script runs pngcheck and a
// reference decoder over them.
TEST(png_encode, round_trip_through_the_decoder)
{
   std::string out = std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/encoded";
   // The result is ignored so that a folder left by an earlier run is no obstacle. Only the last
   // level is created, so the fixtures folder must exist.
   CreateDirectoryA(out.c_str(), NULL);
   // A fixed seed gives the same pictures, and so the same files, on each run.
   std::mt19937 rnd(7);
   const unsigned sizes[][2] = {{1, 1}, {3, 7}, {64, 48}, {257, 3}};
   for (const auto &size : sizes)
   {
      unsigned w = size[0], h = size[1];
      size_t pitch = w * 3 + 5; // padded rows
      std::vector<uint8_t> bgr(pitch * h);
      // A smooth gradient in which about one byte in 16 is disturbed by a random amount. The five
      // padding bytes of each row stay zero, and an encoder that ignored the pitch would shift
      // every row after the first.
      for (unsigned y = 0; y < h; y++)
         for (unsigned x = 0; x < w * 3; x++)
            bgr[y * pitch + x] = (uint8_t)(x * 7 + y * 3 + (rnd() % 16 ? 0 : rnd()));
      std::string name = out + "/enc_" + std::to_string(w) + "x" + std::to_string(h);
      ASSERT_TRUE(png_save_bgr24((name + ".png").c_str(), bgr.data(), w, h, pitch));

      // The same pixels in RGB order without padding, used both for the reference file and for the
      // comparison below.
      std::string rgb;
      for (unsigned y = 0; y < h; y++)
         for (unsigned x = 0; x < w; x++)
            rgb += std::string(
               {(char)bgr[y * pitch + x * 3 + 2], (char)bgr[y * pitch + x * 3 + 1], (char)bgr[y * pitch + x * 3]});
      ASSERT_TRUE(test_write_file(name + ".rgb", rgb));

      texture_image image;
      ASSERT_TRUE(decode(test_read_file(name + ".png"), &image));
      ASSERT_EQ(image.width, w);
      ASSERT_EQ(image.height, h);
      for (unsigned i = 0; i < w * h; i++)
      {
         uint32_t want =
            0xFF000000u | ((uint8_t)rgb[i * 3] << 16) | ((uint8_t)rgb[i * 3 + 1] << 8) | (uint8_t)rgb[i * 3 + 2];
         ASSERT_EQ(image.pixels[i], want) << i;
      }
      free(image.pixels);
   }
   // The null pixel pointer is only passed because the path cannot be opened, so the call has to
   // fail before it reads a pixel.
   EXPECT_FALSE(png_save_bgr24((out + "/no/such/folder/x.png").c_str(), nullptr, 1, 1, 3));
}

TEST(png_decode, interlaced_one_pixel_costs_a_call_per_pass)
{
   // In a 1x1 interlaced picture the single pixel belongs to the first of the seven passes, so the
   // data is one filter byte and one sample.
   std::string file = png(ihdr(1, 1, 8, 0, 1) + idat(std::string("\0\x99", 2)));
   void *state = image_transfer_new(IMAGE_TYPE_PNG);
   image_transfer_set_buffer(state, IMAGE_TYPE_PNG, (const uint8_t *)file.data(), file.size());
   ASSERT_TRUE(image_transfer_start(state, IMAGE_TYPE_PNG));
   while (image_transfer_iterate(state, IMAGE_TYPE_PNG))
      ;
   ASSERT_TRUE(image_transfer_is_valid(state, IMAGE_TYPE_PNG));
   uint32_t *pixels = nullptr;
   unsigned w = 0, h = 0;
   std::vector<int> results;
   int ret;
   // The cap of 50 calls turns a decoder that never finishes into a failed comparison instead of a
   // hang.
   do
   {
      ret = image_transfer_process(state, IMAGE_TYPE_PNG, &pixels, file.size(), &w, &h);
      results.push_back(ret);
   } while (ret == 0 && results.size() < 50);
   image_transfer_free(state, IMAGE_TYPE_PNG);
   // Start, inflate, pass 0, six empty passes, then done.
   EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
   // The pixels are read after the transfer state is gone: the buffer belongs to the caller.
   ASSERT_NE(pixels, nullptr);
   EXPECT_EQ(pixels[0], 0xFF999999u);
   free(pixels);
}
