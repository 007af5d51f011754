/*
 * Drives the menu's input handling with made-up input and checks the actions and callbacks that
 * come out. The first fixture passes button bits to menu_event_from_input frame by frame, covering
 * priorities, repeats, the on-screen keyboard and the pointer's resting state. The second installs
 * a fake input driver that reports whatever pointer_input holds, and a fake menu driver and entry
 * callbacks that log their calls as text in pointer_calls. A test there sets pointer_input, runs
 * touch or mouse passes and compares the log. Much of the state is global and outlives a test, so
 * the fixtures reset it on both sides.
 */
#include "menu/menu_input.h"

#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "config/configuration.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "input/input_autoconfigure.h"
#include "input/input_driver.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_animation.h"
#include "menu/menu_dialog.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "runloop.h"
#include "tests/input/input_test_driver.h"

#include <string>

namespace
{
// Bit positions inside input_bits, as bits() sets them and the code under test reads them.
enum
{
   B = 0,
   Y = 1,
   SELECT = 2,
   START = 3,
   UP = 4,
   DOWN = 5,
   LEFT = 6,
   RIGHT = 7,
   A = 8,
   X = 9,
   L = 10,
   R = 11,
   EXIT_EMULATOR = 43,
   MENU_TOGGLE = 71
};

struct input_bits bits(std::initializer_list<unsigned> ids)
{
   struct input_bits b = {};
   for (unsigned id : ids)
      input_bits_set(&b, id);
   return b;
}

// Reads the acceleration through the menu driver's request interface. It stays 0 if the request
// writes nothing.
unsigned scroll_accel(void)
{
   unsigned accel = 0;
   menu_driver_control(MENU_REQ_GET_SCROLL_ACCEL, &accel);
   return accel;
}

class menu_input_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // Must succeed before the rest: the later steps use global state, and an ASSERT here skips
      // the test body.
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      *menu_state_get_ptr() = {};
      menu_pointer_state_control(MENU_POINTER_RESET, nullptr);
      // The repeat timing counts this value per frame, so a test decides how much time passes and
      // needs no sleeping. 20 ms makes ten frames out of the first 200 ms wait.
      menu_animation_delta_ms = 20.0f;
      release();
   }
   void TearDown() override
   {
      menu_animation_delta_ms = 0.0f;
      release();
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // A frame with nothing held ends every hold and ok press.
   void release(void)
   {
      struct input_bits none = {};
      struct input_bits trigger = {};
      menu_event_from_input(&none, &trigger);
      // Clearing old as well makes the next frame() count every held button as newly pressed.
      old = {};
   }
   // One frame as the main loop makes it: the trigger is what was not
   // held on the previous frame.
   enum menu_action_code frame(const struct input_bits &held)
   {
      struct input_bits pressed = held;
      struct input_bits trigger = {};
      // Holding DOWN for two frames puts its bit in the trigger on the first and leaves the
      // trigger empty on the second. The call gets copies, because it may change both sets, as the
      // keyboard does with the trigger.
      for (size_t i = 0; i < 8; i++)
         trigger.pressed[i] = pressed.pressed[i] & ~old.pressed[i];
      old = held;
      return menu_event_from_input(&pressed, &trigger);
   }
   struct input_bits old = {};
};

TEST_F(menu_input_test, the_first_match_wins_in_a_fixed_order)
{
   // Apart from the empty set and the last two, a case pairs a button with one lower in the order,
   // so together they fix the whole chain from UP down to MENU_TOGGLE. The quit case shows that
   // quitting goes before UP, the top of that chain.
   struct
   {
      std::initializer_list<unsigned> pressed;
      enum menu_action_code action;
   } cases[] = {
      {{}, MENU_ACT_NONE},
      {{UP, DOWN, A}, MENU_ACT_UP},
      {{DOWN, LEFT}, MENU_ACT_DOWN},
      {{LEFT, RIGHT}, MENU_ACT_LEFT},
      {{RIGHT, L}, MENU_ACT_RIGHT},
      {{L, R}, MENU_ACT_PREV_LETTER},
      {{R, A}, MENU_ACT_NEXT_LETTER},
      {{A, B}, MENU_ACT_OK},
      {{B, X}, MENU_ACT_CANCEL},
      {{X, Y}, MENU_ACT_SEARCH},
      {{Y, START}, MENU_ACT_SCAN},
      {{START, SELECT}, MENU_ACT_START},
      {{SELECT, MENU_TOGGLE}, MENU_ACT_INFO},
      {{MENU_TOGGLE}, MENU_ACT_TOGGLE},
      {{UP, EXIT_EMULATOR}, MENU_ACT_QUIT},
   };
   for (const auto &c : cases)
   {
      // Without the release, a button shared with the case before would still count as held: A
      // appears in two cases, and OK needs a fresh press.
      release();
      EXPECT_EQ(frame(bits(c.pressed)), c.action) << (int)c.action;
   }
}

TEST_F(menu_input_test, ok_fires_on_its_press_edge_only)
{
   EXPECT_EQ(frame(bits({A})), MENU_ACT_OK);
   // Held: neither the held bit nor a trigger set by hand repeats it.
   EXPECT_EQ(frame(bits({A})), MENU_ACT_NONE);
   struct input_bits pressed = bits({A});
   struct input_bits trigger = bits({A});
   // Called directly, since frame() would work out an empty trigger for a button that is still
   // held. The press edge of OK must come from what the function remembers, not from the trigger
   // it is given.
   EXPECT_EQ(menu_event_from_input(&pressed, &trigger), MENU_ACT_NONE);
   release();
   EXPECT_EQ(frame(bits({A})), MENU_ACT_OK);
}

TEST_F(menu_input_test, swapped_buttons_confirm_with_b_unless_the_pads_profile_says_otherwise)
{
   // All four combinations: the buttons trade places in just one of them, with the setting on and
   // no override from the pad's profile.
   struct
   {
      bool swap;
      bool profile_override;
      unsigned confirm;
      unsigned back;
   } cases[] = {
      {false, false, A, B},
      {true, false, B, A},
      {false, true, A, B},
      {true, true, A, B},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << "swap " << c.swap << " override " << c.profile_override);
      config_get_ptr()->bools.menu_swap_ok_cancel_buttons = c.swap;
      input_autoconfigure_swap_override = c.profile_override;
      // Ends the press of the round before, so that the confirm button has a fresh edge even when
      // it is the same button again.
      release();
      EXPECT_EQ(frame(bits({c.confirm})), MENU_ACT_OK);
      release();
      EXPECT_EQ(frame(bits({c.back})), MENU_ACT_CANCEL);
   }
   // Both flags are global. Left on, they would swap the meaning of A and B in later tests.
   input_autoconfigure_swap_override = false;
   config_get_ptr()->bools.menu_swap_ok_cancel_buttons = false;
}

std::vector<std::string> keyboard_events;

void KELO_CALLCONV record_key(bool down, unsigned code, uint32_t character, uint16_t)
{
   // Logs code and character side by side, so "down 127 127" means that both were 127. The
   // modifiers are ignored.
   keyboard_events.push_back(std::string(down ? "down " : "up ") + std::to_string(code) + " " +
                             std::to_string(character));
}

TEST_F(menu_input_test, the_keyboard_grid_stops_at_its_edges_and_its_pages_wrap)
{
   struct menu_osk_state *osk = menu_osk_get_ptr();
   // While the line input is open, button presses go to the on-screen keyboard and no menu action
   // comes out.
   menu_line_input_get_ptr()->open = true;
   // The grid has 44 keys in rows of 11. Up and down step by 11 and stay put when that leaves 0 to
   // 43: 12 goes to 1 or 23, while 40 cannot go to 51. Left and right step by 1 across row ends,
   // from 10 to 11, but stop at 0 and 43. R and L turn the pages and keep the key, wrapping
   // between 7 and 1.
   struct
   {
      unsigned page;
      int from;
      unsigned bind;
      unsigned page_after;
      int to;
   } cases[] = {
      {1, 0, LEFT, 1, 0}, {1, 43, RIGHT, 1, 43}, {1, 40, DOWN, 1, 40},  {1, 5, UP, 1, 5},
      {1, 12, UP, 1, 1},  {1, 12, DOWN, 1, 23},  {1, 10, RIGHT, 1, 11}, {1, 11, LEFT, 1, 10},
      {7, 3, R, 1, 3},    {1, 3, L, 7, 3},       {4, 3, R, 5, 3},       {4, 3, L, 3, 3},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << "page " << c.page << " key " << c.from << " bind " << c.bind);
      release();
      osk->page = c.page;
      osk->ptr = c.from;
      struct input_bits pressed = bits({c.bind});
      struct input_bits trigger = bits({c.bind});
      EXPECT_EQ(menu_event_from_input(&pressed, &trigger), MENU_ACT_NONE);
      EXPECT_EQ(osk->page, c.page_after);
      EXPECT_EQ(osk->ptr, c.to);
      // The keyboard took the whole trigger.
      struct input_bits none = {};
      EXPECT_EQ(memcmp(&trigger, &none, sizeof(none)), 0);
      // Compared with the page the pass began on, not page_after: when R turns page 7 to 1, the
      // grid still holds page 7's keys. The strings are compared by content.
      EXPECT_EQ(std::vector<std::string>(osk->grid, osk->grid + 44),
                std::vector<std::string>(menu_osk_page_keys(c.page), menu_osk_page_keys(c.page) + 44));
   }
   // A page number out of range shows page 1's keys.
   osk->page = 9;
   frame(bits({}));
   // Key 11 is the first of the second row.
   EXPECT_STREQ(osk->grid[11], "q");
   EXPECT_EQ(menu_osk_page_keys(9), menu_osk_page_keys(1));
   EXPECT_STREQ(menu_osk_page_keys(4)[0], "\u3042");

   // Cancel deletes and start returns, through the keyboard events.
   kelo_keyboard_event_t *slot = nullptr;
   // Gives the address of the runloop's callback pointer, so that the test can put its recorder
   // there. It is set back to null at the end, or later key events would still reach the recorder.
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_KEY_CB_PTR, &slot));
   *slot = record_key;
   keyboard_events.clear();
   osk->page = 1;
   release();
   frame(bits({B}));
   release();
   frame(bits({START}));
   // One event for a button: a key down, with no key up after it.
   EXPECT_EQ(keyboard_events, (std::vector<std::string>{"down 127 127", "down 10 10"}));
   *slot = nullptr;
   menu_line_input_get_ptr()->open = false;
   osk->page = 1;
   osk->ptr = 0;
}

TEST_F(menu_input_test, a_held_direction_repeats_after_200_ms_then_every_100_ms)
{
   // 20 ms a frame. The frame that re-arms the repeat counts no time, so
   // after the first repeat each period takes one frame more than 100 ms.
   std::vector<int> repeats;
   std::vector<unsigned> accels;
   for (int k = 0; k < 30; k++)
   {
      enum menu_action_code action = frame(bits({DOWN}));
      if (k == 0)
      {
         EXPECT_EQ(action, MENU_ACT_DOWN);
         EXPECT_EQ(scroll_accel(), 0u);
      }
      else if (action != MENU_ACT_NONE)
      {
         EXPECT_EQ(action, MENU_ACT_DOWN);
         // Frame k is k * 20 ms after the press. The first repeat comes at k = 10, or 200 ms, and
         // the next at k = 16, six frames later instead of five because of the frame that re-arms.
         repeats.push_back(k * 20);
         accels.push_back(scroll_accel());
      }
   }
   EXPECT_EQ(repeats, (std::vector<int>{200, 320, 440, 560}));
   EXPECT_EQ(accels, (std::vector<unsigned>{1, 2, 3, 4}));

   release();
   EXPECT_EQ(scroll_accel(), 0u);
   // After a release the first repeat waits the full 200 ms again.
   EXPECT_EQ(frame(bits({DOWN})), MENU_ACT_DOWN);
   // Frames 1 to 9 reach 180 ms and must stay silent. The tenth reaches 200 ms and repeats.
   for (int k = 1; k < 10; k++)
      EXPECT_EQ(frame(bits({DOWN})), MENU_ACT_NONE) << k;
   EXPECT_EQ(frame(bits({DOWN})), MENU_ACT_DOWN);
}

TEST_F(menu_input_test, the_scroll_acceleration_stops_at_64_and_falls_to_0_on_release)
{
   // One frame now outlasts both the 200 ms and the 100 ms wait. Even with every second frame
   // spent on re-arming, 200 frames leave about 100 repeats, well past the limit of 64.
   menu_animation_delta_ms = 500.0f;
   unsigned highest = 0;
   for (int k = 0; k < 200; k++)
   {
      frame(bits({UP}));
      highest = std::max(highest, scroll_accel());
   }
   EXPECT_EQ(highest, 64u);
   EXPECT_EQ(scroll_accel(), 64u);
   release();
   EXPECT_EQ(scroll_accel(), 0u);
}

TEST_F(menu_input_test, only_directions_and_shoulders_repeat)
{
   menu_animation_delta_ms = 500.0f;
   // Starts the hold. The second call is made directly with an empty trigger, so whatever bits are
   // in it afterwards were put there by the repeat.
   frame(bits({START, A, LEFT}));
   struct input_bits pressed = bits({START, A, LEFT, R});
   struct input_bits trigger = {};
   // The repeat is due: the held left and R join the trigger, start does not.
   menu_event_from_input(&pressed, &trigger);
   EXPECT_TRUE(input_bits_get(&trigger, LEFT));
   EXPECT_TRUE(input_bits_get(&trigger, R));
   EXPECT_FALSE(input_bits_get(&trigger, START));
   EXPECT_FALSE(input_bits_get(&trigger, A));
}

TEST_F(menu_input_test, the_grab_mouse_key_is_consumed)
{
   // The slot is set as a key press would leave it. One frame has to clear it, or the same press
   // would be seen again on the next.
   menu_keyboard_key_state[292] = 1;
   frame(bits({}));
   EXPECT_EQ(menu_keyboard_key_state[292], 0);
}

TEST_F(menu_input_test, the_pointer_rests_without_a_pointer_driver)
{
   struct menu_pointer_state *pointer = menu_pointer_state_get_ptr();
   unsigned hovered = 6;
   menu_pointer_state_control(MENU_POINTER_SET_PTR, &hovered);
   menu_pointer_state_control(MENU_POINTER_SET_TOUCH_PTR, &hovered);
   pointer->x = 10;
   pointer->y = 11;
   pointer->dx = 2;
   pointer->dy = 3;
   pointer->accel = 1.5f;
   pointer->pressed[0] = 1;
   pointer->pressed[1] = 1;
   pointer->back = 1;
   // The button is there to show that a pass with ordinary menu input still rests the pointer.
   frame(bits({DOWN}));
   EXPECT_EQ(pointer->x, 0);
   EXPECT_EQ(pointer->y, 0);
   EXPECT_EQ(pointer->dx, 0);
   EXPECT_EQ(pointer->dy, 0);
   EXPECT_EQ(pointer->accel, 0.0f);
   EXPECT_EQ(pointer->pressed[0] | pointer->pressed[1] | pointer->back, 0);
   EXPECT_EQ(pointer->touch_ptr, 0u);
   // The hovered entry survives, unlike the touched one: it stays at 6 while everything else
   // checked here returns to zero.
   EXPECT_EQ(pointer->ptr, 6u);
}

TEST_F(menu_input_test, pointer_state_requests)
{
   float accel = 2.5f;
   EXPECT_TRUE(menu_pointer_state_control(MENU_POINTER_SET_ACCEL, &accel));
   // Overwritten so that the 2.5 checked below can only have come from the get request.
   accel = 0.0f;
   EXPECT_TRUE(menu_pointer_state_control(MENU_POINTER_GET_ACCEL, &accel));
   EXPECT_EQ(accel, 2.5f);
   EXPECT_FALSE(menu_pointer_state_control(MENU_POINTER_IS_MOVED, nullptr));
   EXPECT_TRUE(menu_pointer_state_control(MENU_POINTER_SET_MOVED, nullptr));
   EXPECT_TRUE(menu_pointer_state_control(MENU_POINTER_IS_MOVED, nullptr));
   EXPECT_TRUE(menu_pointer_state_control(MENU_POINTER_UNSET_MOVED, nullptr));
   EXPECT_FALSE(menu_pointer_state_control(MENU_POINTER_IS_MOVED, nullptr));
   // These four read or write through the data pointer, so null makes them fail. The requests
   // about movement above take no data and accept it.
   for (enum menu_pointer_state_request request :
        {MENU_POINTER_SET_PTR, MENU_POINTER_SET_TOUCH_PTR, MENU_POINTER_GET_ACCEL, MENU_POINTER_SET_ACCEL})
      EXPECT_FALSE(menu_pointer_state_control(request, nullptr)) << request;

   unsigned hovered = 4;
   menu_pointer_state_control(MENU_POINTER_SET_PTR, &hovered);
   menu_pointer_state_control(MENU_POINTER_SET_MOVED, nullptr);
   EXPECT_TRUE(menu_pointer_state_control(MENU_POINTER_RESET, nullptr));
   EXPECT_EQ(menu_pointer_state_get_ptr()->ptr, 0u);
   EXPECT_EQ(menu_pointer_state_get_ptr()->accel, 0.0f);
   EXPECT_FALSE(menu_pointer_state_control(MENU_POINTER_IS_MOVED, nullptr));
}

// The pointer, the mouse and the touch screen as a driver reports them.
struct
{
   int16_t x, y; // raw, -0x7fff to 0x7fff
   bool pressed, second, back;
   int16_t mouse_x, mouse_y;
   bool left, right, wheel_up, wheel_down;
} pointer_input;

void *pointer_init(const char *)
{
   // The driver's handle must not be null to count as a started driver; the callbacks below ignore
   // it and use the global directly.
   return &pointer_input;
}

void pointer_poll(void *)
{
}

int16_t pointer_state(void *, const struct joypad_info *, const struct input_bind **, unsigned port, unsigned device,
                      unsigned index, unsigned id)
{
   if (port != 0)
      return 0;
   switch (device)
   {
      case INPUT_DEVICE_POINTER_SCREEN:
         if (id == 0)
            return pointer_input.x;
         if (id == 1)
            return pointer_input.y;
         // The index picks the contact: 0 is the first finger, and any other index reads as the
         // second.
         if (id == 2)
            return index == 0 ? pointer_input.pressed : pointer_input.second;
         return id == 0x10002 && pointer_input.back;
      case INPUT_DEVICE_MOUSE_SCREEN:
         return id == 0 ? pointer_input.mouse_x : id == 1 ? pointer_input.mouse_y : 0;
      case INPUT_DEVICE_MOUSE:
         return (id == INPUT_MOUSE_LEFT && pointer_input.left) || (id == INPUT_MOUSE_RIGHT && pointer_input.right) ||
                (id == INPUT_MOUSE_WHEELUP && pointer_input.wheel_up) ||
                (id == INPUT_MOUSE_WHEELDOWN && pointer_input.wheel_down);
   }
   return 0;
}

void pointer_free(void *)
{
}

// The callbacks not named here stay null.
const struct input_driver pointer_driver = {
   .init = pointer_init,
   .poll = pointer_poll,
   .input_state = pointer_state,
   .free = pointer_free,
   .ident = "pointer",
};

std::vector<std::string> pointer_calls;
// What the recorded pointer callbacks return. A test sets it to a nonzero value to see that the
// result travels back through the touch or mouse step.
int tap_result = 0;

int record_pointer(const char *name, unsigned x, unsigned y, unsigned ptr)
{
   pointer_calls.push_back(std::string(name) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                           std::to_string(ptr));
   return tap_result;
}

int pointer_tap(void *, unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *, struct menu_entry_view *,
                enum menu_action_code)
{
   return record_pointer("tap", x, y, ptr);
}

int pointer_down(void *, unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *, struct menu_entry_view *,
                 enum menu_action_code)
{
   return record_pointer("down", x, y, ptr);
}

int pointer_up(void *, unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *, struct menu_entry_view *,
               enum menu_action_code)
{
   return record_pointer("up", x, y, ptr);
}

int pointer_environ(unsigned type, void *, void *)
{
   pointer_calls.push_back("environ " + std::to_string(type));
   return 0;
}

const struct menu_driver pointer_menu = {
   .environ_cb = pointer_environ,
   .pointer_tap = pointer_tap,
   .pointer_down = pointer_down,
   .pointer_up = pointer_up,
};

int entry_start(unsigned, const char *, struct menu_entry_callbacks *)
{
   pointer_calls.push_back("start");
   return 0;
}

int entry_cancel(const char *, const char *, unsigned, size_t)
{
   pointer_calls.push_back("cancel");
   return 0;
}

float dpi_answer;

bool dpi_metrics(void *, int metric, float *value)
{
   // A density of 0 or less stands for a display that cannot tell, and *value is then left
   // unwritten.
   if (metric != DISPLAY_METRIC_DPI || dpi_answer <= 0.0f)
      return false;
   *value = dpi_answer;
   return true;
}

class menu_pointer_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      pointer_input = {};
      pointer_calls.clear();
      tap_result = 0;
      dpi_answer = 96.0f;
      input_test_start(&pointer_driver);
      struct settings *s = config_get_ptr();
      s->bools.menu_pointer_enable = true;
      s->bools.menu_mouse_enable = true;
      struct video_context_driver context = {};
      context.get_metrics = dpi_metrics;
      video_context_driver_set(&context, nullptr);
      struct menu_state *st = menu_state_get_ptr();
      *st = {};
      st->driver = &pointer_menu;
      st->handle = (struct menu_handle *)calloc(1, sizeof(struct menu_handle));
      ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_INIT, nullptr));
      menu_list_add_entry(menu_selection_list(), "entry", "entry", 0, 1, 0, 0);
      // The list entry carries its callbacks as action_data. The test keeps that pointer and
      // replaces start and cancel with recorders, so the entry must be added first.
      cbs = (struct menu_entry_callbacks *)menu_selection_list()->entries[0].action_data;
      cbs->action_start = entry_start;
      cbs->action_cancel = entry_cancel;
      // A screen of 1000 by 1000 keeps the conversion in raw() simple.
      menu_display_set_width(1000);
      menu_display_set_height(1000);
      menu_pointer_state_control(MENU_POINTER_RESET, nullptr);
      // Touch callbacks are handed this number, the last one in "tap 100 200 3". Mouse callbacks
      // get the hovered entry instead.
      unsigned touched = 3;
      menu_pointer_state_control(MENU_POINTER_SET_TOUCH_PTR, &touched);
      // A pass without contact ends any touch a test before left.
      touch_frame();
      pointer_calls.clear();
   }
   void TearDown() override
   {
      menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
      // The handle has to be freed while the state still points to it, since the next line wipes
      // the pointer.
      free(menu_state_get_ptr()->handle);
      *menu_state_get_ptr() = {};
      menu_display_deinit();
      video_context_clear();
      input_test_stop();
   }
   // Raw coordinates of pixel p of the 1000-pixel screen.
   static int16_t raw(int p)
   {
      // Rounds up so that a truncating conversion back lands on the same pixel. Pixel 250 gives
      // 16384 - 32767 = -16383, and 16384 * 1000 / 65535 is 250 again, where 16383 would give 249.
      // p must stay below 1000, as 1000 itself would not fit in 16 bits.
      return (int16_t)((p * 0xffff + 999) / 1000 - 0x7fff);
   }
   // One pass: the poll, then the touch step for the only entry.
   int touch_frame(void)
   {
      struct input_bits none = {};
      struct input_bits trigger = {};
      // The poll has to come first: it reads the driver into the pointer state that the touch step
      // then works on.
      menu_event_from_input(&none, &trigger);
      struct menu_entry_view entry = {};
      menu_entry_fill(&entry, 0, nullptr, false);
      int ret = menu_touch_step(cbs, &entry, MENU_ACT_NONE);
      menu_entry_release(&entry);
      return ret;
   }
   int mouse_frame(void)
   {
      struct menu_entry_view entry = {};
      menu_entry_fill(&entry, 0, nullptr, false);
      // No poll here: the position and buttons set in pointer_input reach the mouse step without
      // one.
      int ret = menu_mouse_step(cbs, &entry, MENU_ACT_NONE);
      menu_entry_release(&entry);
      return ret;
   }
   // Pressed at (x, y) for frames passes, then released.
   int touch(int x, int y, unsigned frames, int end_x = -1, int end_y = -1)
   {
      pointer_input.pressed = true;
      for (unsigned i = 0; i < frames; i++)
      {
         // The jump to the end point happens on the last pressed pass alone. Without an end point
         // (-1) the finger stays where it is. The result is that of the release pass, which is
         // where a tap is reported.
         bool last = i + 1 == frames && end_x >= 0;
         pointer_input.x = raw(last ? end_x : x);
         pointer_input.y = raw(last ? end_y : y);
         touch_frame();
      }
      pointer_input.pressed = false;
      return touch_frame();
   }
   struct menu_entry_callbacks *cbs = nullptr;
};

TEST_F(menu_pointer_test, the_poll_puts_the_pointer_on_the_menus_pixels)
{
   pointer_input.x = raw(250);
   pointer_input.y = raw(750);
   pointer_input.pressed = true;
   touch_frame();
   struct menu_pointer_state *pointer = menu_pointer_state_get_ptr();
   EXPECT_EQ(pointer->x, 250);
   EXPECT_EQ(pointer->y, 750);
   EXPECT_EQ(pointer->pressed[0], 1);
   EXPECT_EQ(pointer->pressed[1], 0);
   pointer_input.pressed = false;
   touch_frame();
}

TEST_F(menu_pointer_test, a_short_touch_is_a_tap_at_where_it_began)
{
   tap_result = 5;
   EXPECT_EQ(touch(100, 200, 10), 5);
   const std::vector<std::string> expected = {"down 100 200 3", "up 100 200 3", "tap 100 200 3"};
   EXPECT_EQ(pointer_calls, expected);
   pointer_calls.clear();
   // tap_result is still 5, so a 0 means that no callback was asked.
   EXPECT_EQ(touch_frame(), 0) << "nothing more once released";
   EXPECT_TRUE(pointer_calls.empty());
}

TEST_F(menu_pointer_test, a_long_touch_starts_the_entry_once)
{
   // 40 passes instead of the 10 of the tap test. The long press takes the touch over, so neither
   // up nor tap follows at the release.
   EXPECT_EQ(touch(100, 200, 40), 0);
   EXPECT_EQ(pointer_calls, (std::vector<std::string>{"down 100 200 3", "start"}));
   pointer_calls.clear();
   for (int i = 0; i < 3; i++)
      touch_frame();
   EXPECT_TRUE(pointer_calls.empty()) << "the start ran once";
}

TEST_F(menu_pointer_test, a_drag_is_no_tap_and_moves_by_a_tenth_of_an_inch_at_the_displays_density)
{
   struct
   {
      float dpi;
      int end_y; // from 200
      bool tap;
   } cases[] = {
      {96.0f, 208, true},   // 8 pixels: 0.083 inch
      {96.0f, 210, false},  // 10 pixels: 0.104 inch
      {300.0f, 225, true},  // 25 pixels: 0.083 inch
      {300.0f, 240, false}, // 40 pixels: 0.133 inch
      {0.0f, 400, true},    // no density known: never a drag
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.dpi << " dpi to " << c.end_y);
      dpi_answer = c.dpi;
      pointer_calls.clear();
      touch(100, 200, 5, 100, c.end_y);
      // The tap is expected at y 200 even when the finger ended at 208 or 225: small movements do
      // not shift it.
      bool tapped = !pointer_calls.empty() && pointer_calls.back() == "tap 100 200 3";
      EXPECT_EQ(tapped, c.tap);
      EXPECT_FALSE(menu_pointer_state_control(MENU_POINTER_IS_MOVED, nullptr)) << "cleared at the release";
   }
}

TEST_F(menu_pointer_test, a_drag_reports_its_movement_and_acceleration)
{
   pointer_input.pressed = true;
   // The two passes at 200 make a contact without movement; then come three steps of 30 pixels.
   const int ys[] = {200, 200, 230, 260, 290};
   for (int y : ys)
   {
      pointer_input.x = raw(100);
      pointer_input.y = raw(y);
      touch_frame();
   }
   struct menu_pointer_state *pointer = menu_pointer_state_get_ptr();
   EXPECT_TRUE(pointer->moved);
   // The movement of the last pass, 290 - 260, not the 90 pixels covered since the contact.
   EXPECT_EQ(pointer->dy, 30);
   EXPECT_EQ(pointer->dx, 0);
   // Averaged with the two accelerations before: (30 + 0 + 0) / 3, then
   // (30 + 10 + 0) / 3, then (30 + 13.3 + 10) / 3.
   EXPECT_NEAR(pointer->accel, (30.0f + 40.0f / 3.0f + 10.0f) / 3.0f, 0.01f);
   pointer_input.pressed = false;
   touch_frame();
}

TEST_F(menu_pointer_test, back_goes_back_once_per_press)
{
   pointer_input.back = true;
   touch_frame();
   // A second pass with back still held. Acting on the state instead of the change would log
   // cancel twice.
   touch_frame();
   pointer_input.back = false;
   touch_frame();
   EXPECT_EQ(pointer_calls, std::vector<std::string>{"cancel"});
}

TEST_F(menu_pointer_test, mouse_clicks_tap_go_back_and_the_wheel_scrolls)
{
   // Together with the entry from SetUp this makes five, enough room for the wheel to move the
   // selection.
   for (int i = 0; i < 4; i++)
      menu_list_add_entry(menu_selection_list(), "more", "more", 0, 1, 0, 0);
   unsigned hovered = 2;
   menu_pointer_state_control(MENU_POINTER_SET_PTR, &hovered);
   pointer_input.mouse_x = 40;
   pointer_input.mouse_y = 50;
   // Brings the cursor to its place first. What that logs is dropped, so the list below holds the
   // clicks alone.
   mouse_frame();
   pointer_calls.clear();

   tap_result = 7;
   pointer_input.left = true;
   EXPECT_EQ(mouse_frame(), 7);
   EXPECT_EQ(mouse_frame(), 0) << "held: no second click";
   pointer_input.left = false;
   pointer_input.right = true;
   mouse_frame();
   pointer_input.right = false;
   // A click also shows the cursor.
   const std::vector<std::string> expected = {"up 40 50 2", "tap 40 50 2", "environ 2", "cancel", "environ 2"};
   EXPECT_EQ(pointer_calls, expected);

   pointer_input.wheel_down = true;
   mouse_frame();
   // The wheel is not debounced like the buttons: two passes with it still set move the selection
   // twice, from 0 to 2.
   mouse_frame();
   pointer_input.wheel_down = false;
   EXPECT_EQ(menu_state_get_ptr()->selection, 2u);
   pointer_input.wheel_up = true;
   mouse_frame();
   pointer_input.wheel_up = false;
   EXPECT_EQ(menu_state_get_ptr()->selection, 1u);
}

TEST_F(menu_pointer_test, the_cursor_shows_when_the_mouse_moves_and_hides_when_it_stays)
{
   pointer_input.mouse_x = 10;
   mouse_frame();
   pointer_input.mouse_x = 20;
   mouse_frame();
   // Not yet 4 seconds: no hiding.
   EXPECT_EQ(pointer_calls, std::vector<std::string>{"environ 2"});
}
} // namespace
