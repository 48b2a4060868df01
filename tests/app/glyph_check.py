#!/usr/bin/env python3
"""Hindi and Tamil screens draw every character: no missing-glyph boxes.

Runs the snapshot tool's glyph check in both languages, and proves the check
catches boxes: a shop name with a character no font has, and Tamil with only
a Latin font available.

  glyph_check.py SNAPSHOT MOTORSCTL
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

SNAPSHOT = MOTORSCTL = None
# Pages and dialogs are made when opened, so each is opened in turn; the tabs and
# menus are walked every time. Screens not in the build are passed over.
SCREENS = [[]] + [["--dialog", name] for name in
                  ("about", "shop", "guide", "link", "care", "enquiries", "calendar", "custody")]


def run(args, env=None, check=False):
    full = dict(os.environ)
    full.update(env or {})
    r = subprocess.run(args, capture_output=True, text=True, timeout=180, env=full)
    if check and r.returncode != 0:
        raise AssertionError("%s failed: %s" % (args, r.stderr))
    return r


def missing_lines(stderr):
    return [line for line in stderr.splitlines() if line.startswith("snapshot: missing ")]


class GlyphCheck(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def test_hindi_and_tamil_draw_every_character(self):
        for lang in ("hi", "ta"):
            for screen in SCREENS:
                r = run([SNAPSHOT, "--check-glyphs", "--lang", lang] + screen)
                if r.returncode != 0 and "has no \"" in r.stderr:
                    continue  # that screen is not part of this build
                self.assertEqual(r.returncode, 0, (lang, screen, r.stderr))
                self.assertEqual(missing_lines(r.stderr), [], (lang, screen))

    def test_a_character_no_font_has_is_reported_where_it_shows(self):
        prefs = os.path.join(self.dir, "prefs")
        run([MOTORSCTL, "--prefs", prefs, "reset-demo"], check=True)
        backup = json.loads(run([MOTORSCTL, "--prefs", prefs, "export-backup"], check=True).stdout)
        backup["data"]["profile"]["shopName"] = "Varlo \ue000 Motors"
        path = os.path.join(self.dir, "backup.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(backup, f)
        run([MOTORSCTL, "--prefs", prefs, "--yes", "restore-backup", path], check=True)

        r = run([SNAPSHOT, "--check-glyphs", "--lang", "ta", "--prefs", prefs])
        self.assertEqual(r.returncode, 1, r.stderr)
        lines = missing_lines(r.stderr)
        self.assertTrue(any("U+E000" in line and "shell.title" in line for line in lines), r.stderr)
        # Only the shop name is at fault; the Tamil around it draws.
        self.assertTrue(all("U+E000" in line and "U+0B" not in line for line in lines), r.stderr)

    def test_tamil_without_a_tamil_font_is_reported(self):
        latin = run(["fc-match", "-f", "%{file}", "Noto Sans:lang=en"], check=True).stdout.strip()
        fonts = os.path.join(self.dir, "fonts")
        os.mkdir(fonts)
        os.symlink(latin, os.path.join(fonts, os.path.basename(latin)))
        conf = os.path.join(self.dir, "fonts.conf")
        with open(conf, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                    "<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n"
                    % (fonts, os.path.join(self.dir, "fc-cache")))

        r = run([SNAPSHOT, "--check-glyphs", "--lang", "ta"], env={"FONTCONFIG_FILE": conf})
        self.assertEqual(r.returncode, 1, r.stderr)
        # The tab label "Dashboard" in Tamil, e.g. U+0B9F TTA.
        self.assertTrue(any("U+0B" in line for line in missing_lines(r.stderr)), r.stderr)


if __name__ == "__main__":
    MOTORSCTL = sys.argv.pop(2)
    SNAPSHOT = sys.argv.pop(1)
    unittest.main()
