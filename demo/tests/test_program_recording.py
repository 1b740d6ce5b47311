# SPDX-License-Identifier: MIT
"""The recorder (demo --record) against what can go wrong around it: ffmpeg failing, hanging or
misreading the name, a full disk, a signal. It must end, say why, leave what was there as it
was and leave none of its own file behind."""

import json
import os
import re
import signal
import stat
import subprocess
import time

import pytest

from demo_program import DEMO, SOURCE_DIR, run_recorder, show_frames
from redhill_support.demo_process import DemoRun

# What a stand-in ffmpeg starts with: the name it was given to write, and a way to take all
# that the demo sends, as the real one would.
STAND_IN_HEAD = """#!/bin/bash
out="${@: -1}"
out="${out#file:}"
consume() { cat <&3 >/dev/null & cat <&4 >/dev/null & wait; }
"""
# MP4 boxes: the file type, a free box, the index, the media.
FTYP = r"\0\0\0\x10ftypisom\0\0\x02\0"
FREE = r"\0\0\0\x08free"
MOOV = r"\0\0\0\x10moovabcdefgh"
MDAT = r"\0\0\0\x0cmdatmdat"
# A pass of the recording long enough for ffmpeg to be at work, short enough to be quick.
QUICK_FPS = "10"
# Far beyond any recording here; only a hang takes it.
HANG = 300


@pytest.fixture
def ffmpeg_stand_in(tmp_path):
    """Puts an `ffmpeg` running the given bash lines first on a PATH, which it returns."""
    folder = tmp_path / "bin"
    folder.mkdir()

    def make(body):
        script = folder / "ffmpeg"
        script.write_text(STAND_IN_HEAD + body + "\n")
        script.chmod(0o755)
        return f"{folder}:/usr/bin:/bin"

    return make


def probe(path):
    shown = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json", str(path)],
                           capture_output=True, text=True, check=True)
    return {stream["codec_type"]: stream for stream in json.loads(shown.stdout)["streams"]}


def ended(pid, seconds=10.0):
    """Whether the process is gone (or a zombie) within the time given."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            with open(f"/proc/{pid}/stat") as status:
                if status.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return True
        except FileNotFoundError:
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)


@pytest.mark.parametrize("existing, ffmpeg", [
    ("video", 'consume; echo "Conversion failed!" >&2; exit 1'),
    ("write-protected video", 'echo "$out: Permission denied" >&2; exit 1'),
    ("empty folder", None),  # the real ffmpeg
], ids=["video", "write-protected video", "empty folder"])
def test_a_failed_recording_leaves_what_was_there(display, tmp_path, ffmpeg_stand_in, existing, ffmpeg):
    videos = tmp_path / "videos"
    videos.mkdir()
    output = videos / "show.mp4"
    if existing == "empty folder":
        output.mkdir()
    else:
        output.write_bytes(b"an earlier video")
        output.chmod(0o444 if existing == "write-protected video" else 0o644)
    before = output.stat()
    path = ffmpeg_stand_in(ffmpeg) if ffmpeg else "/usr/bin:/bin"
    done = run_recorder(display, output, "--fps", QUICK_FPS, path=path, timeout=HANG)
    assert done.returncode == 1, done.stdout + done.stderr
    assert f"Could not record {output}: " in done.stdout
    assert os.listdir(videos) == ["show.mp4"]
    after = output.stat()
    assert (after.st_ino, after.st_mode, after.st_mtime_ns) == (before.st_ino, before.st_mode, before.st_mtime_ns)
    if existing != "empty folder":
        assert output.read_bytes() == b"an earlier video"


@pytest.mark.parametrize("ffmpeg, reason", [
    # ffmpeg 5.1 on a disk with no room left for the index ends as if all went well.
    (f"consume; printf '{FTYP}{FREE}{MDAT}' > \"$out\"; "
     "echo \"[mp4 @ 0x5580] Error writing trailer of $out: No space left on device\" >&2",
     "ffmpeg reported an error: [mp4 @ 0x5580] Error writing trailer of "),
    (f"consume; printf '{FTYP}{FREE}{MDAT}' > \"$out\"", "the video has no index"),
    ('consume; : > "$out"', "ffmpeg left the video empty"),
], ids=["error writing the index", "no index", "empty"])
def test_a_video_that_would_not_play_is_a_failure(display, tmp_path, ffmpeg_stand_in, ffmpeg, reason):
    output = tmp_path / "videos" / "show.mp4"
    output.parent.mkdir()
    done = run_recorder(display, output, "--fps", QUICK_FPS, path=ffmpeg_stand_in(ffmpeg + "; exit 0"), timeout=HANG)
    assert done.returncode == 1, done.stdout + done.stderr
    assert f"Could not record {output}: {reason}" in done.stdout
    assert "recorded" not in done.stdout
    assert os.listdir(output.parent) == []


def test_a_whole_video_takes_the_place_of_the_file_there_and_its_permissions(display, tmp_path, ffmpeg_stand_in):
    output = tmp_path / "videos" / "show.mp4"
    output.parent.mkdir()
    output.write_bytes(b"an earlier video")
    output.chmod(0o640)
    done = run_recorder(display, output, "--fps", QUICK_FPS, timeout=HANG,
                        path=ffmpeg_stand_in(f"consume; printf '{FTYP}{MOOV}{FREE}{MDAT}' > \"$out\""))
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout.splitlines()[-1].endswith(f" to {output}")
    assert output.read_bytes().startswith(b"\0\0\0\x10ftypisom") and b"moov" in output.read_bytes()
    assert stat.S_IMODE(output.stat().st_mode) == 0o640
    assert os.listdir(output.parent) == ["show.mp4"]


@pytest.mark.skipif(os.geteuid() != 0, reason="mounting a small file system needs root")
def test_a_disk_with_no_room_for_the_index_fails_the_recording(display, tmp_path):
    whole = tmp_path / "whole.mp4"
    done = run_recorder(display, whole, "--fps", QUICK_FPS, timeout=HANG)
    assert done.returncode == 0, done.stdout + done.stderr
    data = whole.read_bytes()
    boxes, at = {}, 0
    while at < len(data):
        size = int.from_bytes(data[at:at + 4], "big")
        boxes[data[at + 4:at + 8]] = size
        at += size
    size, index, page = len(data), boxes[b"moov"], os.sysconf("SC_PAGE_SIZE")
    assert index >= 2 * page, "the index must outgrow the rounding to pages"
    # Whole pages for everything but the index, and half the index's worth more.
    room = -(-(size - index) // page) * page + index // (2 * page) * page
    small = tmp_path / "small"
    small.mkdir()
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={room}", "tmpfs", str(small)],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        pytest.skip(f"cannot mount a tmpfs here: {mounted.stderr.strip()}")
    try:
        output = small / "show.mp4"
        done = run_recorder(display, output, "--fps", QUICK_FPS, timeout=HANG)
        assert "Error writing trailer" in done.stderr, "the case meant: the media fits, its index does not"
        assert done.returncode == 1, done.stdout + done.stderr
        assert f"Could not record {output}: ffmpeg reported an error: " in done.stdout
        assert os.listdir(small) == []
    finally:
        subprocess.run(["umount", str(small)], check=True)


# At low rates the encoder's frame delay is longer than the queues allow for; with many encoder
# threads, at any rate.
@pytest.mark.parametrize("fps, threads", [(1, None), (2, None), (3, None), (5, None), (6, None), (10, 48)])
def test_every_frame_rate_ends_with_the_whole_show(display, tmp_path, ffmpeg_stand_in, fps, threads):
    output = tmp_path / "show.mp4"
    path = "/usr/bin:/bin"
    if threads:
        path = ffmpeg_stand_in(f'exec /usr/bin/ffmpeg "${{@:1:$#-1}}" -threads {threads} "${{@: -1}}"')
    done = run_recorder(display, output, "--fps", str(fps), path=path, timeout=HANG)
    assert done.returncode == 0, done.stdout + done.stderr
    assert int(probe(output)["video"]["nb_read_frames"]) == show_frames(fps)


@pytest.mark.parametrize("name", ["take:1.mp4", "pipe:1.mkv"])
def test_a_name_with_a_colon_is_a_file_of_that_name(display, tmp_path, name):
    work = tmp_path / "work"
    work.mkdir()
    os.symlink(SOURCE_DIR / "data", work / "data")
    (work / name).write_bytes(b"an earlier video")
    done = run_recorder(display, name, "--fps", QUICK_FPS, cwd=work, timeout=HANG)
    assert done.returncode == 0, done.stdout[-2000:] + done.stderr
    assert done.stdout.splitlines()[-1].endswith(f" to {name}")
    assert sorted(os.listdir(work)) == sorted(["data", name])
    assert int(probe(work / name)["video"]["nb_read_frames"]) == show_frames(int(QUICK_FPS))


@pytest.mark.parametrize("case", ["ffmpeg hangs on, deaf to SIGTERM", "FILE is a FIFO"])
def test_a_recording_that_cannot_go_on_ends_within_seconds(display, tmp_path, ffmpeg_stand_in, case):
    output = tmp_path / "show.mp4"
    pid_file = tmp_path / "sleeper.pid"
    if case == "FILE is a FIFO":
        os.mkfifo(output)
        path, reason = "/usr/bin:/bin", "it exists and is not a regular file"
    else:
        path = ffmpeg_stand_in(f"trap '' TERM; exec 3<&- 4<&- >/dev/null 2>&1; sleep {HANG} & echo $! > {pid_file}; "
                               "wait")
        reason = "ffmpeg stopped taking the recording"
    started = time.monotonic()
    done = run_recorder(display, output, "--fps", QUICK_FPS, path=path, timeout=60)
    assert done.returncode == 1, done.stdout + done.stderr
    assert f"Could not record {output}: {reason}" in done.stdout
    assert time.monotonic() - started < 60
    if pid_file.exists():
        assert ended(int(pid_file.read_text())), "what ffmpeg started outlives the demo"
    else:
        assert stat.S_ISFIFO(output.stat().st_mode)


@pytest.mark.parametrize("sent", [signal.SIGINT, signal.SIGTERM], ids=["SIGINT", "SIGTERM"])
def test_a_signal_ends_ffmpeg_with_the_demo_and_leaves_no_file(display, tmp_path, ffmpeg_stand_in, sent):
    pid_file = tmp_path / "ffmpeg.pid"
    path = ffmpeg_stand_in(f'echo $$ > {pid_file}; exec /usr/bin/ffmpeg "$@"')
    videos = tmp_path / "videos"
    videos.mkdir()
    run = DemoRun([DEMO, "--record", videos / "show.mp4", "--fps", QUICK_FPS], display, cwd=SOURCE_DIR,
                  base_env={"PATH": path})
    try:
        run.wait_for_line(re.compile(r"recording: 1 s of demo time, .*"), timeout=60)
        run.process.send_signal(sent)
        status, _, _, _ = run.finish(timeout=30)
    finally:
        run.close()
    # As a shell reports it: ended by the signal itself.
    assert status == -sent
    assert ended(int(pid_file.read_text())), "ffmpeg outlives the demo"
    assert os.listdir(videos) == []
