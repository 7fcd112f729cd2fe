// SPDX-License-Identifier: MIT
// The routes of F editing and the rule they share. Each route takes some of the finite values and
// fields and must give exactly the field that the exact route gives; the tests hold the faster
// ones against the exact route and their pieces against plain loops.
#pragma once

#include <cstdint>

namespace fixedtext::detail {

// The width rule of a finite field Fw.d: the sign, `before` places before the point, the point and
// d decimals must fit in w, and a "0" before the point is written only when there is no place
// before the point and a blank can make way for it.

// Places before the point that a field has room for, with the sign and d decimals; may be negative.
constexpr std::int64_t room_before_point(std::int32_t w, std::int32_t d, bool negative) {
    return std::int64_t{w} - d - 1 - (negative ? 1 : 0);
}

// Blanks left over once the field holds its `before` places; negative when the value does not fit
// and the field is asterisks.
constexpr std::int64_t spare_places(std::int64_t before, std::int32_t w, std::int32_t d, bool negative) {
    return room_before_point(w, d, negative) - before;
}

constexpr bool zero_before_point(std::int64_t before, std::int64_t spare) { return before == 0 && spare > 0; }

enum class fixed_route : std::uint8_t {
    compact,  // widths 9 to 25, 1 to 7 decimals, 2^-40 <= magnitude < 2^23, rounded below 10^8
    bits_64,  // at most 11 decimals, magnitude below 2^64
    exact,    // every finite value and field: through 23 significant digits
};

// The editor of Fw.d for every float, with w and d built in: a statement that meets the same
// descriptor record after record picks it once. Null when Fw.d has no editor of its own (then
// edit_fixed serves it).
using fixed_editor = void (*)(char* out, float value);
fixed_editor fixed_editor_for(std::int32_t w, std::int32_t d);

// The field Fw.d of a finite value by one route alone, for the tests; false, with nothing
// written, when the value or the field lies outside the route (or the value is not finite).
bool edit_fixed_by(fixed_route route, char* out, float value, std::int32_t w, std::int32_t d);

}  // namespace fixedtext::detail
