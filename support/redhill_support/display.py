# SPDX-License-Identifier: MIT
"""A private virtual display: Xvfb on a number it picks itself, so parallel users never race.

    python3 -m redhill_support.display COMMAND [ARGS...]

runs COMMAND with DISPLAY set to a fresh private display and exits with its status."""

import contextlib
import os
import select
import signal
import subprocess
import sys
import tempfile

SCREEN = "1024x768x24"
# Xvfb writes its display number once it accepts clients; it takes well under a second.
START_SECONDS = 30


class DisplayError(RuntimeError):
    """Xvfb could not be started."""


@contextlib.contextmanager
def private_display(screen=SCREEN):
    """Yields the name (":N") of a new Xvfb display, stopped again on exit.

    -noreset keeps the server up while clients come and go; -nolisten tcp keeps it off the
    network."""
    read_fd, write_fd = os.pipe()
    with tempfile.TemporaryFile() as errors, os.fdopen(read_fd) as numbers:
        try:
            server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
        except FileNotFoundError:
            raise DisplayError("Xvfb is not installed (scripts/setup.sh installs it)") from None
        finally:
            os.close(write_fd)
        try:
            number = _display_number(numbers)
            if number is None:
                errors.seek(0)
                said = errors.read().decode(errors="replace").strip()
                raise DisplayError(f"Xvfb did not start: {said or 'it said nothing'}")
            yield f":{number}"
        finally:
            _stop(server)


@contextlib.contextmanager
def current_or_private_display():
    """Yields the session's display when DISPLAY is set, else a private one as above."""
    if os.environ.get("DISPLAY"):
        yield os.environ["DISPLAY"]
    else:
        with private_display() as name:
            yield name


def _display_number(numbers):
    """The number Xvfb writes once it is ready, or None if it ends or stays silent."""
    ready, _, _ = select.select([numbers], [], [], START_SECONDS)
    line = numbers.readline().strip() if ready else ""
    return line if line.isdigit() else None


def _stop(server):
    server.terminate()
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def main(argv):
    if not argv:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    # A SIGTERM (a timeout, a CI run cut short) still stops the display on the way out.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    try:
        with private_display() as name:
            status = subprocess.run(argv, env=dict(os.environ, DISPLAY=name)).returncode
    except DisplayError as error:
        print(error, file=sys.stderr)
        return 1
    except FileNotFoundError:
        print(f"{argv[0]}: command not found", file=sys.stderr)
        return 127
    # As a shell reports a command ended by a signal.
    return 128 - status if status < 0 else status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
