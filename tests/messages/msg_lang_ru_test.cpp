#include <gtest/gtest.h>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "tests/messages/msg_language_fixture.h"

// Russian as the user sees it: its own rows before any English label, the
// English answer where it has none, and English help with the Russian
// no-information text.

using msg_russian = msg_in_language<MSG_LANGUAGE_RUSSIAN>;

TEST_F(msg_russian, own_rows_come_before_english_labels_and_the_rest_is_english)
{
   msg_expect_texts(msg_text_ru, {
                                    {71, "Не удалось запустить звуковой драйвер. Будет продолжено без звука."},
                                    {72, "Найдено последний слот состояния"},
                                    {2976, "Переименовать"},
                                    // A database filter stands on its display entry; the
                                    // identifier entry beside it keeps English's identifier.
                                    {3151, "База данных - фильтр: по происхождению"},
                                    {3149, "null", "database_cursor_list_entry_origin"},
                                    {3184, "База данных - фильтр: Вышедшие по годам"},
                                    {3182, "null", "database_cursor_list_releasedate_by_year"},
                                    {2, "null", "Failed to set disk"},
                                    {3209, "null", "Arabic"},
                                    {3210, "null", "Greek"},
                                    {3202, "Русский"},
                                    {528, "NVIDIA Shield"},
                                    {2510, "ВКЛ"},
                                    {3212, "Нет информации."},
                                    {3474, "null", "Emulator"},
                                 });
   // Row 886 is English of its own, not English's wording.
   EXPECT_STRNE(msg_text_get(886), msg_text_en(886));
}

TEST_F(msg_russian, rows_take_the_arguments_of_the_english_entry)
{
   EXPECT_EQ(msg_formatted(msg_text_get(10), 3u), "Вы присоединились под именем 3");
   EXPECT_EQ(msg_formatted(msg_text_get(76), "Ann", "10.0.0.2"), "Установлено соединение с: \"Ann (10.0.0.2)\"");
   EXPECT_EQ(msg_formatted(msg_text_get(238), 0), "Сохранено в слот #0.");
}

TEST_F(msg_russian, help_is_english_with_the_russian_no_information_text)
{
   msg_help_result none = msg_help_run(msg_help_get, 0);
   EXPECT_EQ(none.text, "Нет информации.");
   EXPECT_EQ(none.result, -1);
   msg_help_result english = msg_help_run(msg_help_get, 312);
   EXPECT_EQ(english.text, msg_english_help(312));
   EXPECT_EQ(english.result, 0);
}
