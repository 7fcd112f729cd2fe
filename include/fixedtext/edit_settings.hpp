// SPDX-License-Identifier: MIT
/// @file
/// The settings a statement carries into real and integer editing.
///
/// They are the scale factor (kP), the sign mode (S, SS, SP), the decimal symbol (DP, DC) and the
/// rounding mode (RC, RN, RU, RD, RZ, RP). Every statement starts with the defaults below.
#pragma once

#include <cstdint>

namespace fixedtext {

/// Whether a plus sign is written.
enum class sign_mode : std::uint8_t {
    suppress,  ///< S and SS: no plus sign (the default)
    plus,      ///< SP: a plus sign for positive values and positive zero
};

/// The character between the integer and the fraction digits: DP (the default) or DC.
enum class decimal_symbol : std::uint8_t {
    point,  ///< DP: a period
    comma,  ///< DC: a comma
};

/// How the exact value is rounded to the written digits. Each rounds the exact value once,
/// acting on the signed value.
enum class rounding_mode : std::uint8_t {
    compatible,  ///< RC, and RP: halfway away from zero (the default)
    nearest,     ///< RN: halfway to the even digit
    up,          ///< RU: toward +infinity
    down,        ///< RD: toward -infinity
    zero,        ///< RZ: toward zero
};

/// The settings in force for one field; a statement starts with these defaults.
struct edit_settings {
    std::int32_t scale = 0;                              ///< k of kP
    sign_mode sign = sign_mode::suppress;                ///< S, SS, SP
    decimal_symbol decimal = decimal_symbol::point;      ///< DP, DC
    rounding_mode rounding = rounding_mode::compatible;  ///< RC, RN, RU, RD, RZ, RP
};

}  // namespace fixedtext
