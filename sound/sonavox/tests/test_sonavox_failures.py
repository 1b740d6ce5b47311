# SPDX-License-Identifier: MIT
"""Library failures that end the script, as the module reports them: one line on standard
output, then SystemExit(1) through the interpreter."""

import pytest

from redhill_support.processes import run_python
from sonavox_support import with_call_log


FAILURE_SCRIPT = """
import sys, sonavox
print("before", end=" ")
system = sonavox.System(sys.argv[1] == "True")
if len(sys.argv) > 2:
    system.createSound(sys.argv[2])
print("survived")
"""


def failure_cases(tmp):
    garbage = tmp / "garbage.xm"
    garbage.write_bytes(bytes(range(256)) * 8)
    return {
        "missing file": (["False", tmp / "missing.xm"], {},
                         f"error in createsound({tmp / 'missing.xm'}): File not found\n"),
        "not a module": (["False", garbage], {},
                         f"error in createsound({garbage}): Unknown file format\n"),
        "no output device": (["True"], {"SDL_AUDIODRIVER": "no-such-driver"},
                             "Error initializing output device.\n"),
    }


@pytest.mark.parametrize("case", ["missing file", "not a module", "no output device"])
def test_library_failures_end_the_process_with_status_1(tmp_path, case):
    args, env, message = failure_cases(tmp_path)[case]
    result = run_python(FAILURE_SCRIPT, *args, env=env)
    assert (result.returncode, result.stdout) == (1, "before " + message)


@pytest.mark.parametrize("version, accepted", [("3.75", True), ("3.76", True), ("12", True),
                                               ("3.74", False), ("0", False), ("nan", False)])
def test_library_version_below_3_75_ends_the_process(version, accepted):
    result = run_python(FAILURE_SCRIPT, "False", env=with_call_log({"SONAVOX_TEST_VERSION": version}))
    if accepted:
        assert (result.returncode, result.stdout) == (0, "before survived\n")
    else:
        assert (result.returncode, result.stdout) == (
            1, "before Error : You are using the wrong DLL version!  You should be using FMOD 3.75\n")
        assert "FSOUND_Init" not in result.stderr


FAILURE_CASES = ["missing file", "not a module", "no output device", "library too old"]


def any_failure(tmp, case):
    if case == "library too old":
        return (["False"], with_call_log({"SONAVOX_TEST_VERSION": "3.74"}),
                "Error : You are using the wrong DLL version!  You should be using FMOD 3.75\n")
    return failure_cases(tmp)[case]


FAIL_SCRIPT = """
import sys, sonavox
def fail():
    system = sonavox.System(sys.argv[1] == "True")
    if len(sys.argv) > 2:
        system.createSound(sys.argv[2])
"""

CLEANUP_SCRIPT = FAIL_SCRIPT + """
import atexit
atexit.register(lambda: print("atexit ran"))
sys.stdout.write("buffered ")  # a pipe: Python keeps it in its own buffer
try:
    fail()
finally:
    print("finally ran")
"""

CATCH_SCRIPT = FAIL_SCRIPT + """
try:
    fail()
except SystemExit as exit:
    print("caught", type(exit).__name__, exit.code)
print("went on")
"""


@pytest.mark.parametrize("case", FAILURE_CASES)
def test_failure_ends_the_script_through_the_interpreter(tmp_path, case):
    args, env, message = any_failure(tmp_path, case)
    result = run_python(CLEANUP_SCRIPT, *args, env=env)
    assert (result.returncode, result.stdout) == (1, "buffered " + message + "finally ran\natexit ran\n")
    assert "Traceback" not in result.stderr


@pytest.mark.parametrize("case", FAILURE_CASES)
def test_failure_is_a_system_exit_a_caller_can_catch(tmp_path, case):
    args, env, message = any_failure(tmp_path, case)
    result = run_python(CATCH_SCRIPT, *args, env=env)
    assert (result.returncode, result.stdout) == (0, message + "caught SystemExit 1\nwent on\n")
