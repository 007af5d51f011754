#include "config/configuration_tables.h"

#include <stdlib.h>
#include <string.h>

void config_tables_free(struct config_tables *t)
{
   free(t->bools);
   free(t->floats);
   free(t->ints);
   free(t->uints);
   free(t->sizes);
   free(t->strings);
   free(t->paths);
   memset(t, 0, sizeof(*t));
}

// The counts start at 0, and a builder that runs out of memory leaves its
// count so.
void config_tables_build(struct config_tables *t, struct settings *s)
{
   memset(t, 0, sizeof(*t));
   t->bools = config_build_bool_table(s, &t->bool_count);
   t->floats = config_build_float_table(s, &t->float_count);
   t->ints = config_build_int_table(s, &t->int_count);
   t->uints = config_build_uint_table(s, &t->uint_count);
   t->sizes = config_build_size_table(s, &t->size_count);
   t->strings = config_build_array_table(s, &t->string_count);
   t->paths = config_build_path_table(s, &t->path_count);
}
