"""The mesa module, against Debian's libGLEW.

Cases marked "unit" fake GLEW from Python: its availability flags are poked through ctypes
and its entry-point pointers aimed at ctypes callbacks that record what they are given.
Cases marked "gl" make a real context with GLUT, let GLEW initialise itself on it and read
the raster position back through PyOpenGL.
"""

import array
import builtins
import ctypes
import gc
import os
import subprocess
import sys
import textwrap
import traceback
import tracemalloc
import types

import pytest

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


# ---------------------------------------------------------------------------------------------
# The module's surface


@pytest.mark.unit
def test_module_functions_in_registration_order_without_docstrings():
    functions = [name for name, value in vars(mesa).items() if type(value).__name__ == "builtin_function_or_method"]
    assert functions == FUNCTIONS
    assert mesa.__doc__ is None
    assert all(getattr(mesa, name).__doc__ is None for name in FUNCTIONS)


@pytest.mark.unit
def test_module_attributes():
    assert mesa.__builtins__ is builtins
    constants = {name: getattr(mesa, name) for name in dir(mesa) if name.startswith("GL_")}
    assert constants == {
        "GL_PACK_INVERT_MESA": 0x8758,
        "GL_UNSIGNED_SHORT_8_8_MESA": 0x85BA,
        "GL_UNSIGNED_SHORT_8_8_REV_MESA": 0x85BB,
        "GL_YCBCR_MESA": 0x8757,
    }
    assert all(type(value) is int for value in constants.values())


# ---------------------------------------------------------------------------------------------
# The exception classes

CLASSES = [
    pytest.param(
        "VexilError",
        "Error for catching the use of non supported function calls",
        ("extname", "funcname"),
        "VexilError(GL Extension Name, Function Name)",
        id="VexilError",
    ),
    pytest.param(
        "VexilArrayError",
        "Error to be thrown if trying to use fast access on an expected\n   iterable fails.",
        ("funcname", "index"),
        "VexilArrayError(Function Name, Argument Index)",
        id="VexilArrayError",
    ),
]


@pytest.mark.unit
@pytest.mark.parametrize("name, doc, parameters, init_doc", CLASSES)
def test_class_shape(name, doc, parameters, init_doc):
    cls = getattr(mesa, name)
    assert cls.__name__ == name
    assert cls.__bases__ == (Exception,)
    assert cls.__module__ == "mesa"
    assert cls.__doc__ == doc
    # Builtin functions that bind as methods through the class.
    for method in ("__init__", "__str__"):
        assert type(cls.__dict__[method]).__name__ == "instancemethod"
        assert type(getattr(cls, method)).__name__ == "builtin_function_or_method"
    assert cls.__init__.__doc__ == init_doc
    assert cls.__str__.__doc__ is None
    with pytest.raises(cls) as excinfo:
        raise cls("a", "b")
    assert isinstance(excinfo.value, Exception)


@pytest.mark.unit
@pytest.mark.parametrize("name, doc, parameters, init_doc", CLASSES)
def test_class_arguments(name, doc, parameters, init_doc):
    cls = getattr(mesa, name)
    first, second = parameters
    assert cls("a", 2).value == ("a", 2)
    assert cls(**{second: 2, first: "a"}).value == ("a", 2)
    assert cls("a", **{second: 2}).value == ("a", 2)
    instance = cls.__new__(cls)
    assert cls.__init__(self=instance, **{first: [1], second: None}) is None
    assert instance.value == ([1], None)
    assert cls.__str__(self=cls("x", 1)) == str(cls("x", 1))
    bad_calls = [(("a",), {}), (("a", "b", "c"), {}), (("a",), {"other": 1}), (("a", "b"), {first: "c"})]
    for args, kwargs in bad_calls:
        with pytest.raises(TypeError) as excinfo:
            cls(*args, **kwargs)
        assert synthetic_entries(excinfo) == []
    with pytest.raises(TypeError):
        cls.__str__()
    with pytest.raises(TypeError):
        cls.__str__(cls("a", 1), 2)


@pytest.mark.unit
def test_vexil_error_text_and_value():
    error = mesa.VexilError("GL_MESA_window_pos", "glWindowPos2dMESA")
    assert error.value == ("GL_MESA_window_pos", "glWindowPos2dMESA")
    assert str(error) == (
        'Non-supported extension "GL_MESA_window_pos" for function "glWindowPos2dMESA"!  Did you call glewInit?\n'
    )


@pytest.mark.unit
@pytest.mark.parametrize(
    "value, text",
    [
        (("glWindowPos3ivMESA", 2), 'In method "glWindowPos3ivMESA", could not gain fast access to argument 2!\n'),
        (("f", -7), 'In method "f", could not gain fast access to argument -7!\n'),
        (("f", True), 'In method "f", could not gain fast access to argument 1!\n'),
    ],
)
def test_vexil_array_error_text(value, text):
    assert str(mesa.VexilArrayError(*value)) == text


def array_error_with_text_index():
    return mesa.VexilArrayError("f", "two")


def array_error_with_none_index():
    return mesa.VexilArrayError("f", None)


def error_with_a_short_value():
    error = mesa.VexilError("a", "b")
    error.value = ("only one",)
    return error


@pytest.mark.unit
@pytest.mark.parametrize(
    "make, entry",
    [
        (array_error_with_text_index, ("vexil", 25, "mesa.VexilArrayError.__str__")),
        (array_error_with_none_index, ("vexil", 25, "mesa.VexilArrayError.__str__")),
        (error_with_a_short_value, ("vexil", 16, "mesa.VexilError.__str__")),
    ],
)
def test_str_that_cannot_format(make, entry):
    error = make()
    with pytest.raises(TypeError) as excinfo:
        str(error)
    assert synthetic_entries(excinfo) == [entry]


@pytest.mark.unit
@pytest.mark.parametrize("name, line", [("VexilError", 16), ("VexilArrayError", 25)])
def test_str_without_value(name, line):
    error = getattr(mesa, name)("a", 1)
    del error.value
    with pytest.raises(AttributeError) as excinfo:
        str(error)
    assert synthetic_entries(excinfo) == [("vexil", line, f"mesa.{name}.__str__")]


@pytest.mark.unit
@pytest.mark.parametrize("name, line", [("VexilError", 14), ("VexilArrayError", 23)])
def test_init_on_an_object_without_attributes(name, line):
    with pytest.raises(AttributeError) as excinfo:
        getattr(mesa, name).__init__(5, "a", "b")
    assert synthetic_entries(excinfo) == [("vexil", line, f"mesa.{name}.__init__")]


@pytest.mark.unit
def test_import_fails_with_name_error_when_exception_is_missing():
    script = textwrap.dedent(
        """
        import builtins, traceback
        del builtins.Exception
        try:
            import mesa
        except NameError as error:
            entries = [(f.filename, f.lineno, f.name) for f in traceback.extract_tb(error.__traceback__)]
            print(repr((error.args, entries[-1])))
        """
    )
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=dict(os.environ))
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == repr((("Exception",), ("vexil", 10, "mesa")))


# ---------------------------------------------------------------------------------------------
# Availability flags


@pytest.mark.unit
@pytest.mark.parametrize("flag", FLAGS)
def test_flag_reads_glew_at_every_call(glew, flag):
    function = getattr(mesa, flag)
    for value in (1, 0, 7, 255, 0):
        glew.set_flag(FLAG_EXTENSIONS[flag], value)
        result = function()
        assert type(result) is int and result == value
    others = [f for f in FLAGS if f != flag]
    glew.set_flag(FLAG_EXTENSIONS[flag], 1)
    assert [getattr(mesa, f)() for f in others] == [0, 0, 0]


@pytest.mark.unit
@pytest.mark.parametrize("flag", FLAGS)
@pytest.mark.parametrize("args, kwargs", [((1,), {}), ((), {"x": 1}), ((None, None), {})])
def test_flag_takes_no_arguments(flag, args, kwargs):
    with pytest.raises(TypeError, match=flag) as excinfo:
        getattr(mesa, flag)(*args, **kwargs)
    assert synthetic_entries(excinfo) == []


# ---------------------------------------------------------------------------------------------
# Successful calls


@pytest.mark.unit
@pytest.mark.parametrize("wrapper", WINDOW_POS, ids=repr)
def test_wrapper_converts_and_passes_values(window_pos, wrapper):
    calls = window_pos.install(wrapper)
    values = SAMPLES[wrapper.letter][: wrapper.count]
    assert wrapper.call(values) is None
    assert calls == [tuple(converted(wrapper.letter, v) for v in values)]


@pytest.mark.unit
@pytest.mark.parametrize("wrapper", SCALAR, ids=repr)
def test_scalar_keywords_pass_in_parameter_order(window_pos, wrapper):
    calls = window_pos.install(wrapper)
    values = dict(zip(wrapper.keywords, [1, 2, 3, 4]))
    wrapper.function(**dict(reversed(values.items())))
    wrapper.function(1, **dict(list(values.items())[1:][::-1]))
    expected = tuple(float(v) if wrapper.letter in "df" else v for v in values.values())
    assert calls == [expected, expected]


@pytest.mark.unit
def test_glwindowpos2d_takes_ints_and_floats(window_pos):
    calls = window_pos.install(BY_NAME["glWindowPos2dMESA"])
    assert mesa.glWindowPos2dMESA(3, 4.5) is None
    assert calls == [(3.0, 4.5)]


@pytest.mark.unit
def test_short_forms_keep_the_low_sixteen_bits(window_pos):
    vector = window_pos.install(BY_NAME["glWindowPos2svMESA"])
    scalar = window_pos.install(BY_NAME["glWindowPos2sMESA"])
    mesa.glWindowPos2svMESA([2**16 + 1, -1])
    mesa.glWindowPos2sMESA(2**16 + 1, -1)
    assert vector == scalar == [(1, -1)]


def vector_containers(values):
    return [
        ("tuple", tuple(values)),
        ("list", list(values)),
        ("longer list", list(values) + ["never read"]),
        ("dict", dict(enumerate(values))),
        ("custom __getitem__", RecordingSequence(list(values))),
    ]


@pytest.mark.unit
@pytest.mark.parametrize("wrapper", VECTOR, ids=repr)
def test_vector_accepts_any_integer_subscriptable(window_pos, wrapper):
    calls = window_pos.install(wrapper)
    values = SAMPLES[wrapper.letter][: wrapper.count]
    expected = tuple(converted(wrapper.letter, v) for v in values)
    containers = vector_containers(values)
    containers.append(("array", array.array("d" if wrapper.letter in "df" else "l", values)))
    for _, container in containers:
        wrapper.function(container)
    wrapper.function(p=tuple(values))
    assert calls == [expected] * (len(containers) + 1)
    recording = dict(containers)["custom __getitem__"]
    assert recording.keys == list(range(wrapper.count))
    assert all(type(key) is int for key in recording.keys)


class DoublingList(list):
    def __getitem__(self, index):
        return 2 * list.__getitem__(self, index)


class DoublingTuple(tuple):
    def __getitem__(self, index):
        return 2 * tuple.__getitem__(self, index)


@pytest.mark.unit
@pytest.mark.parametrize("container", [DoublingList, DoublingTuple])
def test_subclasses_of_list_and_tuple_are_read_through_their_getitem(window_pos, container):
    calls = window_pos.install(BY_NAME["glWindowPos3ivMESA"])
    mesa.glWindowPos3ivMESA(container([1, 2, 3, 4]))
    assert calls == [(2, 4, 6)]


# ---------------------------------------------------------------------------------------------
# Conversions and their errors

CONVERSIONS = [
    # letter, argument, converted value or exception
    ("d", 2**53 + 1, float(2**53 + 1)),
    ("d", True, 1.0),
    ("d", -1.0, -1.0),
    ("d", 10**400, OverflowError),
    ("d", "1.5", TypeError),
    ("d", None, TypeError),
    ("f", 0.1, ctypes.c_float(0.1).value),
    ("f", -1e300, float("-inf")),
    ("f", float("nan"), "nan"),
    ("f", 10**400, OverflowError),
    ("f", b"1", TypeError),
    ("i", -1, -1),
    ("i", 2**31 - 1, 2**31 - 1),
    ("i", -(2**31), -(2**31)),
    ("i", 2**31, OverflowError),
    ("i", -(2**31) - 1, OverflowError),
    ("i", 2**64, OverflowError),
    ("i", 2.0, TypeError),
    ("i", "3", TypeError),
    ("s", 32767, 32767),
    ("s", 32768, -32768),
    ("s", 65535, -1),
    ("s", -65537, -1),
    ("s", 2**40 + 5, 5),
    ("s", 2**63, OverflowError),
    ("s", 1.0, TypeError),
]


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


@pytest.mark.unit
@pytest.mark.parametrize("letter, argument, outcome", CONVERSIONS)
@pytest.mark.parametrize("vector", [False, True], ids=["scalar", "vector"])
def test_conversion(window_pos, letter, argument, outcome, vector):
    wrapper = BY_NAME[f"glWindowPos2{letter}{'v' if vector else ''}MESA"]
    calls = window_pos.install(wrapper)
    if isinstance(outcome, type):
        with pytest.raises(outcome) as excinfo:
            wrapper.call([argument, 0])
        assert synthetic_entries(excinfo) == [("mesa", wrapper.argument_lines[0], "mesa." + wrapper.name)]
        assert calls == []
    else:
        wrapper.call([argument, 0])
        (value, _), = calls
        assert value != value if outcome == "nan" else value == outcome


@pytest.mark.unit
@pytest.mark.parametrize("letter", "is")
def test_integer_types_take_index_objects(window_pos, letter):
    calls = window_pos.install(BY_NAME[f"glWindowPos2{letter}MESA"])
    getattr(mesa, f"glWindowPos2{letter}MESA")(Index(7), Index(-3))
    assert calls == [(7, -3)]


@pytest.mark.unit
@pytest.mark.parametrize("wrapper", SCALAR, ids=repr)
def test_scalar_stops_at_the_first_bad_argument(window_pos, wrapper):
    calls = window_pos.install(wrapper)
    for bad in range(wrapper.count):
        log = []
        args = [Probe(log) for _ in range(wrapper.count)]
        args[bad] = "bad"
        with pytest.raises(TypeError) as excinfo:
            wrapper.function(*args)
        assert synthetic_entries(excinfo) == [("mesa", wrapper.argument_lines[0], "mesa." + wrapper.name)]
        assert log == args[:bad]
    assert calls == []


@pytest.mark.unit
@pytest.mark.parametrize("wrapper", VECTOR, ids=repr)
def test_vector_element_failures(window_pos, wrapper):
    calls = window_pos.install(wrapper)
    name = "mesa." + wrapper.name
    for bad in range(wrapper.count):
        line = wrapper.argument_lines[bad]
        items = [1] * wrapper.count
        items[bad] = "bad"
        sequence = RecordingSequence(items)
        with pytest.raises(TypeError) as excinfo:
            wrapper.function(sequence)
        assert synthetic_entries(excinfo) == [("mesa", line, name)]
        assert sequence.keys == list(range(bad + 1))

        for short in ([1] * bad, tuple([1] * bad)):
            with pytest.raises(IndexError) as excinfo:
                wrapper.function(short)
            assert synthetic_entries(excinfo) == [("mesa", line, name)]

        with pytest.raises(KeyError) as excinfo:
            wrapper.function({i: 1 for i in range(bad)})
        assert excinfo.value.args == (bad,)
        assert synthetic_entries(excinfo) == [("mesa", line, name)]
    for unsubscriptable in (5, None, {1, 2, 3, 4}):
        with pytest.raises(TypeError) as excinfo:
            wrapper.function(unsubscriptable)
        assert synthetic_entries(excinfo) == [("mesa", wrapper.argument_lines[0], name)]
    assert calls == []


@pytest.mark.unit
def test_short_list_raises_the_lists_index_error(window_pos):
    calls = window_pos.install(BY_NAME["glWindowPos3ivMESA"])
    with pytest.raises(IndexError, match="list index out of range") as excinfo:
        mesa.glWindowPos3ivMESA([1, 2])
    assert synthetic_entries(excinfo) == [("mesa", 165, "mesa.glWindowPos3ivMESA")]
    assert calls == []


@pytest.mark.unit
def test_a_list_shrunk_during_conversion_is_read_again(window_pos):
    calls = window_pos.install(BY_NAME["glWindowPos2dvMESA"])
    items = []

    class Shrinker:
        def __float__(self):
            items.pop()
            return 1.0

    items[:] = [Shrinker(), 2.0]
    with pytest.raises(IndexError):
        mesa.glWindowPos2dvMESA(items)
    assert calls == []


# ---------------------------------------------------------------------------------------------
# Parsing comes first, then the flag, then the conversions


def bad_argument_lists(wrapper):
    n = len(wrapper.keywords)
    first = wrapper.keywords[0] if wrapper.keywords else "x"
    cases = [
        ((1,) * (n + 1), {}),
        ((1,) * (n - 1), {}) if n else ((), {"x": 1}),
        ((1,) * n, {"nope": 1}),
        ((1,) * n, {first: 1}),
    ]
    if n > 1:
        cases.append(((), {first: 1}))
        # As many values as parameters, but the keyword repeats a positional one.
        cases.append(((1,) * (n - 1), {first: 1}))
        cases.append(((1,) * (n - 1), {"nope": 1}))
    return cases


@pytest.mark.unit
@pytest.mark.parametrize("name", ["glResizeBuffersMESA"] + [w.name for w in WINDOW_POS])
@pytest.mark.parametrize("flag", [0, 1])
def test_parser_errors_come_before_the_flag(glew, name, flag):
    glew.set_flag("MESA_window_pos", flag)
    glew.set_flag("MESA_resize_buffers", flag)
    wrapper = BY_NAME.get(name)
    if wrapper is None:
        glew.install_resize()
        cases = [((1,), {}), ((), {"x": 1})]
    else:
        glew.install(wrapper)
        cases = bad_argument_lists(wrapper)
    for args, kwargs in cases:
        with pytest.raises(TypeError, match=name) as excinfo:
            getattr(mesa, name)(*args, **kwargs)
        assert synthetic_entries(excinfo) == []


@pytest.mark.unit
@pytest.mark.parametrize("wrapper", WINDOW_POS, ids=repr)
def test_unavailable_extension_raises_vexil_error_whatever_the_arguments(glew, wrapper):
    calls = glew.install(wrapper)
    log = []
    for args in (["not a number"] * wrapper.count, [Probe(log)] * wrapper.count):
        with pytest.raises(mesa.VexilError) as excinfo:
            wrapper.call(args)
        assert excinfo.value.value == ("GL_MESA_window_pos", wrapper.name)
        assert str(excinfo.value) == VEXIL_ERROR_FORMAT % ("GL_MESA_window_pos", wrapper.name)
        assert synthetic_entries(excinfo) == [("mesa", wrapper.raise_line, "mesa." + wrapper.name)]
    assert log == [] and calls == []


@pytest.mark.unit
def test_flag_clear_and_set_give_different_errors(glew):
    wrapper = BY_NAME["glWindowPos2fMESA"]
    glew.install(wrapper)
    with pytest.raises(mesa.VexilError) as excinfo:
        mesa.glWindowPos2fMESA("a", "b")
    assert excinfo.value.value == ("GL_MESA_window_pos", "glWindowPos2fMESA")
    assert synthetic_entries(excinfo) == [("mesa", 75, "mesa.glWindowPos2fMESA")]
    glew.set_flag("MESA_window_pos")
    with pytest.raises(TypeError) as excinfo:
        mesa.glWindowPos2fMESA("a", "b")
    assert synthetic_entries(excinfo) == [("mesa", 73, "mesa.glWindowPos2fMESA")]


@pytest.mark.unit
@pytest.mark.parametrize("wrapper", [WINDOW_POS[0], WINDOW_POS[-1]], ids=repr)
def test_flag_set_without_entry_point_raises_instead_of_calling(window_pos, wrapper):
    with pytest.raises(mesa.VexilError) as excinfo:
        wrapper.call([1] * wrapper.count)
    assert synthetic_entries(excinfo) == [("mesa", wrapper.raise_line, "mesa." + wrapper.name)]


@pytest.mark.unit
def test_resize_buffers(glew):
    calls = glew.install_resize()
    with pytest.raises(mesa.VexilError) as excinfo:
        mesa.glResizeBuffersMESA()
    assert excinfo.value.value == ("GL_MESA_resize_buffers", "glResizeBuffersMESA")
    assert synthetic_entries(excinfo) == [("mesa", 26, "mesa.glResizeBuffersMESA")]
    glew.set_flag("MESA_window_pos")
    with pytest.raises(mesa.VexilError):
        mesa.glResizeBuffersMESA()
    assert calls == []
    glew.set_flag("MESA_resize_buffers")
    assert mesa.glResizeBuffersMESA() is None
    assert calls == [()]


@pytest.mark.unit
def test_the_entry_is_the_only_one_between_caller_and_exception(glew):
    with pytest.raises(mesa.VexilError) as excinfo:
        mesa.glWindowPos2iMESA(1, 2)
    frames = traceback.extract_tb(excinfo.value.__traceback__)
    assert frames[-2].filename == __file__
    assert (frames[-1].filename, frames[-1].lineno, frames[-1].name) == ("mesa", 91, "mesa.glWindowPos2iMESA")
    text = "".join(traceback.format_exception(excinfo.value))
    assert '  File "mesa", line 91, in mesa.glWindowPos2iMESA\n' in text


# ---------------------------------------------------------------------------------------------
# What the wrappers raise follows the module's VexilError attribute


class Replacement(Exception):
    def __init__(self, extname, funcname):
        super().__init__(extname, funcname)


def raises_runtime_error(extname, funcname):
    raise RuntimeError("from the replacement")


REPLACEMENTS = [
    # replacement, exception raised, its args
    (Replacement, Replacement, ("GL_MESA_window_pos", "glWindowPos3dMESA")),
    (lambda e, f: KeyError(f), KeyError, ("glWindowPos3dMESA",)),
    (lambda e, f: ((ValueError(e), "ignored"), "ignored"), ValueError, ("GL_MESA_window_pos",)),
    (lambda e, f: LookupError, LookupError, ()),
    (lambda e, f: (LookupError,), LookupError, ()),
    (lambda e, f: 42, TypeError, ("exceptions must be strings, classes, or instances, not int",)),
    (lambda e, f: "text", TypeError, ("exceptions must be strings, classes, or instances, not str",)),
    (lambda e, f: (), TypeError, ("exceptions must be strings, classes, or instances, not tuple",)),
    (lambda e, f: int, TypeError, ("exceptions must be strings, classes, or instances, not type",)),
    (raises_runtime_error, RuntimeError, ("from the replacement",)),
    ("not callable", TypeError, ("'str' object is not callable",)),
]


@pytest.mark.unit
@pytest.mark.parametrize("replacement, exception, args", REPLACEMENTS)
def test_rebound_vexil_error(glew, monkeypatch, replacement, exception, args):
    monkeypatch.setattr(mesa, "VexilError", replacement)
    with pytest.raises(exception) as excinfo:
        mesa.glWindowPos3dMESA(1, 2, 3)
    assert type(excinfo.value) is exception
    assert excinfo.value.args == args
    assert synthetic_entries(excinfo) == [("mesa", 123, "mesa.glWindowPos3dMESA")]


@pytest.mark.unit
@pytest.mark.parametrize("name, line", [("glWindowPos4svMESA", 257), ("glResizeBuffersMESA", 26)])
def test_deleted_vexil_error_gives_name_error(glew, monkeypatch, name, line):
    monkeypatch.delattr(mesa, "VexilError")
    args = [(1, 2, 3, 4)] if name != "glResizeBuffersMESA" else []
    with pytest.raises(NameError) as excinfo:
        getattr(mesa, name)(*args)
    assert excinfo.value.args == ("VexilError",)
    assert synthetic_entries(excinfo) == [("mesa", line, "mesa." + name)]


# ---------------------------------------------------------------------------------------------
# References and memory

LEAK_CALLS = 100_000


@pytest.mark.unit
def test_no_reference_or_memory_growth(glew):
    for name in ("glWindowPos2dMESA", "glWindowPos3fvMESA", "glWindowPos4ivMESA"):
        glew.install(BY_NAME[name], record=False)
    glew.set_flag("MESA_window_pos")
    x, y = float("1.25"), 10**6 + 1
    items = [float("2.5"), 10**6 + 3, float("3.5")]
    vector = list(items)
    table = {0: 10**6 + 5, 1: 10**6 + 6, 2: 10**6 + 7, 3: 10**6 + 8}
    bad = "bad"

    def failing(call, exception):
        def run():
            try:
                call()
            except exception:
                pass
        return run

    workloads = {
        "scalar": lambda: mesa.glWindowPos2dMESA(x, y),
        "keywords": lambda: mesa.glWindowPos2dMESA(y=y, x=x),
        "list": lambda: mesa.glWindowPos3fvMESA(vector),
        "dict": lambda: mesa.glWindowPos4ivMESA(table),
        "flag": lambda: mesa.GLEW_MESA_window_pos(),
        "bad scalar": failing(lambda: mesa.glWindowPos2dMESA(x, bad), TypeError),
        "short list": failing(lambda: mesa.glWindowPos3fvMESA(vector[:2]), IndexError),
        "missing key": failing(lambda: mesa.glWindowPos4ivMESA({0: 1}), KeyError),
        "unavailable": failing(lambda: mesa.glResizeBuffersMESA(), mesa.VexilError),
        "missing argument": failing(lambda: mesa.glWindowPos2dMESA(x), TypeError),
        "unknown keyword": failing(lambda: mesa.glWindowPos2dMESA(x, y, z=x), TypeError),
        "str fails": failing(lambda: str(mesa.VexilArrayError("f", bad)), TypeError),
    }
    watched = [x, y, bad, vector, table, *items, *table.values(), 0, 1, 2, 3]

    def counts():
        return [sys.getrefcount(obj) for obj in watched]

    tracemalloc.start()
    try:
        for label, workload in workloads.items():
            for _ in range(1000):
                workload()
            gc.collect()
            before_counts = counts()
            before_memory = tracemalloc.get_traced_memory()[0]
            for _ in range(LEAK_CALLS):
                workload()
            gc.collect()
            after_memory = tracemalloc.get_traced_memory()[0]
            after_counts = counts()
            # Small ints are shared with the interpreter; anything near one reference per call is a leak.
            for obj, before, after in zip(watched, before_counts, after_counts):
                if isinstance(obj, int) and obj < 256:
                    assert abs(after - before) < LEAK_CALLS // 10, (label, obj)
                else:
                    assert after == before, (label, obj)
            assert after_memory - before_memory < 64 * 1024, label
    finally:
        tracemalloc.stop()


# ---------------------------------------------------------------------------------------------
# A real context


@pytest.fixture(scope="module")
def gl_context():
    if not os.environ.get("DISPLAY"):
        pytest.fail("the gl cases need a display; scripts/test.sh gives ctest one")
    from OpenGL import GL, GLUT

    GLUT.glutInit(["test_mesa"])
    GLUT.glutInitDisplayMode(GLUT.GLUT_RGBA | GLUT.GLUT_DEPTH | GLUT.GLUT_DOUBLE)
    GLUT.glutInitWindowSize(128, 128)
    window = GLUT.glutCreateWindow(b"mesa tests")
    flags_before_init = [getattr(mesa, flag)() for flag in FLAGS]
    # The host initialises GLEW, as a script using the module would.
    assert GLEW.glewInit() == 0
    yield types.SimpleNamespace(GL=GL, flags_before_init=flags_before_init)
    GLUT.glutDestroyWindow(window)


@pytest.fixture
def gl(gl_context):
    return gl_context.GL


def raster_position(GL):
    return tuple(float(v) for v in GL.glGetFloatv(GL.GL_CURRENT_RASTER_POSITION))


@pytest.mark.gl
def test_flags_agree_with_glew_and_the_driver(gl_context, gl):
    assert gl_context.flags_before_init == [0, 0, 0, 0]
    extensions = set(gl.glGetString(gl.GL_EXTENSIONS).split())
    for flag in FLAGS:
        glew_value = ctypes.c_ubyte.in_dll(GLEW, "__" + flag).value
        assert getattr(mesa, flag)() == glew_value
        assert glew_value == (("GL_" + FLAG_EXTENSIONS[flag]).encode() in extensions)
    # What Mesa's llvmpipe offers: the module's tests below rely on window_pos.
    assert mesa.GLEW_MESA_window_pos() == 1


@pytest.mark.gl
def test_window_pos_sets_the_raster_position(gl):
    assert mesa.glWindowPos2dMESA(10, 20) is None
    assert raster_position(gl) == (10.0, 20.0, 0.0, 1.0)


REAL_VALUES = {2: (10, 20), 3: (11, 21, 0.25), 4: (12, 22, 0.75, 2)}


@pytest.mark.gl
@pytest.mark.parametrize("wrapper", WINDOW_POS, ids=repr)
def test_every_wrapper_on_a_real_context(gl, wrapper):
    mesa.glWindowPos4fMESA(0, 0, 0, 1)
    values = list(REAL_VALUES[wrapper.count])
    if wrapper.letter in "is":
        values = [int(v) for v in values]
    wrapper.call(values)
    expected = [float(v) for v in values] + [0.0, 1.0][len(values) - 2 :]
    assert raster_position(gl) == tuple(expected)


@pytest.mark.gl
def test_failed_call_leaves_the_raster_position(gl):
    mesa.glWindowPos2dMESA(33, 44)
    with pytest.raises(TypeError):
        mesa.glWindowPos3dMESA(1, 2, "z")
    with pytest.raises(IndexError):
        mesa.glWindowPos4fvMESA((5, 6, 7))
    assert raster_position(gl)[:2] == (33.0, 44.0)


@pytest.mark.gl
def test_resize_buffers_is_not_offered(gl):
    assert mesa.GLEW_MESA_resize_buffers() == 0
    with pytest.raises(mesa.VexilError) as excinfo:
        mesa.glResizeBuffersMESA()
    assert str(excinfo.value) == VEXIL_ERROR_FORMAT % ("GL_MESA_resize_buffers", "glResizeBuffersMESA")
