/*
 * Exercises the stream backends through their function tables: a plain copying one and zlib's
 * compressor and decompressor. A test creates a stream, points it at input and output memory,
 * calls trans and then judges the return value, the two byte counts and the error code together.
 * The helper run() wraps that protocol in a loop for tests that want a whole output. zlib's own
 * functions serve as the independent reference, both to make input and to check results.
 */
#include "kelora-common/streams/trans_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace
{

// Owns one stream for the length of a scope. The destructor matters because a failing ASSERT
// returns from the test at once, and the stream must be given back on that path too.
struct stream_holder
{
   explicit stream_holder(const trans_stream_backend &b) : backend(b), stream(b.stream_new())
   {
   }
   ~stream_holder()
   {
      backend.stream_free(stream);
   }
   // Held by reference, so the table must outlive the holder; the tests pass global tables.
   const trans_stream_backend &backend;
   void *stream;
};

// Runs all of input through one stream with output chunks of the given size,
// the way callers do: more space on error 4, again on error 1. Only the
// compressor is flushed: zlib refuses a finishing inflate that lacks room.
std::vector<uint8_t> run(const trans_stream_backend &backend, const std::vector<uint8_t> &input, size_t chunk, bool *ok)
{
   stream_holder s(backend);
   std::vector<uint8_t> out;
   std::vector<uint8_t> buffer(chunk);
   // The input is set once for the whole loop. Only the output is set again on each pass, so the
   // backend has to remember how far it has read.
   backend.set_in(s.stream, input.data(), (uint32_t)input.size());
   *ok = false;
   // The bound ends a backend that asks for another pass forever, leaving *ok false instead of
   // hanging the test. It is far above real need: 300000 bytes in chunks of 7 take 42858 passes.
   for (int guard = 0; guard < 1000000; guard++)
   {
      uint32_t rd = 0, wn = 0;
      // Preset to a failure, so a trans that reports nothing cannot be taken for success.
      trans_stream_error err = TRANS_STREAM_ERROR_OTHER;
      backend.set_out(s.stream, buffer.data(), (uint32_t)buffer.size());
      // The finishing flag is chosen by comparing addresses, so callers must pass the global table
      // itself; a copy of zlib_deflate_backend would never be told to finish.
      bool result = backend.trans(s.stream, &backend == &zlib_deflate_backend, &rd, &wn, &err);
      // Appended before the error is looked at, because a pass that stops on a full buffer has
      // still produced wn bytes. wn counts this pass alone.
      out.insert(out.end(), buffer.begin(), buffer.begin() + wn);
      if (result && err == TRANS_STREAM_ERROR_NONE)
      {
         *ok = true;
         break;
      }
      if (err != TRANS_STREAM_ERROR_AGAIN && err != TRANS_STREAM_ERROR_BUFFER_FULL)
         break;
   }
   return out;
}

std::vector<uint8_t> random_bytes(std::mt19937 &rng, size_t size, bool compressible)
{
   std::vector<uint8_t> data(size);
   // The compressible text draws from eight characters with repeats, so a, b and the space come up
   // twice as often as c and the newline. Index 7 is the newline, so the string's terminator is
   // never used. A fixed seed in the caller makes each run see the same bytes.
   for (auto &b : data)
      b = compressible ? (uint8_t) "abcab  \n"[rng() % 8] : (uint8_t)rng();
   return data;
}

} // namespace

TEST(trans_stream, backends_name_themselves_and_their_reverse)
{
   EXPECT_STREQ(pipe_backend.ident, "pipe");
   EXPECT_EQ(pipe_backend.reverse, &pipe_backend);
   // The pipe has no options, and its define pointer is null rather than a function that refuses,
   // so code that handles any backend must test the pointer before calling it.
   EXPECT_EQ(pipe_backend.define, nullptr);
   EXPECT_STREQ(zlib_deflate_backend.ident, "zlib_deflate");
   EXPECT_EQ(zlib_deflate_backend.reverse, &zlib_inflate_backend);
   EXPECT_STREQ(zlib_inflate_backend.ident, "zlib_inflate");
   EXPECT_EQ(zlib_inflate_backend.reverse, &zlib_deflate_backend);
}

TEST(trans_stream, pipe_copies_what_fits_and_asks_for_more_space)
{
   stream_holder s(pipe_backend);
   const uint8_t in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
   uint8_t out[10] = {0};
   uint32_t rd = 0, wn = 0;
   trans_stream_error err = TRANS_STREAM_ERROR_NONE;
   pipe_backend.set_in(s.stream, in, 10);
   pipe_backend.set_out(s.stream, out, 4);
   EXPECT_FALSE(pipe_backend.trans(s.stream, false, &rd, &wn, &err));
   EXPECT_EQ(err, TRANS_STREAM_ERROR_BUFFER_FULL);
   EXPECT_EQ(rd, 4u);
   EXPECT_EQ(wn, 4u);
   // Only the output moves on; the input is not set again. The next call must continue at the
   // fifth byte, and its counts are 6 and 6, not running totals of 10.
   pipe_backend.set_out(s.stream, out + 4, 6);
   EXPECT_TRUE(pipe_backend.trans(s.stream, true, &rd, &wn, &err));
   EXPECT_EQ(err, TRANS_STREAM_ERROR_NONE);
   EXPECT_EQ(rd, 6u);
   EXPECT_EQ(wn, 6u);
   EXPECT_EQ(std::vector<uint8_t>(out, out + 10), std::vector<uint8_t>(in, in + 10));
}

TEST(trans_stream, define_takes_only_each_backends_own_option)
{
   stream_holder d(zlib_deflate_backend);
   EXPECT_TRUE(zlib_deflate_backend.define(d.stream, "level", 1));
   EXPECT_FALSE(zlib_deflate_backend.define(d.stream, "window_bits", -15));
   EXPECT_FALSE(zlib_deflate_backend.define(d.stream, "Level", 1));
   EXPECT_FALSE(zlib_deflate_backend.define(d.stream, nullptr, 1));
   // With no stream at all, the answer still depends on the option name, so a caller can ask
   // whether a backend knows an option before creating a stream.
   EXPECT_TRUE(zlib_deflate_backend.define(nullptr, "level", 1));
   EXPECT_TRUE(zlib_inflate_backend.define(nullptr, "window_bits", -15));
   EXPECT_FALSE(zlib_inflate_backend.define(nullptr, "level", 1));

   // "window_bits" on the compressor changed nothing: the output is still
   // zlib-wrapped (a raw stream would have no 0x78 header).
   std::vector<uint8_t> zeros(1000, 0);
   // A thousand zeros shrink to a few dozen bytes at most, so 200 bytes let one finishing call
   // complete.
   uint8_t out[200];
   uint32_t rd = 0, wn = 0;
   trans_stream_error err = TRANS_STREAM_ERROR_OTHER;
   zlib_deflate_backend.set_in(d.stream, zeros.data(), 1000);
   zlib_deflate_backend.set_out(d.stream, out, sizeof(out));
   EXPECT_TRUE(zlib_deflate_backend.trans(d.stream, true, &rd, &wn, &err));
   EXPECT_EQ(err, TRANS_STREAM_ERROR_NONE);
   EXPECT_EQ(rd, 1000u);
   // An ASSERT, since the lines below read out[0] and hand wn bytes to uncompress.
   ASSERT_GT(wn, 2u);
   EXPECT_EQ(out[0], 0x78);
   uLongf size = 1000;
   // Filled with ones, so equality with the zeros proves that uncompress really wrote all the
   // bytes.
   std::vector<uint8_t> back(1000, 1);
   ASSERT_EQ(uncompress(back.data(), &size, out, wn), Z_OK);
   EXPECT_EQ(back, zeros);
}

TEST(trans_stream, deflate_default_level_matches_zlib_level_nine)
{
   std::mt19937 rng(7);
   std::vector<uint8_t> data = random_bytes(rng, 100000, true);
   bool ok = false;
   // The 1 MiB chunk holds the whole output, so the compressor finishes in one pass, as compress2
   // does.
   std::vector<uint8_t> ours = run(zlib_deflate_backend, data, 1 << 20, &ok);
   ASSERT_TRUE(ok);
   std::vector<uint8_t> theirs(compressBound((uLong)data.size()));
   uLongf size = (uLongf)theirs.size();
   // Equal bytes need more than an equal level: window size, memory level and strategy must match
   // what compress2 uses as well.
   ASSERT_EQ(compress2(theirs.data(), &size, data.data(), (uLong)data.size(), 9), Z_OK);
   theirs.resize(size);
   EXPECT_EQ(ours, theirs);
}

TEST(trans_stream, inflate_in_halves_and_with_a_full_output)
{
   std::vector<uint8_t> data(5000);
   // The pattern repeats every 251 bytes, so the packed form is much shorter than 5000 bytes.
   for (size_t i = 0; i < data.size(); i++)
      data[i] = (uint8_t)(i * 7 % 251);
   std::vector<uint8_t> packed(compressBound(5000));
   uLongf packed_size = (uLongf)packed.size();
   ASSERT_EQ(compress(packed.data(), &packed_size, data.data(), 5000), Z_OK);

   stream_holder s(zlib_inflate_backend);
   std::vector<uint8_t> out(5000);
   uint32_t rd = 0, wn = 0, half = (uint32_t)packed_size / 2;
   trans_stream_error err = TRANS_STREAM_ERROR_OTHER;
   zlib_inflate_backend.set_in(s.stream, packed.data(), half);
   zlib_inflate_backend.set_out(s.stream, out.data(), 5000);
   // A true result does not mean the end: here all input was used and more is wanted, which only
   // the error code AGAIN tells.
   EXPECT_TRUE(zlib_inflate_backend.trans(s.stream, false, &rd, &wn, &err));
   EXPECT_EQ(err, TRANS_STREAM_ERROR_AGAIN);
   EXPECT_EQ(rd, half);
   // Saved because the second call overwrites wn with its own count; the output continues at this
   // offset.
   uint32_t first = wn;
   zlib_inflate_backend.set_in(s.stream, packed.data() + half, (uint32_t)packed_size - half);
   zlib_inflate_backend.set_out(s.stream, out.data() + first, 5000 - first);
   // Still not told to finish, yet the answer is NONE: the decompressor finds the end in the zlib
   // data itself.
   EXPECT_TRUE(zlib_inflate_backend.trans(s.stream, false, &rd, &wn, &err));
   EXPECT_EQ(err, TRANS_STREAM_ERROR_NONE);
   EXPECT_EQ(first + wn, 5000u);
   EXPECT_EQ(out, data);

   // The other way to stop early: all the input is there but only 100 of 5000 bytes fit, so trans
   // returns false with BUFFER_FULL.
   stream_holder small(zlib_inflate_backend);
   uint8_t little[100];
   zlib_inflate_backend.set_in(small.stream, packed.data(), (uint32_t)packed_size);
   zlib_inflate_backend.set_out(small.stream, little, sizeof(little));
   EXPECT_FALSE(zlib_inflate_backend.trans(small.stream, false, &rd, &wn, &err));
   EXPECT_EQ(err, TRANS_STREAM_ERROR_BUFFER_FULL);
   EXPECT_EQ(wn, 100u);
}

TEST(trans_stream, a_codec_that_failed_to_start_fails_its_first_trans)
{
   stream_holder s(zlib_deflate_backend);
   // zlib accepts levels up to 9, yet define answers true for 42. The value is not checked here,
   // so the error surfaces at the first trans.
   ASSERT_TRUE(zlib_deflate_backend.define(s.stream, "level", 42));
   const uint8_t in[4] = {1, 2, 3, 4};
   uint8_t out[64];
   uint32_t rd = 0, wn = 0;
   trans_stream_error err = TRANS_STREAM_ERROR_NONE;
   zlib_deflate_backend.set_in(s.stream, in, sizeof(in));
   zlib_deflate_backend.set_out(s.stream, out, sizeof(out));
   EXPECT_FALSE(zlib_deflate_backend.trans(s.stream, true, &rd, &wn, &err));
   EXPECT_EQ(err, TRANS_STREAM_ERROR_OTHER);
}

TEST(trans_stream, damaged_input_is_a_codec_failure)
{
   // The first two bytes form a well-formed zlib header, so the failure has to come from the data
   // after them.
   const uint8_t junk[] = {0x78, 0x9c, 0xff, 0xff, 0xff, 0xff, 0x00, 0x12};
   stream_holder s(zlib_inflate_backend);
   uint8_t out[64];
   uint32_t rd = 0, wn = 0;
   trans_stream_error err = TRANS_STREAM_ERROR_NONE;
   zlib_inflate_backend.set_in(s.stream, junk, sizeof(junk));
   zlib_inflate_backend.set_out(s.stream, out, sizeof(out));
   EXPECT_FALSE(zlib_inflate_backend.trans(s.stream, false, &rd, &wn, &err));
   EXPECT_EQ(err, TRANS_STREAM_ERROR_OTHER);
}

TEST(trans_stream, round_trips_through_each_backend_and_its_reverse)
{
   std::mt19937 rng(99);
   const trans_stream_backend *forward[] = {&pipe_backend, &zlib_deflate_backend};
   for (const trans_stream_backend *backend : forward)
      for (size_t size : {0u, 1u, 100u, 65536u, 300000u})
         for (bool compressible : {false, true})
            for (size_t chunk : {7u, 4096u, 1u << 20})
            {
               // Size 0 counts as well: deflate still emits a short valid stream for it, which
               // must come back as no bytes.
               std::vector<uint8_t> data = random_bytes(rng, size, compressible);
               bool ok = false;
               std::vector<uint8_t> there = run(*backend, data, chunk, &ok);
               ASSERT_TRUE(ok) << backend->ident << " " << size;
               std::vector<uint8_t> back = run(*backend->reverse, there, chunk, &ok);
               ASSERT_TRUE(ok) << backend->reverse->ident << " " << size;
               ASSERT_EQ(back, data) << backend->ident << " size " << size << " chunk " << chunk;
            }
}

TEST(trans_stream, one_stream_serves_several_runs_and_raw_deflate)
{
   // Raw deflate (window bits -15), as zip members store it, made by zlib.
   std::string text(3000, 'z');
   // Breaks up the run of z. As i is a multiple of 13, i % 26 is 0 or 13, so the letters written
   // alternate between a and n.
   for (size_t i = 0; i < text.size(); i += 13)
      text[i] = (char)('a' + i % 26);
   z_stream z = {};
   ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
   std::vector<uint8_t> raw(4000);
   z.next_in = (Bytef *)text.data();
   z.avail_in = (uInt)text.size();
   z.next_out = raw.data();
   z.avail_out = (uInt)raw.size();
   ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
   // total_out is read before deflateEnd releases the stream's state.
   raw.resize(z.total_out);
   deflateEnd(&z);

   stream_holder s(zlib_inflate_backend);
   ASSERT_TRUE(zlib_inflate_backend.define(s.stream, "window_bits", -15));
   // Nothing resets the stream between rounds. After a finished run, setting new input must start
   // a fresh one, and the window bits defined once must still hold.
   for (int round = 0; round < 3; round++)
   {
      std::vector<uint8_t> out(text.size());
      uint32_t rd = 0, wn = 0;
      trans_stream_error err = TRANS_STREAM_ERROR_OTHER;
      zlib_inflate_backend.set_in(s.stream, raw.data(), (uint32_t)raw.size());
      zlib_inflate_backend.set_out(s.stream, out.data(), (uint32_t)out.size());
      // Finishing is allowed for this inflate because the output has room for the entire text.
      ASSERT_TRUE(zlib_inflate_backend.trans(s.stream, true, &rd, &wn, &err)) << round;
      EXPECT_EQ(err, TRANS_STREAM_ERROR_NONE);
      EXPECT_EQ(std::string(out.begin(), out.end()), text);
   }
}
