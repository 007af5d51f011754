#ifndef VANTORO_TESTS_VANTORO_SINK_RECORDING_H
#define VANTORO_TESTS_VANTORO_SINK_RECORDING_H

#include <stdint.h>

#include <vector>

// The recording of the run's null sink that a test's script makes while
// the test runs (tests/support/record_sink.sh; the script names it in
// VANTORO_RECORDING): s16le stereo at 48 kHz, growing as it plays.

// Its size in bytes now; 0 while it is not there.
uint64_t sink_recording_size(const char *path);
// The samples it gained since byte from (rounded down to a frame).
std::vector<int16_t> sink_recording_since(const char *path, uint64_t from);

#endif
