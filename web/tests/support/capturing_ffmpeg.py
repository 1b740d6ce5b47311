#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Stands in for ffmpeg under `demo --record`: keeps what the demo sends instead of encoding it.

The demo writes 640 x 480 BGRA frames (rows bottom first) to descriptor 3 and stereo 16-bit
samples to descriptor 4. Into REDHILL_CAPTURE_DIR go `audio.raw` (every sample) and
`frame-N.bgra` for each frame number N listed in REDHILL_KEEP_FRAMES ("300 600"). The output
file gets the boxes of a playable MP4, so the demo ends as after a good recording."""

import os
import sys
import threading

FRAME_BYTES = 640 * 480 * 4
VIDEO_FD = 3
AUDIO_FD = 4
# A file type box, the index and the media: what the demo checks a finished video has.
PLAYABLE = b"\0\0\0\x10ftypisom\0\0\x02\0" + b"\0\0\0\x10moovabcdefgh" + b"\0\0\0\x0cmdatmdat"


def read_exactly(fd, size):
    chunks = []
    while size > 0:
        chunk = os.read(fd, min(size, 1 << 20))
        if not chunk:
            break
        chunks.append(chunk)
        size -= len(chunk)
    return b"".join(chunks)


def keep_frames(folder, wanted):
    frame = 0
    while True:
        picture = read_exactly(VIDEO_FD, FRAME_BYTES)
        if len(picture) < FRAME_BYTES:
            return
        if frame in wanted:
            with open(os.path.join(folder, f"frame-{frame}.bgra"), "wb") as kept:
                kept.write(picture)
        frame += 1


def keep_audio(folder):
    with open(os.path.join(folder, "audio.raw"), "wb") as audio:
        while chunk := os.read(AUDIO_FD, 1 << 16):
            audio.write(chunk)


def main():
    folder = os.environ["REDHILL_CAPTURE_DIR"]
    wanted = {int(number) for number in os.environ.get("REDHILL_KEEP_FRAMES", "").split()}
    audio = threading.Thread(target=keep_audio, args=(folder,))
    audio.start()
    keep_frames(folder, wanted)
    audio.join()
    output = sys.argv[-1].removeprefix("file:")
    with open(output, "wb") as video:
        video.write(PLAYABLE)


if __name__ == "__main__":
    main()
