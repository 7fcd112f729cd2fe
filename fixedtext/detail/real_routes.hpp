// SPDX-License-Identifier: MIT
// The two routes of real editing on their own, for the tests that hold the quick one to the exact
// one. The quick route returns 0 for a field it leaves to the exact route.
#pragma once

#include <cstddef>

#include "fixedtext/edit_settings.hpp"
#include "fixedtext/real_editing.hpp"

namespace fixedtext::detail {

std::size_t edit_real_exactly(char* out, float value, const real_descriptor& descriptor, const edit_settings& settings);
std::size_t edit_real_exactly(char* out, double value, const real_descriptor& descriptor,
                              const edit_settings& settings);

std::size_t edit_real_quickly(char* out, float value, const real_descriptor& descriptor, const edit_settings& settings);
std::size_t edit_real_quickly(char* out, double value, const real_descriptor& descriptor,
                              const edit_settings& settings);

}  // namespace fixedtext::detail
