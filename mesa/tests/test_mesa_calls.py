# SPDX-License-Identifier: MIT
"""Successful calls: what the wrappers pass to GLEW's entry points."""

import array

import pytest

import mesa
from mesa_support import BY_NAME, RecordingSequence, SAMPLES, SCALAR, VECTOR, WINDOW_POS, converted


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
