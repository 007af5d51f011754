/*
 * Feeds hand-written MessagePack bytes to msgpack_read and msgpack_read_within and compares the
 * callbacks they make with an expected text. Each callback turns its value into an event string
 * and appends it to a recorder, whose address travels through the reader as the opaque context. A
 * helper joins the events and adds the return code and the number of bytes consumed, so a test can
 * check what was reported, in which order, and where the stream stopped. The recorder can also
 * answer an error at a chosen event, which shows how a callback's failure gets back to the caller.
 */
#include "database/msgpack_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/database/database_test_support.h"

namespace
{

struct recorder
{
   std::vector<std::string> events;
   int fail_at = -1; // the event that answers -77
   int fail_code = -77;

   int add(const std::string &event)
   {
      events.push_back(event);
      // The event just stored has index size - 1, so fail_at = 1 fails the second event, which is
      // still in the log. The default -1 never matches, because the log holds at least one event
      // here.
      return (int)events.size() - 1 == fail_at ? fail_code : 0;
   }
};

recorder *rec(void *context)
{
   return (recorder *)context;
}

int on_nil(void *c)
{
   return rec(c)->add("nil");
}
int on_bool(int v, void *c)
{
   return rec(c)->add("bool " + std::to_string(v));
}
int on_int(int64_t v, void *c)
{
   return rec(c)->add("int " + std::to_string(v));
}
int on_uint(uint64_t v, void *c)
{
   return rec(c)->add("uint " + std::to_string(v));
}
// Wraps the payload in a temporary binary value so that dom_dump writes it as hex, and drops the
// dump's first character: 61 62 63 becomes "str 616263". It reads buffer[length], one byte past
// the payload, so the reader must allocate that byte and set it to zero; anything else there adds
// " unterminated" and the comparison fails.
std::string bytes_event(const char *kind, const char *buffer, uint32_t length)
{
   msgpack_dom_value v = {};
   v.type = MSGPACK_DOM_BINARY;
   v.val.binary.len = length;
   v.val.binary.buff = (char *)buffer;
   return std::string(kind) + " " + dom_dump(v).substr(1) + (buffer[length] == '\0' ? "" : " unterminated");
}
int on_string(char *buffer, uint32_t length, void *c)
{
   int rc = rec(c)->add(bytes_event("str", buffer, length));
   // The callback owns the buffer it is handed, so it frees it even when it answers an error, and
   // only after the bytes have been copied into the event text.
   free(buffer);
   return rc;
}
int on_bin(void *buffer, uint32_t length, void *c)
{
   int rc = rec(c)->add(bytes_event("bin", (const char *)buffer, length));
   free(buffer);
   return rc;
}
int on_map(uint32_t n, void *c)
{
   return rec(c)->add("map " + std::to_string(n));
}
int on_array(uint32_t n, void *c)
{
   return rec(c)->add("array " + std::to_string(n));
}

// Filled by position. on_map and on_array have the same signature, so swapping them would still
// compile and mix up the two kinds of event.
const msgpack_read_callbacks all_callbacks = {on_nil, on_bool, on_int, on_uint, on_string, on_bin, on_map, on_array};

struct read_result
{
   int rc;
   std::string events;
   int64_t consumed;
};

// Reads one value from the bytes (a memory stream over them, with a byte
// more behind them so that an empty input can be read as well).
read_result read_one(const std::string &bytes, const msgpack_read_callbacks *callbacks = &all_callbacks,
                     recorder *r = nullptr)
{
   // The extra byte stands in front of the value, and the seek moves past it, so the block has a
   // size of at least 1 even for an empty input.
   std::string block = "?" + bytes;
   data_stream *s = data_stream_open_memory(block.data(), block.size());
   data_stream_seek(s, 1, KELO_VFS_SEEK_START);
   recorder local;
   if (!r)
      r = &local;
   int rc = msgpack_read(s, callbacks, r);
   // The position counts the extra byte: after "cc 05" the stream stands at 3 and consumed is 2.
   read_result result = {rc, "", data_stream_tell(s) - 1};
   for (const auto &e : r->events)
      result.events += (result.events.empty() ? "" : ", ") + e;
   data_stream_free(s);
   return result;
}

TEST(msgpack_read, every_type_byte)
{
   struct row
   {
      const char *hex;
      const char *events;
   };
   // Numbers are big-endian: cd 01 02 is 0x0102, or 258. The type byte picks the callback, not the
   // value: 05 arrives as int 5, but cc 05 as uint 5.
   const row rows[] = {
      {"00", "int 0"},
      {"05", "int 5"},
      {"7f", "int 127"},
      {"ff", "int -1"},
      {"e0", "int -32"},
      {"c0", "nil"},
      {"c2", "bool 0"},
      {"c3", "bool 1"},
      {"cc 05", "uint 5"},
      {"cc ff", "uint 255"},
      {"cd 01 02", "uint 258"},
      {"ce 01 02 03 04", "uint 16909060"},
      {"cf ff ff ff ff ff ff ff ff", "uint 18446744073709551615"},
      {"d0 ff", "int -1"},
      {"d0 7f", "int 127"},
      {"d1 ff fe", "int -2"},
      {"d2 80 00 00 00", "int -2147483648"},
      {"d3 80 00 00 00 00 00 00 00", "int -9223372036854775808"},
      {"d3 7f ff ff ff ff ff ff ff", "int 9223372036854775807"},
      {"a0", "str "},
      {"a3 61 62 63", "str 616263"},
      {"d9 03 61 62 63", "str 616263"},
      {"da 00 03 61 62 63", "str 616263"},
      {"db 00 00 00 03 61 62 63", "str 616263"},
      {"a3 61 00 62", "str 610062"},
      {"c4 00", "bin "},
      {"c4 03 01 02 03", "bin 010203"},
      {"c5 00 02 ff 00", "bin ff00"},
      {"c6 00 00 00 01 7f", "bin 7f"},
      {"80", "map 0"},
      {"82 a1 61 01 a1 62 c0", "map 2, str 61, int 1, str 62, nil"},
      {"de 00 01 01 02", "map 1, int 1, int 2"},
      {"df 00 00 00 01 c3 c2", "map 1, bool 1, bool 0"},
      {"90", "array 0"},
      {"92 01 92 02 03", "array 2, int 1, array 2, int 2, int 3"},
      {"dc 00 01 05", "array 1, int 5"},
      {"dd 00 00 00 02 05 06", "array 2, int 5, int 6"},
   };
   for (const auto &r : rows)
   {
      std::string bytes = hex_bytes(r.hex);
      read_result got = read_one(bytes + "\x01"); // a next value that must stay unread
      EXPECT_EQ(got.rc, 0) << r.hex;
      EXPECT_EQ(got.events, r.events) << r.hex;
      EXPECT_EQ(got.consumed, (int64_t)bytes.size()) << r.hex;
   }
}

TEST(msgpack_read, skipped_types_consume_their_type_byte_alone)
{
   for (int type : {0xc1, 0xc7, 0xc8, 0xc9, 0xca, 0xcb, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8})
   {
      read_result got = read_one(std::string(1, (char)type) + "\x05\x06");
      EXPECT_EQ(got.rc, 0) << type;
      EXPECT_EQ(got.events, "") << type;
      EXPECT_EQ(got.consumed, 1) << type;
   }
   // Inside a container the skipped byte still counts as one of its members.
   read_result got = read_one(hex_bytes("92 ca 05 06"));
   // The ca takes the first of the two places and 05 the second, so the array is complete and 06
   // stays unread.
   EXPECT_EQ(got.events, "array 2, int 5");
   EXPECT_EQ(got.consumed, 3);
}

TEST(msgpack_read, data_ending_inside_a_value)
{
   // Lengths, numbers and type bytes cut short fail; so do containers,
   // whose counts the bytes left cannot hold.
   const char *values[] = {"cc 05",
                           "cd 01 02",
                           "ce 01 02 03 04",
                           "cf 01 02 03 04 05 06 07 08",
                           "d1 ff fe",
                           "d3 80 00 00 00 00 00 00 00",
                           "d9 03 61 62 63",
                           "db 00 00 00 03 61 62 63",
                           "c6 00 00 00 01 7f",
                           "82 a1 61 01 a1 62 c0",
                           "df 00 00 00 01 c3 c2",
                           "dd 00 00 00 02 05 06"};
   for (const char *hex : values)
   {
      std::string bytes = hex_bytes(hex);
      // Of these values, only the ones starting with d9, db and c6 are payloads with a length
      // field: one byte of length after d9, four after the others, hence headers of 2 and 5. The
      // casts matter where char is signed, since bytes[0] would then be negative and never equal
      // 0xd9.
      bool payload = bytes[0] == (char)0xd9 || bytes[0] == (char)0xdb || bytes[0] == (char)0xc6;
      size_t header = bytes[0] == (char)0xd9 ? 2 : 5;
      for (size_t n = 0; n < bytes.size(); n++)
      {
         read_result got = read_one(bytes.substr(0, n));
         if (payload && n >= header)
         {
            // A payload cut short yields the bytes that were there.
            EXPECT_EQ(got.rc, 0) << hex << " cut at " << n;
            EXPECT_EQ(got.consumed, (int64_t)n) << hex << " cut at " << n;
            continue;
         }
         EXPECT_LT(got.rc, 0) << hex << " cut at " << n;
         // The cut decides the code. The map 82 needs four bytes for its two pairs: cut at 4 it
         // has three left, a bad count; cut at 5 it has four, passes that check and runs out of
         // data at the last value.
         EXPECT_TRUE(got.rc == MSGPACK_ERROR_TRUNCATED || got.rc == MSGPACK_ERROR_BAD_COUNT)
            << hex << " cut at " << n << ": " << got.rc;
      }
   }
   EXPECT_EQ(read_one("").rc, MSGPACK_ERROR_TRUNCATED);
   // The literal is split because a, b and c would otherwise be read as more hex digits of \xa5.
   // Five bytes are declared and three are there; the terminator follows those three.
   EXPECT_EQ(read_one("\xa5"
                      "abc")
                .events,
             "str 616263");
}

TEST(msgpack_read, lengths_and_counts_far_past_the_end)
{
   // The buffer holds the bytes that are there, not four gigabytes.
   read_result got = read_one(hex_bytes("db ff ff ff ff 61 62 63"));
   EXPECT_EQ(got.rc, 0);
   EXPECT_EQ(got.events, "str 616263");
   got = read_one(hex_bytes("c6 ff ff ff ff 01"));
   EXPECT_EQ(got.events, "bin 01");

   // No callback sees a count the rest of the data cannot hold, so none
   // allocates for it: a pair needs two bytes, an item one.
   struct row
   {
      const char *hex;
      int rc;
   };
   // The limit is exact: 82 needs four bytes, so three fail and four pass. For de ff ff, 65535
   // pairs would need 131070 bytes.
   const row rows[] = {
      {"df ff ff ff ff 01 02", MSGPACK_ERROR_BAD_COUNT},
      {"dd ff ff ff ff 01", MSGPACK_ERROR_BAD_COUNT},
      {"de ff ff 01 02", MSGPACK_ERROR_BAD_COUNT},
      {"82 01 02 03", MSGPACK_ERROR_BAD_COUNT},
      {"93 01 02", MSGPACK_ERROR_BAD_COUNT},
      {"82 01 02 03 04", 0},
      {"93 01 02 03", 0},
   };
   for (const auto &r : rows)
   {
      read_result got = read_one(hex_bytes(r.hex));
      EXPECT_EQ(got.rc, r.rc) << r.hex;
      if (r.rc)
      {
         EXPECT_EQ(got.events, "") << r.hex;
      }
   }
}

TEST(msgpack_read, nesting_depth)
{
   // The innermost int adds no level, so MSGPACK_MAX_DEPTH arrays around it still read, and one
   // more 91 is too deep.
   std::string deepest = std::string(MSGPACK_MAX_DEPTH, '\x91') + "\x01";
   read_result got = read_one(deepest);
   EXPECT_EQ(got.rc, 0);
   EXPECT_EQ(got.consumed, (int64_t)deepest.size());
   EXPECT_EQ(read_one("\x91" + deepest).rc, MSGPACK_ERROR_TOO_DEEP);
   // Maps nest through their keys as well.
   EXPECT_EQ(read_one(std::string(MSGPACK_MAX_DEPTH + 1, '\x81') + "\x01").rc, MSGPACK_ERROR_TOO_DEEP);
   // A hundred thousand levels end at the limit, not on the stack.
   EXPECT_EQ(read_one(std::string(100000, '\x91') + "\x01").rc, MSGPACK_ERROR_TOO_DEEP);
}

TEST(msgpack_read, missing_callbacks_drop_values)
{
   msgpack_read_callbacks only_ints = {};
   only_ints.read_int = on_int;
   // An array of four: a string, a binary, a map from 5 to nil, and 7. The key 5 arrives through
   // read_int like a plain int, and the dropped values still have to be walked to find the 7.
   read_result got = read_one(hex_bytes("94 a3 61 62 63 c4 01 ff 81 05 c0 07"), &only_ints);
   EXPECT_EQ(got.rc, 0);
   EXPECT_EQ(got.events, "int 5, int 7");
   EXPECT_EQ(got.consumed, 12);
   got = read_one(hex_bytes("94 a3 61 62 63 c4 01 ff 81 05 c0 07"), nullptr);
   EXPECT_EQ(got.rc, 0);
   EXPECT_EQ(got.consumed, 12);
}

TEST(msgpack_read, a_callback_error_ends_the_read)
{
   recorder r;
   r.fail_at = 1; // the first string
   read_result got = read_one(hex_bytes("93 a1 61 a1 62 a1 63"), &all_callbacks, &r);
   EXPECT_EQ(got.rc, -77);
   EXPECT_EQ(got.events, "array 3, str 61");
   // Event 0 is the array and event 1 the string 61, so the read stops after 93 a1 61.
   EXPECT_EQ(got.consumed, 3);
   recorder start;
   start.fail_at = 0;
   // A second code shows that the callback's own value is handed back unchanged, here from the
   // start of a container, before its members are read.
   start.fail_code = -12;
   got = read_one(hex_bytes("82 01 02 03 04"), &all_callbacks, &start);
   EXPECT_EQ(got.rc, -12);
   EXPECT_EQ(got.events, "map 2");
}

} // namespace

namespace
{

TEST(msgpack_read, within_a_count_of_bytes)
{
   // The data ends where the caller's count says, whatever the stream holds.
   std::string block = hex_bytes("a3 61 62 63 92 01 02");
   data_stream *s = data_stream_open_memory(block.data(), block.size());
   recorder r;
   // The reader lowers this count by what it consumes. The string declares three bytes, but after
   // its type byte only two are left, so it is cut short as at the end of the data.
   uint64_t left = 3;
   EXPECT_EQ(msgpack_read_within(s, &left, &all_callbacks, &r), 0);
   EXPECT_EQ(left, 0u);
   EXPECT_EQ(r.events, std::vector<std::string>{"str 6162"});
   left = 2;
   EXPECT_EQ(msgpack_read_within(s, &left, &all_callbacks, &r), 0); // the "c", an int
   EXPECT_EQ(left, 1u);
   // One byte is left, and the type byte 92 uses it up. Its two items then have no room, although
   // the stream itself still holds 01 02.
   EXPECT_EQ(msgpack_read_within(s, &left, &all_callbacks, &r), MSGPACK_ERROR_BAD_COUNT);
   data_stream_free(s);
}

} // namespace
