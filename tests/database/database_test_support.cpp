/*
 * Encodes MessagePack values and whole kedb files as byte strings, and turns decoded values back
 * into text that a test can compare. Each mp function returns finished bytes, so calls nest:
 * encoded scalars go into map or array, and those become the records that kedb_file_bytes frames.
 * dom_dump goes the other way, recursing through a decoded value. The functions share no state.
 */
#include "tests/database/database_test_support.h"

#include <cstdio>
#include <sstream>

namespace
{

// Only the low width bytes of value are written, highest first: 0x1234 at width 2 gives 12 34.
std::string big_endian(uint64_t value, unsigned width)
{
   std::string out;
   // The index is tested before it is decremented, so the body sees width - 1 down to 0 although i
   // is unsigned.
   for (unsigned i = width; i-- > 0;)
      out += (char)(uint8_t)(value >> (8 * i));
   return out;
}

// The fix form up to fix_max, else the 8-bit form where there is one
// (codes[0]), the 16-bit and the 32-bit form.
std::string with_length(uint8_t fix_base, size_t fix_max, const uint8_t codes[3], uint64_t n)
{
   // A short length is folded into the type byte itself: base 0xa0 and 5 bytes give a5.
   if (n <= fix_max)
      return std::string(1, (char)(fix_base + n));
   // A zero in codes[0] marks a type with no 8-bit form, so a map of 16 pairs goes straight to de
   // 00 10.
   if (codes[0] && n <= 0xff)
      return std::string(1, (char)codes[0]) + big_endian(n, 1);
   if (n <= 0xffff)
      return std::string(1, (char)codes[1]) + big_endian(n, 2);
   return std::string(1, (char)codes[2]) + big_endian(n, 4);
}

void hex_append(std::string &out, const char *bytes, size_t length)
{
   static const char digits[] = "0123456789abcdef";
   for (size_t i = 0; i < length; i++)
   {
      // The cast comes before the shift because char may be signed; without it, bytes from 0x80 up
      // would give a negative index.
      out += digits[(uint8_t)bytes[i] >> 4];
      out += digits[(uint8_t)bytes[i] & 15];
   }
}

} // namespace

namespace mp
{

std::string nil()
{
   return "\xc0";
}

std::string boolean(bool value)
{
   return value ? "\xc3" : "\xc2";
}

// The value's own low byte is the encoding: 5 is 05 and -1 is ff. Below the range it would read as
// another type: -33 is df, a map header.
std::string fixint(int value)
{
   return std::string(1, (char)(int8_t)value);
}

// width indexes the table and must be 1, 2, 4 or 8; the zeros are place holders. The value is not
// shrunk to fit: uint(5, 4) gives ce 00 00 00 05.
std::string uint(uint64_t value, unsigned width)
{
   static const uint8_t codes[] = {0, 0xcc, 0xcd, 0, 0xce, 0, 0, 0, 0xcf};
   return std::string(1, (char)codes[width]) + big_endian(value, width);
}

std::string sint(int64_t value, unsigned width)
{
   static const uint8_t codes[] = {0, 0xd0, 0xd1, 0, 0xd2, 0, 0, 0, 0xd3};
   // The cast keeps the two's complement bits, so sint(-2, 2) gives d1 ff fe.
   return std::string(1, (char)codes[width]) + big_endian((uint64_t)value, width);
}

std::string str(const std::string &bytes)
{
   static const uint8_t codes[] = {0xd9, 0xda, 0xdb};
   return with_length(0xa0, 31, codes, bytes.size()) + bytes;
}

std::string bin(const std::string &bytes)
{
   size_t n = bytes.size();
   // Binaries have no fix form, so the width is chosen here: 256 bytes give c5 01 00.
   unsigned width = n <= 0xff ? 1 : n <= 0xffff ? 2 : 4;
   return std::string(1, (char)(width == 1 ? 0xc4 : width == 2 ? 0xc5 : 0xc6)) + big_endian(n, width) + bytes;
}

// Keys and values must already be encoded. The header counts pairs, and order and duplicate keys
// stay as given.
std::string map(const std::vector<std::pair<std::string, std::string>> &pairs)
{
   static const uint8_t codes[] = {0, 0xde, 0xdf};
   std::string out = with_length(0x80, 15, codes, pairs.size());
   for (const auto &pair : pairs)
      out += pair.first + pair.second;
   return out;
}

std::string map(std::initializer_list<std::pair<std::string, std::string>> pairs)
{
   // The explicit vector selects the other overload; a braced list would call this one again.
   return map(std::vector<std::pair<std::string, std::string>>(pairs));
}

std::string array(const std::vector<std::string> &items)
{
   static const uint8_t codes[] = {0, 0xdc, 0xdd};
   std::string out = with_length(0x90, 15, codes, items.size());
   for (const auto &item : items)
      out += item;
   return out;
}

} // namespace mp

std::string kedb_file_bytes(const std::vector<std::string> &records)
{
   std::string body;
   for (const auto &record : records)
      body += record;
   // The marker is added before the size is taken, so the offset in the header points past it.
   body += mp::nil();
   // The length 8 keeps the NUL in the magic. 16 is the magic plus the offset field itself:
   // without records the body is one byte and the metadata starts at 17.
   return std::string("VANTODB\0", 8) + big_endian(16 + body.size(), 8) + body +
          mp::map({{mp::str("count"), mp::uint(records.size(), 4)}});
}

std::string database_fixture(const std::string &name)
{
   return std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/database/" + name;
}

std::string dom_dump(const msgpack_dom_value &value)
{
   std::string out;
   switch (value.type)
   {
      case MSGPACK_DOM_NIL:
         return "nil";
      case MSGPACK_DOM_BOOL:
         return value.val.bool_ ? "true" : "false";
      case MSGPACK_DOM_UINT:
         return std::to_string(value.val.uint_);
      case MSGPACK_DOM_INT:
         return std::to_string(value.val.int_);
      case MSGPACK_DOM_STRING:
      case MSGPACK_DOM_BINARY:
         out = value.type == MSGPACK_DOM_STRING ? "s" : "b";
         hex_append(out, value.val.string.buff, value.val.string.len);
         return out;
      case MSGPACK_DOM_MAP:
         // Slot order is the reverse of the file's.
         out = "{";
         // Counting down restores file order. Slot 0 is written last, so it is the one with no
         // comma after it.
         for (uint32_t i = value.val.map.len; i-- > 0;)
         {
            out += dom_dump(value.val.map.items[i].key) + ":" + dom_dump(value.val.map.items[i].value);
            if (i)
               out += ",";
         }
         return out + "}";
      case MSGPACK_DOM_ARRAY:
         out = "[";
         for (uint32_t i = value.val.array.len; i-- > 0;)
         {
            out += dom_dump(value.val.array.items[i]);
            if (i)
               out += ",";
         }
         return out + "]";
   }
   return "?";
}

std::string hex_bytes(const std::string &hex)
{
   std::string out;
   std::string digits;
   for (char c : hex)
      if (c != ' ')
         digits += c;
   // Digits are paired after the spaces are gone, so a space may split a pair. An odd last digit
   // is dropped: "abc" gives the one byte ab.
   for (size_t i = 0; i + 1 < digits.size(); i += 2)
      out += (char)std::stoi(digits.substr(i, 2), nullptr, 16);
   return out;
}

std::vector<std::string> text_lines(const std::string &text)
{
   std::vector<std::string> lines;
   std::istringstream in(text);
   std::string line;
   // A final line end adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
   while (std::getline(in, line))
      lines.push_back(line);
   return lines;
}
