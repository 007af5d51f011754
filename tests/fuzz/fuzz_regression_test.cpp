// Every input the fuzzers found (fuzz/regressions/), every committed seed
// (fuzz/seeds/) and the seeds the tools make, fed to the fuzz targets'
// own entry points in the program's build: each must end in a result or a
// clear refusal, with the targets' rules kept (a broken rule or a crash
// ends the test process).
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "tests/support/test_support.h"

namespace
{

struct fuzz_target
{
   const char *name;
   int (*entry)(const uint8_t *data, size_t size);
};

#define FUZZ_ROW(name) {#name, fuzz_##name},
const fuzz_target fuzz_targets[] = {FUZZ_TARGETS(FUZZ_ROW)};
#undef FUZZ_ROW

std::vector<std::filesystem::path> inputs_of(const std::string &name)
{
   std::vector<std::filesystem::path> files;
   for (const std::string root :
        {VANTORO_FUZZ_DIR "/regressions/", VANTORO_FUZZ_DIR "/seeds/", VANTORO_TEST_BINARY_DIR "/fuzz-seeds/"})
   {
      std::error_code error;
      for (const auto &entry : std::filesystem::directory_iterator(root + name, error))
         if (entry.is_regular_file())
            files.push_back(entry.path());
   }
   return files;
}

// The test's name says the target; so does its description.
void PrintTo(const fuzz_target &target, std::ostream *out)
{
   *out << target.name;
}

class fuzz_regression : public ::testing::TestWithParam<fuzz_target>
{
};

TEST_P(fuzz_regression, every_input_ends_in_a_result_or_a_refusal)
{
   const fuzz_target &target = GetParam();
   std::vector<std::filesystem::path> files = inputs_of(target.name);
   ASSERT_FALSE(files.empty()) << "no inputs for " << target.name;
   test_scratch_dir dir;
   fuzz_set_scratch_dir(dir.path.c_str());
   for (const auto &file : files)
   {
      SCOPED_TRACE(file.string());
      std::string bytes = test_read_file(file.string());
      EXPECT_EQ(target.entry((const uint8_t *)bytes.data(), bytes.size()), 0);
   }
}

INSTANTIATE_TEST_SUITE_P(targets, fuzz_regression, ::testing::ValuesIn(fuzz_targets),
                         [](const ::testing::TestParamInfo<fuzz_target> &info) {
                            return std::string(info.param.name);
                         });

} // namespace
