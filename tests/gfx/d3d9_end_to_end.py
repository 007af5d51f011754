#!/usr/bin/python3
"""The d3d9 driver through the whole program.

  d3d9_end_to_end.py BUILD_DIR

vantoro.exe runs the test core for 60 frames through "d3d9" (nearest
filtering, integer scale) with the test HLSL compiler beside it, which
D3DX compiles through; the screenshot, decoded by PIL, must equal the
picture computed here: the core's own, a two-pass ".cgp" that inverts at
the source's scale before a stock pass to the viewport, a lone ".cg" file,
and a preset whose import reads a byte of the core's system RAM into the
picture. Then the program as built, with Wine's own compiler, which
refuses the stock program: init fails with the driver's messages and the
program ends through the fatal error, writing no picture.
"""
import os
import shutil
import subprocess
import sys

from PIL import Image

top = os.path.realpath(os.path.join(os.path.dirname(__file__), '..', '..'))
build = os.path.realpath(sys.argv[1])
out = os.path.join(build, 'fixtures', 'd3d9-end-to-end')

VERTEX = ('void main_vertex(float4 position : POSITION, float2 texCoord : TEXCOORD0,\n'
          '   uniform float4x4 modelViewProj, out float4 oPosition : POSITION, out float2 oTex : TEXCOORD0)\n'
          '{\n   oPosition = mul(modelViewProj, position);\n   oTex = texCoord;\n}\n')


def cg(arguments, body):
    return (VERTEX + 'float4 main_fragment(float2 tex : TEXCOORD0, uniform sampler2D decal : TEXUNIT0'
            + arguments + ') : COLOR\n{\n   return ' + body + ';\n}\n')


SOURCES = {
    'invert.cg': cg('', 'float4(1.0 - tex2D(decal, tex).rgb, 1.0)'),
    # The watched RAM byte in red, the picture's green and blue kept.
    'watch.cg': cg(', uniform float watched', 'float4(watched / 255.0, tex2D(decal, tex).gb, 1.0)'),
}

PRESETS = {
    'two.cgp': ('shaders = 2\nshader0 = invert.cg\nscale_type0 = source\nscale0 = 1.0\nfilter_linear0 = false\n'
                'shader1 = invert.cg\nscale_type1 = source\nscale1 = 1.0\nfilter_linear1 = false\n'),
    'invert_then_stock.cgp': ('shaders = 1\nshader0 = invert.cg\nscale_type0 = source\nscale0 = 1.0\n'
                              'filter_linear0 = false\n'),
    'watch.cgp': ('shaders = 1\nshader0 = watch.cg\nfilter_linear0 = false\nimports = "watched"\n'
                  'watched_semantic = capture\nwatched_wram = 0\n'),
}


def z(path):
    return 'Z:' + path.replace('/', '\\')


def config(name, keys):
    path = os.path.join(out, name + '.cfg')
    # Other windows on the display may take the focus: the core runs on
    # without it, so that every counted frame is one of the core's.
    base = {'video_driver': 'd3d9', 'audio_driver': 'null', 'input_driver': 'null', 'menu_driver': 'null',
            'video_smooth': 'false', 'video_scale_integer': 'true', 'config_save_on_exit': 'false',
            'video_shader_enable': 'true', 'pause_nonactive': 'false'}
    base.update(keys)
    with open(path, 'w') as f:
        for k, v in base.items():
            f.write('%s = "%s"\n' % (k, v))
    return path


def run_program(exe, cfg, shot, env, log):
    game = os.path.join(out, 'game.bin')
    with open(game, 'wb') as f:
        f.write(bytes(64))
    args = [os.path.join(top, 'scripts', 'wine-run.sh'), build, exe, '-v', '-c', z(cfg),
            '-L', z(os.path.join(build, 'tests', 'test_core.dll')), z(game),
            '--max-frames', '60', '--max-frames-ss', '--max-frames-ss-path', z(shot)]
    with open(log, 'wb') as f:
        return subprocess.run(args, env=env, stdin=subprocess.DEVNULL, stdout=f, stderr=subprocess.STDOUT,
                              timeout=300).returncode


def core(x, y, blue=59):
    """The test core's pixel of frame 60 (its frame number 59)."""
    return (x & 255, y & 255, blue)


def check_picture(shot, want):
    im = Image.open(shot)
    assert im.mode == 'RGB', im.mode
    w, h = im.size
    scale = w // 320
    assert scale >= 1 and (w, h) == (320 * scale, 240 * scale), (w, h)
    got = im.load()
    wrong = [(x, y, got[x, y], want(x, y, scale)) for y in range(h) for x in range(w)
             if got[x, y] != want(x, y, scale)]
    assert not wrong, '%d pixels differ, the first: %s' % (len(wrong), wrong[0])


def main():
    shaders = os.path.join(out, 'shaders')
    os.makedirs(shaders)
    for name, text in list(SOURCES.items()) + list(PRESETS.items()):
        with open(os.path.join(shaders, name), 'w') as f:
            f.write(text)
    # The program beside the test compiler, which the override chooses.
    program = os.path.join(out, 'program')
    os.makedirs(program)
    for f in (os.path.join(build, 'vantoro.exe'), os.path.join(build, 'tests', 'd3dcompiler_47.dll')):
        shutil.copy(f, program)
    env = dict(os.environ, WINEDLLOVERRIDES='d3dcompiler_47=n;mscoree,mshtml=')

    def inverted(x, y, s):
        return tuple(255 - v for v in core(x // s, y // s))

    cases = [
        ('no preset: the core\'s frame', {}, lambda x, y, s: core(x // s, y // s), {}),
        ('two inverting passes, then a stock pass to the viewport',
         {'video_shader': z(os.path.join(shaders, 'two.cgp'))}, lambda x, y, s: core(x // s, y // s), {}),
        ('an inverting pass at source scale, then a stock pass',
         {'video_shader': z(os.path.join(shaders, 'invert_then_stock.cgp'))}, inverted, {}),
        ('a lone .cg file', {'video_shader': z(os.path.join(shaders, 'invert.cg'))}, inverted, {}),
        # Byte 0 of the RAM counts the frames run, written as each frame
        # ends: 59 while frame 59 is drawn.
        ('an import reads the core\'s RAM', {'video_shader': z(os.path.join(shaders, 'watch.cgp'))},
         lambda x, y, s: (59,) + core(x // s, y // s)[1:], {'TEST_CORE_RAM_COUNTER': '1'}),
    ]
    failures = []
    for i, (name, keys, want, extra) in enumerate(cases):
        shot = os.path.join(out, 'shot%d.png' % i)
        log = os.path.join(out, 'case%d.log' % i)
        code = run_program(os.path.join(program, 'vantoro.exe'), config('case%d' % i, keys), shot,
                           dict(env, **extra), log)
        try:
            assert code == 0, 'exit code %d (%s)' % (code, log)
            check_picture(shot, want)
            print('ok: %s' % name)
        except (AssertionError, OSError) as e:
            failures.append('%s: %s' % (name, e))

    # The program as built: Wine's compiler refuses tex2D at shader model
    # 3, so the stock program does not compile and the driver does not start.
    shot = os.path.join(out, 'shot_plain.png')
    log = os.path.join(out, 'plain.log')
    plain_env = dict(os.environ)
    plain_env.pop('WINEDLLOVERRIDES', None)
    code = run_program(os.path.join(build, 'vantoro.exe'), config('plain', {}), shot, plain_env, log)
    try:
        assert code != 0, 'the program ended normally'
        text = open(log, errors='replace').read()
        lines = ['Could not compile stock fragment shader..', '[D3D9]: Failed to init render chain.',
                 '[Video]: Cannot open video driver ... Exiting ...']
        positions = [text.find(line) for line in lines]
        assert all(p >= 0 for p in positions), 'missing: %s' % [l for l, p in zip(lines, positions) if p < 0]
        assert positions == sorted(positions), 'out of order: %s' % positions
        assert 'Fatal error received in: "init_video()"' in text, 'no fatal error'
        assert not os.path.exists(shot), 'a picture was written'
        print('ok: without the test compiler')
    except (AssertionError, OSError) as e:
        failures.append('without the test compiler: %s' % e)
    return failures


if __name__ == '__main__':
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(out)
    failures = main()
    for f in failures:
        print('FAILED: ' + f)
    sys.exit(1 if failures else 0)
