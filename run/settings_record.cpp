// The settings record's one instance (declared with the record in
// config/configuration.h). It lives with the run's records, below the
// configuration that fills it, so that the run's own parts read it too.
#include "config/configuration.h"

#include <stdlib.h>

#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"

static struct settings *configuration_settings;

struct settings *config_get_ptr(void)
{
   return configuration_settings;
}

// The catalogue's help for some entries names the current drivers.
static const char *config_settings_text(const char *key)
{
   const struct settings *s = configuration_settings;
   if (!s)
      return NULL;
   if (str_equal(key, "audio_resampler"))
      return s->arrays.audio_resampler;
   if (str_equal(key, "video_driver"))
      return s->arrays.video_driver;
   if (str_equal(key, "input_driver"))
      return s->arrays.input_driver;
   return NULL;
}

bool config_settings_alloc(void)
{
   struct settings *s = (struct settings *)calloc(1, sizeof(*s));
   if (!s)
      return false;
   free(configuration_settings);
   configuration_settings = s;
   msg_hash_set_settings_reader(config_settings_text);
   return true;
}

void config_settings_free(void)
{
   free(configuration_settings);
   configuration_settings = NULL;
}
