#!/usr/bin/python3
"""Judges the tracker replayer by a reference player, Debian's libxmp
(libxmp4, through ctypes), playing the same module fixtures.

Usage: tracker_reference.py FIXTURES OURS

FIXTURES holds the modules and manifest.txt (tests/fixtures/
make_modules.py); OURS holds what the replayer made of each module NAME
(tests/audio/tracker_replay_test.cpp): NAME.ticks, a line "TICKS FRAMES"
(the song until the replayer reported its end), then a line "POSITION ROW
FRAMES" per tick, and NAME.pcm, those ticks as interleaved stereo 32-bit
little-endian samples. Interpolation, ramps and volume scales differ
between players, so samples are not compared one by one; per fixture:

  length    the song's length, within one tick;
  rows      the (position, row) sequence, exactly;
  pitch:HZ  the held note's pitch by zero crossings, within 0.3 %;
  loudness  the level of each row, relative to the loudest, within 1.5 dB.
"""
import array
import ctypes
import math
import os
import sys

RATE = 48000


class FrameInfo(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int) for name in
                ('pos', 'pattern', 'row', 'num_rows', 'frame', 'speed', 'bpm', 'time', 'total_time', 'frame_time')] + \
               [('buffer', ctypes.c_void_p)] + \
               [(name, ctypes.c_int) for name in
                ('buffer_size', 'total_size', 'volume', 'loop_count', 'virt_channels', 'virt_used', 'sequence')] + \
               [('channel_info', ctypes.c_byte * 4096)]  # 64 channels of 24 bytes, with room to spare


def load_libxmp():
    xmp = ctypes.CDLL('libxmp.so.4')
    xmp.xmp_create_context.restype = ctypes.c_void_p
    xmp.xmp_load_module_from_memory.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_long]
    for name in ('xmp_start_player', 'xmp_set_player'):
        getattr(xmp, name).argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    for name in ('xmp_play_frame', 'xmp_end_player', 'xmp_release_module', 'xmp_free_context'):
        getattr(xmp, name).argtypes = [ctypes.c_void_p]
    xmp.xmp_get_frame_info.argtypes = [ctypes.c_void_p, ctypes.POINTER(FrameInfo)]
    return xmp


def reference_play(xmp, data):
    """libxmp's ticks until the song loops: [(position, row, frames)] and the mono samples."""
    ctx = xmp.xmp_create_context()
    if xmp.xmp_load_module_from_memory(ctx, data, len(data)) != 0:
        raise RuntimeError('libxmp cannot load it')
    xmp.xmp_start_player(ctx, RATE, 0)
    xmp.xmp_set_player(ctx, 2, 1)    # XMP_PLAYER_INTERP: linear, as ours
    xmp.xmp_set_player(ctx, 3, 0)    # XMP_PLAYER_DSP: no low-pass
    xmp.xmp_set_player(ctx, 1, 100)  # XMP_PLAYER_MIX: full stereo separation
    ticks, mono = [], array.array('d')
    info = FrameInfo()
    while len(ticks) < 100000:
        if xmp.xmp_play_frame(ctx) != 0:
            break
        xmp.xmp_get_frame_info(ctx, ctypes.byref(info))
        if info.loop_count > 0:
            break
        samples = array.array('h', ctypes.string_at(info.buffer, info.buffer_size))
        mono.extend(samples[i] + samples[i + 1] for i in range(0, len(samples), 2))
        ticks.append((info.pos, info.row, len(samples) // 2))
    xmp.xmp_end_player(ctx)
    xmp.xmp_release_module(ctx)
    xmp.xmp_free_context(ctx)
    return ticks, mono


def our_play(folder, name):
    with open(os.path.join(folder, name + '.ticks')) as f:
        lines = f.read().split('\n')
    total_ticks, total_frames = map(int, lines[0].split())
    ticks = [tuple(map(int, line.split())) for line in lines[1:] if line.strip()]
    samples = array.array('i')
    with open(os.path.join(folder, name + '.pcm'), 'rb') as f:
        samples.frombytes(f.read())
    if sys.byteorder != 'little':
        samples.byteswap()
    mono = array.array('d', (samples[i] + samples[i + 1] for i in range(0, len(samples), 2)))
    return total_ticks, total_frames, ticks, mono


def rows_of(ticks):
    """Consecutive ticks of one (position, row) made one, with their first frame and frame count."""
    rows, at = [], 0
    for pos, row, frames in ticks:
        if rows and rows[-1][0] == (pos, row):
            rows[-1][2] += frames
        else:
            rows.append([(pos, row), at, frames])
        at += frames
    return rows


def rising_crossings(mono, start, end):
    """Where the signal rises through zero between two frames, to a
    fraction of a frame."""
    crossings = []
    for i in range(max(start, 1), min(end, len(mono))):
        a, b = mono[i - 1], mono[i]
        if a < 0 <= b:
            crossings.append(i - 1 + a / (a - b))
    return crossings


def pitch(mono, start, end):
    """Frequency from the rising zero crossings between two frames."""
    crossings = rising_crossings(mono, start, end)
    if len(crossings) < 3:
        return 0.0
    return (len(crossings) - 1) * RATE / (crossings[-1] - crossings[0])


def level_db(mono, start, frames):
    part = mono[start:start + frames]
    if not part:
        return -200.0
    rms = math.sqrt(sum(v * v for v in part) / len(part))
    return 20 * math.log10(rms) if rms > 0 else -200.0


def main():
    fixtures, ours = sys.argv[1], sys.argv[2]
    xmp = load_libxmp()
    failures = 0
    with open(os.path.join(fixtures, 'manifest.txt')) as f:
        manifest = [line.split() for line in f if line.strip()]
    for name, *checks in manifest:
        with open(os.path.join(fixtures, name), 'rb') as f:
            data = f.read()
        their_ticks, their_mono = reference_play(xmp, data)
        total_ticks, total_frames, our_ticks, our_mono = our_play(ours, name)
        results = []

        def verdict(check, ok, text):
            nonlocal failures
            results.append('%s %s: %s' % ('ok  ' if ok else 'FAIL', check, text))
            failures += 0 if ok else 1

        for check in checks:
            if check == 'length':
                their_frames = sum(t[2] for t in their_ticks)
                tick = max(t[2] for t in their_ticks)
                verdict(check, abs(total_frames - their_frames) <= tick,
                        'ours %d frames (%d ticks), libxmp %d frames (%d ticks)' %
                        (total_frames, total_ticks, their_frames, len(their_ticks)))
            elif check == 'rows':
                mine = [r[0] for r in rows_of(our_ticks)]
                theirs = [r[0] for r in rows_of(their_ticks)]
                first = next((i for i, (a, b) in enumerate(zip(mine, theirs)) if a != b), min(len(mine), len(theirs)))
                verdict(check, mine == theirs, '%d rows, %d rows; first difference at %d: %s / %s' %
                        (len(mine), len(theirs), first, mine[first:first + 3], theirs[first:first + 3])
                        if mine != theirs else '%d rows alike' % len(mine))
            elif check.startswith('pitch:'):
                expected = float(check[6:]) / 64
                # The held note, away from its start and the song's end.
                end = min(len(our_mono), len(their_mono)) - RATE // 2
                a, b = pitch(our_mono, RATE // 2, end), pitch(their_mono, RATE // 2, end)
                verdict('pitch', b > 0 and abs(a - b) / b <= 0.003,
                        'ours %.3f Hz, libxmp %.3f Hz (%+.3f %%), the format says %.3f Hz' %
                        (a, b, 100 * (a - b) / b if b else 0, expected))
            elif check == 'loudness':
                mine, theirs = rows_of(our_ticks), rows_of(their_ticks)
                if [r[0] for r in mine] != [r[0] for r in theirs]:
                    verdict(check, False, 'the rows differ')
                    continue
                ours_db = [level_db(our_mono, at, n) for _, at, n in mine]
                theirs_db = [level_db(their_mono, at, n) for _, at, n in theirs]
                top_ours, top_theirs = max(ours_db), max(theirs_db)
                worst, where = 0.0, None
                for i, (x, y) in enumerate(zip(ours_db, theirs_db)):
                    # Rows the reference plays near silence have no level to compare.
                    if y - top_theirs < -40:
                        continue
                    d = abs((x - top_ours) - (y - top_theirs))
                    if d > worst:
                        worst, where = d, i
                verdict(check, worst <= 1.5, 'largest difference %.2f dB (row %s of %d)' % (worst, where, len(mine)))
        print(name)
        for line in results:
            print('  ' + line)
    print('%d checks failed' % failures)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
