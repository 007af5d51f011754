// The DSP filter plug-ins the audio tests load, one library per build
// variant:
//   DSP_TEST_GAIN          "gain": multiplies by option "gain" (default 1)
//   DSP_TEST_GAIN_QUARTER  a second "gain" that multiplies by 0.25 whatever
//                          its options say
//   DSP_TEST_SWAP          "swap": trades the left and right channels
//   DSP_TEST_STRETCH       "stretch": every frame option "factor" times
//                          (default 16), more than the host takes
//   DSP_TEST_API2          "future": answers api version 2
//   DSP_TEST_NO_ENTRY      exports no entry point
#include <stdlib.h>

#include <vector>

#include "audio/dspfilter.h"
#include "kelora-common/file/config_userdata.h"

#ifndef DSP_TEST_NO_ENTRY

namespace
{

struct filter
{
   float gain = 1.0f;
   unsigned factor = 1;
   std::vector<float> buffer;
};

void *filter_init(const dspfilter_info *, const config_userdata_interface *config, void *userdata)
{
   filter *f = new filter;
#if defined(DSP_TEST_GAIN)
   config->get_float(userdata, "gain", &f->gain, 1.0f);
#elif defined(DSP_TEST_GAIN_QUARTER)
   (void)config;
   (void)userdata;
   f->gain = 0.25f;
#elif defined(DSP_TEST_STRETCH)
   int32_t factor = 16;
   config->get_int(userdata, "factor", &factor, 16);
   f->factor = factor > 0 ? (unsigned)factor : 1;
#else
   (void)config;
   (void)userdata;
#endif
   return f;
}

void filter_process(void *data, dspfilter_output *output, const dspfilter_input *input)
{
   filter *f = (filter *)data;
   f->buffer.resize((size_t)input->frames * 2 * f->factor);
   for (unsigned i = 0; i < input->frames; i++)
      for (unsigned k = 0; k < f->factor; k++)
      {
         float *out = &f->buffer[((size_t)i * f->factor + k) * 2];
#ifdef DSP_TEST_SWAP
         out[0] = input->samples[2 * i + 1];
         out[1] = input->samples[2 * i];
#else
         out[0] = input->samples[2 * i] * f->gain;
         out[1] = input->samples[2 * i + 1] * f->gain;
#endif
      }
   output->samples = f->buffer.data();
   output->frames = input->frames * f->factor;
}

void filter_free(void *data)
{
   delete (filter *)data;
}

const dspfilter_implementation implementation = {
   .init = filter_init,
   .process = filter_process,
   .free = filter_free,
#ifdef DSP_TEST_API2
   .api_version = 2,
#else
   .api_version = DSPFILTER_API_VERSION,
#endif
#if defined(DSP_TEST_GAIN)
   .ident = "Gain",
   .short_ident = "gain",
#elif defined(DSP_TEST_GAIN_QUARTER)
   .ident = "Quarter gain",
   .short_ident = "gain",
#elif defined(DSP_TEST_SWAP)
   .ident = "Channel swap",
   .short_ident = "swap",
#elif defined(DSP_TEST_STRETCH)
   .ident = "Stretch",
   .short_ident = "stretch",
#else
   .ident = "Future",
   .short_ident = "future",
#endif
};

} // namespace

extern "C" __declspec(dllexport) const dspfilter_implementation *dspfilter_get_implementation(unsigned)
{
   return &implementation;
}

#else

extern "C" __declspec(dllexport) int dsp_test_nothing(void)
{
   return 0;
}

#endif
