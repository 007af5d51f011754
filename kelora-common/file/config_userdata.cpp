/*
 * Reads typed options for plug-in components from a key/value configuration file. Each getter has
 * two candidate keys built from the prefixes in its userdata, tries them in order and falls back
 * to the default passed in. Scalars take the first key that yields a value; both array getters
 * share one routine that splits the text at blanks and converts each piece through a store
 * function for the element type. Nothing is cached, so every call searches the file again.
 */
#include "kelora-common/file/config_userdata.h"

#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/lists/string_list.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

enum
{
   // Room for prefix, "_", key and the terminator together; snprintf cuts a longer name to 255
   // bytes, and the lookup then uses the cut form.
   CONFIG_USERDATA_KEY_SIZE = 256
};

// The two keys of one option, in lookup order; an absent prefix gives an
// empty key, which matches nothing.
struct userdata_keys
{
   char key[2][CONFIG_USERDATA_KEY_SIZE];
};

// Also hands back userdata as its real type, so a getter needs one call for both. Prefix "eq" and
// key "gain" give "eq_gain".
static const struct config_userdata *userdata_keys_make(void *userdata, const char *key, struct userdata_keys *keys)
{
   const struct config_userdata *usr = (const struct config_userdata *)userdata;
   const char *prefixes[2] = {usr->prefix, usr->alternative_prefix};
   for (int i = 0; i < 2; i++)
   {
      // The caller's struct is uninitialised stack memory, and the getters skip a key by testing
      // its first byte.
      keys->key[i][0] = 0;
      if (prefixes[i] && key)
         snprintf(keys->key[i], sizeof(keys->key[i]), "%s_%s", prefixes[i], key);
   }
   return usr;
}

int config_userdata_get_float(void *userdata, const char *key, float *value, float default_value)
{
   struct userdata_keys keys;
   const struct config_userdata *usr = userdata_keys_make(userdata, key, &keys);
   // A key whose lookup yields no value does not end the search: the second key is still tried
   // before the default.
   for (int i = 0; i < 2; i++)
      if (keys.key[i][0] && config_file_get_float(usr->conf, keys.key[i], value))
         return 1;
   *value = default_value;
   return 0;
}

int config_userdata_get_int(void *userdata, const char *key, int32_t *value, int32_t default_value)
{
   struct userdata_keys keys;
   const struct config_userdata *usr = userdata_keys_make(userdata, key, &keys);
   for (int i = 0; i < 2; i++)
      if (keys.key[i][0] && config_file_get_int(usr->conf, keys.key[i], value))
         return 1;
   *value = default_value;
   return 0;
}

// The value's blank-separated pieces; NULL when neither key is present.
static struct string_list *userdata_get_pieces(void *userdata, const char *key)
{
   struct userdata_keys keys;
   const struct config_userdata *usr = userdata_keys_make(userdata, key, &keys);
   for (int i = 0; i < 2; i++)
   {
      char *text = NULL;
      // The first key found decides alone: should its split give NULL, the caller uses the
      // defaults and not the second key.
      if (keys.key[i][0] && config_file_get_string(usr->conf, keys.key[i], &text))
      {
         struct string_list *pieces = string_split(text, " ");
         free(text);
         return pieces;
      }
   }
   return NULL;
}

static void userdata_store_float(void *array, unsigned index, double value)
{
   ((float *)array)[index] = (float)value;
}

// Truncation toward zero, held to the range of the type.
static void userdata_store_int(void *array, unsigned index, double value)
{
   // Casting NaN or a double outside the int32_t range is undefined behaviour, so those cases are
   // settled before the cast: 1e10 stores 2147483647, -3.9 stores -3.
   int32_t stored;
   if (isnan(value))
      stored = 0;
   else if (value >= 2147483647.0)
      stored = INT32_MAX;
   else if (value <= -2147483648.0)
      stored = INT32_MIN;
   else
      stored = (int32_t)value;
   ((int32_t *)array)[index] = stored;
}

// Both array getters: the pieces parsed as decimal floating-point numbers
// and stored as elements of the given size, else a copy of the defaults.
static int userdata_get_numbers(void *userdata, const char *key, void **values, unsigned *count,
                                const void *default_values, unsigned default_count, size_t size,
                                void (*store)(void *array, unsigned index, double value))
{
   struct string_list *pieces = userdata_get_pieces(userdata, key);
   if (pieces)
   {
      // A list without pieces leaves parsed NULL but still counts as found, with count 0. Only a
      // failed malloc clears ok and leads to the defaults.
      void *parsed = pieces->size ? malloc(pieces->size * size) : NULL;
      bool ok = parsed || !pieces->size;
      // A piece that is no number is stored as 0 and keeps its place: "1.5 x 2" gives 1.5, 0, 2.
      for (unsigned i = 0; ok && i < pieces->size; i++)
         store(parsed, i, strtod(pieces->elems[i].data, NULL));
      if (ok)
      {
         *values = parsed;
         *count = pieces->size;
      }
      string_list_free(pieces);
      if (ok)
         return 1;
   }
   *values = NULL;
   *count = 0;
   // The defaults are copied so that the component can free the array in either case. Without
   // defaults, or when malloc fails, NULL and 0 remain.
   if (default_values && default_count)
   {
      *values = malloc(default_count * size);
      if (*values)
      {
         memcpy(*values, default_values, default_count * size);
         *count = default_count;
      }
   }
   return 0;
}

int config_userdata_get_float_array(void *userdata, const char *key, float **values, unsigned *count,
                                    const float *default_values, unsigned default_count)
{
   return userdata_get_numbers(userdata, key, (void **)values, count, default_values, default_count, sizeof(float),
                               userdata_store_float);
}

int config_userdata_get_int_array(void *userdata, const char *key, int32_t **values, unsigned *count,
                                  const int32_t *default_values, unsigned default_count)
{
   return userdata_get_numbers(userdata, key, (void **)values, count, default_values, default_count, sizeof(int32_t),
                               userdata_store_int);
}

// A NULL default_text ends as a NULL *text with result 0, and so does a failed strdup.
int config_userdata_get_string(void *userdata, const char *key, char **text, const char *default_text)
{
   struct userdata_keys keys;
   const struct config_userdata *usr = userdata_keys_make(userdata, key, &keys);
   for (int i = 0; i < 2; i++)
      if (keys.key[i][0] && config_file_get_string(usr->conf, keys.key[i], text))
         return 1;
   *text = default_text ? strdup(default_text) : NULL;
   return 0;
}

void config_userdata_free(void *pointer)
{
   // Frees with the C runtime that made the allocations; a plug-in linked to another runtime could
   // have a different heap.
   free(pointer);
}
