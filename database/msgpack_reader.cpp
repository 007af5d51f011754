/*
 * Decodes one MessagePack value at a time from a stream and passes what it finds to optional
 * callbacks, building no tree itself. msgpack_read works out how many bytes remain and hands over
 * to msgpack_read_within, which keeps stream, callbacks and count together in a msgpack_reader.
 * msgpack_read_value takes a type byte and branches on it; containers call it again for their
 * members, one level deeper. Successful reads lower the shared count, against which lengths and
 * member counts are checked before memory is allocated.
 */
#include "database/msgpack_reader.h"

#include <stdlib.h>

namespace
{

struct msgpack_reader
{
   data_stream *stream;
   const struct msgpack_read_callbacks *callbacks;
   void *context;
   uint64_t left; // bytes between the position and the end of the data
};

} // namespace

static int msgpack_stream_error(void)
{
   // errno may still be 0 after a failed read; -EIO keeps the result negative, as 0 would pass for
   // success.
   return errno ? -errno : -EIO;
}

static int msgpack_read_bytes(msgpack_reader *reader, void *buffer, uint64_t length)
{
   if (length > reader->left)
      return MSGPACK_ERROR_TRUNCATED;
   int64_t got = data_stream_read(reader->stream, buffer, (int64_t)length);
   if (got < 0)
      return msgpack_stream_error();
   reader->left -= (uint64_t)got;
   // A short read has already lowered left by what arrived, so the count stays in step with the
   // stream even when the result is an error.
   return (uint64_t)got < length ? MSGPACK_ERROR_TRUNCATED : 0;
}

// A big-endian unsigned number of width bytes (1, 2, 4 or 8).
static int msgpack_read_number(msgpack_reader *reader, unsigned width, uint64_t *out)
{
   uint8_t bytes[8];
   int rc = msgpack_read_bytes(reader, bytes, width);
   if (rc < 0)
      return rc;
   // The bytes 01 02 give 1, then (1 << 8) | 2 = 258.
   uint64_t value = 0;
   for (unsigned i = 0; i < width; i++)
      value = (value << 8) | bytes[i];
   *out = value;
   return 0;
}

static int64_t msgpack_sign_extend(uint64_t value, unsigned width)
{
   // The narrowing cast puts the sign bit in place: 0xff of width 1 becomes -1, while 0x00ff of
   // width 2 stays 255.
   switch (width)
   {
      case 1:
         return (int8_t)value;
      case 2:
         return (int16_t)value;
      case 4:
         return (int32_t)value;
      default:
         return (int64_t)value;
   }
}

// The buffer is sized by the bytes the data still holds, never by the
// length alone: a length far past the end of the file allocates nothing
// for the bytes that are not there.
static int msgpack_read_payload(msgpack_reader *reader, uint64_t length, bool string)
{
   // A claimed length of 1000 with 10 bytes left reads 10 and allocates 11, the last for the NUL;
   // the callback is told 10.
   uint64_t take = length < reader->left ? length : reader->left;
   char *buffer = (char *)malloc((size_t)take + 1);
   if (!buffer)
      return MSGPACK_ERROR_NO_MEMORY;
   int64_t got = data_stream_read(reader->stream, buffer, (int64_t)take);
   if (got < 0)
   {
      free(buffer);
      return msgpack_stream_error();
   }
   reader->left -= (uint64_t)got;
   buffer[got] = '\0';
   const struct msgpack_read_callbacks *cb = reader->callbacks;
   // From here the buffer belongs to the callback, even if it returns an error. Without a matching
   // callback the payload was still read, to move the stream past it, and is freed below.
   if (string && cb->read_string)
      return cb->read_string(buffer, (uint32_t)got, reader->context);
   if (!string && cb->read_bin)
      return cb->read_bin(buffer, (uint32_t)got, reader->context);
   free(buffer);
   return 0;
}

static int msgpack_read_value(msgpack_reader *reader, unsigned depth);

static int msgpack_read_container(msgpack_reader *reader, uint64_t count, bool map, unsigned depth)
{
   // The outermost value has depth 0, so containers at depths 0 to 63 are read and one at depth 64
   // is refused.
   if (depth >= MSGPACK_MAX_DEPTH)
      return MSGPACK_ERROR_TOO_DEEP;
   // Each member takes at least one byte, so a count the rest of the data
   // cannot hold is refused before a callback allocates for it.
   uint64_t members = map ? count * 2 : count;
   // A map of 3 pairs has 6 members and needs at least 6 bytes. Counts come from at most 4 bytes,
   // so doubling cannot overflow 64 bits.
   if (members > reader->left)
      return MSGPACK_ERROR_BAD_COUNT;
   const struct msgpack_read_callbacks *cb = reader->callbacks;
   int rc = 0;
   if (map && cb->read_map_start)
      rc = cb->read_map_start((uint32_t)count, reader->context);
   else if (!map && cb->read_array_start)
      rc = cb->read_array_start((uint32_t)count, reader->context);
   for (uint64_t i = 0; rc >= 0 && i < members; i++)
      rc = msgpack_read_value(reader, depth + 1);
   return rc < 0 ? rc : 0;
}

static int msgpack_report_int(msgpack_reader *reader, int64_t value)
{
   return reader->callbacks->read_int ? reader->callbacks->read_int(value, reader->context) : 0;
}

static int msgpack_read_value(msgpack_reader *reader, unsigned depth)
{
   const struct msgpack_read_callbacks *cb = reader->callbacks;
   uint8_t type;
   int rc = msgpack_read_bytes(reader, &type, 1);
   if (rc < 0)
      return rc;

   // Small positive numbers go to read_int; read_uint gets only the types 0xcc to 0xcf.
   if (type <= 0x7f)
      return msgpack_report_int(reader, type);
   if (type >= 0xe0)
      return msgpack_report_int(reader, (int8_t)type);
   // With both ends handled above, rising upper bounds are enough, and the low bits hold the
   // count: 0x83 is a map of 3 pairs.
   if (type <= 0x8f)
      return msgpack_read_container(reader, type - 0x80u, true, depth);
   if (type <= 0x9f)
      return msgpack_read_container(reader, type - 0x90u, false, depth);
   if (type <= 0xbf)
      return msgpack_read_payload(reader, type - 0xa0u, true);

   uint64_t number;
   switch (type)
   {
      case 0xc0:
         return cb->read_nil ? cb->read_nil(reader->context) : 0;
      case 0xc2:
      case 0xc3:
         return cb->read_bool ? cb->read_bool(type - 0xc2, reader->context) : 0;
      case 0xc4:
      case 0xc5:
      case 0xc6:
      case 0xd9:
      case 0xda:
      case 0xdb:
      {
         unsigned base = type <= 0xc6 ? 0xc4 : 0xd9;
         // The width doubles with each type: 0xc4, 0xc5 and 0xc6 carry a length of 1, 2 and 4
         // bytes, as do 0xd9, 0xda and 0xdb.
         rc = msgpack_read_number(reader, 1u << (type - base), &number);
         return rc < 0 ? rc : msgpack_read_payload(reader, number, type > 0xc6);
      }
      case 0xcc:
      case 0xcd:
      case 0xce:
      case 0xcf:
         rc = msgpack_read_number(reader, 1u << (type - 0xcc), &number);
         if (rc < 0)
            return rc;
         return cb->read_uint ? cb->read_uint(number, reader->context) : 0;
      case 0xd0:
      case 0xd1:
      case 0xd2:
      case 0xd3:
      {
         unsigned width = 1u << (type - 0xd0);
         rc = msgpack_read_number(reader, width, &number);
         return rc < 0 ? rc : msgpack_report_int(reader, msgpack_sign_extend(number, width));
      }
      case 0xdc:
      case 0xdd:
      case 0xde:
      case 0xdf:
      {
         bool map = type >= 0xde;
         rc = msgpack_read_number(reader, (type & 1) ? 4 : 2, &number);
         return rc < 0 ? rc : msgpack_read_container(reader, number, map, depth);
      }
      default:
         // 0xc1 and the ext, fixext and float types: the type byte alone.
         return 0;
   }
}

int msgpack_read_within(data_stream *stream, uint64_t *left, const struct msgpack_read_callbacks *callbacks,
                        void *context)
{
   static const struct msgpack_read_callbacks none = {};
   msgpack_reader reader = {stream, callbacks ? callbacks : &none, context, *left};
   int rc = msgpack_read_value(&reader, 0);
   *left = reader.left;
   return rc;
}

int msgpack_read(data_stream *stream, const struct msgpack_read_callbacks *callbacks, void *context)
{
   int64_t size = data_stream_get_size(stream);
   int64_t position = data_stream_tell(stream);
   if (size < 0 || position < 0)
      return -EIO;
   // A position past the end counts as nothing left; the subtraction would otherwise turn negative
   // and wrap to a huge count.
   uint64_t left = position < size ? (uint64_t)(size - position) : 0;
   return msgpack_read_within(stream, &left, callbacks, context);
}
