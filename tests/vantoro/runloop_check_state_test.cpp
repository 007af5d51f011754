/*
 * These tests run the per-frame checks of the main loop one pass at a time and look at what each
 * pass returns and changes. The fixture sets the global settings, binds, menu and clock to a known
 * start. Its pass() then presses a named set of binds, polls the input and calls
 * runloop_check_state. Passes build on one another: a bind named in two passes running is held,
 * and an empty pass in between releases it. Time comes from a fake clock that the tests move by
 * hand, so waits of seconds take none.
 */
#include "runloop_check_state.h"

#include "cheat_manager.h"
#include "command.h"
#include "config/configuration.h"
#include "gfx/video_shader_dir.h"
#include "input/input_binds.h"
#include "input/input_front.h"
#include "input/input_keyboard.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "menu/menu_driver.h"
#include "network/cheevos/cheevos.h"
#include "run/paths.h"
#include "runloop.h"
#include "runloop_iterate.h"
#include "tests/input/input_test_driver.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{
// The fake time in microseconds. It moves only when a test adds to it or something sleeps through
// fake_sleep_ms.
int64_t fake_now;

uint64_t fake_monotonic_usec(void)
{
   return (uint64_t)fake_now;
}

void fake_sleep_ms(unsigned ms)
{
   // Sleeping moves the clock instead of blocking: 5 ms adds 5000. The cast comes before the
   // product so that it is worked out in 64 bits.
   fake_now += (int64_t)ms * 1000;
}

const struct runloop_clock fake_clock = {.monotonic_usec = fake_monotonic_usec, .sleep_ms = fake_sleep_ms};

// The per-frame checks driven by scripted pressed binds: every bind of
// user 1 is moved to the test pad's button of the same number, so a pass
// holds exactly the ids it names.
class check_state : public ::testing::Test
{
protected:
   void SetUp() override
   {
      input_test_start();
      s = config_get_ptr();
      for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
      {
         struct input_bind *bind = &input_config_binds[0][id];
         // Key, mouse button and axis are emptied so that nothing but the pad button can press the
         // bind.
         bind->key = 0;
         bind->mbutton = NO_BTN;
         bind->joyaxis = AXIS_NONE;
         // The enable-hotkey bind is the one left without a button, so naming it in a pass would
         // hold nothing.
         bind->joykey = id == BIND_ENABLE_HOTKEY ? NO_BTN : (uint16_t)id;
      }
      // The null menu driver, under another name: the menu toggle is off
      // while "menu_driver" says "null". (It has no graphics to reset, so
      // the start answers false.)
      menu_state_get_ptr()->driver = &menu_driver_null;
      menu_driver_start(false);
      ASSERT_NE(menu_state_get_ptr()->handle, nullptr);
      strlcpy(s->arrays.menu_driver, "xmb", sizeof(s->arrays.menu_driver));
      *log_verbosity_flag() = true;
      runloop_set_clock(&fake_clock);
      fake_now = 10000000;
      runloop_check_state_reset();
      runloop_global_ptr()->menu_press_timing = {};
      runloop_set_inited();
      // These are globals that outlive the fixture. The slow motion test, for one, ends with slow
      // motion on, which would otherwise carry over to the next test in the same process.
      runloop_max_frames = 0;
      input_nonblock_state = false;
      runloop_fastmotion = false;
      runloop_slowmotion = false;
      fastforward_after_frames = 0;
      bool unpaused = false;
      runloop_ctl(RUNLOOP_CTL_SET_PAUSED, &unpaused);
      *cheevos_get_state() = {};
   }
   void TearDown() override
   {
      // Some tests end with the menu open, so it is left before its driver is taken down.
      if (menu_driver_is_alive())
         runloop_menu_leave();
      menu_driver_control(MENU_REQ_DEINIT, nullptr);
      menu_driver_reset();
      *log_verbosity_flag() = false;
      cheat_manager_state_free();
      // The quit tests leave the shutdown flag set, and with it set each later pass would quit.
      runloop_ctl(RUNLOOP_CTL_CLEAR_SHUTDOWN, nullptr);
      runloop_ctl(RUNLOOP_CTL_DEINIT, nullptr);
      runloop_set_clock(nullptr);
      input_driver_capturing_dialog = false;
      input_test_stop();
   }

   // One pass with exactly these binds held, as the main loop runs it.
   enum runloop_check_result pass(std::initializer_list<unsigned> held = {})
   {
      // Clearing every button first makes the named binds replace those of the pass before, so
      // pass() without arguments is a release.
      for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
         input_test.buttons[0][id] = false;
      for (unsigned id : held)
         input_test.buttons[0][id] = true;
      // The poll has to follow the button changes, or the checks would work on the pass before.
      input_driver_poll();
      // The pause flag is read before the checks run, so a pass that toggles pause is still handed
      // the old value.
      bool paused = runloop_ctl(RUNLOOP_CTL_GET_PAUSED, nullptr);
      return runloop_check_state(s, input_nonblock_state, paused, s->floats.fastforward_ratio);
   }

   static bool paused()
   {
      return runloop_ctl(RUNLOOP_CTL_GET_PAUSED, nullptr);
   }

   struct settings *s = nullptr;
};
} // namespace

// Each hotkey acts once on its press edge, however long it stays down.
TEST_F(check_state, hotkeys_act_on_their_press_edge_only)
{
   // Each row pairs a toggle bind with a reader of the state it flips, so one loop can test them
   // all.
   struct row
   {
      unsigned id;
      bool (*state)(const struct settings *s);
   } rows[] = {
      {BIND_FPS_TOGGLE, [](const struct settings *s) { return s->bools.fps_show; }},
      {BIND_PAUSE_TOGGLE, [](const struct settings *) { return runloop_ctl(RUNLOOP_CTL_GET_PAUSED, nullptr); }},
      {BIND_OSK_TOGGLE,
       [](const struct settings *) { return input_keyboard_ctl(KEYBOARD_CTL_IS_LINEFEED_ENABLED, nullptr); }},
      {BIND_TOGGLE_FAST_FORWARD, [](const struct settings *) { return runloop_fastmotion; }},
      {BIND_TOGGLE_SLOWMOTION, [](const struct settings *) { return runloop_slowmotion; }},
   };
   for (const row &r : rows)
   {
      SCOPED_TRACE(input_config_bind_map[r.id].base);
      // The start value is read, not assumed, since the rows share one fixture and the test asks
      // only whether the state flipped.
      bool before = r.state(s);
      pass({r.id});
      EXPECT_NE(r.state(s), before) << "first pass of the press";
      pass({r.id});
      pass({r.id});
      EXPECT_NE(r.state(s), before) << "held: no further toggle";
      pass();
      EXPECT_NE(r.state(s), before) << "released";
      pass({r.id});
      EXPECT_EQ(r.state(s), before) << "pressed again";
      pass();
      // The second press should have lifted the pause already. If it has not, one more press does,
      // so that a failure in the pause row does not spill into the next rows.
      if (paused())
         pass({BIND_PAUSE_TOGGLE});
      pass();
   }
}

TEST_F(check_state, a_held_hotkey_fires_on_the_first_pass)
{
   // No pass has run since the reset in SetUp, so a bind that is down in the very first pass
   // counts as newly pressed.
   pass({BIND_FPS_TOGGLE});
   EXPECT_TRUE(s->bools.fps_show);
}

TEST_F(check_state, state_slot_steps_and_stops_at_zero_with_its_message)
{
   s->ints.state_slot = 0;
   test_scratch_dir dir;
   test_stderr_capture capture(dir.file("err.txt"));
   struct step
   {
      unsigned id;
      int slot;
   } script[] = {
      {BIND_STATE_SLOT_INCREASE, 1}, {BIND_STATE_SLOT_INCREASE, 2}, {BIND_STATE_SLOT_DECREASE, 1},
      {BIND_STATE_SLOT_DECREASE, 0}, {BIND_STATE_SLOT_DECREASE, 0},
   };
   for (const step &st : script)
   {
      pass({st.id});
      // Without this release the next step with the same bind would be a hold, and the slot would
      // stay where it is.
      pass();
      EXPECT_EQ(s->ints.state_slot, st.slot);
   }
   std::string err = capture.finish();
   EXPECT_NE(err.find("State slot: 2\n"), std::string::npos) << err;
   // The decrease at 0 still tells the slot.
   size_t zero = err.find("State slot: 0\n");
   ASSERT_NE(zero, std::string::npos) << err;
   // The step from 1 to 0 gives the first match. Searching on from zero + 1 demands a second one,
   // which is the decrease at 0.
   EXPECT_NE(err.find("State slot: 0\n", zero + 1), std::string::npos) << err;
   EXPECT_TRUE(s->modified);
}

TEST_F(check_state, pause_holds_the_core_and_frame_advance_runs_one_frame)
{
   EXPECT_EQ(pass(), RUNLOOP_STATE_RUN_FRAME);
   // The pass that pauses still runs its frame.
   EXPECT_EQ(pass({BIND_PAUSE_TOGGLE}), RUNLOOP_STATE_RUN_FRAME);
   EXPECT_TRUE(paused());
   EXPECT_EQ(pass(), RUNLOOP_STATE_POLL_AND_SLEEP);
   // Each press of frame advance lets exactly one frame run.
   EXPECT_EQ(pass({BIND_FRAME_ADVANCE}), RUNLOOP_STATE_RUN_FRAME);
   // Still the same press as in the pass before, so no second frame runs.
   EXPECT_EQ(pass({BIND_FRAME_ADVANCE}), RUNLOOP_STATE_POLL_AND_SLEEP);
   EXPECT_EQ(pass(), RUNLOOP_STATE_POLL_AND_SLEEP);
   EXPECT_EQ(pass({BIND_FRAME_ADVANCE}), RUNLOOP_STATE_RUN_FRAME);
   EXPECT_TRUE(paused());
   EXPECT_EQ(pass(), RUNLOOP_STATE_POLL_AND_SLEEP);
   // The pass that lifts the pause still holds the core, because it was handed the flag from
   // before the toggle. The next pass runs a frame.
   EXPECT_EQ(pass({BIND_PAUSE_TOGGLE}), RUNLOOP_STATE_POLL_AND_SLEEP);
   EXPECT_FALSE(paused());
   EXPECT_EQ(pass(), RUNLOOP_STATE_RUN_FRAME);
   // Frame advance while running pauses.
   EXPECT_EQ(pass({BIND_FRAME_ADVANCE}), RUNLOOP_STATE_RUN_FRAME);
   EXPECT_TRUE(paused());
   EXPECT_EQ(pass(), RUNLOOP_STATE_POLL_AND_SLEEP);
}

TEST_F(check_state, fast_forward_hold_and_release)
{
   pass({BIND_HOLD_FAST_FORWARD});
   EXPECT_TRUE(runloop_fastmotion);
   EXPECT_TRUE(input_nonblock_state);
   pass({BIND_HOLD_FAST_FORWARD});
   EXPECT_TRUE(runloop_fastmotion);
   pass();
   EXPECT_FALSE(runloop_fastmotion);
   EXPECT_FALSE(input_nonblock_state);
   // SetUp put this counter to 0. After the press, the hold and the release it stands at 1.
   EXPECT_EQ(fastforward_after_frames, 1u);
}

TEST_F(check_state, hardcore_achievements_leave_out_slow_motion)
{
   s->bools.cheevos_enable = true;
   s->bools.cheevos_hardcore_mode_enable = true;
   cheevos_get_state()->loaded = true;
   pass({BIND_HOLD_SLOWMOTION});
   // SetUp cleared the achievement state, so this pass itself made hardcore active, from the two
   // settings and the loaded flag.
   EXPECT_TRUE(cheevos_get_state()->hardcore_active);
   EXPECT_FALSE(runloop_slowmotion);
   // The key is ignored silently: no message is queued.
   EXPECT_EQ(runloop_msg_queue_pull(), nullptr);

   // Without hardcore the same key slows the run down, and says so.
   cheevos_get_state()->loaded = false;
   pass();
   pass({BIND_HOLD_SLOWMOTION});
   // Both settings are still on. Only the loaded flag changed, so the settings alone do not make
   // hardcore active.
   EXPECT_FALSE(cheevos_get_state()->hardcore_active);
   EXPECT_TRUE(runloop_slowmotion);
   const char *text = runloop_msg_queue_pull();
   ASSERT_NE(text, nullptr);
   EXPECT_STREQ(text, "Slow motion.");
}

TEST_F(check_state, a_state_loaded_under_hardcore_ends_it_for_the_session)
{
   s->bools.cheevos_enable = true;
   s->bools.cheevos_hardcore_mode_enable = true;
   cheevos_get_state()->loaded = true;
   // Set by hand in place of loading a real state.
   cheevos_get_state()->state_loaded_flag = true;
   pass();
   EXPECT_TRUE(cheevos_get_state()->hardcore_paused);
   pass();
   // The settings and the loaded flag are those that make hardcore active in the test above, so it
   // is the loaded state that keeps it off here.
   EXPECT_FALSE(cheevos_get_state()->hardcore_active);
}

TEST_F(check_state, the_quit_key_ends_the_run)
{
   EXPECT_EQ(pass(), RUNLOOP_STATE_RUN_FRAME);
   EXPECT_EQ(pass({BIND_EXIT_EMULATOR}), RUNLOOP_STATE_QUIT);
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_SHUTDOWN, nullptr));
   // Once shut down, every pass quits.
   EXPECT_EQ(pass(), RUNLOOP_STATE_QUIT);
}

TEST_F(check_state, no_frame_limit_without_max_frames)
{
   // Zero means no limit, not a limit already reached: five passes in a row each run a frame.
   runloop_max_frames = 0;
   for (int i = 0; i < 5; i++)
      EXPECT_EQ(pass(), RUNLOOP_STATE_RUN_FRAME);
}

TEST_F(check_state, keys_held_across_the_menu_reach_nothing_until_released)
{
   // No pass runs between enter and leave, so the binds are first seen down after the menu has
   // closed, and they still count as held across it.
   runloop_menu_enter();
   EXPECT_TRUE(menu_driver_is_alive());
   runloop_menu_leave();
   EXPECT_FALSE(menu_driver_is_alive());

   // fps_toggle and B were down when the menu closed.
   for (int i = 0; i < 3; i++)
   {
      pass({BIND_FPS_TOGGLE, BIND_B});
      EXPECT_FALSE(s->bools.fps_show);
      EXPECT_EQ(input_state(0, KELO_DEVICE_JOYPAD, 0, BIND_B), 0);
   }
   // A single pass with nothing held ends the block. After it the same two binds work again, both
   // as hotkey and as core input.
   pass();
   pass({BIND_FPS_TOGGLE, BIND_B});
   EXPECT_TRUE(s->bools.fps_show);
   EXPECT_EQ(input_state(0, KELO_DEVICE_JOYPAD, 0, BIND_B), 1);
}

TEST_F(check_state, the_menu_toggle_bind_opens_and_closes_the_menu)
{
   EXPECT_EQ(pass({BIND_MENU_TOGGLE}), RUNLOOP_STATE_MENU_FRAME);
   EXPECT_TRUE(menu_driver_is_alive());
   // The bind is still down from the opening pass, so this is no new press and the menu stays
   // open.
   EXPECT_EQ(pass({BIND_MENU_TOGGLE}), RUNLOOP_STATE_MENU_FRAME);
   EXPECT_EQ(pass(), RUNLOOP_STATE_MENU_FRAME);
   s->bools.menu_throttle_framerate = true;
   EXPECT_EQ(pass(), RUNLOOP_STATE_MENU_FRAME_LIMITED);
   // Closing takes effect within the pass, which already asks for a core frame, whereas lifting a
   // pause shows one pass later.
   EXPECT_EQ(pass({BIND_MENU_TOGGLE}), RUNLOOP_STATE_RUN_FRAME);
   EXPECT_FALSE(menu_driver_is_alive());
}

TEST_F(check_state, the_menu_toggle_needs_a_menu_driver)
{
   // The driver pointer from SetUp stays in place, so it is the name in the settings that blocks
   // the toggle.
   strlcpy(s->arrays.menu_driver, "null", sizeof(s->arrays.menu_driver));
   EXPECT_EQ(pass({BIND_MENU_TOGGLE}), RUNLOOP_STATE_RUN_FRAME);
   EXPECT_FALSE(menu_driver_is_alive());
}

TEST_F(check_state, holding_start_opens_the_menu_after_two_seconds)
{
   // Choice 7 is holding Start. The count begins at 10.0 s on the fake clock. At 11.9 s the menu
   // is still closed, and at 12.0 s, exactly 2000000 microseconds later, it opens, so the limit
   // itself is enough.
   s->uints.input_menu_toggle_gamepad_combo = 7;
   pass({BIND_START});
   fake_now += 1900000;
   pass({BIND_START});
   EXPECT_FALSE(menu_driver_is_alive());
   fake_now += 100000;
   pass({BIND_START});
   EXPECT_TRUE(menu_driver_is_alive());
}

TEST_F(check_state, gamepad_combinations_open_the_menu)
{
   // Choice 7 is left out because it depends on time and has its own test above.
   struct row
   {
      unsigned combo;
      std::vector<unsigned> held;
   } rows[] = {
      {1, {BIND_DOWN, BIND_Y, BIND_L, BIND_R}},
      {2, {BIND_L3, BIND_R3}},
      {3, {BIND_L, BIND_R, BIND_START, BIND_SELECT}},
      {4, {BIND_START, BIND_SELECT}},
      {5, {BIND_L3, BIND_R}},
      {6, {BIND_L, BIND_R}},
      {8, {BIND_DOWN, BIND_SELECT}},
   };
   for (const row &r : rows)
   {
      SCOPED_TRACE(r.combo);
      s->uints.input_menu_toggle_gamepad_combo = r.combo;
      // One bind short of the combination is no combination.
      for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
         input_test.buttons[0][id] = false;
      // Starting at 1 leaves out the first bind of the row: for choice 2, R3 is held alone, and L3
      // joins it below.
      for (size_t i = 1; i < r.held.size(); i++)
         input_test.buttons[0][r.held[i]] = true;
      input_driver_poll();
      runloop_check_state(s, false, false, 0.0f);
      EXPECT_FALSE(menu_driver_is_alive());
      for (unsigned id : r.held)
         input_test.buttons[0][id] = true;
      input_driver_poll();
      runloop_check_state(s, false, false, 0.0f);
      EXPECT_TRUE(menu_driver_is_alive());
      // The combination is still down when the menu closes, so empty passes follow to release it
      // before the next row.
      runloop_menu_leave();
      pass();
      pass();
   }
}

// Key repeat turns a held direction into the same action every few
// passes, with no action between: a repeat within 0.2 s counts from the
// first press, so value steps can speed up.
TEST_F(check_state, the_menu_press_timing_counts_from_the_first_of_quick_presses)
{
   // A pointer to the live values, so each check below sees what the last pass wrote.
   const auto *t = &runloop_global_ptr()->menu_press_timing;
   runloop_menu_enter();
   pass();
   pass({BIND_DOWN});
   EXPECT_EQ(t->action_press_time, 0);
   fake_now += 50000;
   pass();
   fake_now += 50000;
   pass({BIND_DOWN});
   EXPECT_EQ(t->action_press_time, 100000);
   fake_now += 50000;
   pass();
   fake_now += 50000;
   pass({BIND_DOWN});
   // The previous press was only 100000 microseconds ago. The 200000 shows that the time runs from
   // the first press of the series.
   EXPECT_EQ(t->action_press_time, 200000);
   // After a longer rest a press starts over.
   pass();
   // With the 10000 below, the next press comes 310000 microseconds after the last one, beyond the
   // 200000 that still count as a repeat.
   fake_now += 300000;
   pass();
   fake_now += 10000;
   pass({BIND_DOWN});
   EXPECT_EQ(t->action_press_time, 0);
   // Another action starts over too.
   fake_now += 10000;
   pass();
   fake_now += 10000;
   pass({BIND_UP});
   // Only 20000 microseconds have passed since the last press, so it is the change from down to up
   // that starts the count again.
   EXPECT_EQ(t->action_press_time, 0);
}

TEST_F(check_state, the_menu_leaves_and_quits_when_asked)
{
   runloop_menu_enter();
   pass();
   menu_state_get_ptr()->pending_quit = true;
   pass();
   EXPECT_FALSE(menu_driver_is_alive());
   // The request is used up once served, so the menu opened again below starts without it.
   EXPECT_FALSE(menu_state_get_ptr()->pending_quit);

   runloop_menu_enter();
   pass();
   menu_state_get_ptr()->pending_shutdown = true;
   pass();
   EXPECT_FALSE(menu_state_get_ptr()->pending_shutdown);
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_SHUTDOWN, nullptr));
   EXPECT_FALSE(menu_driver_is_alive());
}

TEST_F(check_state, the_exit_key_in_the_menu_quits_unless_a_dialog_captures_it)
{
   runloop_menu_enter();
   pass();
   input_driver_capturing_dialog = true;
   EXPECT_NE(pass({BIND_EXIT_EMULATOR}), RUNLOOP_STATE_QUIT);
   input_driver_capturing_dialog = false;
   // Releases the exit key, which was down while the dialog had it, so that the next pass is a
   // fresh press.
   pass();
   EXPECT_EQ(pass({BIND_EXIT_EMULATOR}), RUNLOOP_STATE_QUIT);
}

TEST_F(check_state, shader_hotkeys_walk_the_shader_folder)
{
   test_scratch_dir dir;
   for (const char *name : {"a.slangp", "b.slangp", "c.slangp"})
      ASSERT_TRUE(test_write_file(dir.file(name), "shaders = 0\n"));
   strlcpy(s->paths.video_shader_dir, dir.file("").c_str(), sizeof(s->paths.video_shader_dir));
   // The files and the folder setting have to be in place first, since this event builds the list
   // that the hotkeys walk.
   ASSERT_TRUE(command_event(EVENT_CMD_SHADER_DIR_INIT, nullptr));
   unsigned *index = nullptr;
   ASSERT_NE(video_shader_dir_list(&index), nullptr);

   // The first next of the run takes the first entry itself.
   struct step
   {
      unsigned id;
      unsigned index;
   } script[] = {{BIND_SHADER_NEXT, 0},
                 {BIND_SHADER_NEXT, 1},
                 {BIND_SHADER_PREV, 0},
                 {BIND_SHADER_PREV, 2},
                 {BIND_SHADER_NEXT, 0}};
   // With three entries the walk wraps at both ends: previous from 0 goes to 2, and next from 2
   // goes back to 0.
   for (const step &st : script)
   {
      pass({st.id});
      pass();
      EXPECT_EQ(*index, st.index);
   }
   // The test built the list itself and TearDown does not drop it, so it is dropped here.
   command_event(EVENT_CMD_SHADER_DIR_DEINIT, nullptr);
}

TEST_F(check_state, cheat_hotkeys_select_and_toggle_with_wrap)
{
   // Three cheats, selected by index 0 to 2. Stepping down from 0 wraps to 2, and stepping up from
   // there wraps to 0. TearDown frees them.
   cheat_manager_alloc(3);
   struct cheat_state *cheats = cheat_manager_get_state();
   struct step
   {
      unsigned id;
      unsigned selected;
   } script[] = {{BIND_CHEAT_INDEX_MINUS, 2}, {BIND_CHEAT_INDEX_PLUS, 0}, {BIND_CHEAT_INDEX_PLUS, 1}};
   for (const step &st : script)
   {
      pass({st.id});
      pass();
      EXPECT_EQ(cheats->selected, st.selected);
   }
   test_scratch_dir dir;
   test_stderr_capture capture(dir.file("err.txt"));
   pass({BIND_CHEAT_TOGGLE});
   pass();
   // The script ended with index 1 selected, so the toggle acts on the second cheat, and the
   // message names it by the same zero-based index.
   EXPECT_TRUE(cheats->cheats[1].enable);
   std::string err = capture.finish();
   EXPECT_NE(err.find("Cheat: #1 [ON]: "), std::string::npos) << err;
}
