"""Held notes in a recording of the test run's null sink (s16le stereo at
48 kHz), for the checks of the mixer's sounds through the whole program."""
import array
import bisect
import math
import sys

import tracker_reference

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


# Holes: the sound stream running dry, Wine's (tests/audio/record_tone.sh
# looks for them) or the menu's when it draws fewer frames than it should,
# leaves stretches of digital silence inside a sound, which no tone of the
# tests' level holds; the sound goes on after one where it stopped. Pitches
# are measured between the holes, and the checks of what the mixer plays
# look past holes shorter than HOLE.
HOLE = RATE // 20


def holes(left):
    """(first frame, end frame) of every stretch of digital silence of 8
    frames to a tenth of a second between sounding frames."""
    out, zeros = [], None
    for i, v in enumerate(left):
        if v == 0:
            if zeros is None:
                zeros = i
        elif zeros is not None:
            if zeros > 0 and 8 <= i - zeros < RATE // 10:
                out.append((zeros, i))
            zeros = None
    return out


def crosses_hole(found_holes, start, end):
    """True when frames start to end overlap one of found_holes."""
    n = bisect.bisect_left(found_holes, (end,))
    return n > 0 and found_holes[n - 1][1] > start


def pitch_past_holes(left, start, end, found_holes):
    """The pitch of frames start to end by their rising zero crossings,
    counted between the holes only; 0 for fewer than two whole cycles."""
    cycles, frames, edge = 0, 0.0, start
    n = max(bisect.bisect_left(found_holes, (start,)) - 1, 0)
    for first, last in found_holes[n:] + [(end, end)]:
        if last <= edge or first < edge:
            edge = max(edge, last)
            continue
        crossings = tracker_reference.rising_crossings(left, edge, min(first, end))
        if len(crossings) > 1:
            cycles += len(crossings) - 1
            frames += crossings[-1] - crossings[0]
        edge = last
        if edge >= end:
            break
    return cycles * RATE / frames if cycles >= 2 else 0.0


def windows(left):
    """(start, rms, pitch) of every window."""
    found_holes = holes(left)
    out = []
    for start in range(0, len(left) - WINDOW, HOP):
        part = left[start:start + WINDOW]
        rms = math.sqrt(sum(v * v for v in part) / WINDOW)
        out.append((start, rms, pitch_past_holes(left, start, start + WINDOW, found_holes)))
    return out


def held_notes(left, found, floor):
    """The held notes: runs of windows louder than floor of one pitch
    (within 2 %) longer than 200 ms, a hole shorter than HOLE inside one
    left out, as (first frame, end frame, pitch), each pitch measured over
    the whole run but for its edges and its holes."""
    segments, current = [], None
    for start, rms, hz in found:
        sounding = rms > floor and hz > 0
        if current and sounding and abs(hz / current[2] - 1) < 0.02:
            current[1] = start + WINDOW
            continue
        if current:
            segments.append(current)
        current = [start, start + WINDOW, hz] if sounding else None
    if current:
        segments.append(current)
    joined = []
    for segment in segments:
        last = joined[-1] if joined else None
        if last and segment[0] - last[1] < HOLE and abs(segment[2] / last[2] - 1) < 0.02:
            last[1] = segment[1]
        else:
            joined.append(segment)
    found_holes = holes(left)
    held = []
    for start, end, _ in joined:
        if end - start < RATE // 5:
            continue
        margin = RATE // 50
        held.append((start, end, pitch_past_holes(left, start + margin, end - margin, found_holes)))
    return held


def tone_level(left, start, length, hz):
    """The amplitude of the hz component of length frames from start, by a
    single Hann-windowed DFT bin: a tone a few bins away leaks far below a
    hundredth into it."""
    re = im = norm = 0.0
    w = 2 * math.pi * hz / RATE
    for i in range(length):
        hann = 0.5 - 0.5 * math.cos(2 * math.pi * i / (length - 1))
        v = left[start + i] * hann
        re += v * math.cos(w * i)
        im += v * math.sin(w * i)
        norm += hann
    return 2 * math.hypot(re, im) / norm


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else 0.0


def reference_notes(module, rows_per_note):
    """libxmp's pitch of each note of a module that holds each of its keys
    for rows_per_note rows, in order."""
    xmp = tracker_reference.load_libxmp()
    with open(module, 'rb') as f:
        data = f.read()
    ticks, mono = tracker_reference.reference_play(xmp, data)
    rows = tracker_reference.rows_of(ticks)
    notes = []
    for first in range(0, len(rows), rows_per_note):
        last = rows[min(first + rows_per_note, len(rows)) - 1]
        start, end = rows[first][1], last[1] + last[2]
        margin = (end - start) // 8
        notes.append(tracker_reference.pitch(mono, start + margin, end - margin))
    return notes
