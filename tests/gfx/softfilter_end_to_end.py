#!/usr/bin/python3
"""Software filters and CRT switching through the whole program.

  softfilter_end_to_end.py BUILD_DIR

vantoro.exe runs the test core for 60 frames on "d3d11" (nearest, integer
scale) with "video_filter" naming an option file beside the test 2x
plug-in: the screenshot, decoded by PIL, must equal the core's last frame
scaled 2x by ImageMagick's point filter, the log must name one worker per
processor and the plug-in's own report its rows done on that many
threads; behind the threaded wrapper, with the plug-in's scanlines, the
picture that only the filter draws. Then a run with "crt_switch_resolution" on, under the "win32"
display server: the rate is set once and the core runs to its end.
"""
import os
import re
import shutil
import subprocess
import sys

from PIL import Image

top = os.path.realpath(os.path.join(os.path.dirname(__file__), '..', '..'))
build = os.path.realpath(sys.argv[1])
out = os.path.join(build, 'fixtures', 'softfilter-end-to-end')
# ImageMagick itself, not a wrapper earlier on PATH.
CONVERT = '/usr/bin/convert'


def z(path):
    return 'Z:' + path.replace('/', '\\')


def config(name, keys):
    path = os.path.join(out, name + '.cfg')
    # The core runs on without the focus, so every counted frame is its own.
    base = {'video_driver': 'd3d11', 'audio_driver': 'null', 'input_driver': 'null', 'menu_driver': 'null',
            'video_smooth': 'false', 'video_scale_integer': 'true', 'video_scale': '2',
            'config_save_on_exit': 'false', 'pause_nonactive': 'false'}
    base.update(keys)
    with open(path, 'w') as f:
        for k, v in base.items():
            f.write('%s = "%s"\n' % (k, v))
    return path


def run_program(cfg, shot, log):
    game = os.path.join(out, 'game.bin')
    with open(game, 'wb') as f:
        f.write(bytes(64))
    args = [os.path.join(top, 'scripts', 'wine-run.sh'), build, os.path.join(build, 'vantoro.exe'), '-v', '-c',
            z(cfg), '-L', z(os.path.join(build, 'tests', 'test_core.dll')), z(game), '--max-frames', '60',
            '--max-frames-ss', '--max-frames-ss-path', z(shot)]
    env = dict(os.environ, WINEDLLOVERRIDES='mscoree,mshtml=')
    with open(log, 'wb') as f:
        return subprocess.run(args, env=env, stdin=subprocess.DEVNULL, stdout=f, stderr=subprocess.STDOUT,
                              timeout=300).returncode


def core_picture(path):
    """The test core's frame 60 (its frame number 59): (x, y, 59)."""
    im = Image.new('RGB', (320, 240))
    im.putdata([(x & 255, y & 255, 59) for y in range(240) for x in range(320)])
    im.save(path)


def filtered(name, keys, extra=''):
    plugins = os.path.join(out, name + '-filters')
    os.makedirs(plugins)
    for library in os.listdir(os.path.join(build, 'tests', 'softfilters')):
        shutil.copy(os.path.join(build, 'tests', 'softfilters', library), plugins)
    report = os.path.join(out, name + '-plugin-report.txt')
    options = os.path.join(plugins, 'scale2x.filt')
    with open(options, 'w') as f:
        f.write('filter = "scale2x"\nfilter_log = "%s"\n' % z(report).replace('\\', '\\\\') + extra)

    shot = os.path.join(out, name + '.png')
    log = os.path.join(out, name + '.log')
    code = run_program(config(name, dict(keys, video_filter=z(options))), shot, log)
    text = open(log, errors='replace').read()
    assert code == 0, 'exit code %d (%s)' % (code, log)

    source = os.path.join(out, 'core.png')
    want_path = os.path.join(out, 'core-2x.png')
    core_picture(source)
    subprocess.run([CONVERT, source, '-filter', 'point', '-resize', '200%', want_path], check=True)
    want = Image.open(want_path).convert('RGB')
    if 'scanlines' in extra:
        # A picture only the filter draws: every second row at half brightness.
        wp = want.load()
        for y in range(1, want.size[1], 2):
            for x in range(want.size[0]):
                wp[x, y] = tuple(v >> 1 for v in wp[x, y])
    got = Image.open(shot).convert('RGB')
    # Shown at the integer scale that fits the window.
    scale = got.size[0] // want.size[0]
    assert scale >= 1 and got.size == (want.size[0] * scale, want.size[1] * scale), (got.size, want.size)
    if scale > 1:
        want = want.resize(got.size, Image.NEAREST)
    wp, gp = want.load(), got.load()
    wrong = [(x, y, gp[x, y], wp[x, y]) for y in range(got.size[1]) for x in range(got.size[0])
             if gp[x, y] != wp[x, y]]
    assert not wrong, '%d pixels differ, the first: %s' % (len(wrong), wrong[0])

    found = re.findall(r'Using (\d+) threads for softfilter\.', text)
    assert len(found) == 1, found
    threads = int(found[0])
    assert threads == os.cpu_count(), (threads, os.cpu_count())
    rows = re.findall(r'rows (\d+)-(\d+) on thread (\d+)', open(report).read())
    assert len(rows) == threads, rows
    assert len({r[2] for r in rows}) == threads, rows
    spans = sorted((int(a), int(b)) for a, b, _ in rows)
    assert spans[0][0] == 0 and spans[-1][1] == 240, spans
    assert all(spans[i][1] == spans[i + 1][0] for i in range(len(spans) - 1)), spans


def crt():
    shot = os.path.join(out, 'crt.png')
    log = os.path.join(out, 'crt.log')
    code = run_program(config('crt', {'crt_switch_resolution': '1'}), shot, log)
    text = open(log, errors='replace').read()
    assert code == 0, 'exit code %d (%s)' % (code, log)
    assert '[Video]: Found display server: win32' in text, 'not the win32 display server'
    assert text.count('Setting refresh rate to: 60.000 Hz.') == 1, text.count('Setting refresh rate to')
    assert os.path.exists(shot), 'the run did not reach its last frame'


def main():
    failures = []
    cases = (('a 2x filter', lambda: filtered('filtered', {})),
             # The filter's output handed over to the video thread.
             ('a 2x filter behind the threaded wrapper',
              lambda: filtered('threaded', {'video_threaded': 'true'}, 'scale2x_scanlines = 1\n')),
             ('CRT switching', crt))
    for name, case in cases:
        try:
            case()
            print('ok: %s' % name)
        except (AssertionError, OSError, subprocess.CalledProcessError) as e:
            failures.append('%s: %s' % (name, e))
    return failures


if __name__ == '__main__':
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(out)
    failures = main()
    for f in failures:
        print('FAILED: ' + f)
    sys.exit(1 if failures else 0)
