/*
 * Feeds the state tracker a small RAM that changes between frames and compares the values it
 * derives with expected ones. The tracker is given pointers to RAM and imports once at
 * state_tracker_init; after that each state_tracker_get_uniform call stands for one frame and
 * reads the RAM as it is then. Most semantics depend on earlier calls, so the order of frames
 * matters and a new case needs a new tracker.
 */
#include "gfx/video_state_tracker.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <vector>

// Imports read from a RAM the test changes between frames.

namespace
{

// Builds an import from work RAM. A mask or compare value left at 0 means that no filter is
// wanted.
struct video_shader_import import_of(const char *id, enum video_shader_semantic semantic, uint32_t addr,
                                     uint16_t mask = 0, uint16_t equal = 0)
{
   struct video_shader_import in = {};
   in.semantic = semantic;
   in.ram_type = VIDEO_RAM_WRAM;
   snprintf(in.id, sizeof(in.id), "%s", id);
   in.mask = mask;
   in.equal = equal;
   in.addr = addr;
   return in;
}

// Owns the RAM and import list that the tracker is given pointers to. Tests may change bytes in
// ram but must not make it grow, as that could move its storage away from the tracker.
struct tracker_run
{
   explicit tracker_run(std::vector<struct video_shader_import> imports_in, size_t ram_size = 16)
       : imports(std::move(imports_in)), ram(ram_size)
   {
      struct state_tracker_info info = {};
      info.wram = ram.data();
      info.wram_size = ram.size();
      info.imports = imports.data();
      info.import_count = (unsigned)imports.size();
      tracker = state_tracker_init(&info);
   }
   // The destructor body runs before the members are destroyed, so the tracker goes while its RAM
   // and imports still exist.
   ~tracker_run()
   {
      state_tracker_free(tracker);
   }
   std::vector<float> frame(uint64_t frame_count)
   {
      struct state_tracker_uniform uniforms[STATE_TRACKER_MAX_UNIFORMS];
      unsigned n = state_tracker_get_uniform(tracker, uniforms, STATE_TRACKER_MAX_UNIFORMS, frame_count);
      std::vector<float> values;
      for (unsigned i = 0; i < n; i++)
         values.push_back(uniforms[i].value);
      return values;
   }
   std::vector<struct video_shader_import> imports;
   std::vector<uint8_t> ram;
   struct state_tracker *tracker = NULL;
};

} // namespace

TEST(state_tracker, each_semantic_over_a_byte_that_changes)
{
   struct row
   {
      const char *name;
      struct video_shader_import import;
      uint8_t bytes[6];
      float want[6];
   };
   // In the first row 0x15 & 0x0F = 5 passes, while 0x06 gives 6 and reads 0. History starts from
   // 0, so a first byte of 1 already counts as a change. In the "transition previous" row the
   // changes come at frames 10, 12 and 14, and the answer lags one behind: 0, 10, 12.
   const row rows[] = {
      // Only while the masked byte equals 5 does it read 5.
      {"mask and equal",
       import_of("a", VIDEO_SEMANTIC_CAPTURE, 3, 0x0F, 0x05),
       {0x05, 0x15, 0x06, 0xF5, 0, 5},
       {5, 5, 0, 5, 0, 5}},
      {"mask 0 is every bit",
       import_of("b", VIDEO_SEMANTIC_CAPTURE, 3),
       {0xFF, 0x80, 1, 0, 7, 9},
       {255, 128, 1, 0, 7, 9}},
      {"previous value", import_of("c", VIDEO_SEMANTIC_CAPTURE_PREVIOUS, 3), {1, 1, 2, 2, 3, 3}, {0, 0, 1, 1, 2, 2}},
      // The frame of the last change (frames are numbered 10 on).
      {"transition", import_of("d", VIDEO_SEMANTIC_TRANSITION, 3), {0, 4, 4, 9, 9, 9}, {0, 11, 11, 13, 13, 13}},
      {"transition count of a toggling byte",
       import_of("e", VIDEO_SEMANTIC_TRANSITION_COUNT, 3),
       {1, 0, 1, 0, 1, 0},
       {1, 2, 3, 4, 5, 6}},
      {"transition previous",
       import_of("f", VIDEO_SEMANTIC_TRANSITION_PREVIOUS, 3),
       {1, 1, 2, 2, 3, 3},
       {0, 0, 10, 10, 12, 12}},
      {"scripts compute nothing", import_of("g", VIDEO_SEMANTIC_PYTHON, 3), {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0}},
   };
   for (const row &r : rows)
   {
      tracker_run run({r.import});
      ASSERT_NE(run.tracker, nullptr) << r.name;
      for (unsigned f = 0; f < 6; f++)
      {
         run.ram[3] = r.bytes[f];
         std::vector<float> values = run.frame(10 + f);
         ASSERT_EQ(values.size(), 1u) << r.name;
         EXPECT_EQ(values[0], r.want[f]) << r.name << " at frame " << f;
      }
   }
}

TEST(state_tracker, at_most_64_values_and_their_ids)
{
   // Six more than the limit of 64. Taking i % 16 keeps each address inside the 16-byte RAM.
   std::vector<struct video_shader_import> imports;
   for (unsigned i = 0; i < 70; i++)
   {
      char id[16];
      snprintf(id, sizeof(id), "v%u", i);
      imports.push_back(import_of(id, VIDEO_SEMANTIC_CAPTURE, i % 16));
   }
   tracker_run run(imports);
   for (unsigned i = 0; i < 16; i++)
      run.ram[i] = (uint8_t)(i * 3);
   struct state_tracker_uniform uniforms[STATE_TRACKER_MAX_UNIFORMS];
   ASSERT_EQ(state_tracker_get_uniform(run.tracker, uniforms, STATE_TRACKER_MAX_UNIFORMS, 1), 64u);
   EXPECT_STREQ(uniforms[63].id, "v63");
   // 63 % 16 = 15, and byte 15 holds 15 x 3 = 45.
   EXPECT_EQ(uniforms[63].value, (float)(63 % 16 * 3));
   // A smaller array gets only what fits.
   EXPECT_EQ(state_tracker_get_uniform(run.tracker, uniforms, 3, 2), 3u);
}

TEST(state_tracker, an_address_past_the_ram_or_no_ram_reads_0)
{
   // 15 is the last byte of the RAM and 16 the first one past it. The largest 32-bit address would
   // expose a bounds check that wraps around.
   tracker_run run({import_of("last", VIDEO_SEMANTIC_CAPTURE, 15), import_of("past", VIDEO_SEMANTIC_CAPTURE, 16),
                    import_of("far", VIDEO_SEMANTIC_CAPTURE, 0xFFFFFFFFu)});
   // Assigning the same size reuses the vector's storage, so the tracker's pointer stays good.
   // 0xAB is 171.
   run.ram.assign(16, 0xAB);
   EXPECT_EQ(run.frame(1), (std::vector<float>{171, 0, 0}));

   struct video_shader_import in = import_of("none", VIDEO_SEMANTIC_CAPTURE, 0);
   struct state_tracker_info info = {};
   info.imports = &in;
   info.import_count = 1;
   info.wram_size = 4096; // a size without memory reads nothing
   struct state_tracker *tracker = state_tracker_init(&info);
   ASSERT_NE(tracker, nullptr);
   struct state_tracker_uniform uniform;
   // The value is still delivered and counted; only its content is 0.
   ASSERT_EQ(state_tracker_get_uniform(tracker, &uniform, 1, 1), 1u);
   EXPECT_EQ(uniform.value, 0.0f);
   state_tracker_free(tracker);
}
