// SPDX-License-Identifier: MIT
#include "reference_real_slow.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gmp.h>

#include "reference_fixed.hpp"

namespace fixedtext_tools::slow {
namespace {

// A single is edited from its exact value rounded to this many significant digits, while a double
// keeps all of its digits. Field rounding for singles starts from the shortened form, so whether a
// value counts as a tie is decided on these 23 digits and not on the exact binary value.
constexpr std::size_t single_digits = 23;

// The exact decimal digits of a > 0: a = f * 2^e with f in [0.5, 1), so a = m * 2^(e - 53) for
// an integer m, and m * 2^-s = m * 5^s * 10^-s.
reference_value exact_value(double a) {
    // Worked through for 0.5: f = 0.5 and e = 0, so m = 2^52 and the binary exponent is -53. Then
    // x = 2^52 * 5^53 = 5 * 10^52, which has 53 digits, and the exponent is 53 - 53 = 0. With the
    // trailing zeros dropped this leaves digits "5", that is 0.5 * 10^0.
    reference_value v;
    int e = 0;
    const double f = std::frexp(a, &e);
    // A double has 53 significant bits, so scaling f by 2^53 gives an integer with nothing lost.
    // Subnormals work too, because frexp normalizes them and m merely ends in zero bits.
    const auto m = static_cast<unsigned long>(std::ldexp(f, 53));
    const long binary_exponent = e - 53;
    mpz_t x;
    mpz_init_set_ui(x, m);
    long decimal_shift = 0;
    if (binary_exponent >= 0) {
        mpz_mul_2exp(x, x, static_cast<mp_bitcnt_t>(binary_exponent));
    } else {
        mpz_t five;
        mpz_init(five);
        mpz_ui_pow_ui(five, 5, static_cast<unsigned long>(-binary_exponent));
        mpz_mul(x, x, five);
        mpz_clear(five);
        decimal_shift = binary_exponent;
    }
    // Given a null buffer, GMP allocates the text itself, so it must go back through GMP's own
    // release function, with the size of the block: the digits and the terminating null. That size
    // is read from v.digits, which therefore has to be unstripped still.
    char* text = mpz_get_str(nullptr, 10, x);
    v.digits = text;
    void (*release)(void*, std::size_t) = nullptr;
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(text, v.digits.size() + 1);
    mpz_clear(x);
    // Taken before the trailing zeros go: they count towards the position of the point, and
    // dropping them afterwards leaves 0.digits unchanged.
    v.exponent = static_cast<std::int64_t>(v.digits.size()) + decimal_shift;
    while (!v.digits.empty() && v.digits.back() == '0') v.digits.pop_back();
    return v;
}

// True also when nothing is left from that index on, so an empty fraction counts as exact and a
// lone "5" as a half.
bool all_zero(const std::string& s, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i) {
        if (s[i] != '0') return false;
    }
    return true;
}

// s + 1 for a string of decimal digits.
std::string plus_one(std::string s) {
    // The carry runs left through the nines. When every digit was 9 the result is one digit
    // longer, "999" giving "1000", and callers that need a fixed count must allow for that.
    std::size_t i = s.size();
    while (i > 0 && s[i - 1] == '9') s[--i] = '0';
    if (i == 0) return "1" + s;
    ++s[i - 1];
    return s;
}

std::string strip_leading_zeros(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == '0') ++i;
    return s.substr(i);
}

std::string zeros(std::int64_t n) { return n > 0 ? std::string(static_cast<std::size_t>(n), '0') : std::string(); }

// The integer nearest |value| * 10^p under the rounding mode, as digits ("" for 0).
std::string round_integer(const reference_value& v, std::int64_t p, reference_rounding mode) {
    // Zero leaves before any rounding decision, so no mode can raise it.
    if (v.digits.empty()) return "";
    const std::int64_t length = static_cast<std::int64_t>(v.digits.size());
    // How many digits of |value| * 10^p stand before the point. For 1.25 (digits "125", exponent
    // 1) and p = 1 it is 2, so integer "12" and fraction "5": a tie, which rc takes to "13" and rn
    // leaves at "12".
    const std::int64_t integer_length = v.exponent + p;
    std::string integer;
    std::string fraction;
    if (integer_length <= 0) {
        // The zeros between the point and the first digit must be kept: 0.05 gives the fraction
        // "05", which is below a half, where a bare "5" would look like a tie.
        fraction = zeros(-integer_length) + v.digits;
    } else if (integer_length >= length) {
        integer = v.digits + zeros(integer_length - length);
    } else {
        integer = v.digits.substr(0, static_cast<std::size_t>(integer_length));
        fraction = v.digits.substr(static_cast<std::size_t>(integer_length));
    }
    const bool exact = all_zero(fraction, 0);
    const bool half = !fraction.empty() && fraction[0] == '5' && all_zero(fraction, 1);
    const bool above_half = !fraction.empty() && (fraction[0] > '5' || (fraction[0] == '5' && !half));
    // An empty integer stands for 0 and counts as even, so under rn a tie at 0.5 goes to 0.
    const bool last_odd = !integer.empty() && (integer.back() - '0') % 2 == 1;
    bool up = false;
    switch (mode) {
        case reference_rounding::rc: up = half || above_half; break;
        case reference_rounding::rn: up = above_half || (half && last_odd); break;
        // The digits hold a magnitude, so rounding towards plus infinity enlarges only positive
        // values, and rounding towards minus infinity only negative ones.
        case reference_rounding::ru: up = !exact && !v.negative; break;
        case reference_rounding::rd: up = !exact && v.negative; break;
        case reference_rounding::rz: up = false; break;
    }
    if (up) integer = plus_one(integer.empty() ? "0" : integer);
    return strip_leading_zeros(integer);
}

// The magnitude rounded to s significant digits: digits N (s of them) and q, N * 10^(q - s).
struct significant_form {
    std::string digits;
    std::int64_t q;
};

significant_form round_significant(const reference_value& v, std::int64_t s, reference_rounding mode) {
    // With p = s - exponent exactly s digits fall before the point, because the digits have no
    // leading zero. Callers keep s at 1 or more.
    significant_form r{round_integer(v, s - v.exponent, mode), v.exponent};
    // A carry out of the top digit: 9.996 to s = 3 gives "1000" with q = 1. Cutting it to "100"
    // and raising q to 2 keeps the value, 100 * 10^(2 - 3) = 10.
    if (static_cast<std::int64_t>(r.digits.size()) > s) {
        r.digits.resize(static_cast<std::size_t>(s));  // 10^s: one more digit before, all zeros
        ++r.q;
    }
    return r;
}

// A width of 0 has no size to fill, so it gives a single star.
std::string stars(std::int32_t w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

// sign, the part before the point (empty: "0" only where a blank makes way), point, after, exponent.
std::string assemble(std::int32_t w, const std::string& sign, const std::string& before, char point,
                     const std::string& after, const std::string& exponent) {
    const std::int64_t needed =
        static_cast<std::int64_t>(sign.size() + before.size() + 1 + after.size() + exponent.size());
    // Width 0 means as short as possible: no blanks and no overflow, and a zero before the point
    // whenever there is no other digit there.
    if (w == 0) return sign + (before.empty() ? "0" : before) + point + after + exponent;
    if (needed > w) return stars(w);
    std::int64_t blanks = w - needed;
    std::string zero;
    // The zero before the point is optional and never causes an overflow. With after = "500" and
    // no sign, w = 4 gives ".500" and w = 5 gives "0.500".
    if (before.empty() && blanks > 0) {
        zero = "0";
        --blanks;
    }
    return std::string(static_cast<std::size_t>(blanks), ' ') + sign + zero + before + point + after + exponent;
}

std::string sign_of(const reference_value& v, const reference_settings& settings) {
    // Follows the sign of the value and not of the rounded digits, so negative zero and negative
    // values that round to zero still show a minus.
    return v.negative ? "-" : settings.plus ? "+" : "";
}

std::string fixed_field(const reference_value& v, std::int32_t w, std::int32_t d, std::int32_t k,
                        const reference_settings& settings) {
    // The value times 10^k rounded to d decimals is N / 10^d.
    const std::string n = round_integer(v, std::int64_t{d} + k, settings.rounding);
    std::string before;
    std::string after;
    // The last d digits of N go after the point. For d = 2, N = "314" splits into "3" and "14",
    // while N = "1" is padded to "01" with nothing before the point. Zero arrives as "" and
    // becomes d zeros.
    if (static_cast<std::int64_t>(n.size()) > d) {
        before = n.substr(0, n.size() - static_cast<std::size_t>(d));
        after = n.substr(n.size() - static_cast<std::size_t>(d));
    } else {
        after = zeros(d - static_cast<std::int64_t>(n.size())) + n;
    }
    return assemble(w, sign_of(v, settings), before, settings.comma ? ',' : '.', after, "");
}

// "" when the exponent does not fit the form.
std::string exponent_text(std::int64_t x, char letter, std::int32_t e) {
    const std::string magnitude = std::to_string(x < 0 ? -x : x);
    const std::int64_t length = static_cast<std::int64_t>(magnitude.size());
    std::string text;
    // Without an exponent width, one or two digits give the form "E+05", and three digits drop the
    // letter to make room, as in "+123". With a width e the letter is always E and the digits are
    // padded to e, so 5 with e = 3 gives "E+005".
    if (e < 0) {
        if (length > 3) return "";
        if (length <= 2) text.push_back(letter);
        text.push_back(x < 0 ? '-' : '+');
        text.append(zeros((length <= 2 ? 2 : 3) - length));
    } else {
        if (length > e) return "";
        text.push_back('E');
        text.push_back(x < 0 ? '-' : '+');
        text.append(zeros(e - length));
    }
    text.append(magnitude);
    return text;
}

std::string exponent_field(const reference_value& v, std::int32_t w, std::int32_t d, std::int32_t e, char letter,
                           const reference_settings& settings) {
    const std::int32_t k = settings.k;
    // This range also guards the string work below: it keeps s at 1 or more, and k no larger than
    // s when the digits are split after the k-th.
    const bool k_allowed = k <= 0 ? k > -d : k < d + 2;
    if (!k_allowed) return stars(w);
    const char point = settings.comma ? ',' : '.';
    const std::string sign = sign_of(v, settings);
    if (v.digits.empty()) {
        const std::string x = exponent_text(0, letter, e);
        // Zero has no digits to split, so a single 0 stands before the point, followed by as many
        // decimals as a nonzero value would show for this k.
        if (k > 0) return assemble(w, sign, "0", point, zeros(d - k + 1), x);
        return assemble(w, sign, "", point, zeros(d), x);
    }
    // A scale factor of 0 or less spends -k of the d decimals on leading zeros; a positive one
    // shows d + 1 digits, k of them before the point. For 1234 with d = 3, k = 0 gives .123E+04, k
    // = 1 gives 1.234E+03 and k = -1 gives .012E+05.
    const std::int64_t s = k <= 0 ? d + k : d + 1;
    const significant_form r = round_significant(v, s, settings.rounding);
    // Uses q from after the rounding, so a carry into a new digit also raises the exponent shown.
    const std::string x = exponent_text(r.q - k, letter, e);
    if (x.empty()) return stars(w);
    if (k <= 0) return assemble(w, sign, "", point, zeros(-k) + r.digits, x);
    return assemble(w, sign, r.digits.substr(0, static_cast<std::size_t>(k)), point,
                    r.digits.substr(static_cast<std::size_t>(k)), x);
}

std::string scientific_field(const reference_value& v, std::int32_t w, std::int32_t d, std::int32_t e,
                             const reference_settings& settings) {
    const char point = settings.comma ? ',' : '.';
    const std::string sign = sign_of(v, settings);
    if (v.digits.empty()) return assemble(w, sign, "0", point, zeros(d), exponent_text(0, 'E', e));
    // One digit before the point and d after it, whatever the scale factor is. For 2500 and d = 2
    // the digits are "250" with q = 4, giving 2.50E+03.
    const significant_form r = round_significant(v, std::int64_t{d} + 1, settings.rounding);
    const std::string x = exponent_text(r.q - 1, 'E', e);
    if (x.empty()) return stars(w);
    return assemble(w, sign, r.digits.substr(0, 1), point, r.digits.substr(1), x);
}

// Rounds towards minus infinity for b > 0, where plain division truncates towards zero: -1 by 3
// gives -1 here, not 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

std::string engineering_field(const reference_value& v, std::int32_t w, std::int32_t d, std::int32_t e,
                              const reference_settings& settings) {
    const char point = settings.comma ? ',' : '.';
    const std::string sign = sign_of(v, settings);
    if (v.digits.empty()) return assemble(w, sign, "0", point, zeros(d), exponent_text(0, 'E', e));
    // The exponent x, a multiple of 3, for which the value / 10^x rounded to d decimals lies in
    // [1, 1000).
    const std::int64_t near = 3 * floor_div(v.exponent - 1, 3);
    // The next multiple is needed when rounding carries to 1000. For 999.96 with d = 1, x = 0
    // gives "10000", one digit too many, and x = 3 gives "10", shown as 1.0E+03. Each attempt
    // rounds the original value, so no result is rounded twice.
    for (std::int64_t x = near - 3; x <= near + 3; x += 3) {
        const std::string n = round_integer(v, d - x, settings.rounding);
        const std::int64_t length = static_cast<std::int64_t>(n.size());
        // Accepts just one to three digits before the point.
        if (length < d + 1 || length > d + 3) continue;
        const std::string exponent = exponent_text(x, 'E', e);
        if (exponent.empty()) return stars(w);
        const std::size_t before = static_cast<std::size_t>(length - d);
        return assemble(w, sign, n.substr(0, before), point, n.substr(before), exponent);
    }
    return "no engineering exponent found";
}

std::string general_field(const reference_value& v, std::int32_t w, std::int32_t d, std::int32_t e,
                          const reference_settings& settings) {
    // Without a d, 17 significant digits for a double and 9 for a single, the counts that tell any
    // two values of the type apart.
    if (d < 0) d = v.is_double ? 17 : 9;
    if (d == 0) d = 1;
    // The blanks that stand where the exponent would be: the letter, the sign and e digits, or
    // four characters without an exponent width.
    const std::int32_t n = e >= 0 ? e + 2 : 4;
    if (w > 0 && w - n <= 0) return stars(w);
    const std::int32_t fixed_width = w > 0 ? w - n : 0;
    reference_settings unscaled = settings;
    unscaled.k = 0;
    std::string fixed;
    if (v.digits.empty()) {
        fixed = fixed_field(v, fixed_width, d - 1, 0, unscaled);
    } else {
        // The choice of form rests on the rounded value. With d = 3 under rc, 99.96 becomes 100
        // with q = 3 and stays in fixed form, while 999.6 becomes 1000 with q = 4 and goes to the
        // exponent form.
        const significant_form r = round_significant(v, d, settings.rounding);
        // N = 0.digits * 10^q: 0.1 <= N < 10^d exactly when 0 <= q <= d.
        if (r.q < 0 || r.q > d) return exponent_field(v, w, d, e, 'E', settings);
        // q digits stand before the point, which leaves d - q decimals and d significant digits in
        // all.
        const std::int64_t s = r.q;
        fixed = fixed_field(v, fixed_width, static_cast<std::int32_t>(d - s), 0, unscaled);
    }
    if (w == 0) return fixed;
    // An overflow fills only the narrower fixed part with stars, so it is replaced by stars over
    // the whole width w.
    if (fixed.find('*') != std::string::npos) return stars(w);
    return fixed + std::string(static_cast<std::size_t>(n), ' ');
}

std::string special_field(const reference_value& v, std::int32_t w, const reference_settings& settings) {
    if (w > 0) {
        // Only the kind of special value and its sign matter here, so a float can stand in for a
        // double too.
        const float special =
            v.nan ? std::numeric_limits<float>::quiet_NaN()
                  : (v.negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity());
        return reference_fixed_field(special, w, 0);
    }
    if (v.nan) return "NaN";
    return v.negative ? "-Inf" : settings.plus ? "+Inf" : "Inf";
}

}  // namespace

reference_value reference_value_of(double value) {
    reference_value v;
    v.is_double = true;
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss.
    v.negative = std::signbit(value);
    v.nan = std::isnan(value);
    v.infinite = std::isinf(value);
    if (v.nan || v.infinite || value == 0.0) return v;
    // exact_value accepts only positive finite values and returns a fresh result, so the sign and
    // the type are set again afterwards.
    reference_value exact = exact_value(std::fabs(value));
    exact.is_double = true;
    exact.negative = v.negative;
    return exact;
}

reference_value reference_value_of(float value) {
    reference_value v;
    v.negative = std::signbit(value);
    v.nan = std::isnan(value);
    v.infinite = std::isinf(value);
    if (v.nan || v.infinite || value == 0.0f) return v;
    // The exact value rounded to 23 significant digits, a tie going to the even digit.
    reference_value exact = exact_value(std::fabs(static_cast<double>(value)));
    if (exact.digits.size() > single_digits) {
        const std::string kept = exact.digits.substr(0, single_digits);
        const std::string rest = exact.digits.substr(single_digits);
        // rest is never empty here, and since trailing zeros are already gone, a tie is a rest of
        // exactly "5".
        const bool half = rest[0] == '5' && all_zero(rest, 1);
        const bool above = rest[0] > '5' || (rest[0] == '5' && !half);
        const bool odd = (kept.back() - '0') % 2 == 1;
        std::string rounded = (above || (half && odd)) ? plus_one(kept) : kept;
        // 23 nines rounded up become a 1 and 23 zeros, one digit more, so the exponent rises by
        // one to keep 0.digits at the right size.
        if (rounded.size() > single_digits) ++exact.exponent;
        while (!rounded.empty() && rounded.back() == '0') rounded.pop_back();
        exact.digits = rounded;
    }
    exact.is_double = false;
    exact.negative = v.negative;
    return exact;
}

std::string reference_real_field(const reference_value& value, const reference_descriptor& descriptor,
                                 const reference_settings& settings) {
    // Has to come before the forms are told apart: NaN and infinity carry no digits and would
    // otherwise be edited as zero.
    if (value.nan || value.infinite) return special_field(value, descriptor.w, settings);
    const std::string& form = descriptor.form;
    // F takes the scale factor as a multiplier of the value itself, while E and D read it from the
    // settings to place the point. ES and EN do not use it, and G uses it only when it falls back
    // to the exponent form.
    if (form == "F") return fixed_field(value, descriptor.w, descriptor.d, settings.k, settings);
    if (form == "E") return exponent_field(value, descriptor.w, descriptor.d, descriptor.e, 'E', settings);
    if (form == "D") return exponent_field(value, descriptor.w, descriptor.d, descriptor.e, 'D', settings);
    if (form == "ES") return scientific_field(value, descriptor.w, descriptor.d, descriptor.e, settings);
    if (form == "EN") return engineering_field(value, descriptor.w, descriptor.d, descriptor.e, settings);
    if (form == "G") return general_field(value, descriptor.w, descriptor.d, descriptor.e, settings);
    return "unknown descriptor";
}

}  // namespace fixedtext_tools::slow
