/*
 * Compares sizes, field offsets and constants that the compiler takes from kelora.h with numbers
 * written out here by hand. A table holds one row a record and a single loop checks every row; a
 * second test compares a selection of constants directly. A renamed or removed record, field or
 * constant stops the build instead of failing a test.
 */
#include "kelora.h"

#include <gtest/gtest.h>

#include <stddef.h>

// The records cross the boundary into libraries built by others: their
// layouts on x86-64 Windows are part of the published interface and must
// not move.
namespace
{
// One row of the table: measured values beside the expected ones. LAYOUT fills it by position, so
// the order of the fields here must match the order in the macro.
struct layout_case
{
   const char *record;
   size_t size;
   size_t expected_size;
   // Catches shifts that tail padding hides: in kelo_system_info a one-byte field put in just
   // before no_extract would move it from 25 to 26, while the size stayed 32.
   size_t last_field_offset;
   size_t expected_last_field_offset;
};

// The type is spelled once and serves as both the printed name and the operand of sizeof and
// offsetof.
#define LAYOUT(type, last, size, offset)                                    \
   {                                                                        \
#type, sizeof(struct type), size, offsetof(struct type, last), offset \
   }

TEST(kelora_abi, records_keep_their_x86_64_layout)
{
   const layout_case cases[] = {
      LAYOUT(kelo_system_info, no_extract, 32, 25),
      LAYOUT(kelo_game_geometry, aspect, 20, 16),
      LAYOUT(kelo_system_av_info, timing, 40, 24),
      LAYOUT(kelo_game_info, meta_text, 32, 24),
      LAYOUT(kelo_osd_message, frames, 16, 8),
      LAYOUT(kelo_variable, value, 16, 8),
      LAYOUT(kelo_input_descriptor, description, 24, 16),
      LAYOUT(kelo_key_hook, callback, 8, 0),
      LAYOUT(kelo_disk_ops, add_image_index, 56, 48),
      LAYOUT(kelo_frame_timer, reference, 16, 8),
      LAYOUT(kelo_audio_pump, set_state, 16, 8),
      LAYOUT(kelo_controller_type, id, 16, 8),
      LAYOUT(kelo_controller_info, num_types, 16, 8),
      LAYOUT(kelo_subsystem_memory_info, type, 16, 8),
      LAYOUT(kelo_subsystem_rom_info, memory_count, 40, 32),
      LAYOUT(kelo_subsystem_info, id, 32, 28),
      LAYOUT(kelo_memory_descriptor, addrspace, 64, 56),
      LAYOUT(kelo_memory_map, num_descriptors, 16, 8),
      LAYOUT(kelo_hw_render_callback, debug_context, 64, 56),
      LAYOUT(kelo_hw_render_interface_d3d11, d3d_compile, 48, 40),
      LAYOUT(kelo_log_callback, log, 8, 0),
      LAYOUT(kelo_perf_counter, registered, 40, 32),
      LAYOUT(kelo_perf_callback, perf_log, 56, 48),
      LAYOUT(kelo_rumble_ops, set_rumble_state, 8, 0),
      LAYOUT(kelo_sensor_ops, get_sensor_input, 16, 8),
      LAYOUT(kelo_camera_ops, deinitialized, 64, 56),
      LAYOUT(kelo_location_ops, deinitialized, 48, 40),
      LAYOUT(kelo_led_ops, set_led_state, 8, 0),
      LAYOUT(kelo_midi_ops, flush, 40, 32),
      LAYOUT(kelo_vfs_request, iface, 16, 8),
      LAYOUT(kelo_vfs_interface, closedir, 152, 144),
   };
   for (const layout_case &c : cases)
   {
      // EXPECT, not ASSERT, lets the loop go on, so one run names every record that moved.
      EXPECT_EQ(c.size, c.expected_size) << c.record;
      EXPECT_EQ(c.last_field_offset, c.expected_last_field_offset) << c.record;
   }
}

TEST(kelora_abi, command_numbers_are_fixed)
{
   EXPECT_EQ(KELO_ENVIRONMENT_SET_HW_RENDER_EXPERIMENTAL, 0x1000E);
   EXPECT_EQ(KELO_ENVIRONMENT_GET_SENSOR_INTERFACE, 0x10019);
   EXPECT_EQ(KELO_ENVIRONMENT_GET_CAMERA_INTERFACE, 0x1001A);
   EXPECT_EQ(KELO_ENVIRONMENT_SET_MEMORY_MAPS, 0x10024);
   EXPECT_EQ(KELO_ENVIRONMENT_QUERY_SOFTWARE_FRAMEBUFFER, 0x10028);
   EXPECT_EQ(KELO_ENVIRONMENT_SET_SHARED_HW_CONTEXT, 0x1002C);
   EXPECT_EQ(KELO_ENVIRONMENT_QUERY_VFS_INTERFACE, 0x1002D);
   EXPECT_EQ(KELO_ENVIRONMENT_QUERY_FAST_FORWARD, 0x10031);
   EXPECT_EQ(KELO_ENVIRONMENT_SET_SAVE_STATE_IN_BACKGROUND, 0x800002);
   EXPECT_EQ(KELO_ENVIRONMENT_QUERY_AUDIO_TOGGLE, 0x800003);
   // The shift puts 3 in bits 24 and 25, which makes 0x3000000.
   EXPECT_EQ(KELO_MEMDESC_MINSIZE_8, 3 << 24);
   EXPECT_EQ(KELO_LANGUAGE_GREEK, 17);
}
} // namespace
