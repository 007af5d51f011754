/*
 * Drives the menu's bind dialog from start to close with a scripted input driver, two scripted pad
 * drivers and a hand-moved clock. A test sets buttons, hats, axes or mouse buttons in one shared
 * state, runs a pass of the menu, and the dialog reads that state back through the driver
 * callbacks; keys are sent as keyboard events instead. Time stands still unless the test advances
 * it, so hold times and time-outs are exact. The fixture builds a menu with one base level and
 * five rows before each test, and the tests then check the prompt text, the level stack and the
 * resulting bind values.
 */
#include "menu/menu_keybind.h"

#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "input/input_driver.h"
#include "input/input_front.h"
#include "input/input_joypad_driver.h"
#include "input/input_keyboard.h"
#include "kelora-common/lists/file_list.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "menu/menu_shared.h"
#include "messages/msg_hash.h"
#include "tests/input/input_test_driver.h"

namespace
{
// What the scripted pads, mouse and keyboard hold; the test changes it
// between passes of the menu.
struct scripted_pad
{
   // In all three arrays the first index is the pad number, 0 to 15, and the second the button,
   // hat or axis on it.
   bool buttons[16][MENU_KEYBIND_PAD_BUTTONS];
   // A hat holds a set of direction bits, so two directions can be down at once.
   uint16_t hats[16][MENU_KEYBIND_HATS];
   int16_t axes[16][MENU_KEYBIND_AXES];
};

struct scripted_input
{
   scripted_pad pads[2]; // the input driver's first and second pad driver
   bool mouse[16][MENU_KEYBIND_MOUSE_BUTTONS];
   bool keys[INPUT_KEYBOARD_KEYS];
   // Written by the driver's block callback, not by the tests, which read it to see whether the
   // dialog holds the keyboard mapping.
   bool mapping_blocked;
} scripted;

// Microseconds. Only SetUp and advance() change it, so passes run back to back all see the same
// time.
uint64_t clock_usec;

uint64_t test_clock(void)
{
   return clock_usec;
}

void advance(double seconds)
{
   clock_usec += (uint64_t)(seconds * 1000000.0);
}

// Answers for the pad set n. A joykey with bits outside HAT_INDEX_MASK means a hat: the low part
// is the hat's index and the other bits are the directions asked for. With no such bits it is a
// plain button number. Indexes beyond the arrays read as not pressed.
template <int n> bool pad_button(unsigned pad, uint16_t joykey)
{
   if (pad >= 16)
      return false;
   unsigned hat = joykey & HAT_INDEX_MASK, bits = joykey & ~HAT_INDEX_MASK & 0xFFFF;
   if (bits)
      return hat < MENU_KEYBIND_HATS && (scripted.pads[n].hats[pad][hat] & bits);
   return joykey < MENU_KEYBIND_PAD_BUTTONS && scripted.pads[n].buttons[pad][joykey];
}

// A joyaxis names an axis and one direction: 0xFFFF in the high half means the positive side of
// the axis in the low half, and the other way round for the negative side. With axis 3 at 25000,
// 0xFFFF0003 gives 25000 while 0x0003FFFF gives 0. The sign is kept, so negative deflections come
// back below zero.
template <int n> int16_t pad_axis(unsigned pad, uint32_t joyaxis)
{
   if (pad >= 16 || joyaxis == AXIS_NONE)
      return 0;
   uint32_t high = joyaxis >> 16, low = joyaxis & 0xFFFF;
   if (high == 0xFFFF && low < MENU_KEYBIND_AXES)
      return scripted.pads[n].axes[pad][low] > 0 ? scripted.pads[n].axes[pad][low] : 0;
   if (low == 0xFFFF && high < MENU_KEYBIND_AXES)
      return scripted.pads[n].axes[pad][high] < 0 ? scripted.pads[n].axes[pad][high] : 0;
   return 0;
}

bool pad_init(void *)
{
   return true;
}

bool pad_query(unsigned pad)
{
   return pad < 16;
}

void pad_nothing(void)
{
}

// The button and axis callbacks get no pointer to their driver, so the pad set they read is fixed
// at compile time through n. Both drivers can then hold different input for the same pad number.
template <int n> struct input_joypad_driver scripted_pad_driver(void)
{
   struct input_joypad_driver d = {};
   d.init = pad_init;
   d.query_pad = pad_query;
   d.destroy = pad_nothing;
   d.button = pad_button<n>;
   d.axis = pad_axis<n>;
   d.poll = pad_nothing;
   d.ident = n ? "second" : "first";
   return d;
}

const struct input_joypad_driver first_pad = scripted_pad_driver<0>();
const struct input_joypad_driver second_pad = scripted_pad_driver<1>();

void *input_init(void *)
{
   // The shared state doubles as the driver's data pointer, which gives init a non-null result
   // with nothing to allocate or free.
   return &scripted;
}

void *input_init_named(const char *)
{
   return input_init(nullptr);
}

// Answers raw mouse and keyboard queries only and ignores the binds passed in. Pads give 0 here,
// so pad input can reach the dialog only through the two joypad drivers. Keys are the same for
// every port, while mouse buttons belong to one.
int16_t input_answer(void *, const struct joypad_info *, const struct input_bind **, unsigned port, unsigned device,
                     unsigned, unsigned id)
{
   if (device == INPUT_DEVICE_MOUSE)
      return port < 16 && id < MENU_KEYBIND_MOUSE_BUTTONS && scripted.mouse[port][id];
   if (device == INPUT_DEVICE_KEYBOARD)
      return id < INPUT_KEYBOARD_KEYS && scripted.keys[id];
   return 0;
}

void input_poll(void *)
{
}

void input_free(void *)
{
}

const struct input_joypad_driver *input_first_pad(void *)
{
   return &first_pad;
}

const struct input_joypad_driver *input_second_pad(void *)
{
   return &second_pad;
}

void input_set_block(void *, bool block)
{
   scripted.mapping_blocked = block;
}

bool input_is_blocked(void *)
{
   return scripted.mapping_blocked;
}

struct input_driver scripted_input_driver(void)
{
   // Callbacks not set below stay null.
   struct input_driver d = {};
   d.init = input_init_named;
   d.poll = input_poll;
   d.input_state = input_answer;
   d.free = input_free;
   d.ident = "scripted";
   d.get_joypad_driver = input_first_pad;
   d.get_sec_joypad_driver = input_second_pad;
   d.keyboard_mapping_is_blocked = input_is_blocked;
   d.keyboard_mapping_set_block = input_set_block;
   return d;
}

const struct input_driver scripted_driver = scripted_input_driver();

struct menu_driver dialog_menu_driver(void)
{
   struct menu_driver d = {};
   // The shared iterate function is the only behaviour this menu driver has, so what the tests see
   // comes from it and not from a particular menu's drawing code.
   d.iterate = menu_shared_iterate;
   d.ident = "dialogs";
   return d;
}

const struct menu_driver dialog_menu = dialog_menu_driver();

// The parts of a bind the dialog writes.
struct bind_values
{
   uint32_t key;
   uint16_t mbutton;
   uint16_t joykey;
   uint32_t joyaxis;
   bool operator==(const bind_values &) const = default;
};

bind_values values_of(const struct input_bind &b)
{
   return {b.key, b.mbutton, b.joykey, b.joyaxis};
}

// Copies the values, so a table taken before the dialog runs stays as it was and can be compared
// with a later one.
std::vector<bind_values> user_table(unsigned user)
{
   std::vector<bind_values> rows;
   for (unsigned row = 0; row < INPUT_BIND_COUNT; row++)
      rows.push_back(values_of(input_config_binds[user][row]));
   return rows;
}

// Looks the text up the way the bind map names it, so the prompt checks follow the message table
// instead of repeating its wording.
std::string description(unsigned row)
{
   return msg_text_get(input_config_bind_map[row].description);
}

class menu_keybind_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      scripted = {};
      // Starts at 1000 seconds, so a time of zero never comes up as a real reading.
      clock_usec = 1000000000;
      input_test_start(&scripted_driver);
      settings = config_get_ptr();
      // The tests' advances are built on these two values: 1.0 seconds completes a hold and 5.0
      // seconds uses up the time-out.
      settings->uints.input_bind_timeout = 5;
      settings->uints.input_bind_hold = 1;
      *menu_keybind_get_ptr() = {};
      menu_keybind_set_clock(test_clock);
      struct menu_state *st = menu_state_get_ptr();
      *st = {};
      st->driver = &dialog_menu;
      st->handle = (struct menu_handle *)calloc(1, sizeof(struct menu_handle));
      ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_INIT, nullptr));
      // The base level keeps the stack from being empty, which dialog_open() and top_label() need
      // because they read the entry at size - 1.
      menu_list_add_entry(menu_stack_list(), "", "main_menu", 0, 0, 0, 0);
      for (unsigned i = 0; i < 5; i++)
         menu_list_add_entry(menu_selection_list(), "row", "row", 0, 1, 0, 0);
      // A row other than the first, so a selection that is merely reset to 0 when the dialog
      // closes would be noticed.
      st->selection = 3;
   }
   void TearDown() override
   {
      // A test may end in the middle of a run over all binds, so the key wait is cancelled before
      // the menu it belongs to is taken down.
      input_keyboard_ctl(KEYBOARD_CTL_CANCEL_WAIT_KEYS, nullptr);
      menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
      // The handle has to be freed before the state is cleared, since the state holds the only
      // pointer to it. A test that has already freed it must leave null here.
      free(menu_state_get_ptr()->handle);
      *menu_state_get_ptr() = {};
      menu_keybind_set_clock(nullptr);
      input_test_stop();
   }
   // One pass of the menu; true while the dialog's level is still open.
   bool pass(void)
   {
      struct menu_handle *menu = menu_state_get_ptr()->handle;
      menu->state = 0;
      menu_shared_iterate(menu, nullptr, MENU_ACT_NONE);
      // Copied at once, so the text can still be checked after later passes.
      prompt = menu->menu_state_msg;
      return dialog_open();
   }
   bool dialog_open(void)
   {
      const struct file_list *stack = menu_stack_list();
      const char *label = stack->entries[stack->size - 1].label;
      // Eleven characters are the length of "custom_bind", so this matches both that label and
      // "custom_bind_all". It can't tell the two apart; a test that needs to know which one is on
      // top uses top_label().
      return label && strncmp(label, "custom_bind", 11) == 0;
   }
   std::string top_label(void)
   {
      const struct file_list *stack = menu_stack_list();
      const char *label = stack->entries[stack->size - 1].label;
      return label ? label : "";
   }
   // Holds an input for the hold time and lets go: one bind in hold mode.
   void hold(const std::function<void(bool)> &press)
   {
      // The first pass sees the press, the second comes exactly one hold time later and completes
      // the bind, and the third sees the input let go, so that the next press counts as a new one.
      press(true);
      pass();
      advance(1.0);
      pass();
      press(false);
      pass();
   }
   static struct setting_record user_action(unsigned user)
   {
      struct setting_record r = {};
      r.type = SETTING_ACTION;
      // The user is held twice, counted from 1 in index and from 0 in index_offset: user 2 gives 2
      // and 1.
      r.index = (uint8_t)user;
      r.index_offset = user - 1;
      return r;
   }
   static struct setting_record bind_setting(struct input_bind *bind, unsigned user, unsigned row)
   {
      struct setting_record r = {};
      r.type = SETTING_BIND;
      r.value.keybind = bind;
      r.index = (uint8_t)user;
      r.index_offset = user - 1;
      r.bind_type = MENU_KEYBIND_FIRST + row;
      return r;
   }
   void key(unsigned code)
   {
      input_keyboard_event(true, code, code, 0, INPUT_DEVICE_KEYBOARD);
      input_keyboard_event(false, code, 0, 0, INPUT_DEVICE_KEYBOARD);
   }
   struct settings *settings = nullptr;
   std::string prompt;
};

// Each row gets its own button number, row + 10, so the recorded joykeys run from 10 to 33 and
// show both the order of the binds and that none was skipped or set twice.
TEST_F(menu_keybind_test, bind_all_records_the_24_pad_binds_in_map_order_from_the_users_own_pad)
{
   // User 2 plays on pad 4; every third row is pressed on the second pad
   // driver.
   settings->uints.input_joypad_map[1] = 4;
   // User 1's table is kept too, to show that a run for user 2 leaves it alone.
   std::vector<bind_values> before = user_table(1), user1 = user_table(0);
   struct setting_record action = user_action(2);
   ASSERT_TRUE(menu_keybind_start(MENU_KEYBIND_ALL, &action));
   EXPECT_EQ(top_label(), "custom_bind_all");
   EXPECT_TRUE(scripted.mapping_blocked);

   ASSERT_TRUE(pass());
   EXPECT_TRUE(menu_state_get_ptr()->binding);
   EXPECT_EQ(prompt, "[" + description(0) + "]\npress keyboard, mouse or joypad\n(timeout 5 seconds)");
   for (unsigned row = 0; row < 24; row++)
   {
      SCOPED_TRACE(row);
      ASSERT_TRUE(dialog_open());
      ASSERT_EQ(prompt.rfind("[" + description(row) + "]\n", 0), 0u) << prompt;
      // Rows 2, 5, 8 and so on to 23 go to the second driver, so a dialog that asked only the
      // first would stall at row 2.
      scripted_pad &pad = scripted.pads[row % 3 == 2 ? 1 : 0];
      pad.buttons[4][row + 10] = true;
      pass();
      EXPECT_EQ(prompt, "[" + description(row) + "]\npress keyboard, mouse or joypad\nand hold ...");
      // Held, but not yet for the hold time.
      EXPECT_EQ(values_of(input_config_binds[1][row]), before[row]);
      // The 24 holds add up to 24 seconds against a time-out of 5, so the run succeeds only if the
      // time-out starts again for each bind.
      advance(1.0);
      pass();
      pad.buttons[4][row + 10] = false;
      // The pass after letting go brings up the next bind's prompt, which the top of the loop
      // checks. The last row has no next bind, and its hold has already closed the dialog.
      if (row < 23)
         pass();
   }
   EXPECT_FALSE(dialog_open());
   for (unsigned row = 0; row < 24; row++)
   {
      EXPECT_EQ(input_config_binds[1][row].joykey, row + 10) << row;
      EXPECT_EQ(input_config_binds[1][row].joyaxis, AXIS_NONE) << row;
      EXPECT_EQ(input_config_binds[1][row].key, before[row].key) << row;
   }
   // Only the first 24 rows take part in the run; those behind them must come out unchanged.
   std::vector<bind_values> after = user_table(1);
   EXPECT_EQ(std::vector<bind_values>(after.begin() + 24, after.end()),
             std::vector<bind_values>(before.begin() + 24, before.end()));
   EXPECT_EQ(user_table(0), user1);

   // The level is gone, back to the row the dialog was opened from; the
   // menu waits for every button to be let go and keys are free again.
   EXPECT_EQ(top_label(), "main_menu");
   EXPECT_EQ(menu_state_get_ptr()->selection, 3u);
   EXPECT_TRUE(input_driver_flushing_input);
   EXPECT_FALSE(scripted.mapping_blocked);
   key('q');
   EXPECT_EQ(user_table(1), after);
}

TEST_F(menu_keybind_test, an_axis_resting_at_full_deflection_does_not_bind_while_a_fresh_deflection_does)
{
   struct input_bind target = input_config_binds[0][BIND_L_X_PLUS];
   struct setting_record setting = bind_setting(&target, 1, BIND_L_X_PLUS);
   // A trigger that rests at one end.
   scripted.pads[0].axes[0][2] = -32767;
   ASSERT_TRUE(menu_keybind_start(MENU_KEYBIND_ONE, &setting));
   EXPECT_EQ(top_label(), "custom_bind");
   // Three seconds go by here and one more in the hold below, which stays under the time-out of 5,
   // so the dialog can't close by running out of time.
   for (int i = 0; i < 3; i++)
   {
      ASSERT_TRUE(pass());
      advance(1.0);
   }
   // "and hold" appears once an input has been picked up, so its absence shows that the resting
   // axis wasn't even considered.
   EXPECT_EQ(prompt.find("and hold"), std::string::npos) << prompt;
   EXPECT_EQ(target.joyaxis, AXIS_NONE);

   scripted.pads[0].axes[0][3] = 25000;
   pass();
   advance(1.0);
   EXPECT_FALSE(pass());
   EXPECT_EQ(target.joyaxis, AXIS_POS(3));
   EXPECT_EQ(target.joykey, NO_BTN);

   // The resting axis binds once it travels to the other end.
   scripted.pads[0].axes[0][3] = 0;
   ASSERT_TRUE(menu_keybind_start(MENU_KEYBIND_ONE, &setting));
   // The axis moves before the first pass after the start. A resting position first sampled in
   // that pass would already be 32767, and the move would go unseen.
   scripted.pads[0].axes[0][2] = 32767;
   pass();
   advance(1.0);
   EXPECT_FALSE(pass());
   EXPECT_EQ(target.joyaxis, AXIS_POS(2));
}

// With a time-out of 0 a bind doesn't wait, so rows go by while the axis is still held. The axis
// must then bind once per deflection and not once per pass.
TEST_F(menu_keybind_test, without_a_timeout_only_new_deflections_bind_and_a_bound_axis_must_come_back_first)
{
   settings->uints.input_bind_timeout = 0;
   std::vector<bind_values> before = user_table(0);
   scripted.pads[0].axes[0][0] = -32767;
   struct setting_record action = user_action(1);
   ASSERT_TRUE(menu_keybind_start(MENU_KEYBIND_ALL, &action));
   // Deflected, held for three passes, back, deflected again.
   const int16_t script[] = {0, -30000, -30000, -30000, -30000, 0, -30000};
   unsigned passes = 0;
   for (int16_t value : script)
   {
      // The first -30000 binds, the three after it are the same deflection still held, and the 0
      // releases it so that the last -30000 counts again: two binds out of seven passes.
      scripted.pads[0].axes[0][5] = value;
      ASSERT_TRUE(pass());
      passes++;
   }
   scripted.pads[0].axes[0][5] = 0;
   // The limit of 30 ends the loop even if the dialog fails to close.
   while (pass() && passes < 30)
      passes++;
   EXPECT_FALSE(dialog_open());

   std::vector<uint32_t> axes;
   // Collects only rows whose axis changed. Exactly two entries, both for axis 5, also show that
   // axis 0, at full deflection since before the start, was never taken.
   for (unsigned row = 0; row < 24; row++)
      if (input_config_binds[0][row].joyaxis != before[row].joyaxis)
         axes.push_back(input_config_binds[0][row].joyaxis);
   EXPECT_EQ(axes, (std::vector<uint32_t>{AXIS_NEG(5), AXIS_NEG(5)}));
}

TEST_F(menu_keybind_test, a_key_goes_to_the_current_bind_through_the_keyboard_wait)
{
   std::vector<bind_values> before = user_table(0);
   struct setting_record action = user_action(1);
   ASSERT_TRUE(menu_keybind_start(MENU_KEYBIND_ALL, &action));
   ASSERT_TRUE(pass());
   key('q');
   // Checked before another pass runs: the key event itself writes the bind, and the pass after it
   // only brings up the next prompt.
   EXPECT_EQ(input_config_binds[0][0].key, (uint32_t)'q');
   ASSERT_TRUE(pass());
   EXPECT_EQ(prompt.rfind("[" + description(1) + "]\n", 0), 0u) << prompt;
   key('w');
   EXPECT_EQ(input_config_binds[0][1].key, (uint32_t)'w');
   EXPECT_EQ(values_of(input_config_binds[0][2]), before[2]);
   EXPECT_EQ(input_config_binds[0][0].joykey, before[0].joykey);

   // One bind: the key ends the dialog, which leaves at the next pass.
   input_keyboard_ctl(KEYBOARD_CTL_CANCEL_WAIT_KEYS, nullptr);
   // A copy of the bind, so this part writes to a local and leaves the user's table as it is.
   struct input_bind target = input_config_binds[0][BIND_REWIND];
   struct setting_record setting = bind_setting(&target, 1, BIND_REWIND);
   ASSERT_TRUE(menu_keybind_start(MENU_KEYBIND_ONE, &setting));
   key('z');
   EXPECT_EQ(target.key, (uint32_t)'z');
   pass();
   // The single-bind dialog was opened on top of the unfinished run, so closing it uncovers that
   // level. pass() would still report an open dialog here, which is why the label is compared.
   EXPECT_EQ(top_label(), "custom_bind_all");
   key('x');
   EXPECT_EQ(target.key, (uint32_t)'z');
}

// Places the table so that its last bind ends exactly at an inaccessible page. Reading or writing
// even one byte past it faults at once instead of going unnoticed.
TEST_F(menu_keybind_test, user_16s_last_bind_is_set_without_touching_what_lies_past_the_table)
{
   SYSTEM_INFO info;
   GetSystemInfo(&info);
   size_t page = info.dwPageSize;
   char *base = (char *)VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
   ASSERT_NE(base, nullptr);
   // VirtualProtect fails without somewhere to store the old protection, though the value isn't
   // used.
   DWORD old = 0;
   ASSERT_TRUE(VirtualProtect(base + page, page, PAGE_NOACCESS, &old));
   // User 16's table ends where the page that no one may read begins.
   struct input_bind *table = (struct input_bind *)(base + page) - INPUT_BIND_COUNT;
   memcpy(table, input_config_binds[15], sizeof(input_config_binds[15]));
   struct input_bind *last = &table[INPUT_BIND_COUNT - 1];
   config_get_ptr()->input_max_users = 16;

   // The expected values are in the order key, mouse button, joykey, joyaxis. A key leaves the
   // axis alone, a pad button replaces it with AXIS_NONE, and a time-out changes nothing.
   const struct
   {
      const char *how;
      std::function<void()> finish;
      bind_values expected;
   } cases[] = {
      {"a key", [this] { key('k'); }, {'k', NO_BTN, NO_BTN, AXIS_POS(2)}},
      {"a pad button",
       [this] {
          scripted.pads[0].buttons[15][9] = true;
          pass();
          advance(1.0);
          pass();
          scripted.pads[0].buttons[15][9] = false;
       },
       {0, NO_BTN, 9, AXIS_NONE}},
      {"the time-out",
       [this] {
          advance(5.0);
          pass();
       },
       {0, NO_BTN, NO_BTN, AXIS_POS(2)}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.how);
      // Set again for each case, because the one before has written to the same bind. The axis
      // starts out set so that clearing it can be told from leaving it alone.
      last->key = 0;
      last->mbutton = NO_BTN;
      last->joykey = NO_BTN;
      last->joyaxis = AXIS_POS(2);
      struct setting_record setting = bind_setting(last, 16, INPUT_BIND_COUNT - 1);
      ASSERT_TRUE(menu_keybind_start(MENU_KEYBIND_ONE, &setting));
      ASSERT_TRUE(pass());
      c.finish();
      // A key ends the dialog outside a pass, so its level is removed only here.
      pass();
      EXPECT_FALSE(dialog_open());
      EXPECT_EQ(values_of(*last), c.expected);
      // Keys after the end reach no bind.
      key('j');
      EXPECT_EQ(values_of(*last), c.expected);
   }
   // MEM_RELEASE needs a size of 0 and frees both pages together.
   VirtualFree(base, 0, MEM_RELEASE);
}

// Gives the dialog each of the listed setting types, a bind setting without a bind, and users on
// both sides of the limit. Refusals must leave the level stack as it was.
TEST_F(menu_keybind_test, only_bind_settings_of_users_1_to_16_open_the_dialog)
{
   uint32_t number = 1234;
   char text[16] = "text";
   struct input_bind bind = input_config_binds[0][0];
   const struct
   {
      enum menu_keybind_mode mode;
      uint32_t type;
      bool with_value;
      unsigned user;
      int result;
   } cases[] = {
      {MENU_KEYBIND_ONE, SETTING_BOOL, true, 1, -1},
      {MENU_KEYBIND_ONE, SETTING_INT, true, 1, -1},
      {MENU_KEYBIND_ONE, SETTING_UINT, true, 1, -1},
      {MENU_KEYBIND_ONE, SETTING_SIZE, true, 1, -1},
      {MENU_KEYBIND_ONE, SETTING_FLOAT, true, 1, -1},
      {MENU_KEYBIND_ONE, SETTING_PATH, true, 1, -1},
      {MENU_KEYBIND_ONE, SETTING_DIR, true, 1, -1},
      {MENU_KEYBIND_ONE, SETTING_STRING, true, 1, -1},
      {MENU_KEYBIND_ONE, SETTING_STRING_OPTIONS, true, 1, -1},
      {MENU_KEYBIND_ONE, SETTING_HEX, true, 1, -1},
      {MENU_KEYBIND_ONE, SETTING_ACTION, true, 1, -1},
      {MENU_KEYBIND_ONE, SETTING_BIND, false, 1, -1},
      {MENU_KEYBIND_ONE, SETTING_BIND, true, 17, -1},
      {MENU_KEYBIND_ALL, SETTING_ACTION, false, 17, -1},
      {(enum menu_keybind_mode)3, SETTING_BIND, true, 1, 0},
      {MENU_KEYBIND_ONE, SETTING_BIND, true, 16, 0},
      {MENU_KEYBIND_ALL, SETTING_ACTION, false, 16, 0},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << " type " << c.type << " user " << c.user);
      struct setting_record r = {};
      r.type = c.type;
      // The record's index stays 0, so the user comes from index_offset alone: user 16 gives 15
      // and is accepted, user 17 gives 16 and is refused.
      r.index_offset = c.user - 1;
      r.bind_type = MENU_KEYBIND_FIRST;
      if (c.with_value)
      {
         // The pointer is set to fit the type, so the number and the text can be checked
         // afterwards for writes that took them for a bind. The range test relies on the string
         // types lying together in the enum.
         if (c.type == SETTING_BIND)
            r.value.keybind = &bind;
         else if (c.type >= SETTING_PATH && c.type <= SETTING_STRING_OPTIONS)
            r.value.string = text;
         else
            r.value.unsigned_integer = &number;
      }
      // Mode 3 is neither of the two dialog modes: opening returns 0 but adds no level, and
      // starting returns false.
      bool binds = c.result == 0 && c.mode != 3;
      size_t levels = menu_stack_size();
      EXPECT_EQ(menu_keybind_dialog_open(c.mode, &r), c.result);
      EXPECT_EQ(menu_stack_size(), levels + (binds ? 1 : 0));
      EXPECT_EQ(menu_keybind_start(c.mode, &r), binds);
      EXPECT_EQ(number, 1234u);
      EXPECT_STREQ(text, "text");
      // An accepted case has added two levels, one from the open and one from the start. Both go,
      // along with the key wait, so that the next case begins at the base level.
      input_keyboard_ctl(KEYBOARD_CTL_CANCEL_WAIT_KEYS, nullptr);
      menu_stack_pop_to("main_menu", 0);
   }
   EXPECT_FALSE(menu_keybind_start(MENU_KEYBIND_ONE, nullptr));
   free(menu_state_get_ptr()->handle);
   // Starting must fail without a menu handle. The null also keeps TearDown from freeing the
   // handle a second time.
   menu_state_get_ptr()->handle = nullptr;
   struct setting_record r = bind_setting(&bind, 1, 0);
   EXPECT_FALSE(menu_keybind_start(MENU_KEYBIND_ONE, &r));
}

TEST_F(menu_keybind_test, each_kind_of_input_binds_as_its_own_kind_and_hats_prefer_up_down_left_right)
{
   const uint16_t keep = 0xABCD; // what a mouse button leaves alone
   // These three rows are given values that the inputs landing on them must keep or clear: the
   // mouse button keeps row 0's joykey, the pad button clears row 1's axis, and the axis keeps row
   // 2's mouse button. The order of the cases below therefore matters.
   input_config_binds[0][0].joykey = keep;
   input_config_binds[0][1].joyaxis = AXIS_POS(9);
   input_config_binds[0][2].mbutton = 4;
   const struct
   {
      const char *what;
      std::function<void(bool)> press;
      uint16_t joykey;
      uint32_t joyaxis;
   } cases[] = {
      {"pad button", [](bool on) { scripted.pads[0].buttons[0][7] = on; }, 7, AXIS_NONE},
      {"axis", [](bool on) { scripted.pads[0].axes[0][1] = on ? -25000 : 0; }, NO_BTN, AXIS_NEG(1)},
      {"hat up", [](bool on) { scripted.pads[0].hats[0][0] = on ? HAT_UP_MASK : 0; }, HAT_UP_MASK | 0, AXIS_NONE},
      {"hat down", [](bool on) { scripted.pads[0].hats[0][1] = on ? HAT_DOWN_MASK : 0; }, HAT_DOWN_MASK | 1, AXIS_NONE},
      {"hat left", [](bool on) { scripted.pads[0].hats[0][2] = on ? HAT_LEFT_MASK : 0; }, HAT_LEFT_MASK | 2, AXIS_NONE},
      {"hat right", [](bool on) { scripted.pads[0].hats[0][3] = on ? HAT_RIGHT_MASK : 0; }, HAT_RIGHT_MASK | 3,
       AXIS_NONE},
      {"up over left", [](bool on) { scripted.pads[0].hats[0][0] = on ? HAT_UP_MASK | HAT_LEFT_MASK : 0; },
       HAT_UP_MASK | 0, AXIS_NONE},
      {"down over right", [](bool on) { scripted.pads[0].hats[0][1] = on ? HAT_DOWN_MASK | HAT_RIGHT_MASK : 0; },
       HAT_DOWN_MASK | 1, AXIS_NONE},
      {"left over right", [](bool on) { scripted.pads[0].hats[0][2] = on ? HAT_LEFT_MASK | HAT_RIGHT_MASK : 0; },
       HAT_LEFT_MASK | 2, AXIS_NONE},
   };
   // Taken after the rows above are changed, so the kept values are part of what is compared.
   std::vector<bind_values> before = user_table(0);
   struct setting_record action = user_action(1);
   ASSERT_TRUE(menu_keybind_start(MENU_KEYBIND_ALL, &action));
   pass();

   // A mouse button sets the mouse button only.
   hold([](bool on) { scripted.mouse[0][3] = on; });
   EXPECT_EQ(values_of(input_config_binds[0][0]), (bind_values{before[0].key, 3, keep, before[0].joyaxis}));
   // Row 0 went to the mouse button, so the nine cases fill rows 1 to 9.
   unsigned row = 1;
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      hold(c.press);
      EXPECT_EQ(values_of(input_config_binds[0][row]),
                (bind_values{before[row].key, before[row].mbutton, c.joykey, c.joyaxis}));
      row++;
   }
}

TEST_F(menu_keybind_test, the_time_out_moves_on_and_a_zero_time_out_runs_through_every_bind)
{
   std::vector<bind_values> before = user_table(0);
   struct setting_record action = user_action(1);
   ASSERT_TRUE(menu_keybind_start(MENU_KEYBIND_ALL, &action));
   pass();
   advance(2.0);
   pass();
   pass();
   // Two of the five seconds are gone, which leaves 3 on the prompt.
   EXPECT_EQ(prompt, "[" + description(0) + "]\npress keyboard, mouse or joypad\n(timeout 3 seconds)");
   advance(3.0);
   pass();
   pass();
   EXPECT_EQ(prompt.rfind("[" + description(1) + "]\n", 0), 0u) << prompt;
   EXPECT_EQ(user_table(0), before);
   // Ends the unfinished run by hand, so that the second part starts from the base level.
   input_keyboard_ctl(KEYBOARD_CTL_CANCEL_WAIT_KEYS, nullptr);
   menu_stack_pop_to("main_menu", 0);

   // With no time to wait every pass times out: the dialog runs to its end
   // without any input and changes nothing.
   settings->uints.input_bind_timeout = 0;
   // Cleared so that the check at the end can only pass if the second run sets it.
   input_driver_flushing_input = false;
   ASSERT_TRUE(menu_keybind_start(MENU_KEYBIND_ALL, &action));
   unsigned passes = 0;
   while (pass() && passes < 30)
      passes++;
   // The pass that closes the dialog isn't counted, so one bind per pass gives 23 for the 24
   // binds.
   EXPECT_LT(passes, 24u);
   EXPECT_FALSE(dialog_open());
   EXPECT_EQ(user_table(0), before);
   EXPECT_TRUE(input_driver_flushing_input);
   EXPECT_FALSE(scripted.mapping_blocked);
   key('q');
   EXPECT_EQ(user_table(0), before);
}
} // namespace
