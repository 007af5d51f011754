#!/usr/bin/python3
"""Draws the menu drivers' assets. For xmb's default theme: every icon it
loads (a flat shape of its own colour with a soft alpha edge), the
wallpaper "bg.png" and the 256 x 256 nine-slice "dialog-slice.png", into
ASSETS/xmb/monochrome/png, with the theme's font and its licence beside
that folder and the table of icon colours ("icon-colors.txt": name, then
red, green, blue) the tests read. For glui: its icons drawn the same way,
its font and the font's licence and its own colour table, into ASSETS/glui.
Both menus' font for Japanese, Korean and Chinese, a collection of one
face per language, goes with its licence into ASSETS/fonts.

usage: make_menu_assets.py SOURCE_TREE ASSETS"""

import colorsys
import os
import re
import shutil
import sys

from PIL import Image, ImageDraw, ImageFilter

ICON = 128
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_LICENCE = "/usr/share/doc/fonts-dejavu-core/copyright"
# DejaVu Sans draws Latin, Greek, Cyrillic, Vietnamese and Arabic; the
# CJK collection the rest of the catalogue's languages.
CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
CJK_FONT_LICENCE = "/usr/share/doc/fonts-noto-cjk/copyright"


def icon_names(source_tree, source, table_name):
    """A driver's own table of icon files, in id order (None where a slot
    has no file)."""
    with open(os.path.join(source_tree, source), encoding="utf-8") as f:
        text = f.read()
    table = re.search(table_name + r"\[\w+\] = \{(.*?)\};", text, re.S)
    return [None if name == "NULL" else name.strip('"') for name in re.findall(r'"[^"]+"|NULL', table.group(1))]




def copy_font(folder, font=FONT, licence=FONT_LICENCE, name="font.ttf", licence_name="font-licence.txt"):
    shutil.copyfile(font, os.path.join(folder, name))
    shutil.copyfile(licence, os.path.join(folder, licence_name))




def icon_color(index):
    """Colours spread round the hue circle so that neighbours differ."""
    hue = (index * 0.618033988749895) % 1.0
    r, g, b = colorsys.hsv_to_rgb(hue, 0.55, 0.95)
    return (round(r * 255), round(g * 255), round(b * 255))


def soft(mask):
    """A mask with its edge blurred, the inside kept opaque."""
    return mask.filter(ImageFilter.GaussianBlur(2))


def draw_icon(index, color):
    mask = Image.new("L", (ICON, ICON), 0)
    draw = ImageDraw.Draw(mask)
    box = (16, 16, ICON - 16, ICON - 16)
    shape = index % 4
    if shape == 0:
        draw.ellipse(box, fill=255)
    elif shape == 1:
        draw.rounded_rectangle(box, radius=20, fill=255)
    elif shape == 2:
        draw.polygon([(ICON // 2, 14), (ICON - 14, ICON - 20), (14, ICON - 20)], fill=255)
    else:
        draw.polygon([(ICON // 2, 12), (ICON - 12, ICON // 2), (ICON // 2, ICON - 12), (12, ICON // 2)], fill=255)
    image = Image.new("RGBA", (ICON, ICON), color + (0,))
    image.putalpha(soft(mask))
    return image


def draw_wallpaper():
    image = Image.new("RGB", (256, 144))
    pixels = image.load()
    for y in range(144):
        for x in range(256):
            pixels[x, y] = (20 + x // 8, 30 + y // 6, 90 + (x + y) // 8)
    return image


def draw_dialog_slice():
    """Corners of 16 pixels round a light, nearly opaque middle: the
    message box draws its lines in dark grey."""
    mask = Image.new("L", (256, 256), 0)
    ImageDraw.Draw(mask).rounded_rectangle((2, 2, 253, 253), radius=14, fill=245)
    image = Image.new("RGBA", (256, 256), (236, 236, 240, 0))
    image.putalpha(soft(mask))
    return image


def draw_icons(folder, table_folder, names):
    """Each named icon into folder, its colour into table_folder's table."""
    rows = []
    for index, name in enumerate(names):
        if name is None:
            continue
        if name == "dialog-slice.png":
            draw_dialog_slice().save(os.path.join(folder, name))
            continue
        color = icon_color(index)
        draw_icon(index, color).save(os.path.join(folder, name))
        rows.append("%s\t%d\t%d\t%d" % ((name,) + color))
    with open(os.path.join(table_folder, "icon-colors.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")


def main():
    source_tree, assets = sys.argv[1], sys.argv[2]
    theme = os.path.join(assets, "xmb", "monochrome")
    png = os.path.join(theme, "png")
    os.makedirs(png, exist_ok=True)
    draw_icons(png, theme, icon_names(source_tree, "menu/drivers/xmb_assets.cpp", "xmb_texture_names"))
    draw_wallpaper().save(os.path.join(png, "bg.png"))
    copy_font(theme)

    glui = os.path.join(assets, "glui")
    os.makedirs(glui, exist_ok=True)
    draw_icons(glui, glui, icon_names(source_tree, "menu/drivers/glui.cpp", "glui_texture_names"))
    copy_font(glui)

    fonts = os.path.join(assets, "fonts")
    os.makedirs(fonts, exist_ok=True)
    copy_font(fonts, CJK_FONT, CJK_FONT_LICENCE, "cjk.ttc", "cjk-licence.txt")


if __name__ == "__main__":
    main()
