# SPDX-License-Identifier: MIT
# The examples of docs/python.md, run in a folder of their own.
import doctest
import pathlib

PAGE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "python.md"


def test_the_python_page_runs_as_shown(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    failures, tried = doctest.testfile(str(PAGE), module_relative=False, verbose=False, report=True)
    assert tried >= 8
    assert failures == 0
