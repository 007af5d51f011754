/*
 * Holds the key pages of the on-screen keyboard and carries out a key press. A key is an index
 * into the current page, and the text found there decides what it does. Backspace and return go
 * out as keyboard events, the page keys change the shared page number, and other texts go straight
 * into the keyboard line of the open prompt.
 */
#include <stdlib.h>
#include <string.h>

#include "input/input_driver.h"
#include "input/input_keyboard.h"
#include "menu/menu_dialog.h"

static struct menu_osk_state menu_osk = {1, 0, {}};

// Latin lower and upper case, symbols, hiragana, katakana. The last key of
// each row edits: backspace, return, shift, unshift; the last one moves
// to the next page.
static const char *const menu_osk_pages[MENU_OSK_PAGES][MENU_OSK_KEYS] = {
   {
      "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "⇦", "q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "⏎",
      "a", "s", "d", "f", "g", "h", "j", "k", "l", "@", "⇧", "z", "x", "c", "v", "b", "n", "m", " ", "-", ".", "⊕",
   },
   {
      "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "⇦", "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "⏎",
      "A", "S", "D", "F", "G", "H", "J", "K", "L", "+", "⇩", "Z", "X", "C", "V", "B", "N", "M", " ", "_", "/", "⊕",
   },
   {
      "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "⇦", "!", "\"", "#", "$",  "%", "&", "'", "*", "(", ")", "⏎",
      "+", ",", "-", "~", "/", ":", ";", "=", "<", ">", "⇩", "?", "@",  "[", "\\", "]", "^", "_", "|", "{", "}", "⊕",
   },
   {
      "あ", "い", "う", "え", "お", "ら", "り", "る", "れ", "ろ", "⇦",  "か", "き", "く", "け",
      "こ", "が", "ぎ", "ぐ", "げ", "ご", "⏎",  "さ", "し", "す", "せ", "そ", "ざ", "じ", "ず",
      "ぜ", "ぞ", "⇧",  "た", "ち", "つ", "て", "と", "だ", "ぢ", "づ", "で", "ど", "⊕",
   },
   {
      "な", "に", "ぬ", "ね", "の", "ば", "び", "ぶ", "べ", "ぼ", "⇦",  "は", "ひ", "ふ", "へ",
      "ほ", "ぱ", "ぴ", "ぷ", "ぺ", "ぽ", "⏎",  "ま", "み", "む", "め", "も", "ん", "っ", "ゃ",
      "ゅ", "ょ", "⇧",  "や", "ゆ", "よ", "わ", "を", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "⊕",
   },
   {
      "ア", "イ", "ウ", "エ", "オ", "ラ", "リ", "ル", "レ", "ロ", "⇦",  "カ", "キ", "ク", "ケ",
      "コ", "ガ", "ギ", "グ", "ゲ", "ゴ", "⏎",  "サ", "シ", "ス", "セ", "ソ", "ザ", "ジ", "ズ",
      "ゼ", "ゾ", "⇧",  "タ", "チ", "ツ", "テ", "ト", "ダ", "ヂ", "ヅ", "デ", "ド", "⊕",
   },
   {
      "ナ", "ニ", "ヌ", "ネ", "ノ", "バ", "ビ", "ブ", "ベ", "ボ", "⇦",  "ハ", "ヒ", "フ", "ヘ",
      "ホ", "パ", "ピ", "プ", "ペ", "ポ", "⏎",  "マ", "ミ", "ム", "メ", "モ", "ン", "ッ", "ャ",
      "ュ", "ョ", "⇧",  "ヤ", "ユ", "ヨ", "ワ", "ヲ", "ァ", "ィ", "ゥ", "ェ", "ォ", "⊕",
   },
};

struct menu_osk_state *menu_osk_get_ptr(void)
{
   return &menu_osk;
}

const char *const *menu_osk_page_keys(unsigned page)
{
   // Pages count from 1, so page 1 is element 0. Any number out of range falls back to the first
   // page, so the caller gets a full set of keys for it too.
   return menu_osk_pages[page >= 1 && page <= MENU_OSK_PAGES ? page - 1 : 0];
}

// The key's text at the cursor of the keyboard's line, which stays
// terminated; its last character is what the next backspace deletes.
static void menu_osk_type(struct input_keyboard_line *line, const char *text)
{
   size_t n = strlen(text);
   // Growing comes first: if it fails, the old buffer is still valid and the line stays as it was.
   // size does not count the terminator, hence the + 1.
   char *grown = (char *)realloc(line->buffer, (size_t)line->size + n + 1);
   if (!grown)
      return;
   line->buffer = grown;
   // The tail moves up to make room, with memmove because the ranges can overlap. Typing the
   // two-byte "é" at cursor 1 of "ab" moves "b" to offset 3 and ends with cursor 3 and size 4.
   // Both counts are in bytes and change only after the copies that need their old values.
   memmove(grown + line->cursor + n, grown + line->cursor, line->size - line->cursor);
   memcpy(grown + line->cursor, text, n);
   line->cursor += (uint32_t)n;
   line->size += (uint32_t)n;
   grown[line->size] = '\0';
   input_keyboard_line_utf8_end(text);
}

void menu_osk_key_press(int k)
{
   if (k < 0 || k >= MENU_OSK_KEYS)
      return;
   // Keys count row by row, 11 to a row: on page 1, key 14 is "r" and key 10 is backspace. The
   // shift key leads to page 2 from the kana pages too, and the next-page key wraps from the last
   // page to 1.
   const char *key = menu_osk_page_keys(menu_osk.page)[k];
   if (!strcmp(key, "⇦"))
      input_keyboard_event(true, 127, 127, 0, INPUT_DEVICE_KEYBOARD);
   else if (!strcmp(key, "⏎"))
      input_keyboard_event(true, 10, 10, 0, INPUT_DEVICE_KEYBOARD);
   else if (!strcmp(key, "⇧"))
      menu_osk.page = 2;
   else if (!strcmp(key, "⇩"))
      menu_osk.page = 1;
   else if (!strcmp(key, "⊕"))
      menu_osk.page = menu_osk.page >= 1 && menu_osk.page < MENU_OSK_PAGES ? menu_osk.page + 1 : 1;
   else if (menu_line_input_is_open() && menu_line_input_get_ptr()->line && input_keyboard_line_active())
      menu_osk_type(menu_line_input_get_ptr()->line, key);
}
