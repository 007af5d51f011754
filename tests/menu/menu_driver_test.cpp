/*
 * Drives menu_driver_control and the functions around it with a recording driver. Each of its
 * slots adds one line to calls, so a test can compare exactly what was called and in which order.
 * The fixture empties the shared menu_state before and after each test, and make_menu fills it
 * straight from the driver's init, without the lists that menu_driver_start would make. Tests that
 * need real rows create them with add_rows. The last test leaves the fixture and extracts a zip
 * bundle in a whole program run.
 */
#include "menu/menu_driver.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "config/configuration.h"
#include "config/configuration_file.h"
#include "content/playlist.h"
#include "gfx/video_front.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "menu/menu_dialog.h"
#include "menu/menu_display.h"
#include "menu/menu_entries.h"
#include "run/paths.h"
#include "runloop.h"
#include "tasks/task_decompress.h"
#include "tests/menu/menu_test_program.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
// What the recording driver's slots were called with, one line a call.
std::vector<std::string> calls;
// Returned by the environ slot. Here 0 means success: the request answers true for 0 and false for
// 1.
int environ_answer = 0;
// Returned by the pointer, bind and on-screen keyboard slots. The request copies it into the
// result field of its data.
int slot_answer = 0;
// Only its address is used, as a handle that is not null and that a request has to overwrite.
int instance_marker;

void record(const std::string &line)
{
   calls.push_back(line);
}

std::string text(const char *s)
{
   return s ? s : "(null)";
}

void rec_list_cache(void *, unsigned type, unsigned action)
{
   record("list_cache " + std::to_string(type) + " " + std::to_string(action));
}

void rec_thumbnail_system(void *, char *s, size_t len)
{
   record("thumbnail_system " + text(s) + " " + std::to_string(len));
}

// The instance goes out through userdata and the handle through the return value, both as heap
// blocks.
struct menu_handle *rec_init(void **userdata, bool threaded)
{
   record(std::string("init ") + (threaded ? "1" : "0"));
   *userdata = malloc(16);
   return (struct menu_handle *)calloc(1, sizeof(struct menu_handle));
}

// Records whether an instance was passed and frees nothing itself.
void rec_free(void *data)
{
   record(data ? "free instance" : "free null");
}

void rec_context_reset(void *, bool threaded)
{
   record(std::string("context_reset ") + (threaded ? "1" : "0"));
}

void rec_context_destroy(void *)
{
   record("context_destroy");
}

bool rec_lists_init(struct menu_handle *menu)
{
   record(menu ? "lists_init handle" : "lists_init null");
   return true;
}

void rec_toggle(void *, bool on)
{
   record(std::string("toggle ") + (on ? "1" : "0"));
}

void rec_frame(void *, struct video_frame_info *)
{
   record("frame");
}

void rec_navigation_clear(void *, bool pending_push)
{
   record(std::string("navigation_clear ") + (pending_push ? "1" : "0"));
}

void rec_navigation_set(void *, bool scroll)
{
   record(std::string("navigation_set ") + (scroll ? "1" : "0"));
}

void rec_navigation_set_last(void *)
{
   record("navigation_set_last");
}

void rec_navigation_increment(void *)
{
   record("navigation_increment");
}

void rec_navigation_decrement(void *)
{
   record("navigation_decrement");
}

void rec_descend(void *, size_t *selection)
{
   record("descend " + std::to_string(*selection));
}

// The selection is read during the call, so the record shows whether it had already moved: a jump
// from 3 to 0 is logged as "ascend 0".
void rec_ascend(void *, size_t *selection)
{
   record("ascend " + std::to_string(*selection));
}

void rec_list_free(struct file_list *, size_t idx, size_t size)
{
   record("list_free " + std::to_string(idx) + " " + std::to_string(size));
}

int rec_bind_init(struct menu_entry_callbacks *, const char *path, const char *label, unsigned type, size_t idx)
{
   record("bind_init " + text(path) + " " + text(label) + " " + std::to_string(type) + " " + std::to_string(idx));
   return slot_answer;
}

int rec_environ(unsigned type, void *, void *)
{
   record("environ " + std::to_string(type));
   return environ_answer;
}

// Shared by the tap, down and up slots, whose records differ only in the leading name. The action
// is written as a number, so MENU_ACT_OK appears as 5.
int rec_pointer(const char *name, unsigned x, unsigned y, unsigned ptr, enum menu_action_code action)
{
   record(std::string(name) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(ptr) + " " +
          std::to_string((int)action));
   return slot_answer;
}

int rec_tap(void *, unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *, struct menu_entry_view *,
            enum menu_action_code action)
{
   return rec_pointer("tap", x, y, ptr, action);
}

int rec_down(void *, unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *, struct menu_entry_view *,
             enum menu_action_code action)
{
   return rec_pointer("down", x, y, ptr, action);
}

int rec_up(void *, unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *, struct menu_entry_view *,
           enum menu_action_code action)
{
   return rec_pointer("up", x, y, ptr, action);
}

int rec_osk(void *, int x, int y, unsigned, unsigned)
{
   record("osk " + std::to_string(x) + " " + std::to_string(y));
   return slot_answer;
}

int rec_thumbnail_path(void *, unsigned i, char pos)
{
   record("thumbnail_path " + std::to_string(i) + " " + std::string(1, pos));
   return 0;
}

void rec_thumbnail_image(void *)
{
   record("thumbnail_image");
}

void rec_savestate_path(void *, unsigned i)
{
   record("savestate_path " + std::to_string(i));
}

void rec_savestate_image(void *)
{
   record("savestate_image");
}

// Starts from an all-null driver and sets fields by name, so their order in menu_driver does not
// matter here. Slots that are left out, such as populate_entries and list_push, stay null.
struct menu_driver recording_driver(void)
{
   struct menu_driver d = {};
   d.frame = rec_frame;
   d.init = rec_init;
   d.free = rec_free;
   d.context_reset = rec_context_reset;
   d.context_destroy = rec_context_destroy;
   d.toggle = rec_toggle;
   d.navigation_clear = rec_navigation_clear;
   d.navigation_decrement = rec_navigation_decrement;
   d.navigation_increment = rec_navigation_increment;
   d.navigation_set = rec_navigation_set;
   d.navigation_set_last = rec_navigation_set_last;
   d.navigation_descend_alphabet = rec_descend;
   d.navigation_ascend_alphabet = rec_ascend;
   d.lists_init = rec_lists_init;
   d.list_free = rec_list_free;
   d.bind_init = rec_bind_init;
   d.ident = "recorder";
   d.environ_cb = rec_environ;
   d.pointer_tap = rec_tap;
   d.update_thumbnail_path = rec_thumbnail_path;
   d.update_thumbnail_image = rec_thumbnail_image;
   d.osk_ptr_at_pos = rec_osk;
   d.update_savestate_thumbnail_path = rec_savestate_path;
   d.update_savestate_thumbnail_image = rec_savestate_image;
   d.pointer_down = rec_down;
   d.pointer_up = rec_up;
   d.list_cache = rec_list_cache;
   d.set_thumbnail_system = rec_thumbnail_system;
   return d;
}

const struct menu_driver recorder = recording_driver();
// A driver without a single slot. It is a different case from having no driver at all, and
// requests have to cope with both.
const struct menu_driver empty_driver = {};

// Does nothing when called. The keyboard test only compares its address.
void KELO_CALLCONV core_keys(bool, unsigned, uint32_t, uint16_t)
{
}

// Gives each test an emptied menu_state and an empty record. Tests that need a driver call
// make_menu or set st->driver themselves before menu_driver_start.
class menu_driver_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      st = menu_state_get_ptr();
      *st = {};
      // The record and the two answers are globals, so values from an earlier test would otherwise
      // carry over.
      calls.clear();
      environ_answer = 0;
      slot_answer = 0;
   }
   void TearDown() override
   {
      // Has to come before the deinit: while the menu owns its data, a deinit only destroys the
      // context and leaves the handle and instance in place.
      menu_driver_control(MENU_REQ_UNSET_OWN_DATA, nullptr);
      menu_driver_control(MENU_REQ_DEINIT, nullptr);
      *st = {};
      runloop_ctl(RUNLOOP_CTL_SYSTEM_INFO_FREE, nullptr);
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // A menu made by the recording driver, without its start-up events.
   void make_menu(void)
   {
      st->driver = &recorder;
      st->handle = recorder.init(&st->userdata, false);
      // Drops the "init 0" line, so that a test's expected calls begin with its own requests.
      calls.clear();
   }
   // Points at the program's one menu_state and does not own it.
   struct menu_state *st = nullptr;
};

// Ties the requests for one flag to the menu_state field they change. A row that names an unset
// request must name an ask request too, because the test asks again after clearing.
struct flag_case
{
   enum menu_driver_request set;
   enum menu_driver_request unset; // MENU_REQ_NONE: no request clears it
   enum menu_driver_request ask;   // MENU_REQ_NONE: no request answers it
   bool menu_state::*flag;
};

TEST_F(menu_driver_test, flag_requests_set_clear_and_answer_their_flag)
{
   const flag_case cases[] = {
      {MENU_REQ_SET_PENDING_QUICK_MENU, MENU_REQ_NONE, MENU_REQ_NONE, &menu_state::pending_quick_menu},
      {MENU_REQ_SET_PENDING_QUIT, MENU_REQ_NONE, MENU_REQ_NONE, &menu_state::pending_quit},
      {MENU_REQ_SET_PENDING_SHUTDOWN, MENU_REQ_NONE, MENU_REQ_NONE, &menu_state::pending_shutdown},
      {MENU_REQ_SET_PREVENT_POPULATE, MENU_REQ_UNSET_PREVENT_POPULATE, MENU_REQ_IS_PREVENT_POPULATE,
       &menu_state::prevent_populate},
      {MENU_REQ_SET_OWN_DATA, MENU_REQ_UNSET_OWN_DATA, MENU_REQ_OWNS_DATA, &menu_state::owns_data},
   };
   for (const flag_case &c : cases)
   {
      SCOPED_TRACE((int)c.set);
      if (c.ask != MENU_REQ_NONE)
      {
         EXPECT_FALSE(menu_driver_control(c.ask, nullptr));
      }
      EXPECT_TRUE(menu_driver_control(c.set, nullptr));
      // The field is read directly as well, since three of the flags have no request that reports
      // them.
      EXPECT_TRUE(st->*c.flag);
      if (c.ask != MENU_REQ_NONE)
      {
         EXPECT_TRUE(menu_driver_control(c.ask, nullptr));
      }
      if (c.unset != MENU_REQ_NONE)
      {
         EXPECT_TRUE(menu_driver_control(c.unset, nullptr));
         EXPECT_FALSE(st->*c.flag);
         EXPECT_FALSE(menu_driver_control(c.ask, nullptr));
      }
   }
}

TEST_F(menu_driver_test, request_codes_are_fixed_and_unknown_codes_answer_true_without_effect)
{
   EXPECT_EQ(MENU_REQ_SET_PENDING_QUICK_MENU, 1);
   EXPECT_EQ(MENU_REQ_DEINIT, 4);
   EXPECT_EQ(MENU_REQ_SHOW, 9);
   EXPECT_EQ(MENU_REQ_HIDE, 10);
   EXPECT_EQ(MENU_REQ_FIND_DRIVER, 14);
   EXPECT_EQ(MENU_REQ_GET_HANDLE, 17);
   EXPECT_EQ(MENU_REQ_BIND_INIT, 22);
   EXPECT_EQ(MENU_REQ_NAV_CLEAR, 27);
   EXPECT_EQ(MENU_REQ_NAV_NEXT_LETTER, 32);
   EXPECT_EQ(MENU_REQ_GET_SCROLL_ACCEL, 36);

   make_menu();
   struct menu_state before = *st;
   // 37 is the number right after the highest code checked above, MENU_REQ_GET_SCROLL_ACCEL with
   // 36.
   for (int code : {0, 37, 1000})
      EXPECT_TRUE(menu_driver_control((enum menu_driver_request)code, nullptr)) << code;
   // Comparing the whole structure catches a change in a field that no check here names.
   EXPECT_EQ(memcmp(&before, st, sizeof(before)), 0);
   EXPECT_TRUE(calls.empty());
}

TEST_F(menu_driver_test, get_handle_needs_data_and_answers_null_without_a_menu)
{
   EXPECT_FALSE(menu_driver_control(MENU_REQ_GET_HANDLE, nullptr));
   // Begins with an address that is not null, so the null found afterwards must have been written
   // by the request.
   struct menu_handle *handle = (struct menu_handle *)&instance_marker;
   EXPECT_TRUE(menu_driver_control(MENU_REQ_GET_HANDLE, &handle));
   EXPECT_EQ(handle, nullptr);
   make_menu();
   EXPECT_TRUE(menu_driver_control(MENU_REQ_GET_HANDLE, &handle));
   EXPECT_EQ(handle, st->handle);
}

TEST_F(menu_driver_test, forwarding_requests_call_the_slot_and_keep_its_result)
{
   make_menu();
   // The thumbnail and savestate requests take no data. They use the current selection, which is
   // why 3 turns up in "thumbnail_path 3 L" and "savestate_path 3".
   st->selection = 3;
   slot_answer = 7;

   // The result starts at -5, a value no slot returns, so a result that was not written would be
   // noticed.
   struct menu_pointer_request point = {11, 12, 4, MENU_ACT_OK, -5, nullptr, nullptr};
   EXPECT_TRUE(menu_driver_control(MENU_REQ_POINTER_TAP, &point));
   EXPECT_EQ(point.result, 7);
   EXPECT_TRUE(menu_driver_control(MENU_REQ_POINTER_DOWN, &point));
   EXPECT_TRUE(menu_driver_control(MENU_REQ_POINTER_UP, &point));
   EXPECT_TRUE(menu_driver_control(MENU_REQ_OSK_PTR_AT_POS, &point));
   EXPECT_EQ(point.result, 7);

   // The record for this is "bind_init path label 9 2": type 9 and index 2 reach the slot, while
   // 1234 is not passed on.
   struct menu_bind_request bind = {"path", "label", 9, 1234, 2, -5, nullptr};
   EXPECT_TRUE(menu_driver_control(MENU_REQ_BIND_INIT, &bind));
   EXPECT_EQ(bind.result, 7);

   struct menu_environment_request env = {2, nullptr};
   EXPECT_TRUE(menu_driver_control(MENU_REQ_ENVIRONMENT, &env));
   // Turns the slot's answer into a failure. The slot is still called, so "environ 2" appears
   // twice in the record.
   environ_answer = 1;
   EXPECT_FALSE(menu_driver_control(MENU_REQ_ENVIRONMENT, &env));

   // This one request calls its slot twice, first for position L and then for R.
   EXPECT_TRUE(menu_driver_control(MENU_REQ_UPDATE_THUMBNAIL_PATH, nullptr));
   EXPECT_TRUE(menu_driver_control(MENU_REQ_UPDATE_THUMBNAIL_IMAGE, nullptr));
   EXPECT_TRUE(menu_driver_control(MENU_REQ_UPDATE_SAVESTATE_THUMBNAIL_PATH, nullptr));
   EXPECT_TRUE(menu_driver_control(MENU_REQ_UPDATE_SAVESTATE_THUMBNAIL_IMAGE, nullptr));

   const std::vector<std::string> expected = {
      "tap 11 12 4 5",    "down 11 12 4 5",  "up 11 12 4 5",       "osk 11 12",          "bind_init path label 9 2",
      "environ 2",        "environ 2",       "thumbnail_path 3 L", "thumbnail_path 3 R", "thumbnail_image",
      "savestate_path 3", "savestate_image",
   };
   EXPECT_EQ(calls, expected);
}

TEST_F(menu_driver_test, forwarding_requests_without_the_slot_answer_false_and_zero_the_result)
{
   // The first round has no driver at all, the second a driver with null slots. Both must give the
   // same answers.
   for (const struct menu_driver *driver : {(const struct menu_driver *)nullptr, &empty_driver})
   {
      st->driver = driver;
      struct menu_pointer_request point = {1, 2, 3, MENU_ACT_OK, -5, nullptr, nullptr};
      for (enum menu_driver_request request :
           {MENU_REQ_POINTER_TAP, MENU_REQ_POINTER_DOWN, MENU_REQ_POINTER_UP, MENU_REQ_OSK_PTR_AT_POS})
      {
         // The previous request left 0 here, so the value is spoiled again before each one.
         point.result = -5;
         EXPECT_FALSE(menu_driver_control(request, &point)) << request;
         EXPECT_EQ(point.result, 0);
      }
      struct menu_bind_request bind = {"p", "l", 0, 0, 0, -5, nullptr};
      EXPECT_FALSE(menu_driver_control(MENU_REQ_BIND_INIT, &bind));
      EXPECT_EQ(bind.result, 0);
      struct menu_environment_request env = {1, nullptr};
      EXPECT_FALSE(menu_driver_control(MENU_REQ_ENVIRONMENT, &env));
      for (enum menu_driver_request request :
           {MENU_REQ_UPDATE_THUMBNAIL_PATH, MENU_REQ_UPDATE_THUMBNAIL_IMAGE, MENU_REQ_UPDATE_SAVESTATE_THUMBNAIL_PATH,
            MENU_REQ_UPDATE_SAVESTATE_THUMBNAIL_IMAGE})
         EXPECT_FALSE(menu_driver_control(request, nullptr)) << request;
   }
   // These requests read or write through their data pointer. Null has to be refused with false
   // before anything is touched.
   for (enum menu_driver_request request :
        {MENU_REQ_LIST_FREE, MENU_REQ_ENVIRONMENT, MENU_REQ_POINTER_TAP, MENU_REQ_OSK_PTR_AT_POS, MENU_REQ_BIND_INIT,
         MENU_REQ_NAV_INCREMENT, MENU_REQ_NAV_DECREMENT, MENU_REQ_ADD_SCROLL_INDEX, MENU_REQ_SET_SCROLL_ACCEL,
         MENU_REQ_GET_SCROLL_ACCEL})
      EXPECT_FALSE(menu_driver_control(request, nullptr)) << request;
}

TEST_F(menu_driver_test, list_free_frees_the_rows_data_after_the_slot)
{
   make_menu();
   struct file_list list = {};
   // file_list_grow makes the room that the following file_list_put_entry fills, so the two are
   // called in pairs, once for each row.
   ASSERT_TRUE(file_list_grow(&list));
   file_list_put_entry(&list, 0, "a", "a", 1, 0, 0);
   ASSERT_TRUE(file_list_grow(&list));
   file_list_put_entry(&list, 1, "b", "b", 1, 0, 1);
   // Blocks from malloc, because the request frees them and sets both pointers to null.
   list.entries[1].user_data = malloc(8);
   list.entries[1].action_data = malloc(8);

   // Row 1 of a list of 2. The slot receives both numbers, as "list_free 1 2" shows.
   struct menu_list_context context = {&list, 1, 2, 0, 0};
   EXPECT_TRUE(menu_driver_control(MENU_REQ_LIST_FREE, &context));
   EXPECT_EQ(list.entries[1].user_data, nullptr);
   EXPECT_EQ(list.entries[1].action_data, nullptr);
   // Index 2 is one past the last row. The request answers false and does not reach the slot,
   // which is why only one call is recorded.
   context.idx = 2;
   EXPECT_FALSE(menu_driver_control(MENU_REQ_LIST_FREE, &context));
   EXPECT_EQ(calls, std::vector<std::string>{"list_free 1 2"});
   file_list_empty(&list);
   free(list.entries);
}

TEST_F(menu_driver_test, navigation_on_an_empty_list_never_leaves_entry_0)
{
   make_menu();
   struct settings *s = config_get_ptr();
   unsigned step = 4;
   for (bool wrap : {false, true})
   {
      SCOPED_TRACE(wrap);
      s->bools.menu_navigation_wraparound_enable = wrap;
      st->selection = 0;
      EXPECT_TRUE(menu_driver_control(MENU_REQ_NAV_INCREMENT, &step));
      EXPECT_EQ(st->selection, 0u);
      // The answer depends on the setting: without wrap-around there is nothing before entry 0 and
      // the request fails, with it the step counts as done even on an empty list.
      EXPECT_EQ(menu_driver_control(MENU_REQ_NAV_DECREMENT, &step), wrap);
      EXPECT_EQ(st->selection, 0u);
      EXPECT_TRUE(menu_driver_control(MENU_REQ_NAV_SET_LAST, nullptr));
      EXPECT_EQ(st->selection, 0u);
   }
   // Only the increment with wrap-around clears (and so tells the driver).
   const std::vector<std::string> expected = {
      "navigation_increment", "navigation_set_last", "navigation_set 1",     "navigation_clear 0",
      "navigation_increment", "navigation_set 1",    "navigation_decrement", "navigation_set_last",
   };
   EXPECT_EQ(calls, expected);
}

TEST_F(menu_driver_test, nav_clear_resets_the_selection_and_tells_the_driver_the_pending_push)
{
   make_menu();
   st->selection = 5;
   // Without data only the selection is reset and reported through navigation_set. The
   // navigation_clear slot is called only for the second request, which says whether a push is
   // pending.
   EXPECT_TRUE(menu_driver_control(MENU_REQ_NAV_CLEAR, nullptr));
   EXPECT_EQ(st->selection, 0u);
   bool pending_push = true;
   EXPECT_TRUE(menu_driver_control(MENU_REQ_NAV_CLEAR, &pending_push));
   const std::vector<std::string> expected = {"navigation_set 1", "navigation_set 1", "navigation_clear 1"};
   EXPECT_EQ(calls, expected);
}

TEST_F(menu_driver_test, scroll_indices_count_stops_at_56_and_acceleration_is_stored)
{
   // Adds the values 0 to 59. The first 56 are counted; each later one still answers true but is
   // written to slot 56 without raising the count. Slot 55 therefore keeps 55, and slot 56 ends
   // with the last value, 59. The array needs that extra slot.
   for (size_t i = 0; i < 60; i++)
      EXPECT_TRUE(menu_driver_control(MENU_REQ_ADD_SCROLL_INDEX, &i));
   EXPECT_EQ(st->scroll_index_count, 56u);
   EXPECT_EQ(st->scroll_indices[55], 55u);
   EXPECT_EQ(st->scroll_indices[56], 59u);
   EXPECT_TRUE(menu_driver_control(MENU_REQ_CLEAR_SCROLL_INDICES, nullptr));
   EXPECT_EQ(st->scroll_index_count, 0u);

   unsigned accel = 17;
   EXPECT_TRUE(menu_driver_control(MENU_REQ_SET_SCROLL_ACCEL, &accel));
   // Changed between the two requests, so that 17 can only come from the stored value.
   accel = 0;
   EXPECT_TRUE(menu_driver_control(MENU_REQ_GET_SCROLL_ACCEL, &accel));
   EXPECT_EQ(accel, 17u);
}

TEST_F(menu_driver_test, letter_jumps_use_the_scroll_indices)
{
   make_menu();
   // With no scroll indices there is nowhere to jump, so both directions answer false.
   EXPECT_FALSE(menu_driver_control(MENU_REQ_NAV_PREV_LETTER, nullptr));
   EXPECT_FALSE(menu_driver_control(MENU_REQ_NAV_NEXT_LETTER, nullptr));
   for (size_t index : {0, 3, 7, 9})
      menu_driver_control(MENU_REQ_ADD_SCROLL_INDEX, &index);

   // With the indices 0, 3, 7 and 9, a jump back from 8 lands on 7 and one from 3, itself an
   // index, goes on to 0. Only entry 0 has nothing before it and answers false.
   struct
   {
      size_t from;
      bool answer;
      size_t to;
   } prev[] = {{0, false, 0}, {2, true, 0}, {3, true, 0}, {8, true, 7}, {9, true, 7}};
   for (const auto &c : prev)
   {
      st->selection = c.from;
      EXPECT_EQ(menu_driver_control(MENU_REQ_NAV_PREV_LETTER, nullptr), c.answer) << c.from;
      EXPECT_EQ(st->selection, c.to) << c.from;
   }
   // Without a selection list every forward jump lands on entry 0.
   st->selection = 3;
   EXPECT_TRUE(menu_driver_control(MENU_REQ_NAV_NEXT_LETTER, nullptr));
   EXPECT_EQ(st->selection, 0u);
   EXPECT_EQ(calls.back(), "ascend 0");
}

TEST_F(menu_driver_test, deinit_while_owning_data_only_destroys_the_context)
{
   make_menu();
   struct menu_handle *handle = st->handle;
   // This flag keeps the handle and the instance alive through a deinit. TearDown clears it and
   // deinits again, which then releases them.
   menu_driver_control(MENU_REQ_SET_OWN_DATA, nullptr);
   EXPECT_TRUE(menu_driver_control(MENU_REQ_DEINIT, nullptr));
   EXPECT_EQ(calls, std::vector<std::string>{"context_destroy"});
   EXPECT_EQ(st->handle, handle);
   EXPECT_NE(st->userdata, nullptr);
}

TEST_F(menu_driver_test, deinit_frees_the_menu_and_resets_navigation)
{
   make_menu();
   st->handle->listing = (char *)malloc(10);
   st->selection = 4;
   st->scroll_accel = 9;
   st->msg_force = true;
   size_t index = 3;
   menu_driver_control(MENU_REQ_ADD_SCROLL_INDEX, &index);
   // The pointer state is kept apart from menu_state, so the deinit has to reset it separately.
   unsigned hovered = 5;
   menu_pointer_state_control(MENU_POINTER_SET_PTR, &hovered);
   menu_pointer_state_control(MENU_POINTER_SET_MOVED, nullptr);

   EXPECT_TRUE(menu_driver_control(MENU_REQ_DEINIT, nullptr));
   // The context is destroyed while the instance still exists, then the instance is passed to the
   // driver's free slot.
   const std::vector<std::string> expected = {"context_destroy", "free instance"};
   EXPECT_EQ(calls, expected);
   EXPECT_EQ(st->handle, nullptr);
   EXPECT_EQ(st->userdata, nullptr);
   EXPECT_EQ(st->selection, 0u);
   EXPECT_EQ(st->scroll_accel, 0u);
   EXPECT_EQ(st->scroll_index_count, 0u);
   // The stored value 3 is erased too, not just the count.
   EXPECT_EQ(st->scroll_indices[0], 0u);
   EXPECT_FALSE(st->msg_force);
   EXPECT_EQ(menu_pointer_state_get_ptr()->ptr, 0u);
   EXPECT_FALSE(menu_pointer_state_control(MENU_POINTER_IS_MOVED, nullptr));

   // A second deinit has nothing left to free.
   calls.clear();
   // The driver is still set, so its context_destroy slot is called again. Its free slot is not,
   // because userdata is already null.
   EXPECT_TRUE(menu_driver_control(MENU_REQ_DEINIT, nullptr));
   EXPECT_EQ(calls, std::vector<std::string>{"context_destroy"});
}

TEST_F(menu_driver_test, start_makes_the_menu_once_and_resets_the_context_each_time)
{
   st->driver = &recorder;
   EXPECT_TRUE(menu_driver_start(true));
   ASSERT_NE(st->handle, nullptr);
   EXPECT_NE(st->userdata, nullptr);
   // The start writes the name of the driver in use back to the settings.
   EXPECT_STREQ(config_get_ptr()->arrays.menu_driver, "recorder");
   // The handle exists by now, so init and lists_init are skipped and only the context is reset,
   // this time with the new threaded value.
   EXPECT_TRUE(menu_driver_start(false));
   const std::vector<std::string> expected = {"init 1", "lists_init handle", "context_reset 1", "context_reset 0"};
   EXPECT_EQ(calls, expected);
}

// A driver that appends its background mesh at init, as xmb does.
struct menu_handle *mesh_init(void **userdata, bool)
{
   // Four corners of two floats each, which is why the mesh below has 4 vertices.
   static const float vertex[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
   struct video_coords mesh = {};
   mesh.vertex = vertex;
   mesh.vertices = 4;
   video_coord_array_append(menu_display_coords_array(), &mesh, 4);
   *userdata = calloc(1, 16);
   return (struct menu_handle *)calloc(1, sizeof(struct menu_handle));
}

TEST_F(menu_driver_test, the_mesh_a_driver_makes_at_init_outlives_the_start)
{
   struct menu_driver mesh_driver = {};
   mesh_driver.init = mesh_init;
   mesh_driver.ident = "mesh";
   st->driver = &mesh_driver;
   // A mesh left over from an earlier menu is not kept.
   struct video_coords stale = {};
   static const float old_vertex[2] = {5, 5};
   stale.vertex = old_vertex;
   stale.vertices = 1;
   video_coord_array_append(menu_display_coords_array(), &stale, 1);
   menu_driver_start(false);
   // Four vertices, not five: the stale one was dropped before init ran. Clearing the array after
   // init would have removed the driver's mesh as well.
   EXPECT_EQ(menu_display_coords_array()->coords.vertices, 4u);
   EXPECT_EQ(menu_display_coords_array()->coords.vertex[0], -1.0f);
   // mesh_driver is a local variable. The menu has to be taken down and the state emptied before
   // it goes out of scope, or TearDown would call through a dangling pointer.
   menu_driver_control(MENU_REQ_DEINIT, nullptr);
   *st = {};
}

TEST_F(menu_driver_test, the_null_driver_makes_a_zeroed_handle_but_does_not_start)
{
   strcpy(config_get_ptr()->arrays.menu_driver, "null");
   EXPECT_TRUE(menu_driver_control(MENU_REQ_FIND_DRIVER, nullptr));
   EXPECT_EQ(st->driver, &menu_driver_null);
   // The answer is false although a handle was made, so a caller cannot take false to mean that
   // there is no handle.
   EXPECT_FALSE(menu_driver_start(false));
   ASSERT_NE(st->handle, nullptr);
   EXPECT_EQ(st->handle->state, 0u);
   EXPECT_EQ(st->handle->menu_state_msg[0], '\0');
   EXPECT_EQ(st->handle->listing, nullptr);
   EXPECT_EQ(menu_driver_null.iterate(st->handle, st->userdata, MENU_ACT_NONE), 1);
   // The default driver stands first, "null" last.
   EXPECT_STREQ(menu_drivers[0]->ident, "xmb");
   EXPECT_STREQ(menu_drivers[1]->ident, "kgui");
   EXPECT_STREQ(menu_drivers[2]->ident, "glui");
   EXPECT_EQ(menu_drivers[3], &menu_driver_null);
   // A null pointer ends the table.
   EXPECT_EQ(menu_drivers[4], nullptr);
}

TEST_F(menu_driver_test, showing_swaps_the_core_keyboard_callback_and_hiding_restores_it)
{
   make_menu();
   // Both are pointers to the runloop's callback variables, not copies, so later reads through
   // them see what showing and hiding the menu changed.
   kelo_keyboard_event_t *core_slot = nullptr;
   kelo_keyboard_event_t *saved_slot = nullptr;
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_KEY_CB_PTR, &core_slot));
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_FRONTEND_KEY_CB_PTR, &saved_slot));
   *core_slot = core_keys;
   *saved_slot = core_keys;

   EXPECT_TRUE(menu_driver_control(MENU_REQ_SHOW, nullptr));
   EXPECT_TRUE(st->alive);
   EXPECT_TRUE(menu_driver_is_alive());
   EXPECT_TRUE(menu_driver_control(MENU_REQ_IS_SHOWN, nullptr));
   // While the menu is shown, the core's slot holds the menu's own key handler, and the core's
   // callback waits in the saved slot.
   EXPECT_EQ(*core_slot, menu_key_event);
   EXPECT_EQ(*saved_slot, core_keys);
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));

   // Shown again, the saved callback stays the core's.
   menu_set_visible(true);
   EXPECT_EQ(*saved_slot, core_keys);

   EXPECT_TRUE(menu_driver_control(MENU_REQ_HIDE, nullptr));
   EXPECT_FALSE(st->alive);
   EXPECT_FALSE(menu_driver_control(MENU_REQ_IS_SHOWN, nullptr));
   EXPECT_EQ(*core_slot, core_keys);
   // The driver's toggle slot is called for each show, even when the menu was already visible.
   const std::vector<std::string> expected = {"toggle 1", "toggle 1", "toggle 0"};
   EXPECT_EQ(calls, expected);
}

TEST_F(menu_driver_test, the_frame_is_drawn_only_while_the_menu_is_shown)
{
   make_menu();
   menu_draw_frame(nullptr);
   menu_set_visible(true);
   menu_draw_frame(nullptr);
   menu_set_visible(false);
   menu_draw_frame(nullptr);
   // Of the three draws, only the one between showing and hiding reaches the frame slot.
   EXPECT_EQ(std::count(calls.begin(), calls.end(), "frame"), 1);
}

// The video thread draws the menu under its lock; while the main thread
// holds it (changing lists, or waiting for that very thread), the frame
// goes without the menu instead of waiting.
TEST_F(menu_driver_test, a_frame_on_another_thread_draws_nothing_while_the_lock_is_held)
{
   make_menu();
   menu_set_visible(true);
   // Draws from a new thread and waits for it to end, so the record is not touched by two threads
   // at once.
   auto draw_elsewhere = []() {
      std::thread video([]() { menu_draw_frame(nullptr); });
      video.join();
   };
   menu_driver_lock();
   // The same thread may take the lock again. It is released only after as many unlocks, so the
   // draw after the first unlock is still turned away.
   menu_driver_lock();
   draw_elsewhere();
   menu_driver_unlock();
   draw_elsewhere();
   EXPECT_EQ(std::count(calls.begin(), calls.end(), "frame"), 0);
   menu_draw_frame(nullptr);
   EXPECT_EQ(std::count(calls.begin(), calls.end(), "frame"), 1) << "the holder itself draws";
   menu_driver_unlock();
   draw_elsewhere();
   EXPECT_EQ(std::count(calls.begin(), calls.end(), "frame"), 2);
}

TEST_F(menu_driver_test, the_reset_clears_driver_instance_and_flags)
{
   make_menu();
   // Kept because the reset only forgets the instance and does not free it. The test frees it at
   // the end.
   void *instance = st->userdata;
   for (enum menu_driver_request request :
        {MENU_REQ_SET_PENDING_QUICK_MENU, MENU_REQ_SET_PENDING_QUIT, MENU_REQ_SET_PENDING_SHUTDOWN,
         MENU_REQ_SET_PREVENT_POPULATE, MENU_REQ_SET_OWN_DATA})
      menu_driver_control(request, nullptr);
   // Set directly instead of through MENU_REQ_SHOW, which would also swap the keyboard callbacks.
   st->alive = true;
   menu_driver_reset();
   EXPECT_EQ(st->driver, nullptr);
   EXPECT_EQ(st->userdata, nullptr);
   EXPECT_FALSE(st->pending_quick_menu || st->pending_quit || st->pending_shutdown || st->prevent_populate ||
                st->owns_data || st->alive);
   free(instance);
}

TEST_F(menu_driver_test, key_events_keep_the_current_and_previous_state_of_each_key)
{
   // The table is global and is not part of menu_state, so the fixture does not empty it.
   memset(menu_keyboard_key_state, 0, sizeof(menu_keyboard_key_state));
   struct
   {
      bool down;
      unsigned code;
      // Bit 0 says the key is down now and bit 1 that it was down before. A first press gives 1, a
      // repeated one 3 and the release 2. Code 0 stands for a pass without a key: it moves the
      // state on by one step, from 1 to 2 and then to 0.
      uint8_t f1_after;
   } steps[] = {
      {true, 282, 1},                  // newly down
      {false, 0, 2},                   // a pass: the press ages
      {false, 0, 0},                   // and is forgotten
      {true, 282, 1},  {true, 282, 3}, // still down
      {false, 282, 2},                 // released, was down
      {true, 283, 2},                  // another key leaves it alone
      {true, 324, 2},                  // past the table: ignored
   };
   for (const auto &step : steps)
   {
      menu_key_event(step.down, step.code, 0, 0);
      EXPECT_EQ(menu_keyboard_key_state[282], step.f1_after) << step.code;
   }
   // Still 1 after the event with code 324, so a code past the table does not age the other keys.
   EXPECT_EQ(menu_keyboard_key_state[283], 1);
}
} // namespace

namespace
{
// Rows in the selection list (the list stack made first).
void add_rows(size_t n)
{
   // The rows need the list stack to exist. Called again without a deinit in between, this would
   // work on the lists of the previous call.
   ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_INIT, nullptr));
   for (size_t i = 0; i < n; i++)
      menu_list_add_entry(menu_selection_list(), "row", "row", 0, 1, 0, 0);
}

TEST_F(menu_driver_test, navigation_steps_stop_or_wrap_at_the_ends)
{
   make_menu();
   // Steps that overshoot do not carry the rest over. From row 3 of 5 by 4, the sum 7 becomes 0
   // with wrap-around, not 2, and stops at 4 without it. Going back 4 from row 2 gives the last
   // row, 4, or 0. The answer is false only when the selection is already at that end and may not
   // wrap.
   struct
   {
      size_t rows;
      size_t from;
      unsigned step;
      bool wrap;
      enum menu_driver_request request;
      size_t to;
      bool answer;
   } cases[] = {
      {5, 0, 1, false, MENU_REQ_NAV_INCREMENT, 1, true}, {5, 4, 1, false, MENU_REQ_NAV_INCREMENT, 4, false},
      {5, 3, 4, false, MENU_REQ_NAV_INCREMENT, 4, true}, {5, 3, 4, true, MENU_REQ_NAV_INCREMENT, 0, true},
      {5, 4, 1, true, MENU_REQ_NAV_INCREMENT, 0, true},  {5, 2, 4, true, MENU_REQ_NAV_DECREMENT, 4, true},
      {5, 2, 4, false, MENU_REQ_NAV_DECREMENT, 0, true}, {5, 0, 1, false, MENU_REQ_NAV_DECREMENT, 0, false},
      {5, 0, 1, true, MENU_REQ_NAV_DECREMENT, 4, true},  {5, 1, 0, false, MENU_REQ_NAV_SET_LAST, 4, true},
      {0, 0, 1, false, MENU_REQ_NAV_INCREMENT, 0, true}, {0, 0, 1, true, MENU_REQ_NAV_INCREMENT, 0, true},
      {0, 0, 4, true, MENU_REQ_NAV_DECREMENT, 0, true},  {0, 0, 0, false, MENU_REQ_NAV_SET_LAST, 0, true},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.from << " by " << c.step << (c.wrap ? " wrap" : "")
                                      << " request " << (int)c.request);
      // Discards the rows of the previous case, so that the list holds exactly c.rows.
      menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
      add_rows(c.rows);
      config_get_ptr()->bools.menu_navigation_wraparound_enable = c.wrap;
      st->selection = c.from;
      // The request takes its step through a pointer, so the constant from the table is copied
      // first.
      unsigned step = c.step;
      EXPECT_EQ(menu_driver_control(c.request, &step), c.answer);
      EXPECT_EQ(st->selection, c.to);
   }
}

TEST_F(menu_driver_test, the_next_letter_is_the_first_index_past_the_selection)
{
   make_menu();
   // Twelve rows make 11 the last valid selection. Unlike the earlier letter test, there is now a
   // list for a forward jump to land in.
   add_rows(12);
   for (size_t index : {0, 3, 7, 9})
      menu_driver_control(MENU_REQ_ADD_SCROLL_INDEX, &index);
   // From 2 the first larger index is 3, and from 8 it is 9. From 9, the last index, there is no
   // larger one and the jump goes to the last row, 11.
   const size_t next[][2] = {{0, 3}, {2, 3}, {3, 7}, {8, 9}, {9, 11}, {10, 10}, {11, 11}};
   for (const auto &c : next)
   {
      st->selection = c[0];
      EXPECT_TRUE(menu_driver_control(MENU_REQ_NAV_NEXT_LETTER, nullptr));
      EXPECT_EQ(st->selection, c[1]) << c[0];
   }
   const size_t prev[][2] = {{2, 0}, {8, 7}, {10, 7}};
   for (const auto &c : prev)
   {
      st->selection = c[0];
      EXPECT_TRUE(menu_driver_control(MENU_REQ_NAV_PREV_LETTER, nullptr));
      EXPECT_EQ(st->selection, c[1]) << c[0];
   }
}

TEST_F(menu_driver_test, an_unknown_driver_is_logged_and_the_first_is_taken)
{
   test_scratch_dir dir;
   strcpy(config_get_ptr()->arrays.menu_driver, "nosuch");
   for (bool verbose : {true, false})
   {
      *log_verbosity_flag() = verbose;
      // Forgets the driver found in the previous round, so that the second round has to search
      // again.
      st->driver = nullptr;
      test_stderr_capture capture(dir.file(verbose ? "verbose.txt" : "quiet.txt"));
      EXPECT_TRUE(menu_driver_control(MENU_REQ_FIND_DRIVER, nullptr));
      // The capture is finished before the checks, so that their own messages do not end up in the
      // file.
      std::string logged = capture.finish();
      EXPECT_EQ(st->driver, menu_drivers[0]);
      // Only the log depends on the verbosity. The fallback to the first driver happens in both
      // rounds.
      EXPECT_EQ(logged, verbose ? "[ERROR] Couldn't find any menu driver named \"nosuch\"\n"
                                  "[INFO] Available menu drivers are:\n"
                                  "[INFO] \txmb\n"
                                  "[INFO] \tkgui\n"
                                  "[INFO] \tglui\n"
                                  "[INFO] \tnull\n"
                                  "[WARN] Going to default to first menu driver...\n"
                                : "");
   }
   *log_verbosity_flag() = false;
   // The names come in table order in a heap string that the caller frees.
   char *idents = menu_driver_idents_joined();
   EXPECT_STREQ(idents, "xmb|kgui|glui|null");
   free(idents);
}

TEST_F(menu_driver_test, the_start_makes_the_lists_shows_the_welcome_once_and_names_the_driver)
{
   struct settings *s = config_get_ptr();
   s->bools.kgui_show_start_screen = true;
   s->modified = false;
   st->driver = &recorder;
   EXPECT_TRUE(menu_driver_start(false));
   EXPECT_TRUE(menu_help_is_pending());
   EXPECT_EQ(menu_help_kind_get(), MENU_HELP_WELCOME);
   // The start turns the setting off so that the welcome appears once, and marks the settings as
   // modified so that the change gets saved.
   EXPECT_FALSE(s->bools.kgui_show_start_screen);
   EXPECT_TRUE(s->modified);
   EXPECT_STREQ(s->arrays.menu_driver, "recorder");
   // The recorder's lists_init makes no lists, so both of these were made by menu_driver_start
   // itself.
   ASSERT_NE(menu_stack_list(), nullptr);
   ASSERT_NE(menu_selection_list(), nullptr);
   struct setting_record *settings = nullptr;
   menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &settings);
   EXPECT_NE(settings, nullptr);
   const std::vector<std::string> expected = {"init 0", "lists_init handle", "context_reset 0"};
   EXPECT_EQ(calls, expected);
}

TEST_F(menu_driver_test, a_bundle_that_cannot_be_extracted_leaves_no_dialog_waiting)
{
   test_scratch_dir dir;
   struct settings *s = config_get_ptr();
   s->bools.bundle_assets_extract_enable = true;
   strcpy(s->arrays.bundle_assets_src_path, dir.file("missing.zip").c_str());
   strcpy(s->arrays.bundle_assets_dst_path, dir.path.c_str());
   // Version 2 against a last version of 0 makes the start try an extraction, which fails because
   // the zip does not exist.
   s->uints.bundle_assets_extract_version_current = 2;
   st->driver = &recorder;
   menu_driver_start(false);
   EXPECT_FALSE(menu_help_is_pending());
   // The failed start leaves the last version alone, unlike an extraction that ran and ended with
   // an error, which menu_bundle_extract_done counts as done.
   EXPECT_EQ(s->uints.bundle_assets_extract_last_version, 0u) << "tried again at the next start";
}

TEST_F(menu_driver_test, the_teardown_frees_the_menu_but_leaves_the_running_cores_information)
{
   test_scratch_dir dir;
   st->driver = &recorder;
   menu_driver_start(false);
   menu_display_find_driver(false);
   // The display values are set to something other than their cleared state, so the zeros found
   // after the deinit must come from the teardown.
   menu_display_set_width(320);
   menu_display_set_height(240);
   menu_display_set_header_height(22);
   menu_display_set_has_windowed(true);
   menu_help_set_pending(MENU_HELP_EXTRACT);
   st->playlist = playlist_init(dir.file("shown.lpl").c_str(), 10);
   struct kelo_system_info *info = &runloop_system_info_ptr()->info;
   // The system information stores pointers only, so the strings are static and outlive it.
   static const char name[] = "running core", version[] = "v9", extensions[] = "bin|rom";
   info->core_name = name;
   info->core_version = version;
   info->extension_list = extensions;

   EXPECT_TRUE(menu_driver_control(MENU_REQ_DEINIT, nullptr));
   // Compares addresses, not text: the teardown must leave the core's own pointers in place.
   EXPECT_EQ(info->core_name, name);
   EXPECT_EQ(info->core_version, version);
   EXPECT_EQ(info->extension_list, extensions);
   EXPECT_EQ(st->playlist, nullptr);
   EXPECT_EQ(menu_display_get_driver(), nullptr);
   // Start at 1, so that the zeros below must have been written by the call.
   unsigned width = 1, height = 1;
   menu_display_get_fb_size(&width, &height);
   EXPECT_EQ(width, 0u);
   EXPECT_EQ(height, 0u);
   EXPECT_EQ(menu_display_get_header_height(), 0u);
   EXPECT_FALSE(menu_display_has_windowed());
   EXPECT_FALSE(menu_help_is_pending());
   EXPECT_EQ(menu_stack_list(), nullptr);
   *info = {};
}

TEST_F(menu_driver_test, the_cache_and_thumbnail_requests_reach_the_driver)
{
   // The last two fields are the type and action that the list_cache slot receives, giving
   // "list_cache 5 6".
   struct menu_list_context context = {nullptr, 0, 0, 5, 6};
   EXPECT_FALSE(menu_list_cache(&context)) << "no driver";
   make_menu();
   EXPECT_TRUE(menu_list_cache(&context));
   EXPECT_FALSE(menu_list_cache(nullptr));
   // The driver is told a length of 4096 although only a pointer is passed, so the caller's buffer
   // has to be that large.
   char system[4096] = "Kelora System";
   EXPECT_EQ(menu_thumbnail_system_set(system), system);
   const std::vector<std::string> expected = {"list_cache 5 6", "thumbnail_system Kelora System 4096"};
   EXPECT_EQ(calls, expected);
}

TEST_F(menu_driver_test, a_finished_extraction_counts_its_version_and_saves_even_after_an_error)
{
   test_scratch_dir dir;
   std::string config = dir.file("vantoro.cfg");
   // Finishing an extraction saves the configuration, and this is the file it is written to. The
   // path is global, so it is cleared at the end of the test.
   frontend_path_set(FRONTEND_PATH_CONFIG, config.c_str());
   struct settings *s = config_get_ptr();
   s->uints.bundle_assets_extract_version_current = 7;
   s->uints.bundle_assets_extract_last_version = 2;
   *log_verbosity_flag() = true;
   test_stderr_capture capture(dir.file("log.txt"));
   // The last argument is the task's error text. It is logged, yet version 7 still replaces 2, so
   // the same bundle is not extracted again at the next start.
   menu_bundle_extract_done(nullptr, nullptr, nullptr, "Failed to deflate x.zip.\n");
   std::string logged = capture.finish();
   *log_verbosity_flag() = false;
   EXPECT_NE(logged.find("[ERROR] Failed to deflate x.zip.\n"), std::string::npos) << logged;
   EXPECT_EQ(s->uints.bundle_assets_extract_last_version, 7u);
   EXPECT_TRUE(s->bundle_finished);
   EXPECT_NE(test_read_file(config).find("bundle_assets_extract_last_version = \"7\""), std::string::npos);
   frontend_path_clear(FRONTEND_PATH_CONFIG);
}

// The relative names of the files under folder.
std::set<std::string> files_under(const std::filesystem::path &folder)
{
   std::set<std::string> names;
   for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
      if (!entry.is_directory())
         names.insert((const char *)std::filesystem::relative(entry.path(), folder).generic_u8string().c_str());
   return names;
}

// Read through the wide path: the names are not all in the ANSI code page.
std::string read_path(const std::filesystem::path &path)
{
   std::ifstream in(path, std::ios::binary);
   std::ostringstream text;
   text << in.rdbuf();
   // The stream tests false if the file could not be opened. An empty file sets the fail bit of
   // text rather than of in, so it gives an empty string and not "(unreadable)".
   return in ? text.str() : "(unreadable)";
}

// The fixtures lie in the build directory, whose path the build passes in as
// VANTORO_TEST_BINARY_DIR.
std::string tool_fixture(const std::string &name)
{
   return std::string(VANTORO_TEST_BINARY_DIR) + "/tool-fixtures/" + name;
}

bool bundle_finished(void)
{
   return config_get_ptr()->bundle_finished;
}

TEST(menu_bundle, the_asset_bundle_is_extracted_once_per_version)
{
   menu_test_program program;
   program.start();
   struct settings *s = config_get_ptr();
   std::string bundle = program.dir.file("bundle");
   std::string config = program.dir.file("vantoro.cfg");
   frontend_path_set(FRONTEND_PATH_CONFIG, config.c_str());
   s->bools.bundle_assets_extract_enable = true;
   strcpy(s->arrays.bundle_assets_src_path, tool_fixture("deflated.zip").c_str());
   strcpy(s->arrays.bundle_assets_dst_path, bundle.c_str());
   // Version 3 against a last version of 0 makes this start extract the bundle. Storing the 3
   // afterwards is what stops the next one.
   s->uints.bundle_assets_extract_version_current = 3;
   s->uints.bundle_assets_extract_last_version = 0;
   program.start_menu();
   EXPECT_TRUE(menu_help_is_pending());
   EXPECT_EQ(menu_help_kind_get(), MENU_HELP_EXTRACT);
   // The extraction is a task, so the queue is checked until its callback sets bundle_finished.
   // With a pause of 1 ms a round, the loop gives up after about 20 seconds at the earliest.
   for (int i = 0; i < 20000 && !bundle_finished(); i++)
   {
      task_queue_check();
      Sleep(1);
   }
   ASSERT_TRUE(bundle_finished());

   // The files unzip -Z1 lists (its folders end in "/"), with the tool's
   // own contents.
   std::set<std::string> listed;
   std::istringstream list(test_read_file(tool_fixture("deflated.list")));
   // Names ending in a slash are folders, which files_under does not report, so they are dropped
   // from the expected set as well.
   for (std::string line; std::getline(list, line);)
      if (!line.empty() && line.back() != '/')
         listed.insert(line);
   std::filesystem::path extracted = std::filesystem::u8path(bundle);
   EXPECT_EQ(files_under(extracted), listed);
   std::filesystem::path reference = std::filesystem::u8path(tool_fixture("deflated.x"));
   for (const std::string &name : listed)
   {
      std::string expected = read_path(reference / std::filesystem::u8path(name));
      // Checked separately because two files that both fail to open would compare as equal.
      EXPECT_NE(expected, "(unreadable)") << name;
      EXPECT_EQ(read_path(extracted / std::filesystem::u8path(name)), expected) << name;
   }
   EXPECT_NE(test_read_file(config).find("bundle_assets_extract_last_version = \"3\""), std::string::npos);

   // The next start reads that version and extracts nothing.
   menu_driver_control(MENU_REQ_UNSET_OWN_DATA, nullptr);
   menu_driver_control(MENU_REQ_DEINIT, nullptr);
   // Zeroed in memory, so that the 3 checked below can only have come from the saved file.
   s->uints.bundle_assets_extract_last_version = 0;
   ASSERT_TRUE(config_load_file(config.c_str(), s));
   EXPECT_EQ(s->uints.bundle_assets_extract_last_version, 3u);
   // One extracted file is deleted. If it is still missing at the end, nothing was extracted
   // again.
   std::filesystem::remove(extracted / "game.bin");
   program.start_menu();
   EXPECT_FALSE(menu_help_is_pending());
   // No extraction task was queued for this source. The queue is checked 50 more times below in
   // case one still writes the file.
   EXPECT_FALSE(task_queue_find(task_decompress_finder, s->arrays.bundle_assets_src_path));
   for (int i = 0; i < 50; i++)
      task_queue_check();
   EXPECT_FALSE(std::filesystem::exists(extracted / "game.bin"));
   frontend_path_clear(FRONTEND_PATH_CONFIG);
}
} // namespace
