"""What a user does with an installed copy: import the modules and play a song, build a C
program against the library through pkg-config, start the demo. Every run gets a small,
explicit environment (no PYTHONPATH, no LD_LIBRARY_PATH) and a folder outside the tree."""

import os
import queue
import subprocess
import threading
import time
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("REDHILL_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BUILD_DIR = Path(os.environ.get("REDHILL_BUILD_DIR", SOURCE_DIR / "build"))
PYTHON = "/usr/bin/python3"

# Prints the modules' files, the sound library the process mapped, and how many notes the
# song played on the silent output within ten seconds.
PLAY_SCRIPT = r"""
import sys, time
import mesa, sonavox, tintfix

pixels = bytearray([200, 100, 50, 200])
tintfix.convert(pixels, 1, 1)
assert pixels == bytearray([255, 127, 63, 200]), pixels
assert mesa.GLEW_MESA_window_pos() in (0, 1)

system = sonavox.System(False)
song = system.createSound(sys.argv[1])
notes = []
song.setInstCallback(notes.append)
song.play()
deadline = time.monotonic() + 10
while not notes and time.monotonic() < deadline:
    system.update()
    time.sleep(0.02)
with open("/proc/self/maps") as maps:
    libraries = sorted({line.split()[-1] for line in maps if "libtracksound" in line})
print("MODULES", *(module.__file__ for module in (sonavox, tintfix, mesa)))
print("LIBRARY", *libraries)
print("NOTES", len(notes))
"""

C_PROGRAM = r"""#include <stdio.h>
#include <tracksound.h>

int main(void) {
  printf("version %.2f\n", FSOUND_GetVersion());
  if (!FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND) || !FSOUND_Init(44100, 32, 0)) {
    printf("error %d\n", FSOUND_GetError());
    return 1;
  }
  FSOUND_Close();
  printf("closed\n");
  return 0;
}
"""


def clean_env(home, **extra):
    """The environment of a fresh login: nothing that points at the source or build folders."""
    env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": str(home), "LANG": "C.UTF-8"}
    env.update({name: str(value) for name, value in extra.items()})
    return env


def run(command, cwd, env, timeout=120, shell=False):
    result = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True, timeout=timeout,
                            shell=shell)
    assert result.returncode == 0, f"{command} exited {result.returncode}:\n{result.stdout}\n{result.stderr}"
    return result.stdout


def tagged_lines(output):
    """{tag: [words]} from lines 'TAG word word'; the module's own trace lines are skipped."""
    lines = {}
    for line in output.splitlines():
        tag, _, rest = line.partition(" ")
        if tag.isupper():
            lines[tag] = rest.split()
    return lines


def assert_outside_tree(paths):
    for path in paths:
        for folder in (SOURCE_DIR, BUILD_DIR):
            assert not Path(path).resolve().is_relative_to(folder.resolve()), f"{path} is in {folder}"


def play_song(song, cwd, env):
    """Imports the three modules and plays `song` on the silent output; returns
    (module files, mapped sound library files)."""
    lines = tagged_lines(run([PYTHON, "-c", PLAY_SCRIPT, str(song)], cwd, env))
    assert int(lines["NOTES"][0]) > 0, "the song played no note in ten seconds"
    modules, libraries = lines["MODULES"], lines["LIBRARY"]
    assert_outside_tree(modules + libraries)
    return modules, libraries


def build_c_program(cwd, env):
    """Compiles the C program with pkg-config's flags and runs it; returns its version line."""
    source = Path(cwd) / "uses_tracksound.c"
    source.write_text(C_PROGRAM)
    run(f"cc {source.name} $(pkg-config --cflags --libs tracksound) -o uses_tracksound", cwd, env, shell=True)
    output = run(["./uses_tracksound"], cwd, env)
    assert output.splitlines()[-1] == "closed", output
    return output.splitlines()[0]


def start_display():
    """A private Xvfb; returns (process, display name)."""
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.kill()
        server.wait()
        raise AssertionError("Xvfb did not start")
    return server, f":{number}"


def _read_lines(stream, lines):
    for line in stream:
        lines.put(line.rstrip("\n"))
    lines.put(None)


def start_demo(command, cwd, env, timeout=30.0):
    """Starts the demo's command on a private display with SDL's dummy audio, waits for the
    song's first order line (so its data was found), kills it; returns the lines it printed."""
    server, display = start_display()
    try:
        env = dict(env, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        demo = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, bufsize=1)
        lines = queue.Queue()
        reader = threading.Thread(target=_read_lines, args=(demo.stdout, lines), daemon=True)
        reader.start()
        seen = []
        deadline = time.monotonic() + timeout
        try:
            while not any(line.startswith("pattern = ") for line in seen):
                line = lines.get(timeout=max(0.0, deadline - time.monotonic()))
                assert line is not None, f"the demo ended (status {demo.wait()}): {seen}"
                seen.append(line)
        except queue.Empty:
            raise AssertionError(f"no 'pattern = ' line within {timeout} s: {seen}") from None
        finally:
            demo.kill()
            demo.wait(timeout=10)
            reader.join(timeout=10)
            demo.stdout.close()
        return seen
    finally:
        server.terminate()
        server.wait(timeout=10)
