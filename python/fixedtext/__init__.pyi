# SPDX-License-Identifier: MIT
import os
from typing import IO, Any, Union

import numpy as np
import numpy.typing as npt

__version__: str

class FormatError(ValueError):
    message: str
    status: int
    code: int
    report: str
    def __init__(self, message: str, status: int = ..., code: int = ..., report: str = ...) -> None: ...

def format(record_format: str, *values: Any) -> str: ...
def savetxt(
    fname: Union[str, bytes, os.PathLike[str], IO[str], IO[bytes]],
    X: npt.ArrayLike,
    fmt: str,
    header: str = ...,
    footer: str = ...,
    comments: str = ...,
    encoding: str = ...,
    threads: int = ...,
) -> None: ...
def scan(text: Union[str, bytes], fmt: str) -> tuple[Any, ...]: ...
def loadtxt(
    fname: Union[str, bytes, os.PathLike[str], IO[str], IO[bytes]],
    fmt: str,
    dtype: npt.DTypeLike = ...,
    skiprows: int = ...,
    max_rows: Union[int, None] = ...,
    threads: int = ...,
) -> np.ndarray[Any, Any]: ...
