// SPDX-License-Identifier: MIT
// The compact route of real editing held to the exact route: every field it writes must be the
// exact route's, byte for byte, and it must take the common fields of its domain (zero and
// magnitudes in [2^-34, 2^34)) rather than decline them.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editing/real/compact_reals.hpp"
#include "editing/real/real_routes.hpp"
#include "fixedtext/real_editing.hpp"

namespace fixedtext::detail {
namespace {

constexpr real_descriptor E(std::int32_t w, std::int32_t d) { return {real_form::exponent, w, d, -1}; }
constexpr real_descriptor D(std::int32_t w, std::int32_t d) { return {real_form::exponent_d, w, d, -1}; }
constexpr real_descriptor ES(std::int32_t w, std::int32_t d) { return {real_form::scientific, w, d, -1}; }
constexpr real_descriptor EN(std::int32_t w, std::int32_t d) { return {real_form::engineering, w, d, -1}; }
constexpr real_descriptor G(std::int32_t w, std::int32_t d) { return {real_form::general, w, d, -1}; }

// Shapes of every family: the benchmarks' ones, the narrowest widths (no room for the zero
// before the point or for a sign), the widest spares and the most digits each family takes.
const std::vector<real_descriptor>& compact_shapes() {
    static const std::vector<real_descriptor> shapes = {
        E(12, 5),   E(6, 1),   E(8, 3),   E(9, 3),  E(10, 3),  E(29, 17), E(22, 10),  E(20, 12),
        D(12, 5),   D(25, 17), ES(14, 6), ES(7, 1), ES(9, 3),  ES(10, 3), ES(17, 10), ES(24, 16),
        ES(28, 16), EN(15, 6), EN(7, 1),  EN(9, 1), EN(11, 3), EN(13, 6), EN(26, 14), EN(21, 14),
        G(14, 6),   G(6, 1),   G(10, 5),  G(11, 5), G(12, 6),  G(20, 15), G(27, 15),  G(17, 9)};
    return shapes;
}

// The settings the route covers: any sign mode and decimal symbol, RC, and k = 0 or (for E and D)
// 1; ES and EN take any k, since it does not act on them.
std::vector<edit_settings> compact_settings() {
    return {{}, {0, sign_mode::plus, decimal_symbol::comma, rounding_mode::compatible}, {1}, {-3}};
}

bool covered(const real_descriptor& descriptor, const edit_settings& settings) {
    switch (descriptor.form) {
        case real_form::exponent:
        case real_form::exponent_d:
            // Under k = 1 the mantissa shows d + 1 digits, 17 at most.
            return settings.scale == 0 || (settings.scale == 1 && descriptor.d <= 16);
        case real_form::general: return settings.scale == 0;
        default: return true;
    }
}

std::string exact_field(auto value, const real_descriptor& descriptor, const edit_settings& settings) {
    char text[512];
    return {text, edit_real_exactly(text, value, descriptor, settings)};
}

// Declined counts only the fields the route should take: covered shapes and settings, values
// of the domain, fields that fit (the general way writes the asterisks).
struct route_count {
    std::size_t taken = 0;
    std::size_t declined = 0;
};

template <typename Real>
bool in_domain(Real v) {
    const Real magnitude = std::fabs(v);
    return v == 0 || (magnitude >= std::ldexp(Real{1}, -34) && magnitude < std::ldexp(Real{1}, 34));
}

// Holds every field the compact route writes to the exact route, and the public entry too.
template <typename Real>
void compare_with_exact(const std::vector<Real>& values, route_count& count) {
    for (const real_descriptor& descriptor : compact_shapes()) {
        for (const edit_settings& settings : compact_settings()) {
            for (const Real v : values) {
                char compact[512];
                char entry[512];
                const std::string exact = exact_field(v, descriptor, settings);
                const std::size_t length = edit_real_compactly(compact, v, descriptor, settings);
                ASSERT_EQ(std::string(entry, edit_real(entry, v, descriptor, settings)), exact)
                    << std::hexfloat << v << " w " << descriptor.w << " d " << descriptor.d;
                if (length == 0) {
                    if (covered(descriptor, settings) && in_domain(v) && exact.find('*') == std::string::npos) {
                        ++count.declined;
                    }
                    continue;
                }
                ++count.taken;
                ASSERT_TRUE(covered(descriptor, settings)) << "took a field it does not cover";
                ASSERT_EQ(std::string(compact, length), exact)
                    << std::hexfloat << v << " form " << static_cast<int>(descriptor.form) << " w " << descriptor.w
                    << " d " << descriptor.d << " k " << settings.scale;
            }
        }
    }
}

template <typename Real>
void add_with_neighbours(std::vector<Real>& values, Real v) {
    for (const Real x : {v, std::nextafter(v, Real{0}), std::nextafter(v, std::numeric_limits<Real>::infinity())}) {
        values.push_back(x);
        values.push_back(-x);
    }
}

// Values that test the arithmetic's edges: the domain's ends, powers of two and ten, ties at the
// shown place (before and after the point), carries to a new leading digit at every width.
template <typename Real>
std::vector<Real> edge_values() {
    std::vector<Real> values{Real{0}, -Real{0}};
    for (int e = -36; e <= 36; ++e) add_with_neighbours(values, std::ldexp(Real{1}, e));
    for (int k = -12; k <= 12; ++k) add_with_neighbours(values, static_cast<Real>(std::pow(10.0, k)));
    // Carries: 9s that round up at 1 to 17 digits, on both sides of the point.
    for (int digits = 1; digits <= 17; ++digits) {
        const double nines = 1.0 - std::pow(10.0, -digits);
        for (int k = -10; k <= 10; k += 3) add_with_neighbours(values, static_cast<Real>(nines * std::pow(10.0, k)));
        const double tie = 1.0 - 0.5 * std::pow(10.0, -digits);
        for (int k = -10; k <= 10; k += 3) add_with_neighbours(values, static_cast<Real>(tie * std::pow(10.0, k)));
    }
    // Exact ties: halves of odd numbers and their binary scalings, whole numbers ending in 5.
    for (int t = 1; t <= 30; ++t) {
        for (const int j : {1, 3, 33, 12345, 999999, 1234567}) add_with_neighbours(values, std::ldexp(Real(j), -t));
    }
    for (const double j : {5.0, 15.0, 125.0, 12345.0, 999995.0, 1234565.0, 99999995.0, 1999999995.0}) {
        add_with_neighbours(values, static_cast<Real>(j));
    }
    for (const Real v : {Real(0.1), Real(0.0999995), Real(0.09999995), Real(999999.5), Real(99999.95), Real(9.99995),
                         Real(0.999995), Real(999.9995), Real(99.5), Real(1.5), Real(2.5)}) {
        add_with_neighbours(values, v);
    }
    return values;
}

// Random values of the domain and a little beyond it, in every binade.
template <typename Real>
std::vector<Real> random_values(std::size_t count, unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> exponent(-11.0, 11.0);
    std::vector<Real> values;
    for (std::size_t i = 0; i < count; ++i) {
        const double magnitude = std::pow(10.0, exponent(random));
        values.push_back(static_cast<Real>((random() & 1) != 0 ? -magnitude : magnitude));
    }
    return values;
}

TEST(compact_real_editing, edge_values_match_the_exact_route) {
    if (!compact_reals_available) GTEST_SKIP() << "no 128-bit products: the route is left out";
    route_count doubles;
    route_count singles;
    compare_with_exact(edge_values<double>(), doubles);
    compare_with_exact(edge_values<float>(), singles);
    // Only singles rounded to 23 digits near halfway are declined.
    EXPECT_EQ(doubles.declined, 0u);
    EXPECT_LT(singles.declined * 20, singles.taken);
}

TEST(compact_real_editing, random_values_match_the_exact_route_and_are_taken) {
    if (!compact_reals_available) GTEST_SKIP() << "no 128-bit products: the route is left out";
    route_count doubles;
    route_count singles;
    compare_with_exact(random_values<double>(3000, 31), doubles);
    compare_with_exact(random_values<float>(3000, 32), singles);
    // Within its reach only singles near halfway are declined, far fewer than 1 in 1000.
    EXPECT_EQ(doubles.declined, 0u);
    EXPECT_LT(singles.declined * 1000, singles.taken) << singles.taken << " taken, " << singles.declined << " declined";
}

TEST(compact_real_editing, singles_near_halfway_from_their_23_digit_form_are_declined) {
    if (!compact_reals_available) GTEST_SKIP() << "no 128-bit products: the route is left out";
    // Each lies, exactly, within half a unit of its 23rd digit (or, judged on the product's upper
    // word alone, a little more) of a halfway point at 17 (ES24.16), 15 (G27.15), 12 (E20.12) or 11
    // (ES17.10) digits, where its 23-digit form may round the other way: the first below 1 that
    // ES24.16 and E20.12 meet (of 301 and 39), and all that G27.15 and ES17.10 do.
    const std::vector<std::uint32_t> scientific_bits = {0x2e8d6e34, 0x2e916dad, 0x2e9ff364,
                                                        0x2ea3f2dd, 0x2eae791b, 0x2eb27894};
    const std::vector<std::uint32_t> general_bits = {0x2f3933e0, 0x30e780d8, 0x3290b087};
    const std::vector<std::uint32_t> twelve_bits = {0x2ea12078, 0x2ea58996, 0x2ea9f2b4,
                                                    0x2eae5bd2, 0x2eb2c4f0, 0x2eb72e0e};
    const std::vector<std::uint32_t> eleven_bits = {0x3156a3f0, 0x3220faf4, 0x33062676, 0x33c939b1};
    std::vector<float> values;
    char out[512];
    for (const auto& [descriptor, patterns] :
         {std::pair{ES(24, 16), scientific_bits}, std::pair{G(27, 15), general_bits}, std::pair{E(20, 12), twelve_bits},
          std::pair{ES(17, 10), eleven_bits}}) {
        for (const std::uint32_t bits : patterns) {
            const float v = std::bit_cast<float>(bits);
            EXPECT_EQ(edit_real_compactly(out, v, descriptor, {}), 0u) << std::hexfloat << v;
            EXPECT_EQ(std::string(out, edit_real(out, v, descriptor, {})), exact_field(v, descriptor, {}));
            values.push_back(v);
            values.push_back(-v);
        }
    }
    route_count count;
    compare_with_exact(values, count);
}

TEST(compact_real_editing, declines_outside_its_domain_and_its_settings) {
    if (!compact_reals_available) GTEST_SKIP() << "no 128-bit products: the route is left out";
    char out[512];
    // The domain ends at 2^-34 and 2^34; zero is in it, subnormals and the special values not.
    const auto inside = [](auto one) {
        using Real = decltype(one);
        return std::vector<Real>{Real{0}, -Real{0}, std::ldexp(one, -34), std::nextafter(std::ldexp(one, 34), Real{0})};
    };
    const auto outside = [](auto one) {
        using Real = decltype(one);
        using limits = std::numeric_limits<Real>;
        return std::vector<Real>{std::nextafter(std::ldexp(one, -34), Real{0}),
                                 std::ldexp(one, 34),
                                 -std::ldexp(one, 40),
                                 limits::denorm_min(),
                                 limits::infinity(),
                                 limits::quiet_NaN()};
    };
    for (const real_descriptor& descriptor : {E(12, 5), ES(14, 6), EN(15, 6), G(14, 6)}) {
        for (const double v : inside(1.0)) EXPECT_NE(edit_real_compactly(out, v, descriptor, {}), 0u) << v;
        for (const float v : inside(1.0F)) EXPECT_NE(edit_real_compactly(out, v, descriptor, {}), 0u) << v;
        for (const double v : outside(1.0)) EXPECT_EQ(edit_real_compactly(out, v, descriptor, {}), 0u) << v;
        for (const float v : outside(1.0F)) EXPECT_EQ(edit_real_compactly(out, v, descriptor, {}), 0u) << v;
    }
    // Other rounding modes, Ee, k beyond 1 for E and nonzero k for G, shapes beyond the table.
    const double v = 1.25;
    for (const rounding_mode mode :
         {rounding_mode::nearest, rounding_mode::up, rounding_mode::down, rounding_mode::zero}) {
        EXPECT_EQ(edit_real_compactly(out, v, E(12, 5), {0, sign_mode::suppress, decimal_symbol::point, mode}), 0u);
    }
    EXPECT_EQ(edit_real_compactly(out, v, {real_form::exponent, 12, 5, 2}, {}), 0u);
    EXPECT_EQ(edit_real_compactly(out, v, E(12, 5), {2}), 0u);
    EXPECT_EQ(edit_real_compactly(out, v, G(14, 6), {1}), 0u);
    EXPECT_EQ(edit_real_compactly(out, v, {real_form::fixed, 12, 5, -1}, {}), 0u);
    for (const real_descriptor& descriptor : {E(30, 17), E(5, 1), ES(25, 17), EN(25, 15), G(25, 16), G(0, 5)}) {
        EXPECT_EQ(edit_real_compactly(out, v, descriptor, {}), 0u) << descriptor.w << "." << descriptor.d;
    }
}

}  // namespace
}  // namespace fixedtext::detail
