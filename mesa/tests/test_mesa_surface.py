# SPDX-License-Identifier: MIT
"""The mesa module's surface: its functions and attributes."""

import builtins

import pytest

import mesa
from mesa_support import FUNCTIONS


@pytest.mark.unit
def test_module_functions_in_registration_order_with_python_signatures():
    functions = [name for name, value in vars(mesa).items() if type(value).__name__ == "builtin_function_or_method"]
    assert functions == FUNCTIONS
    assert mesa.__doc__.startswith("GLEW's GL_MESA_pack_invert")
    assert [getattr(mesa, name).__doc__.partition("(")[0] for name in FUNCTIONS] == FUNCTIONS
    # A docstring opening "name(...)\n--" would be taken for a signature that inspect reads.
    assert all(getattr(mesa, name).__text_signature__ is None for name in FUNCTIONS)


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
