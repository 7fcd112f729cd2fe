// SPDX-License-Identifier: MIT
// The editors of field shapes and their fallbacks as function pointers; what a route returns for
// a field it leaves to the next; the fallback of a compact route held alone by the tests, which
// writes nothing, so that the route returns `declined` for what it declines.
#pragma once

#include <cstddef>

#include "fixedtext/edit_settings.hpp"
#include "fixedtext/real_editing.hpp"

namespace fixedtext::detail {

// What a route of real editing returns for a field that it leaves to the next route: no field
// has length 0.
inline constexpr std::size_t declined = 0;

// The editor of one field shape: it writes the field, or hands a value it declines to the
// fallback it is given (the general way here and in edit_real).
template <typename Real>
using real_fallback = std::size_t (*)(char* out, Real value, const real_descriptor& descriptor,
                                      const edit_settings& settings);

template <typename Real>
using real_field_editor = std::size_t (*)(char* out, Real value, const real_descriptor& descriptor,
                                          const edit_settings& settings, real_fallback<Real> fallback);

// The quick route, then the exact one: every field that the compact routes leave.
std::size_t edit_real_by_routes(char* out, float value, const real_descriptor& descriptor,
                                const edit_settings& settings);
std::size_t edit_real_by_routes(char* out, double value, const real_descriptor& descriptor,
                                const edit_settings& settings);

template <typename Real>
inline constexpr real_fallback<Real> general_real_route = &edit_real_by_routes;

// The editor of the field's shape under these settings; for a shape no compact route takes, one
// that hands every value to the fallback. Never null.
real_field_editor<float> real_editor_for(const real_descriptor& descriptor, const edit_settings& settings, float);
real_field_editor<double> real_editor_for(const real_descriptor& descriptor, const edit_settings& settings, double);

template <typename Real>
std::size_t write_nothing(char* /*out*/, Real /*value*/, const real_descriptor& /*descriptor*/,
                          const edit_settings& /*settings*/) {
    return declined;
}

}  // namespace fixedtext::detail
