// The settings a statement carries into real and integer editing: the scale factor (kP), the
// sign mode (S, SS, SP), the decimal symbol (DP, DC) and the rounding mode (RC, RN, RU, RD, RZ,
// RP). Every statement starts with the defaults below.
#pragma once

#include <cstdint>

namespace fixedtext {

enum class sign_mode : std::uint8_t {
    suppress,  // S and SS: no plus sign (the default)
    plus,      // SP: a plus sign for positive values and positive zero
};

enum class decimal_symbol : std::uint8_t { point, comma };

// Each rounds the exact value once, acting on the signed value.
enum class rounding_mode : std::uint8_t {
    compatible,  // RC, and RP: halfway away from zero (the default)
    nearest,     // RN: halfway to the even digit
    up,          // RU: toward +infinity
    down,        // RD: toward -infinity
    zero,        // RZ: toward zero
};

struct edit_settings {
    std::int32_t scale = 0;  // k of kP
    sign_mode sign = sign_mode::suppress;
    decimal_symbol decimal = decimal_symbol::point;
    rounding_mode rounding = rounding_mode::compatible;
};

}  // namespace fixedtext
