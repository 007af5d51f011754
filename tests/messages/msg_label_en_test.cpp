/*
 * Checks msg_label_en, which gives the fixed English identifier of a message number, or the string
 * "null" where there is none. The hotkey block has numbered identifiers, and callers may hold on
 * to their pointers while they look up others. The label functions of five other languages must
 * give the same answers.
 */
#include <gtest/gtest.h>

#include <string>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"

TEST(msg_label_en, holds_894_fixed_identifiers_and_75_hotkey_identifiers)
{
   unsigned fixed = 0, hotkeys = 0;
   for (msg_enum msg = 0; msg < MSG_ENUM_COUNT; msg++)
   {
      if (std::string(msg_label_en(msg)) == "null")
         continue;
      // The block includes both ends: 424 - 350 + 1 = 75.
      if (msg >= MSG_HOTKEY_BINDS_FIRST && msg <= MSG_HOTKEY_BINDS_LAST)
         hotkeys++;
      else
         fixed++;
   }
   EXPECT_EQ(fixed, 894u);
   EXPECT_EQ(hotkeys, 75u);
}

TEST(msg_label_en, answers_sample_numbers)
{
   // 349 and 425 sit on either side of the hotkey block, and the last entries lie at and past the
   // table's end.
   static const struct
   {
      msg_enum msg;
      const char *label;
   } cases[] = {
      {0, "null"},
      {2, "Failed to set disk"},
      {3, "null"},
      {47, "configured in port"},
      {71, "failed_to_start_audio_driver"},
      {276, "streaming_title"},
      {313, "filter_by_current_Core"},
      {349, "null"},
      {425, "menu_wallpaper_opacity"},
      {565, "input_kelora_device_p%u"},
      {616, "linuxraw"},
      {617, "udev"},
      {1156, "left thumbnails"},
      {1511, "deferred_playlist_list"},
      {2322, "sinc"},
      {2323, "cc"},
      {2502, "main_menu"},
      {2638, "subsystem_load"},
      {2858, "Determines how configuration files \nare loaded and prioritized."},
      {3001, "netplay_nickname"},
      {3585, "playlist_show_sublabels"},
      {3589, "null"},
      {3590, "null"},
      {0xFFFFFFFFu, "null"},
   };
   for (const auto &c : cases)
      EXPECT_STREQ(msg_label_en(c.msg), c.label) << c.msg;
}

TEST(msg_label_en, hotkey_identifiers_are_constants_that_later_lookups_leave_alone)
{
   // The pointers are kept on purpose across lookups. If the names were built in one shared
   // buffer, all three would read "input_hotkey_binds_74", since 424 - 350 = 74.
   const char *first = msg_label_en(350);
   const char *second = msg_label_en(351);
   const char *last = msg_label_en(424);
   EXPECT_STREQ(first, "input_hotkey_binds_0");
   EXPECT_STREQ(second, "input_hotkey_binds_1");
   EXPECT_STREQ(last, "input_hotkey_binds_74");
   for (msg_enum msg = MSG_HOTKEY_BINDS_FIRST; msg <= MSG_HOTKEY_BINDS_LAST; msg++)
      EXPECT_EQ(msg_label_en(msg), msg_label_en(msg)) << msg;
   EXPECT_STREQ(second, "input_hotkey_binds_1");
   // Compares addresses, not text: the same number must give the same string object each time.
   EXPECT_EQ(msg_label_en(351), second);
}

TEST(msg_label_en, label_copies_answer_as_the_english_labels)
{
   // The loop runs up to and including MSG_ENUM_COUNT, so the first number past the table is
   // compared as well.
   const char *(*const copies[])(msg_enum) = {msg_label_de, msg_label_ko, msg_label_pt_br, msg_label_ar, msg_label_el};
   for (auto copy : copies)
      for (msg_enum msg = 0; msg <= MSG_ENUM_COUNT; msg++)
         ASSERT_STREQ(copy(msg), msg_label_en(msg)) << msg;
}
