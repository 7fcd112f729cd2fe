// SPDX-License-Identifier: MIT
/// @file
/// Editing of one real into one field under the statement's settings.
///
/// The descriptors are Fw.d, Ew.d[Ee], Dw.d, ESw.d[Ee], ENw.d[Ee] and Gw.d[Ee]. A double is edited from its exact
/// value, a single from its 23-significant-digit form; either is rounded once, at the last written place, under the
/// settings' rounding mode. Each function writes the field into room the caller reserved and
/// returns its length; none allocates and none fails (a value too wide gives asterisks).
#pragma once

#include <cstddef>
#include <cstdint>

#include "fixedtext/edit_settings.hpp"
#include "fixedtext/export.hpp"

namespace fixedtext {

/// The descriptor's letters.
enum class real_form : std::uint8_t {
    fixed,        ///< F
    exponent,     ///< E
    exponent_d,   ///< D: E with the letter D
    scientific,   ///< ES
    engineering,  ///< EN
    general,      ///< G
};

/// One real descriptor as written: its form, width, digits and exponent digits.
struct real_descriptor {
    real_form form = real_form::fixed;  ///< which descriptor
    std::int32_t w = 0;                 ///< 0: exactly as wide as needed (F0.d, G0, G0.d)
    std::int32_t d = 0;  ///< the digits after the point (the significant digits of E forms); G: -1 when no d is written
    std::int32_t e = -1;  ///< exponent digits of Ee; -1 when none is written
};

/// Gw, G0 (no d) and Gw.0 of a real: the significant digits G then shows.
inline constexpr std::int32_t general_digits_single = 9;   ///< of a single
inline constexpr std::int32_t general_digits_double = 17;  ///< of a double

/// The room edit_real needs: w when w >= 1, else an upper bound of the field's length.
FIXEDTEXT_API std::size_t real_field_room(const real_descriptor& descriptor, const edit_settings& settings);

/// Edits a single into out; returns the field's length.
FIXEDTEXT_API std::size_t edit_real(char* out, float value, const real_descriptor& descriptor,
                                    const edit_settings& settings);
/// Edits a double into out from its exact value; returns the field's length.
FIXEDTEXT_API std::size_t edit_real(char* out, double value, const real_descriptor& descriptor,
                                    const edit_settings& settings);

}  // namespace fixedtext
