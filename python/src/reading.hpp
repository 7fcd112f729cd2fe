// SPDX-License-Identifier: MIT
// Records read back into Python values and numpy arrays: the statements of the library's reader,
// over a text held by the caller, with the GIL released while the records are read.
#pragma once

#include <pybind11/pybind11.h>

namespace fixedtext::python {

// Adds scan and load_records to the module.
void add_reading(pybind11::module_& module);

}  // namespace fixedtext::python
