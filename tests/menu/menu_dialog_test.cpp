/*
 * Drives the menu's line input, on-screen keyboard and help dialogs on a bare menu state with a
 * recording driver. Text gets in two ways: type_line sends key events as a keyboard would, and
 * press picks a page and presses a key on it; both fill the same line, and return hands that line
 * to a completion. The help tests mark a page as pending, then either ask for its text directly or
 * let menu_shared_iterate put it on the stack and take it off. Menu, keyboard and flushing state
 * are global, so the fixture sets them up afresh and clears them afterwards.
 */
#include "menu/menu_dialog.h"

#include <stdlib.h>
#include <string.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "input/input_binds.h"
#include "input/input_front.h"
#include "input/input_keyboard.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/menu_animation.h"
#include "menu/menu_driver.h"
#include "menu/menu_dump.h"
#include "menu/menu_entries.h"
#include "menu/menu_shared.h"
#include "messages/msg_hash.h"
#include "runloop.h"
#include "tests/support/test_support.h"
#include "vantoro.h"

namespace
{
std::vector<std::string> calls;

void rec_navigation_set(void *, bool scroll)
{
   calls.push_back(std::string("navigation_set ") + (scroll ? "1" : "0"));
}

// The empty initialiser leaves the hooks not set here null, so the tests can drive only code that
// does without them or checks for null first.
struct menu_driver recording_driver(void)
{
   struct menu_driver d = {};
   d.iterate = menu_shared_iterate;
   d.navigation_set = rec_navigation_set;
   d.ident = "recorder";
   return d;
}

const struct menu_driver recorder = recording_driver();

// What a completion received; every completion closes the line input.
std::vector<std::string> completed;

void record_line(void *, const char *line)
{
   // A null line is recorded as a text of its own, which keeps it apart from a line returned
   // empty.
   completed.push_back(line ? line : "(none)");
   menu_line_input_close();
}

// Indexes of the edit keys, the same on every page.
enum
{
   KEY_BACKSPACE = 10,
   KEY_RETURN = 21,
   KEY_SHIFT = 32,
   KEY_NEXT_PAGE = 43
};

class menu_dialog_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      *menu_state_get_ptr() = {};
      // Driver and handle are set after the state is blanked, which would otherwise wipe them.
      menu_state_get_ptr()->driver = &recorder;
      menu_state_get_ptr()->handle = &handle;
      ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_INIT, nullptr));
      menu_animation_control(MENU_ANIMATION_CTL_CLEAR_ACTIVE);
      // A dialog needs an entry below it to return to, and top_label reads the last entry without
      // checking for an empty stack.
      menu_list_add_entry(menu_stack_list(), "", "main_menu", 0, 0, 0, 0);
      bool blocking = false;
      menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &blocking);
      menu_osk_get_ptr()->page = 1;
      input_driver_flushing_input = false;
      calls.clear();
      completed.clear();
   }
   void TearDown() override
   {
      // A test that stopped halfway may have left a line open, so the line goes before the lists
      // and the run loop do.
      input_keyboard_ctl(KEYBOARD_CTL_LINE_FREE, nullptr);
      menu_line_input_close();
      input_driver_flushing_input = false;
      menu_help_set_pending(MENU_HELP_NONE);
      menu_help_pending_clear(0);
      menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
      *menu_state_get_ptr() = {};
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   void add_row(const char *path, const char *label = "row", const char *alt = nullptr)
   {
      struct file_list *list = menu_selection_list();
      menu_list_add_entry(list, path, label, 0, 1, 0, 0);
      // The row just added is the last one, so its index is size - 1 after the add.
      if (alt)
         file_list_set_alt_label(list, list->size - 1, alt);
   }
   // The setting's name decides whether the line is secret: netplay_password gives a secret one
   // below, netplay_nickname does not.
   bool open_line(const char *setting = "video_driver")
   {
      struct menu_line_input_request request = {};
      request.title = "Typed";
      request.setting = setting;
      request.cb = record_line;
      return menu_line_input_start(&request);
   }
   static const char *typed(void)
   {
      const struct input_keyboard_line *line = menu_line_input_get_ptr()->line;
      return line && line->buffer ? line->buffer : "";
   }
   static void press(unsigned page, int key)
   {
      // The page is set outright, so a press does not depend on where the key before it led. The
      // same index types different characters on different pages: key 11 is q on page 1, key 12 is
      // a double quote on page 3.
      menu_osk_get_ptr()->page = page;
      menu_osk_key_press(key);
   }
   // Types text through the keyboard, then return.
   static void type_line(const char *text)
   {
      for (const char *c = text; *c; c++)
         input_keyboard_event(true, (unsigned char)*c, (unsigned char)*c, 0, INPUT_DEVICE_KEYBOARD);
      input_keyboard_event(true, 13, 13, 0, INPUT_DEVICE_KEYBOARD);
   }
   const char *top_label(void)
   {
      const struct file_list *stack = menu_stack_list();
      return stack->entries[stack->size - 1].label;
   }
   struct menu_handle handle = {};
};

TEST_F(menu_dialog_test, a_search_prefers_a_row_that_begins_with_the_text_to_one_that_holds_it)
{
   // Two rules decide the expected row. A row that begins with the text wins even if a row before
   // it holds it: "abcx" at 1 beats "xxabc" at 0. With no such row the first one that holds the
   // text wins, so "yyABCz" at 1 beats "zabc" at 2. Upper and lower case count as equal.
   const struct
   {
      std::vector<std::vector<const char *>> rows; // path, label, alt label
      const char *text;
      size_t start;
      size_t selected;
      bool found = true; // announced to the driver
   } cases[] = {
      {{{"xxabc"}, {"abcx"}}, "abc", 0, 1},
      {{{"xxabc"}, {"yyabcz"}, {"abc"}}, "abc", 2, 2},
      {{{"none"}, {"yyABCz"}, {"zabc"}}, "abc", 0, 1},
      {{{"q"}, {"xAbCdef"}, {"ABCdef"}}, "abc", 0, 2},
      // The alt label is what is shown, and then the label when the path
      // is empty.
      {{{"abc", "row", "shown"}, {"zzz", "row", "abcd"}}, "abc", 0, 1},
      {{{"", "label_abc"}, {"", "abc_label"}}, "abc", 0, 1},
      // Nothing found, or nothing searched: the selection stays.
      {{{"q"}, {"r"}}, "abc", 1, 1, false},
      {{{"abc"}, {"abc"}}, "", 1, 1, false},
   };
   for (const auto &c : cases)
   {
      // The expected indexes count from the first row, so the rows of the case before must be
      // gone.
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, menu_selection_list());
      for (const auto &row : c.rows)
         add_row(row[0], row.size() > 1 ? row[1] : "row", row.size() > 2 ? row[2] : nullptr);
      menu_state_get_ptr()->selection = c.start;
      calls.clear();
      ASSERT_TRUE(menu_line_input_start_search());
      EXPECT_STREQ(menu_line_input_get_ptr()->title, "Search");
      // Cleared once the line is open, so the true checked at the end was set while the text was
      // typed and returned.
      input_driver_flushing_input = false;
      type_line(c.text);
      EXPECT_EQ(menu_state_get_ptr()->selection, c.selected) << c.rows[0][0] << " " << c.text;
      // A find is announced even if the selection does not move: the second case starts on row 2
      // and ends there, and one navigation_set is still expected.
      EXPECT_EQ(calls, c.found ? std::vector<std::string>{"navigation_set 1"} : std::vector<std::string>{});
      EXPECT_FALSE(menu_line_input_is_open());
      EXPECT_FALSE(input_keyboard_line_active());
      EXPECT_TRUE(input_driver_flushing_input) << "the menu waits for every button to be up";
   }
}

TEST_F(menu_dialog_test, the_search_action_opens_the_line_input_and_its_return_selects)
{
   add_row("first");
   add_row("second");
   add_row("third");
   EXPECT_EQ(menu_shared_iterate(&handle, nullptr, MENU_ACT_SEARCH), 0);
   ASSERT_TRUE(menu_line_input_is_open());
   EXPECT_STREQ(menu_line_input_get_ptr()->setting, "");
   EXPECT_FALSE(menu_line_input_get_ptr()->secret);
   type_line("THI");
   EXPECT_EQ(menu_state_get_ptr()->selection, 2u);
   EXPECT_FALSE(menu_line_input_is_open());

   // Without a menu nothing opens.
   menu_state_get_ptr()->handle = nullptr;
   EXPECT_FALSE(menu_line_input_start_search());
   EXPECT_FALSE(menu_line_input_is_open());
}

TEST_F(menu_dialog_test, page_keys_switch_pages_and_edit_keys_reach_the_line)
{
   ASSERT_TRUE(open_line());
   // Shift leads to page 2 from pages 1, 4 and 5, and to page 1 from 2 and 3. Next page counts up
   // and goes from 7 back to 1, as it does from 9, which is past the last page. Keys -1 and 44 lie
   // outside the keyboard and change nothing.
   const struct
   {
      unsigned page;
      int key;
      unsigned after;
   } pages[] = {
      {4, KEY_SHIFT, 2},
      {5, KEY_SHIFT, 2},
      {1, KEY_SHIFT, 2},
      {2, KEY_SHIFT, 1},
      {3, KEY_SHIFT, 1},
      {1, KEY_NEXT_PAGE, 2},
      {6, KEY_NEXT_PAGE, 7},
      {7, KEY_NEXT_PAGE, 1},
      {9, KEY_NEXT_PAGE, 1},
      {4, -1, 4},
      {4, 44, 4},
   };
   for (const auto &c : pages)
   {
      press(c.page, c.key);
      EXPECT_EQ(menu_osk_get_ptr()->page, c.after) << "page " << c.page << " key " << c.key;
   }
   EXPECT_STREQ(typed(), "") << "page keys type nothing";

   // A kana is three bytes, and backspace takes back the whole last
   // character, however long.
   press(4, 0);
   EXPECT_STREQ(typed(), "\u3042");
   // Size and cursor count bytes, not characters.
   EXPECT_EQ(menu_line_input_get_ptr()->line->size, 3u);
   EXPECT_EQ(menu_line_input_get_ptr()->line->cursor, 3u);
   press(1, 11);
   press(3, 12);
   EXPECT_STREQ(typed(), "\u3042q\"");
   press(1, KEY_BACKSPACE);
   EXPECT_STREQ(typed(), "\u3042q");
   press(1, KEY_BACKSPACE);
   EXPECT_STREQ(typed(), "\u3042");
   press(4, KEY_BACKSPACE);
   EXPECT_STREQ(typed(), "");
   EXPECT_EQ(menu_line_input_get_ptr()->line->size, 0u);

   // A key goes in at the cursor.
   press(6, 0);
   press(1, 41);
   // The line holds the kana and a minus, 4 bytes. With the cursor put back to 0, the next key, a
   // space, lands in front of both.
   menu_line_input_get_ptr()->line->cursor = 0;
   press(1, 40);
   EXPECT_STREQ(typed(), " \u30a2-");

   press(1, KEY_RETURN);
   EXPECT_EQ(completed, std::vector<std::string>{" \u30a2-"});
   EXPECT_FALSE(menu_line_input_is_open());
   EXPECT_FALSE(input_keyboard_line_active());
   // Closed, the keyboard types nowhere.
   press(1, 11);
   EXPECT_EQ(completed.size(), 1u);
}

TEST_F(menu_dialog_test, a_secret_line_shows_a_star_a_character_and_the_dump_never_its_text)
{
   test_scratch_dir dir;
   std::string dump = dir.file("menu.jsonl");
   // The variable names the file of the dump. It is set before the dump is made visible and
   // emptied after it is hidden, so that it does not outlast the test.
   _putenv_s("VANTORO_MENU_DUMP", dump.c_str());
   menu_dump_visible(true);

   ASSERT_TRUE(open_line("netplay_password"));
   EXPECT_TRUE(menu_line_input_get_ptr()->secret);
   // These three keys type q, a kana and W: 5 bytes, but 3 characters and so 3 stars.
   press(1, 11);
   press(4, 0);
   press(2, 12);
   char shown[64];
   menu_line_input_shown_text(shown, sizeof(shown));
   EXPECT_STREQ(shown, "***");
   menu_dump_level();
   // A size of 3 leaves room for two stars and the terminator.
   menu_line_input_shown_text(shown, 3);
   EXPECT_STREQ(shown, "**") << "cut to the buffer";

   // The same typed for a plain setting shows as typed.
   ASSERT_TRUE(open_line("netplay_nickname"));
   EXPECT_FALSE(menu_line_input_get_ptr()->secret);
   // This line was opened while the secret one was still open, yet it starts empty: what is shown
   // below is these two keys alone.
   press(1, 11);
   press(4, 0);
   menu_line_input_shown_text(shown, sizeof(shown));
   EXPECT_STREQ(shown, "q\u3042");
   menu_dump_level();
   menu_line_input_close();
   // The buffer still holds the text from before, so the empty result shows that it is written to
   // even with no line open.
   menu_line_input_shown_text(shown, sizeof(shown));
   EXPECT_STREQ(shown, "");
   menu_dump_level();
   menu_dump_visible(false);
   _putenv_s("VANTORO_MENU_DUMP", "");

   std::string text = test_read_file(dump);
   EXPECT_NE(text.find("\"line_input\":{\"title\":\"Typed\",\"setting\":\"netplay_password\",\"text\":\"***\","
                       "\"secret\":true}"),
             std::string::npos)
      << text;
   EXPECT_NE(text.find("\"line_input\":{\"title\":\"Typed\",\"setting\":\"netplay_nickname\",\"text\":\"q\u3042\","
                       "\"secret\":false}"),
             std::string::npos)
      << text;
   EXPECT_NE(text.find("\"line_input\":null"), std::string::npos) << text;
   // The plain line holds q and the kana too, so the search includes the W that was typed only
   // into the secret one.
   EXPECT_EQ(text.find("q\u3042W"), std::string::npos) << text;
}

TEST_F(menu_dialog_test, help_pages_have_their_texts_and_only_the_welcome_and_extraction_close_themselves)
{
   struct settings *s = config_get_ptr();
   // The expected bind texts below use the autoconf binds of pad 0, so user 1 is mapped to that
   // pad.
   s->uints.input_joypad_map[0] = 0;
   const struct
   {
      enum menu_help_kind kind;
      msg_enum msg; // 0: no text
   } pages[] = {
      {MENU_HELP_LOAD_CONTENT, MSG_LOAD_CONTENT_LIST},
      {MENU_HELP_WHAT_IS_A_CORE, MSG_HELP_CORE_PAGE},
      {MENU_HELP_CHANGE_VIRTUAL_GAMEPAD, MSG_HELP_GAMEPAD_PAGE},
      {MENU_HELP_AUDIO_VIDEO_TROUBLESHOOTING, MSG_HELP_TROUBLESHOOTING_PAGE},
      {MENU_HELP_SCANNING_CONTENT, MSG_HELP_SCANNING_PAGE},
      {MENU_HELP_CHEEVOS, 0},
      {(enum menu_help_kind)10, 0},
      {(enum menu_help_kind)14, 0},
      {MENU_HELP_NONE, 0},
   };
   for (const auto &c : pages)
   {
      menu_help_set_pending(c.kind);
      // The old text has to go even for kinds that have no text of their own, where an empty
      // string is expected.
      char text[1024] = "old";
      EXPECT_FALSE(menu_help_text(text, sizeof(text))) << c.kind;
      char expected[1024] = "";
      if (c.msg)
         msg_help_get(c.msg, expected, sizeof(expected));
      EXPECT_STREQ(text, expected) << c.kind;
      // The comparison alone would also pass if both texts were empty, so a page with a message
      // must be longer than 40 characters.
      if (c.msg)
         EXPECT_GT(strlen(text), 40u) << c.kind;
      EXPECT_EQ(menu_help_kind_get(), c.kind);
   }

   // The controls: the opening lines, then nine actions with user 1's
   // binds; Y is not among them.
   menu_help_set_pending(MENU_HELP_CONTROLS);
   char text[1024];
   EXPECT_FALSE(menu_help_text(text, sizeof(text)));
   std::string expected(1024, '\0');
   msg_help_get(MSG_HELP_CONTROLS_PROLOG, expected.data(), expected.size());
   // The string was made 1024 long for the call to write into. Cut at the terminator, it takes the
   // rows right after the opening lines and not after the padding.
   expected.resize(strlen(expected.c_str()));
   // The order counts, as the whole text is compared at once.
   const std::pair<const char *, unsigned> lines[] = {
      {"Scroll Up", BIND_UP},
      {"Scroll Down", BIND_DOWN},
      {"Confirm", BIND_A},
      {"Back", BIND_B},
      {"Info", BIND_SELECT},
      {"Start", BIND_START},
      {"Toggle Menu", BIND_MENU_TOGGLE},
      {"Quit", BIND_EXIT_EMULATOR},
      {"Toggle Keyboard", BIND_X},
   };
   for (const auto &line : lines)
   {
      char bind[64];
      input_config_get_bind_string(bind, &input_config_binds[0][line.second], &input_autoconf_binds[0][line.second],
                                   sizeof(bind));
      char row[128];
      snprintf(row, sizeof(row), "[%s]: %-20s\n", line.first, bind);
      expected += row;
   }
   EXPECT_EQ(std::string(text), expected);

   // The extraction closes once the bundle is extracted, and takes the
   // mark with it.
   menu_help_set_pending(MENU_HELP_EXTRACT);
   s->bundle_finished = false;
   EXPECT_FALSE(menu_help_text(text, sizeof(text)));
   char extracting[1024];
   msg_help_get(MSG_HELP_EXTRACTING_ASSETS, extracting, sizeof(extracting));
   EXPECT_STREQ(text, extracting);
   EXPECT_EQ(menu_help_kind_get(), MENU_HELP_EXTRACT);
   s->bundle_finished = true;
   // True tells the caller to close the dialog. The same call uses up the finished flag and puts
   // the kind back to none.
   EXPECT_TRUE(menu_help_text(text, sizeof(text)));
   EXPECT_FALSE(s->bundle_finished);
   EXPECT_EQ(menu_help_kind_get(), MENU_HELP_NONE);

   // The welcome closes 3 seconds after it is first shown.
   menu_help_set_pending(MENU_HELP_WELCOME);
   // Taken before the first call, which starts the page's own clock, so the time measured here
   // cannot come out shorter than the page's.
   uint64_t start = perf_monotonic_usec();
   EXPECT_FALSE(menu_help_text(text, sizeof(text)));
   EXPECT_STREQ(text, "Welcome to Vantoro\n");
   uint64_t closed = 0;
   // The loop gives up after 5 seconds with closed still 0. The unsigned difference below then
   // wraps to a huge number, and the upper bound is what fails.
   while (!closed && perf_monotonic_usec() - start < 5000000)
   {
      if (menu_help_text(text, sizeof(text)))
         closed = perf_monotonic_usec();
      Sleep(1);
   }
   EXPECT_GE(closed - start, 3000000u);
   EXPECT_LT(closed - start, 3100000u);
   EXPECT_EQ(menu_help_kind_get(), MENU_HELP_NONE);
}

TEST_F(menu_dialog_test, a_pending_help_goes_on_the_stack_after_the_pass_and_its_end_leaves_it)
{
   add_row("first");
   add_row("second");
   // Row 1 and not 0, so that the check after the dialog can tell a kept selection from one that
   // was reset.
   menu_state_get_ptr()->selection = 1;
   menu_help_set_pending(MENU_HELP_EXTRACT);
   config_get_ptr()->bundle_finished = false;

   // This pass puts the page on the stack and uses up the pending mark. The kind stays set, as the
   // passes after it still need it to find the text.
   EXPECT_EQ(menu_shared_iterate(&handle, nullptr, MENU_ACT_NONE), 0);
   EXPECT_STREQ(top_label(), "help");
   EXPECT_FALSE(menu_help_is_pending());
   EXPECT_EQ(menu_help_kind_get(), MENU_HELP_EXTRACT);
   EXPECT_EQ(menu_selection_count(), 2u) << "the list below stays";

   // The dialog's text while the extraction runs; any other key than ok
   // and cancel keeps it.
   for (enum menu_action_code action : {MENU_ACT_NONE, MENU_ACT_DOWN})
   {
      // The flags are cleared before each pass, so those checked below come from that pass.
      handle.state = 0;
      EXPECT_EQ(menu_shared_iterate(&handle, nullptr, action), 0);
      EXPECT_NE(std::string(handle.menu_state_msg).find("Extracting assets"), std::string::npos);
      EXPECT_TRUE(handle.state & MENU_STATE_MESSAGEBOX);
      EXPECT_FALSE(handle.state & MENU_STATE_POP);
      EXPECT_STREQ(top_label(), "help");
   }

   config_get_ptr()->bundle_finished = true;
   handle.state = 0;
   // One pass sees the extraction finished, raises the pop flag and takes the page off the stack.
   EXPECT_EQ(menu_shared_iterate(&handle, nullptr, MENU_ACT_NONE), 0);
   EXPECT_TRUE(handle.state & MENU_STATE_POP);
   EXPECT_STREQ(top_label(), "main_menu");
   EXPECT_EQ(menu_state_get_ptr()->selection, 1u);

   // Nothing pending, nothing pushed.
   EXPECT_EQ(menu_shared_iterate(&handle, nullptr, MENU_ACT_NONE), 0);
   EXPECT_STREQ(top_label(), "main_menu");
}
} // namespace
