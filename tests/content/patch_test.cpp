/*
 * Runs the IPS, UPS and BPS decoders, and content_patch which picks among them, against patches
 * built in memory. Small encoders write integers, checksums and whole patches as bytes, so a test
 * can make a good patch, or break one field and reseal the rest. The decoder tests go through
 * run(), which places each buffer against a guard page and hands back the result code with the
 * produced bytes. The content_patch tests write patches to a scratch folder and judge by the
 * patched bytes, the applied flag and the captured log. Random data comes from fixed seeds, so a
 * failing round can be repeated.
 */
#include "content/patch.h"

#include "kelora-common/encodings/crc32.h"
#include "kelora-common/log/log.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <windows.h>


#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

namespace
{

// A buffer whose last byte sits right before an inaccessible page, so a
// read or write past its end faults instead of passing unnoticed.
struct guarded
{
   // With a page of 4096 and 1000 bytes of content, span is 4096 + 4096 and data is base + 3096,
   // so data + 1000 is the first byte of the guard page. With size 0 only the guard page is
   // allocated and data points straight at it, so even a one-byte read of an empty buffer faults.
   explicit guarded(const bytes &content, size_t extra = 0) : size(content.size() + extra)
   {
      SYSTEM_INFO info;
      GetSystemInfo(&info);
      size_t page = info.dwPageSize;
      // Rounds the size up to whole pages, then adds one page for the guard.
      span = (size + page - 1) / page * page + page;
      base = (uint8_t *)VirtualAlloc(nullptr, span, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
      DWORD old;
      VirtualProtect(base + span - page, page, PAGE_NOACCESS, &old);
      // The content is pushed to the end of the writable pages rather than to their start. The
      // slack lies in front of it, so an access slightly before data is not caught unless the size
      // fills its pages exactly.
      data = base + span - page - size;
      // The fill covers the extra bytes too. These are the whole buffer when content is empty, as
      // for the target in run().
      memset(data, 0xAA, size);
      if (!content.empty())
         memcpy(data, content.data(), content.size());
   }
   ~guarded()
   {
      // MEM_RELEASE requires a size of 0 and the address that VirtualAlloc returned, so base is
      // kept beside data.
      VirtualFree(base, 0, MEM_RELEASE);
   }
   // A copy would hold the same base and release it a second time in its destructor.
   guarded(const guarded &) = delete;
   guarded &operator=(const guarded &) = delete;
   uint8_t *base;
   size_t span;
   uint8_t *data;
   size_t size;
};

// What one decoder call gave. The target stays empty unless the code is PATCH_SUCCESS, so compare
// the code before the bytes.
struct outcome
{
   patch_error code;
   bytes target;
};

// Runs a decoder with patch, source and target each against a guard page;
// the target starts filled with 0xAA so unset bytes show.
outcome run(patch_func decoder, const bytes &patch, const bytes &source, size_t capacity)
{
   // The sizes passed below are the exact content sizes, not the rounded page spans. The target
   // gets no content, only capacity bytes of extra room.
   guarded p(patch), s(source), t(bytes(), capacity);
   uint64_t size = 0;
   outcome o;
   o.code = decoder(p.data, patch.size(), s.data, source.size(), t.data, capacity, &size);
   // The produced size is used only after success. The bytes must be copied here, because t unmaps
   // its pages when run() returns.
   if (o.code == PATCH_SUCCESS)
      o.target.assign(t.data, t.data + size);
   return o;
}

bytes text(const std::string &s)
{
   return bytes(s.begin(), s.end());
}

// Takes the left side by value, so patches can be chained from temporaries while the named
// operands stay unchanged.
bytes operator+(bytes a, const bytes &b)
{
   a.insert(a.end(), b.begin(), b.end());
   return a;
}

// Three bytes, highest first, as IPS stores offsets and the optional final size. Bits above 24 are
// dropped; 1200 (0x4B0) gives 00 04 B0.
bytes be24(uint32_t v)
{
   return {(uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
}

// Two bytes, highest first, for IPS record lengths and run counts: 300 gives 01 2C.
bytes be16(uint32_t v)
{
   return {(uint8_t)(v >> 8), (uint8_t)v};
}

// Lowest byte first, the order of the CRC fields at the end of UPS and BPS patches.
bytes le32(uint32_t v)
{
   return {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
}

uint32_t crc(const bytes &b)
{
   return crc32_update(0, b.data(), b.size());
}

// The variable-length integer of UPS and BPS: seven bits per byte, lowest group first, with the
// high bit set on the last byte only. 1000 is 7 * 128 + 104, so it is written 68 and then, with 7
// lowered to 6, 86.
bytes number(uint64_t value)
{
   bytes out;
   for (;;)
   {
      uint8_t x = value & 0x7F;
      value >>= 7;
      if (value == 0)
      {
         out.push_back(0x80 | x);
         break;
      }
      out.push_back(x);
      // Taking one off for each further byte leaves a single spelling per value. 128 becomes 00
      // 80, since its second group is 1 - 1 = 0; without the step, 00 80 would be a second way to
      // write 0.
      value--;
   }
   return out;
}

bytes random_bytes(std::mt19937 &rng, size_t size)
{
   bytes b(size);
   for (auto &x : b)
      x = (uint8_t)rng();
   return b;
}

// A UPS patch from source to target, made the way the format describes:
// runs of equal bytes skipped, differing runs stored as XOR ending in 0.
bytes ups_make(const bytes &source, const bytes &target)
{
   bytes patch = text("UPS1") + number(source.size()) + number(target.size());
   // The walk covers the longer of the two. Bytes past an end count as 0, so a patch between
   // different sizes also holds the cut-off or added bytes, which lets it run in both directions.
   size_t end = std::max(source.size(), target.size());
   auto at = [](const bytes &b, size_t i) { return i < b.size() ? b[i] : (uint8_t)0; };
   size_t last = 0;
   for (size_t i = 0; i < end;)
   {
      if (at(source, i) == at(target, i))
      {
         i++;
         continue;
      }
      // The skip is counted from the byte after the previous run's terminator, not from the start
      // of the file.
      patch = patch + number(i - last);
      while (i < end && at(source, i) != at(target, i))
      {
         patch.push_back(at(source, i) ^ at(target, i));
         i++;
      }
      // The 0 both ends the run and stands for the equal byte at i, so i moves past it. A lone
      // difference at 100 gives skip 100, one XOR byte and 0, and last becomes 102; a next
      // difference at 105 then has skip 3. A run that reaches the end still gets its 0.
      patch.push_back(0);
      i++;
      last = i;
   }
   patch = patch + le32(crc(source)) + le32(crc(target));
   // The last CRC covers everything before it, the source and target CRCs included, so it has to
   // be computed after those are appended.
   return patch + le32(crc(patch));
}

// A BPS patch that uses all four actions: source reads where the bytes
// agree, target copies for runs, source copies for blocks found elsewhere in
// the source, target reads for the rest.
bytes bps_make(const bytes &source, const bytes &target, const std::string &metadata = "")
{
   bytes patch =
      text("BPS1") + number(source.size()) + number(target.size()) + number(metadata.size()) + text(metadata);
   // BPS copy offsets are relative to where the previous copy of the same kind ended. The two
   // cursors are separate, and source reads do not move either of them.
   int64_t source_cursor = 0, target_cursor = 0;
   // The low two bits hold the kind and the rest holds length - 1, so a length of 0 cannot be
   // expressed. Kind 2 with length 4 is (3 << 2) | 2 = 14.
   auto action = [&](uint64_t kind, uint64_t length) { patch = patch + number(((length - 1) << 2) | kind); };
   // The sign goes into the lowest bit and the magnitude above it: -5 becomes 11 and +5 becomes
   // 10.
   auto offset = [&](int64_t delta) {
      patch = patch + number(((uint64_t)(delta < 0 ? -delta : delta) << 1) | (delta < 0 ? 1 : 0));
   };
   // Each round emits one action that covers target bytes from i on and advances i by its length,
   // so the lengths add up to the target size. The order of the tries decides which action wins
   // when several would fit.
   for (size_t i = 0; i < target.size();)
   {
      size_t n = 0;
      while (i + n < target.size() && i + n < source.size() && target[i + n] == source[i + n])
         n++;
      if (n >= 4)
      {
         action(0, n);
         i += n;
         continue;
      }
      n = 0;
      // Counts how often the byte just written repeats. i > 0 is needed because there is no
      // earlier byte at the start.
      while (i > 0 && i + n < target.size() && target[i + n] == target[i - 1])
         n++;
      if (n >= 4)
      {
         action(3, n);
         // The copy starts at the single byte i - 1 and overlaps its own output, so it works only
         // if the decoder copies one byte at a time, forwards. For a run continuing at i = 10 with
         // n = 6 it reads from 9, and the cursor ends at 15.
         offset((int64_t)(i - 1) - target_cursor);
         target_cursor = (int64_t)(i - 1 + n);
         i += n;
         continue;
      }
      size_t found = std::string::npos, best = 0;
      // Tries every start in the source and keeps the longest match, the first one on a tie. The
      // bounds rule out starts with fewer than 8 bytes left, because a shorter match would be
      // refused below anyway.
      for (size_t s = 0; s + 8 <= source.size() && i + 8 <= target.size(); s++)
      {
         size_t m = 0;
         while (s + m < source.size() && i + m < target.size() && source[s + m] == target[i + m])
            m++;
         if (m > best)
         {
            best = m;
            found = s;
         }
      }
      if (best >= 8)
      {
         action(2, best);
         offset((int64_t)found - source_cursor);
         source_cursor = (int64_t)(found + best);
         i += best;
         continue;
      }
      // Literals are written one byte at a time, each with its own action: number(1) is 81,
      // followed by the byte.
      action(1, 1);
      patch.push_back(target[i]);
      i++;
   }
   patch = patch + le32(crc(source)) + le32(crc(target));
   return patch + le32(crc(patch));
}

// Replaces a CRC field and makes the patch's own CRC right again.
bytes with_crc(bytes patch, size_t from_end, uint32_t value)
{
   bytes v = le32(value);
   std::copy(v.begin(), v.end(), patch.end() - from_end);
   bytes c = le32(crc(bytes(patch.begin(), patch.end() - 4)));
   std::copy(c.begin(), c.end(), patch.end() - 4);
   return patch;
}

// A patch body with its three CRCs (source and target as given).
bytes sealed(bytes body, const bytes &source, const bytes &target)
{
   body = body + le32(crc(source)) + le32(crc(target));
   return body + le32(crc(body));
}

} // namespace

TEST(patch_ips, records_runs_truncation_and_failures)
{
   bytes source(1000);
   for (size_t i = 0; i < source.size(); i++)
      source[i] = (uint8_t)i;
   // 4000 bytes. The cases that should overrun are measured against this: the run at 3990 with
   // count 20 would end at 4010.
   const size_t capacity = 4 * source.size();
   bytes first256(source.begin(), source.begin() + 256);
   bytes replaced = source;
   replaced[2] = 'a', replaced[3] = 'b', replaced[4] = 'c';
   bytes run_written = source;
   std::fill(run_written.begin() + 10, run_written.begin() + 15, 7);
   bytes grown = source;
   // The source ends at 1000 and the record starts at 1200, so bytes 1000 to 1199 must come out as
   // 0 and not as the 0xAA that the buffer was filled with.
   grown.resize(1202, 0);
   grown[1200] = 'x', grown[1201] = 'y';

   // A record is a 24-bit offset, a 16-bit length and the data; length 0 marks a run, followed by
   // a 16-bit count and one byte. The failing cases each stop the decoder at another point: in the
   // length, in the data (300 declared, 6 left), in a run without its byte, or at the end of the
   // records without an "EOF". "PATCHEOF" with its 8 bytes is the smallest patch accepted, and one
   // byte less is refused.
   const struct
   {
      const char *what;
      bytes patch;
      patch_error code;
      bytes result;
   } cases[] = {
      {"EOF only", text("PATCHEOF"), PATCH_SUCCESS, source},
      {"EOF and a size cuts", text("PATCHEOF") + be24(256), PATCH_SUCCESS, first256},
      {"EOF and a larger size changes nothing", text("PATCHEOF") + be24(5000), PATCH_SUCCESS, source},
      {"record", text("PATCH") + be24(2) + be16(3) + text("abcEOF"), PATCH_SUCCESS, replaced},
      {"run", text("PATCH") + be24(10) + be16(0) + be16(5) + bytes{7} + text("EOF"), PATCH_SUCCESS, run_written},
      {"past the end: the gap is zeros", text("PATCH") + be24(1200) + be16(2) + text("xyEOF"), PATCH_SUCCESS, grown},
      {"run of count 0",
       text("PATCH") + be24(10) + be16(0) + be16(0) + bytes{7} + text("EOF"),
       PATCH_PATCH_INVALID,
       {}},
      {"no EOF", text("PATCH") + be24(2) + be16(3) + text("abc"), PATCH_PATCH_INVALID, {}},
      {"cut record length", text("PATCH") + be24(2) + bytes{0}, PATCH_PATCH_INVALID, {}},
      {"record data past the patch", text("PATCH") + be24(2) + be16(300) + text("abcEOF"), PATCH_PATCH_INVALID, {}},
      {"cut run", text("PATCH") + be24(2) + be16(0) + be16(3), PATCH_PATCH_INVALID, {}},
      {"record past the capacity", text("PATCH") + be24(0xFFFFF0) + be16(2) + text("xyEOF"), PATCH_PATCH_INVALID, {}},
      {"run past the capacity",
       text("PATCH") + be24(3990) + be16(0) + be16(20) + bytes{1} + text("EOF"),
       PATCH_PATCH_INVALID,
       {}},
      {"too short", text("PATCHEO"), PATCH_PATCH_INVALID, {}},
      {"not IPS", text("PATCX") + text("EOF"), PATCH_PATCH_INVALID, {}},
   };
   for (const auto &c : cases)
   {
      outcome o = run(ips_apply_patch, c.patch, source, capacity);
      EXPECT_EQ(o.code, c.code) << c.what;
      if (c.code == PATCH_SUCCESS)
      {
         // Bytes are compared only for successful cases; run() leaves the target empty for the
         // others.
         EXPECT_EQ(o.target, c.result) << c.what;
      }
   }
}

// A record at offset 0x454F46 spells "EOF": only a bare "EOF" or one with
// exactly three bytes after it ends the patch.
TEST(patch_ips, a_record_at_the_eof_offset)
{
   // The size is chosen for the capacity: 4 * 0x120000 is 0x480000, which leaves room for a record
   // at 0x454F46.
   bytes source(0x120000, 0x11);
   // Six bytes follow the first "EOF" (length, data and the closing "EOF"), so it must be read as
   // an offset. The target then ends right after the written byte, at 0x454F47.
   bytes patch = text("PATCH") + text("EOF") + be16(1) + text("Z") + text("EOF");
   outcome o = run(ips_apply_patch, patch, source, 4 * source.size());
   ASSERT_EQ(o.code, PATCH_SUCCESS);
   ASSERT_EQ(o.target.size(), 0x454F47u);
   EXPECT_EQ(o.target[0x454F46], 'Z');
   EXPECT_EQ(o.target[0x11FFFF], 0x11);
   // From the old end up to the record the gap must be zeros; its first and last byte are checked.
   EXPECT_EQ(o.target[0x120000], 0);
   EXPECT_EQ(o.target[0x454F45], 0);
}

TEST(patch_ups, applies_forwards_and_backwards)
{
   std::mt19937 rng(5);
   for (size_t source_size : {0u, 1u, 100u, 5000u})
      for (size_t target_size : {0u, 1u, 100u, 5000u, 9000u})
      {
         // Two empty files are left out; the other pairs include an empty source and an empty
         // target.
         if (!source_size && !target_size)
            continue;
         bytes source = random_bytes(rng, source_size);
         bytes target = source;
         // Cuts the source or extends it with 0x5C. The added bytes are not 0, so they differ from
         // the implied zeros past the source's end and must be carried by the patch.
         target.resize(target_size, 0x5C);
         for (size_t i = 0; i < target.size(); i += 1 + rng() % 50)
            target[i] = (uint8_t)rng();
         bytes patch = ups_make(source, target);
         size_t capacity = 4 * std::max<size_t>(source_size, target_size);
         outcome forward = run(ups_apply_patch, patch, source, capacity);
         ASSERT_EQ(forward.code, PATCH_SUCCESS) << source_size << " -> " << target_size;
         EXPECT_EQ(forward.target, target) << source_size << " -> " << target_size;
         // The way back is checked only between different sizes, where the size of the input tells
         // which of the two files it is.
         if (source_size == target_size)
            continue;
         // The same patch is given the target as its input and must return the source, cut or
         // regrown to its old size.
         outcome backward = run(ups_apply_patch, patch, target, capacity);
         ASSERT_EQ(backward.code, PATCH_SUCCESS) << target_size << " <- " << source_size;
         EXPECT_EQ(backward.target, source) << target_size << " <- " << source_size;
      }
}

TEST(patch_ups, refuses_wrong_inputs_and_damaged_patches)
{
   std::mt19937 rng(6);
   bytes source = random_bytes(rng, 3000);
   bytes target = source;
   target.resize(3500, 1);
   target[100] ^= 0xFF;
   bytes patch = ups_make(source, target);
   bytes other = source;
   other[7] ^= 1;
   bytes damaged = patch;
   damaged[damaged.size() - 1] ^= 1;
   // The checksums are right and the sizes match, so only the skip of 2^62 is wrong. Added to a
   // position without a bounds check, it would point far outside the buffers.
   bytes hostile_skip = sealed(
      text("UPS1") + number(3000) + number(3500) + number(UINT64_C(1) << 62) + bytes{0x01, 0x00}, source, target);
   // 0x7F has its high bit clear, so none of the twelve bytes ends the number. Twelve groups of
   // seven bits make 84, more than 64 bits can hold.
   bytes endless_number = sealed(text("UPS1") + bytes(12, 0x7F), source, target);
   // Each case spoils one thing and names the code for it. "other size" has 2999 bytes, which is
   // neither 3000 nor 3500. The capacity of 3499 is one byte short. 17 bytes is one less than a
   // UPS patch can have: 4 for the mark, 1 for each size and 12 for the CRCs.
   const struct
   {
      const char *what;
      bytes patch;
      bytes source;
      size_t capacity;
      patch_error code;
   } cases[] = {
      {"same size, other CRC", patch, other, 20000, PATCH_SOURCE_INVALID},
      {"other size", patch, bytes(source.begin(), source.end() - 1), 20000, PATCH_SOURCE_INVALID},
      {"capacity below the target", patch, source, 3499, PATCH_TARGET_TOO_SMALL},
      {"patch CRC", damaged, source, 20000, PATCH_PATCH_INVALID},
      {"wrong output CRC", with_crc(patch, 8, 0x1234), source, 20000, PATCH_TARGET_INVALID},
      {"skip count past every size", hostile_skip, source, 20000, PATCH_PATCH_INVALID},
      {"number without an end", endless_number, source, 20000, PATCH_PATCH_INVALID},
      {"17 bytes", bytes(patch.begin(), patch.begin() + 17), source, 20000, PATCH_PATCH_INVALID},
      {"not UPS", text("UPS2") + bytes(patch.begin() + 4, patch.end()), source, 20000, PATCH_PATCH_INVALID},
   };
   for (const auto &c : cases)
      EXPECT_EQ(run(ups_apply_patch, c.patch, c.source, c.capacity).code, c.code) << c.what;
}

TEST(patch_bps, reproduces_targets_with_every_action)
{
   std::mt19937 rng(8);
   for (int round = 0; round < 20; round++)
   {
      // At least 200 bytes, so the block case below can take 40 bytes from any start it draws.
      bytes source = random_bytes(rng, 200 + rng() % 3000);
      bytes target;
      while (target.size() < 200 + (size_t)(rng() % 4000))
      {
         // Mixes pieces that suit each action of bps_make: bytes equal in place, runs, blocks from
         // other offsets, and lone bytes.
         switch (rng() % 4)
         {
            case 0: // same place as in the source
               for (size_t i = target.size(); i < target.size() + 50 && i < source.size(); i++)
                  target.push_back(source[i]);
               break;
            case 1: // a run
               target.insert(target.end(), 5 + rng() % 60, (uint8_t)rng());
               break;
            case 2: // a block from elsewhere in the source
            {
               size_t from = rng() % (source.size() - 40);
               target.insert(target.end(), source.begin() + from, source.begin() + from + 40);
               break;
            }
            default:
               target.push_back((uint8_t)rng());
         }
      }
      // Odd rounds carry metadata, which the decoder has to step over to reach the first action.
      bytes patch = bps_make(source, target, round % 2 ? "<meta>x</meta>" : "");
      outcome o = run(bps_apply_patch, patch, source, 4 * source.size() + target.size());
      ASSERT_EQ(o.code, PATCH_SUCCESS) << round;
      ASSERT_EQ(o.target, target) << round;
   }
}

TEST(patch_bps, result_codes_and_hostile_actions)
{
   std::mt19937 rng(9);
   bytes source = random_bytes(rng, 1000);
   bytes target = source;
   target[500] ^= 0x42;
   target.resize(1200, 9);
   bytes patch = bps_make(source, target);
   bytes other = source;
   other[3] ^= 1;
   bytes damaged = patch;
   damaged[damaged.size() - 1] ^= 1;
   // A header with empty metadata, so a case can put its actions directly behind it.
   auto header = [&](uint64_t source_size, uint64_t target_size) {
      return text("BPS1") + number(source_size) + number(target_size) + number(0);
   };
   // Some cases also fix the order of the checks. The 18 bytes of 'B' lack the mark but must be
   // reported as too small, and "BPS2" also breaks the patch CRC but must be reported as a bad
   // header. The action cases sit just past a limit: 1100 bytes from a source of 1000, 11 into a
   // target of 10, and a copy from 998 of length 4, which ends at 1002. The capacity is four times
   // the source, so 4001 is one too many.
   const struct
   {
      const char *what;
      bytes patch;
      bytes source;
      patch_error code;
   } cases[] = {
      {"good", patch, source, PATCH_SUCCESS},
      {"18 bytes", bytes(18, 'B'), source, PATCH_PATCH_TOO_SMALL},
      {"not BPS", text("BPS2") + bytes(patch.begin() + 4, patch.end()), source, PATCH_PATCH_INVALID_HEADER},
      {"metadata past the end", sealed(text("BPS1") + number(1000) + number(10) + number(500), source, target), source,
       PATCH_PATCH_INVALID_HEADER},
      {"source smaller than declared", patch, bytes(source.begin(), source.begin() + 999), PATCH_SOURCE_TOO_SMALL},
      {"target above the capacity", sealed(header(1000, 4001), source, target), source, PATCH_TARGET_TOO_SMALL},
      {"other source", patch, other, PATCH_SOURCE_CHECKSUM_INVALID},
      {"target CRC", with_crc(patch, 8, 0x1234), source, PATCH_TARGET_CHECKSUM_INVALID},
      {"patch CRC", damaged, source, PATCH_PATCH_CHECKSUM_INVALID},
      {"source read past the source", sealed(header(1000, 1200) + number(((1100 - 1) << 2) | 0), source, target),
       source, PATCH_PATCH_INVALID},
      {"action past the declared target", sealed(header(1000, 10) + number(((11 - 1) << 2) | 0), source, target),
       source, PATCH_PATCH_INVALID},
      {"target read past the patch",
       sealed(header(1000, 100) + number(((50 - 1) << 2) | 1) + bytes(10, 1), source, target), source,
       PATCH_PATCH_INVALID},
      {"source copy before the start",
       sealed(header(1000, 100) + number(((4 - 1) << 2) | 2) + number((5 << 1) | 1), source, target), source,
       PATCH_PATCH_INVALID},
      {"source copy past the end",
       sealed(header(1000, 100) + number(((4 - 1) << 2) | 2) + number(998 << 1), source, target), source,
       PATCH_PATCH_INVALID},
      {"target copy of unwritten bytes",
       sealed(header(1000, 100) + number(((4 - 1) << 2) | 3) + number(0), source, target), source, PATCH_PATCH_INVALID},
      {"number past 64 bits", sealed(header(1000, 100) + bytes(11, 0x7F) + bytes{0x80}, source, target), source,
       PATCH_PATCH_INVALID},
   };
   for (const auto &c : cases)
   {
      outcome o = run(bps_apply_patch, c.patch, c.source, 4 * c.source.size());
      EXPECT_EQ(o.code, c.code) << c.what;
      if (c.code == PATCH_SUCCESS)
      {
         EXPECT_EQ(o.target, target);
      }
   }
}

// Random damage to good patches: every decoder ends, stays inside its
// buffers (guard pages), and reports success only with the exact target.
TEST(patch_decoders, damaged_patches_never_leave_their_buffers)
{
   std::mt19937 rng(10);
   bytes source = random_bytes(rng, 700);
   bytes target = source;
   target.resize(900, 3);
   for (size_t i = 0; i < target.size(); i += 37)
      target[i] = (uint8_t)rng();
   const struct
   {
      patch_func decoder;
      bytes patch;
   } kinds[] = {
      {ups_apply_patch, ups_make(source, target)},
      {bps_apply_patch, bps_make(source, target)},
      {ips_apply_patch,
       text("PATCH") + be24(800) + be16(3) + text("abc") + be24(40) + be16(0) + be16(9) + bytes{1} + text("EOF")},
   };
   // Every kind gets 3000 damaged copies. A read or write past a buffer's end shows up as an
   // access fault that stops the test, not as a failed comparison.
   for (const auto &k : kinds)
      for (int round = 0; round < 3000; round++)
      {
         bytes patch = k.patch;
         if (round % 4 == 0)
            patch.resize(rng() % patch.size());
         else
            for (int i = 0; i < 1 + round % 3; i++)
               patch[rng() % patch.size()] ^= (uint8_t)(1u << (rng() % 8));
         outcome o = run(k.decoder, patch, source, 4 * source.size());
         // IPS carries no checksum, so a damaged patch may well apply and give other bytes. For
         // IPS only the buffer limits are tested.
         if (o.code == PATCH_SUCCESS && k.decoder != ips_apply_patch)
         {
            ASSERT_EQ(o.target, target) << round;
         }
      }
}

namespace
{


// Gives each test one 512-byte content and three patched forms of it, so that the result shows
// which patch was applied.
struct content_patch_test : ::testing::Test
{
   void SetUp() override
   {
      *log_verbosity_flag() = true;
      std::mt19937 rng(11);
      original = random_bytes(rng, 512);
      for (int i = 0; i < 3; i++)
      {
         // Each form differs from the original in one byte only: at 0, 10 or 20.
         patched[i] = original;
         patched[i][i * 10] ^= 0xFF;
      }
   }
   // The flag is global, so it is switched off again for the tests that follow.
   void TearDown() override
   {
      *log_verbosity_flag() = false;
   }

   // Patches a copy of the content; returns the log and leaves the bytes in result.
   std::string load(const content_patch_settings &settings, bool *applied)
   {
      // The buffer comes from malloc and its address is passed on, so content_patch can exchange
      // it. Whatever pointer and size it leaves are used for the result and for free.
      int64_t size = (int64_t)original.size();
      uint8_t *buffer = (uint8_t *)malloc(original.size());
      memcpy(buffer, original.data(), original.size());
      test_stderr_capture capture(scratch.file("log.txt"));
      *applied = content_patch(&settings, &buffer, &size);
      // Ends the capture before the result is looked at, so the log holds what was printed during
      // the patching.
      std::string log = capture.finish();
      result.assign(buffer, buffer + size);
      free(buffer);
      return log;
   }

   std::string file(const std::string &name, const bytes &content)
   {
      std::string path = scratch.file(name);
      EXPECT_TRUE(test_write_file(path, std::string(content.begin(), content.end())));
      return path;
   }

   test_scratch_dir scratch;
   bytes original;
   bytes patched[3];
   bytes result;
};

} // namespace

TEST_F(content_patch_test, tries_ips_bps_ups_in_order_and_stops_at_the_first_attempt)
{
   // A one-byte record that flips byte 0, the same change as in patched[0].
   std::string ips =
      file("game.ips", text("PATCH") + be24(0) + be16(1) + bytes{(uint8_t)(original[0] ^ 0xFF)} + text("EOF"));
   std::string bps = file("game.bps", bps_make(original, patched[1]));
   std::string ups = file("game.ups", ups_make(original, patched[2]));
   // A run with count 0, which the IPS decoder refuses. The bad BPS below has a good patch CRC but
   // a wrong target CRC, so it fails only on the finished output.
   std::string bad_ips = file("bad.ips", text("PATCH") + be24(10) + be16(0) + be16(0) + bytes{1} + text("EOF"));
   std::string bad_bps = file("bad.bps", with_crc(bps_make(original, patched[1]), 8, 0xBAD));
   // This file is not created. A missing file, an empty path and a null path are all passed over
   // without counting as an attempt, unlike a patch that is found and fails.
   std::string missing = scratch.file("missing.ips");
   bool applied = false;

   std::string log = load({false, false, false, ips.c_str(), bps.c_str(), ups.c_str()}, &applied);
   EXPECT_TRUE(applied);
   EXPECT_EQ(result, patched[0]);
   EXPECT_NE(log.find("Found IPS file in \"" + ips + "\", attempting to patch ...\n"), std::string::npos) << log;

   // A failing IPS patch ends the tries: BPS and UPS are not attempted.
   log = load({false, false, false, bad_ips.c_str(), bps.c_str(), ups.c_str()}, &applied);
   EXPECT_FALSE(applied);
   // After a failed patch the content must still be the original, not partly written.
   EXPECT_EQ(result, original);
   EXPECT_NE(log.find("[ERROR] Failed to patch IPS: Error #4\n"), std::string::npos) << log;
   EXPECT_EQ(log.find("BPS"), std::string::npos) << log;

   log = load({false, false, false, missing.c_str(), bps.c_str(), ups.c_str()}, &applied);
   EXPECT_TRUE(applied);
   EXPECT_EQ(result, patched[1]);

   log = load({false, false, false, "", bad_bps.c_str(), ups.c_str()}, &applied);
   EXPECT_FALSE(applied);
   EXPECT_EQ(result, original);
   EXPECT_NE(log.find("Failed to patch BPS: Error #10\n"), std::string::npos) << log;

   log = load({false, false, false, nullptr, nullptr, ups.c_str()}, &applied);
   EXPECT_TRUE(applied);
   EXPECT_EQ(result, patched[2]);

   log = load({false, false, false, missing.c_str(), "", nullptr}, &applied);
   EXPECT_FALSE(applied);
   EXPECT_EQ(result, original);
   EXPECT_NE(log.find("Did not find a valid content patch.\n"), std::string::npos) << log;
}

TEST_F(content_patch_test, a_forced_kind_is_the_only_one_tried)
{
   // A valid patch whose result would differ from the BPS and UPS forms, so a wrong choice would
   // show in the result.
   std::string ips = file("game.ips", text("PATCH") + be24(0) + be16(1) + bytes{0} + text("EOF"));
   std::string bps = file("game.bps", bps_make(original, patched[1]));
   std::string ups = file("game.ups", ups_make(original, patched[2]));
   bool applied = false;

   load({false, false, true, ips.c_str(), bps.c_str(), ups.c_str()}, &applied);
   EXPECT_TRUE(applied);
   EXPECT_EQ(result, patched[2]);

   load({false, true, false, ips.c_str(), bps.c_str(), ups.c_str()}, &applied);
   EXPECT_TRUE(applied);
   EXPECT_EQ(result, patched[1]);

   // Two forced kinds contradict each other, so neither is tried. No "Found" line may appear in
   // the log, though all three files exist.
   std::string log = load({true, true, false, ips.c_str(), bps.c_str(), ups.c_str()}, &applied);
   EXPECT_FALSE(applied);
   EXPECT_EQ(result, original);
   EXPECT_NE(log.find("[WARN] Several patches are explicitly defined, ignoring all...\n"), std::string::npos) << log;
   EXPECT_EQ(log.find("Found"), std::string::npos) << log;
}
