# SPDX-License-Identifier: MIT
"""The module's exception classes: their shape, arguments and text."""

import pytest

import mesa
from redhill_support.processes import run_python
from mesa_support import synthetic_entries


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
    result = run_python(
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
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == repr((("Exception",), ("vexil", 10, "mesa")))
