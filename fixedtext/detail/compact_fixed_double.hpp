// SPDX-License-Identifier: MIT
// The compact route of F editing for doubles: the common shapes Fw.d (w up to 40, d up to 9) under
// k = 0 and no SP, each by an editor of its own with w and d built in. edit_real tries it first;
// the tests hold it alone against the exact route.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fixedtext/edit_settings.hpp"

namespace fixedtext::detail {

// The field Fw.d of value under settings, or 0 with nothing written when the shape, the settings
// or the value lie outside the route.
std::size_t edit_fixed_compactly(char* out, double value, std::int32_t w, std::int32_t d,
                                 const edit_settings& settings);

}  // namespace fixedtext::detail
