#include "menu/menu_dialog.h"

// The key-bind dialog comes with the dialogs' port snapshots; until then
// none starts.
bool menu_keybind_start(enum menu_keybind_mode, struct setting_record *)
{
   return false;
}
