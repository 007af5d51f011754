#ifndef TESTS_DATABASE_DATABASE_TEST_SUPPORT_H
#define TESTS_DATABASE_DATABASE_TEST_SUPPORT_H

#include "database/msgpack_dom.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// MessagePack bytes written by hand, one width each, for records made on
// purpose by a test.
namespace mp
{
std::string nil();
std::string boolean(bool value);
std::string fixint(int value); // -32 to 127
std::string uint(uint64_t value, unsigned width);
std::string sint(int64_t value, unsigned width);
std::string str(const std::string &bytes); // the smallest width
std::string bin(const std::string &bytes);
std::string map(std::initializer_list<std::pair<std::string, std::string>> pairs);
std::string map(const std::vector<std::pair<std::string, std::string>> &pairs);
std::string array(const std::vector<std::string> &items);
} // namespace mp

// A kedb file of the records (each a value's bytes), the nil end marker
// and the metadata {"count": number of records}.
std::string kedb_file_bytes(const std::vector<std::string> &records);

// A file made by tests/fixtures/make_kedb.py for this run.
std::string database_fixture(const std::string &name);

// A value as one line of the dumps that make_kedb.py writes: integers by
// value, "s" or "b" and the bytes in hex, maps and arrays in file order.
std::string dom_dump(const msgpack_dom_value &value);

// The lines of a text, without their line ends.
std::vector<std::string> text_lines(const std::string &text);

// Bytes from hex digits ("0a1b"); spaces are skipped.
std::string hex_bytes(const std::string &hex);

#endif
