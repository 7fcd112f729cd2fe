// SPDX-License-Identifier: MIT
#include "real_samples.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace fixedtext_tools {
namespace {

// Builds float and double test values that sit where decimal rounding is hardest: exact ties,
// their neighbours, powers of two and ten, and patterns spread over the whole range. shown_places
// turns descriptors into place codes, where s >= 0 means s significant digits and -1 - n means n
// decimals. halfway_value turns a code and random bits into a tie, with 0 meaning that none was
// found, so callers must filter it out. float_sample returns its whole list, while double_mix
// prepares its tables once and computes each value from its index alone.
constexpr std::uint64_t all_patterns = std::uint64_t{1} << 32;
constexpr std::uint64_t powers_of_two = 2098;  // 2^-1074 .. 2^1023
constexpr std::uint64_t variants = 6;          // v, -v, next up, next down, and their negatives

// A value exactly halfway at the place (see shown_places), drawn from r; 0 when none exists.
double halfway_value(std::int64_t place, std::uint64_t r, int mantissa_bits) {
    // Whole factors stay below this limit so that they fit the significand exactly; a rounded
    // factor would move the value off the tie.
    const std::uint64_t limit = std::uint64_t{1} << mantissa_bits;
    if (place < 0) {
        const std::int64_t decimals = -1 - place;
        if (decimals >= 0) {
            // c * 2^-(decimals + 1), c odd, is halfway at the last decimal.
            const std::uint64_t c = ((r >> 11) % (limit / 2)) * 2 + 1;
            // With place -3, decimals is 2 and c = 1 gives 2^-3 = 0.125, halfway between 0.12 and
            // 0.13.
            if (decimals + 1 > 1000) return 0.0;
            return std::ldexp(static_cast<double>(c), static_cast<int>(-(decimals + 1)));
        }
        // Halfway at 10^u, u = -decimals: c * 5^u * 2^(u - 1).
        const std::int64_t u = -decimals;
        double five = 1.0;
        for (std::int64_t i = 0; i < u; ++i) five *= 5.0;
        if (five >= static_cast<double>(limit)) return 0.0;
        const auto range = static_cast<std::uint64_t>(static_cast<double>(limit) / five);
        if (range < 2) return 0.0;
        const std::uint64_t c = ((r >> 11) % (range / 2)) * 2 + 1;
        return std::ldexp(static_cast<double>(c) * five, static_cast<int>(u - 1));
    }
    // s significant digits: T * 10^v with T an odd multiple of 5 of s + 1 digits (an integer),
    // or c * 2^-i with c * 5^i of s + 1 digits ending in 5.
    const std::int64_t s = place;
    if (s + 1 > 17) return 0.0;
    const double low = std::pow(10.0, static_cast<double>(s));
    if ((r & 1) == 0) {
        const auto t_low = static_cast<std::uint64_t>(low / 10.0);
        const auto t_count = static_cast<std::uint64_t>(low) - t_low;  // T = 10 t + 5, t of s digits
        if (t_count == 0) return 0.0;
        const std::uint64_t t = t_low + (r >> 8) % t_count;
        // For s = 2, t runs from 10 to 99; t = 12 gives 125, halfway between 120 and 130.
        // Multiplying by ten below keeps the tie and stops short of limit.
        double value = static_cast<double>(10 * t + 5);
        for (int v = static_cast<int>((r >> 1) % 8); v > 0; --v) {
            if (value * 10.0 >= static_cast<double>(limit)) break;
            value *= 10.0;
        }
        return value >= static_cast<double>(limit) ? 0.0 : value;
    }
    int exponents = 0;  // 1 .. exponents: the powers of five below 10^(s + 1)
    for (double five = 5.0; five < 10.0 * low; five *= 5.0) ++exponents;
    const int i = 1 + static_cast<int>((r >> 1) % static_cast<std::uint64_t>(exponents));
    const double five_i = std::pow(5.0, i);
    // c * 5^i must have s + 1 digits. For s = 2 and i = 3, c runs from 1 to 7, and c = 1 gives
    // 0.125, a tie at two digits.
    const auto c_low = static_cast<std::uint64_t>(std::ceil(low / five_i));
    const auto c_high = static_cast<std::uint64_t>((10.0 * low - 1.0) / five_i);
    // For 24 bits and s = 9, i = 3 gives c_high = 79999999, above 2^24, and is refused; i = 4
    // gives 15999999 and passes.
    if (c_high < c_low || c_high >= limit) return 0.0;
    std::uint64_t c = c_low + (r >> 8) % (c_high - c_low + 1);
    // Only an odd c makes c * 5^i end in 5; an even one would end in 0 and be no tie.
    if (c % 2 == 0) c = c + 1 <= c_high ? c + 1 : c - 1;
    if (c < c_low || c % 2 == 0) return 0.0;
    return std::ldexp(static_cast<double>(c), -i);
}

template <typename Real>
void add_with_neighbours(std::vector<Real>& values, Real value) {
    for (const Real v : {value, -value}) {
        values.push_back(v);
        values.push_back(std::nextafter(v, std::numeric_limits<Real>::infinity()));
        values.push_back(std::nextafter(v, -std::numeric_limits<Real>::infinity()));
    }
}

// v, -v, the next double above v, the one below, and the negatives of these two.
double variant(double v, std::uint64_t n) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double neighbour = n < 2 ? v : std::nextafter(v, (n - 2) % 2 == 0 ? infinity : -infinity);
    return n == 1 || n >= 4 ? -neighbour : neighbour;
}

}  // namespace

// Each step is invertible modulo 2^64, so different inputs give different outputs.
std::uint64_t splitmix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::vector<std::int64_t> shown_places(const std::vector<reference_descriptor>& descriptors, std::int32_t k,
                                       bool is_double) {
    std::vector<std::int64_t> places;
    for (const reference_descriptor& rd : descriptors) {
        const std::int64_t d = rd.d;
        if (rd.form == "F") places.push_back(-1 - (d + k));
        // The scale factor k changes the digit count: d = 8 shows 8 digits with k = 0, but 9 with
        // k = 1.
        if (rd.form == "E" || rd.form == "D") places.push_back(k <= 0 ? d + k : d + 1);
        if (rd.form == "ES") places.push_back(d + 1);
        // One to three digits stand before the point, so d = 3 can show 4, 5 or 6 digits.
        if (rd.form == "EN") {
            for (std::int64_t b = 1; b <= 3; ++b) places.push_back(b + d);
        }
        if (rd.form == "G") {
            const std::int64_t digits = d < 0 ? (is_double ? 17 : 9) : std::max<std::int64_t>(d, 1);
            places.push_back(digits);
            // The fixed layouts trade decimals for whole digits: digits = 3 adds the codes -4 to
            // -1, meaning 3 down to 0 decimals.
            for (std::int64_t s = 0; s <= digits; ++s) places.push_back(-1 - (digits - s));
        }
    }
    // unique drops only adjacent duplicates, so the sort must come first. It also makes the
    // samples independent of the descriptors' order.
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

std::vector<float> float_sample(const std::vector<std::int64_t>& places) {
    std::vector<float> values;
    const std::uint32_t edges[] = {0x00000000u, 0x00000001u, 0x007fffffu, 0x00800000u, 0x3f7fffffu,
                                   0x3f800000u, 0x7f7fffffu, 0x7f800000u, 0x7fc00000u, 0x7f800001u};
    for (const std::uint32_t bits : edges) {
        values.push_back(std::bit_cast<float>(bits));
        // Setting the sign bit in the pattern also yields negative zero and NaNs with the sign
        // set.
        values.push_back(std::bit_cast<float>(bits | 0x80000000u));
    }
    // A fixed start makes the sample repeatable for the same places.
    std::uint64_t r = 12345;
    for (const std::int64_t place : places) {
        for (int i = 0; i < 2000; ++i) {
            r = splitmix(r);
            const auto v = static_cast<float>(halfway_value(place, r, 24));
            if (v != 0.0f && std::isfinite(v)) add_with_neighbours(values, v);
        }
    }
    for (int p = -45; p <= 38; ++p)
        add_with_neighbours(values, std::strtof(("1e" + std::to_string(p)).c_str(), nullptr));
    // The counter needs 64 bits: a 32-bit one would wrap before reaching all_patterns and never
    // end the loop. The odd step varies the low bits too.
    for (std::uint64_t bits = 0; bits < all_patterns; bits += 4099)
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    return values;
}

double_mix::double_mix(std::vector<std::int64_t> places, std::uint64_t seed)
    : places_(std::move(places)), base_(splitmix(seed)) {
    char text[48];
    for (int p = -323; p <= 308; ++p) {
        std::snprintf(text, sizeof text, "1e%d", p);
        decimal_points_.push_back(std::strtod(text, nullptr));
        for (int nines = 1; nines <= 17; ++nines) {
            // Three nines with p = 2 give 0.9995e2 = 99.95, where rounding to three digits carries
            // into a new leading digit.
            std::snprintf(text, sizeof text, "0.%.*s5e%d", nines, "99999999999999999", p);
            decimal_points_.push_back(std::strtod(text, nullptr));
        }
    }
    std::erase_if(decimal_points_, [](double v) { return v == 0.0 || !std::isfinite(v); });
}

double double_mix::value_at(std::uint64_t index) const {
    // Nothing here depends on earlier calls, so indices can be taken in any order.
    const std::uint64_t r = splitmix(base_ + index);
    const std::uint64_t turn = index / 8;
    const std::uint64_t slot = index % 8;
    const std::uint64_t decimal_count = decimal_points_.size();
    // The first 2098 turns give the powers themselves, the next 2098 their negatives, and so on;
    // turn 2100 gives -2^-1072. Once the variants run out, the slot falls through to ties.
    if (slot == 6 && turn < powers_of_two * variants) {
        return variant(std::ldexp(1.0, static_cast<int>(turn % powers_of_two) - 1074), turn / powers_of_two);
    }
    if (slot == 7 && turn < decimal_count * variants) {
        return variant(decimal_points_[turn % decimal_count], turn / decimal_count);
    }
    if (slot >= 4 && !places_.empty()) {
        // A second mix picks the place and variant, because r already drives the tie itself.
        const std::uint64_t choice = splitmix(r);
        const double v = halfway_value(places_[choice % places_.size()], r, 53);
        if (v != 0.0 && std::isfinite(v)) return variant(v, (choice >> 32) % variants);
    }
    // Slots 0 to 3, and ties that could not be made, end as raw patterns, which may be NaN or
    // infinite.
    return std::bit_cast<double>(r);
}

}  // namespace fixedtext_tools
