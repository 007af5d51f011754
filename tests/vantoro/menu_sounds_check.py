#!/usr/bin/python3
"""Counts the menu sounds in the recording of tests/vantoro/menu_sounds.sh.

Usage: menu_sounds_check.py OK_MODULE CANCEL_MODULE RECORDING ROUNDS

The recording must hold the ok sound and the cancel sound in turn, ROUNDS
times each and nothing else. A sound is known by its note's pitch as
Debian's libxmp plays the module (within 2 % in each 40 ms window of it).
Where the menu drew fewer frames than it should, a sound comes slower than
it plays and with holes: the windows of one sound less than 300 ms apart
are one hearing of it.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'audio'))
from recording_analysis import HOP, RATE, holes, left_channel, reference_notes, windows  # noqa: E402

MERGE = RATE * 3 // 10
LEAST = 10  # windows of clear tone in a hearing


def main():
    ok_module, cancel_module, recording, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    sounds = {'ok': reference_notes(ok_module, 4)[0], 'cancel': reference_notes(cancel_module, 4)[0]}
    print('libxmp: ok %.2f Hz, cancel %.2f Hz' % (sounds['ok'], sounds['cancel']))
    left = left_channel(recording)
    found = windows(left)
    print('holes: %d' % len(holes(left)))
    loud = max(rms for _, rms, _ in found)
    failures = []
    if loud < 500:
        failures.append('nothing heard (loudest window %.1f)' % loud)
    # [name, first frame, last frame, windows]
    hearings = []
    for start, rms, hz in found:
        if rms <= loud / 10 or hz <= 0:
            continue
        name = min(sounds, key=lambda n: abs(hz / sounds[n] - 1))
        if abs(hz / sounds[name] - 1) > 0.02:
            continue
        last = hearings[-1] if hearings else None
        if last and last[0] == name and start - last[2] <= MERGE:
            last[2] = start
            last[3] += 1
        else:
            hearings.append([name, start, start, 1])
    heard = []
    for name, first, last, count in hearings:
        print('%.2f s: %s for %.2f s (%d windows)' % (first / RATE, name, (last - first + HOP) / RATE, count))
        if count < LEAST:
            failures.append('a burst of %s of %d windows at %.2f s' % (name, count, first / RATE))
        heard.append(name)
    if heard != ['ok', 'cancel'] * rounds:
        failures.append('heard %s, not ok and cancel in turn %d times' % (heard, rounds))
    for failure in failures:
        print('FAILED: ' + failure)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
