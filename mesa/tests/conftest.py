# SPDX-License-Identifier: MIT
"""Fixtures of the mesa test files, against Debian's libGLEW.

Cases marked "unit" fake GLEW from Python: its availability flags are poked through ctypes
and its entry-point pointers aimed at ctypes callbacks that record what they are given.
Cases marked "gl" make a real context with GLUT, let GLEW initialise itself on it and read
the raster position back through PyOpenGL.
"""

import pytest

from mesa_support import FakeGlew


def pytest_configure(config):
    config.addinivalue_line("markers", "unit: needs no display; GLEW is faked from Python")
    config.addinivalue_line("markers", "gl: needs a display and a real GL context")


@pytest.fixture
def glew():
    fake = FakeGlew()
    fake.clear()
    yield fake
    fake.clear()


@pytest.fixture
def window_pos(glew):
    glew.set_flag("MESA_window_pos")
    return glew
