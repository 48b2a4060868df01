#!/usr/bin/env python3
"""Writes the motorsctl manual page from the program's own help text, so the
page lists exactly the commands the program has.

  make_manpage.py MOTORSCTL VERSION OUT.1.gz
"""

import gzip
import subprocess
import sys


def esc(text):
    """Plain text as troff: backslashes, hyphens and leading dots made literal."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def main():
    program, version, out = sys.argv[1:4]
    run = subprocess.run([program, "--help"], capture_output=True, text=True, check=True)
    lines = (run.stdout + run.stderr).splitlines()
    commands = [l.strip() for l in lines if l.startswith("  ")]

    page = [
        '.TH MOTORSCTL 1 "" "motorsctl %s" "User Commands"' % esc(version),
        ".SH NAME",
        "motorsctl \\- the shop's books of the Vehicles app from the command line",
        ".SH SYNOPSIS",
        ".B motorsctl",
        "[\\fB\\-\\-prefs\\fR \\fIDIR\\fR] [\\fB\\-\\-yes\\fR] \\fICOMMAND\\fR [\\fIARGS\\fR]",
        ".br",
        ".B motorsctl \\-\\-version",
        ".SH DESCRIPTION",
        "Reads and changes the same store as the Vehicles desktop app (\\fBcarvane\\fR): lists,"
        " figures, backups, sales, job cards and the website link. Every failure prints a"
        " message on standard error and exits non\\-zero; nothing is half applied.",
        ".SH OPTIONS",
        ".TP",
        "\\fB\\-\\-prefs\\fR \\fIDIR\\fR",
        "Use the store in \\fIDIR\\fR instead of the per\\-user store"
        " (\\fI$XDG_DATA_HOME/TOLVEN/motors\\fR). The environment variable"
        " \\fBMOTORS_PREFS\\fR does the same.",
        ".TP",
        "\\fB\\-\\-yes\\fR",
        "Do not ask before replacing or deleting data.",
        ".TP",
        "\\fB\\-\\-help\\fR",
        "Print the list of commands.",
        ".TP",
        "\\fB\\-\\-version\\fR",
        "Print the version and build number.",
        ".SH COMMANDS",
    ]
    for command in commands:
        # "name args   what it does": the gap of two or more blanks splits them.
        head, _, what = command.partition("  ")
        page += [".TP", "\\fB%s\\fR" % esc(head.strip()), esc(what.strip()) or "."]
    page += [
        ".SH ENVIRONMENT",
        ".TP",
        "\\fBMOTORS_PREFS\\fR",
        "The store folder, as \\fB\\-\\-prefs\\fR.",
        ".TP",
        "\\fBMOTORS_WEB_BASE\\fR",
        "The address of the shop's website (HTTPS; plain HTTP only on a loopback address).",
        ".SH SEE ALSO",
        "\\fBcarvane\\fR(1)",
        "",
    ]
    data = "\n".join(page).encode("utf-8")
    with open(out, "wb") as f:
        # mtime 0: the same page gives the same bytes on every build.
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9, mtime=0) as gz:
            gz.write(data)


if __name__ == "__main__":
    main()
