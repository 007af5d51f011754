"""Checks the menu's ticker answers (written by menu_tests'
menu_ticker_reference test) against Python's slicing of the decoded texts:
ticker_reference.py FILE."""
import sys

LIMIT = 4095  # bytes of output before the terminator


def cut(text):
    """The longest start of text whose UTF-8 form fits the output."""
    size = 0
    for i, ch in enumerate(text):
        size += len(ch.encode("utf-8"))
        if size > LIMIT:
            return text[:i]
    return text


def field(selected, width, idx, loop, spacer, text):
    """What a field of width characters shows, and whether it scrolls."""
    n = len(text)
    if n <= width:
        return text, False
    if not selected:
        return (text[:width] if width < 3 else text[:width - 3] + "..."), False
    if loop:
        phase = idx % (n + len(spacer))
        return (text + spacer + text)[phase:phase + width], True
    e = n - width
    phase = idx % (2 * e + 4)
    if phase < 2:
        offset = 0
    elif phase < e + 2:
        offset = phase - 2
    elif phase < e + 4:
        offset = e
    else:
        offset = 2 * e + 4 - phase
    return text[offset:offset + width], True


def decode(hex_text):
    return "" if hex_text == "=" else bytes.fromhex(hex_text).decode("utf-8")


failures = 0
cases = 0
with open(sys.argv[1], encoding="ascii") as lines:
    for line in lines:
        selected, width, idx, kind, spacer, text, out, scrolls = line.split()
        spacer = "" if spacer == "-" else decode(spacer)
        text = decode(text)
        expected, expected_scrolls = field(selected == "1", int(width), int(idx), kind == "1", spacer, text)
        expected = cut(expected)
        got = decode(out)
        cases += 1
        if got != expected or (scrolls == "1") != expected_scrolls:
            failures += 1
            if failures <= 10:
                print(f"width {width} idx {idx} type {kind} selected {selected} spacer {spacer!r} "
                      f"text {text[:40]!r}: got {got[:40]!r} ({scrolls}), expected {expected[:40]!r} "
                      f"({int(expected_scrolls)})")
if cases < 1000:
    print(f"only {cases} cases written")
    failures += 1
print(f"{cases - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
