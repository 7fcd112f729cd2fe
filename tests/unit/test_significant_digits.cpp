// SPDX-License-Identifier: MIT
// The quick route of real editing held against the exact route: its pieces (the wide products,
// the decimal exponent, the rounded scaled value) against exact_digits, and whole fields of every
// real form, mode and setting against the exact route's fields, on hard values (powers of two and
// ten and their neighbours, ties at many places and next to them, carries, subnormals, extremes)
// and on random ones, where the quick route must also decide nearly every case.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editing/real/exact_decimal.hpp"
#include "editing/real/real_routes.hpp"
#include "editing/real/significant_digits.hpp"
#include "editing/real/wide_product.hpp"

namespace fixedtext::detail {
namespace {

constexpr rounding_mode every_mode[] = {rounding_mode::compatible, rounding_mode::nearest, rounding_mode::up,
                                        rounding_mode::down, rounding_mode::zero};

template <typename Real>
void add_with_neighbours(std::vector<Real>& values, Real v) {
    constexpr Real infinity = std::numeric_limits<Real>::infinity();
    for (const Real x : {v, std::nextafter(v, infinity), std::nextafter(v, Real{0})}) {
        if (std::isfinite(x) && x != 0) {
            values.push_back(x);
            values.push_back(-x);
        }
    }
}

// Powers of two and ten, ties at many places (j * 2^-t ends in 5 at place t; j * 5 * 10^k at
// place -k), carries (runs of 9 then 5), the subnormal and normal extremes: each with its
// neighbours and both signs.
template <typename Real>
std::vector<Real> hard_values() {
    using limits = std::numeric_limits<Real>;
    std::vector<Real> values;
    for (int e = limits::min_exponent - limits::digits; e < limits::max_exponent; ++e) {
        add_with_neighbours(values, std::ldexp(Real{1}, e));
    }
    for (int k = limits::min_exponent10 - limits::digits10 - 1; k <= limits::max_exponent10; ++k) {
        add_with_neighbours(values, static_cast<Real>(std::strtod(("1e" + std::to_string(k)).c_str(), nullptr)));
    }
    for (int t = 1; t <= 64; ++t) {
        for (const int j : {1, 3, 7, 9, 19, 99, 12345, 999999}) {
            add_with_neighbours(values, std::ldexp(static_cast<Real>(j), -t));
        }
    }
    for (int k = 0; k <= 20; ++k) {
        for (const double j : {1.0, 3.0, 12.0, 99.0, 123456.0}) {
            add_with_neighbours(values, static_cast<Real>(j * 5 * std::pow(10.0, k)));
        }
    }
    for (const char* text : {"9.5", "99.95", "9.9999995", "999999.5", "9.999995e-7", "0.99999999999999994",
                             "9999999999999999", "99999999999999999999", "9.9999999999999999e22", "0.5", "0.05", "0.95",
                             "1.5", "2.5", "999.5", "9995", "0.0095", "123456789012345678"}) {
        add_with_neighbours(values, static_cast<Real>(std::strtod(text, nullptr)));
    }
    for (const Real v : {limits::denorm_min(), limits::denorm_min() * 3, limits::min(),
                         limits::min() - limits::denorm_min(), limits::max(), limits::epsilon(), Real{1}}) {
        add_with_neighbours(values, v);
    }
    return values;
}

template <typename Real>
std::vector<Real> random_values(std::size_t count, unsigned seed) {
    std::mt19937_64 random(seed);
    std::vector<Real> values;
    while (values.size() < count) {
        Real v{};
        if constexpr (sizeof(Real) == sizeof(float)) {
            v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        } else {
            v = std::bit_cast<double>(random());
        }
        if (std::isfinite(v) && v != 0) values.push_back(v);
    }
    // Magnitudes of everyday sizes as well, where the exact powers of ten are used.
    std::uniform_real_distribution<double> exponent(-25.0, 25.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double magnitude = std::pow(10.0, exponent(random));
        values.push_back(static_cast<Real>((random() & 1) != 0 ? -magnitude : magnitude));
    }
    return values;
}

// The exact route's magnitude times 10^place rounded, as a whole number; false beyond 2^64.
bool exact_scaled(exact_digits& source, std::int32_t place, rounding_mode mode, std::uint64_t& out) {
    rounded_decimal r;
    source.round_at_place(place, mode, r);
    out = 0;
    if (r.count == 0) return true;
    const std::int64_t places = std::int64_t{r.exponent} + place;
    if (places > 20) return false;
    for (std::int64_t i = 0; i < places; ++i) {
        const std::uint64_t digit = i < r.count ? static_cast<std::uint64_t>(r.digits[i] - '0') : 0;
        if (out > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
        out = out * 10 + digit;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pieces

TEST(significant_digits, products_from_halves_match_the_wide_product) {
    std::vector<std::uint64_t> words = {
        0, 1, 2, 0xFFFFFFFFu, 0x100000000u, ~std::uint64_t{0}, ~std::uint64_t{0} - 1, std::uint64_t{1} << 63};
    std::mt19937_64 random(5);
    for (int i = 0; i < 2000; ++i) words.push_back(random() >> (random() % 64));
    for (const std::uint64_t a : words) {
        for (const std::uint64_t b : {words[static_cast<std::size_t>(a % words.size())], ~std::uint64_t{0}, a}) {
            const unsigned_128 halves = multiply_by_halves(a, b);
            const unsigned_128 wide = multiply_wide(a, b);
            EXPECT_EQ(halves.high, wide.high) << a << " * " << b;
            EXPECT_EQ(halves.low, wide.low) << a << " * " << b;
        }
    }
}

TEST(significant_digits, powers_of_ten_rise_by_ten) {
    // Each significand times 10, over 8 or 16 to stay normalized, falls short of the next one's
    // by at most 2 units (both are rounded down), and the exact ones are 10^k shifted.
    for (std::int32_t k = least_quick_power; k < greatest_quick_power; ++k) {
        const power_of_ten_128& low = power_of_ten(k);
        const power_of_ten_128& high = power_of_ten(k + 1);
        const std::int32_t shift = high.binary_exponent - low.binary_exponent;
        ASSERT_TRUE(shift == 3 || shift == 4) << k;
        ASSERT_NE(low.significand.high >> 63, 0u) << k;
        const unsigned_192 times_ten = multiply_wide(10, low.significand);
        const std::uint64_t top = (times_ten.words[2] << (64 - shift)) | (times_ten.words[1] >> shift);
        const std::uint64_t bottom = (times_ten.words[1] << (64 - shift)) | (times_ten.words[0] >> shift);
        const std::uint64_t borrow = high.significand.low < bottom ? 1 : 0;
        const std::uint64_t short_high = high.significand.high - top - borrow;
        const std::uint64_t short_low = high.significand.low - bottom;
        EXPECT_TRUE(short_high == 0 && short_low <= 2) << k;
    }
    for (std::int32_t k = 0; k <= 19; ++k) {
        const power_of_ten_128& p = power_of_ten(k);
        EXPECT_TRUE(p.exact);
        EXPECT_EQ(p.significand.high >> (63 - p.binary_exponent), powers_of_ten[static_cast<std::size_t>(k)]) << k;
        EXPECT_EQ(p.significand.low, 0u);
    }
    EXPECT_FALSE(power_of_ten(-1).exact);
}

template <typename Real>
void expect_exponents_match(const std::vector<Real>& values) {
    for (const Real v : values) {
        exact_digits source(v);
        ASSERT_EQ(decimal_exponent(magnitude_of(v)), source.exponent()) << v;
    }
}

TEST(significant_digits, decimal_exponent_is_exact) {
    expect_exponents_match(hard_values<double>());
    expect_exponents_match(hard_values<float>());
    expect_exponents_match(random_values<double>(20000, 7));
    expect_exponents_match(random_values<float>(20000, 8));
}

// Every value at every count of significant digits 1 to 19 and every mode, and at the place
// beside each (what G and EN round at): the quick result, where there is one, equals the exact.
template <typename Real>
std::size_t undecided_scaled(const std::vector<Real>& values, std::size_t& cases) {
    std::size_t undecided = 0;
    for (const Real v : values) {
        const binary_magnitude magnitude = magnitude_of(v);
        const std::int32_t q = decimal_exponent(magnitude);
        for (std::int32_t digits = -1; digits <= most_quick_digits; ++digits) {
            for (const rounding_mode mode : every_mode) {
                std::uint64_t quick = 0;
                ++cases;
                if (!round_scaled(magnitude, q, digits - q, mode, quick)) {
                    ++undecided;
                    continue;
                }
                exact_digits source(v);
                std::uint64_t exact = 0;
                if (!exact_scaled(source, digits - q, mode, exact) || quick != exact) {
                    ADD_FAILURE() << v << " at " << digits << " digits, mode " << static_cast<int>(mode) << ": quick "
                                  << quick << ", exact " << exact;
                    return undecided;
                }
            }
        }
    }
    return undecided;
}

// Runs a comparison over the hard values and then over random ones; the share of random cases the
// quick route left undecided, so that no comparison passes by deciding nothing.
struct undecided_share {
    std::size_t undecided = 0;
    std::size_t cases = 0;
};

template <typename Comparison>
undecided_share compare_hard_then_random(Comparison compare, std::size_t random_count, unsigned seed) {
    std::size_t hard_cases = 0;
    compare(hard_values<double>(), hard_cases);
    compare(hard_values<float>(), hard_cases);
    undecided_share random;
    random.undecided = compare(random_values<double>(random_count, seed), random.cases) +
                       compare(random_values<float>(random_count, seed + 1), random.cases);
    return random;
}

TEST(significant_digits, scaled_values_round_as_the_exact_route) {
    const undecided_share share = compare_hard_then_random(
        [](const auto& values, std::size_t& cases) { return undecided_scaled(values, cases); }, 3000, 9);
    EXPECT_LT(share.undecided * 1000, share.cases) << share.undecided << " of " << share.cases;
}

// ---------------------------------------------------------------------------------------------
// Whole fields

struct field_case {
    real_form form;
    std::int32_t w;
    std::int32_t d;
    std::int32_t e;
};

constexpr field_case field_cases[] = {
    {real_form::exponent, 12, 5, -1},   {real_form::exponent, 10, 3, 1},      {real_form::exponent_d, 12, 5, -1},
    {real_form::exponent, 30, 18, 3},   {real_form::scientific, 14, 6, -1},   {real_form::scientific, 24, 16, -1},
    {real_form::scientific, 9, 2, 3},   {real_form::scientific, 0, 4, -1},    {real_form::engineering, 15, 6, -1},
    {real_form::engineering, 12, 2, 1}, {real_form::engineering, 30, 16, -1}, {real_form::general, 14, 6, -1},
    {real_form::general, 10, 3, 2},     {real_form::general, 0, -1, -1},      {real_form::general, 0, 5, -1},
    {real_form::general, 30, 19, -1},   {real_form::general, 8, 1, -1},       {real_form::fixed, 30, 6, -1},
    {real_form::fixed, 0, 3, -1},       {real_form::fixed, 12, 6, -1},        {real_form::fixed, 25, 12, -1},
    {real_form::fixed, 3, 0, -1},       {real_form::fixed, 70, 10, -1},       {real_form::fixed, 5, 1, -1},
    {real_form::exponent, 80, 5, -1},   {real_form::exponent, 7, 1, -1},
};

// Settings beside the defaults: scale factors, a plus sign, a decimal comma.
std::vector<edit_settings> every_setting() {
    std::vector<edit_settings> settings;
    for (const rounding_mode mode : every_mode) {
        for (const std::int32_t scale : {0, -2, 1, 3}) {
            edit_settings s;
            s.rounding = mode;
            s.scale = scale;
            if (scale == 1) s.sign = sign_mode::plus;
            if (scale == 3) s.decimal = decimal_symbol::comma;
            settings.push_back(s);
        }
    }
    return settings;
}

template <typename Real, typename Cases>
std::size_t undecided_fields(const std::vector<Real>& values, std::size_t& cases, const Cases& descriptors,
                             const std::vector<edit_settings>& settings) {
    std::size_t undecided = 0;
    char quick[512];
    char exact[512];
    for (const Real v : values) {
        for (const field_case& c : descriptors) {
            const real_descriptor descriptor{c.form, c.w, c.d, c.e};
            for (const edit_settings& s : settings) {
                ++cases;
                const std::size_t quick_length = edit_real_quickly(quick, v, descriptor, s);
                if (quick_length == 0) {
                    ++undecided;
                    continue;
                }
                const std::size_t exact_length = edit_real_exactly(exact, v, descriptor, s);
                if (std::string(quick, quick_length) != std::string(exact, exact_length)) {
                    ADD_FAILURE() << v << " form " << static_cast<int>(c.form) << " w " << c.w << " d " << c.d << " e "
                                  << c.e << " mode " << static_cast<int>(s.rounding) << " k " << s.scale << ": quick '"
                                  << std::string(quick, quick_length) << "', exact '"
                                  << std::string(exact, exact_length) << "'";
                    return undecided;
                }
            }
        }
    }
    return undecided;
}

TEST(significant_digits, fields_match_the_exact_route) {
    const undecided_share share = compare_hard_then_random(
        [](const auto& values, std::size_t& cases) {
            return undecided_fields(values, cases, field_cases, every_setting());
        },
        300, 11);
    // Zero, wide fields, more than 19 digits and single F stay with the exact route, so fewer
    // fields than digit roundings are decided; most still are.
    EXPECT_LT(share.undecided * 4, share.cases) << share.undecided << " of " << share.cases;
}

// The editors built per shape of E, D, ES (k = 0 or 1, 1 to 17 decimals) and EN: each at the
// narrowest width it takes, one more (room for the zero or the sign), and the widths around,
// below which the general way writes the field.
std::vector<field_case> exponent_shape_cases() {
    std::vector<field_case> cases;
    for (std::int32_t d = 1; d <= 17; ++d) {
        const std::int32_t narrowest = 8 * ((d + 7) / 8) + 4;
        for (const real_form form : {real_form::exponent, real_form::exponent_d, real_form::scientific}) {
            for (const std::int32_t w : {narrowest, narrowest + 1, d + 5, d + 6, d + 7, 40}) {
                cases.push_back({form, w, d, -1});
            }
        }
        // EN takes widths with four places before the point; beyond 16 decimals it is exact.
        if (d > 16) continue;
        for (const std::int32_t w : {narrowest, d + 8, d + 9, d + 10, 40})
            cases.push_back({real_form::engineering, w, d, -1});
    }
    return cases;
}

// Every mode under k = 0 and k = 1, with and without a plus sign and a decimal comma.
std::vector<edit_settings> shape_settings() {
    std::vector<edit_settings> settings;
    for (const rounding_mode mode : every_mode) {
        for (const std::int32_t scale : {0, 1}) {
            for (const bool plus : {false, true}) {
                edit_settings s;
                s.rounding = mode;
                s.scale = scale;
                s.sign = plus ? sign_mode::plus : s.sign;
                s.decimal = plus == (scale == 0) ? decimal_symbol::comma : decimal_symbol::point;
                settings.push_back(s);
            }
        }
    }
    return settings;
}

// Every stride-th value, starting with the first (the neighbours and signs come in sixes).
template <typename Real>
std::vector<Real> every_nth(const std::vector<Real>& values, std::size_t stride) {
    std::vector<Real> some;
    for (std::size_t i = 0; i < values.size(); i += stride) some.push_back(values[i]);
    return some;
}

TEST(significant_digits, exponent_shape_editors_match_the_exact_route) {
    const std::vector<field_case> cases = exponent_shape_cases();
    const std::vector<edit_settings> settings = shape_settings();
    std::size_t count = 0;
    undecided_fields(every_nth(hard_values<double>(), 19), count, cases, settings);
    undecided_fields(every_nth(hard_values<float>(), 5), count, cases, settings);
    std::size_t random_count = 0;
    const std::size_t undecided = undecided_fields(random_values<double>(150, 13), random_count, cases, settings) +
                                  undecided_fields(random_values<float>(150, 14), random_count, cases, settings);
    EXPECT_LT(undecided * 100, random_count) << undecided << " of " << random_count;
}

TEST(significant_digits, edit_real_takes_the_quick_route_only_where_it_matches) {
    // The public entry gives the exact field for values on either side of the quick route's reach.
    const real_descriptor descriptor{real_form::general, 0, -1, -1};
    const edit_settings settings;
    char quick[512];
    char exact[512];
    for (const double v : {0.0, -0.0, 1e-300, 0.1, 2.5, 1e300, std::numeric_limits<double>::infinity()}) {
        const std::size_t a = edit_real(quick, v, descriptor, settings);
        const std::size_t b = edit_real_exactly(exact, v, descriptor, settings);
        EXPECT_EQ(std::string(quick, a), std::string(exact, b)) << v;
    }
}

}  // namespace
}  // namespace fixedtext::detail
