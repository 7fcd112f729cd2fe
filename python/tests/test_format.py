# SPDX-License-Identifier: MIT
import numpy as np
import pytest

import fixedtext

CASES = [
    # format, values, text
    ("(3F12.6)", (0.2, -0.958924, 10.0), "    0.200000   -0.958924   10.000000"),
    ("(F12.6)", (np.float32(0.0078125),), "    0.007813"),
    ("(F12.6)", (-0.0078125,), "   -0.007813"),
    ("(F5.1)", (1000.0,), "*****"),
    ("(F25.20)", (0.1,), "   0.10000000000000000555"),
    ("(F12.9)", (np.float32(0.1),), " 0.100000001"),
    ("(I5)", (42,), "   42"),
    ("(I20)", (2**64 - 1,), "18446744073709551615"),
    ("(I20)", (-(2**63),), "-9223372036854775808"),
    ("(Z8)", (np.int32(-1),), "FFFFFFFF"),
    ("(Z16)", (-1,), "FFFFFFFFFFFFFFFF"),
    ("(Z4)", (np.int16(-1),), "FFFF"),  # the bits at the dtype's width
    ("(L3)", (True,), "  T"),
    ("(L3)", (np.bool_(False),), "  F"),
    ("(A,I8)", ("Iteracja numer ", 1), "Iteracja numer        1"),
    ("(2I4)", ([1, 2, 3],), "   1   2\n   3"),
    ("(2I4)", (np.array([[1, 2], [3, 4]]),), "   1   2\n   3   4"),
    ("(I2,2F6.1)", (1, (2.0, 3.0)), " 1   2.0   3.0"),
    ("(ES12.4)", (np.float64(1234.5678),), "  1.2346E+03"),
    ("(E12.4)", (float("inf"),), "   +Infinity"),
]


@pytest.mark.parametrize("record_format,values,text", CASES)
def test_values_become_the_fields_they_show(record_format, values, text):
    assert fixedtext.format(record_format, *values) == text


def test_float32_is_edited_as_a_single_and_float64_as_a_double():
    assert fixedtext.format("(F14.10)", np.float32(0.1)) == "  0.1000000015"
    assert fixedtext.format("(F14.10)", np.float64(0.1)) == "  0.1000000000"
    assert fixedtext.format("(F14.10)", np.array([0.1], dtype=np.float32)) == "  0.1000000015"


def test_integers_beyond_64_bits_overflow():
    with pytest.raises(OverflowError):
        fixedtext.format("(I30)", 2**64)
    with pytest.raises(OverflowError):
        fixedtext.format("(I30)", -(2**63) - 1)


def test_failures_are_format_errors_with_the_caret():
    with pytest.raises(fixedtext.FormatError) as raised:
        fixedtext.format("(I5", 1)
    error = raised.value
    assert isinstance(error, ValueError)
    assert error.status == 2
    assert error.message.splitlines() == ["Unexpected end of format string", "(I5", "  ^"]
    with pytest.raises(fixedtext.FormatError, match="Expected INTEGER for item 1"):
        fixedtext.format("(I5)", 2.5)


def test_values_of_no_kind_are_type_errors():
    with pytest.raises(TypeError):
        fixedtext.format("(I5)", object())
    with pytest.raises(TypeError):
        fixedtext.format("(F5.1)", np.array([1 + 2j]))
