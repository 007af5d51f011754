/*
 * Sends environment commands to kelo_environment_cb one at a time and checks the answer, the data
 * written back and the text logged. The fixture brings the runloop up for each test and turns
 * logging on, and send() wraps the call so that its stderr ends up in output. Each send() replaces
 * output, so a check of the log has to follow its own command directly. Effects that do not travel
 * through the data pointer are read from global records such as the system information, the core's
 * function table and the video driver's state.
 */
#include "core/core_environment.h"

#include "config/configuration.h"
#include "core/core.h"
#include "gfx/video_front.h"
#include "kelora-common/log/log.h"
#include "kelora-common/vfs/vfs.h"
#include "network/cheevos/cheevos.h"
#include "run/paths.h"
#include "runloop.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace
{
// The records behind these tests are global. The fixture renews only what the runloop controls
// cover, so a test that changes another global puts it back itself.
class environment : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // A fatal failure here makes googletest skip the test body but still run TearDown.
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      // The key's default, which the start-up's defaults would set.
      config_get_ptr()->input_max_users = 5;
      *log_verbosity_flag() = true;
   }
   void TearDown() override
   {
      *log_verbosity_flag() = false;
      // The system information is released first, while the runloop that PREINIT set up is still
      // there.
      runloop_ctl(RUNLOOP_CTL_SYSTEM_INFO_FREE, nullptr);
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // The command's answer, with what it logged in output.
   bool send(unsigned cmd, void *data)
   {
      // googletest allows one stderr capture at a time, so send() must not be called inside a
      // capture that a test has opened itself.
      testing::internal::CaptureStderr();
      bool answer = kelo_environment_cb(cmd, data);
      output = testing::internal::GetCapturedStderr();
      return answer;
   }
   bool logged(const std::string &text) const
   {
      // A substring match, so the level prefix and neighbouring lines do not matter. Tests that
      // need the exact text, or silence, compare output directly.
      return output.find(text) != std::string::npos;
   }
   std::string output;
};

TEST_F(environment, refused_and_unknown_commands_answer_false_and_log)
{
   // The number is logged whole and in decimal: 0x1000F must appear as #65551 with its high bits
   // kept, and 0xFFFFFFFF as 4294967295, not as -1.
   const unsigned refused[] = {0,       4,       5,       20,      25,       26,       33,        36,
                               40,      41,      42,      43,      45,       0x1000F,  0x10018,   0x1001B,
                               0x10023, 0x10025, 0x10027, 0x10032, 0x800001, 0x800004, 0xFFFFFFFF};
   for (unsigned cmd : refused)
   {
      // A valid pointer goes along, so the refusal comes from the command number and not from
      // missing data.
      unsigned data = 0;
      EXPECT_FALSE(send(cmd, &data)) << cmd;
      EXPECT_EQ(output, "[INFO] Environ UNSUPPORTED (#" + std::to_string(cmd) + ").\n");
   }
}

TEST_F(environment, the_ignore_flag_refuses_everything_silently)
{
   bool value = false;
   core_environment_ignore = true;
   EXPECT_FALSE(send(KELO_ENVIRONMENT_GET_CAN_DUPE, &value));
   // Lowered before the checks, because the flag is global and the fixture does not reset it. Left
   // raised, it would silence the commands of later tests.
   core_environment_ignore = false;
   EXPECT_EQ(output, "");
   // GET_CAN_DUPE otherwise writes true, so a value that is still false shows that the command was
   // not carried out.
   EXPECT_FALSE(value);
}

TEST_F(environment, simple_answers)
{
   bool flag = false;
   EXPECT_TRUE(send(KELO_ENVIRONMENT_GET_CAN_DUPE, &flag));
   EXPECT_TRUE(flag);
   EXPECT_TRUE(logged("Environ GET_CAN_DUPE: true\n"));

   config_get_ptr()->bools.video_crop_overscan = true;
   // Starts as the opposite of the expected answer, so the false below must have been written. The
   // answer is the inverse of the setting: cropping on means no overscan.
   flag = true;
   EXPECT_TRUE(send(KELO_ENVIRONMENT_GET_OVERSCAN, &flag));
   EXPECT_FALSE(flag);
   EXPECT_TRUE(logged("Environ GET_OVERSCAN: 0\n"));

   unsigned level = 7;
   EXPECT_TRUE(send(KELO_ENVIRONMENT_PERFORMANCE_LEVEL, &level));
   EXPECT_EQ(runloop_system_info_ptr()->performance_level, 7u);

   // This value needs 33 bits. If it were stored in 32 bits, it would come back as 0x23456789 and
   // the comparison would fail.
   uint64_t quirks = 0x123456789ull;
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SET_STATE_QUIRKS, &quirks));
   EXPECT_EQ(core_api_table_ptr()->state_quirks, quirks);
   EXPECT_EQ(output, "");

   bool yes = true;
   // Cleared first so that the true below can only come from the command, and cleared again
   // afterwards because it is a global of the core module.
   core_supports_no_game = false;
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &yes));
   EXPECT_TRUE(core_supports_no_game);
   EXPECT_TRUE(logged("Environ SET_SUPPORT_NO_GAME: yes.\n"));
   core_supports_no_game = false;

   EXPECT_TRUE(send(KELO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS, &yes));
   EXPECT_TRUE(cheevos_get_state()->core_supports);
   EXPECT_EQ(output, "[INFO] Environ SET_SUPPORT_ACHIEVEMENTS: yes.\n");
   // The achievements state lies outside what the fixture resets.
   cheevos_get_state()->core_supports = false;

   unsigned language = 99;
   EXPECT_TRUE(send(KELO_ENVIRONMENT_GET_LANGUAGE, &language));
   EXPECT_EQ(language, 0u);

   struct kelo_log_callback log = {nullptr};
   EXPECT_TRUE(send(KELO_ENVIRONMENT_GET_LOG_INTERFACE, &log));
   EXPECT_EQ(log.log, core_log_printf);

   struct kelo_perf_callback perf = {};
   EXPECT_TRUE(send(KELO_ENVIRONMENT_GET_PERF_INTERFACE, &perf));
   EXPECT_EQ(perf.perf_start, core_perf_start);
   EXPECT_EQ(perf.perf_stop, core_perf_stop);
   // Called through the pointer the command filled in, so the test also shows that the entry can
   // be used.
   EXPECT_EQ(perf.get_cpu_features(), 0u);
   EXPECT_GT(perf.get_time_usec(), 0);

   kelo_audio_toggle_t toggle = nullptr;
   EXPECT_TRUE(send(KELO_ENVIRONMENT_QUERY_AUDIO_TOGGLE, &toggle));
   EXPECT_EQ(toggle, core_audio_toggle_cb);

   // Null data is accepted here and by the LED and MIDI queries below, while GET_CAN_DUPE at the
   // end refuses it. The null check therefore belongs to the single command and not to the
   // dispatcher as a whole.
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SET_SHARED_HW_CONTEXT, nullptr));
   EXPECT_TRUE(*core_environment_shared_context_ptr());
   *core_environment_shared_context_ptr() = false;

   EXPECT_TRUE(send(KELO_ENVIRONMENT_QUERY_LED_INTERFACE, nullptr));
   EXPECT_TRUE(send(KELO_ENVIRONMENT_QUERY_MIDI_INTERFACE, nullptr));
   // Starts at -1 so that the 0 is known to be written and not left over.
   int av = -1;
   EXPECT_TRUE(send(KELO_ENVIRONMENT_QUERY_AV_ENABLE, &av));
   EXPECT_EQ(av, 0) << "no driver runs";

   EXPECT_FALSE(send(KELO_ENVIRONMENT_GET_CAN_DUPE, nullptr)) << "no data to write into";
}

TEST_F(environment, shutdown_raises_both_flags)
{
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SHUTDOWN, nullptr));
   EXPECT_EQ(output, "[INFO] Environ SHUTDOWN.\n");
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_SHUTDOWN, nullptr));
}

TEST_F(environment, pixel_formats_outside_the_three_are_refused)
{
   unsigned format = KELO_PIXEL_FORMAT_XRGB8888;
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SET_PIXEL_FORMAT, &format));
   EXPECT_EQ(output, "[INFO] Environ SET_PIXEL_FORMAT: XRGB8888.\n");
   // The refused value is not logged, and the format set before it stays in force.
   format = 3;
   EXPECT_FALSE(send(KELO_ENVIRONMENT_SET_PIXEL_FORMAT, &format));
   EXPECT_EQ(output, "");
   EXPECT_EQ(video_driver_get_pixel_format(), KELO_PIXEL_FORMAT_XRGB8888);
}

TEST_F(environment, geometry_changes_only_when_it_differs)
{
   // A pointer to the live record, so the checks below see a change without fetching it again.
   struct kelo_game_geometry *current = &runloop_av_info_ptr()->geometry;
   *current = {320, 240, 640, 480, 1.5f};
   // Only the maximum size differs here, 1x1 against 640x480, and that does not count as a change.
   // The log then has the short line without the dimensions.
   struct kelo_game_geometry same = {320, 240, 1, 1, 1.5f};
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SET_GEOMETRY, &same));
   EXPECT_EQ(output, "[INFO] Environ SET_GEOMETRY.\n");
   // Base size and aspect differ, so they are taken over, while the 1x1 maximum is ignored and 640
   // stays.
   struct kelo_game_geometry other = {256, 224, 1, 1, 0.0f};
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SET_GEOMETRY, &other));
   EXPECT_TRUE(logged("SET_GEOMETRY: 256x224, aspect: 0.000.\n"));
   EXPECT_EQ(current->base_w, 256u);
   EXPECT_EQ(current->max_w, 640u) << "the maximum stays";
}

TEST_F(environment, input_descriptors_fill_the_button_labels)
{
   // The first four entries are valid. Each of the next four breaks one limit: port, device,
   // button id or stick index. The entry with the null text ends the list.
   const struct kelo_input_descriptor desc[] = {
      {0, KELO_DEVICE_JOYPAD, 0, KELO_DEVICE_ID_JOYPAD_B, "Jump"},
      {1, KELO_DEVICE_JOYPAD, 0, KELO_DEVICE_ID_JOYPAD_START, "Pause"},
      {0, KELO_DEVICE_ANALOG, 0, 1, "Walk"},
      {1, KELO_DEVICE_ANALOG, 1, 0, "Look"},
      {16, KELO_DEVICE_JOYPAD, 0, 0, "port 16"},
      {0, 2, 0, 0, "device 2"},
      {0, KELO_DEVICE_JOYPAD, 0, 16, "id 16"},
      {0, KELO_DEVICE_ANALOG, 2, 0, "index 2"},
      {0, 0, 0, 0, nullptr},
   };
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, (void *)desc));
   const struct system_record *system = runloop_system_info_ptr();
   EXPECT_STREQ(system->button_labels[0][0], "Jump");
   EXPECT_STREQ(system->button_labels[1][3], "Pause");
   // One analog entry labels two neighbouring slots, which follow the 16 buttons. The results fit
   // 16 + 4 * index + 2 * id: index 0 with id 1 gives 18 and 19, index 1 with id 0 gives 20 and
   // 21.
   EXPECT_STREQ(system->button_labels[0][18], "Walk");
   EXPECT_STREQ(system->button_labels[0][19], "Walk");
   EXPECT_STREQ(system->button_labels[1][20], "Look");
   EXPECT_STREQ(system->button_labels[1][21], "Look");
   unsigned labels = 0;
   for (const auto &user : system->button_labels)
      for (const char *label : user)
         labels += label != nullptr;
   // Two buttons give one label each and two analog entries give two each, so 2 + 4 = 6. A larger
   // count would mean that one of the invalid entries was stored.
   EXPECT_EQ(labels, 6u);
   EXPECT_TRUE(logged("\tKeloPad, User 2, Button \"Start\" => \"Pause\"\n"));
   EXPECT_TRUE(core_api_table_ptr()->descriptors_given);
}

TEST_F(environment, hardware_rendering_needs_a_known_context)
{
   struct kelo_hw_render_callback request = {};
   // For DirectX the major version picks the context: 11 is known but refused by the running
   // driver, 10 is not known at all.
   request.context_type = KELO_HW_CONTEXT_DIRECTX;
   request.version_major = 11;
   EXPECT_FALSE(send(KELO_ENVIRONMENT_SET_HW_RENDER, &request)) << "the video driver is not d3d11";
   EXPECT_TRUE(logged("Requesting D3D11 context.\n"));
   request.version_major = 10;
   EXPECT_FALSE(send(KELO_ENVIRONMENT_SET_HW_RENDER, &request));
   EXPECT_TRUE(logged("Requesting unknown context.\n"));
   request.context_type = KELO_HW_CONTEXT_VULKAN;
   EXPECT_FALSE(send(KELO_ENVIRONMENT_SET_HW_RENDER, &request));
   EXPECT_TRUE(logged("[ERROR] Requesting Vulkan context"));

   request = {};
   request.depth = true;
   request.version_major = 3;
   request.cache_context = true;
   // The experimental command has to come first. The kept record still has version 0 at that
   // point, which shows that only the fields up to depth were copied, and the full command then
   // fills in the rest.
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SET_HW_RENDER_EXPERIMENTAL, &request));
   EXPECT_EQ(request.get_current_framebuffer, video_driver_get_current_framebuffer);
   const struct kelo_hw_render_callback *kept = core_environment_hw_render_ptr();
   EXPECT_TRUE(kept->depth);
   EXPECT_EQ(kept->version_major, 0u) << "the older record ends at depth";
   EXPECT_FALSE(kept->cache_context);
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SET_HW_RENDER, &request));
   EXPECT_EQ(kept->version_major, 3u);
   video_driver_destroy_hw_context();
   EXPECT_FALSE(kept->depth);
}

TEST_F(environment, the_vfs_is_granted_up_to_version_3)
{
   struct kelo_vfs_request request = {4, nullptr};
   EXPECT_FALSE(send(KELO_ENVIRONMENT_QUERY_VFS_INTERFACE, &request));
   EXPECT_TRUE(logged("[WARN] Core requested VFS version v4 which is higher than what we support (v3)\n"));
   request.required_interface_version = 1;
   EXPECT_TRUE(send(KELO_ENVIRONMENT_QUERY_VFS_INTERFACE, &request));
   EXPECT_TRUE(logged("Core requested VFS version >= v1, providing v3\n"));
   // The field is overwritten with the version provided, so a core that asks for 1 is told 3.
   EXPECT_EQ(request.required_interface_version, 3u);
   EXPECT_EQ(request.iface, vfs_get_interface());
   EXPECT_TRUE(runloop_system_info_ptr()->vfs_granted);
}

TEST_F(environment, memory_maps_are_copied_and_listed)
{
   static uint8_t ram[0x2000];
   const struct kelo_memory_descriptor descriptors[2] = {
      {KELO_MEMDESC_SYSTEM_RAM | KELO_MEMDESC_ALIGN_4 | KELO_MEMDESC_MINSIZE_2, ram, 0, 0, 0, 0, 0x2000, "W"},
      {KELO_MEMDESC_CONST | KELO_MEMDESC_BIGENDIAN, ram, 0, 0x8000, 0, 0, 0x8000, nullptr},
   };
   const struct kelo_memory_map map = {descriptors, 2};
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SET_MEMORY_MAPS, (void *)&map));
   const struct system_record *system = runloop_system_info_ptr();
   ASSERT_EQ(system->memory_map.num_descriptors, 2u);
   // The mask is the length less one: 0x2000 - 1 = 0x1FFF.
   EXPECT_EQ(system->memory_map.descriptors[0].block_mask, 0x1FFFu);
   EXPECT_TRUE(logged("   ndx flags  ptr          offset   start    select   disconn  len      addrspace\n"));
   // Capital B and C mean big-endian and constant, as the second row shows. M and A carry the
   // minimum access size and the alignment, with 1 where no flag is given.
   EXPECT_TRUE(logged("   001 M2A4bc "));
   // Select was given as 0 and is listed as 0000E000. The second descriptor ends at 0xFFFF, and of
   // those address bits a block of 0x2000 bytes leaves the top three to select it.
   EXPECT_TRUE(logged(" 00000000 00000000 0000E000 00000000 00002000 W\n"));
   EXPECT_TRUE(logged("   002 M1A1BC "));
}

TEST_F(environment, subsystems_and_controllers_are_copied)
{
   const struct kelo_subsystem_rom_info roms[2] = {{"Base", "bin", false, false, true, nullptr, 0},
                                                   {"Extra", "bin", false, false, false, nullptr, 0}};
   // The entry with null texts ends the list and is not counted, hence a size of 1.
   const struct kelo_subsystem_info subsystems[2] = {{"Pair", "pair", roms, 2, 7}, {nullptr, nullptr, nullptr, 0, 0}};
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SET_SUBSYSTEM_INFO, (void *)subsystems));
   EXPECT_TRUE(logged("[INFO] Special game type: Pair\n[INFO]   Ident: pair\n[INFO]   ID: 7\n[INFO]   Content:\n"
                      "[INFO]     Base (required)\n[INFO]     Extra (optional)\n"));
   EXPECT_EQ(runloop_system_info_ptr()->subsystems.size, 1u);

   const struct kelo_controller_type pads[2] = {{"Pad", 1}, {"Mouse", 2}};
   // Both ports share one array, but the second counts only its first type. Ports are logged from
   // 1, so index 1 appears as port 2.
   const struct kelo_controller_info ports[3] = {{pads, 2}, {pads, 1}, {nullptr, 0}};
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SET_CONTROLLER_INFO, (void *)ports));
   EXPECT_TRUE(logged("[INFO] Controller port: 2\n[INFO]    Pad (ID: 1)\n"));
   EXPECT_EQ(runloop_system_info_ptr()->port_types.size, 2u);
}

TEST_F(environment, an_unknown_variable_reads_as_null)
{
   // The old value must be replaced by null even though the command answers true, so a core has to
   // test the value and not only the answer.
   struct kelo_variable var = {"test_option", "stale"};
   EXPECT_TRUE(send(KELO_ENVIRONMENT_GET_VARIABLE, &var));
   EXPECT_EQ(var.value, nullptr);
   EXPECT_TRUE(logged("Environ GET_VARIABLE test_option: not implemented.\n"));
}

TEST_F(environment, the_system_directory_falls_back_to_the_content_folder)
{
   struct settings *settings = config_get_ptr();
   const char *dir = nullptr;
   strcpy(settings->paths.system_directory, "Z:\\bios");
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SYSTEM_DIRECTORY, &dir));
   EXPECT_STREQ(dir, "Z:\\bios");
   settings->paths.system_directory[0] = '\0';
   frontend_path_set(FRONTEND_PATH_CONTENT, "Z:\\games\\one.bin");
   EXPECT_TRUE(send(KELO_ENVIRONMENT_SYSTEM_DIRECTORY, &dir));
   EXPECT_TRUE(logged("[WARN] SYSTEM DIR is empty, assume CONTENT DIR Z:\\games\\one.bin\n"));
   // rfind with position 0 tests for a prefix. The log names the whole content path, while the
   // answer only has to begin with its folder.
   EXPECT_EQ(std::string(dir).rfind("Z:\\games", 0), 0u) << dir;
}
} // namespace
