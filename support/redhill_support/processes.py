# SPDX-License-Identifier: MIT
"""Child processes of the tests: the interpreter they run (Debian's, which sees Debian's
packages; the python3 on PATH may not) and a short script run in it."""

import os
import subprocess
import textwrap

PYTHON = "/usr/bin/python3"


def run_python(code, *args, env=None, timeout=120):
    """Runs `code` in a fresh interpreter with `args` in sys.argv[1:] and `env` added to this
    process's environment; a run past `timeout` seconds is killed and raises TimeoutExpired."""
    environment = dict(os.environ)
    environment.update(env or {})
    return subprocess.run([PYTHON, "-c", textwrap.dedent(code), *map(str, args)],
                          capture_output=True, text=True, env=environment, timeout=timeout)
