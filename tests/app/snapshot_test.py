#!/usr/bin/env python3
"""The snapshot tool as a user runs it: the picture's size and theme, its
failures, and the preference folders it may and may not touch.

  snapshot_test.py SNAPSHOT
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

SNAPSHOT = None


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError("unexpected PNG form %s" % (header,))
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(bytes(line) if bpp == 3 else bytes(v for k, v in enumerate(line) if k % 4 != 3))
        prev = line
    return width, height, rows


def mean_brightness(rows):
    total = count = 0
    for row in rows:
        total += sum(row)
        count += len(row)
    return total / count


def run(*args, env=None):
    full = dict(os.environ)
    full.update(env or {})
    return subprocess.run([SNAPSHOT, *args], capture_output=True, text=True, timeout=180, env=full)


class SnapshotTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def shoot(self, name, *args, env=None):
        out = self.path(name)
        r = run("--out", out, *args, env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        return read_png(out)

    def test_picture_has_the_asked_size_in_both_themes(self):
        brightness = {}
        for theme in ("dark", "light"):
            width, height, rows = self.shoot(theme + ".png", "--size", "900x560", "--theme", theme)
            self.assertEqual((width, height), (900, 560), theme)
            brightness[theme] = mean_brightness(rows)
        # The dark HUD is mostly near-black, the light one mostly near-white.
        self.assertLess(brightness["dark"], 80, brightness)
        self.assertGreater(brightness["light"], 170, brightness)

    def test_default_size_and_a_narrow_window_with_its_side_menu(self):
        width, height, _ = self.shoot("default.png")
        self.assertEqual((width, height), (1280, 720))
        width, height, rows = self.shoot("narrow.png", "--size", "640x900", "--dialog", "side-menu")
        self.assertEqual((width, height), (640, 900))

    def test_failures_exit_non_zero_with_a_message_and_write_nothing(self):
        out = self.path("never.png")
        cases = [
            (["--out", out, "--bogus"], 2, "unknown argument \"--bogus\""),
            (["--out", out, "--lang", "fr"], 2, "unknown language code"),
            (["--theme", "light"], 2, "--out is required"),
            (["--out", out, "--tab", "40"], 1, "--tab 40: this build has"),
            (["--out", out, "--dialog", "side-menu"], 1, "narrow windows"),
            (["--out", os.path.join(self.dir, "no", "such", "folder.png")], 1, "could not write"),
        ]
        for args, code, message in cases:
            r = run(*args)
            self.assertEqual(r.returncode, code, (args, r.stderr))
            self.assertIn(message, r.stderr, args)
            self.assertFalse(os.path.exists(out), args)

    def test_user_data_is_never_touched_unless_a_folder_is_named(self):
        user = self.path("user")
        os.mkdir(user)
        self.shoot("fresh.png", "--lang", "hi", env={"MOTORS_PREFS": user})
        self.assertEqual(os.listdir(user), [])

        named = self.path("named")
        self.shoot("named.png", "--prefs", named, "--lang", "hi")
        files = os.listdir(named)
        self.assertTrue(any(f.startswith("motor_store_v1") for f in files), files)  # the demo shop, seeded
        # The language asked for holds for the shot only: the saved choice stays.
        self.assertFalse(any(f.startswith("app_lang") for f in files), files)


if __name__ == "__main__":
    SNAPSHOT = sys.argv.pop(1)
    unittest.main()
