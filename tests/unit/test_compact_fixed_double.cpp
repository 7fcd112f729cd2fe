// SPDX-License-Identifier: MIT
// The compact route of F editing for doubles held against the exact route: every shape it has
// (w 1 to 40, d 0 to 9) under every rounding mode and both decimal symbols, on ties at the last
// shown place and next to them, carries into a new digit, the edges of its domain and of each
// field's width, zeros, and random values. Where it declines, nothing may be written, and
// edit_real must still give the exact field.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editing/real/compact_fixed_double.hpp"
#include "editing/real/real_routes.hpp"

namespace fixedtext::detail {
namespace {

constexpr std::int32_t widest = 40;
constexpr std::int32_t most_decimals = 9;
constexpr char untouched = '\x7f';
constexpr std::size_t room = 64;
constexpr std::size_t guard = 8;  // before the field

constexpr rounding_mode every_mode[] = {rounding_mode::compatible, rounding_mode::nearest, rounding_mode::up,
                                        rounding_mode::down, rounding_mode::zero};

void add_with_neighbours(std::vector<double>& values, double v) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    for (const double x : {v, std::nextafter(v, infinity), std::nextafter(v, 0.0)}) {
        values.push_back(x);
        values.push_back(-x);
    }
}

// Values that test Fw.d for every w: ties at place d (odd multiples of 2^-(d+1)), runs of 9 then
// 5 that carry into a new digit, the powers of ten where the field runs out of room, the edges of
// the route's binary range, zeros, a subnormal and the specials.
std::vector<double> hard_values(std::int32_t d) {
    std::vector<double> values;
    for (const double j : {1.0, 3.0, 5.0, 19.0, 99.0, 12345.0, 1999999.0}) {
        add_with_neighbours(values, std::ldexp(j, -(d + 1)));
    }
    for (int k = 0; k <= 20; ++k) {
        const double unit = std::pow(10.0, -d);
        // 10^k - half a unit of place d: a carry to k + 1 digits before the point.
        add_with_neighbours(values, std::pow(10.0, k) - unit / 2);
        add_with_neighbours(values, std::pow(10.0, k));
    }
    for (const char* text : {"9.9999995", "0.5", "0.05", "0.95", "2.5", "999.5", "0.0000001", "123456789.987654321"}) {
        add_with_neighbours(values, std::strtod(text, nullptr));
    }
    for (const int e : {-75 - d, 52 - d, 53 - d, 105 - d, 106 - d, -1074, -1022}) {
        add_with_neighbours(values, std::ldexp(1.0, e));
    }
    for (const double v : {0.0, -0.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max()}) {
        values.push_back(v);
    }
    return values;
}

std::vector<double> random_values(std::size_t count, unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> exponent(-12.0, 22.0);
    std::vector<double> values;
    for (std::size_t i = 0; i < count; ++i) {
        const double magnitude = std::pow(10.0, exponent(random));
        values.push_back((random() & 1) != 0 ? -magnitude : magnitude);
    }
    return values;
}

std::vector<edit_settings> compact_settings() {
    std::vector<edit_settings> settings;
    for (const rounding_mode mode : every_mode) {
        for (const decimal_symbol symbol : {decimal_symbol::point, decimal_symbol::comma}) {
            edit_settings s;
            s.rounding = mode;
            s.decimal = symbol;
            settings.push_back(s);
        }
    }
    return settings;
}

std::string exact_field(double v, std::int32_t w, std::int32_t d, const edit_settings& settings) {
    char out[room];
    const std::size_t n = edit_real_exactly(out, v, {real_form::fixed, w, d, -1}, settings);
    return {out, n};
}

// The compact field, "" when declined; fails when it writes outside the field or while declining.
std::string compact_field(double v, std::int32_t w, std::int32_t d, const edit_settings& settings) {
    std::string out(guard + room, untouched);
    const std::size_t n = edit_fixed_compactly(out.data() + guard, v, w, d, settings);
    EXPECT_TRUE(n == 0 || n == static_cast<std::size_t>(w)) << "F" << w << "." << d << " of " << v;
    EXPECT_EQ(out.substr(0, guard), std::string(guard, untouched)) << "before F" << w << "." << d << " of " << v;
    EXPECT_EQ(out.substr(guard + n), std::string(room - n, untouched)) << "F" << w << "." << d << " of " << v;
    return out.substr(guard, n);
}

// Counts the fields the route declined; each field it writes, and edit_real's, must be exact.
std::size_t declined_fields(const std::vector<double>& values, std::int32_t w, std::int32_t d,
                            const std::vector<edit_settings>& settings) {
    std::size_t declined = 0;
    for (const edit_settings& s : settings) {
        for (const double v : values) {
            const std::string exact = exact_field(v, w, d, s);
            const std::string compact = compact_field(v, w, d, s);
            if (compact.empty()) {
                ++declined;
            } else {
                EXPECT_EQ(compact, exact)
                    << "F" << w << "." << d << " of " << v << " mode " << static_cast<int>(s.rounding);
            }
            char out[room];
            const std::size_t n = edit_real(out, v, {real_form::fixed, w, d, -1}, s);
            EXPECT_EQ(std::string(out, n), exact) << "edit_real F" << w << "." << d << " of " << v;
        }
    }
    return declined;
}

TEST(compact_fixed_double, every_shape_gives_the_exact_field) {
    const std::vector<edit_settings> settings = compact_settings();
    const std::vector<double> random = random_values(40, 7);
    for (std::int32_t d = 0; d <= most_decimals; ++d) {
        const std::vector<double> hard = hard_values(d);
        for (std::int32_t w = 1; w <= widest; ++w) {
            declined_fields(hard, w, d, settings);
            declined_fields(random, w, d, settings);
        }
    }
}

// Within 2^(-75-d) <= |v| < 2^(106-d), and for zero, the route declines only a value of more than
// 19 digits that the field could hold: never in a field of at most 20 columns.
TEST(compact_fixed_double, takes_every_value_of_its_domain) {
    const std::vector<edit_settings> settings = compact_settings();
    std::mt19937_64 random(11);
    for (std::int32_t d = 0; d <= most_decimals; ++d) {
        std::uniform_real_distribution<double> exponent(-75.0 - d, 18.0 - d);
        std::vector<double> values = {0.0, -0.0, std::ldexp(1.0, -75 - d), -std::ldexp(1.0, -75 - d)};
        for (int i = 0; i < 50; ++i) values.push_back(((random() & 1) != 0 ? -1.0 : 1.0) * std::exp2(exponent(random)));
        for (const std::int32_t w : {d + 3, 30, 40}) {
            EXPECT_EQ(declined_fields(values, w, d, settings), 0u) << "F" << w << "." << d;
        }
        for (const double v :
             {std::ldexp(1.0, 52 - d), -std::ldexp(1.0, 53 - d), std::nextafter(std::ldexp(1.0, 106 - d), 0.0)}) {
            values.push_back(v);
        }
        for (const std::int32_t w : {1, d + 2, 12, 20}) {
            EXPECT_EQ(declined_fields(values, w, d, settings), 0u) << "F" << w << "." << d;
        }
    }
}

TEST(compact_fixed_double, declines_outside_its_shapes_settings_and_values) {
    struct decline_case {
        double value;
        std::int32_t w;
        std::int32_t d;
        std::int32_t scale;
        sign_mode sign;
    };
    const decline_case cases[] = {
        {1.5, 0, 3, 0, sign_mode::suppress},    // as wide as needed
        {1.5, 41, 3, 0, sign_mode::suppress},   // wider than the table
        {1.5, 20, 10, 0, sign_mode::suppress},  // more decimals than it has
        {1.5, 12, 3, 1, sign_mode::suppress},   // a scale factor
        {1.5, 12, 3, 0, sign_mode::plus},       // SP
        {std::ldexp(1.0, -81), 12, 5, 0, sign_mode::suppress},
        {std::nextafter(std::ldexp(1.0, -75 - 6), 0.0), 12, 6, 0, sign_mode::suppress},
        {std::ldexp(1.0, 100), 12, 6, 0, sign_mode::suppress},
        {1e300, 40, 0, 0, sign_mode::suppress},
        {1e25, 40, 3, 0, sign_mode::suppress},  // more than 19 digits, and the field could hold them
        {std::numeric_limits<double>::denorm_min(), 12, 6, 0, sign_mode::suppress},
        {std::numeric_limits<double>::infinity(), 12, 6, 0, sign_mode::suppress},
        {std::numeric_limits<double>::quiet_NaN(), 12, 6, 0, sign_mode::suppress},
    };
    for (const decline_case& c : cases) {
        edit_settings s;
        s.scale = c.scale;
        s.sign = c.sign;
        EXPECT_EQ(compact_field(c.value, c.w, c.d, s), "") << "F" << c.w << "." << c.d << " of " << c.value;
    }
}

// A few fields spelled out, so that a fault shared with the exact route still shows.
TEST(compact_fixed_double, writes_the_familiar_fields) {
    struct field_case {
        double value;
        std::int32_t w;
        std::int32_t d;
        rounding_mode mode;
        const char* field;
    };
    const field_case cases[] = {
        {9.9999996, 12, 6, rounding_mode::compatible, "   10.000000"},
        {9.9999995, 12, 6, rounding_mode::compatible, "    9.999999"},  // the double lies below the tie
        {9.5, 4, 0, rounding_mode::compatible, " 10."},
        {9.5, 4, 0, rounding_mode::nearest, " 10."},
        {10.5, 4, 0, rounding_mode::nearest, " 10."},
        {-0.0000001, 12, 6, rounding_mode::compatible, "   -0.000000"},
        {-0.0, 12, 6, rounding_mode::compatible, "   -0.000000"},
        {0.25, 6, 1, rounding_mode::compatible, "   0.3"},
        {0.25, 6, 1, rounding_mode::nearest, "   0.2"},
        {-0.25, 6, 1, rounding_mode::up, "  -0.2"},
        {-0.25, 6, 1, rounding_mode::down, "  -0.3"},
        {0.29, 6, 1, rounding_mode::zero, "   0.2"},
        {2.5, 3, 0, rounding_mode::compatible, " 3."},
        {-0.5, 4, 2, rounding_mode::compatible, "-.50"},
        {99999.9999996, 12, 6, rounding_mode::compatible, "************"},
        {12345.5, 12, 6, rounding_mode::compatible, "12345.500000"},
        {-1234.5, 12, 6, rounding_mode::compatible, "-1234.500000"},
        {-12345.5, 12, 6, rounding_mode::compatible, "************"},
        {1e18, 20, 6, rounding_mode::compatible, "********************"},
        {123456789.0, 30, 9, rounding_mode::compatible, "           123456789.000000000"},
    };
    for (const field_case& c : cases) {
        edit_settings s;
        s.rounding = c.mode;
        EXPECT_EQ(compact_field(c.value, c.w, c.d, s), c.field) << "F" << c.w << "." << c.d << " of " << c.value;
    }
}

}  // namespace
}  // namespace fixedtext::detail
