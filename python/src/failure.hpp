// SPDX-License-Identifier: MIT
// A statement's failure carried out of the released GIL and raised as the Python exception people
// already catch: MemoryError for storage that could not be had, the package's FormatError (a
// ValueError) for every other failure.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include <pybind11/pybind11.h>

#include "fixedtext/failure_mode.hpp"

namespace fixedtext::python {

namespace py = pybind11;

struct carried_failure {
    std::int32_t code;
    int status;
    std::string message;
    std::string report;
};

// Storage that could not be had on a thread of the module's own, where an exception must not
// escape: raised as MemoryError.
inline carried_failure storage_failure() { return carried_failure{0, 1, "Memory allocation failed", ""}; }

// Runs work (without the GIL) and gives back its failure, if it failed.
template <typename Work>
std::optional<carried_failure> carried(Work&& work) {
    try {
        work();
    } catch (const fixedtext::failure& failure) {
        return carried_failure{failure.code(), failure.status(), failure.message(), failure.what()};
    } catch (const std::bad_alloc&) {
        return storage_failure();
    }
    return std::nullopt;
}

// With the GIL held.
inline py::object exception_of(const carried_failure& failure) {
    if (failure.status == 1) return py::reinterpret_borrow<py::object>(PyExc_MemoryError)(failure.message);
    const py::object error_class = py::module_::import("fixedtext").attr("FormatError");
    return error_class(failure.message, failure.status, failure.code, failure.report);
}

[[noreturn]] inline void raise(const carried_failure& failure) {
    const py::object error = exception_of(failure);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

}  // namespace fixedtext::python
