// SPDX-License-Identifier: MIT
// The rows of a numpy array as items, read straight from its buffer: a row is an element of a 1-D
// array or a row of a 2-D one; a structured element gives its fields (a sub-array field each of
// its elements). Nothing here touches a Python object once the columns are laid out, so rows
// may be read with the GIL released, from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "fixedtext/item.hpp"

namespace fixedtext::python {

namespace py = pybind11;

// One field of a row: where it lies from the row's start, and how to read it.
struct column {
    std::ptrdiff_t offset;
    char kind;  // numpy's kind: 'f', 'i', 'u', 'b', 'S' or 'U'
    std::size_t size;
    std::size_t text_slot;  // 'U' only: its scratch string
};

class array_columns {
public:
    // For savetxt: a 0-D array is one row, a 1-D array one row an element, a 2-D array its rows.
    static array_columns of_rows(const py::array& array) {
        array_columns laid;
        const auto ndim = array.ndim();
        if (ndim > 2) throw py::value_error("fixedtext.savetxt: the array must be 1-D or 2-D");
        laid.base_ = static_cast<const char*>(array.data());
        laid.rows_ = ndim == 0 ? 1 : static_cast<std::size_t>(array.shape(0));
        laid.row_stride_ = ndim == 0 ? 0 : array.strides(0);
        const std::size_t per_row = ndim == 2 ? static_cast<std::size_t>(array.shape(1)) : 1;
        for (std::size_t j = 0; j < per_row; ++j) {
            laid.add_fields(array.dtype(), ndim == 2 ? array.strides(1) * static_cast<std::ptrdiff_t>(j) : 0);
        }
        return laid;
    }

    // For format: every element of a C-contiguous array, in order.
    static array_columns of_elements(const py::array& contiguous) {
        array_columns laid;
        laid.base_ = static_cast<const char*>(contiguous.data());
        laid.rows_ = static_cast<std::size_t>(contiguous.size());
        laid.row_stride_ = static_cast<std::ptrdiff_t>(contiguous.itemsize());
        laid.add_fields(contiguous.dtype(), 0);
        return laid;
    }

    std::size_t rows() const noexcept { return rows_; }
    std::size_t per_row() const noexcept { return columns_.size(); }
    // Every field a float or a double.
    bool all_reals() const noexcept {
        for (const column& c : columns_) {
            if (c.kind != 'f') return false;
        }
        return true;
    }

    // The items of row r; texts of 'U' fields are decoded into scratch, which must outlive them.
    void row_items(std::size_t r, std::vector<item>& row, std::vector<std::string>& scratch) const {
        const char* at = base_ + row_stride_ * static_cast<std::ptrdiff_t>(r);
        row.clear();
        scratch.resize(text_slots_);
        for (const column& c : columns_) row.push_back(read(c, at + c.offset, scratch));
    }

private:
    void add_fields(const py::dtype& type, std::ptrdiff_t offset) {
        if (type.has_fields()) {
            const py::dict fields = type.attr("fields");
            for (const py::handle name : type.attr("names")) {
                const py::tuple field = fields[name];
                add_fields(field[0].cast<py::dtype>(), offset + field[1].cast<std::ptrdiff_t>());
            }
            return;
        }
        const py::object subarray = type.attr("subdtype");
        if (!subarray.is_none()) {
            const py::dtype element = subarray.cast<py::tuple>()[0].cast<py::dtype>();
            const std::ptrdiff_t step = element.itemsize();
            for (std::ptrdiff_t at = 0; at < type.itemsize(); at += step) add_fields(element, offset + at);
            return;
        }
        const char kind = type.kind();
        const auto size = static_cast<std::size_t>(type.itemsize());
        const char order = type.attr("byteorder").cast<std::string>().front();
        if (order != '=' && order != '|') {
            throw py::value_error(
                "fixedtext: the array's byte order is not the machine's; use astype(dtype.newbyteorder('='))");
        }
        const bool known = (kind == 'f' && (size == 4 || size == 8)) ||
                           ((kind == 'i' || kind == 'u') && (size == 1 || size == 2 || size == 4 || size == 8)) ||
                           kind == 'b' || kind == 'S' || kind == 'U';
        if (!known) {
            throw py::type_error("fixedtext: numpy dtype " +
                                 py::str(static_cast<const py::handle&>(type)).cast<std::string>() +
                                 " cannot be edited (numbers, bool, bytes and str are)");
        }
        columns_.push_back({offset, kind, size, kind == 'U' ? text_slots_++ : 0});
    }

    template <typename T>
    static T load(const char* at) {
        T value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }

    template <typename Signed, typename Unsigned>
    static item integer(char kind, const char* at) {
        if (kind == 'i') return item(load<Signed>(at));
        return item(load<Unsigned>(at));
    }

    static item read(const column& c, const char* at, std::vector<std::string>& scratch) {
        switch (c.kind) {
            case 'f': return c.size == 4 ? item(load<float>(at)) : item(load<double>(at));
            case 'b': return item(load<std::uint8_t>(at) != 0);
            case 'S': {
                std::size_t length = c.size;
                while (length > 0 && at[length - 1] == '\0') --length;
                return item(std::string_view(at, length));
            }
            case 'U': return item(std::string_view(utf8_of(at, c.size, scratch[c.text_slot])));
            default: break;
        }
        switch (c.size) {
            case 1: return integer<std::int8_t, std::uint8_t>(c.kind, at);
            case 2: return integer<std::int16_t, std::uint16_t>(c.kind, at);
            case 4: return integer<std::int32_t, std::uint32_t>(c.kind, at);
            default: return integer<std::int64_t, std::uint64_t>(c.kind, at);
        }
    }

    // numpy's str is UCS-4, padded with NULs at the end; a code point that is no character
    // (a surrogate or above U+10FFFF) becomes U+FFFD.
    static const std::string& utf8_of(const char* at, std::size_t size, std::string& out) {
        std::size_t count = size / 4;
        while (count > 0 && load<std::uint32_t>(at + 4 * (count - 1)) == 0) --count;
        out.clear();
        for (std::size_t k = 0; k < count; ++k) {
            std::uint32_t code = load<std::uint32_t>(at + 4 * k);
            if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
            if (code < 0x80) {
                out.push_back(static_cast<char>(code));
            } else if (code < 0x800) {
                out.push_back(static_cast<char>(0xC0 | (code >> 6)));
                out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            } else if (code < 0x10000) {
                out.push_back(static_cast<char>(0xE0 | (code >> 12)));
                out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            } else {
                out.push_back(static_cast<char>(0xF0 | (code >> 18)));
                out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            }
        }
        return out;
    }

    const char* base_ = nullptr;
    std::size_t rows_ = 0;
    std::ptrdiff_t row_stride_ = 0;
    std::vector<column> columns_;
    std::size_t text_slots_ = 0;
};

}  // namespace fixedtext::python
