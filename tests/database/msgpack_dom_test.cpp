/*
 * Checks how msgpack bytes become a value tree and how trees are searched, compared and freed.
 * read_tree puts bytes into a memory stream and returns the result code with the tree, which the
 * caller then owns; tree_text turns the same result into text for table-driven checks. The tests
 * fix the order of slots, the limits on waiting slots and on depth, and what skipped type bytes do
 * to the values after them. read_into covers the separate path that stores the values of a map
 * straight into named variables.
 */
#include "database/msgpack_dom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/database/database_test_support.h"

namespace
{

struct dom_read
{
   int rc;
   msgpack_dom_value value;
   int64_t consumed;
};

// The filler byte makes the read start at offset 1, so code that assumes a stream begins at 0
// shows up. block and the stream are gone when the caller looks at the tree, so its strings must
// not point into them.
dom_read read_tree(const std::string &bytes)
{
   std::string block = "?" + bytes;
   data_stream *s = data_stream_open_memory(block.data(), block.size());
   data_stream_seek(s, 1, KELO_VFS_SEEK_START);
   dom_read result;
   result.rc = msgpack_dom_read(s, &result.value);
   result.consumed = data_stream_tell(s) - 1;
   data_stream_free(s);
   return result;
}

std::string tree_text(const std::string &bytes)
{
   dom_read r = read_tree(bytes);
   std::string text = r.rc ? "error " + std::to_string(r.rc) : dom_dump(r.value);
   // The value is freed after an error too, so msgpack_dom_read has to leave something that can be
   // freed on failure, though read_tree does not initialise it.
   msgpack_dom_value_free(&r.value);
   return text;
}

TEST(msgpack_dom, builds_trees_in_slot_order)
{
   dom_read r = read_tree(hex_bytes("83 a1 61 01 a1 62 92 02 03 a1 63 c0"));
   ASSERT_EQ(r.rc, 0);
   ASSERT_EQ(r.value.type, MSGPACK_DOM_MAP);
   // Slots are filled from the back: of three pairs, "a" lands in items[2], "b" in items[1] and
   // "c" in items[0]. The dump still shows them in the order they were read.
   ASSERT_EQ(r.value.val.map.len, 3u);
   // The first pair read stands in the last pair slot, the first item read
   // in the last item slot.
   EXPECT_STREQ(r.value.val.map.items[2].key.val.string.buff, "a");
   EXPECT_STREQ(r.value.val.map.items[0].key.val.string.buff, "c");
   EXPECT_EQ(r.value.val.map.items[0].value.type, MSGPACK_DOM_NIL);
   const msgpack_dom_value &list = r.value.val.map.items[1].value;
   ASSERT_EQ(list.type, MSGPACK_DOM_ARRAY);
   EXPECT_EQ(list.val.array.items[0].val.int_, 3);
   EXPECT_EQ(list.val.array.items[1].val.int_, 2);
   EXPECT_EQ(dom_dump(r.value), "{s61:1,s62:[2,3],s63:nil}");
   msgpack_dom_value_free(&r.value);
   // Freeing resets the value to nil.
   EXPECT_EQ(r.value.type, MSGPACK_DOM_NIL);

   struct row
   {
      const char *hex;
      const char *tree;
   };
   // 05 and cc 05 both dump as 5, so this table cannot tell signed from unsigned;
   // integers_keep_their_kind does that.
   const row rows[] = {
      {"05", "5"},
      {"cc 05", "5"},
      {"d1 ff fe", "-2"},
      {"c3", "true"},
      {"a3 61 62 63", "s616263"},
      {"c4 02 61 62", "b6162"},
      {"80", "{}"},
      {"90", "[]"},
      {"81 05 91 c0", "{5:[nil]}"},
      {"92 81 a1 6b 01 90", "[{s6b:1},[]]"},
      // A type byte that yields nothing is passed over at the top.
      {"ca 07", "7"},
      {"c1 d4 c0", "nil"},
   };
   for (const auto &row : rows)
      EXPECT_EQ(tree_text(hex_bytes(row.hex)), row.tree) << row.hex;

   dom_read str = read_tree(hex_bytes("a3 61 62 63"));
   // The buffer has a NUL after its len bytes, so it can be used as a C string. The binary below
   // gets one as well, beyond its length of 2.
   EXPECT_EQ(str.value.val.string.buff[3], '\0');
   msgpack_dom_value_free(&str.value);
   dom_read bin = read_tree(hex_bytes("c4 02 61 62"));
   EXPECT_EQ(bin.value.val.binary.buff[2], '\0');
   msgpack_dom_value_free(&bin.value);
}

TEST(msgpack_dom, integers_keep_their_kind)
{
   dom_read fix = read_tree("\x05");
   dom_read u8 = read_tree("\xcc\x05");
   EXPECT_EQ(fix.value.type, MSGPACK_DOM_INT);
   EXPECT_EQ(u8.value.type, MSGPACK_DOM_UINT);
   // The same number read as signed and as unsigned is not equal, so a comparison has to use the
   // kind the file has.
   EXPECT_NE(msgpack_dom_value_cmp(&fix.value, &u8.value), 0);
   dom_read minus_two = read_tree("\xd1\xff\xfe");
   EXPECT_EQ(minus_two.value.type, MSGPACK_DOM_INT);
   EXPECT_EQ(minus_two.value.val.int_, -2);
}

TEST(msgpack_dom, the_later_of_two_equal_keys_is_found)
{
   dom_read r = read_tree(mp::map({{mp::str("name"), mp::str("first")}, {mp::str("name"), mp::str("second")}}));
   // The key borrows a string literal, so it must not be passed to msgpack_dom_value_free.
   msgpack_dom_value key = {};
   key.type = MSGPACK_DOM_STRING;
   key.val.string.buff = (char *)"name";
   key.val.string.len = 4;
   const msgpack_dom_value *found = msgpack_dom_value_map_value(&r.value, &key);
   ASSERT_NE(found, nullptr);
   // Given the slot order, the second pair stands in items[0], ahead of the first.
   EXPECT_STREQ(found->val.string.buff, "second");

   // A prefix of a stored key must not match: the whole key counts, not just its first three
   // characters.
   key.val.string.buff = (char *)"nam";
   key.val.string.len = 3;
   EXPECT_EQ(msgpack_dom_value_map_value(&r.value, &key), nullptr);
   dom_read empty = read_tree("\x80");
   EXPECT_EQ(msgpack_dom_value_map_value(&empty.value, &key), nullptr);
   dom_read array = read_tree(mp::array({mp::str("name")}));
   // A lookup in an array gives null even when the key is one of its own items.
   EXPECT_EQ(msgpack_dom_value_map_value(&array.value, &array.value.val.array.items[0]), nullptr);
   msgpack_dom_value_free(&r.value);
   msgpack_dom_value_free(&array.value);
}

// Builds {k0: 0, k1: 1, ...}. The modulo keeps each value below 100, within the 0 to 127 that a
// positive fixint can hold.
std::string pairs_map(int pairs)
{
   std::vector<std::pair<std::string, std::string>> items;
   for (int i = 0; i < pairs; i++)
      items.push_back({mp::str("k" + std::to_string(i)), mp::fixint(i % 100)});
   return mp::map(items);
}

TEST(msgpack_dom, the_builder_holds_128_waiting_slots)
{
   // 64 pairs fill the slots exactly, at the top and below a pair.
   dom_read r = read_tree(pairs_map(64));
   EXPECT_EQ(r.rc, 0);
   EXPECT_EQ(r.value.val.map.len, 64u);
   msgpack_dom_value_free(&r.value);
   // The outer pair has used up its two slots by the time the inner map asks for 128, so all of
   // them are free.
   EXPECT_EQ(tree_text(mp::map({{mp::str("in"), pairs_map(64)}})).substr(0, 16), "{s696e:{s6b30:0,");
   EXPECT_EQ(tree_text(mp::array({mp::array(std::vector<std::string>(127, "\x01"))})).substr(0, 5), "[[1,1");

   // One more is refused, and what was built so far is the caller's to free.
   dom_read over = read_tree(pairs_map(65));
   EXPECT_EQ(over.rc, MSGPACK_ERROR_NO_MEMORY);
   msgpack_dom_value_free(&over.value);
   // Slots still waiting count: here the second pair's two.
   EXPECT_EQ(tree_text(mp::map({{mp::str("in"), pairs_map(64)}, {mp::str("a"), mp::str("b")}})),
             "error " + std::to_string(MSGPACK_ERROR_NO_MEMORY));
   // An array item takes one slot where a pair takes two, so the limit is 128 items and 129 fail.
   EXPECT_EQ(tree_text(mp::array(std::vector<std::string>(128, "\x01"))).substr(0, 4), "[1,1");
   EXPECT_EQ(tree_text(mp::array(std::vector<std::string>(129, "\x01"))),
             "error " + std::to_string(MSGPACK_ERROR_NO_MEMORY));
}

TEST(msgpack_dom, skipped_type_bytes_leave_their_slot_waiting)
{
   // In {"a": float, "b": 1} the float fills nothing: "b" lands in "a"'s
   // value, 1 in the next key, and the last value stays nil.
   EXPECT_EQ(tree_text(hex_bytes("82 a1 61 ca a1 62 01")), "{s61:s62,1:nil}");
   // The skipped cb uses up one of the three reads that the count allows but fills no slot. 1 and
   // 2 take the first two slots, and the third stays nil.
   EXPECT_EQ(tree_text(hex_bytes("93 01 cb 02")), "[1,2,nil]");

   // Later values can land deeper than they were read, as deep as the tree
   // is allowed to grow and no deeper.
   std::string chain = std::string(60, '\x91');
   // The ca fills nothing, so the innermost slot of the first chain still waits and the second
   // chain lands in it. Each chain alone would reach 1 + 60 = 61 levels, but together they make
   // 121. The limit therefore has to follow the depth in the tree, not the depth at which a value
   // was read.
   dom_read r = read_tree("\x92" + chain + "\xca" + chain + "\x01");
   EXPECT_EQ(r.rc, MSGPACK_ERROR_TOO_DEEP);
   msgpack_dom_value_free(&r.value);
   // 1 + 30 + 33 = 64 nested arrays, exactly the depth still allowed.
   r = read_tree("\x92" + std::string(30, '\x91') + "\xca" + std::string(33, '\x91') + "\x01");
   EXPECT_EQ(r.rc, 0);
   msgpack_dom_value_free(&r.value);
}

TEST(msgpack_dom, compare)
{
   struct row
   {
      std::string a, b;
      bool equal;
   };
   // The width of an integer's encoding does not matter, but its kind does: 5 in one byte equals 5
   // in eight, while signed 5 differs from unsigned 5. Maps compare pair by pair in order, so the
   // same pairs in another order are not equal.
   const row rows[] = {
      {mp::nil(), mp::nil(), true},
      {mp::boolean(true), mp::boolean(true), true},
      {mp::boolean(true), mp::boolean(false), false},
      {mp::fixint(5), mp::sint(5, 8), true},
      {mp::uint(5, 1), mp::uint(5, 8), true},
      {mp::fixint(5), mp::uint(5, 1), false},
      {mp::fixint(-2), mp::sint(-2, 2), true},
      {mp::str("abc"), mp::str("abc"), true},
      {mp::str("abc"), mp::str("abd"), false},
      {mp::str("abc"), mp::str("abcd"), false},
      {mp::str("abc"), mp::bin("abc"), false},
      {mp::bin("abc"), mp::bin("abc"), true},
      {mp::bin(std::string("a\0b", 3)), mp::bin(std::string("a\0c", 3)), false},
      // Strings compare up to a NUL, binaries to the end.
      {mp::str(std::string("a\0b", 3)), mp::str(std::string("a\0c", 3)), true},
      {mp::nil(), mp::boolean(false), false},
      {mp::fixint(0), mp::nil(), false},
      {mp::map({{mp::str("a"), mp::fixint(1)}}), mp::map({{mp::str("a"), mp::fixint(1)}}), true},
      {mp::map({{mp::str("a"), mp::fixint(1)}}), mp::map({{mp::str("a"), mp::fixint(2)}}), false},
      {mp::map({{mp::str("a"), mp::fixint(1)}, {mp::str("b"), mp::fixint(2)}}),
       mp::map({{mp::str("b"), mp::fixint(2)}, {mp::str("a"), mp::fixint(1)}}), false},
      {mp::map({}), mp::array({}), false},
      {mp::array({mp::fixint(1), mp::str("x")}), mp::array({mp::fixint(1), mp::str("x")}), true},
      {mp::array({mp::fixint(1)}), mp::array({mp::fixint(1), mp::fixint(1)}), false},
   };
   for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++)
   {
      dom_read a = read_tree(rows[i].a);
      dom_read b = read_tree(rows[i].b);
      // Only equality is checked, in both directions; the sign of an unequal result is not relied
      // on.
      EXPECT_EQ(msgpack_dom_value_cmp(&a.value, &b.value) == 0, rows[i].equal) << "row " << i;
      EXPECT_EQ(msgpack_dom_value_cmp(&b.value, &a.value) == 0, rows[i].equal) << "row " << i;
      msgpack_dom_value_free(&a.value);
      msgpack_dom_value_free(&b.value);
   }
}

// Passes one fixed list of wanted keys: count, flag, text, blob. Each is a name, a kind and its
// destinations, one pointer for a number or a bool, a buffer and a size for a string or a binary.
// The sizes go in as capacity and come back as the result's size. The closing null is cast because
// a bare NULL in a variable argument list need not have the size of a pointer.
int read_into(const std::string &bytes, uint64_t *count, int *flag, char *text, size_t *text_size, char *blob,
              size_t *blob_size)
{
   std::string block = "?" + bytes;
   data_stream *s = data_stream_open_memory(block.data(), block.size());
   data_stream_seek(s, 1, KELO_VFS_SEEK_START);
   int rc = msgpack_dom_read_into(s, "count", MSGPACK_DOM_UINT, count, "flag", MSGPACK_DOM_BOOL, flag, "text",
                                  MSGPACK_DOM_STRING, text, text_size, "blob", MSGPACK_DOM_BINARY, blob, blob_size,
                                  (const char *)NULL);
   data_stream_free(s);
   return rc;
}

TEST(msgpack_dom, read_into_named_destinations)
{
   uint64_t count = 0;
   // -1 is neither false nor true, so a flag that was never stored can be told from a stored 0.
   int flag = -1;
   char text[8] = {};
   size_t text_size = sizeof(text);
   char blob[4] = {};
   size_t blob_size = sizeof(blob);
   // The pairs stand in the reverse of the order in which read_into names them: the position in
   // the map does not matter.
   std::string all = mp::map({{mp::str("blob"), mp::bin("\x01\x02\x03\x04\x05\x06")},
                              {mp::str("text"), mp::str("hello")},
                              {mp::str("flag"), mp::boolean(true)},
                              {mp::str("count"), mp::uint(30000, 2)}});
   EXPECT_EQ(read_into(all, &count, &flag, text, &text_size, blob, &blob_size), 0);
   EXPECT_EQ(count, 30000u);
   EXPECT_EQ(flag, 1);
   EXPECT_STREQ(text, "hello");
   EXPECT_EQ(text_size, 6u); // the NUL included
   EXPECT_EQ(memcmp(blob, "\x01\x02\x03\x04", 4), 0);
   EXPECT_EQ(blob_size, 6u); // the binary's length

   // A text larger than its buffer is cut to the buffer.
   char small[3];
   size_t small_size = sizeof(small);
   count = 0;
   flag = -1;
   blob_size = sizeof(blob);
   // count is asked for as unsigned but stored here as a signed fixint, and 7 is still accepted.
   // There is no blob, which ends the reading without an error.
   EXPECT_EQ(read_into(mp::map({{mp::str("count"), mp::fixint(7)},
                                {mp::str("flag"), mp::boolean(false)},
                                {mp::str("text"), mp::str("hello")}}),
                       &count, &flag, small, &small_size, blob, &blob_size),
             0);
   EXPECT_EQ(count, 7u);
   EXPECT_EQ(flag, 0);
   EXPECT_EQ(small_size, 3u);
   // "hello" needs six bytes with its NUL. Cut to three it has no terminator, so it is compared by
   // length and not as a C string.
   EXPECT_EQ(std::string(small, 3), "hel");

   // Reading stops at a missing key or a value of another kind than the
   // caller named, whatever destinations that kind would have taken.
   count = 0;
   flag = -1;
   EXPECT_EQ(read_into(mp::map({{mp::str("count"), mp::fixint(3)}, {mp::str("flag"), mp::array({})}}), &count, &flag,
                       text, &text_size, blob, &blob_size),
             0);
   EXPECT_EQ(count, 3u);
   // The array stops the reading at flag, while the count stored before it is kept.
   EXPECT_EQ(flag, -1);
   count = 0;
   EXPECT_EQ(
      read_into(mp::map({{mp::str("flag"), mp::boolean(true)}}), &count, &flag, text, &text_size, blob, &blob_size), 0);
   // The map does have flag, but count is asked for first and is missing, so flag is never
   // reached.
   EXPECT_EQ(flag, -1);
   strcpy(text, "kept");
   // The earlier calls wrote result sizes here, so the capacity has to be set again.
   text_size = sizeof(text);
   EXPECT_EQ(read_into(mp::map({{mp::str("count"), mp::str("1")}, {mp::str("text"), mp::str("x")}}), &count, &flag,
                       text, &text_size, blob, &blob_size),
             0);
   EXPECT_EQ(count, 0u);
   EXPECT_STREQ(text, "kept");
   // Not a map: nothing stored, no error; a read error is the result.
   EXPECT_EQ(read_into(mp::array({mp::str("count"), mp::fixint(9)}), &count, &flag, text, &text_size, blob, &blob_size),
             0);
   EXPECT_EQ(count, 0u);
   // The map promises one pair, but the bytes end after the key "count".
   EXPECT_EQ(read_into(hex_bytes("81 a5 63 6f 75 6e 74"), &count, &flag, text, &text_size, blob, &blob_size),
             MSGPACK_ERROR_TRUNCATED);
}

} // namespace
