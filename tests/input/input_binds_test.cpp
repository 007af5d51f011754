/*
 * Checks the bind tables and the conversions around them: defaults after a reset, names to ids and
 * key codes and back, configuration text to packed button, axis and mouse values, and binds to
 * display text. Most cases are tables of input and expected output run in a loop. The binds and
 * device slots are global, so tests that depend on them call input_config_reset first. The parser
 * tests work on a local bind and a configuration built in memory, and touch neither.
 */
#include "input/input_binds.h"

#include "config/configuration.h"
#include "config/configuration_key_names.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/log/log.h"

#include <gtest/gtest.h>

#include <string>

TEST(input_binds, reset_gives_the_built_in_defaults)
{
   // A heap string, like the labels the parser stores, which their owner releases with free.
   input_config_binds[0][0].joykey_label = strdup("old");
   input_config_binds[0][0].joykey = 3;
   input_config_reset();
   const struct input_bind &b = input_config_binds[0][0];
   EXPECT_EQ(b.valid, 1);
   EXPECT_EQ(b.key, 122u);
   EXPECT_EQ(b.joykey, NO_BTN);
   EXPECT_EQ(b.joyaxis, AXIS_NONE);
   EXPECT_EQ(b.mbutton, NO_BTN);
   EXPECT_EQ(b.joykey_label, nullptr);
   EXPECT_EQ(input_config_binds[0][71].key, 282u); // menu_toggle: F1
   EXPECT_EQ(input_config_binds[0][61].key, 0u);   // enable_hotkey: no key
   EXPECT_EQ(input_config_binds[0][73].id, 73);
   // User 2 has the core binds up to 35 as valid entries, but no default keys, as the next check
   // shows.
   EXPECT_EQ(input_config_binds[1][35].valid, 1);
   EXPECT_EQ(input_config_binds[1][0].key, 0u);
   EXPECT_EQ(input_config_binds[1][36].valid, 0); // hotkeys exist for user 1 only
   // This compares addresses: the per-user pointer leads to the table row itself, so a change
   // through one is seen through the other.
   EXPECT_EQ(input_config_user_binds[15], input_config_binds[15]);

   EXPECT_EQ(input_config_translate_str_to_bind_id("turbo"), 35u);
   EXPECT_EQ(input_config_translate_str_to_bind_id("streaming_toggle"), 73u);
   // 74, one past the last id 73, means not found. Bind names are case sensitive: "turbo" gives 35
   // but "Turbo" misses.
   EXPECT_EQ(input_config_translate_str_to_bind_id("Turbo"), 74u);
   EXPECT_EQ(input_config_translate_str_to_bind_id("foo"), 74u);
   EXPECT_EQ(input_config_bind_map_get_meta(36), 1u);
   EXPECT_EQ(input_config_bind_map_get_meta(37), 2u);
   EXPECT_EQ(input_config_bind_map_get_meta(35), 0u);
   EXPECT_STREQ(input_config_bind_map_get_base(8), "a");
   // The map has one entry more than there are binds, and it is marked invalid, so a loop can stop
   // on it.
   EXPECT_FALSE(input_config_bind_map[INPUT_BIND_COUNT].valid);
}

TEST(input_binds, key_names_both_ways)
{
   // Key names ignore case, unlike bind names. A letter gives the code of its lower case form, so
   // "A" is 97.
   EXPECT_EQ(input_config_translate_str_to_rk("A"), 97u);
   EXPECT_EQ(input_config_translate_str_to_rk("Escape"), 27u);
   EXPECT_EQ(input_config_translate_str_to_rk("f12"), 293u);
   EXPECT_EQ(input_config_translate_str_to_rk("keypad9"), 265u);
   EXPECT_EQ(input_config_translate_str_to_rk("nul"), 0u);
   EXPECT_EQ(input_config_translate_str_to_rk("1"), 49u);
   EXPECT_EQ(input_config_translate_str_to_rk(","), 44u);
   // Verbosity is global, so the old value is kept and put back for the tests that follow.
   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   testing::internal::CaptureStderr();
   // An unknown name gives 0, the same as the real name "nul"; the log line is what tells the two
   // apart.
   EXPECT_EQ(input_config_translate_str_to_rk("nosuchkey"), 0u);
   EXPECT_NE(testing::internal::GetCapturedStderr().find("Key name nosuchkey not found.\n"), std::string::npos);
   *log_verbosity_flag() = verbose;

   struct
   {
      unsigned code;
      const char *name;
   } codes[] = {{97, "a"}, {96, "tilde"}, {270, "add"}, {269, "subtract"}, {282, "f1"}, {0, "nul"}, {9999, ""}};
   for (const auto &c : codes)
   {
      // The buffer starts as "x" so that the empty result for 9999 proves it was written. The
      // function takes no size, so the caller must offer enough room.
      char name[64] = "x";
      input_keymaps_translate_rk_to_str(c.code, name);
      EXPECT_STREQ(name, c.name) << c.code;
   }
}

TEST(input_binds, pad_and_mouse_parts_from_a_configuration)
{
   struct
   {
      // A hat bind has its direction in the top four bits and the hat number below. "h1left" is
      // 0x2000 for left plus 1, giving 0x2001, and "h2right" is 0x1000 plus 2.
      const char *value;
      uint16_t joykey;
   } buttons[] = {{"h1left", 0x2001}, {"h0up", 0x8000}, {"h2right", 0x1002}, {"5", 5},
                  {"0x10", 16},       {"nul", NO_BTN},  {"h1sideways", 77}};
   for (const auto &c : buttons)
   {
      struct config_file *conf = config_file_load(NULL, 0, NULL);
      ASSERT_TRUE(config_file_set_string(conf, "input_player1_a_btn", c.value));
      struct input_bind bind = {};
      // 77 is a marker: the unknown direction in "h1sideways" must leave it in place, while "nul"
      // overwrites it with NO_BTN.
      bind.joykey = 77;
      // The key is put together from the prefix, the bind name and the suffix, here
      // input_player1_a_btn.
      input_config_parse_joy_button(conf, "input_player1", "a", &bind);
      EXPECT_EQ(bind.joykey, c.joykey) << c.value;
      config_file_free(conf);
   }

   struct
   {
      // The upper half holds a negative axis and the lower half a positive one, with 0xFFFF for
      // the unused half. "+0" becomes 0xFFFF0000 and "-1" becomes 0x0001FFFF. Without a sign, as
      // in "7", the old axis stays.
      const char *value;
      uint32_t joyaxis;
   } axes[] = {{"+0", 0xFFFF0000u}, {"-1", 0x0001FFFFu}, {"+0x2", 0xFFFF0002u}, {"nul", AXIS_NONE}, {"7", 0x1234u}};
   for (const auto &c : axes)
   {
      struct config_file *conf = config_file_load(NULL, 0, NULL);
      ASSERT_TRUE(config_file_set_string(conf, "input_enable_hotkey_axis", c.value));
      struct input_bind bind = {};
      bind.joyaxis = 0x1234u;
      input_config_parse_joy_axis(conf, "input", "enable_hotkey", &bind);
      EXPECT_EQ(bind.joyaxis, c.joyaxis) << c.value;
      // The saved axis follows the current one whenever the key is present, even if its value is
      // refused: for "7" it goes from 0 to 0x1234. With an absent key it is left alone, as checked
      // further down.
      EXPECT_EQ(bind.saved_joyaxis, c.joyaxis) << c.value;
      config_file_free(conf);
   }

   struct
   {
      // The stored number is an id, not the typed one. Wheel ids lie between the buttons (wu is
      // 4), so "1" gives 2 but "3" gives 6. A number without a button, like 9, unbinds instead of
      // keeping the old value.
      const char *value;
      uint16_t mbutton;
   } mice[] = {{"1", 2}, {"3", 6}, {"5", 10}, {"wu", 4}, {"whd", 8}, {"9", NO_BTN}};
   for (const auto &c : mice)
   {
      struct config_file *conf = config_file_load(NULL, 0, NULL);
      ASSERT_TRUE(config_file_set_string(conf, "input_player2_b_mbtn", c.value));
      struct input_bind bind = {};
      input_config_parse_mouse_button(conf, "input_player2", "b", &bind);
      EXPECT_EQ(bind.mbutton, c.mbutton) << c.value;
      config_file_free(conf);
   }

   // Absent keys leave the bind alone; labels replace the old ones.
   struct config_file *conf = config_file_load(NULL, 0, NULL);
   ASSERT_TRUE(config_file_set_string(conf, "input_player1_x_btn_label", "Cross"));
   // Zeroing makes the label null, so the parser finds no wild pointer when it replaces the old
   // label.
   struct input_bind bind = {};
   // Four different values, so that a parser writing to the wrong field would show.
   bind.joykey = 9;
   bind.joyaxis = 3;
   bind.saved_joyaxis = 4;
   bind.mbutton = 6;
   input_config_parse_joy_button(conf, "input_player1", "x", &bind);
   input_config_parse_joy_axis(conf, "input_player1", "x", &bind);
   input_config_parse_mouse_button(conf, "input_player1", "x", &bind);
   EXPECT_EQ(bind.joykey, 9);
   EXPECT_EQ(bind.joyaxis, 3u);
   EXPECT_EQ(bind.saved_joyaxis, 4u);
   EXPECT_EQ(bind.mbutton, 6);
   EXPECT_STREQ(bind.joykey_label, "Cross");
   // The label now belongs to the owner of the bind, and freeing the configuration doesn't release
   // it.
   free(bind.joykey_label);
   config_file_free(conf);
}

TEST(input_binds, device_slots_number_shared_names)
{
   input_config_reset();
   EXPECT_EQ(input_config_get_device_name(0), nullptr);
   input_config_set_device_name(0, "XInput Controller");
   input_config_set_device_name(1, "Other Pad");
   input_config_set_device_name(2, "XInput Controller");
   input_config_set_device_name(3, "XInput Controller");
   // An empty name counts as no name, so the slot reads back as null below.
   input_config_set_device_name(4, "");
   EXPECT_STREQ(input_config_get_device_name(2), "XInput Controller");
   // Ports 0, 2 and 3 share a name and are numbered 1, 2 and 3 in port order; a name used once has
   // index 0.
   EXPECT_EQ(input_config_get_device_name_index(0), 1u);
   EXPECT_EQ(input_config_get_device_name_index(1), 0u);
   EXPECT_EQ(input_config_get_device_name_index(2), 2u);
   EXPECT_EQ(input_config_get_device_name_index(3), 3u);
   EXPECT_EQ(input_config_get_device_name(4), nullptr);
   // 16 is the first port past the last slot, 15, and gives null instead of reading outside the
   // table.
   EXPECT_EQ(input_config_get_device_name(16), nullptr);

   std::string long_name(100, 'n');
   input_config_set_device_display_name(5, long_name.c_str());
   // A name is cut to 63 characters, which leaves room for the terminator in 64 bytes.
   EXPECT_EQ(std::string(input_config_get_device_display_name(5)), long_name.substr(0, 63));
   input_config_set_device_ids(0, 0x045E, 0x028E);
   EXPECT_EQ(input_config_get_device_vid(0), 0x045E);

   // Reset clears names and ids.
   input_config_reset();
   EXPECT_EQ(input_config_get_device_name(0), nullptr);
   EXPECT_EQ(input_config_get_device_vid(0), 0);
}

TEST(input_binds, descriptions_are_the_catalogue_texts)
{
   struct
   {
      // Several rows sit where the kind of input changes: 15 is still a button, 16 and 23 are
      // analog directions, and 24 belongs to the gun.
      unsigned id;
      const char *text;
   } rows[] = {{0, "B button (down)"},
               {15, "R3 button (thumb)"},
               {16, "Left analog X+ (right)"},
               {23, "Right analog Y- (up)"},
               {24, "Gun Trigger"},
               {35, "Turbo"},
               {36, "Fast forward toggle"},
               {45, "Savestate slot -"},
               {46, "Rewind"},
               {47, "Input replay movie record toggle"},
               {61, "Hotkeys"},
               {70, "Desktop menu toggle"},
               {71, "Menu toggle"},
               {72, "Recording toggle"},
               {73, "Streaming toggle"}};
   for (const auto &row : rows)
      EXPECT_STREQ(input_config_bind_map_get_desc(row.id), row.text) << row.id;
   EXPECT_EQ(input_config_bind_map_get_desc(74), nullptr);
}

TEST(input_binds, every_key_name_round_trips_to_its_code)
{
   // Every code that has a name comes back to that code, and its written
   // name is the first in the table (or the letter itself).
   unsigned named = 0;
   // 324 is the end of the key codes; codes without a name in between come back as an empty string
   // and are skipped.
   for (unsigned code = 0; code < 324; code++)
   {
      char name[64];
      input_keymaps_translate_rk_to_str(code, name);
      if (!name[0])
         continue;
      named++;
      EXPECT_EQ(input_config_translate_str_to_rk(name), code) << name;
   }
   // A code that lost its name would be skipped silently in the loop, so the total is what catches
   // it.
   EXPECT_EQ(named, 26u + 111u); // the letters, and every table code once (three share two names)
}

TEST(input_binds, display_forms)
{
   // The formatting reads the label setting, so the settings must exist before the first call.
   config_settings_alloc();
   struct input_bind none = {};
   // Zero is a real button, so an unbound part needs its own marker. A key is different: 0 there
   // means no key.
   none.joykey = NO_BTN;
   none.joyaxis = AXIS_NONE;
   none.mbutton = NO_BTN;
   struct
   {
      uint16_t joykey;
      uint32_t joyaxis;
      uint32_t key;
      uint16_t mbutton;
      uint16_t auto_joykey; // NO_BTN: no autoconfiguration bind
      uint32_t auto_joyaxis;
      // The parts come in the order pad, key, mouse. A pad bind of the user's own hides the
      // automatic one, and a button goes before an axis, so 5 with axis +2 and automatic 3 shows
      // just "5 (N/A)". 0x3000 has two direction bits set and prints "?".
      const char *text;
   } rows[] = {
      {NO_BTN, AXIS_NONE, 0, NO_BTN, NO_BTN, AXIS_NONE, "---"},
      {NO_BTN, AXIS_NONE, 120, NO_BTN, 3, AXIS_NONE, "Auto: 3 (N/A), (Key: x)"},
      {NO_BTN, AXIS_NONE, 0, NO_BTN, NO_BTN, AXIS_NEG(1), "Auto: -1 (N/A)"},
      {5, AXIS_POS(2), 0, NO_BTN, 3, AXIS_NONE, "5 (N/A)"},
      {0x8001, AXIS_NONE, 0, NO_BTN, NO_BTN, AXIS_NONE, "Hat #1 up (N/A)"},
      {0x4000, AXIS_NONE, 0, NO_BTN, NO_BTN, AXIS_NONE, "Hat #0 down (N/A)"},
      {0x3000, AXIS_NONE, 0, NO_BTN, NO_BTN, AXIS_NONE, "Hat #0 ? (N/A)"},
      {NO_BTN, AXIS_POS(4), 270, 3, NO_BTN, AXIS_NONE, "+4 (N/A), (Key: add), Mouse 2"},
      {NO_BTN, AXIS_NONE, 0, 8, NO_BTN, AXIS_NONE, "Wheel Right"},
      {NO_BTN, AXIS_NONE, 27, 10, NO_BTN, AXIS_NONE, "(Key: escape), Mouse 5"},
   };
   for (const auto &row : rows)
   {
      struct input_bind bind = none, auto_bind = none;
      bind.joykey = row.joykey;
      bind.joyaxis = row.joyaxis;
      bind.key = row.key;
      bind.mbutton = row.mbutton;
      auto_bind.joykey = row.auto_joykey;
      auto_bind.joyaxis = row.auto_joyaxis;
      // Rows without any automatic part pass null, so the case of a missing profile is covered
      // too.
      bool has_auto = row.auto_joykey != NO_BTN || row.auto_joyaxis != AXIS_NONE;
      char text[128];
      input_config_get_bind_string(text, &bind, has_auto ? &auto_bind : NULL, sizeof(text));
      EXPECT_STREQ(text, row.text);
   }

   // Labels stand in for numbers only when the user asks for them.
   struct input_bind bind = none;
   bind.joykey = 2;
   // A literal is enough here, because the formatting only reads the label and this bind is never
   // freed.
   bind.joykey_label = (char *)"Cross";
   char text[128];
   input_config_get_bind_string(text, &bind, NULL, sizeof(text));
   EXPECT_STREQ(text, "2 (N/A)");
   config_get_ptr()->bools.input_descriptor_label_show = true;
   input_config_get_bind_string(text, &bind, NULL, sizeof(text));
   EXPECT_STREQ(text, "Cross (btn)");
   // The same label now stands for a hat; the marker after it changes from btn to hat, and the
   // text begins with a space.
   bind.joykey = 0x1002;
   input_config_get_bind_string(text, &bind, NULL, sizeof(text));
   EXPECT_STREQ(text, " Cross (hat)");

   // A small buffer is cut, never overrun.
   char small[6];
   input_config_get_bind_string(small, &bind, NULL, sizeof(small));
   // The full text has 12 characters, so six bytes hold the first five and the terminator.
   EXPECT_EQ(strlen(small), 5u);
}
