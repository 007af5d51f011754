#ifndef VANTORO_TESTS_GFX_VIDEO_TEST_SUPPORT_H
#define VANTORO_TESTS_GFX_VIDEO_TEST_SUPPORT_H

#include "tests/support/test_support.h"

#include <stdint.h>

#include <vector>

// A settings record with the values the video front reads set to what a
// fresh configuration holds, a 320x240 core and the message queue.
void video_test_setup(void);
void video_test_teardown(void);

// The window settings the d3d11 driver reads at start that a fresh
// settings record leaves zero: decorations, full opacity, 60 Hz, swap
// interval 1.
void video_test_d3d11_settings(void);

// The d3d11 driver started through the video front at the core's size
// (scale 1, 32-bit frames, no hardware context), active; false when it
// did not start. Settings read at start (the menu driver and the threaded
// setting among them) are set before.
bool video_test_start_d3d11(void);
// The same for the driver of that ident, behind the video thread when
// threaded_setting is set.
bool video_test_start(const char *ident, bool threaded_setting);

// The test core's 320x240 picture of a frame: (x, y) = 0x00RRGGBB with
// RR = x, GG = y, BB = frame (each & 0xFF).
std::vector<uint32_t> video_test_core_picture(unsigned frame);

#endif
