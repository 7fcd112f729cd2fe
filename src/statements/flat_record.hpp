// SPDX-License-Identifier: MIT
// A record format that is a plain list of real fields, "(3F12.6)" or "(F8.2,2ES16.6)": no control
// descriptor, no group, each field of a width of its own. Its records are the fields side by side,
// so a statement of reals edits them from the editors picked at the parse, without format
// control.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "editing/real/fixed_routes.hpp"
#include "editing/real/real_field_editors.hpp"
#include "fixedtext/field_editing.hpp"
#include "notation/format_notation.hpp"

namespace fixedtext::detail {

inline constexpr std::size_t flat_field_limit = 16;
// Longer records take the general path, whose columns need no bound.
inline constexpr std::uint32_t flat_length_limit = 65536;

struct flat_field {
    fixed_editor edit = nullptr;  // F of a single; null: edit_fixed with width and decimals
    std::int32_t width = 0;
    std::int32_t decimals = 0;
    // Any other real field, with the editors edit_real would pick for its shape: the forms other
    // than F for singles, every form for doubles.
    real_descriptor descriptor{};
    real_field_editor<float> single_edit = nullptr;  // null: F, edited through edit above
    real_field_editor<double> double_edit = nullptr;
};

struct flat_record {
    std::uint32_t fields = 0;  // 0: the format is not flat
    // columns[k]: where field k starts, and the length of a record of k fields.
    std::array<std::uint32_t, flat_field_limit + 1> columns{};
    std::array<flat_field, flat_field_limit> field{};

    bool flat() const { return fields != 0; }
};

// The flat form of a successful parse; fields == 0 when the format is not a plain list of at most
// flat_field_limit real fields of a width of their own.
flat_record flat_record_of(const parsed_format& format);

inline constexpr edit_settings flat_settings{};

// Edits the field f at at, where it starts; the next field starts at at + f.width.
inline void edit_flat_field(const flat_field& f, char* at, float value) {
    if (f.edit != nullptr) [[likely]] {
        f.edit(at, value);
    } else if (f.single_edit != nullptr) {
        f.single_edit(at, value, f.descriptor, flat_settings, general_real_route<float>);
    } else {
        edit_fixed(at, value, f.width, f.decimals);
    }
}
inline void edit_flat_field(const flat_field& f, char* at, double value) {
    f.double_edit(at, value, f.descriptor, flat_settings, general_real_route<double>);
}

}  // namespace fixedtext::detail
