// SPDX-License-Identifier: MIT
// loadtxt's way through the usual table: a flat format (a plain list of data descriptors, one
// record a row) whose fields are reals read into float or double fields and decimal integers
// into integer fields. Each field is read by the very reader a statement uses, under the settings
// a flat format leaves at their defaults, straight from the record into the row; a record that a
// field refuses goes to the statement, whose failure reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fixedtext/detail/item_descriptors.hpp"
#include "notation/flat_input.hpp"
#include "notation/format_notation.hpp"
#include "reading/decimal_to_real.hpp"
#include "reading/field_reading.hpp"
#include "reading/real_value.hpp"

namespace fixedtext::python {

// Where the value of one data descriptor of the pass lies in a row, and its numpy kind and size.
struct field_place {
    std::ptrdiff_t offset;
    char kind;  // 'f', 'i', 'u', 'b', 'S' or 'U'
    std::size_t size;
};

// The statement's target kind of a numeric place.
inline item_kind target_kind_of(const field_place& place) {
    if (place.kind == 'f') return place.size == 4 ? item_kind::real : item_kind::double_real;
    return place.kind == 'b' ? item_kind::logical : item_kind::integer;
}

class flat_rows {
public:
    // The fields of a parse over places, or none when the format is not flat or a place is not a
    // real or decimal integer that its descriptor reads.
    static std::optional<flat_rows> of(const detail::parse_outcome& parsed, std::span<const field_place> places) {
        if (!parsed.ok) return std::nullopt;
        const detail::flat_input flat = detail::flat_input_of(parsed.format);
        if (!flat.flat() || places.size() > flat.fields) return std::nullopt;
        flat_rows rows;
        for (std::size_t k = 0; k < places.size(); ++k) {
            const detail::format_node& node = parsed.format.nodes[flat.node_of[k]];
            const field_place& place = places[k];
            if (place.kind != 'f' && place.kind != 'i' && place.kind != 'u') return std::nullopt;
            const item_kind kind = target_kind_of(place);
            const bool bit_pattern = node.kind == detail::descriptor_kind::binary ||
                                     node.kind == detail::descriptor_kind::octal ||
                                     node.kind == detail::descriptor_kind::hexadecimal;
            if (!detail::suits(node.kind, kind) || bit_pattern) return std::nullopt;
            rows.fields_.push_back(field{
                static_cast<std::size_t>(node.width), place.offset,
                detail::real_reading{.fraction_digits = node.digits, .scale = 0, .decimal_symbol = '.', .blanks = {}},
                kind, static_cast<std::uint8_t>(place.size), place.kind == 'i'});
        }
        return rows;
    }

    // Reads record into row; false when a field refuses it, the row then partly written.
    bool read(std::string_view record, char* row) {
        std::size_t column = 0;
        for (const field& f : fields_) {
            const std::string_view chars = field_at(record, column, f.width);
            column += f.width;
            char* at = row + f.offset;
            detail::field_status status;
            if (f.kind == item_kind::double_real) {
                status = read_real<double>(chars, f, at);
            } else if (f.kind == item_kind::real) {
                status = read_real<float>(chars, f, at);
            } else {
                status = detail::read_integer_value(chars, {}, at, f.size, f.is_signed);
            }
            if (status != detail::field_status::ok) [[unlikely]]
                return false;
        }
        return true;
    }

private:
    struct field {
        std::size_t width;
        std::ptrdiff_t offset;
        detail::real_reading reading;
        item_kind kind;
        std::uint8_t size;
        bool is_signed;
    };

    // A field of a structured row may lie at any offset: the value is copied in.
    template <class Real>
    detail::field_status read_real(std::string_view chars, const field& f, char* at) {
        Real value;
        const detail::field_status status =
            detail::read_real_value(chars, f.reading, detail::read_rounding::nearest_even, digits_, value);
        if (status == detail::field_status::ok) std::memcpy(at, &value, sizeof value);
        return status;
    }

    // The w characters from column on; those beyond the record's end read as blanks.
    std::string_view field_at(std::string_view record, std::size_t column, std::size_t w) {
        if (column < record.size() && w <= record.size() - column) [[likely]]
            return record.substr(column, w);
        padded_.assign(w, ' ');
        if (column < record.size()) padded_.replace(0, record.size() - column, record.substr(column));
        return padded_;
    }

    std::vector<field> fields_;
    std::string padded_;
    detail::digit_room digits_;
};

}  // namespace fixedtext::python
