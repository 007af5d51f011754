/*
 * Owns the program's single settings record, which is NULL until allocated.
 */
#include "configuration.h"

#include <stdlib.h>

static struct settings *configuration_settings;

struct settings *config_get_ptr(void)
{
   return configuration_settings;
}

bool config_settings_alloc(void)
{
   struct settings *s = (struct settings *)calloc(1, sizeof(*s));
   if (!s)
      return false;
   // Freed only once the replacement exists, so a failed allocation keeps the old record.
   free(configuration_settings);
   configuration_settings = s;
   return true;
}

void config_settings_free(void)
{
   free(configuration_settings);
   configuration_settings = NULL;
}

