/*
 * Checks how the Win32 platform layer describes the system. The functions that turn a version
 * record, an architecture or a power status into text and driver values run on made-up inputs, so
 * those cases do not depend on the Windows release below them. Other tests go through the driver
 * table to the running system and expect an x64 process and a C: drive. The last one fills the
 * shared table of default directories, which it empties first.
 */
#include "frontend/platform_win32.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "config/configuration.h"
#include "frontend/frontend_defaults.h"
#include "frontend/frontend_driver.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_entries.h"

namespace
{

OSVERSIONINFOEXW version(unsigned major, unsigned minor, unsigned build, bool server, DWORD platform,
                         const wchar_t *pack)
{
   OSVERSIONINFOEXW v = {};
   v.dwOSVersionInfoSize = sizeof(v);
   v.dwMajorVersion = major;
   v.dwMinorVersion = minor;
   v.dwBuildNumber = build;
   v.dwPlatformId = platform;
   v.wProductType = server ? VER_NT_SERVER : VER_NT_WORKSTATION;
   // szCSDVersion holds 128 characters. Copying at most 127 into the zeroed record keeps its
   // terminator.
   wcsncpy(v.szCSDVersion, pack, 127);
   return v;
}

} // namespace

TEST(platform_win32_test, system_names_follow_the_version_table)
{
   // The name is joined from the system, the architecture, the build and the service pack, and an
   // empty part takes its space with it. A system without a name therefore starts with a space, as
   // in " Build 1". Platform 1 is the Windows 9x line and 2 is NT, which tells Windows 95 from NT
   // 4.0. The r2 argument is separate from the version: 6.3 is Server 2012 R2 with it off, while
   // the 5.2 server row sets it.
   struct
   {
      OSVERSIONINFOEXW v;
      const char *arch;
      bool r2;
      const char *name;
   } cases[] = {
      {version(10, 0, 19041, false, 2, L""), "ARM", false, "Windows 10 ARM Build 19041"},
      {version(10, 0, 14393, true, 2, L""), "x64", false, "Windows Server 2016 x64 Build 14393"},
      {version(6, 1, 7601, false, 2, L"Service Pack 1"), "x64", false, "Windows 7 x64 Build 7601 Service Pack 1"},
      {version(6, 3, 9600, true, 2, L""), "x64", false, "Windows Server 2012 R2 x64 Build 9600"},
      {version(5, 2, 3790, false, 2, L"Service Pack 2"), "x64", false, "Windows XP x64 Build 3790 Service Pack 2"},
      // A 5.2 workstation elsewhere than x64 has no name, only what follows it.
      {version(5, 2, 3790, false, 2, L""), "x86", false, " x86 Build 3790"},
      {version(5, 2, 3790, true, 2, L""), "x86", true, "Windows Server 2003 R2 x86 Build 3790"},
      // 4.0 keeps only the low 16 bits of its build number.
      {version(4, 0, 0x04000457, false, 1, L""), "x86", false, "Windows 95 x86 Build 1111"},
      {version(4, 0, 1381, false, 2, L""), "", false, "Windows NT 4.0 Build 1381"},
      {version(4, 90, 3000, false, 1, L""), "", false, "Windows ME Build 3000"},
      {version(6, 7, 1, false, 2, L""), "", false, " Build 1"},
      {version(11, 2, 5, false, 2, L""), "", false, "Windows 11.2 Build 5"},
   };
   for (const auto &c : cases)
   {
      // Starts with text in it, so that a function which only appended would leave "garbage" in
      // front. That matters most for the rows whose system has no name.
      char name[256] = "garbage";
      frontend_win32_os_name(name, sizeof(name), &c.v, c.arch, c.r2);
      EXPECT_STREQ(name, c.name);
   }
}

TEST(platform_win32_test, architectures_and_power_states_map_to_the_driver_values)
{
   EXPECT_STREQ(frontend_win32_arch_text(PROCESSOR_ARCHITECTURE_ARM), "ARM");
   EXPECT_STREQ(frontend_win32_arch_text(PROCESSOR_ARCHITECTURE_INTEL), "x86");
   EXPECT_STREQ(frontend_win32_arch_text(PROCESSOR_ARCHITECTURE_AMD64), "x64");
   // IA64 stands for an architecture the layer does not name: empty text here, and
   // FRONTEND_ARCH_NONE below.
   EXPECT_STREQ(frontend_win32_arch_text(PROCESSOR_ARCHITECTURE_IA64), "");
   EXPECT_EQ(frontend_win32_architecture(PROCESSOR_ARCHITECTURE_INTEL), FRONTEND_ARCH_X86);
   EXPECT_EQ(frontend_win32_architecture(PROCESSOR_ARCHITECTURE_AMD64), FRONTEND_ARCH_X86_64);
   EXPECT_EQ(frontend_win32_architecture(PROCESSOR_ARCHITECTURE_ARM), FRONTEND_ARCH_ARM);
   EXPECT_EQ(frontend_win32_architecture(PROCESSOR_ARCHITECTURE_IA64), FRONTEND_ARCH_NONE);

   struct
   {
      BYTE line, flag, percent;
      DWORD seconds;
      enum frontend_powerstate state;
      int out_percent;
   } cases[] = {
      {1, 0x80, 255, 0xFFFFFFFF, FRONTEND_POWERSTATE_NO_SOURCE, 0},
      {1, 0x08, 40, 0xFFFFFFFF, FRONTEND_POWERSTATE_CHARGING, 40},
      {1, 0x01, 100, 0xFFFFFFFF, FRONTEND_POWERSTATE_CHARGED, 100},
      {0, 0x02, 12, 600, FRONTEND_POWERSTATE_ON_POWER_SOURCE, 12},
   };
   for (const auto &c : cases)
   {
      SYSTEM_POWER_STATUS status = {};
      status.ACLineStatus = c.line;
      status.BatteryFlag = c.flag;
      status.BatteryLifePercent = c.percent;
      status.BatteryLifeTime = c.seconds;
      // Percent starts at -1, so the 0 expected in the first row shows that it was really written.
      int seconds = 0, percent = -1;
      EXPECT_EQ(frontend_win32_powerstate(&status, &seconds, &percent), c.state);
      EXPECT_EQ(percent, c.out_percent);
      // An unknown time, 0xFFFFFFFF, becomes -1 in the cast; 600 stays 600.
      EXPECT_EQ(seconds, (int)c.seconds);
   }
}

TEST(platform_win32_test, the_driver_table_has_its_slots_where_callers_look)
{
   // Checked at compile time: adding, removing or moving a member so that these slots shift stops
   // the build.
   static_assert(sizeof(struct frontend_driver) == 28 * sizeof(void *));
   static_assert(offsetof(struct frontend_driver, get_os) == 9 * sizeof(void *));
   static_assert(offsetof(struct frontend_driver, ident) == 26 * sizeof(void *));
   const struct frontend_driver *win32 = frontend_get_ptr();
   ASSERT_EQ(win32, &frontend_ctx_win32);
   EXPECT_STREQ(win32->ident, "win32");
   // Some slots are null, in this driver and in the null one, so a caller has to test a slot
   // before calling through it.
   EXPECT_EQ(win32->deinit, nullptr);
   EXPECT_EQ(win32->get_video_driver, nullptr);
   EXPECT_STREQ(frontend_ctx_null.ident, "null");
   EXPECT_EQ(frontend_ctx_null.get_os, nullptr);
   char ext[8] = "";
   EXPECT_TRUE(frontend_driver_get_core_extension(ext, sizeof(ext)));
   // The extension comes without a dot.
   EXPECT_STREQ(ext, "dll");
}

TEST(platform_win32_test, the_running_system_answers_every_query)
{
   const struct frontend_driver *win32 = frontend_get_ptr();
   char name[256] = "";
   int major = 0, minor = 0;
   win32->get_os(name, sizeof(name), &major, &minor);
   EXPECT_NE(std::string(name).find(" Build "), std::string::npos) << name;
   EXPECT_GE(major, 5);
   // The version is packed as major * 100 + minor, so 10.0 gives 1000 and 6.1 gives 601.
   EXPECT_EQ(frontend_driver_os_version(), (unsigned)(major * 100 + minor));
   EXPECT_EQ(win32->get_architecture(), FRONTEND_ARCH_X86_64);
   int seconds = 0, percent = 0;
   EXPECT_NE(win32->get_powerstate(&seconds, &percent), FRONTEND_POWERSTATE_NONE);
   uint64_t total = win32->get_total_mem();
   EXPECT_GT(total, 0u);
   EXPECT_LE(win32->get_free_mem(), total);

   // The rows are bound; only the load-content list names them.
   for (bool load_content : {true, false})
   {
      // Zeroed memory serves as an empty list, which the driver then fills with a row for each
      // drive.
      struct file_list *list = (struct file_list *)calloc(1, sizeof(struct file_list));
      ASSERT_TRUE(list);
      EXPECT_EQ(frontend_driver_parse_drive_list(list, load_content), 0);
      bool has_c = false;
      for (unsigned i = 0; i < list->size; i++)
      {
         const struct file_list_entry &row = list->entries[i];
         // A path is a drive root such as C:\, three characters long.
         EXPECT_EQ(strlen(row.path), 3u);
         EXPECT_EQ(row.type, 2u);
         EXPECT_STREQ(row.label, load_content ? "detect_core_list_push_dir" : "");
         // An assertion rather than an expectation, because the next check reads through this
         // pointer.
         ASSERT_TRUE(row.action_data);
         EXPECT_EQ(((const struct menu_entry_callbacks *)row.action_data)->enum_idx,
                   load_content ? (msg_enum)MSG_DRIVE_LABEL : 0u);
         if (strcmp(row.path, "C:\\") == 0)
            has_c = true;
      }
      EXPECT_TRUE(has_c);
      file_list_free(list);
   }
}

TEST(platform_win32_test, env_settings_fill_the_directory_layout_and_resolve_the_shell)
{
   // The defaults are shared by the whole process. Emptying them means that the paths checked
   // below come from this call and not from an earlier one.
   config_settings_alloc();
   *frontend_defaults_ptr() = frontend_defaults{};
   frontend_get_ptr()->get_env_settings(NULL, NULL, NULL, NULL);
   const struct frontend_defaults *defaults = frontend_defaults_ptr();
   EXPECT_STREQ(defaults->dirs[DEFAULT_DIR_ASSETS], ":\\assets");
   EXPECT_STREQ(defaults->dirs[DEFAULT_DIR_DATABASE], ":\\database\\kedb");
   EXPECT_STREQ(defaults->dirs[DEFAULT_DIR_SAVESTATE], ":\\states");
   EXPECT_STREQ(defaults->dirs[DEFAULT_DIR_RECORD_CONFIG], ":\\config\\record");
   // Some directories get no default and stay empty, so an empty entry is a valid result.
   EXPECT_STREQ(defaults->dirs[DEFAULT_DIR_CACHE], "");
   EXPECT_STREQ(defaults->dirs[DEFAULT_DIR_CORE_UPDATER_URL], "");
   EXPECT_TRUE(frontend_win32_drag_accept_files(NULL, false));
   // Running it again sets nothing up twice and changes nothing.
   frontend_get_ptr()->get_env_settings(NULL, NULL, NULL, NULL);
   // Read through the same pointer as before, so it shows what the second run left in the shared
   // table.
   EXPECT_STREQ(defaults->dirs[DEFAULT_DIR_SYSTEM], ":\\system");
}
