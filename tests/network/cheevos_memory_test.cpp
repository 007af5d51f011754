/*
 * Checks how a console address in a condition becomes a bank and an offset, and what a read
 * through that pair gives. The helpers build one operand by hand, let cheevos_var_patch_addr
 * rewrite it in place, and then compare the pair or fetch the value. One group of tests plants its
 * own descriptors in the runloop's shared memory map; the other runs the test core and maps
 * against the memory that core exposes, with and without a map.
 */
#include "network/cheevos/cheevos_memory.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "network/cheevos/cheevos_rules.h"
#include "runloop.h"
#include "tests/network/cheevos_core_fixture.h"

namespace
{
// What mapping leaves in an operand. Bank -1 means that nothing holds the address, yet the offset
// still carries the folded address, so both are compared.
struct mapped
{
   int32_t bank;
   uint32_t offset;
};

mapped map_address(uint32_t address, uint32_t console, enum cheevos_var_size size = CHEEVOS_VAR_SIZE_EIGHT_BITS)
{
   cheevos_var var = {};
   var.type = CHEEVOS_VAR_TYPE_ADDRESS;
   var.size = size;
   var.value = address;
   cheevos_var_patch_addr(&var, console);
   return {var.bank, var.value};
}

// The value an operand of that size reads at address, mapped now.
uint32_t read_at(uint32_t address, enum cheevos_var_size size, uint32_t console = 0)
{
   cheevos_var var = {};
   var.type = CHEEVOS_VAR_TYPE_ADDRESS;
   var.size = size;
   var.value = address;
   cheevos_var_patch_addr(&var, console);
   return cheevos_var_get_value(&var);
}

// Descriptors as the core host keeps them, given here with the masks
// the cases name rather than the ones the host would compute.
class cheevos_descriptors : public ::testing::Test
{
protected:
   // The shared map points into this fixture's vector, which dies with the test; a later test must
   // not follow that pointer.
   void TearDown() override
   {
      runloop_system_info_ptr()->memory_map = {};
   }

   void plant(std::vector<core_memory_descriptor> list)
   {
      descriptors = std::move(list);
      // All descriptors share one block of 16 bytes although their lengths run to 0x20000. These
      // tests compare banks and offsets, and must not read values through them.
      for (core_memory_descriptor &d : descriptors)
         d.core.ptr = block;
      runloop_system_info_ptr()->memory_map.descriptors = descriptors.data();
      runloop_system_info_ptr()->memory_map.num_descriptors = (unsigned)descriptors.size();
   }

   static core_memory_descriptor descriptor(size_t start, size_t select, size_t disconnect, size_t len, size_t mask,
                                            size_t offset = 0)
   {
      core_memory_descriptor d = {};
      d.core.start = start;
      d.core.select = select;
      d.core.disconnect = disconnect;
      d.core.len = len;
      d.core.offset = offset;
      d.block_mask = mask;
      return d;
   }

   std::vector<core_memory_descriptor> descriptors;
   uint8_t block[16] = {};
};

bool operator==(const mapped &a, const mapped &b)
{
   return a.bank == b.bank && a.offset == b.offset;
}
void PrintTo(const mapped &m, std::ostream *out)
{
   *out << "bank " << m.bank << " offset 0x" << std::hex << m.offset;
}
} // namespace

TEST_F(cheevos_descriptors, addresses_fold_by_console_then_find_their_descriptor)
{
   // An address belongs to a descriptor when its select bits equal those of start: 0x7E1234 &
   // 0xFE0000 is 0x7E0000, hence bank 0, offset 0x1234. The second descriptor takes what lies
   // below 0x10000, such as 0x6000.
   plant({descriptor(0x7E0000, 0xFE0000, 0, 0x20000, 0x1FFFF), descriptor(0, 0xFFFF0000, 0, 0x10000, 0xFFFF)});
   struct
   {
      uint32_t address, console;
      mapped expected;
   } cases[] = {
      {0x7E1234, 0, {0, 0x1234}},
      // The console's low addresses are its work RAM's.
      {0x000010, 3, {0, 0x0010}},
      // Past it: 0x6000, which no descriptor holds; the address stays so.
      {0x020000, 3, {1, 0x6000}},
      // Echo RAM folds down; the page after it does not.
      {0xE123, 6, {1, 0xC123}},
      {0xFE00, 6, {1, 0xFE00}},
      // RAM mirrors fold before anything else.
      {0x1800, 7, {1, 0x0000}},
      {0x2000, 7, {1, 0x2000}},
   };
   for (const auto &c : cases)
      EXPECT_EQ(map_address(c.address, c.console), c.expected) << std::hex << c.address << " console " << c.console;

   plant({descriptor(0x7E0000, 0xFE0000, 0, 0x20000, 0x1FFFF)});
   EXPECT_EQ(map_address(0x020000, 3), (mapped{-1, 0x6000})) << "no descriptor: bank -1, address folded";
}

TEST_F(cheevos_descriptors, disconnected_lines_drop_out_and_a_value_past_the_length_loses_its_top_bit)
{
   // Bit 15 is not connected, so the bits above it move down by one: 0x10000 becomes 0x8000.
   // 0x18000 differs only in that bit and lands on the same byte.
   plant({descriptor(0, 0xFFF00000, 0x8000, 0x10000, 0xFFFFF)});
   EXPECT_EQ(map_address(0x10000, 0), (mapped{0, 0x8000}));
   EXPECT_EQ(map_address(0x18000, 0), (mapped{0, 0x8000}));
   EXPECT_EQ(map_address(0x7FFF, 0), (mapped{0, 0x7FFF}));

   plant({descriptor(0, 0xFFFFE000, 0, 0x800, 0x1FFF)});
   EXPECT_EQ(map_address(0x0900, 0), (mapped{0, 0x0100}));
   EXPECT_EQ(map_address(0x07FF, 0), (mapped{0, 0x07FF}));

   // Still past the length after the one subtraction: no bank, so no read
   // past the block.
   plant({descriptor(0, 0xFFFFFC00, 0, 0x100, 0x3FF, 4)});
   // 0x3FF less its top bit 0x200 is 0x1FF, still not below 0x100. The offset comes back as 0x203
   // all the same; only the bank tells that nothing can be read.
   EXPECT_EQ(map_address(0x3FF, 0), (mapped{-1, 0x1FF + 4}));
   EXPECT_EQ(map_address(0x0FF, 0), (mapped{0, 0x0FF + 4})) << "the offset is added after the reduction";
}

TEST_F(cheevos_descriptors, every_address_and_delta_operand_of_a_set_is_mapped_once)
{
   plant({descriptor(0x7E0000, 0xFE0000, 0, 0x20000, 0x1FFFF)});
   // The patch call below takes no console, so the id must be in the shared state first. TearDown
   // does not put it back, hence the reset at the end.
   cheevos_get_state()->console_id = 3;
   cheevos_condition condition;
   ASSERT_EQ(cheevos_parse_condition("0xH0010=d0xH0011S0xH0012=h7E0010", &condition), 0);
   cheevos_patch_condset_addresses(&condition);
   const cheevos_cond &a = condition.condsets[0].conds[0];
   const cheevos_cond &b = condition.condsets[1].conds[0];
   EXPECT_EQ((mapped{a.source.bank, a.source.value}), (mapped{0, 0x10}));
   EXPECT_EQ((mapped{a.target.bank, a.target.value}), (mapped{0, 0x11}));
   EXPECT_EQ((mapped{b.source.bank, b.source.value}), (mapped{0, 0x12}));
   // The constant is the very address 0x0010 folds to, and a mapped operand would have bank 0 too,
   // so the unchanged value is what shows it was left alone.
   EXPECT_EQ(b.target.value, 0x7E0010u) << "a constant is no address";
   EXPECT_EQ(b.target.bank, 0);
   cheevos_free_condition(&condition);
   cheevos_get_state()->console_id = 0;
}

// The test core's own memory, with and without its memory map.
class cheevos_memory_core : public cheevos_core
{
};

TEST_F(cheevos_memory_core, without_a_map_the_regions_follow_one_another)
{
   // System RAM ends at 0xFF here. Save RAM takes 0x0100 to 0x20FF and the clock's 16 bytes 0x2100
   // to 0x210F; the empty region keeps its number, bank 2, but no addresses.
   start({{"TEST_CORE_SYSTEM_RAM_SIZE", "256"}});
   frame();
   EXPECT_EQ(map_address(0x00FF, 0), (mapped{0, 0xFF}));
   EXPECT_EQ(map_address(0x0100, 0), (mapped{1, 0x00})) << "save RAM follows system RAM";
   EXPECT_EQ(map_address(0x0100 + 8192, 0), (mapped{3, 0x00})) << "no video RAM: the clock follows";
   EXPECT_EQ(map_address(0x0100 + 8192 + 16, 0).bank, -1) << "past every region";
   EXPECT_EQ(map_address(0x3000, 0).bank, -1);

   ram()[0xFF] = 0x7F;
   ram()[0xFC] = 0x11;
   EXPECT_EQ(read_at(0x00FF, CHEEVOS_VAR_SIZE_EIGHT_BITS), 0x7Fu);
   // A read that does not fit whole in its region gives 0. It does not run on into save RAM,
   // though that holds the next addresses.
   EXPECT_EQ(read_at(0x00FF, CHEEVOS_VAR_SIZE_THIRTY_TWO_BITS), 0u) << "four bytes from the last byte";
   EXPECT_EQ(read_at(0x00FF, CHEEVOS_VAR_SIZE_SIXTEEN_BITS), 0u);
   EXPECT_EQ(read_at(0x00FC, CHEEVOS_VAR_SIZE_THIRTY_TWO_BITS), 0x7F000011u) << "the last four bytes";
   EXPECT_EQ(read_at(0x3000, CHEEVOS_VAR_SIZE_EIGHT_BITS), 0u);
   EXPECT_EQ(read_at(0x0105, CHEEVOS_VAR_SIZE_EIGHT_BITS), save_ram()[5]);
}

// The console whose save RAM sits at 0x6000: there whatever the size of
// system RAM, and its RAM's mirrors folded.
TEST_F(cheevos_memory_core, a_console_with_save_ram_at_0x6000_finds_it_there)
{
   // If the regions merely followed one another, save RAM would start at 0x0100 for one size and
   // at 0x1000 for the other.
   for (const char *size : {"256", "4096"})
   {
      start({{"TEST_CORE_SYSTEM_RAM_SIZE", size}});
      frame();
      EXPECT_EQ(map_address(0x6005, 7), (mapped{1, 5})) << size;
      EXPECT_EQ(map_address(0x0042, 7), (mapped{0, 0x42})) << size;
      EXPECT_EQ(map_address(0x1842, 7), (mapped{0, 0x42})) << size;
      EXPECT_EQ(read_at(0x6005, CHEEVOS_VAR_SIZE_EIGHT_BITS, 7), save_ram()[5]) << size;
      stop();
   }
}

TEST_F(cheevos_memory_core, with_the_map_reads_stop_at_each_descriptors_end)
{
   start({{"TEST_CORE_MEMORY_MAP", "2"}, {"TEST_CORE_SYSTEM_RAM_SIZE", "512"}});
   frame();
   EXPECT_EQ(map_address(0x0010, 0), (mapped{0, 0x10}));
   EXPECT_EQ(map_address(0x1000, 0), (mapped{1, 0x100})) << "the offset of the second descriptor";
   EXPECT_EQ(map_address(0x100F, 0), (mapped{1, 0x10F}));

   for (unsigned i = 0; i < 0x110; i++)
      ram()[i] = (uint8_t)(i + 1);
   EXPECT_EQ(read_at(0x00FF, CHEEVOS_VAR_SIZE_EIGHT_BITS), 0x00u) << "byte 0xFF holds 0x100 & 0xFF";
   EXPECT_EQ(read_at(0x00FE, CHEEVOS_VAR_SIZE_EIGHT_BITS), 0xFFu);
   // RAM goes on past 0xFF, and running on would give 0x03020100. The 0 shows that the
   // descriptor's end counts, not the end of RAM.
   EXPECT_EQ(read_at(0x00FF, CHEEVOS_VAR_SIZE_THIRTY_TWO_BITS), 0u);
   EXPECT_EQ(read_at(0x00FC, CHEEVOS_VAR_SIZE_THIRTY_TWO_BITS), 0x00FFFEFDu);
   EXPECT_EQ(read_at(0x1000, CHEEVOS_VAR_SIZE_EIGHT_BITS), 0x01u) << "RAM byte 0x100";
   EXPECT_EQ(read_at(0x100F, CHEEVOS_VAR_SIZE_EIGHT_BITS), 0x10u);
   EXPECT_EQ(read_at(0x100F, CHEEVOS_VAR_SIZE_THIRTY_TWO_BITS), 0u) << "four bytes from the last byte";
   EXPECT_EQ(read_at(0x100F, CHEEVOS_VAR_SIZE_SIXTEEN_BITS), 0u);
   EXPECT_EQ(read_at(0x100E, CHEEVOS_VAR_SIZE_SIXTEEN_BITS), 0x100Fu);
   EXPECT_EQ(read_at(0x100C, CHEEVOS_VAR_SIZE_THIRTY_TWO_BITS), 0x100F0E0Du);
}
