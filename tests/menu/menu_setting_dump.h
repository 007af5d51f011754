#ifndef VANTORO_TESTS_MENU_MENU_SETTING_DUMP_H
#define VANTORO_TESTS_MENU_MENU_SETTING_DUMP_H

#include <string>
#include <vector>

struct setting_record;

// A settings record as one line in the words of the groups' fixtures
// (tests/fixtures/menu_setting_groups_*.txt): type, name, default, range,
// step, size, flags, command, offset, the handlers other than the type's
// own, enum texts, values.
std::string menu_setting_dump_record(const struct setting_record *r);

// The records of the first top-level groups of list (count of them),
// groups inside them left out.
std::vector<std::string> menu_setting_dump_groups(const struct setting_record *list, unsigned count);
// The records of the group named name, from its start to its end, with
// the groups inside it; empty when there is none.
std::vector<std::string> menu_setting_dump_group(const struct setting_record *list, const char *name);

// A fixture's lines without its comments and blank lines.
std::vector<std::string> menu_setting_fixture_lines(const std::string &name);

// Compares line by line, naming the first rows that differ.
void menu_setting_expect_lines(const std::vector<std::string> &dumped, const std::vector<std::string> &expected);

#endif
