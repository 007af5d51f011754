#!/usr/bin/env python3
"""Writes each language's text rows and help table from its translation files.

    msg_translations.py --out DIR --service-names msg_service_names.h FILE.po...

A file <lang>.po holds the text rows of one language, <lang>-help.po its
help. Each entry is one row: msgctxt its message number (in a help file,
followed by a part name for the special entries below), msgid the English
answer it translates, msgstr the row. An empty msgstr is a row not written
yet: English shows. A row that is the empty text, as its English text is,
says so with the comment "#. empty"; a row whose text ends without the line
break that ends its English text writes it (for msgfmt) and says "#. without
the final line break".

For each text file DIR gets msg_text_<lang>.inc, for each help file
msg_help_<lang>.inc, and for all of them together msg_translation_check.inc,
which the tests compare with the tables and the English catalogue.

The build stops, naming file and line, on bad syntax or UTF-8, a carriage
return or a tab, a number outside 0 to 3589 or given twice, an unknown token
or part, a page whose "%s" conversions differ from its names, and an empty
row with text in its msgid or msgstr. A row whose
printf conversions differ from its English text's is left out, so that
English shows, and named in the output: callers format a row with the
arguments of the English text.
"""

import argparse
import os
import re
import sys

MSG_COUNT = 3590
HOTKEY_FIRST, HOTKEY_LAST = 350, 424

# The special help entries: number, part name, and what they are.
HELP_PARTS = {
    (2297, "sinc"): "resampler_sinc",
    (2297, "cc"): "resampler_cc",
    (2306, "udev"): "input_udev",
    (2306, "linuxraw"): "input_linuxraw",
    (2306, "generic"): "input_generic",
    (2303, "header"): "video_header",
    (1694, "page"): "load_content_page",
    (3227, "page"): "core_page",
    (3233, "page"): "gamepad_page",
    (3237, "intro"): "troubleshooting_intro",
    (3237, "list"): "troubleshooting_list",
    (3241, "page"): "scanning_page",
}
PAGE_FIELDS = ("load_content_page", "core_page", "gamepad_page", "troubleshooting_list", "scanning_page")
PAGE_NAMES_MAX = 6
# Any other part of 2303 names a video driver ident.
VIDEO_DRIVER = 2303
IDENT_RE = re.compile(r"[a-z0-9_]+\Z")

# The only conversion a language may change: the Chinese player number is
# printed as signed, from the same argument.
ALLOWED_CONVERSIONS = {("zh_cn", 10): ("%u", "%d"), ("zh_tw", 10): ("%u", "%d")}

TOKEN_RE = re.compile(r"\{(MSG_[A-Z0-9_]+)\}")
CONVERSION_RE = re.compile(r"%(?:%|[-+ #0]*\*?[0-9]*(?:\.\*?[0-9]*)?[hlLqjzt]*[diouxXeEfFgGaAcspn]?)")


class DataError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: {message}")


def conversions(text):
    """The printf conversions of a text in order, as written; "%%" is none."""
    return [c for c in CONVERSION_RE.findall(text) if c != "%%"]


class Entry:
    def __init__(self, line):
        self.line = line
        self.comments = []
        self.flags = set()
        self.fields = {}
        self.field_lines = {}


def unquote(path, number, body):
    """The text of one quoted PO string (without its quotes)."""
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c == '"':
            raise DataError(path, number, "a double quote inside a string must be written \\\"")
        if c != "\\":
            out.append(c)
            i += 1
            continue
        if i + 1 >= len(body):
            raise DataError(path, number, "a string ends in a lone backslash")
        e = body[i + 1]
        if e == "n":
            out.append("\n")
        elif e in "\"\\":
            out.append(e)
        elif e in "rt":
            raise DataError(path, number, "a carriage return or tab (\\%s) in a text" % e)
        else:
            raise DataError(path, number, "unknown escape \\%s" % e)
        i += 2
    return "".join(out)


STRING_RE = re.compile(r'"(.*)"\s*\Z')
KEYWORD_RE = re.compile(r'(msgctxt|msgid|msgstr)\s+(".*)\Z')


def parse_po(path):
    """The entries of a PO file, the header first; raises DataError."""
    with open(path, "rb") as f:
        raw = f.read()
    for number, line in enumerate(raw.split(b"\n"), 1):
        if b"\r" in line:
            raise DataError(path, number, "a carriage return")
        if b"\t" in line:
            raise DataError(path, number, "a tab")
        try:
            line.decode("utf-8")
        except UnicodeDecodeError as e:
            raise DataError(path, number, "not UTF-8 (byte %d)" % (e.start + 1)) from None
    lines = raw.decode("utf-8").split("\n")

    entries = []
    entry = None
    field = None
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if not stripped:
            if entry and entry.fields:
                entries.append(entry)
                entry = None
            field = None
            continue
        if stripped.startswith("#"):
            if entry and entry.fields:
                raise DataError(path, number, "a comment inside an entry")
            if entry is None:
                entry = Entry(number)
            if stripped.startswith("#,"):
                entry.flags.update(f.strip() for f in stripped[2:].split(",") if f.strip())
            elif stripped.startswith("#."):
                entry.comments.append(stripped[2:].strip())
            elif stripped.startswith("#~") or stripped.startswith("#|"):
                raise DataError(path, number, "obsolete and previous entries are not kept in these files")
            continue
        if entry is None:
            entry = Entry(number)
        m = KEYWORD_RE.match(stripped)
        if m:
            field = m.group(1)
            if field in entry.fields:
                raise DataError(path, number, "%s given twice in one entry" % field)
            order = ("msgctxt", "msgid", "msgstr")
            if any(order.index(f) >= order.index(field) for f in entry.fields):
                raise DataError(path, number, "%s out of order (msgctxt, msgid, msgstr)" % field)
            s = STRING_RE.match(m.group(2))
            if not s:
                raise DataError(path, number, "a string must stand in double quotes")
            entry.fields[field] = unquote(path, number, s.group(1))
            entry.field_lines[field] = number
            continue
        if stripped.startswith('"'):
            if field is None:
                raise DataError(path, number, "a string outside an entry")
            s = STRING_RE.match(stripped)
            if not s:
                raise DataError(path, number, "a string must stand in double quotes")
            entry.fields[field] += unquote(path, number, s.group(1))
            continue
        word = stripped.split()[0]
        if word.startswith("msgid_plural") or word.startswith("msgstr["):
            raise DataError(path, number, "plural forms have no place in these files")
        raise DataError(path, number, "not PO syntax: %s" % stripped[:40])
    if entry and entry.fields:
        entries.append(entry)
    if entry and not entry.fields:
        raise DataError(path, entry.line, "comments without an entry")

    for e in entries:
        for f in ("msgid", "msgstr"):
            if f not in e.fields:
                raise DataError(path, e.line, "an entry without %s" % f)
    if not entries or "msgctxt" in entries[0].fields or entries[0].fields["msgid"] != "":
        raise DataError(path, 1, "the file must begin with its header entry (msgid \"\")")
    return entries


def header_fields(path, header):
    fields = {}
    for line in header.fields["msgstr"].split("\n"):
        if not line:
            continue
        if ":" not in line:
            raise DataError(path, header.line, "a header line without a colon: %s" % line)
        key, value = line.split(":", 1)
        fields[key.strip()] = value.strip()
    if "charset=UTF-8" not in fields.get("Content-Type", ""):
        raise DataError(path, header.line, "the header must say Content-Type: text/plain; charset=UTF-8")
    return fields


def c_string(text, tokens, indent):
    """A C++ string literal (pieces split after each line break) with the
    tokens standing as the macros they name."""
    pieces = []
    pos = 0
    for m in TOKEN_RE.finditer(text):
        pieces.append(("text", text[pos : m.start()]))
        pieces.append(("macro", m.group(1)))
        pos = m.end()
    pieces.append(("text", text[pos:]))

    parts = []
    for kind, value in pieces:
        if kind == "macro":
            parts.append(value)
            continue
        if not value:
            continue
        for chunk in re.split(r"(?<=\n)", value):
            if chunk:
                escaped = chunk.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
                parts.append('"%s"' % escaped)
    if not parts:
        return '""'
    out = parts[0]
    for before, part in zip(parts, parts[1:]):
        out += ("\n" + " " * indent if before.endswith('\\n"') else " ") + part
    return out


class Language:
    def __init__(self, code):
        self.code = code
        self.text_rows = []  # (line, number, msgid, msgstr)
        self.help = None


def check_tokens(path, line, text, tokens):
    for name in TOKEN_RE.findall(text):
        if name not in tokens:
            raise DataError(path, line, "unknown token {%s}" % name)


def read_file(path, tokens, report):
    """(language code, is help, header fields, rows) of one file."""
    name = os.path.basename(path)
    m = re.fullmatch(r"([a-z]{2}(?:_[a-z]{2})?)(-help)?\.po", name)
    if not m:
        raise DataError(path, 1, "a translation file is named <lang>.po or <lang>-help.po")
    code, is_help = m.group(1), bool(m.group(2))
    entries = parse_po(path)
    fields = header_fields(path, entries[0])

    rows = []
    seen = {}
    for e in entries[1:]:
        line = e.field_lines.get("msgctxt", e.line)
        if "msgctxt" not in e.fields:
            raise DataError(path, e.line, "an entry without its number (msgctxt)")
        ctxt = e.fields["msgctxt"]
        m = re.fullmatch(r"(0|[1-9][0-9]*)(?: ([a-z0-9_]+))?", ctxt)
        if not m:
            raise DataError(path, line, "msgctxt must be a message number, in a help file with a part name: %r" % ctxt)
        number, part = int(m.group(1)), m.group(2)
        if number >= MSG_COUNT:
            raise DataError(path, line, "message number %d outside 0 to %d" % (number, MSG_COUNT - 1))
        if part is not None:
            if not is_help:
                raise DataError(path, line, "a text row has no part name: %r" % ctxt)
            if (number, part) not in HELP_PARTS and not (number == VIDEO_DRIVER and IDENT_RE.match(part)):
                raise DataError(path, line, "no help entry %r" % ctxt)
        # One row per number; in a help file a number's special parts count
        # as its rows, and none of them may stand beside a plain row.
        first = seen.get((number, part)) or (seen.get((number, None)) if part else
                                             next((l for (n, _), l in seen.items() if n == number), None))
        if first:
            raise DataError(path, line, "message number %d given twice (first at line %d)" % (number, first))
        seen[(number, part)] = line

        msgid, msgstr = e.fields["msgid"], e.fields["msgstr"]
        check_tokens(path, e.field_lines["msgid"], msgid, tokens)
        check_tokens(path, e.field_lines["msgstr"], msgstr, tokens)

        # msgfmt holds a row's final line break to its msgid's; a row whose
        # text ends without one, where English ends with one, writes it in
        # the file and says that the table drops it.
        if "without the final line break" in e.comments:
            if not msgstr.endswith("\n"):
                raise DataError(path, line, "a row without the final line break ends with one in the file")
            msgstr = msgstr[:-1]
        empty = "empty" in e.comments
        if empty and (msgid or msgstr or part):
            raise DataError(path, line, "an empty row has an empty msgid and msgstr and no part")
        names = None
        for comment in e.comments:
            if comment.startswith("names:"):
                try:
                    names = [int(n) for n in comment[6:].split()]
                except ValueError:
                    raise DataError(path, e.line, "names: must list message numbers") from None
                if any(n >= MSG_COUNT for n in names):
                    raise DataError(path, e.line, "a name outside 0 to %d" % (MSG_COUNT - 1))
        field = HELP_PARTS.get((number, part)) if part else None
        if field in PAGE_FIELDS:
            if names is None:
                raise DataError(path, e.line, "a page lists its names (#. names: ...)")
            if not 1 <= len(names) <= PAGE_NAMES_MAX:
                raise DataError(path, e.line, "a page takes one to %d names" % PAGE_NAMES_MAX)
            # The names are the language's own: a page may name more or
            # other menu entries than the English page it translates.
            found = conversions(msgstr)
            if msgstr and (found != ["%s"] * len(found) or len(found) != len(names)):
                raise DataError(path, e.field_lines["msgstr"], "the page has %d conversions for %d names (each must be %%s)"
                                % (len(found), len(names)))
        elif names is not None:
            raise DataError(path, e.line, "only a page lists names")

        rows.append({"line": line, "number": number, "part": part, "field": field, "names": names,
                     "msgid": msgid, "msgstr": msgstr, "flags": e.flags, "empty": empty})
    return code, is_help, fields, rows


def keep_row(path, code, row, report):
    """Whether a written row may enter its table: its conversions must be
    those of its English text."""
    if not row["msgstr"]:
        return row["empty"]
    if row["field"] in PAGE_FIELDS:
        return True
    own, english = conversions(row["msgstr"]), conversions(row["msgid"])
    if own == english:
        return True
    allowed = ALLOWED_CONVERSIONS.get((code, row["number"]))
    if allowed and english == [allowed[0]] and own == [allowed[1]]:
        return True
    report.append("%s:%d: row %d left out, English shows: its conversions %s differ from the English text's %s"
                  % (path, row["line"], row["number"], " ".join(own) or "(none)", " ".join(english) or "(none)"))
    return False


def write_file(path, text):
    """Written whole through a temporary file, so that a failed run leaves no
    half table behind."""
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def made_from(path):
    return "// Made by messages/msg_translations.py from messages/translations/%s; edit that file.\n" % os.path.basename(path)


def dense_rows(name, rows, tokens):
    """A row list and its dense table, or an empty table."""
    if not rows:
        return "static constexpr msg_text_rows %s_rows = {0, 0, NULL};\n" % name
    count = max(r["number"] for r in rows) + 1
    out = ["static constexpr msg_row %s_list[] = {\n" % name]
    for r in sorted(rows, key=lambda r: r["number"]):
        out.append("   {%d, %s},\n" % (r["number"], c_string(r["msgstr"], tokens, 7 + len(str(r["number"])))))
    out.append("};\n\n")
    out.append("static constexpr auto %s_dense = msg_rows_dense<0, %d>(%s_list);\n" % (name, count, name))
    out.append("static constexpr msg_text_rows %s_rows = {0, %d, %s_dense.data()};\n" % (name, count, name))
    return "".join(out)


def text_source(path, code, rows, tokens):
    return made_from(path) + "\n" + dense_rows("msg_text_" + code, rows, tokens)


def help_source(path, code, fields, rows, tokens):
    name = "msg_help_" + code
    plain = [r for r in rows if r["part"] is None]
    special = {r["field"]: r for r in rows if r["field"]}
    video = [r for r in rows if r["number"] == VIDEO_DRIVER and r["part"] and r["field"] is None]

    out = [made_from(path), "\n", dense_rows(name, plain, tokens), "\n"]
    if video:
        out.append("static const msg_help_video_text %s_video[] = {\n" % name)
        for r in video:
            out.append('   {"%s", %s},\n' % (r["part"], c_string(r["msgstr"], tokens, 7)))
        out.append("};\n\n")
    for page in PAGE_FIELDS:
        if page in special:
            out.append("static const msg_enum %s_%s_names[] = {%s};\n"
                       % (name, page, ", ".join(str(n) for n in special[page]["names"])))
    out.append("\nconstinit const msg_help_table %s_table = {\n" % name)
    out.append("   .rows = %s_rows,\n" % name)
    if fields.get("X-Hotkey-Block", "no") == "yes":
        out.append("   .hotkey_block = true,\n")
    for field in ("resampler_sinc", "resampler_cc", "input_udev", "input_linuxraw", "input_generic"):
        if field in special:
            out.append("   .%s = %s,\n" % (field, c_string(special[field]["msgstr"], tokens, 6 + len(field))))
    if "video_header" in special:
        out.append("   .video = {%s,\n" % c_string(special["video_header"]["msgstr"], tokens, 13))
        if video:
            out.append("             %s_video, %d},\n" % (name, len(video)))
        else:
            out.append("             NULL, 0},\n")
    for page in PAGE_FIELDS:
        if page == "troubleshooting_list" and "troubleshooting_intro" in special:
            out.append("   .troubleshooting_intro = %s,\n" % c_string(special["troubleshooting_intro"]["msgstr"], tokens, 27))
        if page in special:
            out.append("   .%s = {%s,\n" % (page, c_string(special[page]["msgstr"], tokens, 8 + len(page))))
            out.append("%s%s_%s_names, %d},\n" % (" " * (8 + len(page)), name, page, len(special[page]["names"])))
    out.append("};\n")
    return "".join(out)


def check_source(files, tokens):
    """Every row of every file as the tests read them."""
    out = ["// Made by messages/msg_translations.py from messages/translations/*.po; edit those files.\n\n"]
    listing = []
    for index, (path, code, is_help, rows) in enumerate(files):
        array = "msg_check_rows_%d" % index
        if rows:
            out.append("static const msg_check_row %s[] = {\n" % array)
            for r in rows:
                names = "{%s}" % ", ".join(str(n) for n in (r["names"] or []))
                out.append("   {%d, %d, %s, %s, %d, %s,\n    %s,\n    %s},\n" % (
                    r["line"], r["number"], '"%s"' % r["part"] if r["part"] else "NULL",
                    names, len(r["names"] or []), "true" if "c-format" in r["flags"] else "false",
                    c_string(r["msgid"], tokens, 4), c_string(r["msgstr"], tokens, 4)))
            out.append("};\n\n")
        listing.append('   {"%s", "%s", %s, %s, %d},\n' % (
            code, os.path.basename(path), "true" if is_help else "false", array if rows else "NULL", len(rows)))
    out.append("static const msg_check_file msg_check_files[] = {\n")
    out.extend(listing)
    out.append("};\n")
    return "".join(out)


def service_tokens(path):
    with open(path, encoding="utf-8") as f:
        return set(re.findall(r"^#define\s+(MSG_[A-Z0-9_]+)\s", f.read(), re.M))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--service-names", required=True)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()

    tokens = service_tokens(args.service_names)
    os.makedirs(args.out, exist_ok=True)
    report = []
    checked = []
    outputs = {}
    try:
        for path in sorted(args.files):
            code, is_help, fields, rows = read_file(path, tokens, report)
            kept = [r for r in rows if keep_row(path, code, r, report)]
            checked.append((path, code, is_help, rows))
            if is_help:
                outputs["msg_help_%s.inc" % code] = help_source(path, code, fields, kept, tokens)
            else:
                outputs["msg_text_%s.inc" % code] = text_source(path, code, kept, tokens)
    except DataError as e:
        print("error: %s" % e, file=sys.stderr)
        return 1
    for line in report:
        print("warning: %s" % line, file=sys.stderr)
    for name, text in outputs.items():
        write_file(os.path.join(args.out, name), text)
    write_file(os.path.join(args.out, "msg_translation_check.inc"), check_source(checked, tokens))
    return 0


if __name__ == "__main__":
    sys.exit(main())
