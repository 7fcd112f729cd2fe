// SPDX-License-Identifier: MIT
// scan and loadtxt's core. Each data descriptor of one pass of the format (from its start to the
// first reversion) is one value: I, B, O and Z an integer, L a logical, A a text, the others a
// real; loadtxt reads one statement a row straight into the array's buffer.
#include "reading.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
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
#include "flat_rows.hpp"
#include "notation/format_cache.hpp"
#include "notation/format_notation.hpp"
#include "on_threads.hpp"
#include "reading/input_statement.hpp"
#include "reading/text_records.hpp"
#include "whole_file.hpp"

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

// The statements of reading(records, formats) over the records of text, numbered on from
// records_before, in the throwing failure mode; gives back the failure that ended them, if one did.
template <typename Reading>
std::optional<carried_failure> read_text(std::string_view text, std::int64_t records_before, Reading&& reading) {
    return carried([&] {
        const detail::interface_scope throwing(failure_mode::throw_exception);
        format_cache formats;
        text_records records(text);
        records.record_number = records_before;
        reading(records, formats);
    });
}

// One statement over text, its values by the pass's kinds.
py::tuple scan(const py::bytes& text, const std::string& record_format) {
    const std::vector<value_kind> kinds = pass_of(record_format);
    std::vector<std::int64_t> integers(kinds.size());
    std::vector<double> reals(kinds.size());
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
    std::optional<carried_failure> failed;
    {
        py::gil_scoped_release unlocked;
        failed = read_text(std::string_view(text), 0, [&](text_records& records, format_cache& formats) {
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

// One row read by a statement into row: numbers straight into their fields, texts through
// strings copied in afterwards.
class statement_row {
public:
    explicit statement_row(const std::vector<field_place>& places)
        : places_(places), targets_(places.size()), texts_(places.size()) {}

    bool read(text_records& records, format_cache& formats, std::string_view record_format, char* row) {
        for (std::size_t k = 0; k < places_.size(); ++k) {
            const field_place& p = places_[k];
            if (p.kind == 'S' || p.kind == 'U') {
                targets_[k] = target_of(texts_[k]);
            } else {
                targets_[k] =
                    target{target_kind_of(p), static_cast<std::uint8_t>(p.size), p.kind == 'i', row + p.offset, 1};
            }
        }
        if (!detail::read_statement(records, formats, record_format, python_locus("loadtxt"), targets_,
                                    detail::at_first_record::return_false)) {
            return false;
        }
        for (std::size_t k = 0; k < places_.size(); ++k) {
            const field_place& p = places_[k];
            if (p.kind == 'S') put_bytes(row + p.offset, p.size, texts_[k]);
            if (p.kind == 'U') put_code_points(row + p.offset, p.size, texts_[k]);
        }
        return true;
    }

private:
    const std::vector<field_place>& places_;
    std::vector<target> targets_;
    std::vector<std::string> texts_;
};

// Rows of one part of the text read into consecutive rows of an array.
struct loaded_part {
    std::string_view text;
    std::int64_t records_before = 0;  // of the whole text, skipped ones included
    std::size_t first_row = 0;
    std::size_t most = 0;
    std::size_t rows = 0;
    std::optional<carried_failure> failure;
};

// Parts of about equal size, each ending after a LF (the last at the text's end), at most count.
std::vector<std::string_view> parts_of(std::string_view text, unsigned count) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    for (unsigned t = 1; t <= count && begin < text.size(); ++t) {
        std::size_t end = text.size();
        if (t < count) {
            const std::size_t lf = text.find('\n', std::max(begin, text.size() / count * t));
            if (lf != std::string_view::npos) end = lf + 1;
        }
        parts.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return parts;
}

// A part for each 64 KiB of text, at most threads.
unsigned parts_for(std::size_t bytes, std::size_t threads) {
    return static_cast<unsigned>(std::clamp<std::size_t>(std::min(threads, bytes >> 16), 1, 256));
}

// Reads one statement a row into the rows of an array of layout, skipping `skip` records first, at
// most `limit` rows; gives back the array of the rows read and the exception of a failing
// statement or None. The text is any buffer of bytes. A flat format (one record a row) is read on
// up to `threads` threads, each over a part of the records; the rows and the failure are those of
// one thread.
py::tuple load_records(const py::buffer& text, const std::string& record_format, const py::dtype& layout,
                       const std::vector<field_place>& places, std::size_t skip, std::size_t limit,
                       std::size_t threads) {
    const py::buffer_info bytes = text.request();
    const std::string_view all(static_cast<const char*>(bytes.ptr),
                               static_cast<std::size_t>(bytes.size) * static_cast<std::size_t>(bytes.itemsize));
    const std::optional<flat_rows> flat = flat_rows::of(detail::parse_record_format(record_format), places);
    std::vector<loaded_part> parts;
    {
        py::gil_scoped_release unlocked;
        text_records skipping(all);
        std::string_view record;
        for (std::size_t k = 0; k < skip && skipping.next_record(record); ++k) {}
        const std::string_view rest = all.substr(skipping.consumed());
        for (const std::string_view part : parts_of(rest, flat ? parts_for(rest.size(), threads) : 1)) {
            loaded_part loaded;
            loaded.text = part;
            parts.push_back(loaded);
        }
        on_threads(static_cast<unsigned>(parts.size()),
                   [&](unsigned t) { parts[t].most = text_records(parts[t].text).records_left(); });
        std::size_t before = 0;
        for (loaded_part& part : parts) {
            part.records_before = skipping.record_number + static_cast<std::int64_t>(before);
            part.first_row = std::min(before, limit);
            before += part.most;
            part.most = std::min(before, limit) - part.first_row;
        }
    }
    const std::size_t capacity = parts.empty() ? 0 : parts.back().first_row + parts.back().most;
    py::array rows(layout, std::vector<py::ssize_t>{static_cast<py::ssize_t>(capacity)});
    char* data = static_cast<char*>(rows.mutable_data());
    const auto row_size = static_cast<std::ptrdiff_t>(layout.itemsize());
    {
        py::gil_scoped_release unlocked;
        on_threads(static_cast<unsigned>(parts.size()), [&](unsigned t) {
            loaded_part& part = parts[t];
            part.failure = read_text(part.text, part.records_before, [&](text_records& records, format_cache& formats) {
                std::optional<flat_rows> own = flat;
                statement_row statement(places);
                std::string_view record;
                for (; part.rows < part.most; ++part.rows) {
                    char* row = data + row_size * static_cast<std::ptrdiff_t>(part.first_row + part.rows);
                    if (own) [[likely]] {
                        if (!records.next_record(record)) break;
                        if (own->read(record, row)) [[likely]]
                            continue;
                        records.give_back();  // the statement reports what the field refused
                    }
                    if (!statement.read(records, formats, record_format, row)) break;
                }
            });
        });
    }
    std::size_t count = 0;
    py::object error = py::none();
    for (const loaded_part& part : parts) {
        count += part.rows;
        if (part.failure) {
            error = exception_of(*part.failure);
            break;
        }
        if (part.rows < part.most) break;
    }
    return py::make_tuple(rows[py::slice(0, static_cast<py::ssize_t>(count), 1)], error);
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
    module.def("read_whole_file", &read_whole_file, py::arg("fd"), py::arg("threads"));
    py::class_<field_place>(module, "field_place")
        .def(py::init([](std::ptrdiff_t offset, const std::string& kind, std::size_t size) {
            return field_place{offset, kind.at(0), size};
        }));
    module.def("load_records", &load_records, py::arg("text"), py::arg("record_format"), py::arg("layout"),
               py::arg("places"), py::arg("skip"), py::arg("limit"), py::arg("threads") = 1);
}

}  // namespace fixedtext::python
