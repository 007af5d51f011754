#ifndef FRONTEND_FRONTEND_DEFAULTS_H
#define FRONTEND_FRONTEND_DEFAULTS_H

#include "config/configuration_defaults.h"

// The platform's defaults (config/configuration_defaults.h): the one
// instance, zero until the platform fills it.
struct frontend_defaults *frontend_defaults_ptr(void);

// The Windows driver's directory layout, relative to the program directory.
void frontend_win32_fill_default_directories(struct frontend_defaults *defaults);

#endif
