# SPDX-License-Identifier: MIT
import io

import numpy as np
import pytest

import fixedtext

SCAN_CASES = [
    # text, format, values
    ("   42   1.5 T", "(I5,F6.1,L2)", (42, 1.5, True)),
    ("  -7 12345", "(I4,F6.3)", (-7, 12.345)),  # no point: the last d digits are the fraction
    ("1.5+3", "(E5.0)", (1500.0,)),
    ("FFFFFFFF", "(Z8)", (4294967295,)),
    (" abc|def", "(A4,1X,A3)", (" abc", "def")),
    ("  1\n  2", "(I3/I3)", (1, 2)),
    ("  1\r\n  2\r\n", "(I3/I3)", (1, 2)),
    ("0.1", "(F3.1)", (0.1,)),
    ("  1.25", "(RZ,F6.1)", (1.25,)),
    ("   Inf  -nan", "(F6.1,F6.1)", None),  # checked below
]


@pytest.mark.parametrize("text,fmt,values", [c for c in SCAN_CASES if c[2] is not None])
def test_scan_reads_the_values_of_one_statement(text, fmt, values):
    assert fixedtext.scan(text, fmt) == values


def test_scan_takes_bytes_and_special_values():
    value = fixedtext.scan(b"   Inf", "(F6.1)")[0]
    assert value == float("inf")
    assert np.isnan(fixedtext.scan("   NaN", "(F6.1)")[0])


def test_scan_failures_name_the_record_and_column():
    with pytest.raises(fixedtext.FormatError) as raised:
        fixedtext.scan("  1\n  x", "(I3/I3)")
    assert raised.value.message.splitlines() == ["Bad value during integer read (record 2, column 1)", "  x", "^"]
    with pytest.raises(fixedtext.FormatError, match="End of file"):
        fixedtext.scan("  1", "(I3/I3)")
    with pytest.raises(fixedtext.FormatError, match="Literal not allowed in input format"):
        fixedtext.scan("x", "('x')")


@pytest.mark.parametrize(
    "dtype,fmt",
    [(np.float64, "(3ES25.17)"), (np.float64, "(3E25.17E3)"), (np.float32, "(3ES15.8)"), (np.float32, "(3G15.9)")],
)
def test_loadtxt_gives_back_what_savetxt_wrote_bit_for_bit(tmp_path, dtype, fmt):
    rng = np.random.default_rng(3)
    bits = rng.integers(0, 2**63, size=3000, dtype=np.uint64)
    if dtype == np.float32:
        X = (bits & np.uint64(0xFFFFFFFF)).astype(np.uint32).view(np.float32)
    else:
        X = bits.view(np.float64)
    X = X[np.isfinite(X)]
    X = X[: len(X) // 3 * 3]
    extremes = np.array([np.finfo(dtype).max, np.finfo(dtype).tiny, np.finfo(dtype).smallest_subnormal, -0.0, 0.0, 1.0],
                        dtype=dtype)
    X = np.concatenate([X, extremes]).reshape(-1, 3)
    path = tmp_path / "table.txt"
    fixedtext.savetxt(path, X, fmt)
    Y = fixedtext.loadtxt(path, fmt, dtype=dtype)
    assert Y.dtype == dtype
    assert Y.shape == X.shape
    assert np.array_equal(Y.view(np.uint8), X.view(np.uint8))


def test_loadtxt_into_a_structured_dtype(tmp_path):
    path = tmp_path / "atoms.txt"
    path.write_text("    1   0.500 żółw C\n   -2  -1.250 ab      N\n", encoding="utf-8")
    # A counts bytes: the seven of "żółw"; its blanks are kept.
    dtype = [("n", "i4"), ("x", "f8"), ("name", "U7"), ("element", "S1")]
    rows = fixedtext.loadtxt(path, "(I5,F8.3,1X,A7,1X,A1)", dtype=dtype)
    assert rows.tolist() == [(1, 0.5, "żółw", b"C"), (-2, -1.25, "ab     ", b"N")]


@pytest.mark.parametrize(
    "dtype", [">f8", "<f4", [("n", ">i4"), ("x", ">f8"), ("name", ">U3")], [("n", "<u2"), ("x", ">f4"), ("name", "S3")]]
)
def test_loadtxt_into_either_byte_order(dtype):
    text = "  1 2.5abc\n 70-0.5 xy\n"
    rows = fixedtext.loadtxt(io.StringIO(text), "(I3,F4.1,A3)" if np.dtype(dtype).names else "(I3,F4.1)",
                             dtype=dtype)
    assert rows.dtype == np.dtype(dtype)
    expected = [(1, 2.5, "abc"), (70, -0.5, " xy")]
    if np.dtype(dtype).names is None:
        assert rows.tolist() == [[1.0, 2.5], [70.0, -0.5]]
    else:
        assert [tuple(v.decode() if isinstance(v, bytes) else v for v in row) for row in rows.tolist()] == expected


def test_loadtxt_plain_dtypes_skiprows_max_rows_and_files():
    text = "header\n    1   2.50\n    3   4.25\n    5   6.00\n"
    table = fixedtext.loadtxt(io.StringIO(text), "(I5,F7.2)", skiprows=1)
    assert table.dtype == np.float64
    assert table.tolist() == [[1.0, 2.5], [3.0, 4.25], [5.0, 6.0]]
    ints = fixedtext.loadtxt(io.BytesIO(b"  1  2\n  3  4"), "(2I3)", dtype=np.int16)
    assert ints.dtype == np.int16 and ints.tolist() == [[1, 2], [3, 4]]
    assert fixedtext.loadtxt(io.StringIO(text), "(I5,F7.2)", skiprows=2, max_rows=1).tolist() == [[3.0, 4.25]]
    assert fixedtext.loadtxt(io.StringIO("  7\n  8\n"), "(I3)", dtype=int).tolist() == [7, 8]
    assert fixedtext.loadtxt(io.StringIO(""), "(2I3)").shape == (0, 2)


def test_loadtxt_failures():
    with pytest.raises(fixedtext.FormatError) as raised:
        fixedtext.loadtxt(io.StringIO("  1\n  2\n  x\n"), "(I3)", dtype=int)
    assert raised.value.message.startswith("Bad value during integer read (record 3, column 1)")
    with pytest.raises(FileNotFoundError):
        fixedtext.loadtxt("no such file.txt", "(I3)")
    with pytest.raises(ValueError, match="fields"):
        fixedtext.loadtxt(io.StringIO("  1  2\n"), "(2I3)", dtype=[("a", "i4")])
    with pytest.raises(ValueError, match="structured dtype"):
        fixedtext.loadtxt(io.StringIO("ab\n"), "(A2)")


# Records a plain list of fields reads field by field, each beside what a statement reads from it.
FLAT_RECORDS = [
    # format, dtype, records
    ("(3F8.3)", np.float64, ["   1.500  -2.250   0.125", "   1.5", "", "  1e3   12345678 -0.5e-3", " +.5  -0.    7"]),
    ("(I4,ES12.4)", [("n", "i2"), ("x", "f4")], ["  -7  1.2500E+01", "   3", "12340.1250E-00"]),
    ("(I10,I3)", [("g", "i8"), ("n", "u1")], ["      1234255", "        -5  0", " 1 2"]),
    ("(F6.2,F6.2)", np.float32, ["  1.25  2.50\r", "   Inf   NaN", "  1.25\r"]),
]


@pytest.mark.parametrize("fmt,dtype,records", FLAT_RECORDS)
def test_flat_rows_read_as_statements_read_them(fmt, dtype, records):
    rows = fixedtext.loadtxt(io.BytesIO("".join(record + "\n" for record in records).encode()), fmt, dtype=dtype)
    scanned = [fixedtext.scan(record + "\n", fmt) for record in records]
    dtype = np.dtype(dtype)
    if dtype.names is None:
        expected = np.array(scanned, dtype=dtype)
    else:
        expected = np.array([tuple(values) for values in scanned], dtype=dtype)
    assert np.array_equal(rows.view(np.uint8), expected.view(np.uint8))


@pytest.mark.parametrize("threads", [2, 3, 8])
def test_threads_read_the_array_of_one_thread(tmp_path, threads):
    rng = np.random.default_rng(5)
    X = rng.standard_normal((200003, 3)) * 10.0 ** rng.integers(-30, 30, (200003, 3))
    path = tmp_path / "table.txt"
    fixedtext.savetxt(path, X, "(3ES25.17)", header="three columns")
    one = fixedtext.loadtxt(path, "(3ES25.17)", skiprows=1)
    assert np.array_equal(one, X)
    assert np.array_equal(fixedtext.loadtxt(path, "(3ES25.17)", skiprows=1, threads=threads), one)
    part = fixedtext.loadtxt(path, "(3ES25.17)", skiprows=5, max_rows=150000, threads=threads)
    assert np.array_equal(part, X[4:150004])


@pytest.mark.parametrize("threads", [1, 4])
def test_a_field_refused_late_in_a_big_file_names_its_record(threads):
    records = [f"{k:6d}{k * 0.5:8.1f}" for k in range(300000)]
    records[123456] = records[123456][:9] + "x" + records[123456][10:]
    records[250000] = "     y"
    with pytest.raises(fixedtext.FormatError) as raised:
        fixedtext.loadtxt(io.StringIO("skipped\n" + "\n".join(records)), "(I6,F8.1)", skiprows=1, threads=threads)
    assert raised.value.message.startswith("Bad value during floating-point read (record 123458, column 7)")
