# SPDX-License-Identifier: MIT
"""The demo's window as it asks SDL for it: a swap interval of 1, before the window opens."""

import os
import subprocess

from demo_program import BUILD_DIR, DEMO
from redhill_support.display import private_display

SDL_CALL_LOG = BUILD_DIR / "demo" / "sdl_call_log.so"
SDL_GL_SWAP_CONTROL = 16  # SDL 1.2's SDL_GLattr


def test_a_swap_interval_of_one_is_asked_for_before_the_window_opens(tmp_path):
    log = tmp_path / "calls.log"
    # After the sanitizer runtimes in that build: ASan must come first.
    preload = " ".join(filter(None, [os.environ.get("REDHILL_SANITIZER_PRELOAD"), str(SDL_CALL_LOG)]))
    environment = dict(os.environ, LD_PRELOAD=preload, SDL_CALL_LOG=str(log), SDL_AUDIODRIVER="dummy")
    with private_display() as display:
        environment["DISPLAY"] = display
        # No data/ here: the demo stops once its window is open and the song is missing.
        done = subprocess.run([str(DEMO)], cwd=tmp_path, env=environment, capture_output=True, text=True,
                              timeout=60)
    assert done.returncode == 1 and "FMOD load error: File not found" in done.stdout, done.stdout + done.stderr
    calls = log.read_text().splitlines()
    assert f"SDL_GL_SetAttribute {SDL_GL_SWAP_CONTROL} 1" in calls, calls
    assert calls.index(f"SDL_GL_SetAttribute {SDL_GL_SWAP_CONTROL} 1") < calls.index("SDL_SetVideoMode"), calls
