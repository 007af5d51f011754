#!/usr/bin/python3
"""Judges the recordings of tests/audio/dsp_filters.sh: the level of the
test core's 440 Hz and 660 Hz tones in each channel, within 1 % where a
tone belongs and below 2 % of the full level where none does. The front
plays the core a little off its rate to match the display, so each tone
is measured where the recording holds it.

Usage: dsp_filters_check.py FOLDER
"""
import array
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from recording_analysis import RATE, crosses_hole, holes, median, pitch_past_holes, tone_level  # noqa: E402

FULL = 10000.0
LENGTH = RATE // 10

# (recording, left channel's tones, right channel's) as {Hz: amplitude}.
EXPECTED = [
    ('gain', {440: FULL / 2}, {440: FULL / 2}),
    ('gain_swap', {660: FULL / 2, 440: 0}, {440: FULL / 2, 660: 0}),
    ('unknown', {440: FULL}, {440: FULL}),
    ('none', {440: FULL, 660: 0}, {660: FULL, 440: 0}),
]


def channels(path):
    samples = array.array('h')
    with open(path, 'rb') as f:
        samples.frombytes(f.read())
    if sys.byteorder != 'little':
        samples.byteswap()
    return samples[0::2], samples[1::2]


def sounding(left, right):
    """The frames from the first to the last one that sounds in a channel,
    less a tenth of a second at each end, where the sound starts and
    stops."""
    loud = [i for i in range(len(left)) if abs(left[i]) > 1000 or abs(right[i]) > 1000]
    if not loud:
        return 0, 0
    return loud[0] + RATE // 10, loud[-1] - RATE // 10


def level(channel, found, start, end, hz):
    """The median level of the hz tone over tenth-second windows that
    cross no hole of Wine's sound stream."""
    levels = [tone_level(channel, at, LENGTH, hz) for at in range(start, end - LENGTH, LENGTH)
              if not crosses_hole(found, at, at + LENGTH)]
    return median(levels)


def main():
    folder = sys.argv[1]
    failures = []
    for name, *expected in EXPECTED:
        left, right = channels(os.path.join(folder, name + '.raw'))
        start, end = sounding(left, right)
        if end - start < RATE:
            failures.append('%s: under a second of sound' % name)
            continue
        for side, channel, tones in zip(('left', 'right'), (left, right), expected):
            found = holes(channel)
            loudest = max(tones, key=tones.get)
            skew = pitch_past_holes(channel, start, end, found) / loudest
            if abs(skew - 1) > 0.01:
                failures.append('%s %s: %d Hz heard at %.2f Hz' % (name, side, loudest, loudest * skew))
                continue
            for hz, want in tones.items():
                got = level(channel, found, start, end, hz * skew)
                print('%s %s %d Hz: %.1f (want %.1f)' % (name, side, hz, got, want))
                if want and abs(got / want - 1) > 0.01:
                    failures.append('%s %s %d Hz at %.1f, not %.1f' % (name, side, hz, got, want))
                if not want and got > FULL * 0.02:
                    failures.append('%s %s %d Hz at %.1f where none belongs' % (name, side, hz, got))
    for failure in failures:
        print('dsp_filters: ' + failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
