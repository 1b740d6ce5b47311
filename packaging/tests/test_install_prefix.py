# SPDX-License-Identifier: MIT
"""cmake --install into a fresh prefix: the layout, and each part used from there by a
program outside the tree."""

import os
import re
import subprocess
from pathlib import Path

import pytest

from installed_use import (BUILD_DIR, C_PROGRAM, SOURCE_DIR, build_c_program, clean_env, make_c_program, play_song,
                           run, start_demo)

# Where a prefix other than /usr or /usr/local gets the modules.
SITE = "lib/python3.11/site-packages"


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    prefix = tmp_path_factory.mktemp("prefix")
    run(["cmake", "--install", str(BUILD_DIR), "--prefix", str(prefix)], cwd=prefix, env=dict(os.environ))
    return prefix


@pytest.fixture
def home(tmp_path):
    home = tmp_path / "home"
    home.mkdir()
    return home


def libdir(prefix):
    return next(path.parent for path in prefix.glob("lib*/**/libtracksound.so"))


def readelf(path):
    return subprocess.run(["readelf", "-d", str(path)], capture_output=True, text=True, check=True).stdout


def test_library_has_a_versioned_soname_behind_its_development_link(prefix):
    link = libdir(prefix) / "libtracksound.so"
    assert link.is_symlink() and os.readlink(link) == "libtracksound.so.3"
    assert os.readlink(link.with_name("libtracksound.so.3")) == "libtracksound.so.3.75.0"
    assert "Library soname: [libtracksound.so.3]" in readelf(link)


@pytest.mark.parametrize("path", [
    "include/tracksound.h",
    f"{SITE}/sonavox.pyi", f"{SITE}/tintfix.pyi", f"{SITE}/mesa.pyi",
    "bin/redhill-demo",
    "share/redhill/data/plinkplon.xm", "share/redhill/font_14x16.png",
])
def test_installed_file(prefix, path):
    assert (prefix / path).is_file()


def test_installed_files_reach_libraries_only_inside_the_prefix(prefix):
    """Relative RPATHs only: none names the build folder, nor any other absolute folder."""
    for path in prefix.rglob("*"):
        if path.is_file() and not path.is_symlink() and path.read_bytes()[:4] == b"\x7fELF":
            paths = re.findall(r"R(?:UN)?PATH\)\s+Library r(?:un)?path: \[(.*)\]", readelf(path))
            assert all(entry.startswith("$ORIGIN") for entry in ":".join(paths).split(":") if entry), (path, paths)


def test_modules_import_and_play_from_the_prefix(prefix, home):
    modules, libraries = play_song(prefix / "share/redhill/data/plinkplon.xm", home,
                                   clean_env(home, PYTHONPATH=prefix / SITE))
    assert [Path(module).parent for module in modules] == [prefix / SITE] * 3
    assert libraries == [str(libdir(prefix) / "libtracksound.so.3.75.0")]


def test_c_program_builds_with_pkg_config(prefix, home):
    env = clean_env(home, PKG_CONFIG_PATH=libdir(prefix) / "pkgconfig", LD_LIBRARY_PATH=libdir(prefix))
    version = run(["pkg-config", "--modversion", "tracksound"], home, env).strip()
    assert build_c_program(home, env) == "version " + version.rsplit(".", 1)[0]


def test_c_program_builds_with_make_from_a_prefix_with_spaces(tmp_path, home):
    prefix = tmp_path / "my programs" / "red hill"
    run(["cmake", "--install", str(BUILD_DIR), "--prefix", str(prefix)], tmp_path, dict(os.environ))
    env = clean_env(home, PKG_CONFIG_PATH=libdir(prefix) / "pkgconfig", LD_LIBRARY_PATH=libdir(prefix))
    version = run(["pkg-config", "--modversion", "tracksound"], home, env).strip()
    assert make_c_program(home, env) == "version " + version.rsplit(".", 1)[0]


def test_cmake_package_gives_an_imported_target(prefix, home):
    project = home / "project"
    project.mkdir()
    (project / "CMakeLists.txt").write_text(
        "cmake_minimum_required(VERSION 3.25)\nproject(user C)\nfind_package(tracksound 3 REQUIRED)\n"
        "add_executable(uses_tracksound uses_tracksound.c)\n"
        "target_link_libraries(uses_tracksound PRIVATE tracksound::tracksound)\n")
    (project / "uses_tracksound.c").write_text(C_PROGRAM)
    env = clean_env(home, CMAKE_PREFIX_PATH=prefix)
    run(["cmake", "-S", str(project), "-B", str(project / "build")], home, env)
    run(["cmake", "--build", str(project / "build")], home, env)
    output = run([str(project / "build" / "uses_tracksound")], home, env)
    assert output.splitlines()[-1] == "closed"


def test_c_example_builds_with_the_cmake_package_and_prints_notes(prefix, home):
    """examples/c as a user builds it: find_package against the prefix, then a few seconds of
    the installed song on the silent output, its notes printed from the instrument callback."""
    build = home / "play_song"
    env = clean_env(home, CMAKE_PREFIX_PATH=prefix)
    run(["cmake", "-S", str(SOURCE_DIR / "examples/c"), "-B", str(build), "-DCMAKE_C_FLAGS=-Werror"], home, env)
    run(["cmake", "--build", str(build)], home, env)
    output = run([str(build / "play_song"), "--silent", str(prefix / "share/redhill/data/plinkplon.xm"), "2"],
                 home, env, timeout=60).splitlines()
    # The header's version macros are the library file's version.
    library = os.path.realpath(libdir(prefix) / "libtracksound.so")
    version = re.fullmatch(r".*/libtracksound\.so\.(\d+\.\d+\.\d+)", library).group(1)
    major, minor, _ = version.split(".")
    assert output[0] == f"tracksound {version}, running {major}.{minor}", output[0]
    notes = [line for line in output if line.startswith("note: ")]
    # plinkplon's first row plays instruments 9 and 11 (numbered from 0).
    assert {line.split()[2] for line in notes} >= {"9", "11"}, output
    assert output[-1] == f"{len(notes)} notes", output[-1]


@pytest.mark.parametrize("arguments, passed", [
    ([], []),
    (["--record", "out.mp4", "--fps", "25"], ["--record", "{cwd}/out.mp4", "--fps", "25"]),
    # The demo takes no --record=FILE: it gets it as typed, and says so.
    (["--record=videos/out.mp4"], ["--record=videos/out.mp4"]),
    (["--record", "/tmp/out.mp4"], ["--record", "/tmp/out.mp4"]),
    (["--record", "nl\n\n"], ["--record", "{cwd}/nl\n\n"]),
    (["--record", "/tmp/nl\n"], ["--record", "/tmp/nl\n"]),
    (["--help"], ["--help"]),
])
def test_launcher_runs_the_program_in_its_data_folder(prefix, home, tmp_path, arguments, passed):
    """The installed program replaced by one that tells its folder and arguments."""
    copy = tmp_path / "prefix"
    run(["cp", "-a", str(prefix), str(copy)], tmp_path, dict(os.environ))
    program = copy / "libexec/redhill/demo"
    program.write_text('#!/bin/sh\nprintf "%s\\0" "$PWD" "$@"\n')
    caller = tmp_path / "caller"
    caller.mkdir()
    output = run([str(copy / "bin/redhill-demo"), *arguments], caller, clean_env(home))
    assert output.split("\0")[:-1] == [str(copy / "share/redhill")] + [a.format(cwd=caller) for a in passed]


@pytest.mark.parametrize("name", ["redhill-demo", "show"])
@pytest.mark.parametrize("arguments", [["--help"], ["--play"]])
def test_launcher_help_names_the_command_typed_and_its_data(prefix, home, name, arguments):
    """The real program behind the launcher, called as installed or through a link of another name."""
    command = prefix / "bin" / name
    if not command.exists():
        command.symlink_to("redhill-demo")
    done = subprocess.run([str(command), *arguments], cwd=home, env=clean_env(home), capture_output=True, text=True,
                          timeout=60)
    output = done.stdout + done.stderr
    assert f"Usage: {name} [--record FILE [--fps N]]" in output
    assert f"Its data is in {prefix}/share/redhill." in output and "data/ is" not in output
    assert done.returncode == (0 if arguments == ["--help"] else 2)


def test_launcher_version_names_the_command(prefix, home):
    done = subprocess.run([str(prefix / "bin/redhill-demo"), "--version"], cwd=home, env=clean_env(home),
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0 and re.fullmatch(r"redhill-demo \d+\.\d+\.\d+\n", done.stdout), done.stdout


def test_demo_command_starts_from_any_folder(prefix, home):
    lines = start_demo([str(prefix / "bin/redhill-demo")], home, clean_env(home))
    assert not lines[0].lower().startswith(("error", "could not")), lines
