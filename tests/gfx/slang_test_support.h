#ifndef VANTORO_TESTS_GFX_SLANG_TEST_SUPPORT_H
#define VANTORO_TESTS_GFX_SLANG_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "gfx/drivers_shader/slang_process.h"
#include "gfx/video_shader_parse.h"
#include "tests/support/test_support.h"

// Slang passes written by the tests and run through the slang processor
// against records that stand for a driver's.

// A pass file: declarations seen by both stages, then the two stages.
std::string slang_test_source(const std::string &declarations, const std::string &vertex, const std::string &fragment);

// The plain pass: MVP in a uniform block, Source sampled at binding 2.
extern const char *const slang_test_declarations;
extern const char *const slang_test_vertex;
extern const char *const slang_test_fragment;

// The plain pass with more declarations for both stages, its fragment
// stage being the plain inputs, output and Source, then `fragment`.
std::string slang_test_pass(const std::string &declarations, const std::string &fragment);

// What a driver keeps for every texture semantic's element.
struct slang_test_texture
{
   void *view;
   float size[4];
};

struct slang_test : ::testing::Test
{
   void SetUp() override;
   void TearDown() override;

   // Writes name into the scratch folder and makes it pass `pass` of the
   // preset (which then has at least pass + 1 passes).
   void write_pass(unsigned pass, const std::string &name, const std::string &text);
   // The same, with the plain pass's stages around extra declarations.
   void write_plain_pass(unsigned pass, const std::string &declarations);
   // Processes pass `pass` into semantics (freed by the fixture); what was
   // logged goes to log.
   bool process(unsigned pass, std::string *log = nullptr);
   // The map a driver would hand in for pass `pass`.
   struct slang_semantics_map map_for(unsigned pass);

   test_scratch_dir dir;
   struct video_shader *shader = nullptr;
   struct slang_pass_semantics semantics[VIDEO_SHADER_MAX_PASSES] = {};
   struct slang_test_texture history[SLANG_MAX_HISTORY + 1] = {};
   struct slang_test_texture targets[VIDEO_SHADER_MAX_PASSES] = {};
   struct slang_test_texture feedback[VIDEO_SHADER_MAX_PASSES] = {};
   struct slang_test_texture luts[VIDEO_SHADER_MAX_LUTS] = {};
   float mvp[16] = {};
   float final_viewport[4] = {};
   uint32_t frame_counts[VIDEO_SHADER_MAX_PASSES] = {};
};

#endif
