#ifndef AUDIO_DSPFILTER_H
#define AUDIO_DSPFILTER_H

#include <stddef.h>

// DSP filter plug-ins: libraries exporting "dspfilter_get_implementation",
// chained by a filter configuration file ("filters", "filter0", ...).

struct config_userdata_interface;
struct string_list;

#define DSPFILTER_API_VERSION 1

struct dspfilter_info
{
   float input_rate;
};

// Interleaved stereo float frames.
struct dspfilter_output
{
   float *samples;
   unsigned frames;
};

struct dspfilter_input
{
   const float *samples;
   unsigned frames;
};

// What a plug-in hands out; the members keep this order.
struct dspfilter_implementation
{
   void *(*init)(const struct dspfilter_info *info, const struct config_userdata_interface *config, void *userdata);
   // Sets output to the plug-in's own buffer, which may be the input.
   void (*process)(void *data, struct dspfilter_output *output, const struct dspfilter_input *input);
   void (*free)(void *data);
   unsigned api_version;
   const char *ident;
   const char *short_ident; // how a configuration file names the filter
};

typedef const struct dspfilter_implementation *(*dspfilter_get_implementation_t)(unsigned simd_mask);

struct dspfilter_data
{
   const float *input;
   unsigned input_frames;
   float *output;
   unsigned output_frames;
};

struct dspfilter;

// The chain of the configuration at path, from the plug-ins among
// libraries (which it takes over and frees); NULL when the file, a key, a
// filter or an instance is missing.
struct dspfilter *dspfilter_new(const char *path, struct string_list *libraries, float input_rate);
bool dspfilter_init_instances(struct dspfilter *chain, float input_rate);
// Runs every instance in order; output is the last one's.
void dspfilter_process(struct dspfilter *chain, struct dspfilter_data *data);
// Accepts NULL.
void dspfilter_free(struct dspfilter *chain);

#endif
