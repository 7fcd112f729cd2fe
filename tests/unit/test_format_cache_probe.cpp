// SPDX-License-Identifier: MIT
// The cache probe reads record formats a word at a time: the slot from the xor of eight bytes at
// once, the comparison from overlapping words at both ends. Texts that differ in any place must
// still miss, and the slot must stay the xor of every byte whatever the length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "fixedtext/test_seam.hpp"
#include "notation/format_cache.hpp"

namespace {

using fixedtext::format_cache;
using fixedtext::format_cache_slot;

// n distinct characters, so that any swap of two places gives another text.
std::string distinct_text(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('!' + i);
    return text;
}

std::uint64_t parses_of(format_cache& cache, const std::string& text) {
    const std::uint64_t before = fixedtext::test_seam::format_parses();
    cache.lookup(text);
    return fixedtext::test_seam::format_parses() - before;
}

TEST(format_cache_probe, slot_is_the_xor_of_every_byte) {
    for (std::size_t n = 0; n <= 40; ++n) {
        const std::string text = distinct_text(n);
        unsigned x = 0;
        for (const char c : text) x ^= static_cast<unsigned char>(c);
        EXPECT_EQ(format_cache_slot(text), x & 15u) << n << " bytes";
        // Each byte reaches the slot: a change in any place moves it.
        for (std::size_t i = 0; i < n; ++i) {
            std::string changed = text;
            changed[i] = static_cast<char>(changed[i] ^ 1);
            EXPECT_NE(format_cache_slot(changed), format_cache_slot(text)) << n << " bytes, place " << i;
        }
    }
}

TEST(format_cache_probe, same_length_and_slot_with_other_characters_misses) {
    // Swapping two places keeps the length and the slot, so only the comparison can tell. Every
    // length up to past the word comparisons, every pair of places.
    for (std::size_t n = 2; n <= 20; ++n) {
        const std::string text = distinct_text(n);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                std::string swapped = text;
                std::swap(swapped[i], swapped[j]);
                ASSERT_EQ(format_cache_slot(swapped), format_cache_slot(text));
                format_cache cache;
                ASSERT_EQ(parses_of(cache, text), 1u);
                EXPECT_EQ(parses_of(cache, swapped), 1u) << n << " bytes, places " << i << " and " << j;
                EXPECT_EQ(parses_of(cache, text), 1u);
                EXPECT_EQ(parses_of(cache, std::string(text)), 0u);
            }
        }
    }
}

}  // namespace
