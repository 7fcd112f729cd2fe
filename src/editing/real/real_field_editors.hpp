// SPDX-License-Identifier: MIT
// The fallback of a compact route held alone by the tests: it writes nothing, so that the route
// returns `declined` for what it declines.
#pragma once

#include <cstddef>

#include "fixedtext/edit_settings.hpp"
#include "fixedtext/real_editor.hpp"

namespace fixedtext::detail {

// What a route of real editing returns for a field that it leaves to the next route: no field
// has length 0.
inline constexpr std::size_t declined = 0;

template <typename Real>
std::size_t write_nothing(char* /*out*/, Real /*value*/, const real_descriptor& /*descriptor*/,
                          const edit_settings& /*settings*/) {
    return declined;
}

}  // namespace fixedtext::detail
