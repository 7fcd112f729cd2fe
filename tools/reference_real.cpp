// SPDX-License-Identifier: MIT
#include "reference_real.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "reference_fixed.hpp"

// Why a prefix of the digits decides every field exactly as all of them do.
//
// Every field rounds through round_integer: the integer nearest |value| * 10^p. With L the number
// of digits before the cut (L = exponent + p), that rounding reads three things only: the digits
// before the cut, the first digit after it, and whether every later digit is zero. round_integer
// asks for L + 1 digits before it reads them, and the prefix keeps, next to its digits, whether
// any digit after them is nonzero; so the three things it reads are those of the full expansion,
// and every rounding decision, hence every field, is the same. Where the cut lies before the
// first digit (L < 0), the first digit after the cut is a zero of the full expansion and the
// rest is nonzero, as the prefix says too.
//
// One shortcut skips digits no field shows: F with w > 0 and exponent + d + k > w. The rounded
// integer N >= floor(|value| * 10^(d + k)) >= 10^(exponent + d + k - 1) has at least
// exponent + d + k > w digits, and the field needs one more for the point, so it is all stars
// under every rounding; the digits need not be made.

namespace fixedtext_tools {
namespace {

constexpr std::int64_t first_digits = 18;  // enough for most fields, and an unsigned long holds them
constexpr std::size_t single_digits = 23;
constexpr std::size_t fives_kept = 1200;  // 5^0 .. 5^1199 cover every double at up to 800 digits

// 5^n for n < fives_kept, made once and only read afterwards (so shared by the threads).
class five_table {
public:
    five_table() {
        for (std::size_t n = 0; n < fives_kept; ++n) {
            mpz_init(powers_[n]);
            mpz_ui_pow_ui(powers_[n], 5, n);
        }
    }
    ~five_table() {
        for (mpz_t& power : powers_) mpz_clear(power);
    }
    five_table(const five_table&) = delete;
    five_table& operator=(const five_table&) = delete;
    const mpz_t& operator[](std::size_t n) const { return powers_[n]; }

private:
    mpz_t powers_[fives_kept];
};

const five_table& fives() {
    static const five_table table;
    return table;
}

// 5^n times factor into out.
void times_five_to(mpz_t out, const mpz_t factor, std::int64_t n) {
    if (n < static_cast<std::int64_t>(fives_kept)) {
        mpz_mul(out, factor, fives()[static_cast<std::size_t>(n)]);
        return;
    }
    mpz_t power;
    mpz_init(power);
    mpz_ui_pow_ui(power, 5, static_cast<unsigned long>(n));
    mpz_mul(out, factor, power);
    mpz_clear(power);
}

void plus_one(std::string& s) {
    std::size_t i = s.size();
    while (i > 0 && s[i - 1] == '9') s[--i] = '0';
    if (i == 0) {
        s.insert(s.begin(), '1');
        return;
    }
    ++s[i - 1];
}

// Rounds down for b > 0. Plain C++ division cuts toward zero and would give 0 for -1 / 3, where
// values below 1 need -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

reference_real_model::reference_real_model() {
    mpz_init(numerator_);
    mpz_init(denominator_);
    mpz_init(quotient_);
    mpz_init(remainder_);
    digits_.reserve(64);
    integer_.reserve(64);
    exponent_text_.reserve(16);
    out_.reserve(64);
    (void)fives();
}

reference_real_model::~reference_real_model() {
    mpz_clear(numerator_);
    mpz_clear(denominator_);
    mpz_clear(quotient_);
    mpz_clear(remainder_);
}

// The first `wanted` (or one more) exact digits of magnitude > 0: with magnitude = m * 2^b, the
// digits of q = floor(magnitude * 10^t) = floor(m * 2^(b + t) * 5^t) and whether a remainder is
// left. magnitude lies in [2^(e2 - 1), 2^e2), so its decimal exponent (10^(x - 1) <= magnitude
// < 10^x) is estimate or estimate + 1, and q has x + t digits.
void reference_real_model::make_digits(double magnitude, std::int64_t wanted) {
    int e2 = 0;
    const double f = std::frexp(magnitude, &e2);
    const auto m = static_cast<unsigned long>(std::ldexp(f, 53));
    const std::int64_t b = e2 - 53;
    const auto estimate = static_cast<std::int64_t>(std::floor((e2 - 1) * 0.30102999566398119521)) + 1;
    const std::int64_t t = std::max<std::int64_t>(wanted, 1) - estimate;
    const std::int64_t twos = b + t;
    mpz_set_ui(numerator_, m);
    if (t > 0) times_five_to(numerator_, numerator_, t);
    if (twos > 0) mpz_mul_2exp(numerator_, numerator_, static_cast<mp_bitcnt_t>(twos));
    if (t >= 0) {
        const auto shift = static_cast<mp_bitcnt_t>(twos < 0 ? -twos : 0);
        rest_nonzero_ = shift > 0 && mpz_scan1(numerator_, 0) < shift;
        mpz_tdiv_q_2exp(quotient_, numerator_, shift);
    } else {
        mpz_set_ui(denominator_, 1);
        times_five_to(denominator_, denominator_, -t);
        if (twos < 0) mpz_mul_2exp(denominator_, denominator_, static_cast<mp_bitcnt_t>(-twos));
        mpz_tdiv_qr(quotient_, remainder_, numerator_, denominator_);
        rest_nonzero_ = mpz_sgn(remainder_) != 0;
    }
    if (mpz_fits_ulong_p(quotient_) != 0) {
        char text[24];
        const auto [end, error] = std::to_chars(text, text + sizeof text, mpz_get_ui(quotient_));
        (void)error;
        digits_.assign(text, end);
    } else {
        digits_.resize(mpz_sizeinbase(quotient_, 10) + 2);
        mpz_get_str(digits_.data(), 10, quotient_);
        digits_.resize(std::strlen(digits_.data()));
    }
    exponent_ = static_cast<std::int64_t>(digits_.size()) - t;
}

void reference_real_model::need_digits(std::int64_t count) {
    if (count <= static_cast<std::int64_t>(digits_.size()) || !rest_nonzero_) return;
    make_digits(magnitude_, count);
}

bool reference_real_model::take_finite_nonzero(double value, bool is_double) {
    negative_ = std::signbit(value);
    nan_ = std::isnan(value);
    infinite_ = std::isinf(value);
    zero_ = value == 0.0;
    is_double_ = is_double;
    magnitude_ = std::fabs(value);
    return !nan_ && !infinite_ && !zero_;
}

void reference_real_model::set_value(double value) {
    if (take_finite_nonzero(value, true)) make_digits(magnitude_, first_digits);
}

void reference_real_model::set_value(float value) {
    if (!take_finite_nonzero(static_cast<double>(value), false)) return;
    // The exact value rounded to 23 significant digits, a tie going to the even digit; what is
    // edited then is exact, so no digit is made past these.
    make_digits(magnitude_, single_digits + 1);
    if (digits_.size() > single_digits) {
        const char next = digits_[single_digits];
        bool rest = rest_nonzero_;
        for (std::size_t i = single_digits + 1; i < digits_.size(); ++i) rest = rest || digits_[i] != '0';
        digits_.resize(single_digits);
        const bool half = next == '5' && !rest;
        const bool above = next > '5' || (next == '5' && rest);
        const bool odd = (digits_.back() - '0') % 2 == 1;
        if (above || (half && odd)) {
            plus_one(digits_);
            if (digits_.size() > single_digits) ++exponent_;
        }
    }
    rest_nonzero_ = false;
}

// The integer nearest |value| * 10^p under the rounding mode, into integer_ ("" for 0); the
// value is not zero.
void reference_real_model::round_integer(std::int64_t p, reference_rounding mode) {
    const std::int64_t length = exponent_ + p;
    integer_.clear();
    char next = '0';
    bool rest_zero = false;
    if (length >= 0) {
        need_digits(length + 1);
        const auto cut = static_cast<std::size_t>(length);
        const std::size_t kept = std::min(cut, digits_.size());
        integer_.append(digits_, 0, kept);
        integer_.append(cut - kept, '0');
        next = cut < digits_.size() ? digits_[cut] : '0';
        rest_zero = !rest_nonzero_;
        for (std::size_t i = cut + 1; i < digits_.size(); ++i) rest_zero = rest_zero && digits_[i] == '0';
    }
    const bool exact = next == '0' && rest_zero;
    const bool half = next == '5' && rest_zero;
    const bool above_half = next > '5' || (next == '5' && !rest_zero);
    const bool last_odd = !integer_.empty() && (integer_.back() - '0') % 2 == 1;
    bool up = false;
    switch (mode) {
        case reference_rounding::rc: up = half || above_half; break;
        case reference_rounding::rn: up = above_half || (half && last_odd); break;
        case reference_rounding::ru: up = !exact && !negative_; break;
        case reference_rounding::rd: up = !exact && negative_; break;
        case reference_rounding::rz: up = false; break;
    }
    if (up) plus_one(integer_);
}

// The magnitude rounded to s significant digits: integer_ (s digits) and the returned q,
// integer_ * 10^(q - s).
std::int64_t reference_real_model::round_significant(std::int64_t s, reference_rounding mode) {
    round_integer(s - exponent_, mode);
    if (static_cast<std::int64_t>(integer_.size()) > s) {
        integer_.resize(static_cast<std::size_t>(s));  // 10^s: one more digit before, all zeros
        return exponent_ + 1;
    }
    return exponent_;
}

void reference_real_model::stars(std::int32_t w) { out_.assign(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

// sign, the part before the point (empty: "0" only where a blank makes way), point, zeros and
// the digits after, exponent.
void reference_real_model::assemble(std::int32_t w, std::string_view sign, std::string_view before, char point,
                                    std::int64_t zeros, std::string_view after, std::string_view exponent) {
    const auto zero_count = static_cast<std::size_t>(zeros > 0 ? zeros : 0);
    const std::int64_t needed =
        static_cast<std::int64_t>(sign.size() + before.size() + 1 + zero_count + after.size() + exponent.size());
    out_.clear();
    if (w == 0) {
        out_.append(sign).append(before.empty() ? std::string_view("0") : before);
    } else {
        if (needed > w) {
            stars(w);
            return;
        }
        std::int64_t blanks = w - needed;
        const bool zero = before.empty() && blanks > 0;
        if (zero) --blanks;
        out_.append(static_cast<std::size_t>(blanks), ' ').append(sign).append(zero ? "0" : "").append(before);
    }
    out_.push_back(point);
    out_.append(zero_count, '0').append(after).append(exponent);
}

std::string_view reference_real_model::sign(const reference_settings& settings) const {
    return negative_ ? "-" : settings.plus ? "+" : "";
}

void reference_real_model::fixed_field(std::int32_t w, std::int32_t d, std::int32_t k,
                                       const reference_settings& settings) {
    // The value times 10^k rounded to d decimals is N / 10^d.
    integer_.clear();
    if (!zero_) {
        if (w > 0 && exponent_ + d + k > w) {  // too wide under every rounding (see the top)
            stars(w);
            return;
        }
        round_integer(std::int64_t{d} + k, settings.rounding);
    }
    const std::string_view n = integer_;
    const auto decimals = static_cast<std::size_t>(d);
    const char point = settings.comma ? ',' : '.';
    if (n.size() > decimals) {
        assemble(w, sign(settings), n.substr(0, n.size() - decimals), point, 0, n.substr(n.size() - decimals), "");
    } else {
        assemble(w, sign(settings), "", point, static_cast<std::int64_t>(decimals - n.size()), n, "");
    }
}

// False when the exponent does not fit the form.
bool reference_real_model::exponent_text(std::int64_t x, char letter, std::int32_t e) {
    char magnitude[24];
    const auto [end, error] = std::to_chars(magnitude, magnitude + sizeof magnitude, x < 0 ? -x : x);
    (void)error;
    const std::int64_t length = end - magnitude;
    exponent_text_.clear();
    if (e < 0) {
        if (length > 3) return false;
        if (length <= 2) exponent_text_.push_back(letter);
        exponent_text_.push_back(x < 0 ? '-' : '+');
        exponent_text_.append(static_cast<std::size_t>((length <= 2 ? 2 : 3) - length), '0');
    } else {
        if (length > e) return false;
        exponent_text_.push_back('E');
        exponent_text_.push_back(x < 0 ? '-' : '+');
        exponent_text_.append(static_cast<std::size_t>(e - length), '0');
    }
    exponent_text_.append(magnitude, end);
    return true;
}

void reference_real_model::exponent_field(std::int32_t w, std::int32_t d, std::int32_t e, char letter,
                                          const reference_settings& settings) {
    const std::int32_t k = settings.k;
    const bool k_allowed = k <= 0 ? k > -d : k < d + 2;
    if (!k_allowed) {
        stars(w);
        return;
    }
    const char point = settings.comma ? ',' : '.';
    if (zero_) {
        exponent_text(0, letter, e);
        if (k > 0) {
            assemble(w, sign(settings), "0", point, d - k + 1, "", exponent_text_);
        } else {
            assemble(w, sign(settings), "", point, d, "", exponent_text_);
        }
        return;
    }
    const std::int64_t s = k <= 0 ? d + k : d + 1;
    const std::int64_t q = round_significant(s, settings.rounding);
    if (!exponent_text(q - k, letter, e)) {
        stars(w);
        return;
    }
    const std::string_view digits = integer_;
    if (k <= 0) {
        assemble(w, sign(settings), "", point, -k, digits, exponent_text_);
    } else {
        const auto before = static_cast<std::size_t>(k);
        assemble(w, sign(settings), digits.substr(0, before), point, 0, digits.substr(before), exponent_text_);
    }
}

void reference_real_model::scientific_field(std::int32_t w, std::int32_t d, std::int32_t e,
                                            const reference_settings& settings) {
    const char point = settings.comma ? ',' : '.';
    if (zero_) {
        exponent_text(0, 'E', e);
        assemble(w, sign(settings), "0", point, d, "", exponent_text_);
        return;
    }
    const std::int64_t q = round_significant(std::int64_t{d} + 1, settings.rounding);
    if (!exponent_text(q - 1, 'E', e)) {
        stars(w);
        return;
    }
    const std::string_view digits = integer_;
    assemble(w, sign(settings), digits.substr(0, 1), point, 0, digits.substr(1), exponent_text_);
}

void reference_real_model::engineering_field(std::int32_t w, std::int32_t d, std::int32_t e,
                                             const reference_settings& settings) {
    const char point = settings.comma ? ',' : '.';
    if (zero_) {
        exponent_text(0, 'E', e);
        assemble(w, sign(settings), "0", point, d, "", exponent_text_);
        return;
    }
    // The exponent x, a multiple of 3, for which the value / 10^x rounded to d decimals lies in
    // [1, 1000).
    const std::int64_t near = 3 * floor_div(exponent_ - 1, 3);
    for (std::int64_t x = near - 3; x <= near + 3; x += 3) {
        round_integer(d - x, settings.rounding);
        const std::int64_t length = static_cast<std::int64_t>(integer_.size());
        if (length < d + 1 || length > d + 3) continue;
        if (!exponent_text(x, 'E', e)) {
            stars(w);
            return;
        }
        const std::string_view n = integer_;
        const auto before = static_cast<std::size_t>(length - d);
        assemble(w, sign(settings), n.substr(0, before), point, 0, n.substr(before), exponent_text_);
        return;
    }
    out_ = "no engineering exponent found";
}

void reference_real_model::general_field(std::int32_t w, std::int32_t d, std::int32_t e,
                                         const reference_settings& settings) {
    if (d < 0) d = is_double_ ? 17 : 9;
    if (d == 0) d = 1;
    const std::int32_t n = e >= 0 ? e + 2 : 4;
    if (w > 0 && w - n <= 0) {
        stars(w);
        return;
    }
    const std::int32_t fixed_width = w > 0 ? w - n : 0;
    reference_settings unscaled = settings;
    unscaled.k = 0;
    if (zero_) {
        fixed_field(fixed_width, d - 1, 0, unscaled);
    } else {
        const std::int64_t q = round_significant(d, settings.rounding);
        // N = 0.digits * 10^q: 0.1 <= N < 10^d exactly when 0 <= q <= d.
        if (q < 0 || q > d) {
            exponent_field(w, d, e, 'E', settings);
            return;
        }
        fixed_field(fixed_width, static_cast<std::int32_t>(d - q), 0, unscaled);
    }
    if (w == 0) return;
    if (out_.find('*') != std::string::npos) {
        stars(w);
        return;
    }
    out_.append(static_cast<std::size_t>(n), ' ');
}

void reference_real_model::special_field(std::int32_t w, const reference_settings& settings) {
    if (w > 0) {
        const float special =
            nan_ ? std::numeric_limits<float>::quiet_NaN()
                 : (negative_ ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity());
        out_ = reference_fixed_field(special, w, 0);
        return;
    }
    out_ = nan_ ? "NaN" : negative_ ? "-Inf" : settings.plus ? "+Inf" : "Inf";
}

std::string_view reference_real_model::field(const reference_descriptor& descriptor,
                                             const reference_settings& settings) {
    const std::string& form = descriptor.form;
    if (nan_ || infinite_) {
        special_field(descriptor.w, settings);
    } else if (form == "F") {
        fixed_field(descriptor.w, descriptor.d, settings.k, settings);
    } else if (form == "E" || form == "D") {
        exponent_field(descriptor.w, descriptor.d, descriptor.e, form == "E" ? 'E' : 'D', settings);
    } else if (form == "ES") {
        scientific_field(descriptor.w, descriptor.d, descriptor.e, settings);
    } else if (form == "EN") {
        engineering_field(descriptor.w, descriptor.d, descriptor.e, settings);
    } else if (form == "G") {
        general_field(descriptor.w, descriptor.d, descriptor.e, settings);
    } else {
        out_ = "unknown descriptor";
    }
    return out_;
}

}  // namespace fixedtext_tools
