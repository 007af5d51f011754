#!/usr/bin/python3
"""Judges the recordings of tests/audio/menu_music.sh against the tune as
Debian's libxmp plays it (through tracker_reference.py).

Usage: menu_music_check.py MODULE FOLDER

FOLDER holds full.raw, half.raw, muted.raw and off.raw, s16le stereo at
48 kHz. In full.raw the tune's notes follow one another at libxmp's
pitches (within 0.5 %), in its order, round and round; half.raw holds them
at 10^(-6/20) of full.raw's level (within 2 %); muted.raw and off.raw are
silent.
"""
import array
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tracker_reference  # noqa: E402

RATE = 48000
WINDOW = RATE // 25  # 40 ms
HOP = RATE // 100  # 10 ms


def left_channel(path):
    samples = array.array('h')
    with open(path, 'rb') as f:
        samples.frombytes(f.read())
    if sys.byteorder != 'little':
        samples.byteswap()
    return samples[0::2]


def reference_notes(module):
    """libxmp's pitch of each note of the tune, in order: a note lasts from
    a row that sounds a new key to the next such row."""
    xmp = tracker_reference.load_libxmp()
    with open(module, 'rb') as f:
        data = f.read()
    ticks, mono = tracker_reference.reference_play(xmp, data)
    rows = tracker_reference.rows_of(ticks)
    notes, per_note = [], 4  # the tune holds each key four rows
    for first in range(0, len(rows), per_note):
        start = rows[first][1]
        end = rows[min(first + per_note, len(rows)) - 1][1] + rows[min(first + per_note, len(rows)) - 1][2]
        margin = (end - start) // 8
        notes.append(tracker_reference.pitch(mono, start + margin, end - margin))
    return notes


def windows(left):
    """(start, rms, pitch) of every window."""
    out = []
    for start in range(0, len(left) - WINDOW, HOP):
        part = left[start:start + WINDOW]
        rms = math.sqrt(sum(v * v for v in part) / WINDOW)
        out.append((start, rms, tracker_reference.pitch(left, start, start + WINDOW)))
    return out


def notes_heard(left, found):
    """The held notes of the recording: runs of sounding windows of one
    pitch (within 2 %) longer than 200 ms, each measured whole but for its
    edges."""
    loud = max(rms for _, rms, _ in found)
    segments, current = [], None
    for start, rms, hz in found:
        sounding = rms > loud / 10 and hz > 0
        if current and sounding and abs(hz / current[2] - 1) < 0.02:
            current[1] = start + WINDOW
            continue
        if current:
            segments.append(current)
        current = [start, start + WINDOW, hz] if sounding else None
    if current:
        segments.append(current)
    held = []
    for start, end, _ in segments:
        if end - start < RATE // 5:
            continue
        margin = RATE // 50
        held.append(tracker_reference.pitch(left, start + margin, end - margin))
    return held


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else 0.0


def main():
    module, folder = sys.argv[1], sys.argv[2]
    failures = []
    expected = reference_notes(module)
    print('libxmp: ' + ', '.join('%.2f Hz' % hz for hz in expected))

    full = left_channel(os.path.join(folder, 'full.raw'))
    found = windows(full)
    held = notes_heard(full, found)
    print('heard:  ' + ', '.join('%.2f Hz' % hz for hz in held))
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

    for failure in failures:
        print('FAILED: ' + failure)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
