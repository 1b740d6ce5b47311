# SPDX-License-Identifier: MIT
"""The viewer's keys: arrows move the song, Escape ends the run, and the song's end point ends it."""

import re
import time

FPS_LINE = re.compile(r"FPS = [0-9]+\.[0-9]{6}")


def test_arrows_move_the_song_and_escape_ends_at_once(run_demo):
    run = run_demo()
    run.wait_for_line("pattern = 1")
    run.key("Right")
    run.wait_for_line("pattern = 2", timeout=10)
    run.key("Right", "Right")  # each press moves one on from where the song is then
    run.wait_for_line("pattern = 4", timeout=10)
    run.key("Left")
    run.wait_for_line("pattern = 3", timeout=10)
    run.key("a", "space", "Up", "Down")  # other keys do nothing
    escape_sent = time.monotonic() - run.started
    run.key("Escape")
    status, output, errors, seconds = run.finish(timeout=15)

    assert status == 0, errors
    lines = output.splitlines()
    assert lines[0] == "Initializing music..."
    assert FPS_LINE.fullmatch(lines[-1]), lines
    assert lines[1] == "pattern = 1" and lines[-2] == "pattern = 3", lines
    assert seconds - escape_sent < 5.0, "Escape should end the run at once"


def test_reaching_order_sixteen_row_thirty_one_ends_the_run(run_demo):
    run = run_demo()
    run.wait_for_line("pattern = 1")
    for order in range(2, 17):
        run.key("Right")
        run.wait_for_line(f"pattern = {order}", timeout=10)
    # A pass that does not sample row 31 misses the end point (a slow frame on a busy machine):
    # then the song goes on to order 17 and is sent back for another try.
    while (line := run.next_line(timeout=30)) is not None:
        if line == "pattern = 17":
            run.key("Left")
    status, output, errors, seconds = run.finish(timeout=30)

    assert status == 0, errors
    lines = output.splitlines()
    assert lines[-2] == "pattern = 16", output
    assert FPS_LINE.fullmatch(lines[-1]), lines
    # Ended by the song's end point, before the fade would have ended it.
    assert seconds < 18.5, seconds
