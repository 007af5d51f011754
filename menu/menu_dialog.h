#ifndef MENU_MENU_DIALOG_H
#define MENU_MENU_DIALOG_H

#include <stdbool.h>

#include "input/input_keyboard.h"

struct setting_record;

// The widgets the drivers show over a list: the pending help dialog, the
// line input and its on-screen keyboard.

enum menu_help_kind
{
   MENU_HELP_NONE = 0,
   MENU_HELP_WELCOME = 1,
   MENU_HELP_EXTRACT = 2
};

// A help dialog waits to be shown; kind is what it shows.
void menu_help_set_pending(enum menu_help_kind kind);
bool menu_help_is_pending(void);
enum menu_help_kind menu_help_kind_get(void);
// Clears the pending flag and the kind.
void menu_help_pending_clear(void);

// The line input: open (the on-screen keyboard is shown while it is),
// its title and the name of the setting it edits.
struct menu_line_input_state
{
   bool open;
   char title[256];
   char setting[256];
   unsigned index;
};

struct menu_line_input_state *menu_line_input_get_ptr(void);
bool menu_line_input_is_open(void);

// What a line input is opened with; cb receives the typed line.
struct menu_line_input_request
{
   const char *title;
   const char *setting;
   unsigned type;
   unsigned index;
   input_keyboard_line_complete_t cb;
};

// Opens the line input: a new keyboard line (the menu handle its user
// data) takes the keys. false without a menu.
bool menu_line_input_start(const struct menu_line_input_request *request);
// What every completion does last: the line input is cleared and the
// menu takes no input until every button is up.
void menu_line_input_close(void);
// Opens the line input for a search of the selection list; false while
// the line input cannot open.
bool menu_line_input_start_search(void);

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
// Types key k of the current grid into the line input; nothing for k < 0.
void menu_osk_key_press(int k);

#endif
