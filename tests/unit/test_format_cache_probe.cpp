// SPDX-License-Identifier: MIT
// The cache probe reads record formats a word at a time: the set from a hash of eight bytes at
// once, the comparison from overlapping words at both ends. Every byte and its place must reach
// the set, nothing past the end may, and texts that differ in any place must still miss.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "failure/test_seam.hpp"
#include "notation/format_cache.hpp"

namespace {

using fixedtext::format_cache;
using fixedtext::format_cache_set;

constexpr unsigned set_count = 8;

// n distinct characters, so that any swap of two places gives another text.
std::string distinct_text(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('!' + i);
    return text;
}

std::uint64_t parses_of(format_cache& cache, std::string_view text) {
    const std::uint64_t before = fixedtext::test_seam::format_parses();
    cache.lookup(text);
    return fixedtext::test_seam::format_parses() - before;
}

TEST(format_cache_probe, every_byte_and_its_place_reach_the_set_and_nothing_past_the_end) {
    for (std::size_t n = 0; n <= 40; ++n) {
        const std::string text = distinct_text(n);
        const unsigned set = format_cache_set(text);
        ASSERT_LT(set, set_count);
        // The same bytes at every alignment, followed by other bytes, keep the set.
        for (std::size_t offset = 0; offset < 8; ++offset) {
            const std::string stored = std::string(offset, '#') + text + std::string(16, static_cast<char>(0xA5));
            EXPECT_EQ(format_cache_set(std::string_view(stored).substr(offset, n)), set) << n << " bytes at " << offset;
        }
        // Each place: its byte's values reach every set.
        for (std::size_t i = 0; i < n; ++i) {
            std::set<unsigned> reached;
            std::string changed = text;
            for (int c = 0; c < 256; ++c) {
                changed[i] = static_cast<char>(c);
                reached.insert(format_cache_set(changed));
            }
            EXPECT_EQ(reached.size(), set_count) << n << " bytes, place " << i;
        }
        // The order of the bytes counts: some swap of two places moves the set.
        bool moved = false;
        for (std::size_t i = 0; i < n && !moved; ++i) {
            for (std::size_t j = i + 1; j < n && !moved; ++j) {
                std::string swapped = text;
                std::swap(swapped[i], swapped[j]);
                moved = format_cache_set(swapped) != set;
            }
        }
        if (n >= 3) {
            EXPECT_TRUE(moved) << n << " bytes: no swap moves the set";
        }
    }
}

TEST(format_cache_probe, same_length_and_set_with_another_byte_misses) {
    // A text of the same length and set, one byte changed, so that only the comparison can tell.
    // Every length up to past the word comparisons, every place.
    for (std::size_t n = 1; n <= 20; ++n) {
        const std::string text = distinct_text(n);
        for (std::size_t i = 0; i < n; ++i) {
            std::string changed = text;
            for (int c = 1; c < 256 && (changed == text || format_cache_set(changed) != format_cache_set(text)); ++c) {
                changed[i] = static_cast<char>(text[i] ^ c);
            }
            ASSERT_EQ(format_cache_set(changed), format_cache_set(text)) << n << " bytes, place " << i;
            ASSERT_NE(changed, text);
            format_cache cache;
            ASSERT_EQ(parses_of(cache, text), 1u);
            EXPECT_EQ(parses_of(cache, changed), 1u) << n << " bytes, place " << i;
            // Both stay, one in each way of the set.
            EXPECT_EQ(parses_of(cache, text), 0u);
            EXPECT_EQ(parses_of(cache, std::string(changed)), 0u);
        }
    }
}

}  // namespace
