# SPDX-License-Identifier: MIT
"""Argument conversions and their errors."""

import ctypes

import pytest

import mesa
from mesa_support import BY_NAME, Probe, RecordingSequence, SCALAR, VECTOR, synthetic_entries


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
