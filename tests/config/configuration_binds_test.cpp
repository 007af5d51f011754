/*
 * Checks how input binds become configuration text and are read back: one bind at a time, for all
 * users at once, through a whole configuration file, and as a pad profile named after a device.
 * The fixture prepares the runtime and default settings, then gives a test an empty in-memory file
 * in conf and a scratch folder. The binds themselves sit in the global table input_config_binds,
 * which several tests overwrite directly before saving. Reading tests reset or alter that table
 * first, so that a match can come only from the file.
 */
#include "config/configuration_binds.h"

#include "config/configuration.h"
#include "config/configuration_file.h"
#include "input/input_autoconfigure.h"
#include "input/input_binds.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/support/test_support.h"
#include "vantoro.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace
{
class config_binds : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      conf = config_file_load(NULL, 0, NULL);
      ASSERT_NE(conf, nullptr);
   }
   void TearDown() override
   {
      config_file_free(conf);
      // The binds are global and outlive conf, so a test's changes would reach the next test
      // without this reset.
      input_config_reset();
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   std::string value(const char *key)
   {
      char text[256] = "";
      return config_file_get_string_buf(conf, key, text, sizeof(text)) ? text : "(absent)";
   }

   // Marks the bind valid, since an invalid one is not written. The zeroed start leaves the
   // keyboard key at 0, so a test that needs a key sets it afterwards.
   struct input_bind bind(uint16_t joykey, uint32_t joyaxis, uint16_t mbutton)
   {
      struct input_bind b = {};
      b.valid = 1;
      b.joykey = joykey;
      b.joyaxis = joyaxis;
      b.mbutton = mbutton;
      return b;
   }

   struct config_file *conf = nullptr;
   test_scratch_dir dir;
};
} // namespace

TEST_F(config_binds, every_value_form_is_written)
{
   // save_empty decides what a missing button, axis or mouse button becomes: "nul" when set, no
   // entry when not. In the first row hat 0 up gives "h0up", axis 2 negative gives "-2" and mouse
   // code 2 gives "1". Joypad button 0 is a real button, written as "0"; NO_BTN marks the missing
   // one.
   struct form_case
   {
      struct input_bind bind;
      bool save_empty;
      const char *btn, *axis, *mbtn;
   } cases[] = {
      {bind(HAT_UP_MASK | 0, AXIS_NEG(2), 2), true, "h0up", "-2", "1"},
      {bind(5, AXIS_POS(3), 3), true, "5", "+3", "2"},
      {bind(HAT_DOWN_MASK | 1, AXIS_NONE, 6), true, "h1down", "nul", "3"},
      {bind(HAT_LEFT_MASK | 2, AXIS_NONE, 9), false, "h2left", "(absent)", "4"},
      {bind(HAT_RIGHT_MASK | 3, AXIS_NONE, 10), true, "h3right", "nul", "5"},
      {bind(NO_BTN, AXIS_NONE, 4), true, "nul", "nul", "wu"},
      {bind(NO_BTN, AXIS_NONE, 5), false, "(absent)", "(absent)", "wd"},
      {bind(0, AXIS_NONE, 7), false, "0", "(absent)", "whu"},
      {bind(NO_BTN, AXIS_NONE, 8), false, "(absent)", "(absent)", "whd"},
      {bind(NO_BTN, AXIS_NONE, NO_BTN), true, "nul", "nul", "nul"},
      {bind(NO_BTN, AXIS_NONE, NO_BTN), false, "(absent)", "(absent)", "(absent)"},
   };
   for (const form_case &c : cases)
   {
      // A new file for each row: entries of the row before would otherwise still stand where
      // "(absent)" is expected.
      config_file_free(conf);
      conf = config_file_load(NULL, 0, NULL);
      config_save_keybind(conf, "input_player1", "b", &c.bind, false, c.save_empty);
      EXPECT_EQ(value("input_player1_b_btn"), c.btn);
      EXPECT_EQ(value("input_player1_b_axis"), c.axis);
      EXPECT_EQ(value("input_player1_b_mbtn"), c.mbtn);
      EXPECT_EQ(value("input_player1_b"), "(absent)") << "no key name asked for";
   }

   struct input_bind keyed = bind(NO_BTN, AXIS_NONE, NO_BTN);
   keyed.key = 'g';
   config_save_keybind(conf, "input", "rewind", &keyed, true, false);
   EXPECT_EQ(value("input_rewind"), "g");
   // The key changes along with the flag, so a save that ignored valid would show as "h". Asking
   // for empty entries does not make it write either.
   keyed.valid = 0;
   keyed.key = 'h';
   config_save_keybind(conf, "input", "rewind", &keyed, true, true);
   EXPECT_EQ(value("input_rewind"), "g") << "an invalid bind writes nothing";
}

// Every value form for all 16 users, written and read back.
TEST_F(config_binds, sixteen_users_round_trip)
{
   // Forms and keys are dealt out in different steps, (user + id) % 7 and (user * 3 + id) % 7.
   // User 0 with id 1 gets form 1 and key 1, user 1 with id 0 gets form 1 and key 3, so a form is
   // tried with more than one key.
   const struct input_bind forms[] = {
      bind(HAT_UP_MASK | 0, AXIS_NEG(2), 2),
      bind(5, AXIS_POS(3), 4),
      bind(HAT_RIGHT_MASK | 7, AXIS_NONE, 10),
      bind(NO_BTN, AXIS_NEG(0), 8),
      bind(12, AXIS_NONE, NO_BTN),
      bind(NO_BTN, AXIS_NONE, 7),
      bind(HAT_LEFT_MASK | 1, AXIS_POS(0), 5),
   };
   const unsigned keys[] = {'a', 'z', 273, 13, 0, 282, 'q'};
   // Filled for valid binds and left unset elsewhere. The comparison skips by the same flag, so
   // the reset before reading must leave the same binds valid.
   struct input_bind expected[INPUT_MAX_USERS][INPUT_BIND_COUNT];
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
      for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
      {
         struct input_bind *b = &input_config_binds[user][id];
         if (!b->valid)
            continue;
         unsigned form = (user + id) % 7;
         b->joykey = forms[form].joykey;
         b->joyaxis = forms[form].joyaxis;
         b->mbutton = forms[form].mbutton;
         b->key = keys[(user * 3 + id) % 7];
         expected[user][id] = *b;
      }
   config_save_keybinds(conf);

   char key[64];
   snprintf(key, sizeof(key), "input_player2_%s", input_config_bind_map[BIND_TOGGLE_FAST_FORWARD].base);
   EXPECT_EQ(value(key), "(absent)") << "user 2 has no hotkeys";
   // Keys of a numbered user begin with the 12 characters of input_player and are passed over. The
   // rest must begin with a hotkey's base name; the match is by prefix because a suffix such as
   // _btn can follow.
   for (const struct config_entry *e = conf->entries; e; e = e->next)
      if (e->key && strncmp(e->key, "input_player", 12))
      {
         const char *base = e->key + strlen("input_");
         bool hotkey = false;
         for (unsigned id = INPUT_CORE_BIND_COUNT; id < INPUT_BIND_COUNT; id++)
            hotkey = hotkey || !strncmp(base, input_config_bind_map[id].base, strlen(input_config_bind_map[id].base));
         EXPECT_TRUE(hotkey) << e->key << ": only user 1's hotkeys stand under \"input\"";
      }
   // Expects a one-letter key name, so the index must fall on 'a', 'z' or 'q', at 0, 1 or 6 in
   // keys. Renumbering the bind can move it to an entry without such a name.
   EXPECT_EQ(value("input_toggle_fast_forward"), std::string(1, (char)keys[(0 + BIND_TOGGLE_FAST_FORWARD) % 7]));
   EXPECT_EQ(value("input_player16_b_btn"), "5") << "form (15 + 0) % 7";

   // Without this reset the assigned binds would still be in memory, and a reader that did nothing
   // would pass.
   input_config_reset();
   config_read_keybinds(conf);
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
      for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
      {
         const struct input_bind *b = &input_config_binds[user][id];
         if (!b->valid)
            continue;
         SCOPED_TRACE("user " + std::to_string(user + 1) + " bind " + input_config_bind_map[id].base);
         EXPECT_EQ(b->key, expected[user][id].key);
         EXPECT_EQ(b->joykey, expected[user][id].joykey);
         EXPECT_EQ(b->joyaxis, expected[user][id].joyaxis);
         EXPECT_EQ(b->mbutton, expected[user][id].mbutton);
      }
}

TEST_F(config_binds, the_configuration_file_carries_the_binds)
{
   std::string path = dir.file("main.cfg");
   ASSERT_TRUE(test_write_file(path, "input_player1_b = \"g\"\ninput_player1_b_btn = \"h0up\"\n"
                                     "input_player3_a_axis = \"-2\"\ninput_player2_toggle_fast_forward = \"k\"\n"
                                     "input_toggle_fast_forward = \"F5\"\n"));
   unsigned before = input_config_binds[1][BIND_TOGGLE_FAST_FORWARD].key;
   ASSERT_TRUE(config_load_file(path.c_str(), config_get_ptr()));
   EXPECT_EQ(input_config_binds[0][BIND_B].key, (unsigned)'g');
   EXPECT_EQ(input_config_binds[0][BIND_B].joykey, HAT_UP_MASK | 0);
   EXPECT_EQ(input_config_binds[2][BIND_A].joyaxis, AXIS_NEG(2));
   EXPECT_EQ(input_config_binds[0][BIND_TOGGLE_FAST_FORWARD].key, 286u);
   EXPECT_EQ(input_config_binds[1][BIND_TOGGLE_FAST_FORWARD].key, before) << "user 2 has no hotkeys";

   // A scratch record leaves the program's binds alone.
   struct settings *scratch = (struct settings *)calloc(1, sizeof(struct settings));
   // 'x' differs from the "g" in the file, so it shows whether loading into another record touches
   // the program's binds. The save further down then writes this 'x'.
   input_config_binds[0][BIND_B].key = 'x';
   ASSERT_TRUE(config_load_file(path.c_str(), scratch));
   EXPECT_EQ(input_config_binds[0][BIND_B].key, (unsigned)'x');
   free(scratch);

   std::string saved = dir.file("saved.cfg");
   ASSERT_TRUE(config_save_file(saved.c_str()));
   std::string text = test_read_file(saved);
   EXPECT_NE(text.find("input_player1_b = \"x\""), std::string::npos);
   EXPECT_NE(text.find("input_player1_b_btn = \"h0up\""), std::string::npos);
   EXPECT_NE(text.find("input_player16_y_mbtn = \"nul\""), std::string::npos) << "the main file writes empty entries";
   EXPECT_EQ(text.find("input_player2_toggle_fast_forward"), std::string::npos);
}

TEST_F(config_binds, pad_profile_names_are_safe_for_windows)
{
   // Replaced characters and control codes become one underscore each. A reserved Windows device
   // name gets a leading underscore in either letter case and also with an extension, as in
   // Lpt9.pad; COM0, COM10 and CONSOLE are not treated as reserved.
   struct name_case
   {
      const char *device;
      const char *file;
   } cases[] = {
      {"Pad: A/B", "Pad_ A_B"},
      {"~#%&*{}\\:[]?/|'\"", "________________"},
      {"a<b>c\x01\x1f", "a_b_c__"},
      {"COM1", "_COM1"},
      {"nul", "_nul"},
      {"Lpt9.pad", "_Lpt9.pad"},
      {"aux", "_aux"},
      {"COM10", "COM10"},
      {"COM0", "COM0"},
      {"CONSOLE", "CONSOLE"},
      {"Xbox 360 Controller", "Xbox 360 Controller"},
   };
   char name[256];
   for (const name_case &c : cases)
   {
      config_autoconf_profile_name(name, c.device, sizeof(name));
      EXPECT_STREQ(name, c.file) << c.device;
   }
}

TEST_F(config_binds, a_pad_profile_holds_the_core_binds_only)
{
   struct settings *s = config_get_ptr();
   strlcpy(s->paths.joypad_autoconfig_dir, dir.path.c_str(), sizeof(s->paths.joypad_autoconfig_dir));
   strlcpy(s->arrays.input_joypad_driver, "xinput", sizeof(s->arrays.input_joypad_driver));
   input_config_set_device_name(1, "Game Pad");
   // The profile stores the ids in decimal: 0x45e is 4 * 256 + 94 = 1118, and 0x28e is 2 * 256 +
   // 142 = 654.
   input_config_set_device_ids(1, 0x45e, 0x28e);
   input_config_binds[1][BIND_A].joykey = 3;
   input_config_binds[1][BIND_UP].joykey = HAT_UP_MASK;
   input_config_binds[1][BIND_L_X_MINUS].joyaxis = AXIS_NEG(0);

   EXPECT_FALSE(config_save_autoconf_profile("", 1));
   EXPECT_FALSE(config_save_autoconf_profile(NULL, 1));
   ASSERT_TRUE(config_save_autoconf_profile("Pad: A/B", 1));
   std::string text = test_read_file(dir.file("Pad_ A_B.cfg"));
   EXPECT_NE(text.find("input_driver = \"xinput\""), std::string::npos) << text;
   EXPECT_NE(text.find("input_device = \"Game Pad\""), std::string::npos);
   EXPECT_NE(text.find("input_vendor_id = \"1118\""), std::string::npos);
   EXPECT_NE(text.find("input_product_id = \"654\""), std::string::npos);
   EXPECT_NE(text.find("input_a_btn = \"3\""), std::string::npos);
   EXPECT_NE(text.find("input_up_btn = \"h0up\""), std::string::npos);
   EXPECT_NE(text.find("input_l_x_minus_axis = \"-0\""), std::string::npos);
   EXPECT_EQ(text.find("nul"), std::string::npos) << "empty entries are left out";
   EXPECT_EQ(text.find("input_b = "), std::string::npos) << "no key names";
   EXPECT_EQ(text.find("toggle_fast_forward"), std::string::npos) << "no hotkeys";

   // With the driver's own folder present the profile goes there.
   ASSERT_TRUE(CreateDirectoryA(dir.file("xinput").c_str(), NULL));
   ASSERT_TRUE(config_save_autoconf_profile("COM1", 1));
   EXPECT_NE(test_read_file(dir.file("xinput\\_COM1.cfg")).find("input_a_btn"), std::string::npos);
}
