#ifndef INPUT_INPUT_AUTOCONFIGURE_H
#define INPUT_INPUT_AUTOCONFIGURE_H

#include <stdbool.h>

// Every port's autoconfiguration binds lose their pad button and axis
// (labels stay), the device name indexes are cleared, and so is the swap
// override.
void input_autoconfigure_reset(void);

// Set while port 0's pad profile says "input_swap_override": the menu
// keeps ok and cancel where they are even with
// "menu_swap_ok_cancel_buttons".
extern bool input_autoconfigure_swap_override;

#endif
