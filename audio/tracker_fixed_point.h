#ifndef AUDIO_TRACKER_FIXED_POINT_H
#define AUDIO_TRACKER_FIXED_POINT_H

// Powers and logarithms of two in fixed point with 15 fractional bits, as
// the tracker loaders and the replayer share them (periods, keys and tunings
// are all derived from these, so they must agree bit for bit).

// 32768 x 2^(x / 32768), from a 129-entry table with linear interpolation;
// saturates at INT32_MAX.
int exp_2(int x);
// The smallest y (by binary search from 16 x 32768 down) with exp_2(y) >= x.
int log_2(int x);

#endif
