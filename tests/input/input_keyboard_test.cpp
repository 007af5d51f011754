#include "input/input_keyboard.h"

#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kelora.h"
#include "runloop.h"

namespace
{
struct line_result
{
   int calls = 0;
   bool got_null = false;
   std::string text;
};

void line_done(void *userdata, const char *text)
{
   line_result *r = (line_result *)userdata;
   r->calls++;
   r->got_null = text == NULL;
   r->text = text ? text : "";
}

std::vector<unsigned> waited;
bool wait_answer = true;

bool wait_cb(void *, unsigned code)
{
   waited.push_back(code);
   return wait_answer;
}

std::vector<unsigned> core_keys;

void KELO_CALLCONV core_cb(bool down, unsigned code, uint32_t, uint16_t)
{
   if (down)
      core_keys.push_back(code);
}

void press(unsigned code, uint32_t character, unsigned device = INPUT_DEVICE_KEYBOARD)
{
   input_keyboard_event(true, code, character, 0, device);
   input_keyboard_event(false, code, 0, 0, device);
}
} // namespace

TEST(input_keyboard, the_line_editor)
{
   line_result r;
   struct input_keyboard_line *line = input_keyboard_start_line(&r, line_done);
   ASSERT_NE(line, nullptr);
   EXPECT_TRUE(input_keyboard_line_active());
   press(97, 'a');
   press(98, 'b');
   press(8, 8);
   EXPECT_STREQ(line->buffer, "a");
   EXPECT_EQ(line->cursor, 1u);
   EXPECT_EQ(line->size, 1u);
   press(0, 233); // not ASCII
   press(0, 1);   // a control character is ignored
   press(127, 127);
   press(127, 127);
   press(127, 127); // at the start nothing happens
   EXPECT_STREQ(line->buffer, "");
   EXPECT_EQ(line->cursor, 0u);
   press(0, 233);
   EXPECT_STREQ(line->buffer, "?");
   // Overlay keys carry the character in the key code; caps lock keeps the
   // event's character.
   press('x', 0, INPUT_DEVICE_POINTER);
   press(301, 0, INPUT_DEVICE_POINTER);
   EXPECT_STREQ(line->buffer, "?x");
   press(13, 13);
   EXPECT_EQ(r.calls, 1);
   EXPECT_EQ(r.text, "?x");
   EXPECT_FALSE(input_keyboard_line_active());

   // Return on an empty line gives no text.
   line_result empty;
   ASSERT_NE(input_keyboard_start_line(&empty, line_done), nullptr);
   press(10, 10);
   EXPECT_EQ(empty.calls, 1);
   EXPECT_TRUE(empty.got_null);

   // Request 3 (and any unknown one) frees the line.
   ASSERT_NE(input_keyboard_start_line(&empty, line_done), nullptr);
   EXPECT_TRUE(input_keyboard_ctl(KEYBOARD_CTL_LINE_FREE, NULL));
   EXPECT_FALSE(input_keyboard_line_active());
   ASSERT_NE(input_keyboard_start_line(&empty, line_done), nullptr);
   EXPECT_TRUE(input_keyboard_ctl((enum input_keyboard_ctl_state)77, NULL));
   EXPECT_FALSE(input_keyboard_line_active());

   // The UTF-8 walk stops at the end even inside a cut character.
   const char *text = "a\xC3\xA9\xE2\x82";
   EXPECT_EQ(input_keyboard_line_utf8_end(text), text + strlen(text));
}

TEST(input_keyboard, waiting_then_the_core)
{
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   kelo_keyboard_event_t *slot = NULL;
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_KEY_CB_PTR, &slot));
   ASSERT_NE(slot, nullptr);
   *slot = core_cb;
   core_keys.clear();
   waited.clear();

   EXPECT_FALSE(input_keyboard_ctl(KEYBOARD_CTL_START_WAIT_KEYS, NULL));
   struct input_keyboard_wait wait = {NULL, wait_cb};
   wait_answer = true;
   ASSERT_TRUE(input_keyboard_ctl(KEYBOARD_CTL_START_WAIT_KEYS, &wait));
   input_keyboard_event(true, 0, 'q', 0, INPUT_DEVICE_KEYBOARD); // no key code
   press(120, 'x');
   EXPECT_EQ(waited, std::vector<unsigned>({120}));
   EXPECT_TRUE(core_keys.empty());

   // A declined key ends the wait only on its release; presses before it
   // are ignored.
   wait_answer = false;
   input_keyboard_event(true, 121, 'y', 0, INPUT_DEVICE_KEYBOARD);
   input_keyboard_event(true, 122, 'z', 0, INPUT_DEVICE_KEYBOARD);
   EXPECT_EQ(waited, std::vector<unsigned>({120, 121}));
   EXPECT_TRUE(core_keys.empty());
   input_keyboard_event(false, 121, 0, 0, INPUT_DEVICE_KEYBOARD);
   press(97, 'a');
   EXPECT_EQ(waited.size(), 2u);
   EXPECT_EQ(core_keys, std::vector<unsigned>({97}));

   // Stopping the wait hands keys back to the core at once.
   wait_answer = true;
   ASSERT_TRUE(input_keyboard_ctl(KEYBOARD_CTL_START_WAIT_KEYS, &wait));
   EXPECT_TRUE(input_keyboard_ctl(KEYBOARD_CTL_CANCEL_WAIT_KEYS, NULL));
   press(98, 'b');
   EXPECT_EQ(core_keys, std::vector<unsigned>({97, 98}));

   EXPECT_TRUE(input_keyboard_ctl(KEYBOARD_CTL_SET_LINEFEED_ENABLED, NULL));
   EXPECT_TRUE(input_keyboard_ctl(KEYBOARD_CTL_IS_LINEFEED_ENABLED, NULL));
   EXPECT_TRUE(input_keyboard_ctl(KEYBOARD_CTL_UNSET_LINEFEED_ENABLED, NULL));
   EXPECT_FALSE(input_keyboard_ctl(KEYBOARD_CTL_IS_LINEFEED_ENABLED, NULL));
   *slot = NULL;
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
}

// Keys posted by another thread (the window's, under threaded video)
// reach the core only when the main thread delivers them, in their order.
TEST(input_keyboard, posted_keys_wait_for_the_main_thread)
{
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   kelo_keyboard_event_t *slot = NULL;
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_KEY_CB_PTR, &slot));
   *slot = core_cb;
   core_keys.clear();
   std::thread window([]() {
      for (unsigned code = 97; code < 97 + 50; code++)
      {
         input_keyboard_event_post(true, code, code, 0, INPUT_DEVICE_KEYBOARD);
         input_keyboard_event_post(false, code, 0, 0, INPUT_DEVICE_KEYBOARD);
      }
   });
   window.join();
   EXPECT_TRUE(core_keys.empty());
   input_keyboard_deliver_posted();
   std::vector<unsigned> expected;
   for (unsigned code = 97; code < 97 + 50; code++)
      expected.push_back(code);
   EXPECT_EQ(core_keys, expected);
   input_keyboard_deliver_posted();
   EXPECT_EQ(core_keys.size(), 50u) << "each once";
   *slot = NULL;
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
}
