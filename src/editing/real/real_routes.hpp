// SPDX-License-Identifier: MIT
// The routes of real editing on their own, for the tests that hold the compact and the quick one
// to the exact one. The compact and the quick route return 0 for a field they leave to the next.
#pragma once

#include <cstddef>

#include "editing/real/real_field_editors.hpp"
#include "fixedtext/edit_settings.hpp"
#include "fixedtext/real_editing.hpp"

namespace fixedtext::detail {

std::size_t edit_real_exactly(char* out, float value, const real_descriptor& descriptor, const edit_settings& settings);
std::size_t edit_real_exactly(char* out, double value, const real_descriptor& descriptor,
                              const edit_settings& settings);

std::size_t edit_real_quickly(char* out, float value, const real_descriptor& descriptor, const edit_settings& settings);
std::size_t edit_real_quickly(char* out, double value, const real_descriptor& descriptor,
                              const edit_settings& settings);

std::size_t edit_real_compactly(char* out, float value, const real_descriptor& descriptor,
                                const edit_settings& settings);
std::size_t edit_real_compactly(char* out, double value, const real_descriptor& descriptor,
                                const edit_settings& settings);

}  // namespace fixedtext::detail
