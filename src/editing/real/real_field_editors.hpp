// SPDX-License-Identifier: MIT
// The fallback of a compact route held alone by the tests: it writes nothing, so that the route
// returns 0 for what it declines.
#pragma once

#include <cstddef>

#include "fixedtext/edit_settings.hpp"
#include "fixedtext/real_editor.hpp"

namespace fixedtext::detail {

template <typename Real>
std::size_t write_nothing(char* /*out*/, Real /*value*/, const real_descriptor& /*descriptor*/,
                          const edit_settings& /*settings*/) {
    return 0;
}

}  // namespace fixedtext::detail
