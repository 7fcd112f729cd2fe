// SPDX-License-Identifier: MIT
// A real_editor: the editors of its field's shape chosen once, and called through their own type.
#include "fixedtext/real_editor.hpp"

#include "editing/real/real_field_editors.hpp"

namespace fixedtext {

namespace {

// The type of real_editor's members that hold the editors.
using any_editor = void (*)();

template <typename Real>
any_editor hidden(detail::real_field_editor<Real> editor) {
    return reinterpret_cast<any_editor>(editor);
}

template <typename Real>
detail::real_field_editor<Real> shown(any_editor editor) {
    return reinterpret_cast<detail::real_field_editor<Real>>(editor);
}

}  // namespace

real_editor::real_editor(const real_descriptor& descriptor, const edit_settings& settings)
    : descriptor_(descriptor),
      settings_(settings),
      single_(hidden(detail::real_editor_for(descriptor, settings, float{}))),
      double_(hidden(detail::real_editor_for(descriptor, settings, double{}))) {}

std::size_t real_editor::edit(char* out, float value) const {
    return shown<float>(single_)(out, value, descriptor_, settings_, detail::general_real_route<float>);
}

std::size_t real_editor::edit(char* out, double value) const {
    return shown<double>(double_)(out, value, descriptor_, settings_, detail::general_real_route<double>);
}

}  // namespace fixedtext
