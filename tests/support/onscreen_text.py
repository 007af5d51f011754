#!/usr/bin/python3
"""Whether a screenshot shows a text, glyph by glyph, as HarfBuzz draws it.

    onscreen_text.py FONT.ttf SIZE TEXT SHOT.png... [--face-index N] [--direction ltr|rtl] [--keep DIR]

The screenshot holds one line of yellow text (the program's on-screen
message, in its default colour, over a black core picture); only its yellow
counts, so that the darker drop shadow, the window's frame and menu bar are
left out. hb-view draws TEXT from the same font at the same pixel size,
with kerning and ligatures off, from face N of a font collection (the
first, as the program takes it, by default), in the direction HarfBuzz
takes from the text's script unless --direction says another. Both
pictures are cut into the connected marks that make up their glyphs (a
letter, the dots of "ü", an accent, the strokes of a kanji, a joined
Arabic word); then the marks must agree in number and, in order, each
aligned on its own, in size, height on the line and shape; a shown mark
may be up to three of the next drawn ones that touch on screen.
Positions along the line are not compared: the program places glyphs at
whole pixels, hb-view at fractions.

Of several screenshots (a window captured over and over) one must show
the text. Exit status 0 when one does (the first line then begins with
"#N", the number of the first that does), 1 when none does (saying where
each differs), 2 when the pictures could not be made or read.
"""

import itertools
import os
import subprocess
import sys
import tempfile

from PIL import Image

# A pixel is ink when it is at least half the message colour: not its
# shadow at 30 % of it, nor the black picture.
INK = 128
# Marks smaller than this are specks of edge smoothing, not glyph parts.
SPECK = 4
SIZE_SLACK = 2     # pixels a mark's width, height or height on the line may differ
SHAPE_MATCH = 0.8  # share of ink two aligned marks must have in common (same marks: 0.88 and up)
SMALL_MATCH = 0.7  # the same for marks of a few dozen pixels (".", "'")
SMALL = 60
# A mark of joined letters (an Arabic word) is drawn glyph by glyph at whole
# pixels by the program and at fractions by hb-view, so its glyphs drift by
# a pixel inside it: it still agrees when nearly all of each one's ink lies
# within a pixel of the other's.
NEAR_MATCH = 0.97
# Marks thinner than this (box extent in pixels, less one) are bars.
THIN = 4
# The next this many drawn marks may stand in any order on screen, and at
# most MERGED of them may touch into one.
WINDOW = 6
MERGED = 3
# Ways of pairing the marks tried before giving up.
SEARCH = 2000


def yellow_ink(picture):
    """The yellow pixels (x, y) of a screenshot."""
    rgb = picture.convert("RGB")
    width, height = rgb.size
    data = rgb.load()
    out = set()
    for y in range(height):
        for x in range(width):
            r, g, b = data[x, y]
            if r >= INK and g >= INK and b < INK // 2 and abs(r - g) < INK // 2:
                out.add((x, y))
    return out


def white_ink(picture):
    """The bright pixels (x, y) of white text on black."""
    gray = picture.convert("L")
    width, height = gray.size
    data = gray.load()
    return {(x, y) for y in range(height) for x in range(width) if data[x, y] >= INK}


def marks(ink):
    """The connected marks (8-neighbours) of a set of pixels."""
    left = set(ink)
    out = []
    while left:
        seed = left.pop()
        stack, mark = [seed], {seed}
        while stack:
            x, y = stack.pop()
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    p = (x + dx, y + dy)
                    if p in left:
                        left.remove(p)
                        mark.add(p)
                        stack.append(p)
        if len(mark) >= SPECK:
            out.append(mark)
    return out


def box(pixels):
    xs = [x for x, _ in pixels]
    ys = [y for _, y in pixels]
    return min(xs), min(ys), max(xs), max(ys)


def glyphs(ink):
    """The marks in order along the line, by the middle of their columns
    (the dots of "ü" then fall on either side of its body, each mark of a
    glyph beside the glyph's others), each as (box, pixels). The order
    holds however the renderer places whole glyphs, since a glyph's marks
    keep their places within it."""
    found = [(box(m), m) for m in marks(ink)]
    return sorted(found, key=lambda g: (g[0][0] + g[0][2], g[0][1]))


def shape_match(a, b):
    """The best share of common ink of two marks, each moved to its own
    top left corner, over shifts of a pixel either way."""
    (ax, ay, _, _), ap = a
    (bx, by, _, _), bp = b
    a0 = {(x - ax, y - ay) for x, y in ap}
    best = 0.0
    for dx in (-1, 0, 1):
        for dy in (-1, 0, 1):
            b0 = {(x - bx + dx, y - by + dy) for x, y in bp}
            best = max(best, len(a0 & b0) / len(a0 | b0))
    return best


def line_bottom(found):
    """The line's baseline, as the bottom most marks share."""
    bottoms = sorted(b[3] for b, _ in found)
    return bottoms[len(bottoms) // 2]


def near_match(a, b):
    """The best share of ink that lies within a pixel of the other mark's
    (the smaller of the two ways), over shifts of a pixel either way."""
    (ax, ay, _, _), ap = a
    (bx, by, _, _), bp = b
    a0 = {(x - ax, y - ay) for x, y in ap}

    def within(p, q):
        return sum(1 for x, y in p if any((x + i, y + j) in q for i in (-1, 0, 1) for j in (-1, 0, 1))) / len(p)

    best = 0.0
    for dx in (-1, 0, 1):
        for dy in (-1, 0, 1):
            b0 = {(x - bx + dx, y - by + dy) for x, y in bp}
            best = max(best, min(within(a0, b0), within(b0, a0)))
    return best


def mark_fault(s, shown_base, d, drawn_base):
    """None when two marks agree, else how they differ."""
    (sx0, sy0, sx1, sy1), sp = s
    (dx0, dy0, dx1, dy1), dp = d
    sizes = (sx1 - sx0, sy1 - sy0, sy0 - shown_base), (dx1 - dx0, dy1 - dy0, dy0 - drawn_base)
    if any(abs(p - q) > SIZE_SLACK for p, q in zip(*sizes)):
        return "width, height and top %s on screen, %s drawn" % (sizes[0], sizes[1])
    # A bar a few pixels thick (the strokes of Hangul) is its box: its ink
    # is mostly edge smoothing, which whole and fractional placing share
    # out differently.
    if min(sizes[0][:2] + sizes[1][:2]) < THIN:
        return None
    match = shape_match(s, d)
    if match < (SMALL_MATCH if min(len(sp), len(dp)) < SMALL else SHAPE_MATCH):
        near = near_match(s, d) if min(len(sp), len(dp)) >= SMALL else 0.0
        if near < NEAR_MATCH:
            return "shapes share %.2f of their ink (%.2f within a pixel)" % (match, near)
    return None


def union(found):
    """Several marks as one."""
    pixels = set().union(*(p for _, p in found))
    return box(pixels), pixels


def compare(shown, drawn, text):
    """None when the marks agree, else what differs."""
    if not shown:
        return "the screenshot shows no text"
    counts = "the screenshot shows %d marks, %r has %d" % (len(shown), text, len(drawn))
    if len(shown) > len(drawn):
        return counts
    shown_base, drawn_base = line_bottom(shown), line_bottom(drawn)
    budget = [SEARCH]
    # The furthest shown mark reached, and how it differs from the next
    # drawn one there.
    deepest = [0, None]

    def choices(s, rest):
        """The ways the next drawn marks may make up shown mark s. Marks of
        one glyph that overlap along the line (the strokes of a kana, the
        bars of a radical) have nearly the same middle, and whole and
        fractional placing may order them any way: one of the next few may
        stand first. Strokes a pixel apart (in a dense Han character) may
        touch on screen: the shown mark is then some of the next drawn ones
        together, and must agree with them as one."""
        window = range(min(WINDOW, len(rest)))
        for k in range(1, MERGED + 1):
            for combo in itertools.combinations(window, k):
                if not mark_fault(s, shown_base, union([rest[c] for c in combo]), drawn_base):
                    yield combo

    def agree(i, rest):
        if i == len(shown):
            return not rest
        if not rest or budget[0] <= 0:
            return False
        budget[0] -= 1
        if i >= deepest[0]:
            deepest[:] = [i, mark_fault(shown[i], shown_base, rest[0], drawn_base)]
        for combo in choices(shown[i], rest):
            if agree(i + 1, [m for c, m in enumerate(rest) if c not in combo]):
                return True
        return False

    if agree(0, list(drawn)):
        return None
    if deepest[1]:
        return "mark %d: %s" % (deepest[0] + 1, deepest[1])
    return counts


def main():
    args = sys.argv[1:]
    options = {"--keep": None, "--face-index": "0", "--direction": None}
    for name in options:
        if name in args:
            at = args.index(name)
            options[name] = args[at + 1]
            del args[at : at + 2]
    keep, face = options["--keep"], options["--face-index"]
    direction = ["--direction=%s" % options["--direction"]] if options["--direction"] else []
    if len(args) < 4:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    font, size, text, shots = args[0], args[1], args[2], args[3:]
    with tempfile.TemporaryDirectory() as tmp:
        reference = os.path.join(keep or tmp, "reference.png")
        r = subprocess.run(["hb-view", "--font-size=%s" % size, "--features=-kern,-liga,-clig",
                            "--face-index=%s" % face, "--background=000000", "--foreground=FFFFFF", "--margin=8",
                            "--output-format=png",
                            "--output-file=%s" % reference] + direction + [font, text],
                           capture_output=True, text=True)
        if r.returncode != 0:
            print("hb-view failed: %s" % r.stderr.strip(), file=sys.stderr)
            return 2
        try:
            drawn = glyphs(white_ink(Image.open(reference)))
        except OSError as e:
            print("cannot read hb-view's picture: %s" % e, file=sys.stderr)
            return 2
    faults = []
    for number, shot in enumerate(shots, 1):
        try:
            shown = glyphs(yellow_ink(Image.open(shot)))
        except OSError as e:
            print("cannot read %s: %s" % (shot, e), file=sys.stderr)
            return 2
        fault = compare(shown, drawn, text)
        if not fault:
            print("#%d %s shows %r: %d marks agree" % (number, shot, text, len(shown)))
            return 0
        faults.append("%s: not %r: %s" % (shot, text, fault))
    print("\n".join(faults))
    return 1


if __name__ == "__main__":
    sys.exit(main())
