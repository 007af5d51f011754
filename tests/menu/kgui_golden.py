"""Draws kgui's pictures from scene descriptions and compares them byte for
byte with the pictures the driver drew: kgui_golden.py FONT_TABLE DIR.

DIR holds, for every scene NAME written by menu_tests' kgui_draw_golden
tests, NAME.json (what the test put in the menu) and NAME.raw (the 320 x 240
picture, 16-bit little-endian RGBA4444 pixels). The expected picture is made
here from the layout rules and the glyph table alone; both are also kept as
PNG (NAME.png, NAME.golden.png) for a look."""
import json
import pathlib
import re
import struct
import sys

from PIL import Image

W, H = 320, 240
BORDER = W // 21
CPL = (W - 2 * BORDER) // 6
LIST_TOP = H // 9
ROWS = (H - BORDER - LIST_TOP) // 11
FOOTER_X = BORDER + 6
FOOTER_Y = ROWS * 11 + LIST_TOP - 9
CLOCK_X = 6 * CPL - BORDER
TITLE_WIDTH = CPL - 10
FOOTER_WIDTH = (6 * CPL - 2 * BORDER) // 6 - 3
SECRETS = {"cheevos_password", "netplay_password", "netplay_spectate_password", "youtube_stream_key",
           "twitch_stream_key", "menu_disable_kiosk_mode_password", "content_show_settings_password"}
# "Classic Red": hover, normal, title, background dark and light, border
# dark and light.
CLASSIC_RED = [0xFFFF362B, 0xFFFFFFFF, 0xFFFF362B, 0xC0202020, 0xC0404040, 0xC08C0000, 0xC0CC0E03]


def pixel(argb):
    def nibble(shift):
        return (argb >> shift) >> 4 & 0xF
    return nibble(16) << 12 | nibble(8) << 8 | nibble(0) << 4 | nibble(24)


def load_glyphs(path):
    rows = re.findall(r"\{(0x[0-9A-Fa-f]{2}(?:,\s*0x[0-9A-Fa-f]{2}){6})\}", pathlib.Path(path).read_text())
    if len(rows) != 256:
        sys.exit(f"{path}: {len(rows)} glyphs")
    return [[int(v, 16) for v in row.split(",")] for row in rows]


def chars(data):
    return sum(1 for c in data if c & 0xC0 != 0x80)


class Picture:
    def __init__(self, glyphs, scene):
        self.glyphs = glyphs
        self.px = [0] * (W * H)
        colours = [pixel(c) for c in CLASSIC_RED]
        self.hover, self.normal, self.title = colours[:3]
        self.background = (colours[3], colours[4], scene["background_thick"])
        self.border = (colours[5], colours[6], scene["border_thick"])

    def put(self, x, y, colour):
        if 0 <= x < W and 0 <= y < H:
            self.px[y * W + x] = colour

    def fill(self, x0, y0, width, height, checker):
        dark, light, thick = checker
        s = 1 if thick else 0
        for y in range(y0, y0 + height):
            for x in range(x0, x0 + width):
                self.put(x, y, light if ((x >> s) + (y >> s)) % 2 else dark)

    def text(self, x, y, data, colour):
        for k, byte in enumerate(data):
            glyph = self.glyphs[byte]
            for row in range(10):
                for column in range(5):
                    bit = row * 5 + column
                    if glyph[bit // 8] >> (bit % 8) & 1:
                        self.put(x + 6 * k + column, y + row, colour)


def window(count, selection):
    half = (ROWS - 1) // 2
    if selection < half:
        first = 0
    elif selection < count - half:
        first = selection - half
    else:
        first = count - ROWS + 1
    if count <= ROWS - 1:
        first = 0
    elif first > count - ROWS + 1:
        first = count - ROWS + 1
    return first, min(first + ROWS - 1, count)


def fits(data, width):
    if chars(data) > width:
        sys.exit(f"{data!r} needs the ticker (wider than {width})")
    return data


def entry_line(row, selected, playlist_label):
    value = b""
    label_width = CPL - 3
    if playlist_label:
        text = playlist_label.encode()
    else:
        text = row["text"].encode()
        value = row.get("value", "").encode()
        if row.get("label") in SECRETS:
            value = b"*" * len(value)
        if value:
            label_width = CPL - 3 - row["spacing"]
            fits(value, row["spacing"])
    fits(text, label_width)
    field = label_width + len(text) - chars(text)
    line = (b">" if selected else b" ") + b" " + text[:field].ljust(field)
    if value:
        line += b" " + value[:row["spacing"]]
    return line[:255]


def message_box(picture, message):
    lines = [line.encode() for line in message.split("\n") if line]
    limit = (H - 16) // 11
    counted = []
    for line in lines[:limit]:
        if chars(line) > CPL:
            counted.append((line[:CPL - 3] + b"...", CPL))
        else:
            counted.append((line, chars(line)))
    if len(lines) > limit:
        last, n = counted[-1]
        if n + 3 > CPL:
            last = last[:CPL - 3]
        counted[-1] = (last + b"...", chars(last) + 3)
    widest = max(n for _, n in counted)
    width, height = 6 * widest + 15, 11 * len(counted) + 16
    x, y = (W - width) // 2, (H - height) // 2
    picture.fill(x + 5, y + 5, width - 10, height - 10, picture.background)
    if picture.border_filler:
        picture.fill(x, y, width, 5, picture.border)
        picture.fill(x, y + height - 5, width, 5, picture.border)
        picture.fill(x, y + 5, 5, height - 10, picture.border)
        picture.fill(x + width - 5, y + 5, 5, height - 10, picture.border)
    for k, (line, n) in enumerate(counted):
        picture.text(x + 8 + 3 * (widest - n), y + 8 + 11 * k, line, picture.normal)


def thumbnail_view(picture, thumbnail):
    width, height = thumbnail["width"], thumbnail["height"]
    left, top = (W - width) // 2, (H - height) // 2
    for y in range(height):
        for x in range(width):
            colour = ((x * 5) & 0xF) << 12 | ((y * 3) & 0xF) << 8 | ((x + y) & 0xF) << 4 | 0xF
            picture.put(left + x, top + y, colour)
    label = fits(thumbnail["label"].encode(), TITLE_WIDTH)
    n = chars(label)
    x = BORDER + 3 * (CPL - n)
    picture.fill(x - 5, 0, 6 * n + 10, 11, picture.background)
    picture.text(x, 0, label, picture.hover)


def draw_list(picture, scene):
    if picture.border_filler:
        picture.fill(5, 5, W - 10, 5, picture.border)
        picture.fill(5, H - 10, W - 10, 5, picture.border)
        picture.fill(5, 5, 5, H - 10, picture.border)
        picture.fill(W - 10, 5, 5, H - 10, picture.border)
    title = fits(scene["title"].upper().encode(), TITLE_WIDTH)
    picture.text(BORDER + 3 * (CPL - chars(title)), BORDER, title, picture.title)
    rows = scene["rows"]
    selection = scene["selection"]
    playlist = scene.get("playlist") or []
    first, end = window(len(rows), selection)
    for i in range(first, end):
        label = playlist[i] if i < len(playlist) else None
        line = entry_line(rows[i], i == selection, label)
        picture.text(BORDER, LIST_TOP + 11 * (i - first), line, picture.hover if i == selection else picture.normal)
    if scene.get("sublabel") is not None:
        pieces = [p.strip(" \t\r\v\f") for p in rows[selection]["sublabel"].split("\n")]
        footer = fits(" | ".join(p for p in pieces if p).encode()[:255], FOOTER_WIDTH)
        picture.text(FOOTER_X, FOOTER_Y, footer, picture.hover)
    if scene.get("clock"):
        picture.text(CLOCK_X, FOOTER_Y, scene["clock"].encode(), picture.hover)


def draw(glyphs, scene):
    picture = Picture(glyphs, scene)
    picture.border_filler = scene["border_filler"]
    picture.fill(0, 0, W, H, picture.background)
    if scene.get("thumbnail"):
        thumbnail_view(picture, scene["thumbnail"])
    else:
        draw_list(picture, scene)
    if scene.get("input"):
        typed = scene["input"]["typed"]
        if scene["input"]["secret"]:
            typed = "*" * len(typed)
        message_box(picture, scene["input"]["title"] + "\n" + typed)
    if scene.get("message"):
        message_box(picture, scene["message"])
    if scene.get("cursor"):
        x, y = scene["cursor"]
        for d in range(-5, 6):
            picture.put(x, y + d, 0xFFFF)
            picture.put(x + d, y, 0xFFFF)
    return picture.px


def png(pixels, path):
    image = Image.new("RGBA", (W, H))
    image.putdata([((p >> 12) * 17, (p >> 8 & 15) * 17, (p >> 4 & 15) * 17, (p & 15) * 17) for p in pixels])
    image.save(path)


def main():
    glyphs = load_glyphs(sys.argv[1])
    folder = pathlib.Path(sys.argv[2])
    scenes = sorted(folder.glob("*.json"))
    if not scenes:
        sys.exit(f"no scenes in {folder}")
    failures = 0
    for description in scenes:
        scene = json.loads(description.read_text(encoding="utf-8"))
        expected = draw(glyphs, scene)
        raw = description.with_suffix(".raw").read_bytes()
        drawn = list(struct.unpack(f"<{W * H}H", raw)) if len(raw) == 2 * W * H else []
        png(expected, description.with_suffix(".golden.png"))
        if drawn:
            png(drawn, description.with_suffix(".png"))
        if struct.pack(f"<{W * H}H", *expected) != raw:
            wrong = [i for i in range(W * H) if not drawn or drawn[i] != expected[i]]
            at = wrong[0]
            print(f"{description.stem}: {len(wrong)} pixels differ, the first at ({at % W}, {at // W}):"
                  f" {drawn[at] if drawn else None!r} for {expected[at]:#06x}")
            failures += 1
        else:
            print(f"{description.stem}: same")
    sys.exit(1 if failures else 0)


main()
