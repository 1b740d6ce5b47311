# SPDX-License-Identifier: MIT
"""The type stubs installed beside the modules, checked against the built modules by mypy's
stubtest: every name on both sides, classes and their bases, functions and methods; and the
modules' own docstrings, which the stubs repeat and help() shows."""

import ast
import importlib
import inspect
import os
import pydoc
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


def stub_docstrings(path):
    """{dotted name: cleaned docstring or None} of the module, its classes and functions, and
    their methods, as the stub at `path` writes them ("" is the module)."""
    tree = ast.parse(path.read_text())
    docs = {"": ast.get_docstring(tree)}
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)) and not node.name.startswith("_"):
            docs[node.name] = ast.get_docstring(node)
        if isinstance(node, ast.ClassDef) and not node.name.startswith("_"):
            for member in node.body:
                if isinstance(member, ast.FunctionDef):
                    docs[f"{node.name}.{member.name}"] = ast.get_docstring(member)
    return docs


def runtime_docstring(module, dotted):
    target = module
    for part in filter(None, dotted.split(".")):
        # The class's own member, not one inherited from Boost.Python's or Python's bases.
        target = vars(target)[part] if isinstance(target, type) else getattr(target, part)
    doc = target.__doc__
    return inspect.cleandoc(doc) if doc is not None else None


@pytest.mark.parametrize("module", sorted(STUBS))
def test_stub_docstrings_are_the_module_ones(module):
    stub_dir, _ = STUBS[module]
    imported = importlib.import_module(module)
    stub = stub_docstrings(stub_dir / f"{module}.pyi")
    runtime = {name: runtime_docstring(imported, name) for name in stub}
    assert stub == runtime


def public_callables(module):
    """(name, object) of the module's public functions and classes, and of the classes'
    __init__, public methods and context-manager methods defined in the module."""
    for name, value in vars(module).items():
        if name.startswith("_") or not callable(value):
            continue
        yield name, value
        if isinstance(value, type):
            for member, method in vars(value).items():
                if callable(method) and (not member.startswith("_") or member in ("__init__", "__enter__", "__exit__")):
                    yield f"{name}.{member}", method


@pytest.mark.parametrize("module", sorted(STUBS))
def test_help_speaks_python(module):
    imported = importlib.import_module(module)
    texts = [pydoc.render_doc(imported)] + [pydoc.render_doc(value) for _, value in public_callables(imported)
                                            if isinstance(value, type)]
    for text in texts:
        for cpp in ("std::", "C++ signature", "__cxx11"):
            assert cpp not in text
    undocumented = [name for name, value in public_callables(imported) if not (value.__doc__ or "").strip()]
    assert undocumented == []
    assert (imported.__doc__ or "").strip()

