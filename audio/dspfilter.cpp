/*
 * Builds a chain of audio filters from plug-in libraries and a configuration file, then runs
 * blocks of samples through it. dspfilter_new loads the libraries before it creates instances,
 * because a filter can only be made from a plug-in already in the chain's list. Processing hands
 * one output descriptor from instance to instance. The code behind each instance lives in a loaded
 * library, so teardown frees the instances before it closes the libraries.
 */
#include "audio/dspfilter.h"

#include <stdio.h>
#include <stdlib.h>

#include <new>
#include <vector>

#include "kelora-common/dynamic/dylib.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/config_userdata.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"

// A configuration asking for more filters than this is taken as broken
// rather than looped over.
#define DSPFILTER_MAX_FILTERS 64
#define DSPFILTER_IDENT_SIZE  64

static const struct config_userdata_interface dspfilter_config = {
   .get_float = config_userdata_get_float,
   .get_int = config_userdata_get_int,
   .get_float_array = config_userdata_get_float_array,
   .get_int_array = config_userdata_get_int_array,
   .get_string = config_userdata_get_string,
   .free = config_userdata_free,
};

struct dspfilter_plugin
{
   dylib_handle library;
   const struct dspfilter_implementation *impl;
};

// data comes from the init of this same impl and may only be released by its free.
struct dspfilter_instance
{
   const struct dspfilter_implementation *impl;
   void *data;
};

struct dspfilter
{
   // Owned by the chain once that exists; dspfilter_new frees it directly only when the chain
   // could not be allocated.
   struct config_file *conf;
   std::vector<dspfilter_plugin> plugins;     // load order
   std::vector<dspfilter_instance> instances; // chain order
};

// Keeps the library when it offers a table of our version, else unloads
// it; false only when memory runs out.
static bool dspfilter_load_plugin(struct dspfilter *chain, const char *path)
{
   // A library that does not load is skipped, and the rest of the list is still tried.
   dylib_handle library = dylib_load(path);
   if (!library)
      return true;
   auto get = (dspfilter_get_implementation_t)dylib_symbol(library, "dspfilter_get_implementation");
   const struct dspfilter_implementation *impl = get ? get(0) : NULL;
   if (!impl || impl->api_version != DSPFILTER_API_VERSION)
   {
      dylib_close(library);
      return true;
   }
   try
   {
      chain->plugins.push_back({library, impl});
   }
   catch (const std::bad_alloc &)
   {
      // The list does not hold the library yet, so dspfilter_free would never close it.
      dylib_close(library);
      return false;
   }
   return true;
}

// The first match in load order wins; a plug-in without a short_ident cannot be named by a
// configuration.
static const struct dspfilter_implementation *dspfilter_find_plugin(const struct dspfilter *chain, const char *ident)
{
   for (const dspfilter_plugin &plugin : chain->plugins)
      if (plugin.impl->short_ident && str_equal(plugin.impl->short_ident, ident))
         return plugin.impl;
   return NULL;
}

bool dspfilter_init_instances(struct dspfilter *chain, float input_rate)
{
   // A missing "filters" key is a failure, while a count of 0 gives an empty chain.
   unsigned filters = 0;
   if (!config_file_get_uint(chain->conf, "filters", &filters) || filters > DSPFILTER_MAX_FILTERS)
      return false;

   for (unsigned i = 0; i < filters; i++)
   {
      char key[32];
      char ident[DSPFILTER_IDENT_SIZE];
      snprintf(key, sizeof(key), "filter%u", i);
      if (!config_file_get_string_buf(chain->conf, key, ident, sizeof(ident)))
         return false;
      const struct dspfilter_implementation *impl = dspfilter_find_plugin(chain, ident);
      if (!impl)
         return false;

      // The filter reads its options while init runs: the prefixes may
      // live on the stack.
      struct config_userdata userdata = {chain->conf, key, ident};
      struct dspfilter_info info = {input_rate};
      void *data = impl->init(&info, &dspfilter_config, &userdata);
      if (!data)
         return false;
      try
      {
         chain->instances.push_back({impl, data});
      }
      catch (const std::bad_alloc &)
      {
         // This instance is not in the chain yet and must be freed here; the earlier ones are left
         // to dspfilter_free, which dspfilter_new calls on failure.
         impl->free(data);
         return false;
      }
   }
   return true;
}

struct dspfilter *dspfilter_new(const char *path, struct string_list *libraries, float input_rate)
{
   struct config_file *conf = config_file_load(path, 0, NULL);
   if (!conf)
   {
      string_list_free(libraries);
      return NULL;
   }
   struct dspfilter *chain = new (std::nothrow) dspfilter{conf, {}, {}};
   bool loaded = chain != NULL;
   for (unsigned i = 0; loaded && libraries && i < libraries->size; i++)
      loaded = dspfilter_load_plugin(chain, libraries->elems[i].data);
   string_list_free(libraries);
   if (!chain)
      config_file_free(conf);

   // Without a chain loaded is false, so dspfilter_init_instances is not reached with NULL.
   if (!loaded || !dspfilter_init_instances(chain, input_rate))
   {
      dspfilter_free(chain);
      return NULL;
   }
   return chain;
}

void dspfilter_process(struct dspfilter *chain, struct dspfilter_data *data)
{
   // Starting with the caller's input means an empty chain returns that buffer and frame count
   // unchanged. A first filter that works in place writes into the caller's samples.
   struct dspfilter_output output = {(float *)data->input, data->input_frames};
   for (const dspfilter_instance &instance : chain->instances)
   {
      // Copies the previous result before process replaces output, so a filter may change both the
      // buffer and the frame count for the next one.
      struct dspfilter_input input = {output.samples, output.frames};
      instance.impl->process(instance.data, &output, &input);
   }
   data->output = output.samples;
   data->output_frames = output.frames;
}

void dspfilter_free(struct dspfilter *chain)
{
   if (!chain)
      return;
   for (const dspfilter_instance &instance : chain->instances)
      instance.impl->free(instance.data);
   // A failed unload leaves its reason as the library error text.
   for (const dspfilter_plugin &plugin : chain->plugins)
      if (!dylib_close(plugin.library))
         dylib_store_error();
   config_file_free(chain->conf);
   delete chain;
}
