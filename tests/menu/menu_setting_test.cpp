/*
 * Drives the menu's setting records through their own handlers: building them, the defaults of
 * each type, stepping left and right, parsing typed text and going back to defaults. Records point
 * at variables of the tests, so results are read from those variables, while a counting change
 * handler tells how often a change was announced. A small helper owns the growing array and ends
 * it like a finished list before freeing it. The last fixture opens the line input on a record in
 * the menu's own list and sends key events, so a value travels from the keys through the parser to
 * its variable.
 */
#include "menu/menu_setting.h"

#include <stdlib.h>
#include <string.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "input/input_binds.h"
#include "input/input_driver.h"
#include "input/input_front.h"
#include "input/input_keyboard.h"
#include "kelora-common/compat/posix_string.h"
#include "menu/menu_dialog.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/menu/menu_test_alloc.h"

// The setting model: records as the appends make them, their handlers,
// their steps and typed text.
namespace
{
// Counts the calls of the handler below. The setup zeroes it, and tests that check several changes
// zero it again before each part.
unsigned changes;

// It reaches records through the place they are appended with. The table of default handlers also
// compares it by address.
void count_change(struct setting_record *)
{
   changes++;
}

// A list being built, as the builder holds one: an array, its info and
// the place its records go.
struct building
{
   // The array starts as one zeroed record, matching the capacity of 1 that the info starts with.
   // It comes from the C allocator because it is later resized with realloc.
   building()
   {
      list = (struct setting_record *)calloc(1, sizeof(struct setting_record));
      place.group = "Group";
      place.subgroup = "Sub";
      place.parent_group = "parent";
      // Typed records appended with this place carry the counting handler.
      place.change_handler = count_change;
   }
   // A finished list ends in a zeroed record, but a list under construction has none. The array is
   // resized to hold one more: with 5 records it gets 6 slots and the terminator goes to index 5.
   ~building()
   {
      // The owned texts are freed as the list frees them: up to a terminator.
      struct setting_record *ended =
         (struct setting_record *)realloc(list, (info.count + 1) * sizeof(struct setting_record));
      // A failed realloc leaves the old block valid, so it is released directly. The list's own
      // free cannot be used then, as it would look for a terminator that is not there.
      if (!ended)
      {
         free(list);
         return;
      }
      memset(&ended[info.count], 0, sizeof(struct setting_record));
      setting_list_free(ended);
   }
   // A copy would hold the same array pointer and free it a second time.
   building(const building &) = delete;
   building &operator=(const building &) = delete;

   // Needs at least one record, since a count of 0 would index before the array. The pointer holds
   // only until the next append, which may move the array.
   struct setting_record *last(void)
   {
      return &list[info.count - 1];
   }

   // The appends take the address of this pointer because growing can replace the array.
   struct setting_record *list;
   // No records yet and room for one. A capacity larger than what the constructor allocated would
   // let an append write past the block.
   struct setting_list_info info = {0, 1};
   struct setting_place place = {};
};

class menu_setting_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      changes = 0;
      // A held key multiplies the step, so a press time left over from another test would change
      // the results of the stepping tests.
      runloop_global_ptr()->menu_press_timing = {};
   }
   void TearDown() override
   {
      runloop_global_ptr()->menu_press_timing = {};
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // The step handlers and the typed text both look at this option when they run, so it can be
   // switched after the record is built.
   void wraparound(bool on)
   {
      config_get_ptr()->bools.menu_navigation_wraparound_enable = on;
   }
};

// Growth happens when the count meets the capacity, at the second, third and fifth append. A
// failed growth must leave the array as it was and still free the texts that were handed over.
TEST_F(menu_setting_test, appends_double_the_array_and_a_failed_growth_leaves_it_as_it_was)
{
   building b;
   uint32_t values[6] = {10, 11, 12, 13, 14, 15};
   for (uint32_t i = 0; i < 5; i++)
      ASSERT_TRUE(setting_append_uint(&b.list, &b.info, &values[i], MSG_REWIND_BUFFER_SIZE, MSG_REWIND_BUFFER_SIZE_NAME,
                                      i, &b.place));
   EXPECT_EQ(b.info.count, 5u);
   EXPECT_EQ(b.info.capacity, 8u) << "1, 2, 4, 8";
   // The value pointers must survive the moves of the array, so each record is checked again after
   // the last growth.
   for (uint32_t i = 0; i < 5; i++)
      EXPECT_EQ(b.list[i].value.unsigned_integer, &values[i]);
   // The name comes from the message given as the name id, and the group texts come from the
   // place.
   EXPECT_STREQ(b.list[0].name, "rewind_buffer_size");
   EXPECT_STREQ(b.list[0].group, "Group");
   EXPECT_STREQ(b.list[0].subgroup, "Sub");
   EXPECT_STREQ(b.list[0].parent_group, "parent");
   // The original value is read from the variable when the record is appended: values[4] is 14.
   // The default passed for the same record was 4, so the two cannot be confused.
   EXPECT_EQ(b.list[4].original_value.unsigned_integer, 14u);

   // Three more records bring the count to 8, equal to the capacity, so the next append has to
   // grow.
   for (uint32_t i = 5; i < 8; i++)
      ASSERT_TRUE(setting_append_uint(&b.list, &b.info, &values[5], 1, 1, 0, &b.place));
   struct setting_record *before = b.list;
   // A copy of the records, compared byte by byte with the array after the failures.
   std::vector<struct setting_record> kept(b.list, b.list + b.info.count);
   {
      // The array is full: the next append grows it, and that growth fails.
      menu_test_alloc_scope alloc;
      // These texts are allocated inside the scope, so they count as live there until the failing
      // appends free them. The caller gives them up even when the append fails.
      char *values_text = strdup("a|b");
      char *name = strdup("input_player1_b");
      char *description = strdup("B");
      static char buffer[16];
      alloc.fail_request(1);
      EXPECT_FALSE(
         setting_append_string_options(&b.list, &b.info, buffer, sizeof(buffer), 1, 1, "", values_text, &b.place));
      // The failure is armed again for the second append, which has a name and a description to
      // release in place of one list of choices.
      alloc.fail_request(1);
      static struct input_bind bind;
      EXPECT_FALSE(setting_append_bind(&b.list, &b.info, &bind, 1, 0, name, description, nullptr, &b.place));
      EXPECT_EQ(alloc.failures(), 2u);
      EXPECT_EQ(alloc.live(), 0u) << "the texts the appends took are freed";
      EXPECT_EQ(alloc.foreign_frees(), 0u);
   }
   // The address must be the same as well as the content, because the caller still holds this
   // pointer after a failure.
   EXPECT_EQ(b.list, before);
   EXPECT_EQ(b.info.count, 8u);
   EXPECT_EQ(b.info.capacity, 8u);
   EXPECT_EQ(memcmp(kept.data(), b.list, kept.size() * sizeof(struct setting_record)), 0);
}

// Each type's default handlers, as the constructors install them.
TEST_F(menu_setting_test, every_type_gets_the_handlers_of_its_kind)
{
   building b;
   // Static variables outlive the records that point at them.
   static bool flag;
   static int32_t integer;
   static uint32_t number, size;
   static float fraction;
   // The buffer sizes return in the size column of the table: 4096 for the two paths and 64 for
   // the two texts.
   static char path[4096], dir[4096], text[64], choice[64];
   static struct input_bind bind;
   ASSERT_TRUE(setting_append_action(&b.list, &b.info, 1, 1, &b.place));
   ASSERT_TRUE(setting_append_bool(&b.list, &b.info, &flag, 1, 1, false, &b.place, 0));
   ASSERT_TRUE(setting_append_int(&b.list, &b.info, &integer, 1, 1, 0, &b.place));
   ASSERT_TRUE(setting_append_uint(&b.list, &b.info, &number, 1, 1, 0, &b.place));
   ASSERT_TRUE(setting_append_size(&b.list, &b.info, &size, &b.place));
   ASSERT_TRUE(setting_append_float(&b.list, &b.info, &fraction, 1, 1, 0.0f, "%.1f", &b.place));
   ASSERT_TRUE(setting_append_path(&b.list, &b.info, path, sizeof(path), 1, 1, "", &b.place));
   ASSERT_TRUE(setting_append_dir(&b.list, &b.info, dir, sizeof(dir), 1, 1, "", MSG_NONE, &b.place));
   ASSERT_TRUE(setting_append_string(&b.list, &b.info, text, sizeof(text), 1, 1, "", &b.place));
   // The list of choices is a heap copy because the record takes it over; a literal could not be
   // freed with the list.
   ASSERT_TRUE(
      setting_append_string_options(&b.list, &b.info, choice, sizeof(choice), 1, 1, "", strdup("a|b"), &b.place));
   ASSERT_TRUE(setting_append_bind(&b.list, &b.info, &bind, 1, 0, strdup("p1_b"), strdup("B"), nullptr, &b.place));
   // The group markers use a place of their own. Appending a group writes its name into the place,
   // which would otherwise change the one the typed records use.
   struct setting_place frame = {};
   frame.parent_group = "parent";
   ASSERT_TRUE(setting_append_group(&b.list, &b.info, "Group", "main_menu", &frame));
   ASSERT_TRUE(setting_append_subgroup(&b.list, &b.info, "State", &frame));
   ASSERT_TRUE(setting_append_end_subgroup(&b.list, &b.info, &frame));
   ASSERT_TRUE(setting_append_end_group(&b.list, &b.info, &frame));

   // One row of defaults for each appended record. Null means that the type leaves the handler
   // empty.
   struct expected
   {
      uint32_t type;
      setting_action_t start;
      setting_step_t left, right, ok, select;
      setting_print_t print;
      uint32_t size;
   };
   // Rows are matched to records by position, so they must stay in the order of the appends above.
   // Numbers reset on start, paths are cleared by it, and texts have no start handler until line
   // input is allowed.
   const expected rows[] = {
      {SETTING_ACTION, nullptr, nullptr, nullptr, setting_run_command, setting_run_command, setting_print_ellipsis, 0},
      {SETTING_BOOL, setting_reset_to_default, setting_bool_toggle, setting_bool_toggle, setting_bool_toggle,
       setting_trigger_command, setting_print_bool, 1},
      {SETTING_INT, setting_reset_to_default, setting_int_left, setting_int_right, setting_trigger_command,
       setting_trigger_command, setting_print_int, 4},
      {SETTING_UINT, setting_reset_to_default, setting_uint_left, setting_uint_right, setting_trigger_command,
       setting_trigger_command, setting_print_uint, 4},
      {SETTING_SIZE, setting_reset_to_default, setting_uint_left, setting_uint_right, setting_trigger_command,
       setting_trigger_command, setting_print_megabytes, 4},
      {SETTING_FLOAT, setting_reset_to_default, setting_float_left, setting_float_right, setting_trigger_command,
       setting_trigger_command, setting_print_float, 4},
      {SETTING_PATH, setting_clear_value, nullptr, nullptr, nullptr, nullptr, setting_print_path, 4096},
      {SETTING_DIR, setting_clear_value, nullptr, nullptr, nullptr, nullptr, setting_print_dir, 4096},
      {SETTING_STRING, nullptr, nullptr, nullptr, nullptr, nullptr, setting_print_string, 64},
      {SETTING_STRING_OPTIONS, nullptr, nullptr, nullptr, nullptr, nullptr, setting_print_string, 64},
      {SETTING_BIND, setting_bind_reset, nullptr, nullptr, setting_bind_start_dialog, setting_bind_start_dialog,
       setting_print_bind, sizeof(struct input_bind)},
      {SETTING_GROUP, nullptr, nullptr, nullptr, nullptr, nullptr, setting_print_ellipsis, 0},
      {SETTING_SUBGROUP, nullptr, nullptr, nullptr, nullptr, nullptr, setting_print_ellipsis, 0},
      {SETTING_END_SUBGROUP, nullptr, nullptr, nullptr, nullptr, nullptr, setting_print_ellipsis, 0},
      {SETTING_END_GROUP, nullptr, nullptr, nullptr, nullptr, nullptr, setting_print_ellipsis, 0},
   };
   // This has to be fatal: the loop uses the record's index in the table and would read past its
   // end if there were more records.
   ASSERT_EQ(b.info.count, sizeof(rows) / sizeof(rows[0]));
   for (size_t i = 0; i < b.info.count; i++)
   {
      SCOPED_TRACE(i);
      const struct setting_record *r = &b.list[i];
      EXPECT_EQ(r->type, rows[i].type);
      EXPECT_EQ(r->action_start, rows[i].start);
      EXPECT_EQ(r->action_left, rows[i].left);
      EXPECT_EQ(r->action_right, rows[i].right);
      EXPECT_EQ(r->action_ok, rows[i].ok);
      EXPECT_EQ(r->action_select, rows[i].select);
      EXPECT_EQ(r->get_string_representation, rows[i].print);
      // No constructor sets up, down or cancel, so a handler found there would have to be added
      // afterwards.
      EXPECT_EQ(r->action_up, nullptr);
      EXPECT_EQ(r->action_down, nullptr);
      EXPECT_EQ(r->action_cancel, nullptr);
      // The size is that of the value in bytes, and for texts that of the whole buffer. Markers
      // and actions hold no value and have 0.
      EXPECT_EQ(r->size, rows[i].size);
      // The typed records get the place's change handler, markers none.
      EXPECT_EQ(r->change_handler, r->type < SETTING_GROUP ? count_change : nullptr);
   }
   EXPECT_STREQ(b.list[1].on_label, "ON");
   EXPECT_STREQ(b.list[1].off_label, "OFF");
   // This append takes no message ids and no default, yet the record has both: it is tied to the
   // rewind buffer, whose default 0x1400000 is 20971520 bytes, or 20 MiB.
   EXPECT_EQ(b.list[4].enum_idx, (msg_enum)MSG_REWIND_BUFFER_SIZE);
   EXPECT_EQ(b.list[4].default_value.unsigned_integer, 0x1400000u);
   // The browser type tells a file setting from a folder setting, as both hold a plain text.
   EXPECT_EQ(b.list[6].browser_selection_type, (uint32_t)SETTING_PATH);
   EXPECT_EQ(b.list[7].browser_selection_type, (uint32_t)SETTING_DIR);
   EXPECT_STREQ(b.list[7].empty_path, "None");
   // The free flags name the texts the list must release. They match what was handed over as a
   // heap copy: the choices here, the name and the short description for the bind.
   EXPECT_EQ(b.list[9].free_flags, (uint64_t)SETTING_FREE_VALUES);
   EXPECT_EQ(b.list[10].free_flags, (uint64_t)(SETTING_FREE_NAME | SETTING_FREE_SHORT));
   // The group's texts, handed on to the records that follow.
   EXPECT_STREQ(b.list[11].name, "Group");
   // The group marker itself takes the parent passed with it, while the records after it keep the
   // parent of the place.
   EXPECT_STREQ(b.list[11].parent_group, "main_menu");
   EXPECT_STREQ(b.list[12].group, "Group");
   EXPECT_STREQ(b.list[12].parent_group, "parent");
   // The two appends wrote these names into the place, and the end markers did not clear them
   // again.
   EXPECT_STREQ(frame.group, "Group");
   EXPECT_STREQ(frame.subgroup, "State");
   EXPECT_STREQ(b.list[14].parent_group, "parent");
}

// Allowing line input replaces handlers on the last record, so the flag must be added after the
// append that installs the defaults.
TEST_F(menu_setting_test, line_input_flags_rewire_ok_select_start_and_cancel)
{
   building b;
   static uint32_t number, hex;
   static char text[32];
   ASSERT_TRUE(setting_append_uint(&b.list, &b.info, &number, 1, 1, 0, &b.place));
   // Cancel is empty by default. It is given a handler here so that its removal can be seen.
   b.last()->action_cancel = setting_reset_to_default;
   setting_add_flags(&b.list, &b.info, SETTING_FLAG_ALLOW_INPUT | SETTING_FLAG_ADVANCED);
   EXPECT_EQ(b.last()->flags, (uint64_t)(SETTING_FLAG_ALLOW_INPUT | SETTING_FLAG_ADVANCED));
   EXPECT_EQ(b.last()->action_ok, setting_line_input_ok);
   EXPECT_EQ(b.last()->action_select, setting_line_input_ok);
   EXPECT_EQ(b.last()->action_cancel, nullptr);
   // A number keeps its reset on start; only ok, select and cancel change.
   EXPECT_EQ(b.last()->action_start, setting_reset_to_default);

   ASSERT_TRUE(setting_append_uint(&b.list, &b.info, &hex, 1, 1, 0, &b.place));
   // The record is appended as a number and then turned into a hex value. The type must change
   // before the flags are added, because the rewiring goes by type.
   b.last()->type = SETTING_HEX;
   b.last()->action_cancel = setting_reset_to_default;
   setting_add_flags(&b.list, &b.info, SETTING_FLAG_ALLOW_INPUT);
   EXPECT_EQ(b.last()->action_cancel, nullptr);

   ASSERT_TRUE(setting_append_string(&b.list, &b.info, text, sizeof(text), 1, 1, "", &b.place));
   b.last()->action_cancel = setting_reset_to_default;
   setting_add_flags(&b.list, &b.info, SETTING_FLAG_ALLOW_INPUT);
   EXPECT_EQ(b.last()->action_ok, setting_line_input_ok);
   // A text has no start handler from its append, and gets one here that empties it.
   EXPECT_EQ(b.last()->action_start, setting_clear_value);
   EXPECT_EQ(b.last()->action_cancel, nullptr);

   // Other flags touch no handler.
   ASSERT_TRUE(setting_append_uint(&b.list, &b.info, &number, 1, 1, 0, &b.place));
   setting_add_flags(&b.list, &b.info, SETTING_FLAG_AUTO_COMMAND);
   EXPECT_EQ(b.last()->action_ok, setting_trigger_command);
   // The range step marks the record.
   EXPECT_EQ(setting_set_range(&b.list, &b.info, true, false, 1.0, 9.0, 2.0f), 9.0);
   // The new flag joins the earlier one and does not replace it.
   EXPECT_EQ(b.last()->flags, (uint64_t)(SETTING_FLAG_AUTO_COMMAND | SETTING_FLAG_HAS_RANGE));
   // The two limits are enforced separately, so a setting can have a floor and no ceiling.
   EXPECT_TRUE(b.last()->enforce_minrange);
   EXPECT_FALSE(b.last()->enforce_maxrange);
   EXPECT_EQ(b.last()->step, 2.0f);
}

// One step to the left or right: the setting before it, how long the key was held in microseconds,
// and the value expected after it. Doubles hold 32-bit integers exactly, so one set of fields
// serves the number types.
struct step_row
{
   const char *what;
   uint32_t type;
   double value;
   float step;
   double min, max;
   bool enforce_min, enforce_max, wrap, right;
   int64_t held;
   double expected;
};

// A step that passes an enforced limit stops there, or jumps to the opposite limit when wraparound
// is on. Without an enforced limit, the ends of the 32-bit type still hold.
TEST_F(menu_setting_test, left_and_right_step_within_the_range_and_never_past_the_32_bits)
{
   const double u32 = 4294967295.0;
   const double mib = 1048576.0;
   // A few rows worked through: 2 - 5 with no minimum leaves 2, as an unsigned number cannot go
   // below 0. Held 7 seconds, a step of 3 counts ten times and 0 becomes 30. Near the top,
   // 4294967290 + 10 stops at 4294967295, or wraps to the minimum 7. A rewind step of 10 MiB times
   // 1000000 is far beyond 32 bits, and still lands on the maximum of 1024 MiB.
   const step_row rows[] = {
      // The unsigned case: a step past 0 counts as passing the minimum.
      {"uint 2 - 5, min 0", SETTING_UINT, 2, 5, 0, 100, true, false, false, false, 0, 0},
      {"uint 2 - 5, min 0, wrap", SETTING_UINT, 2, 5, 0, 100, true, true, true, false, 0, 100},
      {"uint 2 - 5, no min", SETTING_UINT, 2, 5, 0, 100, false, false, false, false, 0, 2},
      {"uint 7 - 5, min 3", SETTING_UINT, 7, 5, 3, 100, true, false, false, false, 0, 3},
      {"uint 7 - 5", SETTING_UINT, 7, 5, 0, 100, true, false, false, false, 0, 2},
      {"uint 98 + 5, max 100", SETTING_UINT, 98, 5, 0, 100, false, true, false, true, 0, 100},
      {"uint 98 + 5, max 100, wrap", SETTING_UINT, 98, 5, 1, 100, false, true, true, true, 0, 1},
      {"uint held 7 s: ten steps", SETTING_UINT, 0, 3, 0, 1000, false, true, false, true, 7000000, 30},
      // Sums past the 32 bits.
      {"uint near the top, no max", SETTING_UINT, u32 - 5, 10, 0, 0, false, false, false, true, 0, u32},
      {"uint near the top, max above 32 bits", SETTING_UINT, u32 - 5, 10, 0, 1e12, false, true, false, true, 0, u32},
      {"the same, wrap", SETTING_UINT, u32 - 5, 10, 7, 1e12, false, true, true, true, 0, 7},
      {"uint near the top, max the top", SETTING_UINT, u32 - 5, 10, 0, u32, false, true, false, true, 0, u32},
      {"uint near the top held 22 s, no max", SETTING_UINT, u32 - 5, 1, 0, 0, false, false, false, true, 22000000, u32},
      {"rewind size held 22 s", SETTING_SIZE, 20 * mib, 10 * mib, mib, 1024 * mib, true, true, false, true, 22000000,
       1024 * mib},
      {"rewind size held 22 s, wrap", SETTING_SIZE, 20 * mib, 10 * mib, mib, 1024 * mib, true, true, true, true,
       22000000, mib},
      {"rewind size held 22 s, down", SETTING_SIZE, 20 * mib, 10 * mib, mib, 1024 * mib, true, true, false, false,
       22000000, mib},
      {"rewind size held 22 s, down, wrap", SETTING_SIZE, 20 * mib, 10 * mib, mib, 1024 * mib, true, true, true, false,
       22000000, 1024 * mib},
      // Signed values: no acceleration, and the type's own limits.
      {"int 0 - 1, min -1", SETTING_INT, 0, 1, -1, 10, true, true, false, false, 22000000, -1},
      {"int -1 - 1, min -1", SETTING_INT, -1, 1, -1, 10, true, true, false, false, 0, -1},
      {"int -1 - 1, min -1, wrap", SETTING_INT, -1, 1, -1, 10, true, true, true, false, 0, 10},
      {"int 9 + 5, max 10", SETTING_INT, 9, 5, 0, 10, true, true, false, true, 0, 10},
      {"int 9 + 5, max 10, wrap", SETTING_INT, 9, 5, -3, 10, true, true, true, true, 0, -3},
      {"int near the top, no max", SETTING_INT, 2147483645, 10, 0, 0, false, false, false, true, 0, 2147483647},
      {"int near the top, max above 32 bits", SETTING_INT, 2147483645, 10, 0, 1e12, false, true, false, true, 0,
       2147483647},
      {"int near the bottom, no min", SETTING_INT, -2147483645, 10, 0, 0, false, false, false, false, 0, -2147483648.0},
      {"float 1 + 0.5, max 1.25", SETTING_FLOAT, 1, 0.5f, 0, 1.25, true, true, false, true, 0, 1.25},
      {"float 1 + 0.5, max 1.25, wrap", SETTING_FLOAT, 1, 0.5f, 0.25, 1.25, true, true, true, true, 0, 0.25},
      {"float 0.25 - 0.5, min 0", SETTING_FLOAT, 0.25, 0.5f, 0, 2, true, true, false, false, 0, 0},
      {"float 0.25 - 0.5, no min", SETTING_FLOAT, 0.25, 0.5f, 0, 2, false, true, false, false, 0, -0.25},
   };
   for (const step_row &row : rows)
   {
      SCOPED_TRACE(row.what);
      // A fresh list for each row, so the last record is the row's own and no flags carry over.
      building b;
      int32_t integer = (int32_t)row.value;
      uint32_t number = (uint32_t)row.value;
      float fraction = (float)row.value;
      switch (row.type)
      {
         case SETTING_INT:
            ASSERT_TRUE(setting_append_int(&b.list, &b.info, &integer, 1, 1, 0, &b.place));
            break;
         case SETTING_UINT:
            ASSERT_TRUE(setting_append_uint(&b.list, &b.info, &number, 1, 1, 0, &b.place));
            break;
         case SETTING_SIZE:
            ASSERT_TRUE(setting_append_size(&b.list, &b.info, &number, &b.place));
            break;
         // The remaining type in the table is the float.
         default:
            ASSERT_TRUE(setting_append_float(&b.list, &b.info, &fraction, 1, 1, 0.0f, "%.2f", &b.place));
            break;
      }
      // The range is set after the append because it acts on the last record.
      setting_set_range(&b.list, &b.info, row.enforce_min, row.enforce_max, row.min, row.max, row.step);
      wraparound(row.wrap);
      // The handlers read the held time from this global rather than from an argument, so it must
      // be set before the call.
      runloop_global_ptr()->menu_press_timing.action_press_time = row.held;
      struct setting_record *r = b.last();
      // The step is called through the record's own pointers, so the row also proves that the
      // right handler was installed for its type.
      ASSERT_EQ((row.right ? r->action_right : r->action_left)(r, false), 0);
      // The result is read from the variable that the record points at, which is where a step has
      // to store it.
      double got = row.type == SETTING_INT     ? (double)integer
                   : row.type == SETTING_FLOAT ? (double)fraction
                                               : (double)number;
      EXPECT_EQ(got, row.expected);
   }
}

// A limit itself still belongs to the slower side: exactly 3000000 microseconds gives 1 and one
// more gives 5. From 6 seconds on, the factor grows tenfold with each further limit, up to 1000000
// beyond 21 seconds.
TEST_F(menu_setting_test, held_keys_multiply_the_step_at_each_three_seconds)
{
   // A negative time counts as not held, and the largest time gives the last factor, so the factor
   // has a ceiling.
   const struct
   {
      int64_t held;
      uint64_t factor;
   } rows[] = {
      {-1000000, 1},        {0, 1},
      {3000000, 1},         {3000001, 5},
      {6000000, 5},         {6000001, 10},
      {9000001, 100},       {12000001, 1000},
      {15000001, 10000},    {18000001, 100000},
      {21000000, 100000},   {21000001, 1000000},
      {INT64_MAX, 1000000},
   };
   struct setting_record r = {};
   for (const auto &row : rows)
   {
      SCOPED_TRACE(row.held);
      r.step = 1.0f;
      EXPECT_EQ(setting_step_accelerated(&r, row.held), row.factor);
      // 104857600 * 1000000 needs more than 32 bits. The factor is a 64-bit number, so the
      // expected product is worked out without overflow.
      r.step = 104857600.0f; // a rewind size step of 100 MiB
      EXPECT_EQ(setting_step_accelerated(&r, row.held), 104857600u * row.factor) << "in 64 bits";
   }
   // A step of 0 stays 0 however long the key is held; the factor adds no smallest step.
   r.step = 0.0f;
   EXPECT_EQ(setting_step_accelerated(&r, 22000000), 0u);
}

// Text that cannot be parsed leaves the value alone, yet the change handler runs and the call
// returns 0. The handler therefore says that text was entered, not that the value is different.
TEST_F(menu_setting_test, typed_text_is_parsed_by_type_and_the_change_handler_always_runs)
{
   // One text typed into a value that starts as given. The range field sets the flag, while the
   // enforce fields are filled in separately.
   struct text_row
   {
      const char *what;
      uint32_t type;
      uint32_t start;
      const char *text;
      bool range, enforce_min, enforce_max, wrap;
      double min, max;
      // Signed results are stored as their 32-bit pattern, so -1 is written as a cast.
      uint32_t expected;
   };
   // Limits count only with the range flag set: without it 500 passes a maximum of 100. With it,
   // 500 becomes 100, or 10 under wraparound. The words for a bool must be in lower case, so TRUE
   // keeps the old value. Hex values and binds are not parsed here and keep their 7.
   const text_row rows[] = {
      {"bool abc", SETTING_BOOL, 1, "abc", false, false, false, false, 0, 0, 1},
      {"bool false", SETTING_BOOL, 1, "false", false, false, false, false, 0, 0, 0},
      {"bool true", SETTING_BOOL, 0, "true", false, false, false, false, 0, 0, 1},
      {"bool TRUE", SETTING_BOOL, 0, "TRUE", false, false, false, false, 0, 0, 0},
      {"hex", SETTING_HEX, 7, "FF8000", false, false, false, false, 0, 0, 7},
      {"bind", SETTING_BIND, 7, "z", false, false, false, false, 0, 0, 7},
      {"uint without a range", SETTING_UINT, 1, "500", false, true, true, false, 0, 100, 500},
      {"uint above the maximum", SETTING_UINT, 1, "500", true, true, true, false, 10, 100, 100},
      {"uint above the maximum, wrap", SETTING_UINT, 1, "500", true, true, true, true, 10, 100, 10},
      {"uint above an unenforced maximum", SETTING_UINT, 1, "500", true, true, false, false, 10, 100, 500},
      {"uint below the minimum", SETTING_UINT, 1, "5", true, true, true, false, 10, 100, 10},
      {"uint unparseable", SETTING_UINT, 42, "x", false, false, false, false, 0, 0, 42},
      {"size", SETTING_SIZE, 1, "1048576", false, false, false, false, 0, 0, 1048576},
      {"int below the minimum", SETTING_INT, 0, "-5", true, true, true, false, -1, 10, (uint32_t)-1},
      {"int within", SETTING_INT, 0, "-1", true, true, true, false, -1, 10, (uint32_t)-1},
   };
   for (const text_row &row : rows)
   {
      SCOPED_TRACE(row.what);
      // The flag and the number share one address, so the pointer set through the unsigned member
      // also serves the bool rows.
      union
      {
         bool flag;
         uint32_t number;
      } value = {};
      if (row.type == SETTING_BOOL)
         value.flag = row.start != 0;
      else
         value.number = row.start;
      struct setting_record r = {};
      r.type = row.type;
      r.value.unsigned_integer = &value.number;
      r.change_handler = count_change;
      r.flags = row.range ? SETTING_FLAG_HAS_RANGE : 0;
      r.enforce_minrange = row.enforce_min;
      r.enforce_maxrange = row.enforce_max;
      r.min = row.min;
      r.max = row.max;
      wraparound(row.wrap);
      changes = 0;
      ASSERT_EQ(setting_set_from_text(&r, row.text), 0);
      EXPECT_EQ(row.type == SETTING_BOOL ? (uint32_t)value.flag : value.number, row.expected);
      EXPECT_EQ(changes, 1u);
   }

   // A float result does not fit the table, so it is checked on its own. This record has no change
   // handler, which must not be an error.
   float fraction = 0.0f;
   struct setting_record f = {};
   f.type = SETTING_FLOAT;
   f.value.fraction = &fraction;
   f.flags = SETTING_FLAG_HAS_RANGE;
   f.enforce_maxrange = true;
   f.max = 2.0;
   ASSERT_EQ(setting_set_from_text(&f, "2.5"), 0);
   EXPECT_EQ(fraction, 2.0f);

   // Texts are cut to their buffer and terminated.
   char buffer[8];
   // The buffer starts without a terminator, so the one found afterwards was written by the call.
   // Of the 12 letters, 7 fit before it.
   memset(buffer, 'x', sizeof(buffer));
   struct setting_record s = {};
   s.type = SETTING_STRING;
   s.value.string = buffer;
   s.size = sizeof(buffer);
   s.change_handler = count_change;
   changes = 0;
   ASSERT_EQ(setting_set_from_text(&s, "abcdefghijkl"), 0);
   EXPECT_STREQ(buffer, "abcdefg");
   EXPECT_EQ(changes, 1u);

   // A missing record or text is refused with -1.
   EXPECT_EQ(setting_set_from_text(nullptr, "1"), -1);
   EXPECT_EQ(setting_set_from_text(&s, nullptr), -1);
}

// The defaults hold short forms that are expanded on the way into the setting's buffer: a leading
// colon stands for the program's folder and a tilde for the home folder.
TEST_F(menu_setting_test, reset_to_default_expands_special_paths_and_runs_the_change_handler)
{
   // The home folder comes from the environment, so a known one is set for the comparison.
   _putenv_s("HOME", "C:\\users\\tester");
   wchar_t module[MAX_PATH];
   // The expected folder is worked out from the running module, since it depends on where the
   // tests were built.
   DWORD length = GetModuleFileNameW(NULL, module, MAX_PATH);
   std::wstring wide(module, length);
   std::wstring folder = wide.substr(0, wide.find_last_of(L"\\/"));
   char program[MAX_PATH];
   // The wide path is converted to UTF-8 to be compared with the setting's text. A length of -1
   // makes the call convert the terminator as well.
   WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), -1, program, sizeof(program), NULL, NULL);

   building b;
   // The third buffer is too small on purpose: 11 characters of the expanded path and the
   // terminator fill its 12 bytes.
   static char path[4096], dir[4096], small[12];
   ASSERT_TRUE(setting_append_path(&b.list, &b.info, path, sizeof(path), 1, 1, ":\\cores\\a.dll", &b.place));
   ASSERT_TRUE(setting_append_dir(&b.list, &b.info, dir, sizeof(dir), 1, 1, "~\\saves", MSG_NONE, &b.place));
   ASSERT_TRUE(setting_append_path(&b.list, &b.info, small, sizeof(small), 1, 1, "~\\a-long-name", &b.place));
   EXPECT_EQ(setting_reset_to_default(&b.list[0]), 0);
   EXPECT_EQ(std::string(path), std::string(program) + "\\cores\\a.dll");
   EXPECT_EQ(setting_reset_to_default(&b.list[1]), 0);
   EXPECT_STREQ(dir, "C:\\users\\tester\\saves");
   EXPECT_EQ(setting_reset_to_default(&b.list[2]), 0);
   EXPECT_STREQ(small, "C:\\users\\te") << "bounded by the buffer";
   // Three resets gave three calls, the one whose text was cut among them.
   EXPECT_EQ(changes, 3u);

   // Start clears a path.
   EXPECT_EQ(b.list[0].action_start(&b.list[0]), 0);
   EXPECT_STREQ(path, "");
   // Setting an empty value removes the variable on Windows, so later tests do not see this home
   // folder.
   _putenv_s("HOME", "");

   // Numbers take their 32-bit default; strings parse theirs.
   static float fraction = 1.0f;
   static char text[16] = "old";
   ASSERT_TRUE(setting_append_float(&b.list, &b.info, &fraction, 1, 1, 0.5f, "%.1f", &b.place));
   // A float's start handler is the reset itself, unlike that of the path above.
   EXPECT_EQ(b.last()->action_start(b.last()), 0);
   EXPECT_EQ(fraction, 0.5f);
   ASSERT_TRUE(setting_append_string(&b.list, &b.info, text, sizeof(text), 1, 1, "new", &b.place));
   // A string has no start handler unless line input is allowed, so the reset is called directly.
   EXPECT_EQ(setting_reset_to_default(b.last()), 0);
   EXPECT_STREQ(text, "new");
   EXPECT_EQ(setting_reset_to_default(nullptr), -1);
}

TEST_F(menu_setting_test, binds_reset_to_their_default_key_and_copy_defaults_with_texts_of_their_own)
{
   // The binds are global and this fixture does not reset them, so the test does it at both ends.
   input_config_reset();
   building b;
   struct input_bind *user1_b = &input_config_binds[0][0];
   struct input_bind *user2_b = &input_config_binds[1][0];
   // Key, button, axis and mouse button all move away from their defaults, so the reset has to
   // restore each one to pass.
   user1_b->key = 99;
   user1_b->joykey = 3;
   user1_b->joyaxis = AXIS_POS(1);
   user1_b->mbutton = 2;
   user2_b->key = 99;
   // The first number is the user counted from 1 and the second the index from 0. The index
   // decides which default keys apply.
   ASSERT_TRUE(setting_append_bind(&b.list, &b.info, user1_b, 1, 0, strdup("p1_b"), strdup("B"), nullptr, &b.place));
   ASSERT_TRUE(setting_append_bind(&b.list, &b.info, user2_b, 2, 1, strdup("p2_b"), strdup("B"), nullptr, &b.place));
   EXPECT_EQ(b.list[0].action_start(&b.list[0]), 0);
   // 122 is the character code of a small z.
   EXPECT_EQ(user1_b->key, 122u) << "user 1's default: z";
   EXPECT_EQ(user1_b->joykey, NO_BTN);
   EXPECT_EQ(user1_b->joyaxis, AXIS_NONE);
   EXPECT_EQ(user1_b->mbutton, NO_BTN);
   EXPECT_EQ(b.list[1].action_start(&b.list[1]), 0);
   EXPECT_EQ(user2_b->key, 0u) << "the other users have no default keys";
   struct setting_record unbound = {};
   // A record without a bind is refused with -1.
   EXPECT_EQ(setting_bind_reset(&unbound), -1);

   // A second bind serves as the default, with a key and a label that differ from the live one.
   struct input_bind model = *user2_b;
   model.key = 55;
   model.joykey_label = strdup("Cross");
   // The general reset copies the bind that the default points at, whereas the start handler above
   // goes back to the built-in keys.
   b.list[1].default_value.keybind = &model;
   EXPECT_EQ(setting_reset_to_default(&b.list[1]), 0);
   EXPECT_EQ(user2_b->key, 55u);
   ASSERT_NE(user2_b->joykey_label, nullptr);
   EXPECT_STREQ(user2_b->joykey_label, "Cross");
   // A shared label would dangle in the live bind as soon as the model's label is freed below.
   EXPECT_NE(user2_b->joykey_label, model.joykey_label) << "its own copy";
   free(model.joykey_label);
   input_config_reset();
}

// Left and right do the same to a bool, as there are only two values to step between.
TEST_F(menu_setting_test, toggles_and_commands)
{
   building b;
   static bool flag = false;
   ASSERT_TRUE(setting_append_bool(&b.list, &b.info, &flag, 1, 1, false, &b.place, 0));
   struct setting_record *r = b.last();
   EXPECT_EQ(r->action_right(r, false), 0);
   EXPECT_TRUE(flag);
   EXPECT_EQ(r->action_left(r, false), 0);
   EXPECT_FALSE(flag);
   EXPECT_EQ(changes, 2u) << "a toggle is typed text";

   // Without a command the call still returns 0; it only leaves the trigger unset.
   EXPECT_EQ(setting_trigger_command(r, false), 0);
   EXPECT_FALSE(r->cmd_trigger_triggered) << "no command";
   // With a command index in place, select marks the command as triggered.
   r->cmd_trigger_idx = 62;
   EXPECT_EQ(r->action_select(r, true), 0);
   EXPECT_TRUE(r->cmd_trigger_triggered);
   EXPECT_EQ(setting_trigger_command(nullptr, false), -1);
   EXPECT_EQ(setting_run_command(nullptr, false), -1);
   EXPECT_EQ(setting_bool_toggle(nullptr, false), -1);
   // No key-bind dialog can start yet.
   EXPECT_EQ(setting_bind_start_dialog(r, false), -1);
}

// The line input on a setting of the menu's list, typed through the
// keyboard line as the keys arrive.
class menu_setting_line_input_test : public menu_setting_test
{
protected:
   // The base setup comes first because the menu's list needs the prepared runloop. The menu
   // handle is in place before the entries are created.
   void SetUp() override
   {
      menu_setting_test::SetUp();
      *menu_state_get_ptr() = {};
      menu_state_get_ptr()->handle = &handle;
      ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_INIT, nullptr));
      struct setting_record *list = nullptr;
      ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &list));
      ASSERT_NE(list, nullptr);
      // The list holds frames only as yet: its first sub-group record
      // becomes the setting typed into.
      target = &list[1];
      // The record is picked by position, so its type is checked before it is overwritten. A
      // different layout of the list stops the test here.
      ASSERT_EQ(target->type, (uint32_t)SETTING_SUBGROUP);
      *target = {};
      // The wipe also cleared the free flags, so the list will not try to free these literals.
      target->name = "test_typed";
      target->short_description = "Typed";
      target->change_handler = count_change;
   }
   void TearDown() override
   {
      // An unfinished line is dropped and the input closed while the menu still exists. The base
      // teardown comes last, as it destroys the runloop.
      input_keyboard_ctl(KEYBOARD_CTL_LINE_FREE, nullptr);
      menu_line_input_close();
      // Closing the line input sets this flag, so it is cleared to keep it from reaching other
      // tests.
      input_driver_flushing_input = false;
      menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
      *menu_state_get_ptr() = {};
      menu_setting_test::TearDown();
   }
   // Sends one key press for each character and then a carriage return, code 13, which finishes
   // the line. The line input must already be open.
   void type(const std::string &text)
   {
      // Without the cast, a character above 127 could turn into a negative number and then into a
      // huge key code.
      for (char c : text)
         input_keyboard_event(true, (unsigned char)c, (unsigned char)c, 0, INPUT_DEVICE_KEYBOARD);
      input_keyboard_event(true, 13, 13, 0, INPUT_DEVICE_KEYBOARD);
   }

   struct menu_handle handle = {};
   // Points into the menu's list, so it is valid only between the init and the deinit of the
   // entries.
   struct setting_record *target = nullptr;
};

// The typed text parser leaves hex values alone, so this path has to read the digits itself, in
// base 16 and with or without the sign.
TEST_F(menu_setting_line_input_test, a_hex_value_is_typed_with_or_without_its_hash_sign)
{
   for (const char *text : {"#FF8000", "FF8000"})
   {
      SCOPED_TRACE(text);
      // The starting value differs from the result and is set anew for both spellings, so each one
      // has to write it.
      uint32_t value = 1;
      target->type = SETTING_HEX;
      target->value.unsigned_integer = &value;
      ASSERT_EQ(setting_line_input_ok(target, false), 0);
      EXPECT_TRUE(menu_line_input_is_open());
      // The short description becomes the title. The name is kept too, as it says which setting
      // the line belongs to.
      EXPECT_STREQ(menu_line_input_get_ptr()->title, "Typed");
      EXPECT_STREQ(menu_line_input_get_ptr()->setting, "test_typed");
      // Cleared so that the check after the typing proves that closing the line set it.
      input_driver_flushing_input = false;
      type(text);
      EXPECT_EQ(value, 0xFF8000u);
      EXPECT_FALSE(menu_line_input_is_open());
      // Closing also empties the name, so the next key line cannot be taken for this setting.
      EXPECT_STREQ(menu_line_input_get_ptr()->setting, "");
      EXPECT_TRUE(input_driver_flushing_input) << "no input until every button is up";
   }
}

// Numbers and texts pass through the same parser as text set directly, so a text is cut to its
// buffer and the change handler runs.
TEST_F(menu_setting_line_input_test, numbers_and_strings_typed_go_through_typed_text)
{
   uint32_t number = 3;
   target->type = SETTING_UINT;
   target->value.unsigned_integer = &number;
   ASSERT_EQ(setting_line_input_ok(target, false), 0);
   type("250");
   EXPECT_EQ(number, 250u);
   EXPECT_EQ(changes, 1u);

   // An empty line changes nothing, and still closes.
   ASSERT_EQ(setting_line_input_ok(target, false), 0);
   // Only the carriage return is sent. The line is empty, which keeps the 250 typed before.
   type("");
   EXPECT_EQ(number, 250u);
   EXPECT_FALSE(menu_line_input_is_open());

   char text[8] = "old";
   target->type = SETTING_STRING;
   target->value.string = text;
   target->size = sizeof(text);
   // With a command index the finished line must also trigger the command. The number above had
   // none.
   target->cmd_trigger_idx = 62;
   changes = 0;
   ASSERT_EQ(setting_line_input_ok(target, false), 0);
   type("a longer name");
   // The buffer has 8 bytes, so 7 characters and the terminator remain.
   EXPECT_STREQ(text, "a longe");
   EXPECT_EQ(changes, 2u) << "typed text, then the change applied";
   EXPECT_TRUE(target->cmd_trigger_triggered);

   // Without a menu the line input does not open.
   menu_state_get_ptr()->handle = nullptr;
   // The menu handle is checked when the line is opened; without it the call fails and nothing is
   // left open.
   EXPECT_EQ(setting_line_input_ok(target, false), -1);
   EXPECT_FALSE(menu_line_input_is_open());
   // The handle goes back so that the teardown finds the menu as the setup made it.
   menu_state_get_ptr()->handle = &handle;
}
} // namespace
