// SPDX-License-Identifier: MIT
// The extension module fixedtext._fixedtext: Python values and numpy arrays edited into records.
// Arrays are read straight from their buffers, a row's items at a time, with the GIL released;
// every statement runs in the throwing failure mode, so a failure becomes a Python exception and
// never ends the interpreter.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "array_rows.hpp"
#include "channels/private_channels.hpp"
#include "failure.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/record.hpp"
#include "notation/format_notation.hpp"
#include "reading.hpp"
#include "statements/flat_record.hpp"

namespace py = pybind11;

namespace fixedtext::python {
namespace {

// Appends each record with its LF.
void append_record(void* context, const char* data, std::size_t size) {
    auto& text = *static_cast<std::string*>(context);
    text.append(data, size - 1);
    text.push_back('\n');
}

// Items of Python values; the texts they refer to live here as long as the items.
struct gathered_items {
    std::vector<item> items;
    std::deque<std::string> texts;

    void add_text(std::string text) {
        texts.push_back(std::move(text));
        items.emplace_back(std::string_view(texts.back()));
    }
};

void gather(const py::handle& value, gathered_items& out, int depth);

// Every element in C order, each structured element as its fields.
void gather_array(const py::array& array, gathered_items& out) {
    const array_columns columns = array_columns::of_elements(array);
    std::vector<item> row;
    std::vector<std::string> scratch;
    const std::size_t count = columns.rows();
    for (std::size_t r = 0; r < count; ++r) {
        columns.row_items(r, row, scratch);
        for (const item& element : row) {
            if (element.kind == item_kind::text) {
                out.add_text(std::string(element.as_text()));
            } else {
                out.items.push_back(element);
            }
        }
    }
}

void gather(const py::handle& value, gathered_items& out, int depth) {
    if (depth > 64) throw py::value_error("fixedtext.format: values nested more than 64 deep");
    PyObject* object = value.ptr();
    if (PyBool_Check(object)) {
        out.items.emplace_back(object == Py_True);
    } else if (PyLong_Check(object)) {
        int overflow = 0;
        const long long signed_value = PyLong_AsLongLongAndOverflow(object, &overflow);
        if (overflow == 0) {
            if (signed_value == -1 && PyErr_Occurred() != nullptr) throw py::error_already_set();
            out.items.emplace_back(static_cast<std::int64_t>(signed_value));
            return;
        }
        if (overflow > 0) {
            const unsigned long long unsigned_value = PyLong_AsUnsignedLongLong(object);
            if (PyErr_Occurred() == nullptr) {
                out.items.emplace_back(static_cast<std::uint64_t>(unsigned_value));
                return;
            }
            PyErr_Clear();
        }
        PyErr_SetString(PyExc_OverflowError, "fixedtext: an integer beyond 64 bits cannot be edited");
        throw py::error_already_set();
    } else if (PyFloat_Check(object)) {
        out.items.emplace_back(PyFloat_AS_DOUBLE(object));
    } else if (PyUnicode_Check(object)) {
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(object, &size);
        if (utf8 == nullptr) throw py::error_already_set();
        out.add_text(std::string(utf8, static_cast<std::size_t>(size)));
    } else if (PyBytes_Check(object)) {
        out.add_text(std::string(PyBytes_AS_STRING(object), static_cast<std::size_t>(PyBytes_GET_SIZE(object))));
    } else if (py::isinstance<py::array>(value)) {
        gather_array(py::array::ensure(value, py::array::c_style), out);
    } else if (PyObject_HasAttrString(object, "dtype") != 0 && PyObject_HasAttrString(object, "shape") != 0) {
        // A numpy scalar: its own dtype decides the item, as for an array of one element.
        gather_array(py::array::ensure(value, py::array::c_style), out);
    } else if (PySequence_Check(object) != 0 || PyIter_Check(object) != 0) {
        for (const py::handle element : value) gather(element, out, depth + 1);
    } else {
        throw py::type_error(std::string("fixedtext.format: a value of type ") + Py_TYPE(object)->tp_name +
                             " is no number, logical, text or sequence of them");
    }
}

py::str format(const std::string& record_format, const py::args& values) {
    gathered_items gathered;
    for (const py::handle value : values) gather(value, gathered, 0);
    std::string text;
    std::optional<carried_failure> failed;
    {
        py::gil_scoped_release unlocked;
        const detail::interface_scope throwing(failure_mode::throw_exception);
        try {
            const detail::record_sink sink{&append_record, &text};  // must outlive the channel
            detail::sink_channel channel(sink);
            channel.write(statement{channel.unit(), {}, 0, {}}, record_format, std::span<const item>(gathered.items));
        } catch (const fixedtext::failure& failure) {
            failed = carried_failure{failure.code(), failure.status(), failure.message(), failure.what()};
        }
    }
    if (failed) raise(*failed);
    if (!text.empty()) text.pop_back();  // records are separated by LF, none after the last
    return py::str(text);
}

// The flat form of the format when every row of reals is one record of fields side by side
// (as format_record edits such a row in place); fields == 0 when rows need format control.
detail::flat_record flat_rows_of(std::string_view record_format, const array_columns& columns) {
    if (!columns.all_reals()) return {};
    const detail::parse_outcome parsed = detail::parse_record_format(record_format);
    if (!parsed.ok) return {};
    detail::flat_record flat = detail::flat_record_of(parsed.format);
    return columns.per_row() <= flat.fields ? flat : detail::flat_record{};
}

// The records of rows [first, last) of an array, each statement one row, appended to text. Rows
// of a flat format are edited straight into text by the editors a statement would use.
std::optional<carried_failure> format_rows_into(std::string& text, const array_columns& columns,
                                                const detail::flat_record& flat, std::string_view record_format,
                                                std::size_t first, std::size_t last) {
    std::vector<item> row;
    std::vector<std::string> scratch;
    if (flat.flat()) {
        const std::size_t length = flat.columns[columns.per_row()];
        text.reserve(text.size() + (last - first) * (length + 1));
        for (std::size_t r = first; r < last; ++r) {
            columns.row_items(r, row, scratch);
            const std::size_t at = text.size();
            text.resize(at + length + 1);
            char* record = text.data() + at;
            for (std::size_t k = 0; k < row.size(); ++k) {
                if (row[k].kind == item_kind::real) {
                    detail::edit_flat_field(flat.field[k], record + flat.columns[k], row[k].real);
                } else {
                    detail::edit_flat_field(flat.field[k], record + flat.columns[k], row[k].double_real);
                }
            }
            record[length] = '\n';
        }
        return std::nullopt;
    }
    const detail::interface_scope throwing(failure_mode::throw_exception);
    try {
        const detail::record_sink sink{&append_record, &text};  // must outlive the channel
        detail::sink_channel channel(sink);
        for (std::size_t r = first; r < last; ++r) {
            columns.row_items(r, row, scratch);
            channel.write(statement{channel.unit(), {}, 0, {}}, record_format, std::span<const item>(row));
        }
    } catch (const fixedtext::failure& failure) {
        return carried_failure{failure.code(), failure.status(), failure.message(), failure.what()};
    }
    return std::nullopt;
}

// Rows [first, last) as UTF-8 bytes, on `threads` threads whose parts are joined in row order,
// and the exception of the first failing row or None. On a failure the bytes hold the records of
// every row before that one, as a single thread would have made them.
py::tuple format_rows(const py::array& array, const std::string& record_format, std::size_t first, std::size_t last,
                      unsigned threads) {
    const array_columns columns = array_columns::of_rows(array);
    const detail::flat_record flat = flat_rows_of(record_format, columns);
    last = std::min(last, columns.rows());
    first = std::min(first, last);
    const std::size_t count = last - first;
    // A thread for fewer than 1024 rows costs more than it saves.
    threads = std::clamp<unsigned>(threads, 1, static_cast<unsigned>(std::max<std::size_t>(count / 1024, 1)));
    std::vector<std::string> parts(threads);
    std::vector<std::optional<carried_failure>> failures(threads);
    {
        py::gil_scoped_release unlocked;
        const auto part = [&](unsigned t) {
            failures[t] = format_rows_into(parts[t], columns, flat, record_format, first + count * t / threads,
                                           first + count * (t + 1) / threads);
        };
        std::vector<std::thread> workers;
        workers.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) workers.emplace_back(part, t);
        part(0);
        for (std::thread& worker : workers) worker.join();
    }
    std::string text;
    py::object error = py::none();
    for (unsigned t = 0; t < threads; ++t) {
        text += parts[t];
        if (failures[t]) {
            error = exception_of(*failures[t]);
            break;
        }
    }
    return py::make_tuple(py::bytes(text), error);
}

}  // namespace
}  // namespace fixedtext::python

PYBIND11_MODULE(_fixedtext, module) {
    using namespace fixedtext::python;
    module.doc() = "The C++ core of the fixedtext package; use the package, not this module.";
    module.def("format", &format, py::arg("record_format"));
    module.def("format_rows", &format_rows, py::arg("array"), py::arg("record_format"), py::arg("first"),
               py::arg("last"), py::arg("threads") = 1);
    add_reading(module);
}
