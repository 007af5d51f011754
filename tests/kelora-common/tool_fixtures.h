#ifndef VANTORO_TESTS_KELORA_COMMON_TOOL_FIXTURES_H
#define VANTORO_TESTS_KELORA_COMMON_TOOL_FIXTURES_H

// Files that tests/fixtures/make-tool-fixtures.sh made with the real tools
// (zip, unzip, 7zz, md5sum, sha256sum) before the tests ran.

#include "tests/support/test_support.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

inline std::string tool_fixture_path(const std::string &name)
{
   return (std::filesystem::path(VANTORO_TEST_BINARY_DIR) / "tool-fixtures" / name).make_preferred().string();
}

struct tool_digest
{
   std::string path;
   std::string digest;
};

// The lines "DIGEST  NAME" that md5sum or sha256sum wrote for the files of
// the digests folder.
inline std::vector<tool_digest> tool_fixture_digests(const std::string &list)
{
   std::vector<tool_digest> out;
   std::istringstream lines(test_read_file(tool_fixture_path("digests/" + list)));
   std::string digest, name;
   while (lines >> digest >> name)
      out.push_back({tool_fixture_path("digests/" + name), digest});
   return out;
}

#endif
