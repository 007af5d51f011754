/*
 * Checks the English help texts by calling msg_help_en directly, which writes into the caller's
 * buffer and returns 0 for an answered number and -1 otherwise. Most tests go through help(),
 * which sets the buffer's starting content, since an empty and a filled buffer are treated
 * differently. The driver entries depend on settings, which they get through a reader function;
 * the fixture installs one backed by a map and removes it again. The remaining tests cover fixed
 * texts, pages composed from catalogue names, and cutting to a short buffer.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <map>
#include <string>

#include "messages/msg_hash.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"

namespace
{
// Owns the strings whose addresses the reader hands out, so a pointer from the reader is good only
// until its entry is changed or cleared.
std::map<std::string, std::string> test_settings;

// A key that is not in the map answers NULL, which stands for a setting that has no value.
const char *test_settings_reader(const char *key)
{
   auto it = test_settings.find(key);
   return it == test_settings.end() ? NULL : it->second.c_str();
}

// The driver settings as a settings record would answer them.
struct msg_help_settings : ::testing::Test
{
   msg_help_settings()
   {
      msg_hash_set_settings_reader(test_settings_reader);
   }
   // The reader is a global, so it is taken out before the next test, which may count on having no
   // settings. It goes before the map is cleared.
   ~msg_help_settings() override
   {
      msg_hash_set_settings_reader(NULL);
      test_settings.clear();
   }
};

// Runs one help lookup on a buffer that begins with start, which must fit in 4096 bytes with its
// terminator. The text comes back as a copy, so it outlives the local buffer; result may be NULL
// when the return value does not matter.
std::string help(msg_enum msg, const char *start = "", int *result = NULL)
{
   char s[4096];
   strcpy(s, start);
   int r = msg_help_en(msg, s, sizeof(s));
   if (result)
      *result = r;
   return s;
}
} // namespace

// More numbers are answered than have a fixed text: 367 - 320 = 47. Hotkeys without a text, driver
// entries and composed pages account for answers of that kind. Adding or removing a help text
// means changing these totals.
TEST(msg_help_en, holds_320_fixed_texts_and_answers_367_numbers)
{
   unsigned fixed = 0, answered = 0;
   for (msg_enum msg = 0; msg < MSG_ENUM_COUNT; msg++)
   {
      fixed += msg_rows_find(&msg_help_en_table.rows, msg) != NULL;
      // A fresh empty buffer for each number, because text left from the previous one would hide a
      // number that writes nothing.
      char s[4096] = "";
      answered += msg_help_en(msg, s, sizeof(s)) == 0;
      // Even a number without help must leave something to show, the no-information text.
      EXPECT_NE(s[0], '\0') << msg;
   }
   EXPECT_EQ(fixed, 320u);
   EXPECT_EQ(answered, 367u);
}

TEST(msg_help_en, writes_fixed_texts)
{
   static const struct
   {
      msg_enum msg;
      const char *text;
   } cases[] = {
      {312, "Toggles menu."},
      {386, "Toggles between fast-forwarding and \nnormal speed."},
      {393, "Key to exit Vantoro cleanly. \n \nKilling it in any hard way (SIGKILL, etc.) will \n"
            "terminate Vantoro without saving RAM, etc."},
      {421, "Toggles menu."},
      {1468, "Login details for your \n" MSG_ACHIEVEMENTS_SERVICE_NAME
             " account. \n \nVisit " MSG_ACHIEVEMENTS_SERVICE_ADDRESS " and sign up \nfor a free account. \n \n"
             "After you are done registering, you need \nto input the username and password into \n"
             "Vantoro."},
      {3468, "Sets the master volume of the output device."},
   };
   for (const auto &c : cases)
   {
      // 1 is neither of the two return values, so a result that was not stored cannot pass for a
      // real one.
      int result = 1;
      // An answer replaces the old content; it is not appended to it.
      EXPECT_EQ(help(c.msg, "old text", &result), c.text) << c.msg;
      EXPECT_EQ(result, 0) << c.msg;
   }
}

TEST(msg_help_en, numbers_without_help_keep_a_filled_buffer)
{
   // 350 and 424 are the ends of the hotkey block and 349 and 425 their neighbours outside it, so
   // a block that is one number too wide or too narrow fails here.
   static const struct
   {
      msg_enum msg;
      int result; // hotkeys without a text still count as answered
   } cases[] = {{350, 0}, {352, 0},  {385, 0},  {420, 0},   {424, 0},
                {0, -1},  {349, -1}, {425, -1}, {3589, -1}, {3590, -1}};
   for (const auto &c : cases)
   {
      int result = 1;
      EXPECT_EQ(help(c.msg, "", &result), "No information is available.") << c.msg;
      EXPECT_EQ(result, c.result) << c.msg;
      // The text already there may be a translated no-information text from a language that was
      // asked first, so English must leave it alone. The return value is the same as for an empty
      // buffer.
      EXPECT_EQ(help(c.msg, "localised", &result), "localised") << c.msg;
      EXPECT_EQ(result, c.result) << c.msg;
   }
}

TEST(msg_help_en, cuts_to_the_buffer_and_always_terminates)
{
   char s[16];
   // With the buffer full of 'x', a missing terminator cannot be covered up by a zero that
   // happened to be there. The first byte is then cleared to make the buffer count as empty.
   memset(s, 'x', sizeof(s));
   s[0] = '\0';
   EXPECT_EQ(msg_help_en(393, s, sizeof(s)), 0);
   // 16 bytes hold 15 characters and the terminator.
   EXPECT_STREQ(s, "Key to exit Van");

   char kept[4] = "ab";
   // A size of 0 leaves no room even for a terminator, so nothing may be written, yet the number
   // still counts as answered. The composed page 3227 keeps the same rule as the fixed text.
   EXPECT_EQ(msg_help_en(393, kept, 0), 0);
   EXPECT_STREQ(kept, "ab");
   EXPECT_EQ(msg_help_en(3227, kept, 0), 0);
   EXPECT_STREQ(kept, "ab");
}

TEST_F(msg_help_settings, driver_entries_follow_the_settings)
{
   // Setting values match whole and by case: "SINC" is not "sinc", "d3d11" does not pick the "d3d"
   // text and "raw" does not pick "linuxraw". Without a match, video and input fall back to a
   // general text, while the resampler has none and leaves a filled buffer as it is.
   static const struct
   {
      const char *key, *value;
      msg_enum msg;
      const char *start, *text;
   } cases[] = {
      {"audio_resampler", "sinc", 2297, "", "Windowed SINC implementation."},
      {"audio_resampler", "cc", 2297, "", "Convoluted Cosine implementation."},
      {"audio_resampler", "nearest", 2297, "", "No information is available."},
      {"audio_resampler", "nearest", 2297, "kept", "kept"},
      {"audio_resampler", "SINC", 2297, "", "No information is available."},
      {"video_driver", "d3d11", 2303, "", "Current Video driver."},
      {"video_driver", "d3d", 2303, "",
       "Direct3D Video driver. \n \nPerformance for software-rendered cores \n"
       "is dependent on your graphic card's \nunderlying D3D driver)."},
      {"video_driver", "gl", 2303, "kept",
       "OpenGL Video driver. \n \nThis driver allows kelora GL cores to  \nbe used in addition to "
       "software-rendered \ncore implementations.\n \nPerformance for software-rendered and \n"
       "kelora GL core implementations is \ndependent on your graphics card's \n"
       "underlying GL driver)."},
      {"video_driver", "sunxi", 2303, "",
       "Sunxi-G2D Video Driver. \n \nThis is a low-level Sunxi video driver. \n"
       "Uses the G2D block in Allwinner SoCs."},
      {"input_driver", "raw", 2306, "",
       "Input driver.\n \nDepending on video driver, it might \nforce a different input driver."},
      {"input_driver", "linuxraw", 2306, "",
       "linuxraw Input driver. \n \nThis driver requires an active TTY. Keyboard \nevents are read "
       "directly from the TTY which \nmakes it simpler, but not as flexible as udev. \nMice, etc, are "
       "not supported at all. \n \nThis driver uses the older joystick API \n(/dev/input/js*)."},
   };
   for (const auto &c : cases)
   {
      // Drops the previous case's driver, so each case sees just its own setting.
      test_settings.clear();
      test_settings[c.key] = c.value;
      int result = 1;
      EXPECT_EQ(help(c.msg, c.start, &result), c.text) << c.key << "=" << c.value;
      // A driver entry answers 0 even when all it has to offer is the no-information text.
      EXPECT_EQ(result, 0) << c.key << "=" << c.value;
   }
   test_settings["input_driver"] = "udev";
   // rfind with position 0 can match only at the start, so a result of 0 means that the text
   // begins with these words.
   EXPECT_EQ(help(2306).rfind("udev Input driver. \n \nIt uses the recent evdev joypad API", 0), 0u);
}

// Uses no fixture, so no reader is installed here. A missing setting must act like a value that
// matches nothing, not be compared as a string.
TEST(msg_help_en, driver_entries_without_settings_take_their_no_match_answers)
{
   EXPECT_EQ(help(2297), "No information is available.");
   EXPECT_EQ(help(2297, "kept"), "kept");
   EXPECT_EQ(help(2303, "kept"), "Current Video driver.");
   EXPECT_EQ(help(2306).rfind("Input driver.\n", 0), 0u);
}

// Whole pages are compared because the names are filled in by position: two names in the wrong
// order would still give a page that looks complete.
TEST(msg_help_en, composed_pages_are_filled_with_catalogue_texts)
{
   EXPECT_EQ(help(3227), "Vantoro by itself does nothing. \n \nTo make it do things, you need to \nload a program "
                         "into it. \n\nWe call such a program 'Kelora core', \nor 'core' in short. \n \nTo load a "
                         "core, select one from\n'Load Core'.\n \nYou can obtain cores in several ways: \n* "
                         "Download them by going to\n'Online Updater' -> 'Core Updater'.\n* Manually move them "
                         "over to\n'Core'.");
   EXPECT_EQ(help(3233), "You can change the virtual gamepad overlay\nby going to 'Settings' -> 'Onscreen "
                         "Overlay'. \nFrom there you can change the overlay,\nchange the size and opacity of the "
                         "buttons, etc.\n \nNOTE: By default, virtual gamepad overlays are\nhidden when in the "
                         "menu.\nIf you'd like to change this behavior,\nyou can set 'Hide Overlay In Menu' to "
                         "false.");
   EXPECT_EQ(help(3241), "To scan for content, go to 'Scan Content' and\nselect either 'Scan Directory' or Scan "
                         "File'.\n \nFiles will be compared to database entries.\nIf there is a match, it will "
                         "add an entry\nto a collection.\n \nYou can then easily access this content by\ngoing to "
                         "'Load Content' ->\n'Collections'\ninstead of having to go through the\nfilebrowser "
                         "everytime.\n \nNOTE: Content for some cores might still not be\nscannable.");
}

TEST(msg_help_en, troubleshooting_page_appends_its_list_to_its_introduction)
{
   const std::string intro =
      "Vantoro relies on an unique form of\naudio/video synchronization where it needs to be\n"
      "calibrated against the refresh rate of your\ndisplay for best performance results.\n \n"
      "If you experience any audio crackling or video\ntearing, usually it means that you need to\n"
      "calibrate the settings. Some choices below:\n \n";
   const std::string list =
      "a) Go to 'Settings' -> 'Video', and enable\n'Threaded Video'. Refresh rate will not matter\n"
      "in this mode, framerate will be higher,\nbut video might be less smooth.\nb) Go to "
      "'Settings' -> 'Video', and look at\n'Estimated Screen Framerate'. Let it run for\n2048 "
      "frames, then press 'OK'.";
   EXPECT_EQ(help(3237), intro + list);

   // A short buffer loses the list first, then the introduction.
   char s[1024] = "";
   // Room for the introduction, 10 characters of the list and the terminator.
   EXPECT_EQ(msg_help_en(3237, s, intro.size() + 11), 0);
   EXPECT_EQ(std::string(s), intro + list.substr(0, 10));
   // The buffer still holds the previous page, which the new text replaces from the start. 21
   // bytes keep 20 characters of the introduction and nothing of the list.
   EXPECT_EQ(msg_help_en(3237, s, 21), 0);
   EXPECT_EQ(std::string(s), intro.substr(0, 20));
}
