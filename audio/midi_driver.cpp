#include "audio/midi_driver.h"

const struct midi_driver *const midi_drivers[] = {
   &midi_null,
   NULL,
};

const char *midi_driver_find_ident(int index)
{
   for (int i = 0; midi_drivers[i]; i++)
      if (i == index)
         return midi_drivers[i]->ident;
   return NULL;
}
