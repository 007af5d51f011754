#!/usr/bin/python3
"""Judges the recordings of tests/audio/menu_music.sh against the tune as
Debian's libxmp plays it (through tracker_reference.py).

Usage: menu_music_check.py MODULE FOLDER

FOLDER holds full.raw, half.raw, muted.raw, off.raw and content.raw, s16le
stereo at 48 kHz. In full.raw the tune's notes follow one another at
libxmp's pitches (within 0.5 %), in its order, round and round; half.raw
holds them at 10^(-6/20) of full.raw's level (within 2 %); muted.raw and
off.raw are silent; content.raw holds the test core's 440 Hz and none of
the tune's notes.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from recording_analysis import RATE, crosses_hole, held_notes, holes, left_channel, median, reference_notes, tone_level, windows  # noqa: E402,E501


def main():
    module, folder = sys.argv[1], sys.argv[2]
    failures = []
    expected = reference_notes(module, 4)
    print('libxmp: ' + ', '.join('%.2f Hz' % hz for hz in expected))

    full = left_channel(os.path.join(folder, 'full.raw'))
    found = windows(full)
    held = [hz for _, _, hz in held_notes(full, found, max(rms for _, rms, _ in found) / 10)]
    print('heard:  ' + ', '.join('%.2f Hz' % hz for hz in held))
    print('holes in the tune: %d' % len(holes(full)))
    order = []
    for hz in held:
        nearest = min(range(len(expected)), key=lambda i: abs(hz / expected[i] - 1))
        if abs(hz / expected[nearest] - 1) > 0.005:
            failures.append('a note at %.2f Hz, %.2f %% from the nearest of libxmp (%.2f Hz)' %
                            (hz, 100 * abs(hz / expected[nearest] - 1), expected[nearest]))
        order.append(nearest)
    # In the tune's order, round and round: each note the one after the
    # last, and at least three whole rounds.
    for a, b in zip(order, order[1:]):
        if b != (a + 1) % len(expected):
            failures.append('note %d followed by note %d' % (a, b))
    rounds = len(order) // len(expected)
    if rounds < 3:
        failures.append('%d notes heard, %d whole rounds of the tune; at least 3 wanted' % (len(order), rounds))

    # The level of the sounding windows, with and without -6 dB.
    level = median([rms for _, rms, hz in found if rms > max(r for _, r, _ in found) / 10])
    half_found = windows(left_channel(os.path.join(folder, 'half.raw')))
    half_loud = max(r for _, r, _ in half_found)
    half_level = median([rms for _, rms, _ in half_found if rms > half_loud / 10])
    ratio = half_level / level if level else 0.0
    print('level: %.1f at 0 dB, %.1f at -6 dB (%.4f of it)' % (level, half_level, ratio))
    if level < 500:
        failures.append('the tune is hardly heard (level %.1f)' % level)
    if abs(ratio / 10 ** (-6 / 20) - 1) > 0.02:
        failures.append('-6 dB gives %.4f of the level, not %.4f' % (ratio, 10 ** (-6 / 20)))

    for name in ('muted', 'off'):
        peak = max(abs(v) for v in left_channel(os.path.join(folder, name + '.raw')))
        print('%s: peak %d' % (name, peak))
        if peak > 3:
            failures.append('%s is not silent (peak %d)' % (name, peak))

    # With content: the core's tone, and not a hundredth of it at any of the
    # tune's pitches, in any tenth of a second the tone fills, as do the
    # tenths beside it (its start and end spread over every pitch, and so
    # does a hole).
    content = left_channel(os.path.join(folder, 'content.raw'))
    content_holes = holes(content)
    span = RATE // 10
    parts = []
    for start in range(0, len(content) - span, span):
        parts.append((tone_level(content, start, span, 440.0), start))
    core_level = median([level for level, _ in parts if level > 0])
    tune = 0.0
    for n in range(1, len(parts) - 1):
        start = parts[n][1]
        filled = all(level > core_level * 0.9 for level, _ in parts[n - 1:n + 2])
        if filled and not crosses_hole(content_holes, start, start + span):
            tune = max([tune] + [tone_level(content, start, span, hz) for hz in expected])
    print('content: the core at %.1f, the tune at most %.1f (%d holes)' % (core_level, tune, len(content_holes)))
    if core_level < 5000:
        failures.append('the core is not heard with content (%.1f)' % core_level)
    if tune > core_level / 100:
        failures.append('the tune sounds while content runs (%.1f)' % tune)

    for failure in failures:
        print('FAILED: ' + failure)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
