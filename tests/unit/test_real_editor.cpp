// SPDX-License-Identifier: MIT
// A real_editor writes what edit_real writes for its descriptor and settings: over shapes the
// compact routes take and shapes they leave, under settings that they cover and settings that
// send a field the general way, for values in and out of the compact domain.
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixedtext/real_editor.hpp"

namespace fixedtext {
namespace {

// Builds one real_editor for each pairing of the two tables below and runs it over float and
// double samples, comparing each text with what edit_real writes for the same value. edit_real is
// the reference, so a pass shows that the two agree, not that either text is right. Each table is
// a local static, built on first call and handed out by reference.
const std::vector<real_descriptor>& descriptors() {
    static const std::vector<real_descriptor> table = {
        // Taken by a compact route.
        {real_form::exponent, 12, 5, -1},
        {real_form::exponent_d, 12, 5, -1},
        {real_form::scientific, 14, 6, -1},
        {real_form::scientific, 24, 16, -1},
        {real_form::engineering, 15, 6, -1},
        {real_form::general, 14, 6, -1},
        {real_form::exponent, 6, 1, -1},
        {real_form::fixed, 12, 6, -1},
        {real_form::fixed, 40, 9, -1},
        // Left to the general way: Ee, shapes beyond the tables, G without d, F0.d, Fw.d past 9.
        {real_form::exponent, 12, 5, 3},
        {real_form::exponent, 40, 20, -1},
        {real_form::scientific, 25, 17, -1},
        {real_form::engineering, 25, 15, -1},
        {real_form::general, 25, 16, -1},
        {real_form::general, 0, -1, -1},
        {real_form::general, 20, -1, -1},
        {real_form::fixed, 0, 3, -1},
        {real_form::fixed, 30, 12, -1},
    };
    return table;
}

// A row such as {-2} sets the scale alone; the members it leaves out take their defaults.
const std::vector<edit_settings>& settings_table() {
    static const std::vector<edit_settings> table = {
        {},
        {0, sign_mode::plus, decimal_symbol::comma, rounding_mode::compatible},
        {1},
        {-2},
        {3},
        {0, sign_mode::suppress, decimal_symbol::point, rounding_mode::nearest},
        {0, sign_mode::suppress, decimal_symbol::point, rounding_mode::up},
        {1, sign_mode::plus, decimal_symbol::point, rounding_mode::zero},
    };
    return table;
}

template <typename Real>
std::vector<Real> sample_values() {
    using limits = std::numeric_limits<Real>;
    // Unary minus is what makes the second entry a negative zero. 999999.5 carries when rounded to
    // nearest at five digits: 0.9999995E+06 becomes 0.10000E+07. The nextafter entry lies just
    // below 2^-34, so both sides of that power are tried.
    std::vector<Real> values = {Real{0},
                                -Real{0},
                                Real{1.25},
                                Real{-0.5},
                                Real{999999.5},
                                std::ldexp(Real{1}, -34),
                                std::nextafter(std::ldexp(Real{1}, -34), Real{0}),
                                std::ldexp(Real{1}, 34),
                                -std::ldexp(Real{1}, 60),
                                limits::denorm_min(),
                                limits::max(),
                                limits::infinity(),
                                -limits::infinity(),
                                limits::quiet_NaN()};
    std::mt19937_64 bits(20261231u);
    // Drawing the exponent evenly spreads magnitudes over the decades from 1e-14 to 1e14; drawing
    // the magnitude itself would crowd them near the top.
    std::uniform_real_distribution<double> exponent(-14.0, 14.0);
    for (int i = 0; i < 200; ++i) {
        const double magnitude = std::pow(10.0, exponent(bits));
        // A further draw supplies the sign through its low bit. For float the cast rounds the same
        // double sequence, since the seed is fixed.
        values.push_back(static_cast<Real>((bits() & 1) != 0 ? -magnitude : magnitude));
    }
    return values;
}

template <typename Real>
void expect_as_edit_real(const real_editor& editor, const std::vector<Real>& values) {
    const real_descriptor& descriptor = editor.descriptor();
    const edit_settings& settings = editor.settings();
    // Both buffers below take their size from room(), so a wrong room must stop the helper before
    // anything is written.
    ASSERT_EQ(editor.room(), real_field_room(descriptor, settings));
    std::vector<char> chosen(editor.room());
    std::vector<char> entry(editor.room());
    for (const Real v : values) {
        const std::size_t length = editor.edit(chosen.data(), v);
        // The lengths delimit the texts, and comparing characters lets NaN be checked too. A
        // mismatch leaves this helper, while the caller's loops go on; hexfloat shows the exact
        // value that failed.
        ASSERT_EQ(std::string(chosen.data(), length),
                  std::string(entry.data(), edit_real(entry.data(), v, descriptor, settings)))
            << std::hexfloat << v << " form " << static_cast<int>(descriptor.form) << " w " << descriptor.w << " d "
            << descriptor.d << " e " << descriptor.e << " k " << settings.scale << " mode "
            << static_cast<int>(settings.rounding);
    }
}

TEST(real_editor, writes_what_edit_real_writes) {
    const std::vector<float> singles = sample_values<float>();
    const std::vector<double> doubles = sample_values<double>();
    for (const real_descriptor& descriptor : descriptors()) {
        for (const edit_settings& settings : settings_table()) {
            // One const editor serves both types: 18 descriptors by 8 settings give 144 editors,
            // each taking 214 values per type.
            const real_editor editor(descriptor, settings);
            expect_as_edit_real(editor, singles);
            expect_as_edit_real(editor, doubles);
        }
    }
}

}  // namespace
}  // namespace fixedtext
