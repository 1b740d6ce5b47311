"""Run at the start of every Python interpreter of a test in the ASan + UBSan build, from its
PYTHONPATH (redhill_pytest puts it there).

Debian's python3 is not instrumented, so the sanitizer runtimes must be in the process before
an instrumented module loads: the interpreter starts itself again with them preloaded, and with
leak checking off (it keeps its own memory until the end). Once running, it takes the preload
and that option back out of its environment, so the other programs it starts (Xvfb, ffmpeg,
xdotool, compilers, the sanitized demo with its own leak checking) run as they would outside
the tests; a Python interpreter among them comes through here again.
"""

import os
import sys

RUNTIMES = os.environ.get("REDHILL_SANITIZER_PRELOAD", "")
# The process id outlives exec: it marks the interpreter that has started itself again.
MARK = "REDHILL_SANITIZED_INTERPRETER"
CHANGED = ("LD_PRELOAD", "ASAN_OPTIONS")


def outer(name):
    return "REDHILL_OUTER_" + name


def start_again():
    environment = dict(os.environ)
    for name in CHANGED:
        if name in environment:
            environment[outer(name)] = environment[name]
    # The runtimes first: ASan must come before every other library.
    environment["LD_PRELOAD"] = " ".join(filter(None, [RUNTIMES, environment.get("LD_PRELOAD")]))
    environment["ASAN_OPTIONS"] = ":".join(filter(None, [environment.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    environment[MARK] = str(os.getpid())
    sys.stdout.flush()
    sys.stderr.flush()
    os.execve(sys.executable, [sys.executable, *sys.orig_argv[1:]], environment)


def restore_environment():
    for name in CHANGED:
        if outer(name) in os.environ:
            os.environ[name] = os.environ.pop(outer(name))
        else:
            os.environ.pop(name, None)
    del os.environ[MARK]


if RUNTIMES:
    if os.environ.get(MARK) == str(os.getpid()):
        restore_environment()
    else:
        start_again()
