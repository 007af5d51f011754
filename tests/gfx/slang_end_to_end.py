#!/usr/bin/python3
"""Slang presets through the whole program, and our compiler output judged
by Debian's own tools.

  slang_end_to_end.py pictures BUILD_DIR
    vantoro.exe runs the test core for 60 frames with a preset (or a lone
    ".slang" file, or the automatic game preset) through the d3d11 driver,
    with the test HLSL compiler beside it; the screenshot, decoded by PIL,
    must equal the picture computed here. Then the program as built, with
    the system's compiler (Wine's, which rejects SPIRV-Cross's packoffset),
    must write the pass's HLSL beside its source, show the stock picture
    and end normally.

  slang_end_to_end.py tools BUILD_DIR
    The same passes compiled by our slang processor (gfx_tests writes the
    SPIR-V, HLSL and reflection): spirv-val accepts the SPIR-V,
    spirv-cross --reflect finds the block sizes, member offsets and
    bindings we found, and spirv-cross --hlsl at shader models 40 and 50
    writes our HLSL but for the register and FragCoord lines we change.
"""
import difflib
import json
import os
import re
import shutil
import subprocess
import sys

from PIL import Image

top = os.path.realpath(os.path.join(os.path.dirname(__file__), '..', '..'))
mode, build = sys.argv[1], os.path.realpath(sys.argv[2])
out = os.path.join(build, 'fixtures', 'slang-' + mode)

VERTEX = '''#pragma stage vertex
layout(location = 0) in vec4 Position;
layout(location = 1) in vec2 TexCoord;
layout(location = 0) out vec2 vTexCoord;
void main()
{
   gl_Position = global.MVP * Position;
   vTexCoord = TexCoord;
}
'''

UBO = '''layout(std140, set = 0, binding = 0) uniform UBO
{
   mat4 MVP;
} global;
'''


def slang(fragment_body, declarations='', block=UBO, vertex=VERTEX):
    """A pass: the block, declarations, the vertex stage, a fragment stage
    sampling Source and writing FragColor."""
    return ('#version 450\n' + block + declarations + vertex + '#pragma stage fragment\n'
            'layout(location = 0) in vec2 vTexCoord;\n'
            'layout(location = 0) out vec4 FragColor;\n'
            'layout(set = 0, binding = 2) uniform sampler2D Source;\n' + fragment_body)


def main_body(color, textures=''):
    return textures + 'void main()\n{\n   FragColor = ' + color + ';\n}\n'


PASSES = {
    'invert.slang': slang(main_body('vec4(1.0 - texture(Source, vTexCoord).rgb, 1.0)')),
    'history.slang': slang(main_body(
        'texture(OriginalHistory1, vTexCoord)',
        'layout(set = 0, binding = 3) uniform sampler2D OriginalHistory1;\n')),
    'feedback.slang': slang(main_body(
        'vec4(texture(PassFeedback0, vTexCoord).r + 1.0 / 255.0, texture(Source, vTexCoord).gb, 1.0)',
        'layout(set = 0, binding = 3) uniform sampler2D PassFeedback0;\n')),
    'lut.slang': slang(main_body(
        'texture(Palette, vTexCoord)', 'layout(set = 0, binding = 3) uniform sampler2D Palette;\n')),
    # Half the frame's size: texel (i, j) takes the frame's (2i, 2j).
    'half.slang': slang(main_body('texelFetch(Source, ivec2(gl_FragCoord.xy) * 2, 0)')),
    'copy.slang': slang(main_body('texture(Source, vTexCoord)')),
    # Only push constants: their register is the one the driver binds.
    'level.slang': slang(main_body('vec4(global.Level, texture(Source, vTexCoord).gb, 1.0)'),
                         '#pragma parameter Level "Level" 0.2 0.0 1.0 0.01\n',
                         'layout(push_constant) uniform Push\n{\n   mat4 MVP;\n   float Level;\n} global;\n'),
    # The pixel's position through an input named FragCoord.
    'fragcoord.slang': slang(
        'layout(location = 1) in vec4 FragCoord;\n' +
        main_body('vec4(floor(FragCoord.xy) / 1024.0, texture(Source, vTexCoord).b, 1.0)')),
}

PRESETS = {
    'history.slangp': 'shaders = 1\nshader0 = history.slang\nfilter_linear0 = false\n',
    'feedback.slangp': 'shaders = 1\nshader0 = feedback.slang\nfilter_linear0 = false\n',
    'lut.slangp': ('shaders = 1\nshader0 = lut.slang\ntextures = "Palette"\nPalette = "palette.png"\n'
                   'Palette_linear = false\n'),
    'two.slangp': ('shaders = 2\nshader0 = half.slang\nscale_type0 = source\nscale0 = 0.5\n'
                   'filter_linear0 = false\nshader1 = copy.slang\nscale_type1 = viewport\nscale1 = 1.0\n'
                   'filter_linear1 = false\n'),
    'level.slangp': 'shaders = 1\nshader0 = level.slang\nparameters = "Level"\nLevel = 0.6\n',
    'invert.slangp': 'shaders = 1\nshader0 = invert.slang\n',
    'fragcoord.slangp': 'shaders = 1\nshader0 = fragcoord.slang\n',
}

PALETTE = [[(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)],
           [(0, 255, 255), (255, 0, 255), (128, 64, 32), (16, 32, 48)]]


def write_fixtures(folder):
    os.makedirs(folder, exist_ok=True)
    for name, text in list(PASSES.items()) + list(PRESETS.items()):
        with open(os.path.join(folder, name), 'w') as f:
            f.write(text)
    lut = Image.new('RGBA', (4, 2))
    for y, row in enumerate(PALETTE):
        for x, c in enumerate(row):
            lut.putpixel((x, y), c + (255,))
    lut.save(os.path.join(folder, 'palette.png'))


def z(path):
    return 'Z:' + path


def run_program(exe, config, shot, env):
    game = os.path.join(out, 'game.bin')
    with open(game, 'wb') as f:
        f.write(bytes(64))
    args = [os.path.join(top, 'scripts', 'wine-run.sh'), build, exe, '-c', z(config),
            '-L', z(os.path.join(build, 'tests', 'test_core.dll')), z(game),
            '--max-frames', '60', '--max-frames-ss', '--max-frames-ss-path', z(shot)]
    return subprocess.run(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=300).returncode


def config(name, keys):
    path = os.path.join(out, name + '.cfg')
    # Other windows on the display may take the focus: the core runs on
    # without it, so that every counted frame is one of the core's.
    base = {'video_driver': 'd3d11', 'audio_driver': 'null', 'input_driver': 'null', 'menu_driver': 'null',
            'video_smooth': 'false', 'video_scale_integer': 'true', 'config_save_on_exit': 'false',
            'video_shader_enable': 'true', 'pause_nonactive': 'false'}
    base.update(keys)
    with open(path, 'w') as f:
        for k, v in base.items():
            f.write('%s = "%s"\n' % (k, v))
    return path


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


def pictures():
    fixtures = os.path.join(out, 'shaders')
    write_fixtures(fixtures)
    # The program beside the test compiler, which the override chooses.
    program = os.path.join(out, 'program')
    os.makedirs(program)
    for f in (os.path.join(build, 'vantoro.exe'), os.path.join(build, 'tests', 'd3dcompiler_47.dll')):
        shutil.copy(f, program)
    env = dict(os.environ, WINEDLLOVERRIDES='d3dcompiler_47=n;mscoree,mshtml=')

    def inverted(x, y, s):
        return tuple(255 - v for v in core(x // s, y // s))

    game_presets = os.path.join(out, 'auto')
    os.makedirs(os.path.join(game_presets, 'presets', 'test core'))
    with open(os.path.join(game_presets, 'presets', 'test core', 'game.slangp'), 'w') as f:
        f.write('shaders = 1\nshader0 = "%s"\n' % z(os.path.join(fixtures, 'invert.slang')))

    cases = [
        ('a lone .slang file', {'video_shader': z(os.path.join(fixtures, 'invert.slang'))}, inverted),
        ('OriginalHistory1', {'video_shader': z(os.path.join(fixtures, 'history.slangp'))},
         lambda x, y, s: core(x // s, y // s, 58)),
        # 60 frames, and the screenshot's redraw of the last one, which
        # draws the passes once more.
        ('feedback', {'video_shader': z(os.path.join(fixtures, 'feedback.slangp'))},
         lambda x, y, s: (61,) + core(x // s, y // s)[1:]),
        ('lookup texture', {'video_shader': z(os.path.join(fixtures, 'lut.slangp'))},
         lambda x, y, s: PALETTE[y * 2 // (240 * s)][x * 4 // (320 * s)]),
        ('source 0.5, then viewport', {'video_shader': z(os.path.join(fixtures, 'two.slangp'))},
         lambda x, y, s: core(2 * (x // (2 * s)), 2 * (y // (2 * s)))),
        ('parameter of the preset', {'video_shader': z(os.path.join(fixtures, 'level.slangp'))},
         lambda x, y, s: (153,) + core(x // s, y // s)[1:]),
        ('automatic game preset', {'auto_shaders_enable': 'true', 'video_shader_dir': z(game_presets)},
         inverted),
    ]
    failures = []
    for i, (name, keys, want) in enumerate(cases):
        shot = os.path.join(out, 'shot%d.png' % i)
        code = run_program(os.path.join(program, 'vantoro.exe'), config('case%d' % i, keys), shot, env)
        try:
            assert code == 0, 'exit code %d' % code
            check_picture(shot, want)
            print('ok: %s' % name)
        except (AssertionError, OSError) as e:
            failures.append('%s: %s' % (name, e))

    # The program as built, with Wine's compiler: the pass does not
    # compile, its HLSL lands beside it, the stock picture shows.
    plain = os.path.join(out, 'plain-compiler')
    write_fixtures(plain)
    shot = os.path.join(out, 'shot_stock.png')
    env = dict(os.environ)
    env.pop('WINEDLLOVERRIDES', None)
    code = run_program(os.path.join(build, 'vantoro.exe'),
                       config('stock', {'video_shader': z(os.path.join(plain, 'invert.slangp'))}), shot, env)
    try:
        assert code == 0, 'exit code %d' % code
        for suffix in ('.vs.hlsl', '.ps.hlsl'):
            dump = os.path.join(plain, 'invert.slang' + suffix)
            assert os.path.isfile(dump), dump + ' missing'
            assert 'packoffset' in open(dump).read(), dump
        check_picture(shot, lambda x, y, s: core(x // s, y // s))
        print('ok: without the test compiler')
    except (AssertionError, OSError) as e:
        failures.append('without the test compiler: %s' % e)
    return failures


def round16(n):
    return (n + 15) & ~15


def tools():
    write_fixtures(out)
    subprocess.run([os.path.join(top, 'scripts', 'wine-run.sh'), build,
                    os.path.join(build, 'tests', 'gfx_tests.exe'), '--gtest_filter=slang_reference.*'],
                   env=dict(os.environ, VANTORO_SLANG_REFERENCE_DIR=z(out)), check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, timeout=300)
    failures = []
    passes = sorted(f[:-len('.reflection.json')] for f in os.listdir(out) if f.endswith('.reflection.json'))
    assert passes, 'gfx_tests wrote nothing'
    for name in passes:
        base = os.path.join(out, name)
        try:
            for stage in ('vert', 'frag'):
                subprocess.run(['spirv-val', base + '.' + stage + '.spv'], check=True, capture_output=True)
            ours = json.load(open(base + '.reflection.json'))
            reflect = {s: json.loads(subprocess.run(['spirv-cross', base + '.' + s + '.spv', '--reflect'],
                                                    check=True, capture_output=True, text=True).stdout)
                       for s in ('vert', 'frag')}
            check_reflection(ours, reflect)
            for model in ('40', '50'):
                for stage, ext in (('vert', 'vs'), ('frag', 'ps')):
                    theirs = subprocess.run(['spirv-cross', base + '.' + stage + '.spv', '--hlsl',
                                             '--shader-model', model], check=True, capture_output=True,
                                            text=True).stdout
                    check_hlsl(open(base + '.' + model + '.' + ext + '.hlsl').read(), theirs)
            print('ok: %s' % name)
        except (AssertionError, subprocess.CalledProcessError) as e:
            failures.append('%s: %s %s' % (name, e, getattr(e, 'stderr', '')))
    return failures


SIZES = {'float': 4, 'uint': 4, 'int': 4, 'vec2': 8, 'vec4': 16, 'mat4': 64}


def block_size(r, block):
    """The block's declared size: spirv-cross gives it for uniform blocks,
    for push constants it ends with the last member."""
    if 'block_size' in block:
        return block['block_size']
    last = max(r['types'][block['type']]['members'], key=lambda m: m['offset'])
    return last['offset'] + SIZES[last['type']]


def check_reflection(ours, reflect):
    """Block sizes (rounded to 16 as we hand them on), the offsets of the
    members we found and the texture bindings."""
    for kind, key in (('ubo', 'ubos'), ('push', 'push_constants')):
        sizes = [block_size(r, b) for r in reflect.values() for b in r.get(key, [])]
        assert ours[kind + '_size'] == round16(max(sizes, default=0)), (kind, ours[kind + '_size'], sizes)
    members = {}
    for r in reflect.values():
        for kind, key in (('ubo', 'ubos'), ('push', 'push_constants')):
            for block in r.get(key, []):
                for m in r['types'][block['type']]['members']:
                    members.setdefault((kind, m['name']), set()).add(m['offset'])
    for m in ours['members']:
        assert members.get((m['block'], m['name'])) == {m['offset']}, (m, members.get((m['block'], m['name'])))
    textures = {t['name']: t['binding'] for t in reflect['frag'].get('textures', [])}
    for t in ours['textures']:
        assert textures.get(t['name']) == t['binding'], (t, textures)


def check_hlsl(ours, theirs):
    """Only the lines of the changes we ask for may differ: the blocks'
    registers and the FragCoord input."""
    allowed = re.compile(r'^\s*(cbuffer |.*FragCoord)')
    for line in difflib.ndiff(theirs.splitlines(), ours.splitlines()):
        if line[:2] in ('- ', '+ ') and line[2:].strip() and not allowed.match(line[2:]):
            raise AssertionError('unexpected difference: ' + line)


if __name__ == '__main__':
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(out)
    failures = pictures() if mode == 'pictures' else tools()
    for f in failures:
        print('FAILED: ' + f)
    sys.exit(1 if failures else 0)
