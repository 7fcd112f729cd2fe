// SPDX-License-Identifier: MIT
// The routes of real editing on their own, for the tests that hold the compact and the quick one
// to the exact one. The compact and the quick route return `declined` for a field they leave to
// the next; a field too narrow for its value is asterisks, whichever route finds it. Each is
// defined for float and double.
#pragma once

#include <cstddef>

#include "editing/real/real_field_editors.hpp"
#include "fixedtext/edit_settings.hpp"
#include "fixedtext/real_editing.hpp"

namespace fixedtext::detail {

template <typename Real>
std::size_t edit_real_exactly(char* out, Real value, const real_descriptor& descriptor, const edit_settings& settings);

template <typename Real>
std::size_t edit_real_quickly(char* out, Real value, const real_descriptor& descriptor, const edit_settings& settings);

template <typename Real>
std::size_t edit_real_compactly(char* out, Real value, const real_descriptor& descriptor,
                                const edit_settings& settings);

}  // namespace fixedtext::detail
