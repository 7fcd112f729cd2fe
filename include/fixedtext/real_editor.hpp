// SPDX-License-Identifier: MIT
/// @file
/// A real descriptor and its settings with the field's editor chosen once, for a caller that
/// edits many values under one descriptor: each edit writes what edit_real writes, without
/// looking the shape up again.
#pragma once

#include <cstddef>

#include "fixedtext/edit_settings.hpp"
#include "fixedtext/real_editing.hpp"

namespace fixedtext {

namespace detail {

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

}  // namespace detail

/// Edits reals under one descriptor and one set of settings.
class real_editor {
public:
    /// Chooses the editors of singles and of doubles for this descriptor under these settings.
    real_editor(const real_descriptor& descriptor, const edit_settings& settings)
        : descriptor_(descriptor),
          settings_(settings),
          single_(detail::real_editor_for(descriptor, settings, float{})),
          double_(detail::real_editor_for(descriptor, settings, double{})) {}

    /// Edits a single into out; returns the field's length (as edit_real).
    std::size_t edit(char* out, float value) const {
        return single_(out, value, descriptor_, settings_, detail::general_real_route<float>);
    }
    /// Edits a double into out; returns the field's length (as edit_real).
    std::size_t edit(char* out, double value) const {
        return double_(out, value, descriptor_, settings_, detail::general_real_route<double>);
    }

    /// The room edit needs (real_field_room).
    std::size_t room() const { return real_field_room(descriptor_, settings_); }

    /// The descriptor the editors were chosen for.
    const real_descriptor& descriptor() const { return descriptor_; }
    /// The settings the editors were chosen for.
    const edit_settings& settings() const { return settings_; }

private:
    real_descriptor descriptor_;
    edit_settings settings_;
    detail::real_field_editor<float> single_;
    detail::real_field_editor<double> double_;
};

}  // namespace fixedtext
