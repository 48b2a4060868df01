#!/usr/bin/env python3
"""motorsctl print: the shop papers as PDF from the command line, in the app's
language or another, on A4 or the 80 mm roll; a missing record or a bad option
is refused with a message and no file.

  print_test.py MOTORSCTL
"""

import os
import shutil
import subprocess
import sys
import tempfile

ctl = sys.argv[1]
if not shutil.which("pdftotext"):
    print("pdftotext missing: skipped")
    sys.exit(0)


def run(store, *args, ok=True):
    p = subprocess.run([ctl, "--prefs", store, "--yes", *args], capture_output=True, text=True)
    if ok and p.returncode != 0:
        sys.exit(f"{args}: exit {p.returncode}\n{p.stderr}")
    return p


def text(pdf):
    return subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, check=True).stdout


with tempfile.TemporaryDirectory() as tmp:
    store = os.path.join(tmp, "store")
    run(store, "reset-demo")
    job = os.path.join(tmp, "job.pdf")
    run(store, "print", "job", "1", "--pdf", job)
    bill = text(job)
    for want in ("Job card bill", "JOB-0001", "Total", "Balance", "Rupees"):
        assert want in bill, (want, bill)

    hindi = os.path.join(tmp, "job-hi.pdf")
    run(store, "print", "job", "1", "--pdf", hindi, "--lang", "hi", "--width", "80mm")
    # Conjuncts come apart in pdftotext's reading; whole simple words do not.
    assert "कुल" in text(hindi) and "बकाया" in text(hindi), text(hindi)
    info = subprocess.run(["pdfinfo", hindi], capture_output=True, text=True).stdout
    assert "Page size:       227" in info or "226." in info, info

    for args, message in ((["job", "999"], "no job card"), (["bill", "1"], "usage"),
                          (["job", "1", "--width", "a5"], "a4 or 80mm"), (["job", "1", "--lang", "xx"], "language")):
        out = os.path.join(tmp, "bad.pdf")
        p = run(store, "print", *args, "--pdf", out, ok=False)
        assert p.returncode != 0 and message in p.stderr.lower(), (args, p.stderr)
        assert not os.path.exists(out), args

print("print works")
