/*
 * Keeps the states behind the menu's overlays in file statics: the help kind that waits, the open
 * line input and the on-screen keyboard's page and selection. Opening a line input fetches the
 * menu handle, starts a keyboard line with the caller's callback and only then records title and
 * setting; menu_line_input_close clears them again. The pointer getters hand out the live states,
 * so what a caller writes there takes effect at once.
 */
#include "menu/menu_dialog.h"

#include "input/input_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "menu/menu_driver.h"

static struct
{
   bool pending;
   enum menu_help_kind kind;
} menu_help;

static struct menu_line_input_state menu_line_input;

// Pages count from 1, so that is the start value; the grid holds null pointers until it is filled.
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

void menu_help_set_pending(enum menu_help_kind kind)
{
   menu_help.pending = true;
   menu_help.kind = kind;
}

bool menu_help_is_pending(void)
{
   return menu_help.pending;
}

enum menu_help_kind menu_help_kind_get(void)
{
   return menu_help.kind;
}

void menu_help_pending_clear(void)
{
   menu_help.pending = false;
   menu_help.kind = MENU_HELP_NONE;
}

struct menu_line_input_state *menu_line_input_get_ptr(void)
{
   return &menu_line_input;
}

bool menu_line_input_is_open(void)
{
   return menu_line_input.open;
}

bool menu_line_input_start(const struct menu_line_input_request *request)
{
   // Everything that can fail comes before the first write, so a refused start leaves the previous
   // title, setting and open flag as they were.
   struct menu_handle *handle = NULL;
   if (!request || !menu_driver_control(MENU_REQ_GET_HANDLE, &handle) || !handle)
      return false;
   // The new line replaces the old one and blocks the keyboard mapping.
   if (!input_keyboard_start_line(handle, request->cb))
      return false;
   menu_line_input.open = true;
   // A missing title or setting becomes an empty string, and text over 255 bytes is cut to leave
   // room for the terminator.
   strlcpy(menu_line_input.title, request->title ? request->title : "", sizeof(menu_line_input.title));
   strlcpy(menu_line_input.setting, request->setting ? request->setting : "", sizeof(menu_line_input.setting));
   menu_line_input.index = request->index;
   return true;
}

void menu_line_input_close(void)
{
   menu_line_input = {};
   // Without this the button that finished the line could also act on the list underneath.
   input_driver_flushing_input = true;
}

// The search comes with the dialogs' search completion; until then a
// search cannot start.
bool menu_line_input_start_search(void)
{
   return false;
}

struct menu_osk_state *menu_osk_get_ptr(void)
{
   return &menu_osk;
}

const char *const *menu_osk_page_keys(unsigned page)
{
   // Page 7 gives row 6, while 0 and 8 both give row 0, so the index stays inside the table. The
   // keys are static and outlive the caller's use.
   return menu_osk_pages[page >= 1 && page <= MENU_OSK_PAGES ? page - 1 : 0];
}

// Typing needs the open line input, which the dialogs bring.
void menu_osk_key_press(int)
{
}
