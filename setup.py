# SPDX-License-Identifier: MIT
"""Builds the extension module fixedtext._fixedtext with CMake (the project's own build) and puts
it beside the package's Python files; everything else is in pyproject.toml."""
import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


class cmake_build_ext(build_ext):
    def build_extension(self, extension):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
            "-DFIXEDTEXT_BUILD_PROGRAMS=OFF", "-DFIXEDTEXT_BUILD_TESTS=OFF", "-DFIXEDTEXT_BUILD_BENCHMARKS=OFF",
            "-DFIXEDTEXT_INSTALL=OFF", "-DFIXEDTEXT_BUILD_PYTHON=ON", f"-DFIXEDTEXT_PYTHON={sys.executable}",
        ]
        subprocess.run(configure, check=True)
        jobs = str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build), "--target", "_fixedtext", "-j", jobs], check=True)
        built = next((build / "python" / "fixedtext").glob("_fixedtext*" + (".pyd" if os.name == "nt" else ".so")))
        target = pathlib.Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(ext_modules=[Extension("fixedtext._fixedtext", sources=[])], cmdclass={"build_ext": cmake_build_ext})
