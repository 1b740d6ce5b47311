#!/usr/bin/python3
"""Records the demo where there is no display: the unchanged program on a virtual display,
its music through SDL's disk audio driver, the screen through ffmpeg, and the two muxed into
one H.264 + AAC video, in step, from the start of the music to the end of the fade.

    /usr/bin/python3 tools/record_demo.py [--build-dir build] [--output demo.mp4]
"""

import argparse
import fcntl
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
WIDTH, HEIGHT = 640, 480
FRAME_RATE = 30
AUDIO_RATE = 44100
AUDIO_FRAME_BYTES = 4  # 16-bit stereo
# The sound library's device buffer: 1024 frames.
CHUNK_BYTES = 1024 * AUDIO_FRAME_BYTES
CHUNK_SECONDS = 1024 / AUDIO_RATE
F_SETPIPE_SZ = 1031
TITLE_PATTERN = r"^-?[0-9]+\.[0-9]{6}$"


class RecordingError(Exception):
    pass


def start_xvfb():
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-br",
         "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.kill()
        server.wait()
        raise RecordingError("could not start Xvfb")
    return server, f":{number}"


class PacedAudioReader(threading.Thread):
    """Drains the demo's audio from a FIFO at exactly the real-time rate into a file.

    The disk driver has no clock of its own; with its delay at 0 and a pipe that holds one
    buffer, this reader's pace is the mixer's pace, so the music neither drifts from the
    pictures nor from the wall clock. A buffer that comes a whole buffer late (a busy
    machine starving the mixer) is placed when it came, after silence, as a sound card would
    play an underrun, so the sound never falls behind. Records the wall time of the first
    buffer."""

    def __init__(self, fifo, output):
        super().__init__(daemon=True)
        self.fifo, self.output = fifo, output
        self.first_buffer_time = None
        self.underrun_seconds = 0.0  # silence put in for buffers that came late
        self.error = None

    def run(self):
        try:
            self._drain()
        except Exception as error:  # reported by the main thread
            self.error = error

    def _drain(self):
        fd = os.open(self.fifo, os.O_RDONLY)  # returns once the demo opens its audio
        try:
            try:
                fcntl.fcntl(fd, F_SETPIPE_SZ, CHUNK_BYTES)
            except OSError:
                pass  # already fuller than that: the pace still holds, with more lead
            with open(self.output, "wb") as out:
                index = 0  # buffers placed so far, silence included
                while True:
                    if self.first_buffer_time is not None:
                        delay = self.first_buffer_time + index * CHUNK_SECONDS - time.time()
                        if delay > 0:
                            time.sleep(delay)
                    chunk = self._read_chunk(fd)
                    if not chunk:
                        return
                    if self.first_buffer_time is None:
                        self.first_buffer_time = time.time()
                    else:
                        slot = int((time.time() - self.first_buffer_time) / CHUNK_SECONDS)
                        if slot > index:
                            out.write(bytes(CHUNK_BYTES * (slot - index)))
                            self.underrun_seconds += (slot - index) * CHUNK_SECONDS
                            index = slot
                    out.write(chunk)
                    index += 1
        finally:
            os.close(fd)

    @staticmethod
    def _read_chunk(fd):
        parts, size = [], 0
        while size < CHUNK_BYTES:
            part = os.read(fd, CHUNK_BYTES - size)
            if not part:
                break
            parts.append(part)
            size += len(part)
        return b"".join(parts)


def wait_for_first_frame(progress_file, capture, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if capture.poll() is not None:
            raise RecordingError("ffmpeg stopped before recording anything")
        try:
            frames = re.findall(r"^frame=(\d+)$", progress_file.read_text(), re.M)
        except FileNotFoundError:
            frames = []
        if frames and int(frames[-1]) > 0:
            return
        time.sleep(0.05)
    raise RecordingError("ffmpeg recorded no frame")


def stream_start(path):
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=start_time", "-of", "csv=p=0", str(path)],
                           capture_output=True, text=True, check=True)
    return float(probe.stdout.strip())


def window_title(display, window):
    named = subprocess.run(["xdotool", "getwindowname", window], env={**os.environ, "DISPLAY": display},
                           capture_output=True, text=True)
    return named.stdout.strip() if named.returncode == 0 else None


def report_progress(demo, display, stop):
    """Prints the demo time, read from the window's title, about once a second."""
    window = None
    environment = {**os.environ, "DISPLAY": display}
    while not stop.wait(1.0) and demo.poll() is None:
        if window is None:
            found = subprocess.run(["xdotool", "search", "--name", TITLE_PATTERN], env=environment,
                                   capture_output=True, text=True)
            window = found.stdout.split()[0] if found.stdout.split() else None
            if window is None:
                continue
        title = window_title(display, window)
        if title and re.fullmatch(TITLE_PATTERN, title):
            print(f"recording: {float(title):5.1f} s of demo time", flush=True)


def record(build_dir, output):
    demo_binary = build_dir / "demo" / "demo"
    if not demo_binary.exists():
        raise RecordingError(f"{demo_binary} is not built")
    with tempfile.TemporaryDirectory(prefix="demo-recording-") as scratch:
        scratch = Path(scratch)
        fifo, audio, video = scratch / "audio.fifo", scratch / "audio.raw", scratch / "video.mkv"
        progress = scratch / "progress.txt"
        os.mkfifo(fifo)
        server, display = start_xvfb()
        capture = demo = None
        try:
            # Lossless and light while the demo runs; the final encoding comes afterwards.
            # The capture keeps the wall-clock times x11grab gives its frames.
            capture = subprocess.Popen(
                ["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-framerate", str(FRAME_RATE),
                 "-video_size", f"{WIDTH}x{HEIGHT}", "-draw_mouse", "0", "-i", display,
                 "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-copyts",
                 "-progress", str(progress), str(video)],
                stdin=subprocess.PIPE)
            wait_for_first_frame(progress, capture)

            reader = PacedAudioReader(fifo, audio)
            reader.start()
            environment = {**os.environ, "DISPLAY": display, "SDL_AUDIODRIVER": "disk",
                           "SDL_DISKAUDIOFILE": str(fifo), "SDL_DISKAUDIODELAY": "0"}
            print(f"Recording the demo on the virtual display {display} ...", flush=True)
            demo = subprocess.Popen([str(demo_binary)], cwd=ROOT, env=environment)
            stop = threading.Event()
            progress_thread = threading.Thread(target=report_progress, args=(demo, display, stop), daemon=True)
            progress_thread.start()
            status = demo.wait()
            demo_end = time.time()
            stop.set()
            if status != 0:
                # The FIFO may never have been opened: open it so the reader is not left waiting.
                if reader.first_buffer_time is None:
                    try:
                        os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
                    except OSError:
                        pass
                raise RecordingError(f"the demo ended with status {status}")
            reader.join(timeout=10)
            if reader.error is not None:
                raise RecordingError(f"reading the demo's sound failed: {reader.error}")
            if reader.first_buffer_time is None:
                raise RecordingError("the demo played no sound")
            time.sleep(2.0 / FRAME_RATE)  # the last shown frame into the capture
            capture.communicate(b"q", timeout=30)
            if capture.returncode != 0:
                raise RecordingError(f"ffmpeg's capture failed with status {capture.returncode}")

            # The reader plays the sound card's part: a buffer is heard when it takes it, a
            # buffer or two after the mixer made it, as a device's own latency would have it.
            audio_start = reader.first_buffer_time
            video_start = stream_start(video)
            offset = audio_start - video_start
            if offset < 0:
                raise RecordingError(f"the capture began {-offset:.3f} s after the music")
            duration = demo_end - audio_start
            print("Encoding ...", flush=True)
            subprocess.run(
                ["ffmpeg", "-loglevel", "error", "-y",
                 "-i", str(video),
                 "-f", "s16le", "-ar", str(AUDIO_RATE), "-ac", "2", "-i", str(audio),
                 # The sound may end a buffer or two early: the fade has made it silent.
                 "-map", "0:v", "-map", "1:a", "-af", "apad", "-t", f"{duration:.6f}",
                 # The music's start becomes time 0, shown with the frame on screen then;
                 # frames the busy capture missed are repeated, so the rate is constant.
                 "-vf", f"setpts=PTS-{offset:.6f}/TB,fps={FRAME_RATE}:start_time=0",
                 "-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
                 "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart",
                 str(output)],
                check=True)
            return duration, reader.underrun_seconds
        finally:
            for process in (demo, capture):
                if process is not None and process.poll() is None:
                    process.kill()
                    process.wait()
            server.terminate()
            server.wait(timeout=10)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", type=Path, default=ROOT / "build")
    parser.add_argument("--output", type=Path, default=ROOT / "demo.mp4")
    args = parser.parse_args()
    output = args.output.resolve()
    try:
        duration, underruns = record(args.build_dir.resolve(), output)
    except (RecordingError, subprocess.SubprocessError) as error:
        print(f"record_demo: {error}", file=sys.stderr)
        return 1
    print(f"The demo's video ({duration:.1f} s, {WIDTH} x {HEIGHT}, {FRAME_RATE} fps, H.264 + AAC): {output}")
    if underruns > 0:
        print(f"note: this busy machine starved the demo's sound: {underruns:.2f} s of it came late and "
              "was kept in step by silence, as a sound card would play it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
