// SPDX-License-Identifier: MIT
/// @file
/// A real descriptor and its settings with the field's editor chosen once.
///
/// For a caller that edits many values under one descriptor: each edit writes what edit_real
/// writes, without looking the shape up again.
#pragma once

#include <cstddef>

#include "fixedtext/edit_settings.hpp"
#include "fixedtext/export.hpp"
#include "fixedtext/real_editing.hpp"

namespace fixedtext {

/// Edits reals under one descriptor and one set of settings, the field's editor chosen once.
///
///     const fixedtext::real_editor editor({fixedtext::real_form::exponent, 12, 4}, {});
///     char field[12];
///     editor.edit(field, 0.5);  // "  0.5000E+00"
class FIXEDTEXT_API real_editor {
public:
    /// Chooses the editors of singles and of doubles for this descriptor under these settings.
    real_editor(const real_descriptor& descriptor, const edit_settings& settings);

    /// Edits a single into out; returns the field's length (as edit_real).
    std::size_t edit(char* out, float value) const;
    /// Edits a double into out; returns the field's length (as edit_real).
    std::size_t edit(char* out, double value) const;

    /// The room edit needs (real_field_room).
    std::size_t room() const { return real_field_room(descriptor_, settings_); }

    /// The descriptor the editors were chosen for.
    const real_descriptor& descriptor() const { return descriptor_; }
    /// The settings the editors were chosen for.
    const edit_settings& settings() const { return settings_; }

private:
    // The chosen editors, their type known to the library alone; converted back where they run.
    using chosen_editor = void (*)();
    real_descriptor descriptor_;
    edit_settings settings_;
    chosen_editor single_;
    chosen_editor double_;
};

}  // namespace fixedtext
