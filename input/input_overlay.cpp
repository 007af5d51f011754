#include "input/input_overlay.h"

// No overlay file is ever loaded yet, so none is shown.
bool input_overlay_is_alive(void)
{
   return false;
}

bool input_overlay_is_enabled(void)
{
   return false;
}
