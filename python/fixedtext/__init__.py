# SPDX-License-Identifier: MIT
"""Fixed-form text records from Python values and numpy arrays.

A record format such as ``"(3F12.6)"`` says how values become fields and fields become records:
every real is edited from the exact binary value of its number, halfway cases round away from
zero, and a value too wide for its field fills it with asterisks.

>>> import fixedtext
>>> fixedtext.format("(I5,2F12.6)", 7, 0.2, -0.0078125)
'    7    0.200000   -0.007813'

``format`` edits values into a text; ``savetxt`` writes a 1-D or 2-D (or structured) array to a
file, a row a statement. A failing statement raises ``FormatError``; a file that cannot be
opened raises the ``OSError`` that ``open`` raises.
"""

import os as _os

import numpy as _np

from . import _fixedtext

__all__ = ["FormatError", "format", "savetxt"]
__version__ = "2.0.0"


class FormatError(ValueError):
    """A statement that failed: a malformed record format, an item that does not suit its
    descriptor, a record longer than allowed.

    ``message`` is the failure's text (for a malformed format also its excerpt and a caret under
    the place), ``status`` the exit status the C++ library would end a program with, ``code`` the
    failure's code and ``report`` the whole report the library would print.
    """

    def __init__(self, message, status=2, code=0, report=""):
        super().__init__(message)
        self.message = message
        self.status = status
        self.code = code
        self.report = report


def format(record_format, *values):
    """Edit ``values`` under ``record_format`` into records, separated by LF, none after the last.

    Values are ints (up to 64 bits; beyond them ``OverflowError``), floats (edited as doubles),
    bools, strs (UTF-8) and bytes, numpy scalars (``float32`` edited as a single, ``float64`` as a
    double, integer dtypes at their width), and sequences or numpy arrays of them, flattened into
    items in order.

    >>> format("(2I4)", [1, 2, 3])
    '   1   2\\n   3'
    """
    return _fixedtext.format(record_format, *values)


_CHUNK_ROWS = 1 << 16


def _native(array):
    """The array in the machine's byte order (a copy only when it is not)."""
    if array.dtype.isnative:
        return array
    return array.astype(array.dtype.newbyteorder("="))


def savetxt(fname, X, fmt, header="", footer="", comments="# ", encoding="utf-8", threads=1):
    """Write the array ``X`` to ``fname`` (a path or an open file), one statement a row.

    ``X`` is 1-D (an element a row; a structured element gives its fields), or 2-D (its rows).
    ``fmt`` is the record format of one row, e.g. ``"(3F12.6)"``; a format that ends before the
    row does begins a new record by reversion, so a row may take several records. The rows are
    edited straight from the array's buffer, without a Python object per element and with the
    GIL released; ``threads=N`` edits big arrays on N threads, the records in order and the file
    byte for byte the one of a single thread.

    ``header`` and ``footer`` are written before and after the rows, each of their lines after
    ``comments``, as ``numpy.savetxt`` does. A failing statement raises ``FormatError`` once the
    records of every row before it are written; a file that cannot be opened or written raises
    the ``OSError`` of ``open`` (``FileNotFoundError``, ``PermissionError``, ...).
    """
    array = _native(_np.asarray(X))
    if array.ndim > 2:
        raise ValueError("fixedtext.savetxt: the array must be 1-D or 2-D")
    threads = int(threads)
    if threads < 1:
        raise ValueError("fixedtext.savetxt: threads must be at least 1")

    def framed(text):
        return "".join(comments + line + "\n" for line in text.split("\n"))

    utf8 = encoding.replace("_", "-").lower() in ("utf-8", "utf8")
    rows = 1 if array.ndim == 0 else array.shape[0]
    own_file = isinstance(fname, (str, bytes, _os.PathLike))
    file = open(fname, "wb") if own_file else fname
    try:
        binary = not hasattr(file, "encoding")

        def put_text(text):
            file.write(text.encode(encoding) if binary else text)

        def put_records(records):  # UTF-8 bytes, as the library edits texts
            if binary and utf8:
                file.write(records)
            else:
                put_text(records.decode("utf-8"))

        if header:
            put_text(framed(header))
        step = _CHUNK_ROWS * threads
        for first in range(0, rows, step):
            records, error = _fixedtext.format_rows(array, fmt, first, first + step, threads)
            put_records(records)
            if error is not None:
                raise error
        if footer:
            put_text(framed(footer))
    finally:
        if own_file:
            file.close()
