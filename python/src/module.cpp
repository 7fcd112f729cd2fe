// SPDX-License-Identifier: MIT
// The extension module fixedtext._fixedtext: Python values and numpy arrays edited into records.
// Arrays are read straight from their buffers, a row's items at a time, with the GIL released;
// every statement runs in the throwing failure mode, so a failure becomes a Python exception and
// never ends the interpreter.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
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

// Rows edited a chunk at a time by `threads` workers, each into buffers of its own, and handed to
// put in row order as memoryviews that live only during the call; while the caller's thread puts
// one chunk the workers edit the next ones. Gives back the exception of the first failing row or
// None; the records of every row before it have been put then, as a single thread puts them.
class rows_writer {
public:
    rows_writer(const array_columns& columns, const detail::flat_record& flat, const std::string& record_format,
                unsigned threads)
        : columns_(columns), flat_(flat), record_format_(record_format) {
        chunks_ = (columns.rows() + chunk_rows - 1) / chunk_rows;
        threads_ = static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(chunks_, 1)));
        slots_.resize(threads_ == 1 ? 1 : std::size_t{2} * threads_);
    }

    py::object write(const py::function& put) {
        if (threads_ == 1) {
            slot& only = slots_[0];
            for (std::size_t c = 0; c < chunks_; ++c) {
                {
                    py::gil_scoped_release unlocked;
                    edit(c, only);
                }
                if (py::object error = hand_over(only, put); !error.is_none()) return error;
            }
            return py::none();
        }
        const workers_stopped stopped{*this};
        for (unsigned t = 0; t < threads_; ++t) workers_.emplace_back([this, t] { work(t); });
        for (std::size_t c = 0; c < chunks_; ++c) {
            slot& s = slots_[c % slots_.size()];
            {
                py::gil_scoped_release unlocked;
                std::unique_lock lock(mutex_);
                edited_.wait(lock, [&] { return s.state == slot_state::edited; });
            }
            if (py::object error = hand_over(s, put); !error.is_none()) return error;
            {
                const std::lock_guard lock(mutex_);
                s.state = slot_state::free;
            }
            freed_.notify_all();
        }
        return py::none();
    }

private:
    // Big enough that a put costs little beside it, small enough to stay in the cache.
    static constexpr std::size_t chunk_rows = std::size_t{1} << 14;

    enum class slot_state : std::uint8_t { free, editing, edited };
    struct slot {
        std::string text;
        std::optional<carried_failure> failure;
        slot_state state = slot_state::free;
    };

    // Stops and joins the workers however write ends.
    struct workers_stopped {
        rows_writer& writer;
        explicit workers_stopped(rows_writer& stopped) : writer(stopped) {}
        workers_stopped(const workers_stopped&) = delete;
        workers_stopped& operator=(const workers_stopped&) = delete;
        ~workers_stopped() {
            {
                const std::lock_guard lock(writer.mutex_);
                writer.stopping_ = true;
            }
            writer.freed_.notify_all();
            py::gil_scoped_release unlocked;
            writer.workers_.clear();
        }
    };

    void edit(std::size_t chunk, slot& s) const {
        const std::size_t first = chunk * chunk_rows;
        s.text.clear();
        try {
            s.failure = format_rows_into(s.text, columns_, flat_, record_format_, first,
                                         std::min(first + chunk_rows, columns_.rows()));
        } catch (const std::bad_alloc&) {
            s.failure = storage_failure();
        }
    }

    // Worker t edits chunks t, t + threads, ..., each into the slot the writer frees for it.
    void work(unsigned t) {
        for (std::size_t c = t; c < chunks_; c += threads_) {
            slot& s = slots_[c % slots_.size()];
            {
                std::unique_lock lock(mutex_);
                freed_.wait(lock, [&] { return stopping_ || s.state == slot_state::free; });
                if (stopping_) return;
                s.state = slot_state::editing;
            }
            edit(c, s);
            {
                const std::lock_guard lock(mutex_);
                s.state = slot_state::edited;
            }
            edited_.notify_one();
            if (s.failure) return;
        }
    }

    // Puts the records of an edited slot; its failure, if it has one, as an exception.
    static py::object hand_over(slot& s, const py::function& put) {
        const py::memoryview records =
            py::memoryview::from_memory(s.text.data(), static_cast<py::ssize_t>(s.text.size()));
        // A view kept by put must not outlive the buffer, which the next chunk reuses.
        try {
            put(records);
        } catch (...) {
            records.attr("release")();
            throw;
        }
        records.attr("release")();
        return s.failure ? exception_of(*s.failure) : py::object(py::none());
    }

    const array_columns& columns_;
    const detail::flat_record& flat_;
    const std::string& record_format_;
    std::size_t chunks_ = 0;
    unsigned threads_ = 1;
    std::vector<slot> slots_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::condition_variable edited_;
    bool stopping_ = false;
    std::vector<std::jthread> workers_;
};

py::object write_rows(const py::array& array, const std::string& record_format, unsigned threads,
                      const py::function& put) {
    const array_columns columns = array_columns::of_rows(array);
    const detail::flat_record flat = flat_rows_of(record_format, columns);
    rows_writer writer(columns, flat, record_format, threads);
    return writer.write(put);
}

}  // namespace
}  // namespace fixedtext::python

PYBIND11_MODULE(_fixedtext, module) {
    using namespace fixedtext::python;
    module.doc() = "The C++ core of the fixedtext package; use the package, not this module.";
    module.def("format", &format, py::arg("record_format"));
    module.def("write_rows", &write_rows, py::arg("array"), py::arg("record_format"), py::arg("threads"),
               py::arg("put"));
    add_reading(module);
}
