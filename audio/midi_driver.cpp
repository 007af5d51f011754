#include "audio/midi_driver.h"

#include "configuration.h"
#include "kelora-common/log/log.h"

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

static void *midi_instance;

bool midi_driver_init(void)
{
   const struct settings *settings = config_get_ptr();
   midi_driver_free();
   midi_instance = midi_drivers[0]->init(settings ? settings->arrays.midi_input : NULL,
                                         settings ? settings->arrays.midi_output : NULL);
   if (!midi_instance)
      log_error("[MIDI]: Failed to initialize MIDI driver.\n");
   return midi_instance != NULL;
}

void midi_driver_free(void)
{
   if (midi_instance)
      midi_drivers[0]->free(midi_instance);
   midi_instance = NULL;
}

void *midi_driver_instance(void)
{
   return midi_instance;
}
