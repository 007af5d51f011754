#ifndef MENU_MENU_DIALOG_H
#define MENU_MENU_DIALOG_H

#include <stdbool.h>
#include <stddef.h>

#include "input/input_keyboard.h"

// The widgets the drivers show over a list: the pending help dialog, the
// line input and its on-screen keyboard.

enum menu_help_kind
{
   MENU_HELP_NONE = 0,
   MENU_HELP_WELCOME = 1,  // closes itself after 3 seconds
   MENU_HELP_EXTRACT = 2,  // closes itself when the asset bundle is extracted
   MENU_HELP_CONTROLS = 3, // the menu's actions with user 1's binds
   MENU_HELP_CHEEVOS = 4,  // an achievement's description
   MENU_HELP_LOAD_CONTENT = 5,
   MENU_HELP_WHAT_IS_A_CORE = 6,
   MENU_HELP_CHANGE_VIRTUAL_GAMEPAD = 7,
   MENU_HELP_AUDIO_VIDEO_TROUBLESHOOTING = 8,
   MENU_HELP_SCANNING_CONTENT = 9 // 10 to 14 show no text
};

// A help dialog of that kind waits to be shown; its welcome timer starts
// afresh.
void menu_help_set_pending(enum menu_help_kind kind);
bool menu_help_is_pending(void);
// The achievement entry (0 the first) whose description the achievement
// description page shows.
void menu_help_set_cheevo(unsigned index);
enum menu_help_kind menu_help_kind_get(void);
// Clears the pending flag (the kind stays for the dialog's text) and
// returns x.
int menu_help_pending_clear(int x);
// The text of the current kind into s (len bytes, 1024 for every page);
// true when the dialog closed itself: the welcome once its 3 seconds have
// run out, the extraction once the bundle is extracted. Those two leave
// the kind at none when they close.
bool menu_help_text(char *s, size_t len);
// While a help dialog is pending, its level ("help") goes on the menu
// stack over the current list.
void menu_help_dialog_push(void);

// The line input: open (the on-screen keyboard is shown while it is),
// its title, the name of the setting it edits, and whether that setting's
// value is a secret, which is never shown nor logged.
struct menu_line_input_state
{
   bool open;
   bool secret;
   char title[256];
   char setting[256];
   unsigned index;
   struct input_keyboard_line *line; // the keyboard's line while open
};

struct menu_line_input_state *menu_line_input_get_ptr(void);
bool menu_line_input_is_open(void);
// What a driver shows of the typed text, into s (len bytes): the text, or
// one "*" a character for a secret; empty while nothing is open or typed.
void menu_line_input_shown_text(char *s, size_t len);

// What a line input is opened with; cb receives the typed line. A line
// is secret when secret is set or the setting's value is one.
struct menu_line_input_request
{
   const char *title;
   const char *setting;
   unsigned type;
   unsigned index;
   bool secret;
   input_keyboard_line_complete_t cb;
};

// Opens the line input: a new keyboard line (the menu handle its user
// data) takes the keys. false without a menu.
bool menu_line_input_start(const struct menu_line_input_request *request);
// What every completion does last: the line input is cleared and the
// menu takes no input until every button is up.
void menu_line_input_close(void);
// Opens the line input titled "Search" for a search of the selection list;
// false while the line input cannot open.
bool menu_line_input_start_search(void);
// The search's completion: the first row whose text (alt label, else path,
// else label) begins with text, ignoring case, else the first that holds it
// anywhere, becomes the selection. Then the line input closes.
void menu_search_done(void *userdata, const char *text);

#define MENU_OSK_KEYS  44
#define MENU_OSK_PAGES 7

// The on-screen keyboard: 11 keys a row, 4 rows; pages 1 to 7.
struct menu_osk_state
{
   unsigned page;
   int ptr; // the selected key, 0 to 43
   const char *grid[MENU_OSK_KEYS];
};

struct menu_osk_state *menu_osk_get_ptr(void);
// The 44 key texts of page 1 to 7; any other page number gives page 1's.
const char *const *menu_osk_page_keys(unsigned page);
// Key k of the current grid: backspace and return go to the keyboard as
// key presses, the page keys switch pages, any other key's text is typed
// into the line input. Nothing for k < 0.
void menu_osk_key_press(int k);

#endif
