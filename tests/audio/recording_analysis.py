"""Held notes in a recording of the test run's null sink (s16le stereo at
48 kHz), for the checks of the mixer's sounds through the whole program."""
import array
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


def windows(left):
    """(start, rms, pitch) of every window."""
    out = []
    for start in range(0, len(left) - WINDOW, HOP):
        part = left[start:start + WINDOW]
        rms = math.sqrt(sum(v * v for v in part) / WINDOW)
        out.append((start, rms, tracker_reference.pitch(left, start, start + WINDOW)))
    return out


def held_notes(left, found, floor):
    """The held notes: runs of windows louder than floor of one pitch
    (within 2 %) longer than 200 ms, as (first frame, end frame, pitch),
    each pitch measured over the whole run but for its edges."""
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
    held = []
    for start, end, _ in segments:
        if end - start < RATE // 5:
            continue
        margin = RATE // 50
        held.append((start, end, tracker_reference.pitch(left, start + margin, end - margin)))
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
