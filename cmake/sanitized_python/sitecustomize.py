# SPDX-License-Identifier: MIT
"""Run at the start of every Python interpreter of a test in the ASan + UBSan build, from its
PYTHONPATH (redhill_pytest puts it there).

Debian's python3 is not instrumented, so the sanitizer runtimes must be in the process before
an instrumented module loads: the interpreter starts itself again with them first in
LD_PRELOAD. Once running, it takes them back out of its environment, so the other programs it
starts (Xvfb, ffmpeg, xdotool, compilers) run as they would outside the tests; a Python
interpreter among them comes through here again. A test that preloads an instrumented library
into a child puts REDHILL_SANITIZER_PRELOAD in front of it.

Leak checking is off for the interpreter, which keeps its own memory until the end, and for
what it starts: the demo's X and GL drivers are unloaded before it exits, and what they keep
then shows as leaks from an unknown module that no suppression can name.
"""

import os
import sys

RUNTIMES = os.environ.get("REDHILL_SANITIZER_PRELOAD", "").split()
# The process id outlives exec: it marks the interpreter that has started itself again.
MARK = "REDHILL_SANITIZED_INTERPRETER"
OUTER_PRELOAD = "REDHILL_OUTER_LD_PRELOAD"


def start_again():
    environment = dict(os.environ)
    others = [path for path in environment.get("LD_PRELOAD", "").split() if path not in RUNTIMES]
    environment[OUTER_PRELOAD] = " ".join(others)
    environment["LD_PRELOAD"] = " ".join(RUNTIMES + others)
    environment["ASAN_OPTIONS"] = ":".join(filter(None, [environment.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    environment[MARK] = str(os.getpid())
    sys.stdout.flush()
    sys.stderr.flush()
    os.execve(sys.executable, [sys.executable, *sys.orig_argv[1:]], environment)


def restore_environment():
    others = os.environ.pop(OUTER_PRELOAD)
    if others:
        os.environ["LD_PRELOAD"] = others
    else:
        del os.environ["LD_PRELOAD"]
    del os.environ[MARK]


if RUNTIMES:
    if os.environ.get(MARK) == str(os.getpid()):
        restore_environment()
    else:
        start_again()
