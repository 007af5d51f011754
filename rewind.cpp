#include "rewind.h"

// The state history is made by the rewind-init event, which cannot make
// one yet (see EVENT_CMD_REWIND_INIT): without a history there is nothing
// to step back to and nothing is recorded.

bool rewind_check(bool, unsigned, bool, char *, size_t, unsigned *)
{
   return false;
}

bool rewind_is_rewinding(void)
{
   return false;
}
