#!/usr/bin/env python3
"""The table generator's own checks: what stops the build (naming file and
line), what it leaves out and says, and the C++ it writes. The translation
files are made here, each holding one fault."""

import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "messages", "msg_translations.py")
SERVICE_NAMES = os.path.join(os.path.dirname(GENERATOR), "msg_service_names.h")

HEADER = ('msgid ""\nmsgstr ""\n"Language: xx\\n"\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
          '"Content-Transfer-Encoding: 8bit\\n"\n\n')


class Generator(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def run_on(self, files):
        paths = []
        for name, body in files.items():
            path = os.path.join(self.dir.name, name)
            with open(path, "wb") as f:
                f.write(body if isinstance(body, bytes) else body.encode("utf-8"))
            paths.append(path)
        out = os.path.join(self.dir.name, "out")
        r = subprocess.run([sys.executable, GENERATOR, "--out", out, "--service-names", SERVICE_NAMES] + paths,
                           capture_output=True, text=True)
        return r, out

    def assert_stops(self, name, body, line, words):
        r, _ = self.run_on({name: body})
        self.assertNotEqual(r.returncode, 0, r.stderr)
        self.assertIn("%s:%d:" % (name, line), r.stderr)
        self.assertIn(words, r.stderr)

    def test_bad_input_stops_the_build_naming_file_and_line(self):
        cases = [
            ("not PO syntax", 'msgctxt "1"\nmsgid "a"\nmsgstr "b"\nnonsense\n', 10, "not PO syntax"),
            ("bad UTF-8", b'msgctxt "1"\nmsgid "a"\nmsgstr "\xc3("\n', 9, "not UTF-8"),
            ("carriage return", 'msgctxt "1"\r\nmsgid "a"\nmsgstr "b"\n', 7, "carriage return"),
            ("tab", 'msgctxt "1"\nmsgid "a"\nmsgstr "a\tb"\n', 9, "a tab"),
            ("escaped tab", 'msgctxt "1"\nmsgid "a"\nmsgstr "a\\tb"\n', 9, "tab"),
            ("unclosed string", 'msgctxt "1"\nmsgid "a\nmsgstr "b"\n', 8, "double quotes"),
            ("number too large", 'msgctxt "3590"\nmsgid "a"\nmsgstr "b"\n', 7, "outside 0 to 3589"),
            ("not a number", 'msgctxt "x1"\nmsgid "a"\nmsgstr "b"\n', 7, "message number"),
            ("number twice", 'msgctxt "7"\nmsgid "a"\nmsgstr "b"\n\nmsgctxt "7"\nmsgid "a"\nmsgstr "c"\n', 11,
             "given twice (first at line 7)"),
            ("part in a text file", 'msgctxt "2303 gl"\nmsgid "a"\nmsgstr "b"\n', 7, "no part name"),
            ("unknown token", 'msgctxt "1"\nmsgid "a"\nmsgstr "{MSG_NO_SUCH_NAME}"\n', 9, "unknown token"),
            ("plural", 'msgctxt "1"\nmsgid "a"\nmsgid_plural "as"\nmsgstr[0] "b"\n', 9, "plural"),
        ]
        for what, body, line, words in cases:
            with self.subTest(what):
                data = HEADER.encode() + body if isinstance(body, bytes) else HEADER + body
                self.assert_stops("xx.po", data, line, words)

    def test_help_files_stop_on_a_number_twice_and_on_pages_that_miss_their_names(self):
        cases = [
            ("plain row beside a part", 'msgctxt "2303"\nmsgid "a"\nmsgstr "b"\n\n'
             'msgctxt "2303 gl"\nmsgid "a"\nmsgstr "b"\n', 11, "given twice"),
            ("unknown part", 'msgctxt "2297 linear"\nmsgid "a"\nmsgstr "b"\n', 7, "no help entry"),
            ("page without names", 'msgctxt "3227 page"\nmsgid "%s %s %s"\nmsgstr "%s %s %s"\n', 7, "names"),
            ("page with a name too few", '#. names: 2664 2604\nmsgctxt "3227 page"\nmsgid "%s %s %s"\n'
             'msgstr "%s %s %s"\n', 10, "3 conversions for 2 names"),
            ("page with seven names", '#. names: 1 2 3 4 5 6 7\nmsgctxt "3233 page"\nmsgid "a"\n'
             'msgstr "%s%s%s%s%s%s%s"\n', 7, "one to 6 names"),
            ("empty row with a text", '#. empty\nmsgctxt "2011"\nmsgid ""\nmsgstr "b"\n', 8, "an empty row"),
            ("final line break said dropped but missing", '#. without the final line break\nmsgctxt "2142"\n'
             'msgid "a\\n"\nmsgstr "b"\n', 8, "ends with one in the file"),
            ("page with another conversion", '#. names: 2664 2604 2815\nmsgctxt "3227 page"\nmsgid "%s %s %s"\n'
             'msgstr "%s %d %s"\n', 10, "each must be %s"),
        ]
        for what, body, line, words in cases:
            with self.subTest(what):
                self.assert_stops("xx-help.po", HEADER + body, line, words)

    def test_a_row_with_other_conversions_is_left_out_and_named(self):
        r, out = self.run_on({
            "xx.po": HEADER + '#, c-format\nmsgctxt "10"\nmsgid "player %u"\nmsgstr "Spieler %d"\n\n'
                     '#, c-format\nmsgctxt "230"\nmsgid "slot #%d."\nmsgstr "Platz %d."\n\n'
                     'msgctxt "12"\nmsgid "fine"\nmsgstr ""\n',
            "zh_cn.po": HEADER + '#, c-format\nmsgctxt "10"\nmsgid "player %u"\nmsgstr "玩家 %d"\n',
        })
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("xx.po:8: row 10 left out", r.stderr)
        self.assertEqual(r.stderr.count("left out"), 1, r.stderr)
        with open(os.path.join(out, "msg_text_xx.inc"), encoding="utf-8") as f:
            text = f.read()
        self.assertNotIn("Spieler", text)
        self.assertIn('{230, "Platz %d."}', text)
        # An empty msgstr is a row not written yet.
        self.assertNotIn("{12,", text)
        # Only Chinese may print the player number as signed.
        with open(os.path.join(out, "msg_text_zh_cn.inc"), encoding="utf-8") as f:
            self.assertIn('{10, "玩家 %d"}', f.read())

    def test_the_tables_it_writes(self):
        r, out = self.run_on({
            "xx.po": HEADER + 'msgctxt "1426"\nmsgid "{MSG_ACHIEVEMENTS_SERVICE_NAME}"\n'
                     'msgstr "Konto bei {MSG_ACHIEVEMENTS_SERVICE_NAME}"\n\n'
                     '#. empty\nmsgctxt "2011"\nmsgid ""\nmsgstr ""\n\n'
                     'msgctxt "2020"\nmsgid ""\nmsgstr ""\n\n'
                     'msgctxt "5"\nmsgid "a"\nmsgstr ""\n"Zeile \\"eins\\"\\n"\n"Zeile \\\\zwei"\n',
            "xx-help.po": HEADER.replace('"Content-Transfer', '"X-Hotkey-Block: yes\\n"\n"Content-Transfer') +
                          'msgctxt "386"\nmsgid "a"\nmsgstr "Vorspulen"\n\n'
                          'msgctxt "2303 header"\nmsgid "a"\nmsgstr "Treiber"\n\n'
                          'msgctxt "2303 gl"\nmsgid "a"\nmsgstr "GL"\n\n'
                          'msgctxt "2303 d3d"\nmsgid "a"\nmsgstr "D3D"\n\n'
                          '#. names: 2785 2670 1400 2643\nmsgctxt "1694 page"\nmsgid "plain"\n'
                          'msgstr "%s%s%s%s"\n\n'
                          '#. names: 2664 2604 2815\n#, c-format\nmsgctxt "3227 page"\nmsgid "%s%s%s"\n'
                          'msgstr "[%s|%s|%s]"\n\n'
                          '#. names: 2670 2842 977 2670 2842 959\n#, no-c-format\nmsgctxt "3237 list"\n'
                          'msgid "%s%s%s%s%s"\nmsgstr "%s%s%s%s%s%s"\n\n'
                          'msgctxt "3237 intro"\nmsgid "a"\nmsgstr "Einleitung"\n\n'
                          '#. without the final line break\nmsgctxt "2142"\nmsgid "a\\n"\nmsgstr "Zeile\\n"\n',
        })
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(out, "msg_text_xx.inc"), encoding="utf-8") as f:
            text = f.read()
        self.assertIn('{5, "Zeile \\"eins\\"\\n"\n', text)
        self.assertIn('"Zeile \\\\zwei"}', text)
        self.assertIn('"Konto bei " MSG_ACHIEVEMENTS_SERVICE_NAME}', text)
        self.assertIn("msg_rows_dense<0, 2012>", text)
        # An empty row said to be so is the empty text; an unmarked one is
        # not written yet.
        self.assertIn('{2011, ""}', text)
        self.assertNotIn("{2020,", text)
        with open(os.path.join(out, "msg_help_xx.inc"), encoding="utf-8") as f:
            help_text = f.read()
        self.assertIn(".hotkey_block = true", help_text)
        # The line break written for msgfmt stays out of the table.
        self.assertIn('{2142, "Zeile"}', help_text)
        self.assertIn('{"gl", "GL"},\n   {"d3d", "D3D"},', help_text)
        self.assertIn("msg_help_xx_core_page_names[] = {2664, 2604, 2815}", help_text)
        self.assertIn('.core_page = {"[%s|%s|%s]"', help_text)
        # A language's pages take names of their own, up to six.
        self.assertIn("msg_help_xx_load_content_page_names[] = {2785, 2670, 1400, 2643}", help_text)
        self.assertIn("msg_help_xx_troubleshooting_list_names[] = {2670, 2842, 977, 2670, 2842, 959}", help_text)
        self.assertLess(help_text.index(".load_content_page"), help_text.index(".core_page"))
        with open(os.path.join(out, "msg_translation_check.inc"), encoding="utf-8") as f:
            check = f.read()
        self.assertIn('{"xx", "xx-help.po", true,', check)
        self.assertIn('{"xx", "xx.po", false,', check)


if __name__ == "__main__":
    unittest.main()
