"""Checks the menu's clock texts (written by menu_tests'
menu_display_clock test) against Python's time.strftime in the same locale:
clock_reference.py FILE LOCALE [--non-ascii-marker]."""
import locale
import sys
import time

FORMATS = ["%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M", "%m-%d-%Y %H:%M", "%H:%M:%S",
           "%H:%M", "%d/%m %H:%M", "%m/%d %H:%M", "%I:%M:%S %p"]

path, name = sys.argv[1], sys.argv[2]
non_ascii_marker = "--non-ascii-marker" in sys.argv[3:]
locale.setlocale(locale.LC_TIME, name)
failures = 0
styles = set()
# Invalid UTF-8 stops the check here with an error.
with open(path, encoding="utf-8") as lines:
    for line in lines:
        style, first, last, text = line.rstrip("\n").split("\t", 3)
        style = int(style)
        styles.add(style)
        expected = {time.strftime(FORMATS[style], time.localtime(t)) for t in range(int(first), int(last) + 1)}
        if text not in expected:
            print(f"style {style}: {text!r}, expected one of {sorted(expected)!r}")
            failures += 1
        if style == 7 and non_ascii_marker and text.isascii():
            print(f"style 7: {text!r} has no marker of the locale's own script")
            failures += 1
if styles != set(range(8)):
    print(f"styles written: {sorted(styles)}")
    failures += 1
print(f"{len(styles)} styles checked in {name}, {failures} failures")
sys.exit(1 if failures else 0)
