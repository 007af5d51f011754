/*
 * Applies IPS, BPS and UPS patches to content held in memory. content_patch picks the formats to
 * try, content_try_patch reads the patch file, and patch_apply runs the matching decoder into a
 * fresh buffer that replaces the content only on success. The decoders share one signature and
 * write nothing but the target and its size, so a failed one leaves the content as it was. UPS and
 * BPS also share the number reader and end in three CRC-32 values, which are checked after
 * decoding.
 */
#include "content/patch.h"

#include "kelora-common/encodings/crc32.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"

#include <stdlib.h>
#include <string.h>

// The variable-length numbers of UPS and BPS: seven bits per byte, the last
// byte marked by bit 7, each further byte adding one to the shifted value
// so that every number has a single form. False when the number runs past
// end or does not fit in 64 bits.
static bool patch_read_number(const uint8_t *patch, uint64_t end, uint64_t *pos, uint64_t *out)
{
   // Worked example: 0xFF is 127 in one byte. For 128 the bytes are 0x00 0x80: the first adds
   // nothing, shift becomes 128 and is added to value, and the second adds nothing and ends the
   // number.
   uint64_t value = 0;
   uint64_t shift = 1;
   for (;;)
   {
      if (*pos >= end)
         return false;
      uint8_t byte = patch[(*pos)++];
      uint64_t part = byte & 0x7F;
      // Tests part first because a zero part would divide by zero; the division finds an overflow
      // of part * shift before it happens.
      if (part && shift > UINT64_MAX / part)
         return false;
      if (value > UINT64_MAX - part * shift)
         return false;
      value += part * shift;
      if (byte & 0x80)
         break;
      if (shift > (UINT64_MAX >> 7))
         return false;
      shift <<= 7;
      if (value > UINT64_MAX - shift)
         return false;
      value += shift;
   }
   *out = value;
   return true;
}

// Built byte by byte, so neither alignment nor the machine's byte order matters: 78 56 34 12 gives
// 0x12345678. The casts come before the shifts because a byte of 0x80 or more shifted by 24 would
// overflow int.
static uint32_t patch_read_le32(const uint8_t *p)
{
   return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static uint32_t patch_crc32(const uint8_t *data, uint64_t size)
{
   return crc32_update(0, data, (size_t)size);
}

// Copies the source to the target, then overwrites it record by record. A record is a 24-bit
// offset, a 16-bit length and the data, big-endian. *target_size is set only on success.
patch_error ips_apply_patch(const uint8_t *patch, uint64_t patch_size, const uint8_t *source, uint64_t source_size,
                            uint8_t *target, uint64_t target_capacity, uint64_t *target_size)
{
   // Eight bytes are the least possible: the five-byte header and the three-byte end marker.
   if (patch_size < 8 || memcmp(patch, "PATCH", 5) != 0 || source_size > target_capacity)
      return PATCH_PATCH_INVALID;
   if (source_size)
      memcpy(target, source, (size_t)source_size);
   // Grows with the furthest byte written, while pos stays at or below patch_size so that the
   // subtractions below cannot wrap.
   uint64_t size = source_size;
   uint64_t pos = 5;
   while (patch_size - pos >= 3)
   {
      uint64_t offset = ((uint64_t)patch[pos] << 16) | ((uint64_t)patch[pos + 1] << 8) | patch[pos + 2];
      pos += 3;
      // The marker's value is also a possible offset. It ends the patch only when nothing or
      // exactly three bytes follow; otherwise it is read as an ordinary record.
      if (offset == 0x454F46) // "EOF"
      {
         if (pos == patch_size)
         {
            *target_size = size;
            return PATCH_SUCCESS;
         }
         // An extension: three more bytes give the size to cut the result
         // to. It never grows the result past the bytes it holds.
         if (patch_size - pos == 3)
         {
            uint64_t cut = ((uint64_t)patch[pos] << 16) | ((uint64_t)patch[pos + 1] << 8) | patch[pos + 2];
            *target_size = cut < size ? cut : size;
            return PATCH_SUCCESS;
         }
      }
      if (patch_size - pos < 2)
         return PATCH_PATCH_INVALID;
      uint64_t length = ((uint64_t)patch[pos] << 8) | patch[pos + 1];
      pos += 2;
      // Length zero marks a run: a second 16-bit length follows, then the one byte to repeat. For
      // example, 00 00 00 05 AA writes AA five times.
      bool run = length == 0;
      if (run)
      {
         if (patch_size - pos < 3)
            return PATCH_PATCH_INVALID;
         length = ((uint64_t)patch[pos] << 8) | patch[pos + 1];
         pos += 2;
         if (length == 0)
            return PATCH_PATCH_INVALID;
      }
      else if (patch_size - pos < length)
         return PATCH_PATCH_INVALID;
      // The sum cannot overflow, as offset has 24 bits and length 16.
      if (offset + length > target_capacity)
         return PATCH_PATCH_INVALID;
      // A record past the end leaves a gap that must read as zeros.
      if (offset > size)
         memset(target + size, 0, (size_t)(offset - size));
      if (run)
         memset(target + offset, patch[pos++], (size_t)length);
      else
      {
         memcpy(target + offset, patch + pos, (size_t)length);
         pos += length;
      }
      if (offset + length > size)
         size = offset + length;
   }
   // The data ran out without an end marker, so a truncated patch is refused even if its records
   // all applied.
   return PATCH_PATCH_INVALID;
}

// Works in both directions, since the patch stores the XOR of the two files: given either one, it
// produces the other. The sizes choose the direction first, and the checksums confirm it at the
// end.
patch_error ups_apply_patch(const uint8_t *patch, uint64_t patch_size, const uint8_t *source, uint64_t source_size,
                            uint8_t *target, uint64_t target_capacity, uint64_t *target_size)
{
   // The least is 18 bytes: four of header, one for each size and twelve of checksums.
   if (patch_size <= 17 || memcmp(patch, "UPS1", 4) != 0)
      return PATCH_PATCH_INVALID;
   const uint64_t data_end = patch_size - 12;
   uint64_t pos = 4;
   uint64_t input_size = 0, output_size = 0, size = 0;
   if (!patch_read_number(patch, data_end, &pos, &input_size) ||
       !patch_read_number(patch, data_end, &pos, &output_size))
      return PATCH_PATCH_INVALID;
   if (source_size == input_size)
      size = output_size;
   else if (source_size == output_size)
      size = input_size;
   else
      return PATCH_SOURCE_INVALID;
   *target_size = size;
   if (size > target_capacity)
      return PATCH_TARGET_TOO_SMALL;

   // One cursor runs through source and target together. It never
   // legitimately passes the larger of the two sizes, which bounds the
   // copies of a skip count.
   const uint64_t limit = source_size > size ? source_size : size;
   // Each round copies skip bytes unchanged, then XORs bytes up to and including a zero.
   uint64_t cursor = 0;
   while (pos < data_end)
   {
      uint64_t skip = 0;
      // The cursor test must come before the subtraction: an XOR run can carry the cursor past
      // limit, and limit - cursor would then wrap to a huge number.
      if (!patch_read_number(patch, data_end, &pos, &skip) || cursor > limit || skip > limit - cursor)
         return PATCH_PATCH_INVALID;
      for (uint64_t end = cursor + skip; cursor < end; cursor++)
         if (cursor < size)
            target[cursor] = cursor < source_size ? source[cursor] : 0;
      for (;;)
      {
         // Past the end of the patch a zero is supplied, which ends the run.
         uint8_t x = pos < patch_size ? patch[pos] : 0;
         pos++;
         if (cursor < size)
            target[cursor] = x ^ (cursor < source_size ? source[cursor] : 0);
         // Moves on for the closing zero too, so that byte is copied unchanged and the next skip
         // counts from the one after it.
         cursor++;
         if (x == 0)
            break;
      }
   }
   // The patch says nothing of what follows the last difference, so the rest is copied, with zeros
   // past the end of the source.
   for (; cursor < size; cursor++)
      target[cursor] = cursor < source_size ? source[cursor] : 0;

   uint32_t input_crc = patch_read_le32(patch + patch_size - 12);
   uint32_t output_crc = patch_read_le32(patch + patch_size - 8);
   uint32_t patch_crc = patch_read_le32(patch + patch_size - 4);
   // The last four bytes hold this checksum and so are left out of it.
   if (patch_crc32(patch, patch_size - 4) != patch_crc)
      return PATCH_PATCH_INVALID;
   uint32_t source_crc = patch_crc32(source, source_size);
   uint32_t target_crc = patch_crc32(target, size);
   // Decides the direction anew, because two files of equal size can be told apart only by their
   // checksums.
   if (source_crc == input_crc && source_size == input_size)
   {
      if (target_crc != output_crc || size != output_size)
         return PATCH_TARGET_INVALID;
   }
   else
   {
      if (source_crc != output_crc || source_size != output_size)
         return PATCH_SOURCE_INVALID;
      if (target_crc != input_crc || size != input_size)
         return PATCH_TARGET_INVALID;
   }
   return PATCH_SUCCESS;
}

// A BPS relative offset: bit 0 the sign, the rest the distance. False when
// it would move the cursor outside [0, bound].
static bool bps_move(uint64_t *cursor, uint64_t number, uint64_t bound)
{
   // For example, 7 is sign 1 and distance 3, so the cursor goes back three; 6 takes it forward
   // three. The cursor must not exceed bound on entry, or bound - *cursor would wrap.
   uint64_t distance = number >> 1;
   if (number & 1)
   {
      if (distance > *cursor)
         return false;
      *cursor -= distance;
   }
   else
   {
      if (distance > bound - *cursor)
         return false;
      *cursor += distance;
   }
   return true;
}

// Builds the target front to back from a list of actions, each taking its bytes from the source,
// the patch or the output so far. *target_size is set only after all three checksums match.
patch_error bps_apply_patch(const uint8_t *patch, uint64_t patch_size, const uint8_t *source, uint64_t source_size,
                            uint8_t *target, uint64_t target_capacity, uint64_t *target_size)
{
   // Four bytes of header, at least one for each of three numbers, and twelve of checksums make
   // 19.
   if (patch_size < 19)
      return PATCH_PATCH_TOO_SMALL;
   if (memcmp(patch, "BPS1", 4) != 0)
      return PATCH_PATCH_INVALID_HEADER;
   const uint64_t data_end = patch_size - 12;
   uint64_t pos = 4;
   uint64_t declared_source = 0, declared_target = 0, metadata = 0;
   if (!patch_read_number(patch, data_end, &pos, &declared_source) ||
       !patch_read_number(patch, data_end, &pos, &declared_target) ||
       !patch_read_number(patch, data_end, &pos, &metadata) || metadata > data_end - pos)
      return PATCH_PATCH_INVALID_HEADER;
   // The metadata is stepped over unread; its length was checked against the bytes left.
   pos += metadata;
   if (declared_source > source_size)
      return PATCH_SOURCE_TOO_SMALL;
   if (declared_target > target_capacity)
      return PATCH_TARGET_TOO_SMALL;

   // Every action stays inside the declared target, the source and the
   // patch; one that would leave them makes the patch invalid.
   uint64_t out = 0, source_cursor = 0, target_cursor = 0;
   // Updated action by action in output order, which gives the same value as one pass over those
   // bytes.
   uint32_t crc = 0;
   while (pos < data_end)
   {
      uint64_t action = 0;
      if (!patch_read_number(patch, data_end, &pos, &action))
         return PATCH_PATCH_INVALID;
      // The low two bits choose the action and the rest is the length less one: 13 is kind 1 with
      // length 4, so four bytes come from the patch.
      uint64_t length = (action >> 2) + 1;
      if (length > declared_target - out)
         return PATCH_PATCH_INVALID;
      uint8_t *dst = target + out;
      switch (action & 3)
      {
         case 0: // source read: the source bytes at the output position
            if (out > source_size || length > source_size - out)
               return PATCH_PATCH_INVALID;
            memcpy(dst, source + out, (size_t)length);
            break;
         case 1: // target read: bytes from the patch
            if (length > data_end - pos)
               return PATCH_PATCH_INVALID;
            memcpy(dst, patch + pos, (size_t)length);
            pos += length;
            break;
         case 2: // source copy
         {
            uint64_t offset = 0;
            // The cursor carries over between source copies, so each offset is relative to the end
            // of the previous one.
            if (!patch_read_number(patch, data_end, &pos, &offset) || !bps_move(&source_cursor, offset, source_size) ||
                length > source_size - source_cursor)
               return PATCH_PATCH_INVALID;
            memcpy(dst, source + source_cursor, (size_t)length);
            source_cursor += length;
            break;
         }
         default: // target copy: may overlap what it writes, so byte by byte
         {
            uint64_t offset = 0;
            if (!patch_read_number(patch, data_end, &pos, &offset) || !bps_move(&target_cursor, offset, out) ||
                target_cursor >= out)
               return PATCH_PATCH_INVALID;
            // Reading bytes just written is how a pattern repeats: with target_cursor one behind
            // out and a length of 5, the last byte is written five more times. memcpy does not
            // allow such overlap.
            for (uint64_t i = 0; i < length; i++)
               dst[i] = target[target_cursor++];
            break;
         }
      }
      crc = crc32_update(crc, dst, (size_t)length);
      out += length;
   }
   if (out < declared_target)
      memset(target + out, 0, (size_t)(declared_target - out));

   uint32_t source_crc = patch_read_le32(patch + patch_size - 12);
   uint32_t target_crc = patch_read_le32(patch + patch_size - 8);
   uint32_t patch_crc = patch_read_le32(patch + patch_size - 4);
   // The source is checked first, so a patch meant for other content is reported as a source error
   // rather than a target one.
   if (patch_crc32(source, source_size) != source_crc)
      return PATCH_SOURCE_CHECKSUM_INVALID;
   if (crc != target_crc)
      return PATCH_TARGET_CHECKSUM_INVALID;
   if (patch_crc32(patch, patch_size - 4) != patch_crc)
      return PATCH_PATCH_CHECKSUM_INVALID;
   *target_size = declared_target;
   return PATCH_SUCCESS;
}

// Returns true once the decoder has run, even if it failed; success shows only in *buffer, which
// then points to new memory. The old buffer is released with free, so it must come from malloc or
// its kin.
bool patch_apply(uint8_t **buffer, int64_t *size, const char *kind, const char *patch_path, patch_func decoder,
                 const uint8_t *patch_data, int64_t patch_size)
{
   // The result may grow to four times the content. A negative or too large size makes this
   // product meaningless, but the range test below then skips the allocation.
   uint64_t capacity = (uint64_t)*size * 4;
   uint8_t *target =
      *size >= 0 && *size <= INT64_MAX / 4 ? (uint8_t *)calloc(1, capacity ? (size_t)capacity : 1) : NULL;
   log_info("Found %s file in \"%s\", attempting to patch ...\n", kind, patch_path);
   if (!target)
   {
      log_error("%s\n", "Failed to allocate memory for patched content...");
      return false;
   }
   uint64_t target_size = 0;
   patch_error err =
      decoder(patch_data, (uint64_t)patch_size, *buffer, (uint64_t)*size, target, capacity, &target_size);
   if (err == PATCH_SUCCESS)
   {
      free(*buffer);
      *buffer = target;
      *size = (int64_t)target_size;
   }
   else
   {
      log_error("%s %s: %s #%u\n", "Failed to patch", kind, "Error", (unsigned)err);
      free(target);
   }
   return true;
}

// Returns true when the patch was attempted; *patched tells whether it applied.
static bool content_try_patch(const char *kind, const char *path, patch_func decoder, uint8_t **buffer, int64_t *size,
                              bool *patched)
{
   void *patch_data = NULL;
   int64_t patch_size = -1;
   if (str_is_empty(path) || !file_stream_exists(path))
      return false;
   if (!file_stream_read_file(path, &patch_data, &patch_size) || patch_size < 0)
   {
      free(patch_data);
      return false;
   }
   // Kept only to compare addresses. The new buffer is allocated while the old one is still held,
   // so a different address means the patch applied.
   uint8_t *before = *buffer;
   bool attempted = patch_apply(buffer, size, kind, path, decoder, (const uint8_t *)patch_data, patch_size);
   *patched = attempted && *buffer != before;
   free(patch_data);
   return attempted;
}

// True only when the content was replaced. A failed patch and no patch at all both give false and
// leave the buffer and size untouched.
bool content_patch(const content_patch_settings *settings, uint8_t **buffer, int64_t *size)
{
   bool ips = settings->ips_preferred;
   bool bps = settings->bps_preferred;
   bool ups = settings->ups_preferred;
   bool patched = false;
   if ((int)ips + (int)bps + (int)ups > 1)
   {
      log_warn("%s\n", "Several patches are explicitly defined, ignoring all...");
      return false;
   }
   // A preferred format rules out the other two; with no preference they are tried in this order.
   // The first attempt ends the search even if its decoder failed, so a bad IPS file keeps a BPS
   // file from being tried.
   if ((!bps && !ups && content_try_patch("IPS", settings->ips_path, ips_apply_patch, buffer, size, &patched)) ||
       (!ips && !ups && content_try_patch("BPS", settings->bps_path, bps_apply_patch, buffer, size, &patched)) ||
       (!ips && !bps && content_try_patch("UPS", settings->ups_path, ups_apply_patch, buffer, size, &patched)))
      return patched;
   log_info("%s\n", "Did not find a valid content patch.");
   return false;
}
