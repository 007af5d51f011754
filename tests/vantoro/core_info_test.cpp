/*
 * Checks how a folder of cores and their information files becomes a list, and how that list
 * answers which cores take a given content file and whether a core's firmware is there. The first
 * and last tests build a list of their own and free it; the middle one works on the shared list
 * that core_info_init_list sets up and core_info_deinit_list drops. The cores are one-byte files,
 * so nothing here loads a core. Expected results depend on the exact texts make_cores writes.
 */
#include "core_info.h"
#include "kelora-common/encodings/crc32.h"
#include "kelora-common/lists/string_list.h"
#include "string_list_special.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Three cores: two with information files, one without.
void make_cores(const test_scratch_dir &dir)
{
   // notes.txt is there to be left out: the lists ask for "dll", so three entries are expected
   // from these four files.
   for (const char *core : {"a.dll", "b.dll", "c.dll", "notes.txt"})
      ASSERT_TRUE(test_write_file(dir.file(core), "x"));
   // The display names run against the file names (a.dll is Zeta, b.dll is Alpha), so a result
   // sorted by display name can be told from one in file order.
   ASSERT_TRUE(test_write_file(dir.file("a.info"), "display_name = \"Zeta\"\nsupported_extensions = \"nes|fds\"\n"
                                                   "firmware_count = 2\nfirmware0_path = \"bios.bin\"\n"
                                                   "firmware1_path = \"opt.bin\"\nfirmware1_opt = \"true\"\n"));
   ASSERT_TRUE(test_write_file(dir.file("b.info"), "display_name = \"Alpha\"\nsupported_extensions = \"nes\"\n"
                                                   "corename = \"\"\n"));
}
// A zip holding one stored member.
std::string stored_zip(const std::string &name, const std::string &data)
{
   // Offsets are taken from out itself, so the parts must be appended in file order. For
   // "roms/a.nes" holding "NES", the local header (30 bytes), name (10) and data (3) put central
   // at 43, and central_size is 46 + 10 = 56.
   std::string out;
   auto u16 = [&out](unsigned v) {
      out.push_back((char)(v & 0xFF));
      out.push_back((char)(v >> 8));
   };
   // Low half first, and u16 puts the low byte first, which gives the little-endian order zip
   // needs: 0x04034b50 becomes 50 4b 03 04.
   auto u32 = [&](uint32_t v) {
      u16(v & 0xFFFF);
      u16(v >> 16);
   };
   uint32_t crc = crc32_update(0, data.data(), data.size());
   u32(0x04034b50);
   u16(20), u16(0), u16(0), u16(0), u16(0);
   // The size is written twice, as packed and unpacked size, which are equal because the member is
   // stored without compression.
   u32(crc), u32((uint32_t)data.size()), u32((uint32_t)data.size());
   u16((unsigned)name.size()), u16(0);
   out += name + data;
   size_t central = out.size();
   u32(0x02014b50);
   u16(20), u16(20), u16(0), u16(0), u16(0), u16(0);
   u32(crc), u32((uint32_t)data.size()), u32((uint32_t)data.size());
   u16((unsigned)name.size()), u16(0), u16(0), u16(0), u16(0);
   // The second zero is the offset of the local header, which starts the file.
   u32(0), u32(0);
   out += name;
   size_t central_size = out.size() - central;
   u32(0x06054b50);
   u16(0), u16(0), u16(1), u16(1);
   u32((uint32_t)central_size), u32((uint32_t)central), u16(0);
   return out;
}
} // namespace

TEST(core_info, list_reads_information_files)
{
   test_scratch_dir dir;
   make_cores(dir);
   struct core_info_list *list = core_info_list_new(dir.path.c_str(), dir.path.c_str(), "dll", false);
   ASSERT_NE(list, nullptr);
   ASSERT_EQ(list->count, 3u);
   // Extensions are joined core by core without removing duplicates, so nes appears twice; c.dll
   // adds nothing, and the archive types come last.
   EXPECT_STREQ(list->all_ext, "nes|fds|nes|7z|zip|");
   const struct core_info &c = list->list[2];
   EXPECT_EQ(std::string(c.path), dir.file("c.dll"));
   // Without an information file the display name falls back to the file name.
   EXPECT_STREQ(c.display_name, "c.dll");
   EXPECT_EQ(c.supported_extensions_list, nullptr);
   EXPECT_EQ(list->list[1].core_name, nullptr); // an empty value counts as absent
   EXPECT_EQ(list->list[0].firmware_count, 2u);
   EXPECT_TRUE(list->list[0].firmware[1].optional);
   core_info_list_free(list);

   // No extensions anywhere: the bound cuts the last bar.
   test_scratch_dir bare;
   ASSERT_TRUE(test_write_file(bare.file("x.dll"), "x"));
   list = core_info_list_new(bare.path.c_str(), bare.path.c_str(), "dll", false);
   ASSERT_NE(list, nullptr);
   EXPECT_STREQ(list->all_ext, "7z|zip");
   core_info_list_free(list);
   EXPECT_EQ(core_info_list_new(bare.file("missing").c_str(), bare.path.c_str(), "dll", false), nullptr);
}

TEST(core_info, supported_cores_and_firmware_check)
{
   test_scratch_dir dir;
   make_cores(dir);
   // The calls below that look up cores or firmware take no list argument; they need this shared
   // one.
   ASSERT_TRUE(core_info_init_list(dir.path.c_str(), dir.path.c_str(), "dll", false));

   struct string_list_special_info info;
   // The upper-case extension still matches "nes", and the path need not exist. Alpha's b.dll
   // comes before Zeta's a.dll.
   struct string_list *paths = string_list_new_special(SPECIAL_LIST_SUPPORTED_CORES_PATHS, "C:\\g\\game.NES", &info);
   ASSERT_NE(paths, nullptr);
   EXPECT_EQ(info.cores_found, 2u);
   ASSERT_EQ(paths->size, 2u);
   EXPECT_EQ(std::string(paths->elems[0].data), dir.file("b.dll"));
   EXPECT_EQ(std::string(paths->elems[1].data), dir.file("a.dll"));
   string_list_free(paths);

   struct string_list *names = string_list_new_special(SPECIAL_LIST_SUPPORTED_CORES_NAMES, "game.fds", &info);
   ASSERT_NE(names, nullptr);
   ASSERT_EQ(names->size, 1u);
   EXPECT_STREQ(names->elems[0].data, "Zeta");
   // Four letters of "Zeta" and one more for its terminator or separator.
   EXPECT_EQ(info.names_size, 5u);
   string_list_free(names);
   EXPECT_EQ(string_list_new_special(SPECIAL_LIST_SUPPORTED_CORES_NAMES, "game.sfc", &info), nullptr);
   EXPECT_EQ(info.cores_found, 0u);

   // The required firmware is missing until it exists; the optional one never counts.
   bool missing = false;
   // The return value tells whether the core was found and checked; the firmware's state comes
   // back only through missing.
   EXPECT_TRUE(core_info_list_update_missing_firmware(dir.file("a.dll").c_str(), dir.path.c_str(), &missing));
   EXPECT_TRUE(missing);
   ASSERT_TRUE(test_write_file(dir.file("bios.bin"), "b"));
   missing = false;
   EXPECT_TRUE(core_info_list_update_missing_firmware(dir.file("a.dll").c_str(), dir.path.c_str(), &missing));
   EXPECT_FALSE(missing);
   EXPECT_FALSE(core_info_list_update_missing_firmware(dir.file("none.dll").c_str(), dir.path.c_str(), &missing));

   core_info_deinit_list();
   // A non-null start value, so that the null expected below must have been written by the call.
   struct core_info_list *current = (struct core_info_list *)1;
   EXPECT_TRUE(core_info_get_list(&current));
   EXPECT_EQ(current, nullptr);
   EXPECT_FALSE(core_info_list_update_missing_firmware(dir.file("a.dll").c_str(), dir.path.c_str(), &missing));
}

TEST(core_info, archive_content_counts_its_members)
{
   test_scratch_dir dir;
   make_cores(dir);
   ASSERT_TRUE(test_write_file(dir.file("d.dll"), "x"));
   ASSERT_TRUE(test_write_file(dir.file("d.info"), "display_name = \"Delta\"\nsupported_extensions = \"zip\"\n"));
   ASSERT_TRUE(test_write_file(dir.file("game.zip"), stored_zip("roms/a.nes", "NES")));
   struct core_info_list *list = core_info_list_new(dir.path.c_str(), dir.path.c_str(), "dll", false);
   ASSERT_NE(list, nullptr);
   const struct core_info *infos = NULL;
   size_t count = 0;
   // d.dll makes four cores, three of which fit. The supported ones are moved to the front, sorted
   // by display name, and count covers just those; infos[3] below is the unsupported rest. The
   // entries are read before the list is freed.
   core_info_list_get_supported_cores(list, dir.file("game.zip").c_str(), &infos, &count);
   ASSERT_EQ(count, 3u);
   EXPECT_STREQ(infos[0].display_name, "Alpha"); // by the member
   EXPECT_STREQ(infos[1].display_name, "Delta"); // by the archive's own extension
   EXPECT_STREQ(infos[2].display_name, "Zeta");
   EXPECT_STREQ(infos[3].display_name, "c.dll");
   core_info_list_free(list);
}
