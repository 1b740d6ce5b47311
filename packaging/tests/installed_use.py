# SPDX-License-Identifier: MIT
"""What a user does with an installed copy: import the modules and play a song, build a C
program against the library through pkg-config, start the demo. Every run gets a small,
explicit environment (no PYTHONPATH, no LD_LIBRARY_PATH) and a folder outside the tree."""

import re
import subprocess
from pathlib import Path

from redhill_support.demo_process import DemoRun
from redhill_support.display import private_display
from redhill_support.paths import BUILD_DIR, SOURCE_DIR
from redhill_support.processes import PYTHON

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
    return run_c_program(cwd, env)


# Make hands the recipe to the shell, which reads pkg-config's escaped spaces as part of a path.
MAKEFILE = """CFLAGS += $(shell pkg-config --cflags tracksound)
LDLIBS += $(shell pkg-config --libs tracksound)
uses_tracksound: uses_tracksound.c
"""


def make_c_program(cwd, env):
    """Builds the C program with make and pkg-config's flags and runs it; returns its version line."""
    (Path(cwd) / "uses_tracksound.c").write_text(C_PROGRAM)
    (Path(cwd) / "Makefile").write_text(MAKEFILE)
    run(["make"], cwd, env)
    return run_c_program(cwd, env)


def run_c_program(cwd, env):
    output = run(["./uses_tracksound"], cwd, env)
    assert output.splitlines()[-1] == "closed", output
    return output.splitlines()[0]


def start_demo(command, cwd, env, timeout=30.0):
    """Starts the demo's command on a private display with SDL's dummy audio, waits for the
    song's first order line (so its data was found), kills it; returns the lines it printed."""
    with private_display() as display:
        demo = DemoRun(command, display, cwd=cwd, base_env=env, merge_stderr=True)
        try:
            demo.wait_for_line(re.compile("pattern = .*"), timeout=timeout)
        finally:
            demo.close()
        return demo.output_lines()
