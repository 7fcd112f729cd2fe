// SPDX-License-Identifier: MIT
// NaN and the infinities in a real field of any form (F, E, D, ES, EN, G): the one place that
// writes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fixedtext/edit_settings.hpp"

namespace fixedtext::detail {

// In a field of w >= 1: NaN, Inf or Infinity (signed where there is room) right-aligned, asterisks
// below 3 places, and for -Inf in 3. In a field of width 0: NaN, -Inf, Inf, or +Inf under SP.
// Returns the field's length.
std::size_t write_nonfinite_field(char* out, std::int32_t w, bool is_nan, bool negative, sign_mode sign);

}  // namespace fixedtext::detail
