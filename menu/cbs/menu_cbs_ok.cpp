#include "menu/cbs/menu_cbs_ok.h"

// No display-list builder exists yet, so no ok action has a list to
// build.
int menu_ok_push_list(const char *, const char *, const char *, unsigned, size_t, size_t, unsigned)
{
   return -1;
}
