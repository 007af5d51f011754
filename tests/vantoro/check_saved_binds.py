#!/usr/bin/env python3
"""Reads the configuration file that vantoro.exe saved at exit after the
binds key run (binds_keys_end_to_end) and checks that it holds every bind
in its written form: for users 1 to 16 the 36 core binds, for user 1
alone the 38 hotkeys under "input_", each with its key name and its
"_btn", "_axis" and "_mbtn" keys."""
import re
import sys

CORE_BINDS = 36
HOTKEYS = 38
FORMS = {
    "_btn": re.compile(r"^(nul|\d+|h\d+(up|down|left|right))$"),
    "_axis": re.compile(r"^(nul|[+-]\d+)$"),
    "_mbtn": re.compile(r"^(nul|[1-5]|wu|wd|whu|whd)$"),
    "": re.compile(r"^[a-z0-9_]+$"),
}


def read(path):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'^(\S+) = "(.*)"$', line.rstrip("\n"))
            if m:
                values.setdefault(m.group(1), m.group(2))
    return values


def bases(values, prefix):
    found = set()
    for key in values:
        if key.startswith(prefix):
            base = key[len(prefix):]
            for suffix in ("_btn", "_axis", "_mbtn"):
                if base.endswith(suffix):
                    base = base[: -len(suffix)]
                    break
            found.add(base)
    return found


def main():
    values = read(sys.argv[1])
    errors = []
    core = bases(values, "input_player1_") - {"joypad_index", "analog_dpad_mode", "mouse_index"}
    if len(core) != CORE_BINDS:
        errors.append("user 1 has %d core binds, not %d" % (len(core), CORE_BINDS))
    for user in range(1, 17):
        prefix = "input_player%d_" % user
        for base in sorted(core):
            for suffix, form in FORMS.items():
                key = prefix + base + suffix
                if key not in values:
                    errors.append("missing " + key)
                elif not form.match(values[key]):
                    errors.append("%s = %r is no written form" % (key, values[key]))
        if user > 1 and bases(values, prefix) - core - {"joypad_index", "analog_dpad_mode", "mouse_index"}:
            errors.append("user %d has binds beyond the core ones" % user)
    hotkeys = set()
    for key in values:
        m = re.match(r"^input_(.+)_mbtn$", key)
        if m and not key.startswith("input_player"):
            hotkeys.add(m.group(1))
    if len(hotkeys) != HOTKEYS:
        errors.append("%d hotkeys, not %d" % (len(hotkeys), HOTKEYS))
    for base in sorted(hotkeys):
        for suffix, form in FORMS.items():
            key = "input_" + base + suffix
            if key not in values or not form.match(values[key]):
                errors.append("hotkey %s missing or malformed" % key)
    if values.get("input_player1_b") != "g":
        errors.append("input_player1_b is %r, not 'g'" % values.get("input_player1_b"))
    for error in errors:
        print("FAILED:", error)
    print("checked %d core binds for 16 users and %d hotkeys" % (len(core), len(hotkeys)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
