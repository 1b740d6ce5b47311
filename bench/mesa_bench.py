# SPDX-License-Identifier: MIT
"""ns per call of the mesa wrappers on a real context, next to PyOpenGL and the interpreter's floor.

Uses the session's display, or a private virtual one when DISPLAY is unset:
    PYTHONPATH=build/python:support /usr/bin/python3 bench/mesa_bench.py [--repeats N] [--number N]
"""

import argparse
import ctypes
import os
import statistics
import sys
import timeit

from OpenGL import GL, GLUT

import mesa


def make_context():
    GLUT.glutInit(["mesa_bench"])
    GLUT.glutInitDisplayMode(GLUT.GLUT_RGBA | GLUT.GLUT_DOUBLE)
    GLUT.glutInitWindowSize(64, 64)
    GLUT.glutCreateWindow(b"mesa bench")
    # The module reads the GLEW state that its host made.
    status = ctypes.CDLL("libGLEW.so.2.2", mode=ctypes.RTLD_GLOBAL).glewInit()
    if status != 0:
        raise SystemExit(f"glewInit failed with {status}")
    if not mesa.GLEW_MESA_window_pos():
        raise SystemExit("the driver does not offer GL_MESA_window_pos")


def nanoseconds_per_call(statement, namespace, repeats, number):
    runs = timeit.repeat(statement, globals=namespace, repeat=repeats, number=number)
    return [run / number * 1e9 for run in runs]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=15)
    parser.add_argument("--number", type=int, default=200_000)
    options = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        # GLUT holds its connection until the process exits, so the display has to outlive it.
        os.execv(sys.executable, [sys.executable, "-m", "redhill_support.display", sys.executable, *sys.argv])
    make_context()
    print(f"renderer: {GL.glGetString(GL.GL_RENDERER).decode()}")
    namespace = {"mesa": mesa, "GL": GL, "glWindowPos2d": GL.glWindowPos2d}
    cases = [
        ("len(())", "len(())"),
        ("mesa.glWindowPos2dMESA(1.0, 2.0)", "mesa.glWindowPos2dMESA(1.0, 2.0)"),
        ("mesa.glWindowPos3fvMESA((1, 2, 3))", "mesa.glWindowPos3fvMESA((1, 2, 3))"),
        ("mesa.glWindowPos2dMESA(x=1.0, y=2.0)", "mesa.glWindowPos2dMESA(x=1.0, y=2.0)"),
        ("PyOpenGL glWindowPos2d(1.0, 2.0)", "glWindowPos2d(1.0, 2.0)"),
    ]
    best = {}
    print(f"{'call':40} {'best ns':>9} {'median ns':>10}")
    for label, statement in cases:
        times = nanoseconds_per_call(statement, namespace, options.repeats, options.number)
        best[label] = min(times)
        print(f"{label:40} {min(times):9.1f} {statistics.median(times):10.1f}")
    pyopengl = best["PyOpenGL glWindowPos2d(1.0, 2.0)"]
    for label in ("mesa.glWindowPos2dMESA(1.0, 2.0)", "mesa.glWindowPos3fvMESA((1, 2, 3))"):
        print(f"{label}: {pyopengl / best[label]:.1f} x faster than PyOpenGL (target: at most 60 ns, at least 4 x)")


if __name__ == "__main__":
    main()
