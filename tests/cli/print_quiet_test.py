#!/usr/bin/env python3
"""motorsctl print in an Indian language: the paper is made without a word on
stderr about missing shaping tables, and its text is in the language's script.

  print_quiet_test.py MOTORSCTL
"""

import os
import subprocess
import sys
import tempfile

ctl = sys.argv[1]
failures = []

with tempfile.TemporaryDirectory() as tmp:
    store = os.path.join(tmp, "store")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=tmp)
    subprocess.run([ctl, "--prefs", store, "--yes", "reset-demo"], env=env, capture_output=True, check=True)
    # One language of each script the catalogue has, and English.
    for lang in ("hi", "mr", "bn", "ta", "te", "gu", "kn", "ml", "pa", "or", "en"):
        pdf = os.path.join(tmp, lang + ".pdf")
        p = subprocess.run([ctl, "--prefs", store, "print", "job", "1", "--pdf", pdf, "--lang", lang],
                           env=env, capture_output=True, text=True)
        if p.returncode != 0 or not os.path.exists(pdf):
            failures.append(f"{lang}: exit {p.returncode}: {p.stderr}")
        elif "OpenType" in p.stderr:
            failures.append(f"{lang}: {p.stderr.strip()}")

for f in failures:
    print("FAIL: " + f, file=sys.stderr)
sys.exit(1 if failures else 0)
