# SPDX-License-Identifier: MIT
"""Fixed-form text records from Python values and numpy arrays.

A record format such as ``"(3F12.6)"`` says how values become fields and fields become records:
every real is edited from the exact binary value of its number, halfway cases round away from
zero, and a value too wide for its field fills it with asterisks.

>>> import fixedtext
>>> fixedtext.format("(I5,2F12.6)", 7, 0.2, -0.0078125)
'    7    0.200000   -0.007813'

``format`` edits values into a text; ``savetxt`` writes a 1-D or 2-D (or structured) array to a
file, a row a statement. ``scan`` reads the values of one statement back from a text, and
``loadtxt`` a file of records into an array, exactly (each field rounded once to its type). A
failing statement raises ``FormatError``; a file that cannot be opened raises the ``OSError``
that ``open`` raises.
"""

import os as _os

import numpy as _np

from . import _fixedtext

__all__ = ["FormatError", "format", "savetxt", "scan", "loadtxt"]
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
    own_file = isinstance(fname, (str, bytes, _os.PathLike))
    file = open(fname, "wb") if own_file else fname
    try:
        binary = not hasattr(file, "encoding")

        def put_text(text):
            file.write(text.encode(encoding) if binary else text)

        def put_records(records):  # a memoryview of UTF-8 bytes, as the library edits texts
            if binary and utf8:
                file.write(records)
            else:
                put_text(str(records, "utf-8"))

        if header:
            put_text(framed(header))
        error = _fixedtext.write_rows(array, fmt, threads, put_records)
        if error is not None:
            raise error
        if footer:
            put_text(framed(footer))
    finally:
        if own_file:
            file.close()


def _bytes_of(text):
    return text.encode("utf-8") if isinstance(text, str) else bytes(text)


def scan(text, fmt):
    """Read the values of one statement under ``fmt`` from the records of ``text`` (a str or
    bytes; records end with LF, a CR before it is dropped, the last may lack its LF).

    Each data descriptor of one pass of the format, from its start to where reversion would
    begin, gives one value: I, B, O and Z an int, L a bool, A a str, F, E, D, ES, EN and G a float
    (the field's exact decimal value rounded once, ties to even unless the format says RC, RU, RD
    or RZ).

    >>> scan("   42   1.5 T", "(I5,F6.1,L2)")
    (42, 1.5, True)
    """
    return _fixedtext.scan(_bytes_of(text), fmt)


_NATURAL = {"i": _np.dtype(_np.int64), "f": _np.dtype(_np.float64), "b": _np.dtype(_np.bool_)}


def _text_of(fname, threads):
    if isinstance(fname, (str, bytes, _os.PathLike)):
        with open(fname, "rb") as file:
            text = _fixedtext.read_whole_file(file.fileno(), threads) if threads > 1 else None
            return file.read() if text is None else text
    return _bytes_of(fname.read())


def loadtxt(fname, fmt, dtype=float, skiprows=0, max_rows=None, threads=1):
    """Read a file (a path or an open file) of records under ``fmt``, one statement a row.

    Each data descriptor of one pass of the format is a column. With a plain ``dtype`` the result
    is a 2-D array of it (1-D for one column), as ``numpy.loadtxt`` gives: real fields are rounded
    once straight to ``float32`` or ``float64``, integer fields read as ``int64`` and converted. A
    structured ``dtype`` names one field per column and is read into directly (a str or bytes field
    for A). ``skiprows`` records are passed over first; ``max_rows`` bounds the rows read.

    The text is read with the GIL released, straight into the array's buffer. ``threads=N`` reads
    a big file of a plain list of fields (one record a row) on N threads, each over a part of its
    records; the array and any failure are those of one thread.

    Raises ``FormatError`` for a field that does not read (the message names the record and the
    column, with a caret under the field) and ``OSError`` when the file cannot be opened.
    """
    threads = int(threads)
    if threads < 1:
        raise ValueError("fixedtext.loadtxt: threads must be at least 1")
    text = _text_of(fname, threads)
    dtype = _np.dtype(dtype)
    kinds = _fixedtext.pass_kinds(fmt)
    if dtype.names is not None:
        if len(dtype.names) != len(kinds):
            raise ValueError(f"fixedtext.loadtxt: the format reads {len(kinds)} values a row, "
                             f"the dtype has {len(dtype.names)} fields")
        layout = dtype
    else:
        if "U" in kinds:
            raise ValueError("fixedtext.loadtxt: A fields need a structured dtype with a str or bytes field")
        real = dtype if dtype.kind == "f" and dtype.itemsize in (4, 8) else _NATURAL["f"]
        layout = _np.dtype([(f"f{k}", real if kind == "f" else _NATURAL[kind]) for k, kind in enumerate(kinds)])
    # The fields are read in the machine's byte order; other orders are converted afterwards.
    fields = [layout.fields[name][:2] for name in layout.names]
    if not all(field.isnative for field, _ in fields):
        layout = _np.dtype({"names": list(layout.names), "formats": [field.newbyteorder("=") for field, _ in fields],
                            "offsets": [offset for _, offset in fields], "itemsize": layout.itemsize})
    places = []
    for name in layout.names:
        field, offset = layout.fields[name][:2]
        if field.kind not in "fiubSU" or (field.kind == "f" and field.itemsize not in (4, 8)):
            raise TypeError(f"fixedtext.loadtxt: a field of dtype {field} cannot be read into")
        places.append(_fixedtext.field_place(offset, field.kind, field.itemsize))
    limit = len(text) + 1 if max_rows is None else max(int(max_rows), 0)
    rows, error = _fixedtext.load_records(text, fmt, layout, places, max(int(skiprows), 0), limit, threads)
    if error is not None:
        raise error
    count = len(rows)
    if dtype.names is not None:
        return rows if layout == dtype else rows.astype(dtype)
    if all(layout.fields[name][0] == dtype for name in layout.names):
        table = rows.view(dtype).reshape(count, len(kinds))
    else:
        table = _np.column_stack([rows[name].astype(dtype) for name in layout.names]) if count else \
            _np.empty((0, len(kinds)), dtype=dtype)
    table = table if table.dtype == dtype else table.astype(dtype)
    return table[:, 0] if len(kinds) == 1 else table
