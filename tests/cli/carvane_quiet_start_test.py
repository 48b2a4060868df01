#!/usr/bin/env python3
"""What the real carvane program says when it starts: nothing on a good start,
and, without a display, advice that names the program that was built.

  carvane_quiet_start_test.py PATH-TO-CARVANE
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile

CARVANE = sys.argv[1]
failures = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def run(env, *args, timeout=120):
    return subprocess.run([CARVANE, *args], env=env, capture_output=True, text=True, timeout=timeout)


def base_env(home):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR")}
    env.update(HOME=home, TMPDIR=home, MOTORS_PREFS=os.path.join(home, "prefs"),
               MOTORS_WEB_BASE="http://127.0.0.1:9")
    return env


home = tempfile.mkdtemp(prefix="carvane-quiet-")
try:
    # No display at all: the advice names this very program, wherever it was built.
    r = run(base_env(home))
    if r.returncode != 1:
        fail("without a display the program ended with %d, not 1" % r.returncode)
    wanted = "xvfb-run -a " + os.path.realpath(CARVANE)
    if wanted not in r.stderr:
        fail("the advice does not name the program: %r" % r.stderr)

    # A good start without XDG_RUNTIME_DIR says nothing about it: a private
    # runtime folder is made and used quietly.
    env = dict(base_env(home), QT_QPA_PLATFORM="offscreen")
    r = run(env, "--quit-after-first-frame")
    if r.returncode != 0:
        fail("the start failed (%d): %s" % (r.returncode, r.stderr))
    for noise in ("XDG_RUNTIME_DIR", "OpenType support missing"):
        if noise in r.stderr:
            fail("the start said %r: %s" % (noise, r.stderr))
    runtime = os.path.join(home, "runtime-%d" % os.getuid())
    if not os.path.isdir(runtime):
        fail("no private runtime folder was made")
    elif stat.S_IMODE(os.lstat(runtime).st_mode) != 0o700:
        fail("the runtime folder is not private: %o" % stat.S_IMODE(os.lstat(runtime).st_mode))

    # A link planted where the runtime folder goes is never followed: the
    # folder it points at keeps its permissions.
    shutil.rmtree(runtime)
    target = os.path.join(home, "elsewhere")
    os.mkdir(target, 0o755)
    os.chmod(target, 0o755)
    os.symlink(target, runtime)
    run(env, "--quit-after-first-frame")
    if stat.S_IMODE(os.stat(target).st_mode) != 0o755:
        fail("the folder behind a planted link was changed")
finally:
    shutil.rmtree(home, ignore_errors=True)

if failures:
    sys.exit(1)
print("ok")
