# SPDX-License-Identifier: MIT
import errno
import io
import os

import numpy as np
import pytest

import fixedtext


def written(tmp_path, X, fmt, **options):
    path = tmp_path / "table.txt"
    fixedtext.savetxt(path, X, fmt, **options)
    return path.read_bytes()


def test_rows_of_a_2d_array(tmp_path):
    X = np.array([[0.2, -0.958924, 10.0], [0.0078125, -1e-7, 12345.678], [0.9009005, -0.0078125, 123456.7]])
    assert written(tmp_path, X, "(3F12.6)") == (
        b"    0.200000   -0.958924   10.000000\n"
        b"    0.007813   -0.00000012345.678000\n"
        b"    0.900900   -0.007813************\n"
    )


def test_float32_rows_are_edited_as_singles(tmp_path):
    X = np.array([[0.2, 12345.678]], dtype=np.float32)
    assert written(tmp_path, X, "(2F12.6)") == b"    0.20000012345.677734\n"


def test_a_1d_array_is_one_row_an_element_and_reversion_makes_records(tmp_path):
    assert written(tmp_path, np.arange(3, dtype=np.int16), "(I3)") == b"  0\n  1\n  2\n"
    assert written(tmp_path, np.arange(6).reshape(2, 3), "(2I3)") == b"  0  1\n  2\n  3  4\n  5\n"


def test_structured_arrays_give_their_fields_of_every_type(tmp_path):
    rows = np.array(
        [(1, 0.5, np.float32(0.25), True, b"ab", "żółw", (1, 2)), (-2, -1.5, np.float32(2.5), False, b"c", "x", (3, 4))],
        dtype=[("n", "<i8"), ("x", "<f8"), ("y", "<f4"), ("ok", "?"), ("tag", "S3"), ("name", "<U4"),
               ("pair", "<u1", (2,))],
    )
    assert written(tmp_path, rows, "(I3,F6.2,F6.2,L2,A4,1X,A,2I2)") == (
        "  1  0.50  0.25 T  ab żółw 1 2\n"
        " -2 -1.50  2.50 F   c x 3 4\n"
    ).encode()


def test_a_strided_view_is_read_in_place_as_it_looks(tmp_path):
    X = np.arange(24, dtype=np.float64).reshape(4, 6)[::2, 1::2]
    assert written(tmp_path, X, "(3F5.1)") == written(tmp_path, np.ascontiguousarray(X), "(3F5.1)")
    assert written(tmp_path, X, "(3F5.1)") == b"  1.0  3.0  5.0\n 13.0 15.0 17.0\n"


def test_other_byte_orders_are_read_as_their_values(tmp_path):
    X = np.array([[1.5, -2.25]], dtype=">f8")
    assert written(tmp_path, X, "(2F6.2)") == b"  1.50 -2.25\n"


def test_header_and_footer_lines_follow_comments(tmp_path):
    data = written(tmp_path, np.array([1, 2]), "(I2)", header="x\ny", footer="end", comments="! ")
    assert data == b"! x\n! y\n 1\n 2\n! end\n"


@pytest.mark.parametrize("threads", [2, 3, 8])
def test_threads_write_the_file_of_one_thread(tmp_path, threads):
    rng = np.random.default_rng(7)
    # More chunks of rows than the workers have buffers.
    X = rng.standard_normal((100011, 3)) * 10.0 ** rng.integers(-8, 8, (100011, 3))
    one = written(tmp_path, X, "(3ES14.6)")
    assert written(tmp_path, X, "(3ES14.6)", threads=threads) == one
    assert one.count(b"\n") == 100011


def test_open_files_and_encodings(tmp_path):
    X = np.array(["żółw"])
    text = io.StringIO()
    fixedtext.savetxt(text, X, "(A)")
    assert text.getvalue() == "żółw\n"
    binary = io.BytesIO()
    fixedtext.savetxt(binary, X, "(A)", encoding="utf-16-le")
    assert binary.getvalue() == "żółw\n".encode("utf-16-le")


@pytest.mark.parametrize("threads", [1, 4])
def test_a_failing_statement_is_a_format_error(tmp_path, threads):
    path = tmp_path / "table.txt"
    with pytest.raises(fixedtext.FormatError, match="Expected INTEGER") as raised:
        fixedtext.savetxt(path, np.full(5000, 1.5), "(I5)", threads=threads)
    assert raised.value.status == 2
    with pytest.raises(fixedtext.FormatError, match="Unexpected end of format string"):
        fixedtext.savetxt(path, np.ones((3, 1)), "(F5.1", threads=threads)
    assert path.read_bytes() == b""


def test_files_that_cannot_be_opened_are_oserrors(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        fixedtext.savetxt(tmp_path / "no such folder" / "t.txt", np.array([1]), "(I2)")
    assert raised.value.errno == errno.ENOENT
    assert raised.value.filename == os.fspath(tmp_path / "no such folder" / "t.txt")
    with pytest.raises(IsADirectoryError):
        fixedtext.savetxt(tmp_path, np.array([1]), "(I2)")


def test_arrays_of_more_than_two_dimensions_are_refused(tmp_path):
    with pytest.raises(ValueError):
        fixedtext.savetxt(tmp_path / "t.txt", np.zeros((2, 2, 2)), "(8F4.1)")


SPECIALS = [0.0, -0.0, np.inf, -np.inf, np.nan, 1e300, -5e-324, 0.5, 2.5, -0.0078125, 999.9995, 1234.5678]


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
@pytest.mark.parametrize(
    "fmt",
    ["(3F12.6)", "(F30.6,ES14.6,G14.6)", "(E12.4,D12.4,EN15.6E3)", "(G25.0,2G10.3E2)", "(4F10.2)", "(2F8.3)",
     "(3ES14.6E1)"],
)
def test_rows_are_the_records_of_one_statement_each(tmp_path, dtype, fmt):
    # Rows of reals under a plain list of fields are edited straight into the file; they must be
    # the records that a statement of the same row gives.
    rng = np.random.default_rng(11)
    with np.errstate(over="ignore"):
        X = (rng.standard_normal((400, 3)) * 10.0 ** rng.integers(-12, 12, (400, 3))).astype(dtype)
        X.flat[: len(SPECIALS)] = np.array(SPECIALS).astype(dtype)
    expected = "".join(fixedtext.format(fmt, *row) + "\n" for row in X).encode()
    assert written(tmp_path, X, fmt) == expected
    assert written(tmp_path, X, fmt, threads=3) == expected


class FullDisk(io.RawIOBase):
    """A binary file that takes `room` bytes, keeps every view it is handed, then refuses."""

    def __init__(self, room):
        self.room = room
        self.kept = []
        self.taken = bytearray()

    def writable(self):
        return True

    def write(self, records):
        self.kept.append(records)
        if len(self.taken) + len(records) > self.room:
            raise OSError(errno.ENOSPC, "No space left on device")
        self.taken += records
        return len(records)


@pytest.mark.parametrize("threads", [1, 8])
def test_a_refused_write_ends_savetxt_with_its_error(threads):
    X = np.arange(1500000.0).reshape(-1, 3)  # more chunks than the workers have buffers
    whole = io.BytesIO()
    fixedtext.savetxt(whole, X, "(3F10.1)")
    disk = FullDisk(room=len(whole.getvalue()) // 10)
    with pytest.raises(OSError) as raised:
        fixedtext.savetxt(disk, X, "(3F10.1)", threads=threads)
    assert raised.value.errno == errno.ENOSPC
    assert whole.getvalue().startswith(bytes(disk.taken)) and disk.taken
    # The views handed to write are released once it returns: none reads a reused buffer.
    for kept in disk.kept:
        with pytest.raises(ValueError):
            bytes(kept)
