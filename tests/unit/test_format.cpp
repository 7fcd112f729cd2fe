// SPDX-License-Identifier: MIT
// format and format_to: records into a growing text or through an iterator, LF between them, the
// caller's line in failure reports.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "channels/private_channels.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/format.hpp"
#include "fixedtext/record.hpp"
#include "support/captured_failures.hpp"

namespace {

using fixedtext::format;
using fixedtext::runtime;
using fixedtext::source_location;

TEST(format, records_are_separated_by_lf_whatever_the_platform) {
    struct row {
        std::string made;
        std::string expected;
    };
    const row rows[] = {
        {format("(3F12.6)", 0.2f, -0.958924f, 10.0f), "    0.200000   -0.958924   10.000000"},
        {format("(A,I8)", "Iteracja numer ", 1), "Iteracja numer        1"},
        // Reversion starts a further record; no LF follows the last.
        {format("(2I3)", 1, 2, 3), "  1  2\n  3"},
        {format("(2I3)", 1, 2, 3, 4), "  1  2\n  3  4"},
        // A statement without items is one empty record.
        {format("(I3)"), ""},
        // Too wide for its field is no failure.
        {format("(F7.6,I2)", -0.5f, 100),
         "*******"
         "**"},
        // An unsigned value is the value it is, also above the signed range of its width.
        {format("(I11)", 4000000000u), " 4000000000"},
        {format("(I10)", UINT32_MAX), "4294967295"},
        {format("(I5,Z5)", std::uint16_t{65535}, std::int16_t{-1}), "65535 FFFF"},
        // A record far longer than any buffer the channel starts with.
        {format("(A)", std::string(100000, 'y')), std::string(100000, 'y')},
    };
    for (const row& r : rows) EXPECT_EQ(r.made, r.expected);
}

TEST(format, format_to_writes_through_any_output_iterator) {
    std::vector<char> grown;
    fixedtext::format_to(std::back_inserter(grown), "(I4)", 42);
    fixedtext::format_to(std::back_inserter(grown), "(A,2I2)", "|", 1, 2, "|", 3);
    EXPECT_EQ(std::string(grown.begin(), grown.end()), "  42| 1 2\n| 3");

    // Into room of a fixed size: the iterator past the last character comes back.
    char room[16] = {};
    char* end = fixedtext::format_to(room, "(2I3)", 7, 8, 9);
    EXPECT_EQ(std::string(room + 0, end), "  7  8\n  9");

    std::list<char> chars;
    fixedtext::format_to(std::front_inserter(chars), "(A)", "abc");
    EXPECT_EQ(std::string(chars.begin(), chars.end()), "cba");
}

// A program that closes every channel leaves the thread's format channel to the thread.
TEST(format, the_threads_channel_comes_back_after_every_channel_was_closed) {
    captured_failures::install();
    const std::string before = format("(I2)", 1);
    fixedtext::close_all_channels();
    EXPECT_EQ(format("(I2)", 2), " 2");
    EXPECT_EQ(before, " 1");
    captured_failures::uninstall();
}

// The threads' format channels are their own: closing every channel of the program from another
// thread never takes one away while a format runs on it.
TEST(format, goes_on_while_another_thread_closes_every_channel) {
    constexpr int rounds = 200000;
    std::atomic<bool> done{false};
    int failed = 0;
    std::thread formatting([&] {
        const fixedtext::scoped_failure_mode mode(fixedtext::failure_mode::throw_exception);
        for (int k = 0; k < rounds; ++k) {
            try {
                if (format("(I7)", k).size() != 7) ++failed;
            } catch (const fixedtext::failure&) {
                ++failed;
            }
        }
        done = true;
    });
    while (!done.load()) fixedtext::close_all_channels();
    formatting.join();
    EXPECT_EQ(failed, 0);
}

TEST(format, failures_carry_the_callers_line_in_either_mode) {
    captured_failures::install();
    const source_location where = source_location::current();
    const std::string locus = "At line " + std::to_string(where.line()) + " of file " + where.file_name() + "\n";
    const std::string report = locus + "fixedtext: Unexpected end of format string\n(I5\n  ^\n";

    {
        const fixedtext::scoped_failure_mode in_mode(fixedtext::failure_mode::end_process);
        EXPECT_EQ(captured_failures::exit_status_of([&] { (void)format(runtime("(I5", where), 1); }),
                  fixedtext::exit_runtime_failure);
    }
    EXPECT_EQ(captured_failures::report(), report);

    captured_failures::start_over();
    const fixedtext::scoped_failure_mode in_mode(fixedtext::failure_mode::throw_exception);
    std::string kept = "kept";
    try {
        fixedtext::format_to(std::back_inserter(kept), runtime("(2I3)", where), 1, 2, 3, "x");
        ADD_FAILURE() << "no failure thrown";
    } catch (const fixedtext::failure& caught) {
        // The caret stands under the descriptor the item met, the I3 taken again after reversion.
        EXPECT_EQ(caught.message(), "Expected INTEGER for item 4 in formatted transfer, got CHARACTER\n(2I3)\n  ^");
        EXPECT_EQ(std::string(caught.what()).rfind(locus, 0), 0u) << caught.what();
    }
    // The record completed before the failure went through; nothing of the failing one did.
    EXPECT_EQ(kept, "kept  1  2");
    EXPECT_EQ(format("(I3)", 5), "  5");
    EXPECT_EQ(captured_failures::report(), "");
    captured_failures::uninstall();
}

// Threads calling format at once, some of them failing in the throwing mode on purpose: each
// thread's records stay its own and whole, a failure drops only its own record, and the locks a
// failing thread held are let go (a thread that kept one would stop every other).
TEST(format, threads_format_at_once_and_their_failures_stay_their_own) {
    constexpr int thread_count = 8;
    constexpr int rounds = 2000;
    std::vector<int> mismatches(thread_count, 0);
    std::vector<int> caught(thread_count, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([t, &mismatches, &caught] {
            const fixedtext::scoped_failure_mode in_mode(fixedtext::failure_mode::throw_exception);
            const auto slot = static_cast<std::size_t>(t);
            std::string mine;
            for (int k = 0; k < rounds; ++k) {
                const std::string made = format("(I2,A,I5,F8.3)", t, ":", k, 0.5 * k);
                char expected[32];
                std::snprintf(expected, sizeof expected, "%2d:%5d%8.3f", t, k, 0.5 * k);
                if (made != expected) ++mismatches[slot];
                if (k % 7 == 0) {
                    std::string kept = "kept";
                    try {
                        fixedtext::format_to(std::back_inserter(kept), runtime("(2I3)"), t, k, 3, "x");
                    } catch (const fixedtext::failure& failed) {
                        if (failed.message() ==
                            "Expected INTEGER for item 4 in formatted transfer, got CHARACTER\n(2I3)\n  ^") {
                            ++caught[slot];
                        }
                    }
                    char first[16];
                    std::snprintf(first, sizeof first, "kept%3d%3d", t, k % 1000);
                    if (k < 1000 && kept != first) ++mismatches[slot];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t t = 0; t < thread_count; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
        EXPECT_EQ(caught[t], (rounds + 6) / 7) << "thread " << t;
    }
}

}  // namespace
