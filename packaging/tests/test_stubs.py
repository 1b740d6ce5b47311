"""The type stubs installed beside the modules, checked against the built modules by mypy's
stubtest: every name on both sides, classes and their bases, functions and methods."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

from redhill_support.paths import SOURCE_DIR

HERE = Path(__file__).resolve().parent

# module: (folder of its stub, allowlist or None)
STUBS = {
    "sonavox": (SOURCE_DIR / "sound" / "sonavox", HERE / "sonavox_stubtest_allowlist.txt"),
    "tintfix": (SOURCE_DIR / "tintfix", None),
    "mesa": (SOURCE_DIR / "mesa", None),
}


@pytest.mark.parametrize("module", sorted(STUBS))
def test_stub_matches_the_built_module(module, tmp_path):
    stub_dir, allowlist = STUBS[module]
    assert (stub_dir / f"{module}.pyi").is_file()
    command = [sys.executable, "-m", "mypy.stubtest", module]
    if allowlist:
        command += ["--allowlist", str(allowlist)]
    # The module comes from PYTHONPATH (the build's modules), its stub from MYPYPATH only.
    env = dict(os.environ, MYPYPATH=str(stub_dir), MYPY_CACHE_DIR=str(tmp_path / "mypy_cache"))
    result = subprocess.run(command, cwd=tmp_path, env=env, capture_output=True, text=True, timeout=600)
    assert result.returncode == 0, result.stdout + result.stderr
