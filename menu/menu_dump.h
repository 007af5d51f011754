#ifndef MENU_MENU_DUMP_H
#define MENU_MENU_DUMP_H

#include <stdbool.h>

#include "menu/menu_input.h"

// A test hook: while the environment variable VANTORO_MENU_DUMP names a
// file when the menu is shown, the menu appends one JSON object a line to
// it: the menu shown or hidden, each action with its time and the scroll
// acceleration and the hold time the repeat had counted, the end of a
// hold, the current level (with every row as a driver would draw
// it, secrets hidden) whenever it changed, the end of the wait for held
// keys to be let go, and the settings list after each build. It only
// observes.

struct setting_record;

// {"event":"shown"} or {"event":"hidden"}; showing reads the variable.
void menu_dump_visible(bool shown);
// {"event":"keys_released"}: the keys held when the menu opened or closed
// are all let go; the next key pressed acts again.
void menu_dump_keys_released(void);
// {"event":"action","action":N,"usec":T,"accel":A,"held_ms":H,"pass_ms":P}:
// H the time the repeat had counted since it was last armed, P what the
// pass before added to it (both the menu's own pass times, so a repeat's
// pace reads the same on a loaded machine).
void menu_dump_action(enum menu_action_code action, unsigned accel, unsigned held_ms, unsigned pass_ms);
// {"event":"hold_ended"}: the keys held in the menu are all let go; the
// next press starts the repeat again.
void menu_dump_hold_ended(void);
// {"event":"level",...} when the level differs from the one written last
// (its message box, its open line input with the text as shown, its rows),
// with the time it changed in "usec"; once a pass, after the driver's
// iterate.
void menu_dump_level(void);
// {"event":"settings","records":[...]}: every record up to and with the
// terminator, with its printed value (null for printers with effects,
// which are not run; secrets hidden). Reads the variable.
void menu_dump_settings(struct setting_record *list);

#endif
