#include "config_overrides.h"

// No override, remap or preset files are looked for yet: the main
// configuration stays in force.
bool config_load_override(void)
{
   return false;
}

bool config_load_remap(void)
{
   return false;
}

bool config_load_shader_preset(void)
{
   return false;
}
