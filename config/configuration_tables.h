#ifndef VANTORO_CONFIGURATION_TABLES_H
#define VANTORO_CONFIGURATION_TABLES_H

#include "config/configuration.h"

// All seven key tables of one record, built for one load or save and
// freed after it.
struct config_tables
{
   struct settings_key_row *bools, *floats, *ints, *uints, *sizes, *strings, *paths;
   unsigned bool_count, float_count, int_count, uint_count, size_count, string_count, path_count;
};

// A table that cannot be built (out of memory) is left out with a count
// of 0, so the operation goes on without that type.
void config_tables_build(struct config_tables *t, struct settings *s);
void config_tables_free(struct config_tables *t);

#endif
