// SPDX-License-Identifier: MIT
// The compact route of F editing for doubles: the common shapes Fw.d (w up to 40, d up to 9) under
// k = 0 and no SP, each by an editor of its own with w and d built in, picked from a table made at
// compile time. edit_real calls the editor straight away; the tests hold the route alone against
// the exact route.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "editing/real/real_field_editors.hpp"
#include "fixedtext/edit_settings.hpp"

namespace fixedtext::detail {

using fixed_double_editor = real_field_editor<double>;

inline constexpr std::int32_t compact_fixed_widest = 40;
inline constexpr std::int32_t compact_fixed_most_decimals = 9;
inline constexpr std::uint32_t compact_fixed_decimal_counts = compact_fixed_most_decimals + 1;
inline constexpr std::uint32_t compact_fixed_shapes = compact_fixed_widest * compact_fixed_decimal_counts;

// The table index of Fw.d, compact_fixed_shapes outside the route's shapes.
constexpr std::uint32_t compact_fixed_shape(std::int32_t w, std::int32_t d) {
    const auto width_index = static_cast<std::uint32_t>(w - 1);
    const auto decimals = static_cast<std::uint32_t>(d);
    return width_index < compact_fixed_widest && decimals < compact_fixed_decimal_counts
               ? width_index * compact_fixed_decimal_counts + decimals
               : compact_fixed_shapes;
}

#ifdef __SIZEOF_INT128__
extern const std::array<fixed_double_editor, compact_fixed_shapes> compact_fixed_editors;
#endif

// The editor of Fw.d under these settings; null outside the route's shapes and settings, and on
// targets without 128-bit arithmetic.
inline fixed_double_editor compact_fixed_editor_for(std::int32_t w, std::int32_t d, const edit_settings& settings) {
#ifdef __SIZEOF_INT128__
    const std::uint32_t shape = compact_fixed_shape(w, d);
    if (shape >= compact_fixed_shapes || settings.scale != 0 || settings.sign != sign_mode::suppress) return nullptr;
    return compact_fixed_editors[shape];
#else
    (void)w, (void)d, (void)settings;
    return nullptr;
#endif
}

// The compact route alone: the field, or `declined` with nothing written when the shape, the
// settings or the value lie outside it.
std::size_t edit_fixed_compactly(char* out, double value, std::int32_t w, std::int32_t d,
                                 const edit_settings& settings);

}  // namespace fixedtext::detail
