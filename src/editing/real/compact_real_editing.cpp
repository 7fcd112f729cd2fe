// SPDX-License-Identifier: MIT
// The compact route of real editing, tried first: the common shapes of E, D, ES, EN and G without
// Ee, rounded halfway away from zero, of zero and the magnitudes in [2^-34, 2^34)
// (editing/real/compact_reals.hpp). One editor per form, width and decimals
// (editing/real/compact_shapes.hpp), chosen through a table, so that the layout is all constants. What an editor
// declines, and every other field, goes the general way (quick, then exact), which writes the same fields.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "editing/real/compact_fixed_double.hpp"
#include "editing/real/compact_shapes.hpp"
#include "editing/real/real_routes.hpp"
#include "fixedtext/real_editing.hpp"

namespace fixedtext {
namespace {

#ifdef __SIZEOF_INT128__
using detail::compact::compact_row;
using detail::compact::compact_row_editors;
using detail::compact::decimals_count;
using detail::compact::hand_on;
using detail::compact::least_spare;
using detail::compact::row_count;
using detail::compact::shapes_per_row;
using detail::compact::single;
using detail::compact::spare_count;

template <typename Real>
constexpr compact_row_editors<Real> none_editors = detail::compact::compact_row_table<Real, compact_row::none>();

// The rows in the order of compact_row.
template <typename Real>
constexpr std::array<const compact_row_editors<Real>*, row_count> compact_rows = {
    &none_editors<Real>,
    &detail::compact::row_editors<Real, compact_row::exponent>::editors,
    &detail::compact::row_editors<Real, compact_row::exponent_d>::editors,
    &detail::compact::row_editors<Real, compact_row::scientific>::editors,
    &detail::compact::row_editors<Real, compact_row::scientific_d>::editors,
    &detail::compact::row_editors<Real, compact_row::engineering>::editors,
    &detail::compact::row_editors<Real, compact_row::general>::editors,
};

// The row of a form under k = 0, k = 1 and any other k: k acts on neither ES nor EN, and E and D
// under 1P show the digits of ES.
constexpr std::uint32_t scale_classes = 3;
constexpr std::array<compact_row, std::size_t{6}* scale_classes> rows_by_form = {
    compact_row::none,        compact_row::none,         compact_row::none,         // F
    compact_row::exponent,    compact_row::scientific,   compact_row::none,         // E
    compact_row::exponent_d,  compact_row::scientific_d, compact_row::none,         // D
    compact_row::scientific,  compact_row::scientific,   compact_row::scientific,   // ES
    compact_row::engineering, compact_row::engineering,  compact_row::engineering,  // EN
    compact_row::general,     compact_row::none,         compact_row::none,         // G
};

// The table index of a field's shape, row * shapes_per_row + place in the row: an Ee or a rounding
// mode other than RC leave the row of none, as do w and d outside the table.
constexpr std::uint32_t compact_shape(const real_descriptor& descriptor, const edit_settings& settings) {
    const auto scale = std::min(static_cast<std::uint32_t>(settings.scale), scale_classes - 1);
    const bool plain = descriptor.e < 0 && settings.rounding == rounding_mode::compatible;
    const auto row = plain ? static_cast<std::uint32_t>(
                                 rows_by_form[static_cast<std::size_t>(descriptor.form) * scale_classes + scale])
                           : 0u;
    const auto spare = static_cast<std::uint32_t>(descriptor.w - descriptor.d - least_spare);
    const auto decimals = static_cast<std::uint32_t>(descriptor.d - 1);
    if (spare >= spare_count || decimals >= decimals_count) return 0;
    return row * shapes_per_row + spare * decimals_count + decimals;
}

static_assert(compact_shape({real_form::exponent, 12, 5, -1}, {}) ==
              static_cast<std::uint32_t>(compact_row::exponent) * shapes_per_row + 2 * decimals_count + 4);
static_assert(compact_shape({real_form::exponent_d, 12, 5, -1}, {1}) ==
              static_cast<std::uint32_t>(compact_row::scientific_d) * shapes_per_row + 2 * decimals_count + 4);
static_assert(compact_shape({real_form::scientific, 24, 16, -1}, {-2}) ==
              static_cast<std::uint32_t>(compact_row::scientific) * shapes_per_row + 3 * decimals_count + 15);
static_assert(compact_shape({real_form::general, 14, 6, -1}, {1}) < shapes_per_row &&
              compact_shape({real_form::exponent, 12, 5, 2}, {}) < shapes_per_row &&
              compact_shape({real_form::exponent, 12, 5, -1}, {0, {}, {}, rounding_mode::up}) < shapes_per_row);

// The editor of a field: F of doubles by its own route, the rest from the table above.
template <typename Real>
[[gnu::always_inline]] inline detail::real_field_editor<Real> editor_for(const real_descriptor& descriptor,
                                                                         const edit_settings& settings) {
    if constexpr (!single<Real>) {
        if (descriptor.form == real_form::fixed) [[unlikely]] {
            const detail::fixed_double_editor editor =
                detail::compact_fixed_editor_for(descriptor.w, descriptor.d, settings);
            return editor != nullptr ? editor : &hand_on<Real>;
        }
    }
    const std::uint32_t shape = compact_shape(descriptor, settings);
    return (*compact_rows<Real>[shape / shapes_per_row])[shape % shapes_per_row];
}

#else

template <typename Real>
std::size_t hand_on(char* out, Real value, const real_descriptor& descriptor, const edit_settings& settings,
                    detail::real_fallback<Real> next) {
    return next(out, value, descriptor, settings);
}

template <typename Real>
detail::real_field_editor<Real> editor_for(const real_descriptor&, const edit_settings&) {
    return &hand_on<Real>;
}

#endif  // __SIZEOF_INT128__

}  // namespace

detail::real_field_editor<float> detail::real_editor_for(const real_descriptor& descriptor,
                                                         const edit_settings& settings, float /*type*/) {
    return editor_for<float>(descriptor, settings);
}

detail::real_field_editor<double> detail::real_editor_for(const real_descriptor& descriptor,
                                                          const edit_settings& settings, double /*type*/) {
    return editor_for<double>(descriptor, settings);
}

template <typename Real>
std::size_t detail::edit_real_compactly(char* out, Real value, const real_descriptor& descriptor,
                                        const edit_settings& settings) {
    if (descriptor.form == real_form::fixed) return declined;
    return editor_for<Real>(descriptor, settings)(out, value, descriptor, settings, write_nothing<Real>);
}

template std::size_t detail::edit_real_compactly(char*, float, const real_descriptor&, const edit_settings&);
template std::size_t detail::edit_real_compactly(char*, double, const real_descriptor&, const edit_settings&);

std::size_t edit_real(char* out, float value, const real_descriptor& descriptor, const edit_settings& settings) {
    return editor_for<float>(descriptor, settings)(out, value, descriptor, settings, detail::general_real_route<float>);
}

std::size_t edit_real(char* out, double value, const real_descriptor& descriptor, const edit_settings& settings) {
    return editor_for<double>(descriptor, settings)(out, value, descriptor, settings,
                                                    detail::general_real_route<double>);
}

}  // namespace fixedtext
