#ifndef VANTORO_CONFIG_OVERRIDES_H
#define VANTORO_CONFIG_OVERRIDES_H

#include <stdbool.h>

// Configuration overrides, input remaps and automatic shader presets for
// the core (and content) being started; each answers whether it loaded one.
bool config_load_override(void);
bool config_load_remap(void);
bool config_load_shader_preset(void);

#endif
