// SPDX-License-Identifier: MIT
// The fast model of real editing, built by the same literal steps as the slow one
// (reference_real_slow.hpp) but on a prefix of the exact decimal digits: GMP gives the leading
// digits of the value and whether any digit after them is nonzero, and a field asks for more
// only when its rounding looks further. One model per thread: its big numbers and strings are
// reused, so a value costs no allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <gmp.h>

#include "reference_real_types.hpp"

namespace fixedtext_tools {

class reference_real_model {
public:
    reference_real_model();
    ~reference_real_model();
    reference_real_model(const reference_real_model&) = delete;
    reference_real_model& operator=(const reference_real_model&) = delete;

    // The value later fields are edited from: a double's exact value, or a single's
    // 23-significant-digit form.
    void set_value(double value);
    void set_value(float value);

    // The field for the value set last; valid until the next call.
    std::string_view field(const reference_descriptor& descriptor, const reference_settings& settings);

private:
    // value = 0.digits_ * 10^exponent_ (plus a nonzero tail when rest_nonzero_)
    bool nan_ = false;
    bool infinite_ = false;
    bool negative_ = false;
    bool zero_ = false;
    bool is_double_ = false;
    double magnitude_ = 0.0;  // for a double, to make more digits on demand
    std::string digits_;
    std::int64_t exponent_ = 0;
    bool rest_nonzero_ = false;

    std::string integer_;  // the rounded integer of the last rounding
    std::string exponent_text_;
    std::string out_;
    mpz_t numerator_;
    mpz_t denominator_;
    mpz_t quotient_;
    mpz_t remainder_;

    bool take_finite_nonzero(double value, bool is_double);
    void make_digits(double magnitude, std::int64_t wanted);
    void need_digits(std::int64_t count);
    void round_integer(std::int64_t p, reference_rounding mode);
    std::int64_t round_significant(std::int64_t s, reference_rounding mode);
    void assemble(std::int32_t w, std::string_view sign, std::string_view before, char point, std::int64_t zeros,
                  std::string_view after, std::string_view exponent);
    void stars(std::int32_t w);
    std::string_view sign(const reference_settings& settings) const;
    bool exponent_text(std::int64_t x, char letter, std::int32_t e);
    void fixed_field(std::int32_t w, std::int32_t d, std::int32_t k, const reference_settings& settings);
    void exponent_field(std::int32_t w, std::int32_t d, std::int32_t e, char letter,
                        const reference_settings& settings);
    void scientific_field(std::int32_t w, std::int32_t d, std::int32_t e, const reference_settings& settings);
    void engineering_field(std::int32_t w, std::int32_t d, std::int32_t e, const reference_settings& settings);
    void general_field(std::int32_t w, std::int32_t d, std::int32_t e, const reference_settings& settings);
    void special_field(std::int32_t w, const reference_settings& settings);
};

}  // namespace fixedtext_tools
