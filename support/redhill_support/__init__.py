# SPDX-License-Identifier: MIT
"""What the tests, scripts and benchmarks share: the XM writer (xmwriter), a private virtual
display (display), a run of the built demo (demo_process), where the source tree and the build
are (paths), WAV files written by hand (audio_files) and the interpreter for child processes
(processes). Import it with PYTHONPATH=<repository>/support; it needs numpy and Pillow, never pytest."""
