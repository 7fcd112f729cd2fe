# SPDX-License-Identifier: MIT
# The Python examples of docs/python.md and of the README, each page run in a folder of its own.
import doctest
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.mark.parametrize("page,examples", [("docs/python.md", 12), ("README.md", 3)])
def test_the_page_runs_as_shown(tmp_path, monkeypatch, page, examples):
    monkeypatch.chdir(tmp_path)
    failures, tried = doctest.testfile(str(ROOT / page), module_relative=False, verbose=False, report=True)
    assert tried >= examples
    assert failures == 0
