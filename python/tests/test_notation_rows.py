# SPDX-License-Identifier: MIT
# The notation page's example rows, which the C++ suite runs through fixedtext::format, give the
# same records from Python: the same values, typed as the page types them.
import math
import pathlib
import re

import numpy as np
import pytest

import fixedtext

PAGE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "notation.md"


def typed(token):
    if token.startswith('"'):
        return token[1:-1]
    if token in ("true", "false"):
        return token == "true"
    if token in ("inf", "-inf", "nan"):
        return np.float32(float(token))
    if token.endswith("f"):
        return np.float32(token[:-1])
    if token.endswith("ull"):
        return np.uint64(token[:-3])
    if token.endswith("ll"):
        return np.int64(token[:-2])
    if re.search(r"[.e]", token):
        return float(token)
    return np.int32(token)


def values_of(column):
    if column == "(none)":
        return []
    return [typed(token.strip()) for token in re.findall(r'"[^"]*"|[^,]+', column)]


def page_rows():
    rows, items_at = [], None
    for line in PAGE.read_text(encoding="utf-8").splitlines():
        if line.startswith("format ") and "records" in line:
            items_at = line.index("items")
            continue
        if line.startswith("```"):
            items_at = None
        if items_at is None:
            continue
        records_at = line.index("|", items_at)
        shown = line[records_at + 1 : line.rindex("|")]
        rows.append((line[:items_at].strip(), line[items_at:records_at].strip(), shown.replace("||", "\n")))
    return rows


ROWS = page_rows()


def test_the_page_has_its_rows():
    assert len(ROWS) == 99


@pytest.mark.parametrize("record_format,items,records", ROWS, ids=[f"{f} {i}" for f, i, _ in ROWS])
def test_each_row_gives_the_records_it_shows(record_format, items, records):
    assert fixedtext.format(record_format, *values_of(items)) == records
