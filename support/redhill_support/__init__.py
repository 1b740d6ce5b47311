"""What the tests, scripts and benchmarks share: the XM writer (xmwriter), a private virtual
display (display) and a run of the built demo (demo_process). Import it with
PYTHONPATH=<repository>/support; it needs numpy and Pillow, never pytest."""
