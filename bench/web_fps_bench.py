# SPDX-License-Identifier: MIT
"""Frames per second of the demo's web page in headless Chromium against the native demo, in one run.

Turns alternate: the native `demo` under a virtual display (sound to SDL's disk driver), then the
page from build-web/ in headless Chromium drawing WebGL in software, each to the show's own end,
so a change in the machine's load falls on both. Each run's rate is the one the program prints
(FPS = passes over demo seconds); the last lines give best and median of each and web/native.
--web-dir given again adds a page to every turn (a build from before a change, say).
--compare-pictures times nothing: every frame of each page's stepped show must be the same.

    PYTHONPATH=support /usr/bin/python3 bench/web_fps_bench.py [--build-dir build] [--web-dir build-web] ...
"""

import argparse
import contextlib
import fcntl
import functools
import http.server
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from redhill_support.demo_process import DemoRun
from redhill_support.display import current_or_private_display

SOURCE_DIR = Path(__file__).resolve().parents[1]
FPS_LINE = re.compile(r"FPS = ([0-9.]+)")
CHROMIUM = os.environ.get("REDHILL_CHROMIUM", "/usr/bin/chromium")
# Ways Chromium draws WebGL with no GPU. SwiftShader needs nothing of the machine; the Mesa ones
# run ANGLE on llvmpipe, as the native demo draws.
GL_SETUPS = {
    "swiftshader": ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
    "mesa-egl": ["--use-angle=gl-egl", "--ignore-gpu-blocklist"],
    "mesa-glx": ["--use-angle=gl", "--ignore-gpu-blocklist"],
}
BROWSER_ARGS = [
    "--headless",
    "--no-first-run",
    "--no-default-browser-check",
    "--window-size=800,600",
    # Sound starts without a person's click; the page still gets its click, through the protocol.
    "--autoplay-policy=no-user-gesture-required",
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    # Not --disable-frame-rate-limit: the page would pass 60 frames a second, but Chromium's
    # compositor thread then spins and takes a core from the drawing.
]
SHOW_SECONDS = 120


def _above_four(fd):
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 5)
    os.close(fd)
    return moved


class Browser:
    """Chromium driven through the DevTools protocol on a pipe (fds 3 and 4): no ports, no packages."""

    def __init__(self, url, gl, profile, display):
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()
        # Above 4, so that placing one end cannot close the other.
        to_browser_read, from_browser_write = (_above_four(fd) for fd in (to_browser_read, from_browser_write))
        sandbox = ["--no-sandbox"] if os.getuid() == 0 else []
        command = [CHROMIUM, *BROWSER_ARGS, *GL_SETUPS[gl], *sandbox, f"--user-data-dir={profile}",
                   "--remote-debugging-pipe", url]
        # The browser reads the protocol on fd 3 and writes on fd 4; bash puts the pipe ends there
        # (dash takes one-digit fds only).
        moved = (f'exec "$0" "$@" 3<&{to_browser_read} 4>&{from_browser_write} '
                 f'{to_browser_read}<&- {from_browser_write}>&-')
        self._errors = tempfile.TemporaryFile()  # what Chromium says, shown if it fails
        # Only the setup drawing through X gets the display; the headless ones draw without one.
        environment = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
        if gl == "mesa-glx":
            environment["DISPLAY"] = display
        self.process = subprocess.Popen(["/bin/bash", "-c", moved, *command], env=environment,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self._errors,
                                        pass_fds=(to_browser_read, from_browser_write))
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._buffer = b""
        self._next_id = 0
        self.session = None

    def call(self, method, session=None, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read()
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply["result"]

    def _read(self):
        while b"\0" not in self._buffer:
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                self._errors.seek(0)
                said = self._errors.read().decode(errors="replace")
                raise RuntimeError(f"Chromium closed its pipe (status {self.process.wait()}):\n{said}")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def attach_page(self):
        for _ in range(100):
            pages = [t for t in self.call("Target.getTargets")["targetInfos"] if t["type"] == "page"]
            if pages:
                self.session = self.call("Target.attachToTarget", targetId=pages[0]["targetId"],
                                         flatten=True)["sessionId"]
                return
            time.sleep(0.1)
        raise RuntimeError("Chromium opened no page")

    def evaluate(self, expression, gesture=False):
        result = self.call("Runtime.evaluate", self.session, expression=expression, returnByValue=True,
                           userGesture=gesture)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def close(self):
        try:
            self.call("Browser.close")
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        self._errors.close()


def wait_for_state(browser, wanted, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        state = browser.evaluate("window.redhill ? window.redhill.state : 'loading'")
        if state in wanted:
            return state
        time.sleep(0.2)
    raise RuntimeError(f"the page stayed {state!r} for {timeout} s")


def web_rate(url, gl, display):
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(url, gl, profile, display)
        try:
            browser.attach_page()
            wait_for_state(browser, {"ready", "failed"}, 60)
            browser.evaluate("document.getElementById('start').click()", gesture=True)
            state = wait_for_state(browser, {"ended", "failed"}, SHOW_SECONDS)
            # Asked once the show is over, so that the asking takes nothing from it.
            renderer = browser.evaluate(
                "(() => { const gl = document.createElement('canvas').getContext('webgl');"
                " const info = gl && gl.getExtension('WEBGL_debug_renderer_info');"
                " return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : String(gl); })()")
            lines = browser.evaluate("window.redhill.lines.concat([window.redhill.error])")
        finally:
            browser.close()
    found = [FPS_LINE.fullmatch(line) for line in lines]
    found = [match for match in found if match]
    if state != "ended" or not found:
        sys.exit(f"the page {state}:\n" + "\n".join(lines))
    return float(found[-1].group(1)), renderer


def native_rate(demo, display, audio_file):
    """The native demo's own report of its rate, sound to SDL's disk driver."""
    run = DemoRun([demo], display, cwd=SOURCE_DIR, audio_file=audio_file)
    status, output, errors, _ = run.finish(timeout=SHOW_SECONDS)
    found = FPS_LINE.search(output)
    if status != 0 or not found:
        sys.exit(f"{demo} failed ({status}):\n{output}{errors}")
    return float(found.group(1))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, format, *args):  # noqa: A002 (the base class's name)
        pass


@contextlib.contextmanager
def served(folder):
    """The folder over http on 127.0.0.1; yields the page's address."""
    for needed in ("demo.wasm", "index.html"):
        if not (folder / needed).exists():
            sys.exit(f"{folder / needed} is missing: build the page first (scripts/build-web.sh)")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=str(folder)))
    serving = threading.Thread(target=server.serve_forever, daemon=True)
    serving.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/index.html"
    finally:
        server.shutdown()
        server.server_close()
        serving.join()


def summary(name, rates):
    return f"{name}: best {max(rates):.1f} fps, median {statistics.median(rates):.1f} fps"


def measure(args, display):
    demo = args.build_dir / "demo" / "demo"
    if not demo.exists():
        sys.exit(f"{demo} is missing: build the native demo first")
    native, web = [], {folder: [] for folder in args.web_dir}
    with contextlib.ExitStack() as stack, tempfile.TemporaryDirectory() as scratch:
        urls = {folder: stack.enter_context(served(folder)) for folder in args.web_dir}
        for turn in range(1, args.turns + 1):
            native.append(native_rate(demo, display, Path(scratch) / "audio.raw"))
            print(f"turn {turn}: native {native[-1]:.1f} fps", flush=True)
            for folder, url in urls.items():
                rate, renderer = web_rate(url, args.gl, display)
                web[folder].append(rate)
                print(f"turn {turn}: web {folder} {rate:.1f} fps ({renderer})", flush=True)
    print(summary("native", native))
    for folder, rates in web.items():
        print(summary(f"web {folder}", rates))
        print(f"web {folder} / native: best {max(rates) / max(native):.2f}, median "
              f"{statistics.median(rates) / statistics.median(native):.2f} (target: at least 0.5)")


# A page's frames, one hash each, as its stepped show hands them over (FNV-1a of the RGBA bytes).
HASH_FRAMES = """window.frameHashes = [];
redhill.onSteppedFrame = (index, rgba) => {
  let hash = 2166136261;
  for (let k = 0; k < rgba.length; k++) hash = Math.imul(hash ^ rgba[k], 16777619);
  window.frameHashes[index] = hash >>> 0;
};"""


def frame_hashes(folder, gl, display, frames_per_second):
    with served(folder) as url, tempfile.TemporaryDirectory() as profile:
        browser = Browser(f"{url}?stepped={frames_per_second}", gl, profile, display)
        try:
            browser.attach_page()
            wait_for_state(browser, {"ready", "failed"}, 60)
            browser.evaluate(HASH_FRAMES)
            browser.evaluate("document.getElementById('start').click()", gesture=True)
            state = wait_for_state(browser, {"ended", "failed"}, 20 * SHOW_SECONDS)
            hashes = browser.evaluate("window.frameHashes")
            said = browser.evaluate("window.redhill.error")
        finally:
            browser.close()
    if state != "ended":
        sys.exit(f"the page in {folder} {state}: {said}")
    return hashes


def compare_pictures(args, display):
    """Every frame of the stepped show, drawn by each page in turn: the pages must not differ."""
    first, *others = args.web_dir
    reference = frame_hashes(first, args.gl, display, args.stepped)
    print(f"{first}: {len(reference)} frames, {len(set(reference))} different pictures")
    same = True
    for folder in others:
        hashes = frame_hashes(folder, args.gl, display, args.stepped)
        differing = [index for index, (a, b) in enumerate(zip(reference, hashes)) if a != b]
        same = same and not differing and len(hashes) == len(reference)
        print(f"{folder}: {len(hashes)} frames, {len(differing)} differ from {first}"
              + (f" (first {differing[:10]})" if differing else ""))
    return same


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", type=Path, default=SOURCE_DIR / "build")
    parser.add_argument("--web-dir", type=Path, action="append",
                        help="a built page (default build-web); given again, each takes its turn")
    parser.add_argument("--turns", type=int, default=3)
    parser.add_argument("--gl", choices=sorted(GL_SETUPS), default="swiftshader")
    parser.add_argument("--compare-pictures", action="store_true",
                        help="instead of timing, check that every frame of the stepped show is the same in each page")
    parser.add_argument("--stepped", type=int, default=10, help="frames a second of the compared show")
    args = parser.parse_args()
    args.web_dir = args.web_dir or [SOURCE_DIR / "build-web"]
    if shutil.which(CHROMIUM) is None:
        sys.exit(f"{CHROMIUM} is missing (scripts/setup.sh installs chromium)")
    with current_or_private_display() as display:
        if args.compare_pictures:
            sys.exit(0 if compare_pictures(args, display) else 1)
        measure(args, display)


if __name__ == "__main__":
    main()
