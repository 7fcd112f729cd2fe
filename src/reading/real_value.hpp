// SPDX-License-Identifier: MIT
// One real field read into a float or a double as an input statement reads it: the usual field
// from its significand, under RN mostly by one exact floating-point operation, else by one product
// with a power of ten; every other field, and a value that product leaves open, by its digits.
#pragma once

#include <limits>
#include <string_view>

#include "reading/arithmetic_rounding.hpp"
#include "reading/decimal_to_real.hpp"
#include "reading/field_reading.hpp"

namespace fixedtext::detail {

/// The field's value rounded to out under rounding: bad for a character a real field does not
/// allow, overflow for a finite field whose result would be infinite (out untouched then).
template <class Real>
[[gnu::always_inline]] inline field_status read_real_value(std::string_view chars, const real_reading& settings,
                                                           read_rounding rounding, digit_room& digits, Real& out) {
    usual_real usual;
    if (read_usual_real(chars, settings, usual)) [[likely]] {
        if (rounding == read_rounding::nearest_even &&
            nearest_by_arithmetic(usual.significand, usual.exponent, usual.negative, out)) [[likely]] {
            return field_status::ok;
        }
        if (quick_decimal_to_real(usual.significand, usual.exponent, usual.negative, rounding, out))
            return field_status::ok;
    }
    real_field field;
    const field_status status = read_real_field(chars, settings, digits, field);
    if (status != field_status::ok) [[unlikely]]
        return status;
    switch (field.what) {
        case real_field::kind::infinity:
            out = field.value.negative ? -std::numeric_limits<Real>::infinity() : std::numeric_limits<Real>::infinity();
            return field_status::ok;
        case real_field::kind::not_a_number: out = std::numeric_limits<Real>::quiet_NaN(); return field_status::ok;
        case real_field::kind::number: break;
    }
    return decimal_to_real<Real>(field.value, rounding, out) ? field_status::ok : field_status::overflow;
}

}  // namespace fixedtext::detail
