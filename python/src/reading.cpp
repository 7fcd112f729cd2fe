// SPDX-License-Identifier: MIT
// scan and loadtxt's core. Each data descriptor of one pass of the format (from its start to the
// first reversion) is one value: I, B, O and Z an integer, L a logical, A a text, the others a
// real; loadtxt reads one statement a row straight into the array's buffer.
#include "reading.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "failure.hpp"
#include "fixedtext/detail/format_control.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/target.hpp"
#include "notation/format_cache.hpp"
#include "notation/format_notation.hpp"
#include "reading/input_statement.hpp"
#include "reading/text_records.hpp"

namespace py = pybind11;

namespace fixedtext::python {
namespace {

// What one data descriptor of the pass reads.
enum class value_kind : char { integer = 'i', real = 'f', logical = 'b', text = 'U' };

value_kind kind_of(detail::descriptor_kind kind) {
    switch (kind) {
        case detail::descriptor_kind::integer:
        case detail::descriptor_kind::binary:
        case detail::descriptor_kind::octal:
        case detail::descriptor_kind::hexadecimal: return value_kind::integer;
        case detail::descriptor_kind::logical: return value_kind::logical;
        case detail::descriptor_kind::text: return value_kind::text;
        default: return value_kind::real;
    }
}

// The kinds of one pass of the format; a malformed format gives none (the statement then fails
// with its own report).
std::vector<value_kind> pass_of(std::string_view record_format) {
    std::vector<value_kind> kinds;
    const detail::parse_outcome parsed = detail::parse_record_format(record_format);
    if (!parsed.ok) return kinds;
    detail::format_control control(parsed.format);
    constexpr std::size_t most = 1 << 16;
    while (kinds.size() < most) {
        const detail::control_step step = control.next(true);
        if (step.outcome == detail::control_outcome::descriptor) {
            kinds.push_back(kind_of(step.node->kind));
        } else if (step.outcome != detail::control_outcome::control) {
            break;
        }
    }
    return kinds;
}

using detail::text_records;

// Python's traceback says where the call was: the reports carry no locus line of their own.
const source_location& python_locus(const char*) {
    static const source_location nowhere = source_location::current("", "", 0);
    return nowhere;
}

// One statement over text, its values by the pass's kinds.
py::tuple scan(const py::bytes& text, const std::string& record_format) {
    const std::vector<value_kind> kinds = pass_of(record_format);
    std::vector<std::int64_t> integers(kinds.size());
    std::vector<double> reals(kinds.size());
    std::deque<bool> logicals(kinds.size());
    std::vector<std::string> texts(kinds.size());
    std::vector<std::uint8_t> logical_bytes(kinds.size());
    std::vector<target> targets;
    targets.reserve(kinds.size());
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        switch (kinds[k]) {
            case value_kind::integer: targets.push_back(target_of(integers[k])); break;
            case value_kind::real: targets.push_back(target_of(reals[k])); break;
            case value_kind::logical:
                targets.push_back(target{item_kind::logical, 1, false, &logical_bytes[k], 1});
                break;
            case value_kind::text: targets.push_back(target_of(texts[k])); break;
        }
    }
    const std::string_view bytes = text;
    std::optional<carried_failure> failed;
    {
        py::gil_scoped_release unlocked;
        failed = carried([&] {
            const detail::interface_scope throwing(failure_mode::throw_exception);
            format_cache formats;
            text_records records(bytes);
            detail::read_statement(records, formats, record_format, python_locus("scan"), targets,
                                   detail::at_first_record::end_of_file);
        });
    }
    if (failed) raise(*failed);
    py::tuple values(kinds.size());
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        switch (kinds[k]) {
            case value_kind::integer: values[k] = py::int_(integers[k]); break;
            case value_kind::real: values[k] = py::float_(reals[k]); break;
            case value_kind::logical: values[k] = py::bool_(logical_bytes[k] != 0); break;
            case value_kind::text: values[k] = py::str(texts[k]); break;
        }
    }
    return values;
}

// The field layout load_records reads into: for each value of the pass, its offset in a row and
// its numpy kind and size.
struct field_place {
    std::ptrdiff_t offset;
    char kind;  // 'f', 'i', 'u', 'b', 'S' or 'U'
    std::size_t size;
};

// A text read by A into a bytes field: its first size bytes, NULs after it.
void put_bytes(char* at, std::size_t size, const std::string& text) {
    const std::size_t length = std::min(size, text.size());
    std::memcpy(at, text.data(), length);
    std::memset(at + length, 0, size - length);
}

// A text read by A (UTF-8) into a str field of size / 4 code points; a byte that begins no
// sequence, or a sequence cut short, is U+FFFD.
void put_code_points(char* at, std::size_t size, const std::string& text) {
    std::size_t put = 0;
    const auto unit = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    for (std::size_t k = 0; k < text.size() && put + 4 <= size;) {
        const unsigned char first = unit(k);
        std::uint32_t code = 0xFFFD;
        std::size_t length = 1;
        if (first < 0x80) {
            code = first;
        } else if (first >= 0xC2 && first <= 0xF4) {
            length = first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
            code = first & (0x3Fu >> (length - 1));
            for (std::size_t n = 1; n < length; ++n) {
                if (k + n >= text.size() || (unit(k + n) & 0xC0) != 0x80) {
                    code = 0xFFFD;
                    length = n;
                    break;
                }
                code = (code << 6) | (unit(k + n) & 0x3Fu);
            }
        }
        std::memcpy(at + put, &code, 4);
        put += 4;
        k += length;
    }
    std::memset(at + put, 0, size - put);
}

// Reads one statement a row into rows of row_size bytes at data, skipping `skip` records first,
// at most `limit` rows; gives back the rows read and the exception of a failing statement or None.
py::tuple load_records(const py::bytes& text, const std::string& record_format, py::array array,
                       const std::vector<field_place>& places, std::size_t skip, std::size_t limit) {
    const std::string_view bytes = text;
    if (!(array.flags() & py::array::c_style) || !array.writeable()) {
        throw py::value_error("fixedtext: load_records needs a writable C-contiguous array");
    }
    char* data = static_cast<char*>(array.mutable_data());
    const auto row_size = static_cast<std::ptrdiff_t>(array.ndim() == 0 ? 0 : array.strides(0));
    const std::size_t capacity = array.ndim() == 0 ? 0 : static_cast<std::size_t>(array.shape(0));
    std::vector<target> targets(places.size());
    std::vector<std::string> texts(places.size());
    std::size_t rows = 0;
    std::optional<carried_failure> failed;
    {
        py::gil_scoped_release unlocked;
        failed = carried([&] {
            const detail::interface_scope throwing(failure_mode::throw_exception);
            format_cache formats;
            text_records records(bytes);
            std::string_view skipped;
            for (std::size_t k = 0; k < skip && records.next_record(skipped); ++k) {}
            while (rows < std::min(limit, capacity)) {
                char* row = data + row_size * static_cast<std::ptrdiff_t>(rows);
                for (std::size_t k = 0; k < places.size(); ++k) {
                    const field_place& p = places[k];
                    if (p.kind == 'S' || p.kind == 'U') {
                        targets[k] = target_of(texts[k]);
                        continue;
                    }
                    const item_kind kind = p.kind == 'f'   ? (p.size == 4 ? item_kind::real : item_kind::double_real)
                                           : p.kind == 'b' ? item_kind::logical
                                                           : item_kind::integer;
                    targets[k] = target{kind, static_cast<std::uint8_t>(p.size), p.kind == 'i', row + p.offset, 1};
                }
                if (!detail::read_statement(records, formats, record_format, python_locus("loadtxt"), targets,
                                            detail::at_first_record::return_false)) {
                    break;
                }
                for (std::size_t k = 0; k < places.size(); ++k) {
                    const field_place& p = places[k];
                    if (p.kind == 'S') put_bytes(row + p.offset, p.size, texts[k]);
                    if (p.kind == 'U') put_code_points(row + p.offset, p.size, texts[k]);
                }
                ++rows;
            }
        });
    }
    return py::make_tuple(rows, failed ? exception_of(*failed) : py::object(py::none()));
}

}  // namespace

void add_reading(py::module_& module) {
    module.def("scan", &scan, py::arg("text"), py::arg("record_format"));
    module.def(
        "pass_kinds",
        [](const std::string& record_format) {
            std::string kinds;
            for (const value_kind kind : pass_of(record_format)) kinds.push_back(static_cast<char>(kind));
            return kinds;
        },
        py::arg("record_format"));
    module.def(
        "record_count",
        [](const py::bytes& text) {
            text_records records{std::string_view(text)};
            return records.records_left();
        },
        py::arg("text"));
    py::class_<field_place>(module, "field_place")
        .def(py::init([](std::ptrdiff_t offset, const std::string& kind, std::size_t size) {
            return field_place{offset, kind.at(0), size};
        }));
    module.def("load_records", &load_records, py::arg("text"), py::arg("record_format"), py::arg("array"),
               py::arg("places"), py::arg("skip"), py::arg("limit"));
}

}  // namespace fixedtext::python
