#ifndef KELORA_COMMON_FILE_CONFIG_USERDATA_H
#define KELORA_COMMON_FILE_CONFIG_USERDATA_H

#include <stdint.h>

struct config_file;

// How plug-in style components (software video filters, audio resamplers)
// read their options from a configuration file without knowing its layout:
// a key is looked up as prefix + "_" + key (one instance), then as
// alternative prefix + "_" + key (its kind), else the default is used.

// Filled and owned by the front end; the getters never change it.
struct config_userdata
{
   const struct config_file *conf;
   const char *prefix;
   const char *alternative_prefix; // may be NULL: no second lookup
};

// Handed to plug-ins, so the getters answer int: 1 when a value was found,
// 0 when the default was used. Arrays and texts they return are new
// allocations that the component releases with free.
struct config_userdata_interface
{
   int (*get_float)(void *userdata, const char *key, float *value, float default_value);
   int (*get_int)(void *userdata, const char *key, int32_t *value, int32_t default_value);
   int (*get_float_array)(void *userdata, const char *key, float **values, unsigned *count, const float *default_values,
                          unsigned default_count);
   int (*get_int_array)(void *userdata, const char *key, int32_t **values, unsigned *count,
                        const int32_t *default_values, unsigned default_count);
   int (*get_string)(void *userdata, const char *key, char **text, const char *default_text);
   void (*free)(void *pointer);
};

// The six functions; userdata is a struct config_userdata.
int config_userdata_get_float(void *userdata, const char *key, float *value, float default_value);
// An out-of-range number counts as not found under that key.
int config_userdata_get_int(void *userdata, const char *key, int32_t *value, int32_t default_value);
// The value split at blanks, each piece a decimal floating-point number.
int config_userdata_get_float_array(void *userdata, const char *key, float **values, unsigned *count,
                                    const float *default_values, unsigned default_count);
// As get_float_array, each number truncated toward zero.
int config_userdata_get_int_array(void *userdata, const char *key, int32_t **values, unsigned *count,
                                  const int32_t *default_values, unsigned default_count);
// default_text must not be NULL.
int config_userdata_get_string(void *userdata, const char *key, char **text, const char *default_text);
// Accepts NULL.
void config_userdata_free(void *pointer);

#endif
