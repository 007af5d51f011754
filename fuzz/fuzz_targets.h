// The fuzz targets: one entry point per reader of outside bytes. Each takes
// any bytes and must end in a result or a clear refusal; a broken rule of
// the reader (a refusal that leaves half a result, a result outside its
// bounds) ends the process through fuzz_check. The native fuzz build runs
// them under libFuzzer; the regression test replays the committed inputs
// through the same entry points in the program's own build.
#ifndef VANTORO_FUZZ_FUZZ_TARGETS_H
#define VANTORO_FUZZ_FUZZ_TARGETS_H

#include <stddef.h>
#include <stdint.h>

// X(name): every target, as "fuzz_" name; the corpus folders have the
// same names.
#define FUZZ_TARGETS(X)  \
   X(json_sax)           \
   X(json_reader)        \
   X(config_file)        \
   X(playlist)           \
   X(png)                \
   X(jpeg)               \
   X(bmp)                \
   X(tga)                \
   X(zip)                \
   X(sevenzip)           \
   X(inflate)            \
   X(ips)                \
   X(ups)                \
   X(bps)                \
   X(save_state)         \
   X(core_options)       \
   X(command_line)       \
   X(module)             \
   X(wav)                \
   X(http_response)      \
   X(cheevos_condition)  \
   X(cheevos_expression) \
   X(cheevos_patch)      \
   X(netplay)

#define FUZZ_DECLARE(name) int fuzz_##name(const uint8_t *data, size_t size);
FUZZ_TARGETS(FUZZ_DECLARE)
#undef FUZZ_DECLARE

// The folder the targets write their files into; set once before the
// first input.
void fuzz_set_scratch_dir(const char *dir);
// scratch folder + "/" + name, in a buffer of the caller's.
void fuzz_scratch_path(char *out, size_t size, const char *name);
// Writes the bytes to that file; false when it cannot.
bool fuzz_write_scratch(const char *name, const uint8_t *data, size_t size, char *path, size_t path_size);

// Ends the process with the rule broken: a fault the fuzzer must report.
void fuzz_check(bool ok, const char *rule);

#endif
