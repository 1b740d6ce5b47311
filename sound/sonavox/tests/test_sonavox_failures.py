"""Library failures that end the process, as the module reports them."""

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
