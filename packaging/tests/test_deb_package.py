# SPDX-License-Identifier: MIT
"""The Debian packages as a user gets them: made by cpack from the build folder, checked by
lintian, installed on this machine with dpkg, used from a folder outside the tree with nothing
pointing at the build, then purged with nothing of them left. The tests run in file order: the
last one purges.

It needs root and leaves a machine alone where any of the packages or any of their files is present."""

import io
import os
import subprocess
import sysconfig
import tarfile
from pathlib import Path

import pytest

from installed_use import BUILD_DIR, C_PROGRAM, PYTHON, build_c_program, clean_env, play_song, run, start_demo

# The library under its soname, its development files, the modules, the demo.
PACKAGES = ["libtracksound3", "libtracksound-dev", "python3-redhill", "redhill-demo"]
# The modules' file names end in the interpreter's ABI tag.
MODULE_SUFFIX = sysconfig.get_config_var("EXT_SUFFIX")
LIBDIR = "/usr/lib/" + sysconfig.get_config_var("MULTIARCH")
SITE = "/usr/lib/python3/dist-packages"

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="installs a package on this machine: needs root")


def installed_status(package):
    """dpkg's status of a package; empty when dpkg holds nothing of it."""
    result = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", package], capture_output=True, text=True)
    return "" if result.returncode != 0 or result.stdout.endswith(" not-installed") else result.stdout


def known_packages():
    return {package: installed_status(package) for package in PACKAGES if installed_status(package)}


def contents(deb):
    """{path on the machine: is a folder} for every entry of the package."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(deb)], capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        return {"/" + member.name.removeprefix("./").rstrip("/"): member.isdir()
                for member in archive.getmembers() if member.name not in (".", "./")}


def apt_env():
    return dict(os.environ, DEBIAN_FRONTEND="noninteractive")


@pytest.fixture(scope="module")
def debs(tmp_path_factory):
    """{package name: its .deb}, one for each package."""
    folder = tmp_path_factory.mktemp("deb")
    run(["cpack", "-G", "DEB", "-B", str(folder)], BUILD_DIR, dict(os.environ), timeout=600)
    debs = {deb.name.split("_")[0]: deb for deb in folder.glob("*.deb")}
    assert sorted(debs) == sorted(PACKAGES)
    return debs


def field(deb, name):
    result = subprocess.run(["dpkg-deb", "-f", str(deb), name], capture_output=True, text=True, check=True)
    return result.stdout.strip()


@pytest.mark.parametrize("package", PACKAGES)
def test_lintian_finds_no_error_or_warning(debs, package):
    """Debian's policy checks; an override in the package says why beside it."""
    result = subprocess.run(["lintian", "--no-cfg", "--fail-on", "none", str(debs[package])], capture_output=True,
                            text=True, timeout=600)
    assert result.returncode == 0, result.stderr
    assert not [line for line in result.stdout.splitlines() if line.startswith(("E:", "W:"))], result.stdout


@pytest.mark.parametrize("package", ["libtracksound-dev", "python3-redhill", "redhill-demo"])
def test_users_of_the_library_depend_on_this_very_build_of_it(debs, package):
    version = field(debs["libtracksound3"], "Version")
    assert f"libtracksound3 (= {version})" in field(debs[package], "Depends").split(", ")


def test_library_package_names_its_soname_and_runs_ldconfig(debs):
    control = subprocess.run(["dpkg-deb", "--ctrl-tarfile", str(debs["libtracksound3"])], capture_output=True,
                             check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(control)) as archive:
        files = {member.name.removeprefix("./"): archive.extractfile(member).read().decode()
                 for member in archive.getmembers() if member.isfile()}
    assert files["shlibs"].split()[:3] == ["libtracksound", "3", "libtracksound3"]
    assert "activate-noawait ldconfig" in files["triggers"].splitlines()


@pytest.fixture(scope="module")
def installed(debs):
    """Installs the packages the way a user would; yields what was there before them."""
    if known_packages():
        pytest.skip(f"packages known to dpkg here ({known_packages()}); not touching them")
    entries = {}
    for deb in debs.values():
        entries.update(contents(deb))
    present = sorted(path for path, is_folder in entries.items() if not is_folder and os.path.lexists(path))
    if present:
        pytest.skip(f"the packages would overwrite files already here: {present}")
    before = {
        "folders": {path for path, is_folder in entries.items() if is_folder and os.path.isdir(path)},
        "ldconfig": run(["ldconfig", "-p"], "/", apt_env()),
        "debs": debs,
    }
    try:
        command = ["dpkg", "-i", *map(str, debs.values())]
        if subprocess.run(command, env=apt_env(), capture_output=True).returncode != 0:
            # Missing dependencies: apt brings them, as it would for a user.
            run(["apt-get", "-f", "install", "-y", "-q"], "/", apt_env(), timeout=600)
        assert all(installed_status(package) == "install ok installed" for package in PACKAGES)
        yield before
    finally:
        if known_packages():
            subprocess.run(["dpkg", "--purge", *PACKAGES], env=apt_env(), capture_output=True)


@pytest.fixture
def home(tmp_path):
    home = tmp_path / "home"
    home.mkdir()
    return home


def listed(package=None):
    return set(run(["dpkg", "-L", *([package] if package else PACKAGES)], "/", apt_env()).splitlines())


@pytest.mark.parametrize("package, path", [
    ("libtracksound3", f"{LIBDIR}/libtracksound.so.3"),
    ("libtracksound-dev", f"{LIBDIR}/libtracksound.so"),
    ("libtracksound-dev", "/usr/include/tracksound.h"),
    ("libtracksound-dev", f"{LIBDIR}/pkgconfig/tracksound.pc"),
    ("libtracksound-dev", f"{LIBDIR}/cmake/tracksound/tracksoundConfig.cmake"),
    ("python3-redhill", f"{SITE}/sonavox{MODULE_SUFFIX}"), ("python3-redhill", f"{SITE}/sonavox.pyi"),
    ("python3-redhill", f"{SITE}/tintfix{MODULE_SUFFIX}"), ("python3-redhill", f"{SITE}/tintfix.pyi"),
    ("python3-redhill", f"{SITE}/mesa{MODULE_SUFFIX}"), ("python3-redhill", f"{SITE}/mesa.pyi"),
    ("python3-redhill", f"{SITE}/sonavox-stubs/__init__.pyi"),
    ("redhill-demo", "/usr/bin/redhill-demo"),
    ("redhill-demo", "/usr/share/redhill/data/plinkplon.xm"),
    ("redhill-demo", "/usr/share/man/man6/redhill-demo.6.gz"),
] + [(package, f"/usr/share/doc/{package}/{name}") for package in PACKAGES
     for name in ("copyright", "changelog.Debian.gz")])
def test_package_installs(installed, package, path):
    assert path in listed(package) and os.path.isfile(path)


def test_python_knows_the_modules_as_one_distribution(installed, home):
    script = ("import importlib.metadata as m\n"
              "print(m.version('redhill'), sorted(m.distribution('redhill').read_text('top_level.txt').split()))")
    output = run([PYTHON, "-c", script], home, clean_env(home)).split(None, 1)
    assert output == [field(installed["debs"]["python3-redhill"], "Version").split("-")[0],
                      "['mesa', 'sonavox', 'tintfix']\n"]


def test_man_page_reads_without_warnings(installed, home):
    result = subprocess.run(["man", "--warnings", "6", "redhill-demo"], cwd=home,
                            env=clean_env(home, MANWIDTH=80), capture_output=True, text=True, timeout=60)
    assert result.returncode == 0 and not result.stderr, result.stderr
    assert "redhill-demo" in result.stdout and "--record" in result.stdout


def owner(library):
    """The package that holds a library file, known to dpkg by its path with or without /usr."""
    path = os.path.realpath(library)
    twin = path.removeprefix("/usr") if path.startswith("/usr/") else "/usr" + path
    for candidate in (library, path, twin):
        result = subprocess.run(["dpkg", "-S", str(candidate)], capture_output=True, text=True)
        if result.returncode == 0:
            return result.stdout.split(":")[0]
    raise AssertionError(f"no package holds {library}")


@pytest.mark.parametrize("package", ["libtracksound3", "python3-redhill", "redhill-demo"])
def test_depends_names_the_package_of_every_library_it_links(installed, package):
    depends = field(installed["debs"][package], "Depends")
    names = {alternative.split("(")[0].strip() for entry in depends.split(",") for alternative in entry.split("|")}
    cache = {}
    for line in run(["ldconfig", "-p"], "/", apt_env()).splitlines()[1:]:
        soname, _, path = line.strip().partition(" => ")
        if "x86-64" in soname:
            cache.setdefault(soname.split()[0], path)
    own = {Path(path).name for path in listed(package)}
    needed = set()
    for path in listed(package):
        if os.path.isfile(path) and not os.path.islink(path) and Path(path).read_bytes()[:4] == b"\x7fELF":
            dynamic = run(["readelf", "-d", path], "/", apt_env())
            needed |= {line.split("[")[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line}
    owners = {library: owner(cache[library]) for library in needed - own}
    assert owners and set(owners.values()) <= names, f"Depends: {depends}; libraries: {owners}"


def test_modules_import_and_play_a_song(installed, home):
    modules, libraries = play_song("/usr/share/redhill/data/plinkplon.xm", home, clean_env(home))
    assert {str(Path(module).parent) for module in modules} == {SITE}
    assert libraries and set(libraries) <= listed("libtracksound3")


def test_mypy_reads_the_installed_stubs(installed, home):
    """A user's script type-checked with Debian's mypy, which knows the modules only from the package."""
    (home / "show.py").write_text(
        "import mesa, sonavox, tintfix\n"
        "reveal_type(sonavox.System(False).createSound('song.xm'))\n"
        "reveal_type(tintfix.convert)\n"
        "reveal_type(mesa.VexilError)\n"
        "sonavox.System(False).createStream(3)\n")
    result = subprocess.run([PYTHON, "-m", "mypy", "show.py"], cwd=home, env=clean_env(home), capture_output=True,
                            text=True, timeout=300)
    assert 'Revealed type is "sonavox.Sound"' in result.stdout, result.stdout
    assert 'Revealed type is "def (' in result.stdout, result.stdout
    assert 'Revealed type is "def (extname: builtins.object, funcname: builtins.object) -> mesa.VexilError"' \
        in result.stdout, result.stdout
    assert 'show.py:5: error: Argument 1 to "createStream" of "System" has incompatible type "int"' in result.stdout
    assert "Cannot find implementation or library stub" not in result.stdout


def test_c_program_builds_with_pkg_config(installed, home):
    assert build_c_program(home, clean_env(home)) == "version 3.75"


def test_cmake_package_gives_an_imported_target(installed, home):
    (home / "CMakeLists.txt").write_text(
        "cmake_minimum_required(VERSION 3.25)\nproject(user C)\nfind_package(tracksound 3 REQUIRED)\n"
        "add_executable(uses_tracksound uses_tracksound.c)\n"
        "target_link_libraries(uses_tracksound PRIVATE tracksound::tracksound)\n")
    (home / "uses_tracksound.c").write_text(C_PROGRAM)
    run(["cmake", "-S", str(home), "-B", str(home / "build")], home, clean_env(home))
    run(["cmake", "--build", str(home / "build")], home, clean_env(home))
    assert run([str(home / "build" / "uses_tracksound")], home, clean_env(home)).splitlines()[-1] == "closed"


@pytest.mark.parametrize("arguments, first_line, exit_status", [
    (["--help"], "Usage: redhill-demo [--record FILE [--fps N]]", 0),
    (["--version"], "redhill-demo {version}", 0),
    (["--play"], "redhill-demo: unknown argument '--play'", 2),
])
def test_demo_command_names_itself_and_its_data(installed, home, arguments, first_line, exit_status):
    version = field(installed["debs"]["redhill-demo"], "Version").split("-")[0]
    result = subprocess.run(["redhill-demo", *arguments], cwd=home, env=clean_env(home), capture_output=True,
                            text=True, timeout=60)
    assert result.returncode == exit_status
    output = result.stdout + result.stderr
    assert output.splitlines()[0] == first_line.format(version=version), output
    if arguments != ["--version"]:
        assert "Its data is in /usr/share/redhill." in output and "Run it where data/ is" not in output


def test_demo_command_starts(installed, home):
    lines = start_demo(["redhill-demo"], home, clean_env(home))
    assert not lines[0].lower().startswith(("error", "could not")), lines


def test_purge_leaves_nothing(installed):
    files = listed()
    run(["dpkg", "--purge", *PACKAGES], "/", apt_env())
    assert not known_packages()
    left = sorted(path for path in files if os.path.lexists(path) and path not in installed["folders"])
    assert not left
    if "libtracksound" not in installed["ldconfig"]:
        assert "libtracksound" not in run(["ldconfig", "-p"], "/", apt_env())
