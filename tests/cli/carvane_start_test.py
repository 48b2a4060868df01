#!/usr/bin/env python3
"""The real carvane program started the way a shop starts it, twice and
against a busy store: never two writers on one store.

  carvane_start_test.py PATH-TO-CARVANE

Each case gets a fresh MOTORS_PREFS folder and runs under QT_QPA_PLATFORM=offscreen.
The store document appears only when the app opens the store (a fresh store
is seeded with the demo shop and saved at once), so its absence shows the
app has not opened it.
"""

import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CARVANE = sys.argv[1]
DOC = "motor_store_v1.val"
failures = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def start(prefs):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", MOTORS_PREFS=prefs,
               MOTORS_WEB_BASE="http://127.0.0.1:9", HOME=prefs)
    return subprocess.Popen([CARVANE], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, start_new_session=True)


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return proc.communicate()


def wait_for(cond, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if cond():
            return True
        time.sleep(0.1)
    return cond()


class HeldLock:
    """Holds the store's lock as another program would, with the holder text given
    (PID: this process's id, which is alive)."""

    def __init__(self, prefs, text):
        self.fd = os.open(os.path.join(prefs, "store.lock"), os.O_RDWR | os.O_CREAT, 0o600)
        fcntl.flock(self.fd, fcntl.LOCK_EX)
        os.ftruncate(self.fd, 0)
        os.pwrite(self.fd, text.replace("PID", str(os.getpid())).encode(), 0)

    def release(self):
        os.close(self.fd)


def case_busy_store_waits_however_long(work):
    """A long motorsctl command holds the store: the app waits, past any fixed
    time, says why in its window, and opens the store once the lock is free."""
    prefs = os.path.join(work, "busy")
    os.makedirs(prefs)
    lock = HeldLock(prefs, "motorsctl PID")
    app = start(prefs)
    try:
        # Longer than the app ever waited before running without the lock.
        time.sleep(12)
        if app.poll() is not None:
            fail("the app ended while waiting for the store: %s" % (app.communicate(),))
            return
        if os.path.exists(os.path.join(prefs, DOC)):
            fail("the app opened (and saved) the store while another program held its lock")
        lock.release()
        lock = None
        if not wait_for(lambda: os.path.exists(os.path.join(prefs, DOC)), 30):
            fail("the app did not open the store once the lock was free")
    finally:
        if lock:
            lock.release()
        out, err = stop(app)
    if "Another program is changing this store" not in err:
        fail("the app did not say why it waits: %r" % err[-400:])


def case_second_copy_raises_the_first(work):
    """A second start on the same store brings the open window forward and ends;
    the first keeps the store."""
    prefs = os.path.join(work, "twice")
    os.makedirs(prefs)
    first = start(prefs)
    try:
        if not wait_for(lambda: os.path.exists(os.path.join(prefs, DOC)), 60):
            fail("the first copy did not open the store")
            return
        began = time.monotonic()
        second = start(prefs)
        try:
            second.wait(30)
        except subprocess.TimeoutExpired:
            fail("the second copy kept running beside the first")
            stop(second)
            return
        out, err = second.communicate()
        took = time.monotonic() - began
        if second.returncode != 0:
            fail("the second copy ended with %s: %r" % (second.returncode, err[-400:]))
        if "its window was brought to the front" not in out:
            fail("the second copy did not reach the first: %r %r" % (out[-300:], err[-300:]))
        if took > 15:
            fail("the second copy took %.1f s to hand over" % took)
        if first.poll() is not None:
            fail("the first copy ended when the second started")
    finally:
        stop(first)


def case_an_app_that_does_not_answer_opens_nothing(work):
    """The lock is held by an app that cannot be reached: this copy says so and
    opens nothing."""
    prefs = os.path.join(work, "mute")
    os.makedirs(prefs)
    lock = HeldLock(prefs, "app PID")
    app = start(prefs)
    try:
        time.sleep(9)
        if os.path.exists(os.path.join(prefs, DOC)):
            fail("a second writer opened a store an app holds")
    finally:
        out, err = stop(app)
        lock.release()
    if "does not answer" not in err:
        fail("the app did not say that the open one does not answer: %r" % err[-400:])


def main():
    work = tempfile.mkdtemp(prefix="carvane-start-")
    try:
        case_busy_store_waits_however_long(work)
        case_second_copy_raises_the_first(work)
        case_an_app_that_does_not_answer_opens_nothing(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("carvane start: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
