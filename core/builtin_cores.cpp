/*
 * Supplies do-nothing versions of the core interface and puts them into a core's function table.
 * With the entries bound, the caller can run the usual sequence of calls on a built-in core
 * without testing each pointer. Setters ignore what they are given, and queries answer zero, NULL
 * or false, meaning the feature is absent. A core with real behaviour has to put its own functions
 * in after the binding, which overwrites whatever the entries held.
 */
#include "core/builtin_cores.h"

#include "core/core.h"

static void builtin_none(void)
{
}

static unsigned builtin_api_version(void)
{
   // The one query with a real value: the interface version this program is built with.
   return KELO_API_VERSION;
}

static void builtin_get_system_info(struct kelo_system_info *)
{
}

// The caller's structure is left untouched, so it keeps whatever values it had before the call.
static void builtin_get_system_av_info(struct kelo_system_av_info *)
{
}

static void builtin_set_environment(kelo_environment_t)
{
}

static void builtin_set_video_refresh(kelo_video_refresh_t)
{
}

static void builtin_set_audio_sample(kelo_audio_sample_t)
{
}

static void builtin_set_audio_sample_batch(kelo_audio_sample_batch_t)
{
}

static void builtin_set_input_poll(kelo_input_poll_t)
{
}

static void builtin_set_input_state(kelo_input_state_t)
{
}

static void builtin_set_controller_port_device(unsigned, unsigned)
{
}

static size_t builtin_serialize_size(void)
{
   // Size 0 agrees with the two state functions below, which refuse to save or restore.
   return 0;
}

static bool builtin_serialize(void *, size_t)
{
   return false;
}

static bool builtin_unserialize(const void *, size_t)
{
   return false;
}

static void builtin_cheat_set(unsigned, bool, const char *)
{
}

static bool builtin_load_game(const struct kelo_game_info *)
{
   // A table that keeps this entry refuses content.
   return false;
}

static bool builtin_load_game_special(unsigned, const struct kelo_game_info *, size_t)
{
   return false;
}

static unsigned builtin_get_region(void)
{
   return 0;
}

static void *builtin_get_memory_data(unsigned)
{
   // Together with size 0 this makes sram_block answer false, so no save file is read or written
   // for such a core.
   return NULL;
}

static size_t builtin_get_memory_size(unsigned)
{
   return 0;
}

void builtin_core_bind_defaults(struct core_api_table *table)
{
   table->init = builtin_none;
   table->deinit = builtin_none;
   table->api_version = builtin_api_version;
   table->get_system_info = builtin_get_system_info;
   table->get_system_av_info = builtin_get_system_av_info;
   table->set_environment = builtin_set_environment;
   table->set_video_refresh = builtin_set_video_refresh;
   table->set_audio_sample = builtin_set_audio_sample;
   table->set_audio_sample_batch = builtin_set_audio_sample_batch;
   table->set_input_poll = builtin_set_input_poll;
   table->set_input_state = builtin_set_input_state;
   table->set_controller_port_device = builtin_set_controller_port_device;
   table->reset = builtin_none;
   table->run = builtin_none;
   table->serialize_size = builtin_serialize_size;
   table->serialize = builtin_serialize;
   table->unserialize = builtin_unserialize;
   table->cheat_reset = builtin_none;
   table->cheat_set = builtin_cheat_set;
   table->load_game = builtin_load_game;
   table->load_game_special = builtin_load_game_special;
   table->unload_game = builtin_none;
   table->get_region = builtin_get_region;
   table->get_memory_data = builtin_get_memory_data;
   table->get_memory_size = builtin_get_memory_size;
}
