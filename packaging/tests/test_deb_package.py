"""The Debian package as a user gets it: made by cpack from the build folder, installed on
this machine with dpkg, used from a folder outside the tree with nothing pointing at the build,
then purged with nothing of it left. The tests run in file order: the last one purges.

It needs root and leaves a machine alone where the package or any of its files is present."""

import io
import os
import subprocess
import sysconfig
import tarfile
from pathlib import Path

import pytest

from installed_use import BUILD_DIR, PYTHON, build_c_program, clean_env, play_song, run, start_demo

PACKAGE = "redhill"
# The modules' file names end in the interpreter's ABI tag.
MODULE_SUFFIX = sysconfig.get_config_var("EXT_SUFFIX")

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="installs a package on this machine: needs root")


def installed_status():
    """dpkg's status of the package; empty when dpkg holds nothing of it."""
    result = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", PACKAGE], capture_output=True, text=True)
    return "" if result.returncode != 0 or result.stdout.endswith(" not-installed") else result.stdout


def contents(deb):
    """{path on the machine: is a folder} for every entry of the package."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(deb)], capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        return {"/" + member.name.removeprefix("./").rstrip("/"): member.isdir()
                for member in archive.getmembers() if member.name not in (".", "./")}


def apt_env():
    return dict(os.environ, DEBIAN_FRONTEND="noninteractive")


@pytest.fixture(scope="module")
def deb(tmp_path_factory):
    folder = tmp_path_factory.mktemp("deb")
    run(["cpack", "-G", "DEB", "-B", str(folder)], BUILD_DIR, dict(os.environ), timeout=600)
    [deb] = folder.glob("*.deb")
    return deb


@pytest.fixture(scope="module")
def installed(deb):
    """Installs the package the way a user would; yields what was there before it."""
    if installed_status():
        pytest.skip(f"package {PACKAGE} is known to dpkg here ({installed_status()}); not touching it")
    entries = contents(deb)
    present = sorted(path for path, is_folder in entries.items() if not is_folder and os.path.lexists(path))
    if present:
        pytest.skip(f"the package would overwrite files already here: {present}")
    before = {
        "folders": {path for path, is_folder in entries.items() if is_folder and os.path.isdir(path)},
        "ldconfig": run(["ldconfig", "-p"], "/", apt_env()),
    }
    try:
        if subprocess.run(["dpkg", "-i", str(deb)], env=apt_env(), capture_output=True).returncode != 0:
            # Missing dependencies: apt brings them, as it would for a user.
            run(["apt-get", "-f", "install", "-y", "-q"], "/", apt_env(), timeout=600)
        assert installed_status() == "install ok installed"
        yield before
    finally:
        if installed_status():
            subprocess.run(["dpkg", "--purge", PACKAGE], env=apt_env(), capture_output=True)


@pytest.fixture
def home(tmp_path):
    home = tmp_path / "home"
    home.mkdir()
    return home


def listed():
    return set(run(["dpkg", "-L", PACKAGE], "/", apt_env()).splitlines())


@pytest.mark.parametrize("path", [
    "/usr/bin/redhill-demo",
    "/usr/include/tracksound.h",
    f"/usr/lib/python3/dist-packages/sonavox{MODULE_SUFFIX}", "/usr/lib/python3/dist-packages/sonavox.pyi",
    f"/usr/lib/python3/dist-packages/tintfix{MODULE_SUFFIX}", "/usr/lib/python3/dist-packages/tintfix.pyi",
    f"/usr/lib/python3/dist-packages/mesa{MODULE_SUFFIX}", "/usr/lib/python3/dist-packages/mesa.pyi",
    "/usr/lib/python3/dist-packages/sonavox-stubs/__init__.pyi",
    "/usr/share/redhill/data/plinkplon.xm",
])
def test_package_installs(installed, path):
    assert path in listed() and os.path.isfile(path)


def owner(library):
    """The package that holds a library file, known to dpkg by its path with or without /usr."""
    path = os.path.realpath(library)
    twin = path.removeprefix("/usr") if path.startswith("/usr/") else "/usr" + path
    for candidate in (library, path, twin):
        result = subprocess.run(["dpkg", "-S", str(candidate)], capture_output=True, text=True)
        if result.returncode == 0:
            return result.stdout.split(":")[0]
    raise AssertionError(f"no package holds {library}")


def test_depends_names_the_package_of_every_library_it_links(installed, deb):
    depends = subprocess.run(["dpkg-deb", "-f", str(deb), "Depends"], capture_output=True, text=True,
                             check=True).stdout
    names = {alternative.split("(")[0].strip() for entry in depends.split(",") for alternative in entry.split("|")}
    cache = {}
    for line in run(["ldconfig", "-p"], "/", apt_env()).splitlines()[1:]:
        soname, _, path = line.strip().partition(" => ")
        if "x86-64" in soname:
            cache.setdefault(soname.split()[0], path)
    own = {Path(path).name for path in listed()}
    needed = set()
    for path in listed():
        if os.path.isfile(path) and not os.path.islink(path) and Path(path).read_bytes()[:4] == b"\x7fELF":
            dynamic = run(["readelf", "-d", path], "/", apt_env())
            needed |= {line.split("[")[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line}
    owners = {library: owner(cache[library]) for library in needed - own}
    assert owners and set(owners.values()) <= names, f"Depends: {depends}; libraries: {owners}"


def test_modules_import_and_play_a_song(installed, home):
    modules, libraries = play_song("/usr/share/redhill/data/plinkplon.xm", home, clean_env(home))
    assert {str(Path(module).parent) for module in modules} == {"/usr/lib/python3/dist-packages"}
    assert libraries and set(libraries) <= listed()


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


def test_demo_command_starts(installed, home):
    lines = start_demo(["redhill-demo"], home, clean_env(home))
    assert not lines[0].lower().startswith(("error", "could not")), lines


def test_purge_leaves_nothing(installed):
    files = listed()
    run(["dpkg", "--purge", PACKAGE], "/", apt_env())
    assert not installed_status()
    left = sorted(path for path in files if os.path.lexists(path) and path not in installed["folders"])
    assert not left
    if "libtracksound" not in installed["ldconfig"]:
        assert "libtracksound" not in run(["ldconfig", "-p"], "/", apt_env())
