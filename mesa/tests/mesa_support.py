# SPDX-License-Identifier: MIT
"""What the mesa test files share: the window-position wrappers and their error lines, GLEW
faked through ctypes, and values that record being converted."""

import ctypes
import traceback

import mesa

GLEW = ctypes.CDLL("libGLEW.so.2.2", mode=ctypes.RTLD_GLOBAL)

ELEMENT_TYPES = {"d": ctypes.c_double, "f": ctypes.c_float, "i": ctypes.c_int, "s": ctypes.c_short}

FLAGS = ["GLEW_MESA_pack_invert", "GLEW_MESA_resize_buffers", "GLEW_MESA_window_pos", "GLEW_MESA_ycbcr_texture"]
FLAG_EXTENSIONS = {flag: flag[len("GLEW_"):] for flag in FLAGS}

VEXIL_ERROR_FORMAT = 'Non-supported extension "%s" for function "%s"!  Did you call glewInit?\n'


class Wrapper:
    """One window-position wrapper: what its name says, and its error lines."""

    def __init__(self, name, argument_lines, raise_line):
        self.name = name
        self.count = int(name[len("glWindowPos")])
        self.letter = name[len("glWindowPos") + 1]
        self.vector = name[len("glWindowPos") + 2] == "v"
        self.argument_lines = argument_lines
        self.raise_line = raise_line
        self.keywords = ("p",) if self.vector else tuple("xyzw"[: self.count])

    def __repr__(self):
        return self.name

    @property
    def function(self):
        return getattr(mesa, self.name)

    def call(self, values):
        """Calls with the values as separate arguments or as one list."""
        return self.function(list(values)) if self.vector else self.function(*values)


WINDOW_POS = [
    Wrapper("glWindowPos2dMESA", (57,), 59),
    Wrapper("glWindowPos2dvMESA", (65, 66), 69),
    Wrapper("glWindowPos2fMESA", (73,), 75),
    Wrapper("glWindowPos2fvMESA", (81, 82), 85),
    Wrapper("glWindowPos2iMESA", (89,), 91),
    Wrapper("glWindowPos2ivMESA", (97, 98), 101),
    Wrapper("glWindowPos2sMESA", (105,), 107),
    Wrapper("glWindowPos2svMESA", (113, 114), 117),
    Wrapper("glWindowPos3dMESA", (121,), 123),
    Wrapper("glWindowPos3dvMESA", (129, 130, 131), 134),
    Wrapper("glWindowPos3fMESA", (138,), 140),
    Wrapper("glWindowPos3fvMESA", (146, 147, 148), 151),
    Wrapper("glWindowPos3iMESA", (155,), 157),
    Wrapper("glWindowPos3ivMESA", (163, 164, 165), 168),
    Wrapper("glWindowPos3sMESA", (172,), 174),
    Wrapper("glWindowPos3svMESA", (180, 181, 182), 185),
    Wrapper("glWindowPos4dMESA", (189,), 191),
    Wrapper("glWindowPos4dvMESA", (197, 198, 199, 200), 203),
    Wrapper("glWindowPos4fMESA", (207,), 209),
    Wrapper("glWindowPos4fvMESA", (215, 216, 217, 218), 221),
    Wrapper("glWindowPos4iMESA", (225,), 227),
    Wrapper("glWindowPos4ivMESA", (233, 234, 235, 236), 239),
    Wrapper("glWindowPos4sMESA", (243,), 245),
    Wrapper("glWindowPos4svMESA", (251, 252, 253, 254), 257),
]
BY_NAME = {w.name: w for w in WINDOW_POS}
SCALAR = [w for w in WINDOW_POS if not w.vector]
VECTOR = [w for w in WINDOW_POS if w.vector]
FUNCTIONS = FLAGS + ["glResizeBuffersMESA"] + [w.name for w in WINDOW_POS]

# Values whose conversion shows each rule: ints to doubles, rounding to single precision,
# the full GLint range, the low 16 bits of GLshort.
SAMPLES = {
    "d": [3, 4.5, -0.1, 1e300],
    "f": [0.1, -2, 1e300, 16777217],
    "i": [-1, 2**31 - 1, -(2**31), True],
    "s": [2**16 + 1, -1, 32768, -32769],
}


def converted(letter, value):
    if letter in "df":
        return ELEMENT_TYPES[letter](float(value)).value
    return ELEMENT_TYPES[letter](int(value)).value


def synthetic_entries(excinfo):
    """(file, line, name) of the entries the module added, outermost first."""
    frames = traceback.extract_tb(excinfo.value.__traceback__)
    return [(f.filename, f.lineno, f.name) for f in frames if f.filename in ("mesa", "vexil")]


class FakeGlew:
    """Pokes GLEW's flags and entry points; everything is cleared again after the test."""

    def __init__(self):
        self.callbacks = []

    @staticmethod
    def flag(extension):
        return ctypes.c_ubyte.in_dll(GLEW, "__GLEW_" + extension)

    @staticmethod
    def pointer(entry_name):
        return ctypes.c_void_p.in_dll(GLEW, "__glew" + entry_name[len("gl"):])

    def set_flag(self, extension, value=1):
        self.flag(extension).value = value

    def install(self, wrapper, record=True):
        """Aims the wrapper's entry point at a callback; returns the list of its calls."""
        calls = []
        element = ELEMENT_TYPES[wrapper.letter]
        if wrapper.vector:
            def entry(p):
                if record:
                    calls.append(tuple(p[i] for i in range(wrapper.count)))
            callback = ctypes.CFUNCTYPE(None, ctypes.POINTER(element))(entry)
        else:
            def entry(*values):
                if record:
                    calls.append(values)
            callback = ctypes.CFUNCTYPE(None, *[element] * wrapper.count)(entry)
        self.callbacks.append(callback)
        self.pointer(wrapper.name).value = ctypes.cast(callback, ctypes.c_void_p).value
        return calls

    def install_resize(self):
        calls = []
        callback = ctypes.CFUNCTYPE(None)(lambda: calls.append(()))
        self.callbacks.append(callback)
        self.pointer("glResizeBuffersMESA").value = ctypes.cast(callback, ctypes.c_void_p).value
        return calls

    def clear(self):
        for extension in FLAG_EXTENSIONS.values():
            self.set_flag(extension, 0)
        for name in ["glResizeBuffersMESA"] + [w.name for w in WINDOW_POS]:
            self.pointer(name).value = None


class Probe:
    """A number that records being converted."""

    def __init__(self, log, value=1):
        self.log = log
        self.value = value

    def __float__(self):
        self.log.append(self)
        return float(self.value)

    def __index__(self):
        self.log.append(self)
        return int(self.value)


class RecordingSequence:
    """Answers p[i] from a list and records every key it was asked for."""

    def __init__(self, items):
        self.items = items
        self.keys = []

    def __getitem__(self, key):
        self.keys.append(key)
        return self.items[key]
